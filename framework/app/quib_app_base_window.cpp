// The main window of the application base, its window procedure and the
// deferred message queue.
#include <cmath>

#include "framework/app/quib_app_base.h"
#include "framework/ddimage/dd_interface.h"
#include "platform/virtual_keys.h"
#include "platform/window_service.h"

namespace Quib {

void QuibAppBase::CreateMainWindow() {
  platform::WindowService& windows = platform::Windows();
  if (mainWindow != 0) {
    const platform::WindowHandle old = mainWindow;
    mainWindow = 0;
    windows.DestroyWindow(old);
  }
  platform::WindowSpec spec;
  spec.title = title;
  spec.double_clicks = true;
  if (playing || windowed) {
    const platform::WindowRect work = windows.WorkArea();
    platform::WindowRect rect{0, 0, width, height};
    if (preferredX != -1) {
      // Kept inside the work area with a margin of 4 on each side.
      rect.x = std::max(preferredX, work.x + 4);
      rect.y = std::max(preferredY, work.y + 4);
      rect.x = std::min(rect.x, work.x + work.width - 4 - width);
      rect.y = std::min(rect.y, work.y + work.height - 4 - height);
    } else {
      rect.x = work.x + (work.width - width) / 2;
      rect.y = work.y + static_cast<int>(std::trunc((work.height - height) * 0.382));
    }
    spec.rect = rect;
    windowIsWindowedNow = true;
  } else {
    spec.rect = {0, 0, width, height};
    spec.full_screen = true;
    spec.topmost = true;
    spec.visible = true;
    windowIsWindowedNow = false;
  }
  mainWindow = windows.CreateWindow(
      spec, [this](platform::WindowHandle w, uint32_t m, platform::WParam wp,
                   platform::LParam lp) { return WindowProc(w, m, wp, lp); });
  if (ddInterface == nullptr) {
    ownedDisplay = new DDInterface(this);
    SetDisplay(ownedDisplay);
  }
  active = windows.ForegroundWindow() == mainWindow;
  minimizedNow = false;
  ForEachImageA();
  if (mainWindow != 0) windows.SetTimer(mainWindow, 100, static_cast<uint32_t>(updatePeriod));
}

platform::LResult QuibAppBase::WindowProc(platform::WindowHandle window, uint32_t message,
                                          platform::WParam wparam, platform::LParam lparam) {
  namespace wm = platform::wm;
  platform::WindowService& windows = platform::Windows();
  if (registeredMessage != 0 && message == registeredMessage && window == mainWindow) {
    RestoreAndRaiseWindow(wparam, lparam);
    return 0;
  }
  switch (message) {
    case wm::Enable:
      windowDisabled = wparam == 0;
      return windows.DefaultWindowProc(window, message, wparam, lparam);
    case wm::Paint:
      if (startedUp && !windowHidden && running) Redraw(nullptr);
      return 0;
    case wm::QueryOpen:
      if (!CanRestoreWindow()) return 0;
      return windows.DefaultWindowProc(window, message, wparam, lparam);
    case wm::EraseBackground: return 1;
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
    case wm::MouseWheel: break;
    default:
      if (message >= wm::MouseMove && message <= wm::MButtonUp) break;
      return windows.DefaultWindowProc(window, message, wparam, lparam);
  }

  // The queueing path.
  if (inSystemPopup) return windows.DefaultWindowProc(window, message, wparam, lparam);
  const bool keyDown = message == wm::KeyDown || message == wm::SysKeyDown;
  const bool keyUp = message == wm::KeyUp || message == wm::SysKeyUp;
  if (keyDown || keyUp) {
    if (wparam == platform::vk::Control) ctrlDown = keyDown;
    if (wparam == platform::vk::Menu) altDown = keyDown;
  }
  const uint32_t last = deferredMessages.empty() ? 0 : deferredMessages.back().message;
  bool queue = last != wm::Close && !(message == wm::Timer && last == wm::Timer);
  if (message == wm::SysColorChange || message == wm::DisplayChange) {
    for (const platform::WindowMessage& queued : deferredMessages)
      if (queued.message == wm::SysColorChange || queued.message == wm::DisplayChange) queue = false;
  }
  if (queue) deferredMessages.push_back({window, message, wparam, lparam});
  switch (message) {
    case wm::Size:
      minimizedNow = wparam == platform::size_kind::Minimized;
      return windows.DefaultWindowProc(window, message, wparam, lparam);
    case wm::SysKeyDown:
      if (wparam != platform::vk::F4) return 0;
      return windows.DefaultWindowProc(window, message, wparam, lparam);
    case wm::Close: OnCloseRequest(); return 0;
    default: return windows.DefaultWindowProc(window, message, wparam, lparam);
  }
}

bool QuibAppBase::ProcessDeferredMessage(bool oneOnly) {
  while (!deferredMessages.empty()) {
    const platform::WindowMessage message = deferredMessages.front();
    deferredMessages.pop_front();
    if (message.message == platform::wm::Close &&
        (message.window == mainWindow || message.window == invisibleWindow)) {
      Shutdown();
    }
    if (oneOnly) break;
  }
  return !deferredMessages.empty();
}

}  // namespace Quib
