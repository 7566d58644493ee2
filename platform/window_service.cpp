/*
 * Keeps the windows, timers, message queue and input state of the program, with an optional back
 * end doing the native work. The Input methods record what the user did and queue messages;
 * PeekMessage hands out one queued message, or else one due timer, and DispatchMessage runs the
 * window's procedure with it. SendMessage skips the queue and calls the procedure directly. The
 * queue has its own lock, and the pointer's window and position are atomics; the window table,
 * timers and key states are used without that lock.
 */
#include "platform/window_service.h"

#include <algorithm>
#include <utility>

#include "platform/clock.h"
#include "platform/virtual_keys.h"
#include "platform/warning.h"

namespace platform {

// Made on first use, so it is there for callers that run during static initialisation too.
WindowService& Windows() {
  static WindowService service;
  return service;
}

// The previous back end is returned, not deleted, so a caller can put it back. Windows already
// made are not created again in the new one.
WindowBackend* WindowService::InstallBackend(WindowBackend* backend) {
  return std::exchange(backend_, backend);
}

WindowHandle WindowService::CreateWindow(const WindowSpec& spec, WindowProc proc) {
  if (backend_ == nullptr) {
    Warn("no window back end is installed: the window is not made");
    return 0;
  }
  // The number is used up even when the back end then fails, so it is not given to a later window.
  // The table entry is made only after the native window exists.
  const WindowHandle handle = nextHandle_++;
  if (!backend_->CreateNativeWindow(handle, spec)) return 0;
  Window& window = windows_[handle];
  window.spec = spec;
  window.proc = std::move(proc);
  window.placement.rect = spec.rect;
  window.placement.visible = spec.visible && !spec.helper;
  window.placement.fullScreen = spec.fullScreen;
  if (window.placement.visible) foreground_ = handle;
  // The procedure runs before the caller has the handle, and the window must be in the table for
  // SendMessage to find it. The `window` reference is not used after this, since the procedure may
  // destroy the window.
  SendMessage(handle, wm::Create, 0, 0);
  return handle;
}

// An unknown window gives an empty function. Installing an empty one sends the window's messages
// to DefaultWindowProc.
WindowProc WindowService::SetWindowProc(WindowHandle window, WindowProc proc) {
  auto it = windows_.find(window);
  if (it == windows_.end()) return WindowProc();
  WindowProc previous = std::move(it->second.proc);
  it->second.proc = std::move(proc);
  return previous;
}

void WindowService::DestroyWindow(WindowHandle window) {
  if (!IsWindow(window)) return;
  // Sent while the window is still in the table, so its procedure can still query it and is
  // reached at all.
  SendMessage(window, wm::Destroy, 0, 0);
  if (backend_ != nullptr) backend_->DestroyNativeWindow(window);
  windows_.erase(window);
  lastMouse_.erase(window);
  std::erase_if(timers_, [&](const Timer& t) { return t.window == window; });
  if (foreground_ == window) foreground_ = 0;
  if (capture_ == window) capture_ = 0;
  InputMouseLeave(window);
  std::lock_guard<std::mutex> guard(queueLock_);
  // The queue is cleared last, which also drops messages posted while Destroy was handled.
  std::erase_if(queue_, [&](const WindowMessage& m) { return m.window == window; });
}

bool WindowService::IsWindow(WindowHandle window) const { return windows_.count(window) != 0; }

// Show and Hide leave the minimized flag alone; only Restore clears it. Helper windows stay hidden
// whatever is asked.
void WindowService::ShowWindow(WindowHandle window, ShowCommand command) {
  auto it = windows_.find(window);
  if (it == windows_.end()) return;
  WindowPlacement& placement = it->second.placement;
  if (it->second.spec.helper) return;
  switch (command) {
    case ShowCommand::Hide:
      placement.visible = false;
      break;
    case ShowCommand::Show:
      placement.visible = true;
      break;
    case ShowCommand::Minimize:
      placement.visible = true;
      placement.minimized = true;
      break;
    case ShowCommand::Restore:
      placement.visible = true;
      placement.minimized = false;
      break;
  }
  if (backend_ != nullptr) backend_->ShowNativeWindow(window, command);
}

void WindowService::SetTitle(WindowHandle window, const std::wstring& title) {
  auto it = windows_.find(window);
  if (it == windows_.end()) return;
  it->second.spec.title = title;
  if (backend_ != nullptr) backend_->SetNativeTitle(window, title);
}

// The rectangle is stored at once, so GetPlacement reflects the request without waiting for the
// back end to report through InputMove or InputSize.
void WindowService::MoveWindow(WindowHandle window, const WindowRect& rect) {
  auto it = windows_.find(window);
  if (it == windows_.end()) return;
  it->second.placement.rect = rect;
  if (backend_ != nullptr) backend_->MoveNativeWindow(window, rect);
}

void WindowService::SetForegroundWindow(WindowHandle window) {
  if (!IsWindow(window)) return;
  foreground_ = window;
  if (backend_ != nullptr) backend_->RaiseNativeWindow(window);
}

WindowHandle WindowService::ForegroundWindow() const { return foreground_; }

WindowPlacement WindowService::GetPlacement(WindowHandle window) const {
  auto it = windows_.find(window);
  return it == windows_.end() ? WindowPlacement{} : it->second.placement;
}

void WindowService::SetMouseCapture(WindowHandle window) {
  if (!IsWindow(window)) return;
  capture_ = window;
  if (backend_ != nullptr) backend_->SetNativeMouseCapture(window, true);
}

void WindowService::ReleaseMouseCapture() {
  if (capture_ == 0) return;
  // The back end needs the old handle, so it is told before capture_ is cleared.
  if (backend_ != nullptr) backend_->SetNativeMouseCapture(capture_, false);
  capture_ = 0;
}

WindowHandle WindowService::MouseCapture() const { return capture_; }

WindowRect WindowService::DesktopRect() const {
  return backend_ != nullptr ? backend_->DesktopRect() : WindowRect{0, 0, 1024, 768};
}

// Without a back end the work area is the whole default desktop.
WindowRect WindowService::WorkArea() const {
  return backend_ != nullptr ? backend_->WorkArea() : DesktopRect();
}

ScreenSaverInfo WindowService::ScreenSaver() const {
  return backend_ != nullptr ? backend_->ScreenSaver() : ScreenSaverInfo{};
}

DisplayWindow* WindowService::GetDisplayWindow(WindowHandle window) const {
  return backend_ != nullptr && IsWindow(window) ? backend_->NativeDisplayWindow(window) : nullptr;
}

void WindowService::NoteInput() { lastInputTick_ = TickCountMs(); }

// The window is not checked here: a message for one that is gone does nothing, as SendMessage
// returns 0 for it.
void WindowService::Post(const WindowMessage& message) {
  std::lock_guard<std::mutex> guard(queueLock_);
  queue_.push_back(message);
}

void WindowService::PostMessage(WindowHandle window, uint32_t message, WParam wparam,
                                LParam lparam) {
  Post({window, message, wparam, lparam});
}

void WindowService::PostToAllWindows(uint32_t message, WParam wparam, LParam lparam) {
  for (const auto& [handle, window] : windows_)
    if (!window.spec.helper) Post({handle, message, wparam, lparam});
}

bool WindowService::PeekMessage(WindowMessage& message) {
  // Native events are polled first, so their messages are in the queue before it is looked at. The
  // lock is not held during the poll, because the Input methods take it when they post.
  if (backend_ != nullptr) backend_->PollEvents(*this);
  {
    std::lock_guard<std::mutex> guard(queueLock_);
    if (!queue_.empty()) {
      message = queue_.front();
      queue_.pop_front();
      return true;
    }
  }
  // Timers come after the queue: while messages are waiting, no timer message is handed out.
  if (timers_.empty()) return false;
  const uint64_t now = TickCountMs();
  for (Timer& timer : timers_) {
    if (now < timer.due) continue;
    // Counted from now, not from the missed time, so late ticks merge into one. A 100 ms timer due
    // at 1000 and looked at only at 1350 gives one message and is next due at 1450.
    timer.due = now + timer.interval;
    message = {timer.window, wm::Timer, timer.id, 0};
    // The next due timer goes first next time.
    std::rotate(timers_.begin(), timers_.begin() + 1, timers_.end());
    return true;
  }
  return false;
}

// The default for back ends with no wait of their own. Under a virtual clock it returns at once.
void WindowBackend::WaitEvents(uint32_t timeoutMs) {
  if (GetVirtualClock() == nullptr) SleepMs(timeoutMs);
}

void WindowService::WaitMessage(uint32_t timeoutMs) {
  if (timeoutMs == 0 || QueuedCount() > 0) return;
  const uint64_t now = TickCountMs();
  for (const Timer& timer : timers_) {
    if (timer.due <= now) return;
    // Each timer shortens the wait to its due time plus its tolerance, so nearby timers can share
    // a wake-up. At 1000, with a timeout of 50 and a timer due at 1010 with tolerance 5, the wait
    // is 15. The check above ensures that due is later than now, so the unsigned subtraction
    // cannot wrap.
    timeoutMs = static_cast<uint32_t>(std::min<uint64_t>(timeoutMs, timer.due + timer.tolerance - now));
  }
  if (backend_ != nullptr)
    backend_->WaitEvents(timeoutMs);
  else if (GetVirtualClock() == nullptr)
    SleepMs(timeoutMs);
}

LResult WindowService::DispatchMessage(const WindowMessage& message) {
  return SendMessage(message.window, message.message, message.wparam, message.lparam);
}

LResult WindowService::SendMessage(WindowHandle window, uint32_t message, WParam wparam,
                                   LParam lparam) {
  auto it = windows_.find(window);
  if (it == windows_.end()) return 0;
  // A copy: the procedure may destroy its own window.
  WindowProc proc = it->second.proc;
  if (!proc) return DefaultWindowProc(window, message, wparam, lparam);
  return proc(window, message, wparam, lparam);
}

// Gives the standard answer to messages a procedure leaves alone. The Alt+F4 case posts Close
// instead of destroying the window, so the window's own procedure sees Close first and can decline
// it by not passing it on here.
LResult WindowService::DefaultWindowProc(WindowHandle window, uint32_t message, WParam wparam,
                                         LParam) {
  switch (message) {
    case wm::SysKeyDown:
      if (wparam == static_cast<WParam>(vk::F4)) PostMessage(window, wm::Close, 0, 0);
      return 0;
    case wm::Close:
      DestroyWindow(window);
      return 0;
    case wm::QueryOpen:
      return 1;
    default:
      return 0;
  }
}

size_t WindowService::QueuedCount() const {
  std::lock_guard<std::mutex> guard(queueLock_);
  return queue_.size();
}

// The same name gives the same number until Reset. The first name gets 0xC000 and the third
// 0xC002; names are not removed singly, so the table's size is always the next free offset.
uint32_t WindowService::RegisterMessage(const std::wstring& name) {
  auto [it, inserted] = registered_.try_emplace(
      name, wm::FirstRegistered + static_cast<uint32_t>(registered_.size()));
  return it->second;
}

void WindowService::SetTimer(WindowHandle window, uintptr_t id, uint32_t intervalMs,
                             uint32_t toleranceMs) {
  if (!IsWindow(window)) return;
  const uint64_t due = TickCountMs() + intervalMs;
  // A timer with the same window and id is set anew in place, its full interval starting again, so
  // there is no second one.
  for (Timer& timer : timers_) {
    if (timer.window == window && timer.id == id) {
      timer.interval = intervalMs;
      timer.due = due;
      timer.tolerance = toleranceMs;
      return;
    }
  }
  timers_.push_back({window, id, intervalMs, due, toleranceMs});
}

void WindowService::KillTimer(WindowHandle window, uintptr_t id) {
  std::erase_if(timers_, [&](const Timer& t) { return t.window == window && t.id == id; });
}

// The indexes 0, 1 and 2 are left, right and middle, the order InputMouseButton uses for its
// message tables.
WParam WindowService::MouseKeys() const {
  WParam keys = 0;
  if (buttonsDown_[0]) keys |= mousekeys::Left;
  if (buttonsDown_[1]) keys |= mousekeys::Right;
  if (buttonsDown_[2]) keys |= mousekeys::Middle;
  if (keysDown_[vk::Shift]) keys |= mousekeys::Shift;
  if (keysDown_[vk::Control]) keys |= mousekeys::Control;
  return keys;
}

// Alt together with Control does not count, which lets AltGr on layouts that report it as both
// type ordinary characters.
bool WindowService::AltHeld() const { return keysDown_[vk::Menu] && !keysDown_[vk::Control]; }

// Zero is refused because mouseWindow_ holds 0 when the pointer is over no window. Both
// coordinates come from one atomic load, so they belong to the same move. On false, x and y are
// left untouched.
bool WindowService::MousePosition(WindowHandle window, int& x, int& y) const {
  if (window == 0 || mouseWindow_.load() != window) return false;
  const LParam packed = mousePosition_.load();
  x = SignedLowWord(packed);
  y = SignedHighWord(packed);
  return true;
}

void WindowService::SetCursor(SystemCursor cursor) {
  cursor_ = cursor;
  if (backend_ != nullptr) backend_->SetNativeCursor(cursor);
}

bool WindowService::SetClipboardText(const std::wstring& text) {
  return backend_ != nullptr && backend_->SetNativeClipboard(text);
}

std::wstring WindowService::ClipboardText() const {
  std::wstring text;
  if (backend_ == nullptr || !backend_->NativeClipboard(text)) return std::wstring();
  return text;
}

void WindowService::InputMouseLeave(WindowHandle window) {
  WindowHandle expected = window;
  // Cleared only if the pointer is still recorded in this window: a leave that arrives after the
  // move into another window must not wipe that one.
  mouseWindow_.compare_exchange_strong(expected, 0);
}

void WindowService::InputMouseMove(WindowHandle window, int x, int y) {
  NoteInput();
  lastMouse_[window] = {x, y};
  // The position is stored before the window, so a reader that finds this window recorded also
  // finds a position already set.
  mousePosition_ = MakeLParam(x, y);
  mouseWindow_ = window;
  Post({window, wm::MouseMove, MouseKeys(), MakeLParam(x, y)});
}

void WindowService::InputMouseButton(WindowHandle window, int x, int y, MouseButton button,
                                     bool down, int clicks) {
  NoteInput();
  auto last = lastMouse_.find(window);
  // A click somewhere other than the last known point is preceded by a move, so the procedure has
  // seen the pointer arrive there.
  if (last == lastMouse_.end() || last->second != std::make_pair(x, y))
    InputMouseMove(window, x, y);
  const int index = static_cast<int>(button);
  static constexpr uint32_t kDown[] = {wm::LButtonDown, wm::RButtonDown, wm::MButtonDown};
  static constexpr uint32_t kUp[] = {wm::LButtonUp, wm::RButtonUp, wm::MButtonUp};
  static constexpr uint32_t kDouble[] = {wm::LButtonDoubleClick, wm::RButtonDoubleClick,
                                         wm::MButtonDoubleClick};
  uint32_t message = down ? kDown[index] : kUp[index];
  auto it = windows_.find(window);
  // Only presses turn into double-click messages, and only for windows that asked for them; the
  // release stays an ordinary one.
  if (down && clicks >= 2 && it != windows_.end() && it->second.spec.doubleClicks)
    message = kDouble[index];
  // Updated before MouseKeys is read: a press carries its own button's bit and a release does not.
  buttonsDown_[index] = down;
  Post({window, message, MouseKeys(), MakeLParam(x, y)});
}

void WindowService::InputWheel(WindowHandle window, int x, int y, int notches) {
  NoteInput();
  auto last = lastMouse_.find(window);
  if (last == lastMouse_.end() || last->second != std::make_pair(x, y))
    InputMouseMove(window, x, y);
  // The wheel's coordinates are the desktop's.
  const WindowRect rect = GetPlacement(window).rect;
  // The low word holds the keys and the high word the signed turn: 2 notches give 240, and -1
  // gives 0xFF88, which reads back as -120.
  Post({window, wm::MouseWheel, MakeWParam(static_cast<int>(MouseKeys()), notches * WheelDelta),
        MakeLParam(x + rect.x, y + rect.y)});
}

void WindowService::InputKey(WindowHandle window, int virtualKey, bool down) {
  NoteInput();
  const int key = virtualKey & 0xFF;
  // Sided modifiers also hold the plain one.
  auto plain = [](int k) {
    if (k == vk::LShift || k == vk::RShift) return vk::Shift;
    if (k == vk::LControl || k == vk::RControl) return vk::Control;
    if (k == vk::LMenu || k == vk::RMenu) return vk::Menu;
    return k;
  };
  const int held = plain(key);
  // Read before the table changes below; a press of a key already down is reported as a repeat.
  const bool was_down = keysDown_[held];
  // Alt itself and keys under Alt are system keys; F10 too.
  const bool alt = AltHeld() || (held == vk::Menu && down && !keysDown_[vk::Control]);
  // The last test makes the release of Alt a system key even when Control is held and `alt` is
  // false.
  const bool system = alt || held == vk::F10 || (!down && held == vk::Menu);
  keysDown_[held] = down;
  if (key != held) keysDown_[key] = down;
  const uint32_t message =
      down ? (system ? wm::SysKeyDown : wm::KeyDown) : (system ? wm::SysKeyUp : wm::KeyUp);
  // The message names the plain key. Without Alt the lparam is 1 for a first press, 0x40000001 for
  // a repeat and 0xC0000001 for a release, which always counts as down before.
  Post({window, message, static_cast<WParam>(held), KeyLParam(!down, down ? was_down : true, alt)});
}

void WindowService::InputText(WindowHandle window, std::u32string_view text) {
  NoteInput();
  const uint32_t message = AltHeld() ? wm::SysChar : wm::Char;
  const LParam lparam = KeyLParam(false, false, AltHeld());
  for (char32_t c : text) {
    // Lone surrogates and values past the end of Unicode are not characters and are skipped.
    if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) continue;
    if (c >= 0x10000) {
      // Characters beyond 16 bits go out as a surrogate pair in two messages. U+1F600 leaves v =
      // 0xF600, which gives 0xD83D and then 0xDE00.
      const uint32_t v = static_cast<uint32_t>(c) - 0x10000;
      Post({window, message, static_cast<WParam>(0xD800 + (v >> 10)), lparam});
      Post({window, message, static_cast<WParam>(0xDC00 + (v & 0x3FF)), lparam});
    } else {
      Post({window, message, static_cast<WParam>(c), lparam});
    }
  }
}

