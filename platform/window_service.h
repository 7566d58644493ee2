#pragma once
#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/window_messages.h"

namespace platform {

using WindowProc = std::function<LResult(WindowHandle, uint32_t, WParam, LParam)>;

struct WindowRect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  bool operator==(const WindowRect&) const = default;
};

struct WindowSpec {
  std::wstring title;
  WindowRect rect;  // the client area on the desktop
  bool fullScreen = false;
  bool topmost = false;
  bool visible = false;
  bool helper = false;         // never shown: receives messages only
  bool doubleClicks = false;   // a second click comes as a double-click message
};

// The system's screen saver as the idle blanking reads it.
struct ScreenSaverInfo {
  int timeoutSeconds = 0;
  bool enabled = false;  // a timeout is set
  bool running = false;  // it shows now
};

enum class ShowCommand { Hide, Show, Minimize, Restore };
enum class MouseButton { Left, Right, Middle };

// The system's mouse cursors; None hides it.
enum class SystemCursor {
  None,
  Arrow,
  Hand,
  Dragging,
  IBeam,
  No,
  SizeAll,
  SizeNESW,
  SizeNS,
  SizeNWSE,
  SizeWE,
  Wait,
};

struct WindowPlacement {
  WindowRect rect;
  bool visible = false;
  bool minimized = false;
  bool fullScreen = false;
};

class DisplayWindow;
class WindowService;

// A back end of the window service. It only translates: native windows for
// the handles the service hands out, and native events into the service's
// Input calls, which hold every rule of message making.
class WindowBackend {
 public:
  virtual ~WindowBackend() = default;
  // False when the native window cannot be made.
  virtual bool CreateNativeWindow(WindowHandle window, const WindowSpec& spec) = 0;
  virtual void DestroyNativeWindow(WindowHandle window) = 0;
  virtual void ShowNativeWindow(WindowHandle window, ShowCommand command) = 0;
  virtual void SetNativeTitle(WindowHandle window, const std::wstring& title) = 0;
  virtual void MoveNativeWindow(WindowHandle window, const WindowRect& rect) = 0;
  virtual void RaiseNativeWindow(WindowHandle window) = 0;
  virtual void SetNativeMouseCapture(WindowHandle window, bool capture) = 0;
  // The desktop and the part of it that windows may cover.
  virtual WindowRect DesktopRect() = 0;
  virtual WindowRect WorkArea() = 0;
  // Hands every waiting native event to the service's Input calls.
  virtual void PollEvents(WindowService& service) = 0;
  // Blocks until a native event waits or timeoutMs passed, whichever is first
  // (events stay for PollEvents). Without native events: a sleep on the
  // platform clock, none under a virtual clock (tests move its time).
  virtual void WaitEvents(uint32_t timeoutMs);
  virtual ScreenSaverInfo ScreenSaver() { return {}; }
  // Where the display presents into the window; null when it cannot.
  virtual DisplayWindow* NativeDisplayWindow(WindowHandle /*window*/) { return nullptr; }
  virtual void SetNativeCursor(SystemCursor /*cursor*/) {}
  // The clipboard's text; false when it cannot be reached.
  virtual bool SetNativeClipboard(const std::wstring& /*text*/) { return false; }
  virtual bool NativeClipboard(std::wstring& /*text*/) { return false; }
};

// The window service: windows with their procedures, one message queue,
// timers, registered messages and the rules that turn input into messages.
// Events from any back end and events injected by tests take the same path.
// Everything but PostMessage runs on the thread that made the windows.
class WindowService {
 public:
  // Installs the back end (not owned; null removes it) and answers the previous one.
  WindowBackend* InstallBackend(WindowBackend* backend);
  WindowBackend* Backend() const { return backend_; }

  // 0 when no window can be made (no back end: one warning).
  WindowHandle CreateWindow(const WindowSpec& spec, WindowProc proc);
  // Sends Destroy to the procedure, then forgets the window and its timers.
  void DestroyWindow(WindowHandle window);
  bool IsWindow(WindowHandle window) const;
  // Replaces the window's procedure; answers the previous one (empty when
  // there is no such window, which then stays without one).
  WindowProc SetWindowProc(WindowHandle window, WindowProc proc);
  void ShowWindow(WindowHandle window, ShowCommand command);
  void SetTitle(WindowHandle window, const std::wstring& title);
  void MoveWindow(WindowHandle window, const WindowRect& rect);
  // Restores a minimised window's input focus and puts it in front.
  void SetForegroundWindow(WindowHandle window);
  WindowHandle ForegroundWindow() const;
  WindowPlacement GetPlacement(WindowHandle window) const;
  void SetMouseCapture(WindowHandle window);
  void ReleaseMouseCapture();
  WindowHandle MouseCapture() const;
  // Without a back end: a 1024 by 768 desktop, all of it work area.
  WindowRect DesktopRect() const;
  WindowRect WorkArea() const;
  ScreenSaverInfo ScreenSaver() const;
  // The window's presentation target for the display; null without one.
  DisplayWindow* GetDisplayWindow(WindowHandle window) const;
  // The platform tick of the last input any window received.
  uint64_t LastInputTick() const { return lastInputTick_; }
  // Where the mouse was last seen over the window, in its client
  // coordinates; false when it is over another window or left it. Any thread.
  bool MousePosition(WindowHandle window, int& x, int& y) const;
  // The system cursor shown over the windows.
  void SetCursor(SystemCursor cursor);
  SystemCursor Cursor() const { return cursor_; }
  // The clipboard as text (UTF-16 units); false / empty when it cannot be reached.
  bool SetClipboardText(const std::wstring& text);
  std::wstring ClipboardText() const;

