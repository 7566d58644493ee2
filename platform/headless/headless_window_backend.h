#pragma once
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/headless/headless_display_window.h"
#include "platform/window_service.h"

namespace platform::headless {

// The window back end without a display: windows are records, and tests
// inject the events that a person would cause. Injected events wait until
// the service polls, then take the same Input path as a real back end's.
class HeadlessWindowBackend : public WindowBackend {
 public:
  struct NativeWindow {
    WindowSpec spec;
    bool visible = false;
    bool minimized = false;
    int raiseCount = 0;
    // What the display presented into the window.
    std::shared_ptr<HeadlessDisplayWindow> display;
  };

  // The desktop (the work area is the same unless set).
  void SetDesktop(int width, int height);
  void SetWorkArea(const WindowRect& rect);
  void SetScreenSaver(const ScreenSaverInfo& info) { screenSaver_ = info; }

  // Events for the window that has the input: the foreground window, else the
  // newest visible window that is not a helper.
  void InjectMouseMove(int x, int y);
  // At the last injected mouse position.
  void InjectMouseButton(MouseButton button, bool down, int clicks = 1);
  void InjectClick(int x, int y, MouseButton button = MouseButton::Left, int clicks = 1);
  void InjectWheel(int notches);
  void InjectKey(int virtualKey, bool down);
  void InjectKeyPress(int virtualKey);
  void InjectText(std::u32string_view text);
  void InjectFocus(bool active);
  void InjectClose();
  void InjectMinimize(bool minimized);
  // The mouse goes off the window.
  void InjectMouseLeave();
  // An event for one window.
  void InjectFor(WindowHandle window, std::function<void(WindowService&, WindowHandle)> event);
  size_t PendingCount() const { return pending_.size(); }

  // What became of the windows.
  const NativeWindow* Find(WindowHandle window) const;
  std::vector<WindowHandle> LiveWindows() const;
  int CreatedCount() const { return createdCount_; }
  SystemCursor NativeCursor() const { return cursor_; }
  // The clipboard: its text, and whether it can be reached at all.
  const std::wstring& Clipboard() const { return clipboard_; }
  void SetClipboardReachable(bool reachable) { clipboardReachable_ = reachable; }
  bool MouseCaptured() const { return captured_; }

  bool CreateNativeWindow(WindowHandle window, const WindowSpec& spec) override;
  void DestroyNativeWindow(WindowHandle window) override;
  void ShowNativeWindow(WindowHandle window, ShowCommand command) override;
  void SetNativeTitle(WindowHandle window, const std::wstring& title) override;
  void MoveNativeWindow(WindowHandle window, const WindowRect& rect) override;
  void RaiseNativeWindow(WindowHandle window) override;
  void SetNativeMouseCapture(WindowHandle window, bool capture) override;
  WindowRect DesktopRect() override { return desktop_; }
  WindowRect WorkArea() override;
  void PollEvents(WindowService& service) override;
  // Injected events end the wait at once.
  void WaitEvents(uint32_t timeoutMs) override;
  ScreenSaverInfo ScreenSaver() override { return screenSaver_; }
  DisplayWindow* NativeDisplayWindow(WindowHandle window) override;
  void SetNativeCursor(SystemCursor cursor) override { cursor_ = cursor; }
  bool SetNativeClipboard(const std::wstring& text) override;
  bool NativeClipboard(std::wstring& text) override;

 private:
  using Event = std::function<void(WindowService&, WindowHandle)>;
  void Inject(Event event);
  WindowHandle InputWindow(const WindowService& service) const;

  std::map<WindowHandle, NativeWindow> windows_;
  std::vector<std::pair<WindowHandle, Event>> pending_;
  WindowRect desktop_{0, 0, 1920, 1080};
  bool hasWorkArea_ = false;
  WindowRect workArea_;
  int mouseX_ = 0;
  int mouseY_ = 0;
  int createdCount_ = 0;
  ScreenSaverInfo screenSaver_;
  SystemCursor cursor_ = SystemCursor::Arrow;
  std::wstring clipboard_;
  bool clipboardReachable_ = true;
  bool captured_ = false;
};

// Installs a headless back end on the process's window service for its
// lifetime; the service is reset before and after.
class ScopedHeadlessWindows {
 public:
  ScopedHeadlessWindows();
  ~ScopedHeadlessWindows();
  ScopedHeadlessWindows(const ScopedHeadlessWindows&) = delete;
  ScopedHeadlessWindows& operator=(const ScopedHeadlessWindows&) = delete;
  HeadlessWindowBackend& backend() { return backend_; }
  HeadlessWindowBackend* operator->() { return &backend_; }

 private:
  HeadlessWindowBackend backend_;
  WindowBackend* previous_;
};

}  // namespace platform::headless
