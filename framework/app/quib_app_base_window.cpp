// The main window of the application base, its window procedure and the
// deferred message queue.
#include <cmath>

#include "framework/app/quib_app_base.h"

#include "framework/app/d3d_tester.h"
#include "framework/d3d/d3d_interface.h"
#include "framework/ddimage/dd_image.h"
#include "framework/ddimage/dd_interface.h"
#include "framework/graphics/memory_image.h"
#include "framework/graphics/scoped_crit_lock.h"
#include "framework/sound/sound_manager.h"
#include "framework/util/string_utils.h"
#include "framework/widgets/widget_manager.h"
#include "platform/debugger.h"
#include "platform/virtual_keys.h"
#include "platform/window_service.h"

namespace Quib {

// Replaces the window, makes the display on the first call and then fits it to the new window.
// When the display refuses the mode, the switching methods are called, and SwitchScreenMode calls
// back into this one. The flags for unavailable modes are set before such a switch, which keeps
// the two modes from trading places forever.
void QuibAppBase::CreateMainWindow() {
  platform::WindowService& windows = platform::Windows();
  if (mainWindow != 0) {
    const platform::WindowHandle old = mainWindow;
    // Cleared before the destruction, so messages sent during it no longer pass for those of the
    // main window in WindowProc.
    mainWindow = 0;
    windows.DestroyWindow(old);
    // The screen image belongs to the display as set up for the old window. It is fetched again at
    // the end, after the reset.
    if (widgetManager != nullptr) widgetManager->screenImage = nullptr;
  }
  platform::WindowSpec spec;
  spec.title = title;
  spec.doubleClicks = true;
  // A replay gets a window whatever the windowed setting says.
  if (playing || windowed) {
    const platform::WindowRect work = windows.WorkArea();
    platform::WindowRect rect{0, 0, width, height};
    // Only the horizontal value is tested: -1 there means no preference, and preferredY is then
    // ignored.
    if (preferredX != -1) {
      // Kept inside the work area with a margin of 4 on each side.
      rect.x = std::max(preferredX, work.x + 4);
      rect.y = std::max(preferredY, work.y + 4);
      // The far edge is applied last and wins when the area is too small. With a work area 640
      // wide at 0 and a width of 640, x first becomes 4 and then -4.
      rect.x = std::min(rect.x, work.x + work.width - 4 - width);
      rect.y = std::min(rect.y, work.y + work.height - 4 - height);
    } else {
      rect.x = work.x + (work.width - width) / 2;
      // With 640 by 480 on a 1920 by 1080 work area this gives 600 * 0.382 = 229.2, cut to 229,
      // and x is 1280 / 2 = 640. A negative remainder is cut towards zero as well: -80 gives -30.
      rect.y = work.y + static_cast<int>(std::trunc((work.height - height) * 0.382));
    }
    spec.rect = rect;
    windowIsWindowedNow = true;
  } else {
    spec.rect = {0, 0, width, height};
    spec.fullScreen = true;
    spec.topmost = true;
    spec.visible = true;
    windowIsWindowedNow = false;
  }
  mainWindow =
      windows.CreateWindow(spec, [this](platform::WindowHandle w, uint32_t m, platform::WParam wp,
                                        platform::LParam lp) { return WindowProc(w, m, wp, lp); });
  cursorWindow = mainWindow;
  // Made once. A later call for a new window keeps the display, its renderer and its current 3-D
  // mode.
  if (ddInterface == nullptr) {
    ownedDisplay = new DDInterface(this, this);
    // The software 3-D device always starts, so 3-D is the mode tried first.
    auto renderer = std::make_unique<D3DInterface>();
    renderer->registryWriter = [this](const std::string& name, const std::string& text) {
      WriteRendererRegistryText(name, text);
    };
    ownedDisplay->SetRenderer(std::move(renderer));
    ownedDisplay->is3DMode = true;
    // A choice stored at an earlier exit is tested again before it is trusted.
    bool stored3D = false;
    // A stored value replaces the default of 3-D and ends the automatic choice. The hardware test
    // is requested if the choice was automatic or the stored value is on; a stored 2-D choice
    // without automatic choosing is taken as it is.
    if (RegistryReadBoolean("Is3D", stored3D)) {
      if (autoChoose3D) {
        autoChoose3D = false;
        runHardwareTest = true;
      }
      if (stored3D) runHardwareTest = true;
      ownedDisplay->is3DMode = stored3D;
    }
    SetDisplay(ownedDisplay);
  }
  const int result = ResetDisplay();
  // A new test outcome lets the next start decide afresh.
  if (d3dTester != nullptr && d3dTester->newResult) RegistryEraseValue(L"Is3D");
  if (windowed && result == DDInterface::RESULT_INVALID_COLORDEPTH) {
    // Full screen has already failed, so there is no mode left to fall back to.
    if (fullScreenModeUnavailable) {
      FatalErrorW(
          GetString("PLEASE_SET_COLOR_DEPTH", L"Please set your desktop color depth to 16 bit."));
      DoExit(1);
    }
    // Set before the switch: SwitchScreenMode reads it and turns later requests for a window into
    // full screen, with the reason kept here.
    windowedModeUnavailable = true;
    windowedModeUnavailableReason = DisplayFailureReason(result);
    TellDisplayFallback(DisplayFallback::ToFullScreen, windowedModeUnavailableReason);
    SwitchScreenModeA(false);
    // The nested call made by the switch has already set up the new window, so the rest of this
    // one is skipped.
    return;
  }
  if (!windowed && (result == DDInterface::RESULT_EXCLUSIVE_FAIL ||
                    result == DDInterface::RESULT_DISPCHANGE_FAIL)) {
    // Remembered so that a windowed attempt that then fails on the colour depth ends with a
    // message instead of coming back to full screen.
    fullScreenModeUnavailable = true;
    TellDisplayFallback(DisplayFallback::ToWindow, DisplayFailureReason(result));
    SwitchScreenModeA(true);
  } else if (result == DDInterface::RESULT_3D_FAIL || (result != 0 && Is3DMode())) {
    // In 3-D mode a failure not dealt with above is put down to 3-D first and tried again in 2-D
    // before it counts as fatal.
    TellDisplayFallback(DisplayFallback::To2D, DisplayFailureReason(result));
    Switch3DMode(false, true);
    return;
  } else if (result != 0) {
    FatalErrorW(DisplayFailureText(result));
    DoExit(1);
  }
  // A replay's focus is the demo's (its activation events), never its own
  // window's; it starts focused.
  if (!playing) active = windows.ForegroundWindow() == mainWindow;
  minimizedNow = false;
  if (minimized) {
    // Takes back one automatic mute; a mute set by the player keeps its own count and stays in
    // force.
    Unmute(true);
    minimized = false;
    UpdateFocusState();
  }
  // Carries out the options pending on registered images, now that the display is ready.
  ForEachImageA();
  if (widgetManager != nullptr && ddInterface != nullptr) {
    widgetManager->screenImage = ddInterface->GetScreenImage();
    widgetManager->MarkAllDirty();
  }
  // Its message may come with the loop's next wake rather than one of its
  // own: with the next update's, or while the screen is still, with the wake
  // that runs the updates that fell due meanwhile (its checks follow input,
  // which wakes the loop at once).
  if (mainWindow != 0)
    windows.SetTimer(mainWindow, 100, static_cast<uint32_t>(updatePeriod),
                     static_cast<uint32_t>(10 * updatePeriod));
}

void QuibAppBase::WriteRendererRegistryText(const std::string& name, const std::string& text) {
  (void)RegistryWriteString(name, text);
}

std::string QuibAppBase::DisplayFailureReason(int result) const {
  // Gives the result's name alone, or "NAME: text" when the display left an explanation.
  const std::string name = DDInterface::GetResultName(result);
  const std::string text = ddInterface != nullptr ? ddInterface->errorText : std::string();
  return text.empty() ? name : name + ": " + text;
}

// Reports each kind of fallback once. The fallback's number picks a bit, so one numbered 2 uses
// the value 4, and a repeated switch finds that bit set and returns without calling the hook.
void QuibAppBase::TellDisplayFallback(DisplayFallback fallback, const std::string& reason) {
  const unsigned bit = 1u << static_cast<unsigned>(fallback);
  if ((displayFallbacksTold & bit) != 0) return;
  displayFallbacksTold |= bit;
  OnDisplayFallback(fallback, reason);
}

std::wstring QuibAppBase::DisplayFailureText(int result) {
  return GetString("FAILED_INIT_DIRECTDRAW", L"Failed to initialize DirectDraw: ") +
         WidenString(DDInterface::GetResultName(result)) + L" " +
         WidenString(ddInterface != nullptr ? ddInterface->errorText : std::string());
}

int QuibAppBase::ResetDisplay() {
  // The matching end hook runs after a successful reset only, so an override may not count on the
  // two coming in pairs.
  OnDisplayResetBegin();
  // Tables derived for the old display are freed before Init, which may settle on another pixel
  // format.
  ForEachImageB();
  platform::DisplayWindow* target = platform::Windows().GetDisplayWindow(mainWindow);
  if (ddInterface == nullptr || target == nullptr) {
    // Gives DisplayFailureReason and DisplayFailureText something to add to the bare result name.
    if (ddInterface != nullptr) ddInterface->errorText = "no window to present into";
    return DDInterface::RESULT_FAIL;
  }
  const int result = ddInterface->Init(target, windowIsWindowedNow);
  // Comes before the result is tested, so the rate is brought into line after a failed Init too.
  SyncRefreshRate();
  if (result != 0) return result;
  // A picture scaled into part of a larger screen maps that part onto the
  // application's own area: centring the screen's size on it would put the
  // widgets' drawing and the pointer off the picture by the bands' width.
  screenRect = ddInterface->aspectCorrected
                   ? Rect(0, 0, width, height)
                   : Rect((width - ddInterface->displayWidth) / 2,
                          (height - ddInterface->displayHeight) / 2, ddInterface->displayWidth,
                          ddInterface->displayHeight);
  // Needs the screenRect just computed. Without the new mapping the pointer would be placed by the
  // previous mode's geometry.
  if (widgetManager != nullptr)
    widgetManager->SetMouseRemap(screenRect, ddInterface->presentationRect);
  OnDisplayResetEnd();
  return 0;
}

// Changes window mode and 3-D mode together. force rebuilds the window even if the mode stays the
// same.
void QuibAppBase::SwitchScreenMode(bool wantWindowed, bool want3D, bool force) {
  if (windowedModeUnavailable && wantWindowed) {
    TellDisplayFallback(DisplayFallback::ToFullScreen, windowedModeUnavailableReason);
    wantWindowed = false;
  }
  // The window can stay, so only the 3-D mode is switched, with a display reset of its own if it
  // differs.
  if (wantWindowed == windowed && !force) {
    Switch3DMode(want3D, true);
    return;
  }
  // No reset at this point, because CreateMainWindow does one for the new window. windowed is set
  // before that call, which reads it to choose size and style.
  Switch3DMode(want3D, false);
  windowed = wantWindowed;
  CreateMainWindow();
  platform::WindowService& windows = platform::Windows();
  if (mainWindow != 0) {
    windows.ShowWindow(mainWindow, platform::ShowCommand::Show);
    // While an opened page is pending the browser keeps the focus.
    if (pendingURL.empty()) windows.SetForegroundWindow(mainWindow);
  }
  // The sound manager still refers to the window that was just replaced and has to be told the new
  // handle.
  if (soundManager != nullptr)
    soundManager->SetCooperativeWindow(reinterpret_cast<void*>(mainWindow), windowIsWindowedNow);
}

void QuibAppBase::ToggleDisplayOption(bool on) {
  if (on == videoDrawOption) return;
  // Stored even when there is no display yet. With one, the screen image is fetched again after
  // the change and everything is redrawn.
  videoDrawOption = on;
  if (ddInterface == nullptr) return;
  ddInterface->SetVideoDraw(on);
  if (widgetManager != nullptr) {
    widgetManager->screenImage = ddInterface->GetScreenImage();
    widgetManager->MarkAllDirty();
  }
}

void QuibAppBase::ForEachImageB() {
  ScopedCritLock lock(&imageSetLock);
  // A copy: freeing may make or free images.
  const std::vector<MemoryImage*> images(memoryImageSet.begin(), memoryImageSet.end());
  // Checks membership again before each call, because freeing one image may have deleted another
  // whose pointer is still in the copy.
  for (MemoryImage* image : images)
    if (memoryImageSet.count(image) != 0) image->FreeDerivedTables();
}

// Same locking, copy and second check as ForEachImageB, but frees everything derived from the
// pixels and not just the tables.
void QuibAppBase::ForEachImageLocked() {
  ScopedCritLock lock(&imageSetLock);
  const std::vector<MemoryImage*> images(memoryImageSet.begin(), memoryImageSet.end());
  for (MemoryImage* image : images)
    if (memoryImageSet.count(image) != 0) image->FreeAllDerived();
}

void QuibAppBase::SwitchScreenModeA(bool wantWindowed) {
  SwitchScreenMode(wantWindowed, Is3DMode(), false);
}

// Keeps both modes and forces a new window and a display reset.
void QuibAppBase::SwitchScreenModeB() { SwitchScreenMode(windowed, Is3DMode(), true); }

// Does nothing without a display or when the mode is already set. With reinit false it only
// records the choice, for a caller that resets the display itself.
void QuibAppBase::Switch3DMode(bool on, bool reinit) {
  if (ddInterface == nullptr || ddInterface->is3DMode == on) return;
  modeChanged3D = true;
  ddInterface->is3DMode = on;
  if (!reinit) return;
  const int result = ResetDisplay();
  if (result != 0) {
    // A failed switch to 3-D goes back to 2-D through one nested call. If that fails too, on is
    // false and the program ends, so the recursion stops there.
    if (on) {
      TellDisplayFallback(DisplayFallback::To2D, DisplayFailureReason(result));
      Switch3DMode(false, true);
    } else {
      FatalErrorW(DisplayFailureText(result));
      DoExit(1);
    }
    return;
  }
  ForEachImageA();
  if (widgetManager != nullptr) {
    widgetManager->screenImage = ddInterface->GetScreenImage();
    widgetManager->MarkAllDirty();
  }
}

// Handles messages in two stages. The first switch answers some at once and lets input, size,
// timer and close messages break out. Those are then queued for the main loop and, in most cases,
// also given to the default procedure. FilterWindowMessage comes ahead of both and can end the
// handling with its own result.
platform::LResult QuibAppBase::WindowProc(platform::WindowHandle window, uint32_t message,
                                          platform::WParam wparam, platform::LParam lparam) {
  namespace wm = platform::wm;
  platform::WindowService& windows = platform::Windows();
  // Every change of the pointer's place comes with a move message.
  if (message == wm::MouseMove && window == cursorWindow) WakeCursorThread();
  if (platform::LResult filtered = 0;
      FilterWindowMessage(window, message, wparam, lparam, filtered))
    return filtered;
  // The test for zero matters before registration, when a message numbered 0 would otherwise
  // match. This is the message by which a second instance asks the first to come forward.
  if (registeredMessage != 0 && message == registeredMessage && window == mainWindow) {
    RestoreAndRaiseWindow(wparam, lparam);
    return 0;
  }
  switch (message) {
    case wm::Enable:
      windowDisabled = wparam == 0;
      return windows.DefaultWindowProc(window, message, wparam, lparam);
    case wm::Paint:
      // Paints that arrive before start-up is complete, or while the window is hidden or the loop
      // is not running, draw nothing.
      if (startedUp && !windowHidden && running) Redraw(nullptr);
      return 0;
    case wm::QueryOpen:
      // Returning 0 refuses to open the minimized window.
      if (!CanRestoreWindow()) return 0;
      return windows.DefaultWindowProc(window, message, wparam, lparam);
    case wm::EraseBackground:
      // Claims that the background is erased, so it is not filled before the application draws
      // over it.
      return 1;
    case wm::Destroy:
      return windows.DefaultWindowProc(window, message, wparam, lparam);
    case wm::SetCursor:
      if (!windowHidden) UpdateCursor();
      return 1;
    case wm::NcLButtonDown: {
      const platform::LResult result = windows.DefaultWindowProc(window, message, wparam, lparam);
      // The default handling can last as long as the title bar is held. Updates that fell due
      // meanwhile are dropped instead of being run in a burst.
      ClearUpdateBacklog(false);
      return result;
    }
    case wm::SysChar:
      if (ConsumeSysChar(static_cast<wchar_t>(wparam & 0xFFFF))) return 0;
      return windows.DefaultWindowProc(window, message, wparam, lparam);
    case wm::EndSession:
      Shutdown();
      return windows.DefaultWindowProc(window, message, wparam, lparam);
    case wm::ActivateApp:
      if (!playing && window == mainWindow) active = wparam != 0;
      break;
    case wm::Move:
    case wm::Size:
    case wm::Close:
    case wm::SysColorChange:
    case wm::DisplayChange:
    case wm::KeyDown:
    case wm::KeyUp:
    case wm::Char:
    case wm::SysKeyDown:
    case wm::SysKeyUp:
    case wm::Timer:
    case wm::MouseWheel:
      break;
    default:
      // The mouse messages from MouseMove to MButtonUp are numbered in one run. The wheel lies
      // outside it and is listed above.
      if (message >= wm::MouseMove && message <= wm::MButtonUp) break;
      return windows.DefaultWindowProc(window, message, wparam, lparam);
  }

  // The queueing path.
  if (inSystemPopup) return windows.DefaultWindowProc(window, message, wparam, lparam);
  const bool keyDown = message == wm::KeyDown || message == wm::SysKeyDown;
  const bool keyUp = message == wm::KeyUp || message == wm::SysKeyUp;
  if (keyDown || keyUp) {
    // Updated before KeyDownHook is asked, so the hook sees a modifier as down on its own key
    // press.
    if (wparam == platform::vk::Control) ctrlDown = keyDown;
    if (wparam == platform::vk::Menu) altDown = keyDown;
  }
  // A key the hook accepts goes no further: it is neither queued nor given the default handling.
  if (keyDown && KeyDownHook(static_cast<int>(wparam), ctrlDown, altDown)) return 0;
  if (playing) {
    // The demo player's own keys act at once.
    if (message == wm::Char) HandleDemoPlaybackKey(static_cast<wchar_t>(wparam & 0xFFFF));
    if (message == wm::KeyDown) (void)HandleDebugKey(static_cast<int>(wparam & 0xFF));
  }
  const uint32_t last = deferredMessages.empty() ? 0 : deferredMessages.back().message;
  // Nothing is queued behind a close, and timers in a row collapse into one. Timer, Timer leaves a
  // single entry, while Timer, MouseMove, Timer keeps three, since only the last entry is looked
  // at.
  bool queue = last != wm::Close && !(message == wm::Timer && last == wm::Timer);
  if (message == wm::SysColorChange || message == wm::DisplayChange) {
    // Searches the whole queue, and either kind blocks both: a waiting DisplayChange also keeps
    // out a SysColorChange.
    for (const platform::WindowMessage& queued : deferredMessages)
      if (queued.message == wm::SysColorChange || queued.message == wm::DisplayChange)
        queue = false;
  }
  if (queue) deferredMessages.push_back({window, message, wparam, lparam});
  switch (message) {
    case wm::Size:
      minimizedNow = wparam == platform::sizekind::Minimized;
      return windows.DefaultWindowProc(window, message, wparam, lparam);
    case wm::SysKeyDown:
      // System keys other than F4 stop here, which keeps them from opening window menus; Alt+F4
      // still reaches the default handling and can close the window.
      if (wparam != platform::vk::F4) return 0;
      return windows.DefaultWindowProc(window, message, wparam, lparam);
    case wm::Close:
      // The default procedure is not called, as it would destroy the window at once. The queued
      // close lets the main loop end the run in order.
      OnCloseRequest();
      return 0;
    default:
      return windows.DefaultWindowProc(window, message, wparam, lparam);
  }
}

}  // namespace Quib
