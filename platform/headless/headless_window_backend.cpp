/*
 * Stands in for a window system: windows are records in a map, and input is a queue of functions
 * that a test injects. PollEvents empties the queue and lets each function call the window
 * service, so an injected event reaches no window before the next poll. Calls such as
 * ShowNativeWindow only change the records, which Find and LiveWindows show to a test.
 * ScopedHeadlessWindows installs such a back end for as long as it lives.
 */
#include "platform/headless/headless_window_backend.h"

#include <string>

namespace platform::headless {

void HeadlessWindowBackend::SetDesktop(int width, int height) { desktop_ = {0, 0, width, height}; }

void HeadlessWindowBackend::SetWorkArea(const WindowRect& rect) {
  workArea_ = rect;
  hasWorkArea_ = true;
}

WindowRect HeadlessWindowBackend::WorkArea() { return hasWorkArea_ ? workArea_ : desktop_; }

// Target 0 means that the window is chosen when the event is delivered, not now.
void HeadlessWindowBackend::Inject(Event event) { pending_.emplace_back(0, std::move(event)); }

void HeadlessWindowBackend::InjectFor(WindowHandle window, Event event) {
  pending_.emplace_back(window, std::move(event));
}

void HeadlessWindowBackend::InjectMouseMove(int x, int y) {
  // The position changes at once although the move itself is queued, so a button or wheel event
  // injected next already uses it.
  mouseX_ = x;
  mouseY_ = y;
  Inject([x, y](WindowService& s, WindowHandle w) { s.InputMouseMove(w, x, y); });
}

void HeadlessWindowBackend::InjectMouseButton(MouseButton button, bool down, int clicks) {
  // Copied now because [=] would capture `this` and read the members only at delivery. After a
  // move to (5, 5), a press and a move to (9, 9) before one poll, the press still arrives at (5,
  // 5).
  const int x = mouseX_;
  const int y = mouseY_;
  Inject(
      [=](WindowService& s, WindowHandle w) { s.InputMouseButton(w, x, y, button, down, clicks); });
}

void HeadlessWindowBackend::InjectClick(int x, int y, MouseButton button, int clicks) {
  // Sets the position without queueing a move: the window gets only the press and the release.
  mouseX_ = x;
  mouseY_ = y;
  InjectMouseButton(button, true, clicks);
  InjectMouseButton(button, false, clicks);
}

void HeadlessWindowBackend::InjectWheel(int notches) {
  const int x = mouseX_;
  const int y = mouseY_;
  Inject([=](WindowService& s, WindowHandle w) { s.InputWheel(w, x, y, notches); });
}

void HeadlessWindowBackend::InjectKey(int virtualKey, bool down) {
  Inject([=](WindowService& s, WindowHandle w) { s.InputKey(w, virtualKey, down); });
}

void HeadlessWindowBackend::InjectKeyPress(int virtualKey) {
  InjectKey(virtualKey, true);
  InjectKey(virtualKey, false);
}

void HeadlessWindowBackend::InjectText(std::u32string_view text) {
  // The text is copied because the view's characters may be gone by the time of the poll.
  Inject([t = std::u32string(text)](WindowService& s, WindowHandle w) { s.InputText(w, t); });
}

void HeadlessWindowBackend::InjectFocus(bool active) {
  Inject([active](WindowService& s, WindowHandle w) { s.InputActivate(w, active); });
}

void HeadlessWindowBackend::InjectClose() {
  Inject([](WindowService& s, WindowHandle w) { s.InputClose(w); });
}

void HeadlessWindowBackend::InjectMinimize(bool minimized) {
  Inject([this, minimized](WindowService& s, WindowHandle w) {
    auto it = windows_.find(w);
    // The record changes before the service is told, so whatever reacts to the size or activation
    // input already finds the new state. The size reported is the placement's, also when
    // minimized.
    if (it != windows_.end()) it->second.minimized = minimized;
    const WindowRect rect = s.GetPlacement(w).rect;
    s.InputSize(w, minimized ? sizekind::Minimized : sizekind::Restored, rect.width, rect.height);
    s.InputActivate(w, !minimized);
  });
}

const HeadlessWindowBackend::NativeWindow* HeadlessWindowBackend::Find(WindowHandle window) const {
  auto it = windows_.find(window);
  return it == windows_.end() ? nullptr : &it->second;
}

std::vector<WindowHandle> HeadlessWindowBackend::LiveWindows() const {
  std::vector<WindowHandle> handles;
  for (const auto& [handle, window] : windows_) handles.push_back(handle);
  return handles;
}

bool HeadlessWindowBackend::CreateNativeWindow(WindowHandle window, const WindowSpec& spec) {
  NativeWindow& native = windows_[window];
  native.spec = spec;
  // A helper window is never visible at creation and gets no display, so NativeDisplayWindow
  // returns null for it.
  native.visible = spec.visible && !spec.helper;
  if (!spec.helper)
    native.display = std::make_shared<HeadlessDisplayWindow>(spec.rect.width, spec.rect.height,
                                                             spec.rect.x, spec.rect.y);
  ++createdCount_;
  return true;
}

void HeadlessWindowBackend::DestroyNativeWindow(WindowHandle window) { windows_.erase(window); }

void HeadlessWindowBackend::ShowNativeWindow(WindowHandle window, ShowCommand command) {
  auto it = windows_.find(window);
  if (it == windows_.end()) return;
  // Only Restore clears the minimized flag; Show and Hide leave it as it was.
  switch (command) {
    case ShowCommand::Hide:
      it->second.visible = false;
      break;
    case ShowCommand::Show:
      it->second.visible = true;
      break;
    case ShowCommand::Minimize:
      it->second.visible = true;
      it->second.minimized = true;
      break;
    case ShowCommand::Restore:
      it->second.visible = true;
      it->second.minimized = false;
      break;
  }
}

void HeadlessWindowBackend::SetNativeTitle(WindowHandle window, const std::wstring& title) {
  auto it = windows_.find(window);
  if (it != windows_.end()) it->second.spec.title = title;
}

void HeadlessWindowBackend::MoveNativeWindow(WindowHandle window, const WindowRect& rect) {
  auto it = windows_.find(window);
  if (it == windows_.end()) return;
  it->second.spec.rect = rect;
  if (it->second.display) it->second.display->MoveTo(rect.x, rect.y);
}

DisplayWindow* HeadlessWindowBackend::NativeDisplayWindow(WindowHandle window) {
  auto it = windows_.find(window);
  return it == windows_.end() ? nullptr : it->second.display.get();
}

void HeadlessWindowBackend::RaiseNativeWindow(WindowHandle window) {
  auto it = windows_.find(window);
  if (it != windows_.end()) ++it->second.raiseCount;
}

void HeadlessWindowBackend::SetNativeMouseCapture(WindowHandle, bool capture) {
  captured_ = capture;
}

bool HeadlessWindowBackend::SetNativeClipboard(const std::wstring& text) {
  // When the clipboard is set unreachable, both calls fail and change nothing: neither the stored
  // text nor the caller's string.
  if (!clipboardReachable_) return false;
  clipboard_ = text;
  return true;
}

bool HeadlessWindowBackend::NativeClipboard(std::wstring& text) {
  if (!clipboardReachable_) return false;
  text = clipboard_;
  return true;
}

void HeadlessWindowBackend::InjectMouseLeave() {
  Inject([](WindowService& s, WindowHandle w) { s.InputMouseLeave(w); });
}

WindowHandle HeadlessWindowBackend::InputWindow(const WindowService& service) const {
  // The foreground window takes the input if it has a record here, even when hidden. Otherwise it
  // goes to the last visible window in the map's order that is not a helper, and 0 means there is
  // none.
  const WindowHandle foreground = service.ForegroundWindow();
  if (windows_.count(foreground) != 0) return foreground;
  for (auto it = windows_.rbegin(); it != windows_.rend(); ++it)
    if (it->second.visible && !it->second.spec.helper) return it->first;
  return 0;
}

void HeadlessWindowBackend::PollEvents(WindowService& service) {
  // Events injected while these run wait for the next poll.
  std::vector<std::pair<WindowHandle, Event>> events;
  // Swapping the queue out also keeps this loop valid: an event that injects another would
  // otherwise grow the vector being walked.
  events.swap(pending_);
  for (auto& [target, event] : events) {
    // Chosen anew for each event, so one that changes the foreground window redirects those after
    // it. An event that finds no window is dropped, not kept for later.
    const WindowHandle window = target != 0 ? target : InputWindow(service);
    if (window != 0) event(service, window);
  }
}

void HeadlessWindowBackend::WaitEvents(uint32_t timeoutMs) {
  // With events already queued it returns at once, so that they are not held up by the timeout.
  if (pending_.empty()) WindowBackend::WaitEvents(timeoutMs);
}

ScopedHeadlessWindows::ScopedHeadlessWindows() {
  Windows().Reset();
  previous_ = Windows().InstallBackend(&backend_);
}

ScopedHeadlessWindows::~ScopedHeadlessWindows() {
  // Reset runs while backend_ is still installed, and the previous back end is put back before
  // backend_ is destroyed, which happens after this body.
  Windows().Reset();
  Windows().InstallBackend(previous_);
}

}  // namespace platform::headless