void WindowService::InputActivate(WindowHandle window, bool active) {
  if (active) {
    foreground_ = window;
  } else {
    // Another window may have become active first; its claim to the foreground is kept.
    if (foreground_ == window) foreground_ = 0;
    // Keys and buttons held when the focus went are released without messages.
    std::fill(std::begin(keysDown_), std::end(keysDown_), false);
    std::fill(std::begin(buttonsDown_), std::end(buttonsDown_), false);
  }
  Post({window, wm::ActivateApp, active ? 1u : 0u, 0});
}

void WindowService::InputClose(WindowHandle window) { Post({window, wm::Close, 0, 0}); }

void WindowService::InputSize(WindowHandle window, WParam kind, int width, int height) {
  auto it = windows_.find(window);
  if (it != windows_.end()) {
    it->second.placement.minimized = kind == sizekind::Minimized;
    // Minimizing keeps the stored width and height, so the placement still tells the size to
    // return to. The message carries the reported size either way.
    if (kind != sizekind::Minimized) {
      it->second.placement.rect.width = width;
      it->second.placement.rect.height = height;
    }
  }
  Post({window, wm::Size, kind, MakeLParam(width, height)});
}

void WindowService::InputMove(WindowHandle window, int x, int y) {
  auto it = windows_.find(window);
  if (it != windows_.end()) {
    // InputWheel adds this origin to make desktop coordinates, so it has to follow the native
    // window.
    it->second.placement.rect.x = x;
    it->second.placement.rect.y = y;
  }
  Post({window, wm::Move, 0, MakeLParam(x, y)});
}

void WindowService::InputDisplayChange(WindowHandle window, int bits, int width, int height) {
  Post({window, wm::DisplayChange, static_cast<WParam>(bits), MakeLParam(width, height)});
}

// Answers for plain and sided codes alike, since InputKey records both.
bool WindowService::IsKeyDown(int virtualKey) const { return keysDown_[virtualKey & 0xFF]; }

// Forgets the state without sending Destroy messages or calling the back end, which stays
// installed. Handle numbers go on from where they were, while registered messages start again at
// 0xC000.
void WindowService::Reset() {
  windows_.clear();
  timers_.clear();
  registered_.clear();
  lastMouse_.clear();
  lastInputTick_ = 0;
  foreground_ = 0;
  capture_ = 0;
  mouseWindow_ = 0;
  mousePosition_ = 0;
  cursor_ = SystemCursor::Arrow;
  std::fill(std::begin(keysDown_), std::end(keysDown_), false);
  std::fill(std::begin(buttonsDown_), std::end(buttonsDown_), false);
  std::lock_guard<std::mutex> guard(queueLock_);
  queue_.clear();
}

}  // namespace platform
