// The main loop of the application base: steps, the timed update machine,
// frames, presentation, idle blanking and deferred deletions.
#include <algorithm>
#include <cmath>

#include "framework/app/quib_app_base.h"
#include "framework/ddimage/dd_image.h"
#include "framework/ddimage/dd_interface.h"
#include "framework/graphics/graphics.h"
#include "framework/graphics/memory_image.h"
#include "framework/sound/music_interface.h"
#include "framework/sound/sound_manager.h"
#include "framework/util/random_generator.h"
#include "framework/util/string_utils.h"
#include "framework/widgets/widget.h"
#include "framework/widgets/widget_manager.h"
#include "platform/clock.h"
#include "platform/crash_handler.h"
#include "platform/debugger.h"
#include "platform/system_font.h"
#include "platform/window_service.h"

namespace Quib {

namespace {

// Brackets drawing and deferred deletions with the framework's nesting counter.
struct RandomGuard {
  RandomGuard() { AdjustRandomGuard(false); }
  ~RandomGuard() { AdjustRandomGuard(true); }
};

// Updates one frame may run before it must be drawn (ten at speed 1).
int FrameCatchUp(double speedFactor) { return static_cast<int>(std::ceil(speedFactor * 10)); }

}  // namespace

void QuibAppBase::StartLoadingThread() {
  if (loadingThreadStarted) return;
  loadingThreadStarted = true;
  // The main thread yields to the loader until the loop notices it finished.
  mainThreadRaised = true;
  loadingThread = platform::StartThread([this] {
    LoadingThreadProc();
    loadingThreadFinished = true;
  });
}

void QuibAppBase::Run() {
  if (shutDown) return;
  StartCursorThread();
  StartLoadingThread();
  platform::WindowService& windows = platform::Windows();
  if (mainWindow != 0) {
    windows.ShowWindow(mainWindow, platform::ShowCommand::Show);
    windows.SetForegroundWindow(mainWindow);
  }
  const uint32_t t0 = TimeGetTime();
  running = true;
  lastInputTime = t0;
  LoopUntilShutdown();
  const int depth = nestingDepth;
  nestingDepth = 0;
  DeleteDeferredObjects();
  nestingDepth = depth;
  running = false;
  while (loadingThreadStarted && !loadingThreadFinished) platform::SleepMs(20);
  if (loadingThread.joinable()) loadingThread.join();

  const uint32_t now = TimeGetTime();
  std::string stats = Format("Seconds       = %g\r\n", (now - t0) / 1000.0);
  stats += Format("Sleep Count   = %d\r\n", sleepCount);
  stats += Format("Update Count  = %d\r\n", updateCount);
  stats += Format("Draw Count    = %d\r\n", drawCount.load());
  stats += Format("Draw Time     = %d\r\n", totalDrawTime);
  stats += Format("Screen Blt    = %d\r\n", lastPresentTime);
  if (totalDrawTime + lastPresentTime > 0)
    stats += Format("Avg FPS       = %d\r\n",
                    drawCount.load() * 1000 / (totalDrawTime + lastPresentTime));
  platform::OutputDebugText(stats);
  OnRunEnded();
  WriteSettings();
}

void QuibAppBase::LoopUntilShutdown() {
  while (!shutDown) {
    shutdownPending = false;
    RunUpdates();
  }
}

bool QuibAppBase::RunUpdates() {
  for (;;) {
    bool updated = false;
    if (!RunOneStep(&updated)) return false;
    if (updated) return true;
  }
}

bool QuibAppBase::RunOneStep(bool* updated) {
  if (updated != nullptr) *updated = false;
  if (shutdownPending) return false;
  if (updateState == 3) updateState = 0;
  ++nestingDepth;
  if (updateState == 0) {
    PollRaiseRequests();
    platform::WindowService& windows = platform::Windows();
    platform::WindowMessage message;
    while (!shutDown && windows.PeekMessage(message)) windows.DispatchMessage(message);
    PlayDemoInput();
    if (!ProcessDeferredMessage(true)) updateState = 1;
  } else if (stepMode == 0) {
    const int before = updateCount;
    // Where the timed pass would wait, the loop waits for the next message
    // until then instead of going straight back to pumping: an idle window
    // takes next to no processor time, and input still ends the wait at once.
    if (!UpdateTimed(false)) platform::Windows().WaitMessage(pendingWaitMs);
    if (updated != nullptr && updateCount != before) *updated = true;
  } else if (stepMode == 1) {
    stepMode = 2;
    UpdateGate();
    UpdateFraction(1.0f);
    DrawFrame();
  } else {
    platform::SleepMs(static_cast<uint32_t>(updatePeriod));
    updateState = 3;
  }
  --nestingDepth;
  return true;
}

void QuibAppBase::AccumulateUpdateTime() {
  const uint32_t now = TimeGetTime();
  if (accumulatorTimeStamp != 0) {
    const uint32_t elapsed = now - accumulatorTimeStamp;
    updateTimeAccumulator = std::min(updateTimeAccumulator + elapsed, 200.0);
    if (noUpdateCountdown > 0)
      noUpdateCountdown = std::max(noUpdateCountdown - static_cast<int>(elapsed), 0);
  }
  accumulatorTimeStamp = now;
}

void QuibAppBase::ClearUpdateBacklog(bool relax) {
  accumulatorTimeStamp = TimeGetTime();
  updateTimeAccumulator = 0;
  if (relax) noUpdateCountdown = 1000;
}

void QuibAppBase::FractionalUpdateSequence(float updatesPerFrame, bool fastForward) {
  fractionalUpdates += updatesPerFrame;
  fractionalUpdates -= 1;
  DeleteDeferredObjects();
  while (fractionalUpdates >= 1) {
    PlayDemoInput();
    if (!fastForward) ++updatesWithoutDrawing;
    if (!UpdateGate()) break;
    DeleteDeferredObjects();
    fractionalUpdates -= 1;
  }
  UpdateFraction(updatesPerFrame);
  DeleteDeferredObjects();
}

bool QuibAppBase::UpdateTimed(bool allowSleep) {
  if (shutdownRequestedElsewhere.exchange(false)) Shutdown();

  const bool synced = !playing && refreshSyncedUpdates && !lastDrawSkipped &&
                      !refreshSyncUnreliable && !windowIsWindowedNow;
  double frameTime;
  float updatesPerFrame;
  if (refreshSyncedUpdates) {
    frameTime = 1000.0 / refreshRate / speedFactor;
    updatesPerFrame = 1000.0f / static_cast<float>(updatePeriod * refreshRate);
  } else {
    frameTime = updatePeriod / speedFactor;
    updatesPerFrame = 1.0f;
  }

  if (playing && (updateCount < fastForwardTarget || fastForwardToEnd)) {
    if (!singleStep && !mutedForFastForward) {
      Mute(true);
      mutedForFastForward = true;
    }
    if (fastForwardBurstStart == 0) fastForwardBurstStart = std::max(TimeGetTime(), 1u);
    while (updateCount < fastForwardTarget || fastForwardToEnd) {
      ClearUpdateBacklog(false);
      // Recorded input due at this update comes first, as in a pump step.
      PlayDemoInput();
      if (!UpdateGate()) return true;
      FractionalUpdateSequence(updatesPerFrame, true);
      if (TimeGetTime() - fastForwardBurstStart >= 1000 || singleStep) {
        singleStep = false;
        fastForwardBurstStart = 0;
        DrawFrame();
        return true;
      }
    }
    if (mutedForFastForward) {
      if (soundManager != nullptr) soundManager->StopAllSounds();
      Unmute(true);
      mutedForFastForward = false;
    }
  }

  if (!paused && speedFactor > 0) {
    const uint32_t now = TimeGetTime();
    if (!synced) AccumulateUpdateTime();
    bool updated = false;
    if (updateState == 1) {
      ++updatesWithoutDrawing;
      // While a demo records or plays, no timed update comes before the frame
      // of the last one is drawn: screens that step once per drawn frame
      // (fades, push effects, loading bars) then take the same updates in
      // the replay as in the recording, however fast the machine draws.
      const bool frameOwed = (recording || playing) && hasPendingDraw;
      const bool capped = frameOwed || (updatesWithoutDrawing >= FrameCatchUp(speedFactor) &&
                                        loadingCompletionHandled);
      if (!capped) {
        const bool due =
            synced ? (!hasPendingDraw || updateTimeAccumulator >= std::trunc(frameTime * 0.75))
                   : updateTimeAccumulator >= frameTime;
        if (due) {
          if (speedFactor == 1.0 && !playing) {
            // A hundred updates in at most 800 ms, three checks in a row: the
            // refresh cannot be what paces them.
            if (++refreshSyncCheckCount >= (updatePeriod + 999) / updatePeriod) {
              if (now - refreshSyncCheckTime <= 800) {
                if (++refreshSyncMisses >= 3) refreshSyncUnreliable = true;
              } else {
                refreshSyncMisses = 0;
              }
              refreshSyncCheckTime = now;
              refreshSyncCheckCount = 0;
            }
          }
          // Input recorded at this update is fed before it (a pass that
          // comes without a pump step in between, after a refused update).
          PlayDemoInput();
          if (UpdateGate()) updateState = 2;
          hasPendingDraw = true;
          updated = true;
        }
      }
    } else if (updateState == 2) {
      updateState = 3;
      FractionalUpdateSequence(updatesPerFrame, false);
      if (synced)
        updateTimeAccumulator =
            std::max(updateTimeAccumulator - frameTime - static_cast<double>(0.2f), 0.0);
      else
        updateTimeAccumulator -= frameTime;
      if (noUpdateCountdown > 0) updateTimeAccumulator = 0;
      updated = true;
    }
    uint32_t slept = 0;
    if (!updated) {
      updateState = 3;
      updatesWithoutDrawing = 0;
      if (hasPendingDraw) {
        DrawFrame();
      } else {
        const double left = frameTime - updateTimeAccumulator;
        const int wait = static_cast<int>(left);
        // A wait for input is rounded up: under a millisecond left (a
        // refresh period is a fraction of one) the loop would otherwise spin
        // on the clock until the update falls due.
        if (!allowSleep && left > 0) {
          double until = left;
          // A still screen lets several updates fall due and runs them
          // together on waking: they come as after a short stall (at most
          // the frame's catch-up), and input ends the wait at once.
          if (ScreenIsStill(now)) {
            const int catchUp = FrameCatchUp(speedFactor) - 1;
            until = std::max(until, std::min<double>(stillWaitLimitMs, catchUp * frameTime) -
                                        updateTimeAccumulator);
          }
          pendingWaitMs = static_cast<uint32_t>(std::ceil(until));
          return false;
        }
        if (wait > 0) {
          ++sleepCount;
          platform::SleepMs(static_cast<uint32_t>(wait));
          slept = static_cast<uint32_t>(wait);
        }
      }
    }
    if (mainThreadRaised) {
      int extra = 2 * static_cast<int>(TimeGetTime() - now - slept) - static_cast<int>(slept);
      extra = std::min(extra, 250);
      if (extra >= 0) {
        if (!allowSleep) {
          pendingWaitMs = static_cast<uint32_t>(extra);
          return false;
        }
        platform::SleepMs(static_cast<uint32_t>(extra));
      }
    }
  } else {
    // Nothing falls due while paused or stopped: the pass ends, so the next
    // step reads the input that resumes, and waits for it meanwhile.
    updateState = 3;
    DeleteDeferredObjects();
    if (!allowSleep) {
      pendingWaitMs = static_cast<uint32_t>(updatePeriod);
      return false;
    }
    platform::SleepMs(static_cast<uint32_t>(updatePeriod));
    return true;
  }
  DeleteDeferredObjects();
  return true;
}

bool QuibAppBase::ScreenIsStill(uint32_t now) {
  // Something that changes a few times a second keeps its pace (its changes
  // are not run together); recent input may be followed by what it starts (a
  // hover, a click's effect): the loop keeps its pace for a while after it.
  constexpr uint32_t kStillAfterMs = 250;
  constexpr uint32_t kInputSettlesMs = 500;
  if (now - lastScreenChange < kStillAfterMs || showFPS || playing || recording || stepMode != 0 ||
      speedFactor != 1.0 || noUpdateCountdown > 0 || mainThreadRaised || !loadingCompletionHandled)
    return false;
  const uint64_t lastInput = platform::Windows().LastInputTick();
  return lastInput == 0 || now - static_cast<uint32_t>(lastInput) >= kInputSettlesMs;
}

bool QuibAppBase::UpdateGate() {
  if (screenBlanked) return false;
  // A replay hands over from the loading thread only where the recording did.
  const bool handOver =
      loadingThreadFinished && !loadingCompletionHandled && (!playing || loadingCompletionRecorded);
  if (handOver) {
    loadingCompletionHandled = true;
    mainThreadRaised = false;
    OnLoadingThreadCompleted();
    RecordDemoLoadingDone();
  }
  if (playing) {
    if (loadingCompletionHandled != loadingCompletionRecorded) return false;
    // An event recorded after this update is fed first.
    if (ReadDemoTimeStamp()) return false;
  }
  UpdateTick();
  return true;
}

void QuibAppBase::UpdateTick() {
  ++updateCount;
  if (!minimized && widgetManager != nullptr) widgetManager->UpdateFrame();
  if (musicInterface != nullptr) musicInterface->Update();
  if (cleanSharedImages) ReleaseUnusedSharedImages();
}

void QuibAppBase::UpdateFraction(float fraction) {
  if (refreshSyncedUpdates && !minimized && widgetManager != nullptr)
    widgetManager->UpdateFrameF(fraction);
}

void QuibAppBase::DeferDelete(Widget* widget) {
  DeferDeleteFunction([widget] { delete widget; });
}

void QuibAppBase::DeferDeleteFunction(std::function<void()> destroy) {
  deferredDeletions.push_back({nestingDepth, std::move(destroy)});
}

void QuibAppBase::DeleteDeferredObjects() {
  // A nested loop (a modal dialog's) must not delete what its own steps queued
  // while that loop still runs: an entry dies once the loop is left for an
  // outer depth, or in the main loop's own steps.
  RandomGuard guard;
  std::list<DeferredDeletion> due;
  for (auto it = deferredDeletions.begin(); it != deferredDeletions.end();) {
    auto next = std::next(it);
    if (it->depth > nestingDepth || nestingDepth <= 1) due.splice(due.end(), deferredDeletions, it);
    it = next;
  }
  for (DeferredDeletion& entry : due) entry.destroy();
}

bool QuibAppBase::PresentScreen(const Rect* rect) {
  return ddInterface == nullptr || ddInterface->Redraw(rect);
}

void QuibAppBase::Redraw(const Rect* rect) {
  if (drawingNow || shutDown || screenBlanked) return;
  if (PresentScreen(rect)) {
    if (presentFailed) {
      presentFailed = false;
      lastRecoveryTime = 0;
    }
    return;
  }
  presentFailed = true;
  const uint32_t now = TimeGetTime();
  const platform::WindowPlacement placement = platform::Windows().GetPlacement(mainWindow);
  const bool mayRecover = active || (now - lastRecoveryTime > 1000 && windowIsWindowedNow);
  if (!mayRecover || placement.minimized || minimized) return;
  lastRecoveryTime = now;
  if (widgetManager != nullptr) widgetManager->screenImage = nullptr;
  const platform::WindowRect work = platform::Windows().WorkArea();
  if ((width >= work.width || height >= work.height) && windowed) {
    if (fullScreenModeUnavailable) {
      FatalErrorW(
          GetString("PLEASE_SET_COLOR_DEPTH", L"Please set your desktop color depth to 16 bit."));
      Shutdown();
    } else {
      windowedModeUnavailable = true;
      windowedModeUnavailableReason = "the desktop is too small for the window";
      TellDisplayFallback(DisplayFallback::ToFullScreen, windowedModeUnavailableReason);
      SwitchScreenModeA(false);
    }
    return;
  }
  const int result = ResetDisplay();
  if (result == DDInterface::RESULT_INVALID_COLORDEPTH && windowed) {
    if (active) {
      windowedModeUnavailableReason = DisplayFailureReason(result);
      TellDisplayFallback(DisplayFallback::ToFullScreen, windowedModeUnavailableReason);
      SwitchScreenModeA(false);
      windowedModeUnavailable = true;
    }
  } else if (result == DDInterface::RESULT_3D_FAIL) {
    TellDisplayFallback(DisplayFallback::To2D, DisplayFailureReason(result));
    Switch3DMode(false, true);
  } else if (result == 0) {
    ForEachImageA();
    if (widgetManager != nullptr && ddInterface != nullptr) {
      widgetManager->screenImage = ddInterface->GetScreenImage();
      widgetManager->MarkAllDirty();
    }
    accumulatorTimeStamp = TimeGetTime();
  }
}

void QuibAppBase::RenderOverlay(std::unique_ptr<MemoryImage>& image, const std::string& text) {
  if (overlayFont == nullptr) {
    platform::FontDescription description;
    description.face = "Tahoma";
    description.height = -(8 * 96 + 36) / 72;  // 8 points at 96 dots per inch
    overlayFont = platform::SystemFont::Create(description);
    if (overlayFont == nullptr) return;
  }
  if (image == nullptr) {
    image = std::make_unique<MemoryImage>(this);
    image->Create(50, overlayFont->Height() + 4);
  }
  uint32_t* bits = image->GetBits();
  std::fill(bits, bits + image->width * image->height, 0xFF000000u);
  const platform::TextSurface surface{bits, image->width, image->height, image->width};
  overlayFont->DrawText(surface, 2, 0, text, 255, 255, 255,
                        platform::TextClip{0, 0, image->width, image->height});
  image->MarkBitsChanged();
}

void QuibAppBase::RenderOverlays() {
  if (fpsMode == 0) {
    ++fpsFrames;
    const uint64_t nowUs = platform::PerformanceCounter();
    if (!fpsTimerStarted) {
      fpsTimerStarted = true;
      fpsTimerStartUs = nowUs;
    }
    const double elapsed = static_cast<double>(nowUs - fpsTimerStartUs) / 1000.0;
    if (elapsed >= 1000 || fpsRestartRequested) {
      fpsFigure = fpsRestartRequested ? 0 : static_cast<int>(fpsFrames * 1000 / elapsed + 0.5);
      fpsRestartRequested = false;
      fpsTimerStartUs = nowUs;
      fpsFrames = 0;
      RenderOverlay(fpsOverlay, Format("FPS: %d", fpsFigure));
    }
  } else if (widgetManager != nullptr) {
    RenderOverlay(fpsOverlay,
                  Format("%d,%d", widgetManager->lastMouseX, widgetManager->lastMouseY));
  }
  if (!playing) return;
  const uint32_t tick = static_cast<uint32_t>(platform::TickCountMs());
  const double every = speedFactor > 0 ? 1000.0 / speedFactor : 1000.0;
  if (demoTimeShown && tick - lastDemoTimeTick < every) return;
  demoTimeShown = true;
  lastDemoTimeTick = tick;
  const int left = std::max((demoLength - updateCount) * updatePeriod / 1000, 0);
  RenderOverlay(demoTimeOverlay, Format("%02d:%02d:%02d", left / 3600, left / 60 % 60, left % 60));
}

void QuibAppBase::DrawOverlays() {
  if (ddInterface == nullptr || fpsOverlay == nullptr) return;
  DDImage* screen = ddInterface->GetScreenImage();
  if (screen == nullptr) return;
  Graphics g(screen);
  g.DrawImage(fpsOverlay.get(), width - fpsOverlay->width - 10, height - fpsOverlay->height - 10);
  if (playing && demoTimeOverlay != nullptr)
    g.DrawImage(demoTimeOverlay.get(), width - demoTimeOverlay->width - 10,
                height - fpsOverlay->height - demoTimeOverlay->height - 15);
}

bool QuibAppBase::DrawFrame() {
  RandomGuard guard;
  if (showFPS && !screenBlanked) RenderOverlays();
  // A blanked screen still reaches the idle check, which is what wakes it.
  const uint32_t now = TimeGetTime();
  if (now - lastIdleCheck > 1000) {
    lastIdleCheck = now;
    IdleCheck(now);
  }
  if (screenBlanked) {
    hasPendingDraw = false;
    lastDrawSkipped = true;
    return false;
  }
  drawingNow = true;
  const bool drew = widgetManager != nullptr && widgetManager->DrawScreen();
  drawingNow = false;
  if (drew) lastScreenChange = now;
  // A frame drawn whose presentation was put off is still owed.
  if ((!drew && !drawnNotPresented && now - lastDrawTime < 1000 && !forceRedraw) ||
      static_cast<int32_t>(now - nextDrawTime) < 0) {
    hasPendingDraw = false;
    lastDrawSkipped = true;
    if (drew) drawnNotPresented = true;
    else if (!drawnNotPresented) OnScreenCurrent();
    return false;
  }
  lastDrawSkipped = false;
  ++drawCount;
  totalDrawTime += static_cast<int>(TimeGetTime() - now);
  if (showFPS) DrawOverlays();
  if (waitForVSync && windowIsWindowedNow && refreshRate > 0) {
    const uint32_t period = static_cast<uint32_t>(1000 / refreshRate);
    const uint32_t since = TimeGetTime() - lastDrawTime;
    if (since < period) platform::SleepMs(period - since);
  }
  lastDrawTime = TimeGetTime();
  const uint32_t presentStart = lastDrawTime;
  // A window shows only what was repainted, and so does a picture scaled
  // into part of a larger screen (its back buffer keeps the rest); a flip
  // chain of the picture's own size and the overlays need the whole picture.
  Rect repainted;
  const bool scaledPart = ddInterface != nullptr && ddInterface->aspectCorrected;
  const bool part = drew && !drawnNotPresented && (windowIsWindowedNow || scaledPart) && !showFPS &&
                    widgetManager != nullptr && widgetManager->drawnArea != Rect(0, 0, width, height);
  if (part) repainted = widgetManager->drawnArea;
  Redraw(part ? &repainted : nullptr);
  drawnNotPresented = presentFailed;
  if (!presentFailed) OnScreenCurrent();
  AccumulateUpdateTime();
  const uint32_t end = TimeGetTime();
  lastPresentTime = static_cast<int>(end - presentStart);
  if (loadingThreadStarted && !loadingThreadFinished) {
    uint32_t next = nextDrawTime + std::max<uint32_t>(end - now, 15) + 35;
    if (static_cast<int32_t>(next - end) <= 0) next = end;
    nextDrawTime = next;
  } else {
    nextDrawTime = end;
  }
  hasPendingDraw = false;
  forceRedraw = false;
  return true;
}

void QuibAppBase::IdleCheck(uint32_t now) {
  if (!windowIsWindowedNow || screenSaverMode) return;
  const platform::ScreenSaverInfo saver = platform::Windows().ScreenSaver();
  if (!screenSaverReadOnce || now - lastScreenSaverRead >= 10000) {
    screenSaverReadOnce = true;
    lastScreenSaverRead = now;
    idleLimit = static_cast<uint32_t>(std::max(saver.timeoutSeconds - 2, 1)) * 1000;
    screenSaverActive = saver.enabled;
    if (!screenSaverActive) screenBlanked = false;
  }
  const uint64_t lastInput = platform::Windows().LastInputTick();
  if (lastInput != 0) lastInputTime = static_cast<uint32_t>(std::min<uint64_t>(lastInput, now));
  if (!screenSaverActive) return;
  const uint32_t idle = now - lastInputTime;
  if (screenBlanked) {
    if (!saver.running && idle < idleLimit) {
      screenBlanked = false;
      if (widgetManager != nullptr) widgetManager->MarkAllDirty();
    }
  } else if (idle > idleLimit) {
    screenBlanked = true;
  }
}

}  // namespace Quib
