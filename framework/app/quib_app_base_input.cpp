// Deferred input of the application base: the queued window messages acted
// on one at a time, focus, the debug keys, the demo player's keys and the
// clipboard.
#include <cstdint>

#include "framework/app/mouse_button_code.h"
#include "framework/app/profiler.h"
#include "framework/app/quib_app_base.h"
#include "framework/ddimage/dd_interface.h"
#include "framework/util/string_utils.h"
#include "framework/util/tweakable.h"
#include "framework/widgets/widget_manager.h"
#include "platform/code_page.h"
#include "platform/virtual_keys.h"
#include "platform/window_service.h"

namespace Quib {

namespace wm = platform::wm;
namespace vk = platform::vk;

// Returns true when messages are left to deliver. False does not prove an empty queue: a character
// that has to wait stays at the front and also ends the call with false, so a caller looping on
// the result does not spin on it.
bool QuibAppBase::ProcessDeferredMessage(bool oneOnly) {
  while (!deferredMessages.empty()) {
    // A copy, because the pop below destroys the queue's own element.
    const platform::WindowMessage message = deferredMessages.front();
    // Text may wait for its field; what came after it waits behind it, in order.
    if (!playing && message.message == wm::Char &&
        KeyboardInputWaits(message.message, static_cast<uint32_t>(message.wparam),
                           static_cast<int32_t>(message.lparam)))
      return false;
    // Popped before delivery, so a handler that runs the queue again does not meet the same
    // message twice.
    deferredMessages.pop_front();
    DeliverDeferredMessage(message);
    if (oneOnly) break;
  }
  return !deferredMessages.empty();
}

// Acts on one message. Input is ignored while a demo plays, but the close at the end stands
// outside that condition, so the window can still be closed during playback.
void QuibAppBase::DeliverDeferredMessage(const platform::WindowMessage& m) {
  // Every delivered message is recorded first while a demo records.
  RecordDemoMessage(m);
  const int key = static_cast<int>(m.wparam & 0xFF);
  if (!playing && widgetManager != nullptr) {
    platform::WindowService& windows = platform::Windows();
    switch (m.message) {
      case wm::KeyDown:
      case wm::SysKeyDown:
        lastInputTime = lastActivityTick;
        // Alt+Enter switches modes only when both modes are available; otherwise Return goes on as
        // an ordinary key. The break keeps a Return that was used from the widgets.
        if (m.message == wm::SysKeyDown && key == vk::Return && !windowedModeUnavailable &&
            !fullScreenModeUnavailable) {
          // The argument is the wanted windowed state, so passing false, as the maximise case
          // does, asks for full screen.
          SwitchScreenModeA(!windowed);
          ClearKeyStates();
          break;
        }
        // keyDown holds what earlier messages left, so Control and Alt must have been delivered
        // before the D. The D itself still goes on to the widgets.
        if (key == 'D' && widgetManager->keyDown[vk::Control] && widgetManager->keyDown[vk::Menu]) {
          // The confirming system sound of the design has no file here.
          debugKeysEnabled = !debugKeysEnabled;
        }
        if (!(debugKeysEnabled && HandleDebugKey(key))) DeliverKeyDown(key, m);
        break;
      case wm::KeyUp:
      case wm::SysKeyUp:
        lastInputTime = lastActivityTick;
        (void)KeyboardInputActs(m.message, static_cast<uint32_t>(m.wparam),
                                static_cast<int32_t>(m.lparam));
        // Not tied to the result above: a release always reaches the widget manager, or a key
        // could stay held there.
        widgetManager->KeyUp(key);
        break;
      case wm::Char:
        lastInputTime = lastActivityTick;
        if (KeyboardInputActs(m.message, static_cast<uint32_t>(m.wparam), static_cast<int32_t>(m.lparam)))
          widgetManager->KeyChar(static_cast<wchar_t>(m.wparam & 0xFFFF));
        break;
      case wm::Move:
        // Only a visible, windowed and unminimised position is remembered, so hiding or minimising
        // does not overwrite the preferred place.
        if (m.window == mainWindow && windowed) {
          const platform::WindowPlacement placement = windows.GetPlacement(mainWindow);
          if (placement.visible && !placement.minimized) {
            preferredX = placement.rect.x;
            preferredY = placement.rect.y;
          }
        }
        break;
      case wm::Size:
        if (m.window == mainWindow && !shutDown) {
          const bool nowMinimized = m.wparam == platform::sizekind::Minimized;
          // Acts on a change only, so repeated size messages cannot unbalance the Mute and Unmute
          // pairs. UpdateFocusState below adds a pair of its own.
          if (nowMinimized != minimized) {
            minimized = nowMinimized;
            if (minimized) {
              Mute(true);
            } else {
              Unmute(true);
              widgetManager->MarkAllDirty();
            }
          }
          UpdateFocusState();
          if (m.wparam == platform::sizekind::Maximized) SwitchScreenModeA(false);
        }
        break;
      case wm::SysColorChange:
      case wm::DisplayChange:
        widgetManager->SystemChangedAll();
        widgetManager->MarkAllDirty();
        break;
      case wm::ActivateApp:
        if (m.window == mainWindow && !windowHidden && !shutDown) {
          UpdateFocusState();
          if (active && !windowIsWindowedNow) widgetManager->MarkAllDirty();
          // Losing activation while a URL is pending is taken as the sign that it opened in
          // another program.
          if (!pendingURL.empty() && !active) OnURLOpened(pendingURL);
        }
        break;
      case wm::Timer:
        if (!windowHidden && running) {
          const uint32_t now = TimeGetTime();
          // A gap of more than 500 ms between timers restarts the streak, and a pending URL is
          // judged only after more than 5000 ms without such a gap. Then over 8000 ms while
          // inactive counts as opened, and over 12000 ms while still active as failed. Unsigned
          // subtraction keeps the differences right when the tick count wraps.
          if (now - lastActivityTick > 500) activityStreakStart = now;
          lastActivityTick = now;
          if (!pendingURL.empty() && now - activityStreakStart > 5000) {
            if (now - pendingURLTick > 8000 && !active)
              OnURLOpened(pendingURL);
            else if (now - pendingURLTick > 12000 && active)
              OnOpenURLFailed(pendingURL);
          }
          CheckMouseInWindow();
        }
        break;
      case wm::MouseWheel:
        if (KeyboardInputActs(m.message, static_cast<uint32_t>(m.wparam), static_cast<int32_t>(m.lparam)))
          widgetManager->MouseWheel(
            static_cast<int8_t>(platform::SignedHighWord(static_cast<platform::LParam>(m.wparam)) /
                                platform::WheelDelta));
        break;
      default:
        // The button messages lie in one number range starting at the mouse move; the wheel has
        // its own case above.
        if (m.message >= wm::MouseMove && m.message <= wm::MButtonUp && !windowHidden)
          DeliverMouseMessage(m);
        break;
    }
  }
  if (m.message == wm::Close && (m.window == mainWindow || m.window == invisibleWindow)) {
    closedByWindowMessage = true;
    Shutdown();
  }
}

// HandleDebugKey and the Control+Alt+D check read keyDown, so a modifier must be marked as held
// even when its press is turned away.
void QuibAppBase::DeliverKeyDown(int key, const platform::WindowMessage& m) {
  if (KeyboardInputActs(m.message, static_cast<uint32_t>(m.wparam), static_cast<int32_t>(m.lparam))) {
    widgetManager->KeyDown(key);
  } else if (key >= 0 && key < WidgetManager::kKeyCount) {
    // A press turned away reaches no widget, but the key is held all the same.
    widgetManager->keyDown[key] = true;
  }
}

void QuibAppBase::DeliverMouseMessage(const platform::WindowMessage& m) {
  // Signed, because a captured mouse can be left of or above the window, which gives negative
  // coordinates.
  int x = platform::SignedLowWord(m.lparam);
  int y = platform::SignedHighWord(m.lparam);
  widgetManager->RemapMouse(x, y);
  lastInputTime = lastActivityTick;
  // The move goes first, so the widgets know the pointer's place before a button acts there.
  widgetManager->MouseMove(x, y);
  if (!mouseInWindow) {
    mouseInWindow = true;
    UpdateCursor();
  }
  ClickCode code = 0;
  bool down = true;
  // A plain move has no button code and ends here.
  if (!MouseButtonCode(m.message, code, down)) return;
  platform::WindowService& windows = platform::Windows();
  if (down) {
    // Captured so that the release still arrives when the pointer has left the window by then.
    windows.SetMouseCapture(mainWindow);
    widgetManager->MouseDown(x, y, code);
  } else {
    // MouseUp has not run yet, so actualButtons still holds the button being released and its own
    // bit is masked out. With left and right held, releasing left leaves the right bit and the
    // capture stays.
    if ((widgetManager->actualButtons & ~ClickCodeButtonBit(code)) == 0)
      windows.ReleaseMouseCapture();
    widgetManager->MouseUp(x, y, code);
  }
}

// Polled from the timer, because a pointer that leaves the window sends it no further moves.
// Entering and leaving act only when the state changes.
void QuibAppBase::CheckMouseInWindow() {
  int mx = 0;
  int my = 0;
  const int areaWidth = ddInterface != nullptr ? ddInterface->displayWidth : width;
  const int areaHeight = ddInterface != nullptr ? ddInterface->displayHeight : height;
  const bool over = platform::Windows().MousePosition(mainWindow, mx, my);
  const bool inside = over && mx >= 0 && my >= 0 && mx < areaWidth && my < areaHeight;
  if (inside == mouseInWindow) return;
  // This crossing is found by polling and is no window message, so RecordDemoMessage does not see
  // it and it needs its own record.
  RecordDemoMouseCrossing(inside);
  if (!inside) {
    widgetManager->RemapMouse(mx, my);
    widgetManager->MouseExit(mx, my);
  }
  mouseInWindow = inside;
  UpdateCursor();
}

// Focus means active and not minimised. Returning early when nothing changed keeps each Mute
// matched by one Unmute and the hooks from firing twice.
void QuibAppBase::UpdateFocusState() {
  const bool focus = active && !minimized;
  if (focus == hasFocus) return;
  hasFocus = focus;
  if (focus) {
    Unmute(true);
    if (widgetManager != nullptr) widgetManager->GotFocus();
    OnGotFocus();
  } else {
    Mute(true);
    if (widgetManager != nullptr) widgetManager->LostFocus();
    OnLostFocus();
    // A release made in another window may never arrive here, so the capture and the held buttons
    // are given up now.
    platform::Windows().ReleaseMouseCapture();
    if (widgetManager != nullptr) widgetManager->ReleaseMouseButtons();
  }
}

std::string QuibAppBase::ProfilerResults() { return Profiler::GetReport(); }

// True means the key is used up and reaches no widget. False lets it go on, even where it has
// already acted, as with R, F2 and F3.
bool QuibAppBase::HandleDebugKey(int key) {
  if (widgetManager == nullptr) return false;
  const bool shift = widgetManager->keyDown[vk::Shift];
  const bool ctrl = widgetManager->keyDown[vk::Control];
  const bool alt = widgetManager->keyDown[vk::Menu];
  switch (key) {
    case 'R':
      if (alt) {
        // An installed reparseTweakables replaces the built-in re-read. When the re-read fails,
        // all held keys are forgotten, Alt included.
        const bool reread = reparseTweakables ? reparseTweakables() : ReparseTweakables();
        // The confirming system sound of the design has no file here.
        if (!reread)
          std::fill(std::begin(widgetManager->keyDown), std::end(widgetManager->keyDown), false);
      }
      return false;
    case vk::F2:
      if (Profiler::IsRunning()) {
        // Stopped before the report is shown, so the time the box stays open is not measured. The
        // backlog is cleared after it closes, since the box holds up the loop.
        Profiler::Stop();
        profilerRecording = false;
        MessageBoxA(ProfilerResults(), "Perf Results", 0);
        ClearUpdateBacklog(false);
      } else {
        ClearUpdateBacklog(false);
        Profiler::Start(false);
        profilerRecording = true;
      }
      return false;
    case vk::F3:
      if (shift) {
        showFPS = true;
        // Shift+F3 always leaves the display on and alternates the mode between 0 and 1.
        fpsMode = (fpsMode + 1) % 2;
      } else {
        showFPS = !showFPS;
      }
      widgetManager->MarkAllDirty();
      if (showFPS) fpsRestartRequested = true;
      return false;
    case vk::F8:
      if (shift) {
        Switch3DMode(!Is3DMode(), true);
        // Asks for the mode again instead of naming the one requested, because the switch to 3-D
        // can fail and fall back.
        MessageBoxA(Format("3D-Mode: %s", Is3DMode() ? "ON" : "OFF"), "Mode Switch", 0);
      } else {
        ShowVideoStats();
      }
      return true;
    case vk::F10:
      if (ctrl) {
        // The exact comparison works because 0.25 has an exact binary form. Any other speed, such
        // as 1.5, goes to 0.25 first.
        speedFactor = speedFactor == 0.25 ? 1.0 : 0.25;
      } else if (shift) {
        stepMode = 0;
        ClearUpdateBacklog(false);
      } else {
        stepMode = 1;
      }
      return true;
    case vk::F11:
      if (shift)
        DumpImages();
      else
        TakeScreenshot();
      return true;
    default:
      return false;
  }
}

void QuibAppBase::HandleDemoPlaybackKey(wchar_t ch) {
  // The fast-forward points before the end: 2 minutes, 90, 60, 30, 10 and 5 seconds.
  static constexpr int kBeforeEndMs[] = {120000, 90000, 60000, 30000, 10000, 5000};
  switch (ch) {
    case L'+':
      speedFactor *= 1.5;
      break;
    case L'-':
      speedFactor /= 1.5;
      break;
    case L'=':
      speedFactor = 1.0;
      break;
    case L'P':
    case L'p':
      paused = !paused;
      // The clock restarts and the accumulator empties on both pausing and resuming, so the time
      // spent paused is not made up in updates.
      accumulatorTimeStamp = TimeGetTime();
      updateTimeAccumulator = 0;
      break;
    case L'N':
    case L'n':
      // One update past the current one: at update 41 the target is 42.
      fastForwardTarget = updateCount + 1;
      singleStep = true;
      break;
    case L'M':
    case L'm':
      fastForwardToEnd = true;
      break;
    case L'0':
      fastForwardTarget = demoLength;
      break;
    case L'4':
    case L'5':
    case L'6':
    case L'7':
    case L'8':
    case L'9':
      // Targets are counted in updates, so the milliseconds are divided by the update period,
      // which must not be zero. With a length of 100000 and a period of 10, '4' gives 100000 -
      // 120000 / 10 = 88000.
      fastForwardTarget = demoLength - kBeforeEndMs[ch - L'4'] / updatePeriod;
      break;
    case L'L':
    case L'l':
      (void)ShowDemoMarkerList();
      break;
    case L'J':
    case L'j':
      (void)ShowJumpToTimeDialog();
      break;
    case L'S':
    case L's':
      ToggleDemoSound();
      break;
    default:
      break;
  }
}

// True for Return and R in either case, the two keys that act together with Alt as key messages
// above. Adding 32 lowers ASCII letters only.
bool QuibAppBase::ConsumeSysChar(wchar_t ch) {
  const wchar_t lower = (ch >= L'A' && ch <= L'Z') ? static_cast<wchar_t>(ch + 32) : ch;
  return lower == L'\r' || lower == L'r';
}

void QuibAppBase::CopyToClipboard(const std::string& text) {
  // Playing a demo must not overwrite the user's clipboard.
  if (playing) return;
  // The narrow text is the ANSI code page's; the clipboard keeps its wide form,
  // from which the narrow one reads back unchanged.
  std::wstring wide;
  // A failed conversion leaves the clipboard as it was.
  if (!platform::MultiByteToWide(platform::AnsiCodePage, text, wide)) return;
  (void)platform::Windows().SetClipboardText(wide);
}

// While playing, the real clipboard is not read, so playback does not depend on what the user has
// copied. A failed conversion gives an empty text.
std::string QuibAppBase::GetClipboardText() {
  std::string text;
  if (!playing &&
      !platform::WideToMultiByte(platform::AnsiCodePage, platform::Windows().ClipboardText(), text))
    text.clear();
  // Recorded while recording, the recorded text while playing.
  DemoSyncString(text);
  return text;
}

}  // namespace Quib