  // The queue. PostMessage may be called from any thread.
  void PostMessage(WindowHandle window, uint32_t message, WParam wparam, LParam lparam);
  // Posts to every window of the process that is not a helper.
  void PostToAllWindows(uint32_t message, WParam wparam, LParam lparam);
  // Takes the next message: queued ones first, then a due timer. The back
  // end's waiting events are translated first.
  bool PeekMessage(WindowMessage& message);
  // Waits until a message may be waiting or timeoutMs passed: returns at once
  // when one is queued, and no later than the next timer is due.
  void WaitMessage(uint32_t timeoutMs);
  LResult DispatchMessage(const WindowMessage& message);
  LResult SendMessage(WindowHandle window, uint32_t message, WParam wparam, LParam lparam);
  // What happens to a message its procedure leaves alone: Alt+F4 posts Close,
  // Close destroys the window; everything else answers 0.
  LResult DefaultWindowProc(WindowHandle window, uint32_t message, WParam wparam, LParam lparam);
  size_t QueuedCount() const;

  // The same name always gets the same number, from wm::FirstRegistered on.
  uint32_t RegisterMessage(const std::wstring& name);
  // Timer messages come every interval (on the platform clock) while the queue is empty.
  // A tolerance lets a wait for input run on up to that long past the timer's
  // due time (its message then comes with whatever ends the wait), so a
  // timer beside another periodic wake does not wake the program twice.
  void SetTimer(WindowHandle window, uintptr_t id, uint32_t intervalMs, uint32_t toleranceMs = 0);
  void KillTimer(WindowHandle window, uintptr_t id);

  // Input, in client coordinates of the window. A button or wheel at another
  // place than the last mouse message first posts a mouse move there.
  void InputMouseMove(WindowHandle window, int x, int y);
  // The mouse went off the window (no message: the application polls).
  void InputMouseLeave(WindowHandle window);
  void InputMouseButton(WindowHandle window, int x, int y, MouseButton button, bool down,
                        int clicks);
  void InputWheel(WindowHandle window, int x, int y, int notches);
  // Keys under Alt (without Ctrl) and F10 come as system keys; a key that is
  // already down comes again with the repeat bit.
  void InputKey(WindowHandle window, int virtualKey, bool down);
  // Each UTF-16 unit of the text is one character message (system character under Alt).
  void InputText(WindowHandle window, std::u32string_view text);
  void InputActivate(WindowHandle window, bool active);
  void InputClose(WindowHandle window);
  void InputSize(WindowHandle window, WParam kind, int width, int height);
  void InputMove(WindowHandle window, int x, int y);
  void InputDisplayChange(WindowHandle window, int bits, int width, int height);
  bool IsKeyDown(int virtualKey) const;

  // Forgets every window, message, timer and key state (tests).
  void Reset();

 private:
  struct Window {
    WindowSpec spec;
    WindowProc proc;
    WindowPlacement placement;
  };
  struct Timer {
    WindowHandle window;
    uintptr_t id;
    uint32_t interval;
    uint64_t due;
    uint32_t tolerance;
  };
  WParam MouseKeys() const;
  bool AltHeld() const;
  void Post(const WindowMessage& message);
  void NoteInput();

  WindowBackend* backend_ = nullptr;
  std::map<WindowHandle, Window> windows_;
  WindowHandle nextHandle_ = 0x100;
  WindowHandle foreground_ = 0;
  WindowHandle capture_ = 0;
  mutable std::mutex queueLock_;
  std::deque<WindowMessage> queue_;
  std::vector<Timer> timers_;
  std::map<std::wstring, uint32_t> registered_;
  std::map<WindowHandle, std::pair<int, int>> lastMouse_;
  // The window under the mouse and the position there, packed as lparam.
  std::atomic<WindowHandle> mouseWindow_{0};
  std::atomic<LParam> mousePosition_{0};
  SystemCursor cursor_ = SystemCursor::Arrow;
  bool keysDown_[256] = {};
  bool buttonsDown_[3] = {};
  uint64_t lastInputTick_ = 0;
};

// The process's window service.
WindowService& Windows();

}  // namespace platform
