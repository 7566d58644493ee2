#include "platform/sdl/sdl_window_backend.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <string>

#include "platform/code_page.h"
#include "platform/sdl/sdl_display_window.h"
#include "platform/sdl/sdl_key_table.h"
#include "platform/sdl/x11_event_gate.h"
#include "platform/virtual_keys.h"
#include "platform/warning.h"

namespace platform::sdl {
namespace {

// The longest SDL goes unpumped while nothing comes in.
constexpr uint64_t kPumpEveryMs = 50;
// How long a quiet connection is taken as still quiet: the steps that follow
// a wait come within a millisecond or two, and input that arrives meanwhile
// ends the next wait at once.
constexpr uint64_t kQuietForUs = 2000;

uint64_t NowUs() {
  return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::microseconds>(
                                   std::chrono::steady_clock::now().time_since_epoch())
                                   .count());
}

std::string Utf8(const std::wstring& text) {
  std::string out;
  (void)WideToMultiByte(65001, text, out);
  return out;
}

std::u32string Utf32(const char* utf8) {
  std::u32string out;
  const auto* p = reinterpret_cast<const unsigned char*>(utf8);
  while (*p != 0) {
    char32_t c = *p;
    int extra = 0;
    if (c >= 0xF0) {
      c &= 0x07;
      extra = 3;
    } else if (c >= 0xE0) {
      c &= 0x0F;
      extra = 2;
    } else if (c >= 0xC0) {
      c &= 0x1F;
      extra = 1;
    }
    ++p;
    for (int i = 0; i < extra && (*p & 0xC0) == 0x80; ++i, ++p) c = (c << 6) | (*p & 0x3F);
    out.push_back(c);
  }
  return out;
}

}  // namespace

SdlWindowBackend::SdlWindowBackend() {
  // The frames are drawn in memory and copied out by the software renderer:
  // a GL framebuffer under it would only add a GL driver (with a software
  // rasteriser, its threads and tens of megabytes) to every copy. The
  // environment may still ask for one.
  SDL_SetHintWithPriority(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0", SDL_HINT_DEFAULT);
  video_ = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
  if (!video_) {
    Warn(std::string("no SDL video: ") + SDL_GetError());
    return;
  }
  // Without a screen SDL falls back to drivers that show nothing: no display.
  const std::string driver = SDL_GetCurrentVideoDriver();
  if (driver == "offscreen" || driver == "dummy") {
    Warn("no display: SDL found only its " + driver + " video driver");
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    video_ = false;
  }
}

SdlWindowBackend::~SdlWindowBackend() {
  gate_.reset();
  displays_.clear();
  for (auto& [cursor, native] : cursors_) SDL_FreeCursor(native);
  for (auto& [handle, window] : windows_)
    if (window != nullptr) SDL_DestroyWindow(window);
  if (video_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

SDL_Window* SdlWindowBackend::NativeWindow(WindowHandle window) const {
  auto it = windows_.find(window);
  return it == windows_.end() ? nullptr : it->second;
}

WindowHandle SdlWindowBackend::HandleOf(uint32_t sdlWindowId) const {
  for (const auto& [handle, window] : windows_)
    if (window != nullptr && SDL_GetWindowID(window) == sdlWindowId) return handle;
  return 0;
}

bool SdlWindowBackend::CreateNativeWindow(WindowHandle window, const WindowSpec& spec) {
  if (spec.helper) {
    windows_[window] = nullptr;
    return true;
  }
  if (!video_) return false;
  Uint32 flags = spec.visible ? SDL_WINDOW_SHOWN : SDL_WINDOW_HIDDEN;
  if (spec.fullScreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  if (spec.topmost) flags |= SDL_WINDOW_ALWAYS_ON_TOP;
  // A full-screen window is made as large as the desktop: without a window
  // manager to honour the full-screen request, SDL still renders for the
  // desktop's size, and a smaller window would show the picture cropped.
  // A window larger than the desktop's work area is made smaller, with the
  // picture scaled into it, rather than standing past the screen's edges.
  const WindowRect placed = spec.fullScreen ? DesktopRect() : FittedRect(spec.rect);
  SDL_Window* native = SDL_CreateWindow(Utf8(spec.title).c_str(), placed.x, placed.y, placed.width,
                                        placed.height, flags);
  if (native == nullptr) {
    Warn(std::string("the SDL window cannot be made: ") + SDL_GetError());
    return false;
  }
  windows_[window] = native;
  if (gate_ == nullptr) gate_ = X11EventGate::For(native);
  // The client shows the application's area; full screen scales it.
  displays_[window] = std::make_unique<SdlDisplayWindow>(native, spec.rect.width, spec.rect.height,
                                                         spec.fullScreen);
  return true;
}

void SdlWindowBackend::Picture(WindowHandle window, int x, int y) {
  // The window shows the picture scaled: positions are the picture's.
  if (const SdlDisplayWindow* display = Display(window)) display->ToPicture(x, y);
  mouseX_ = x;
  mouseY_ = y;
}

SdlDisplayWindow* SdlWindowBackend::Display(WindowHandle window) const {
  auto it = displays_.find(window);
  return it == displays_.end() ? nullptr : it->second.get();
}

DisplayWindow* SdlWindowBackend::NativeDisplayWindow(WindowHandle window) {
  SdlDisplayWindow* display = Display(window);
  return display != nullptr && display->Usable() ? display : nullptr;
}

void SdlWindowBackend::SetNativeCursor(SystemCursor cursor) {
  if (!video_) return;
  if (cursor == SystemCursor::None) {
    SDL_ShowCursor(SDL_DISABLE);
    return;
  }
  SDL_Cursor*& native = cursors_[cursor];
  if (native == nullptr) {
    SDL_SystemCursor id = SDL_SYSTEM_CURSOR_ARROW;
    switch (cursor) {
      case SystemCursor::Hand:
      case SystemCursor::Dragging:
        id = SDL_SYSTEM_CURSOR_HAND;
        break;
      case SystemCursor::IBeam:
        id = SDL_SYSTEM_CURSOR_IBEAM;
        break;
      case SystemCursor::No:
        id = SDL_SYSTEM_CURSOR_NO;
        break;
      case SystemCursor::SizeAll:
        id = SDL_SYSTEM_CURSOR_SIZEALL;
        break;
      case SystemCursor::SizeNESW:
        id = SDL_SYSTEM_CURSOR_SIZENESW;
        break;
      case SystemCursor::SizeNS:
        id = SDL_SYSTEM_CURSOR_SIZENS;
        break;
      case SystemCursor::SizeNWSE:
        id = SDL_SYSTEM_CURSOR_SIZENWSE;
        break;
      case SystemCursor::SizeWE:
        id = SDL_SYSTEM_CURSOR_SIZEWE;
        break;
      case SystemCursor::Wait:
        id = SDL_SYSTEM_CURSOR_WAIT;
        break;
      default:
        break;
    }
    native = SDL_CreateSystemCursor(id);
  }
  if (native != nullptr) SDL_SetCursor(native);
  SDL_ShowCursor(SDL_ENABLE);
}

bool SdlWindowBackend::SetNativeClipboard(const std::wstring& text) {
  return video_ && SDL_SetClipboardText(Utf8(text).c_str()) == 0;
}

bool SdlWindowBackend::NativeClipboard(std::wstring& text) {
  if (!video_) return false;
  char* utf8 = SDL_GetClipboardText();
  if (utf8 == nullptr) return false;
  std::wstring wide;
  const bool ok = MultiByteToWide(65001, utf8, wide);
  SDL_free(utf8);
  text = ok ? wide : std::wstring();
  return true;
}

void SdlWindowBackend::DestroyNativeWindow(WindowHandle window) {
  auto it = windows_.find(window);
  if (it == windows_.end()) return;
  displays_.erase(window);
  if (it->second != nullptr) SDL_DestroyWindow(it->second);
  windows_.erase(it);
}

void SdlWindowBackend::ShowNativeWindow(WindowHandle window, ShowCommand command) {
  SDL_Window* native = NativeWindow(window);
  if (native == nullptr) return;
  switch (command) {
    case ShowCommand::Hide:
      SDL_HideWindow(native);
      break;
    case ShowCommand::Show:
      SDL_ShowWindow(native);
      break;
    case ShowCommand::Minimize:
      SDL_MinimizeWindow(native);
      break;
    case ShowCommand::Restore:
      SDL_RestoreWindow(native);
      break;
  }
}

void SdlWindowBackend::SetNativeTitle(WindowHandle window, const std::wstring& title) {
  if (SDL_Window* native = NativeWindow(window)) SDL_SetWindowTitle(native, Utf8(title).c_str());
}

void SdlWindowBackend::MoveNativeWindow(WindowHandle window, const WindowRect& rect) {
  if (SDL_Window* native = NativeWindow(window)) {
    const WindowRect fitted = FittedRect(rect);
    SDL_SetWindowPosition(native, fitted.x, fitted.y);
    SDL_SetWindowSize(native, fitted.width, fitted.height);
  }
}

void SdlWindowBackend::RaiseNativeWindow(WindowHandle window) {
  if (SDL_Window* native = NativeWindow(window)) SDL_RaiseWindow(native);
}

void SdlWindowBackend::SetNativeMouseCapture(WindowHandle, bool capture) {
  if (video_) SDL_CaptureMouse(capture ? SDL_TRUE : SDL_FALSE);
}

WindowRect SdlWindowBackend::DesktopRect() {
  SDL_Rect bounds;
  if (video_ && SDL_GetDisplayBounds(0, &bounds) == 0)
    return {bounds.x, bounds.y, bounds.w, bounds.h};
  return {0, 0, 1024, 768};
}

WindowRect SdlWindowBackend::FittedRect(const WindowRect& rect) {
  const WindowRect work = WorkArea();
  if (rect.width <= work.width && rect.height <= work.height) return rect;
  WindowRect fitted = rect;
  if (int64_t{rect.width} * work.height <= int64_t{rect.height} * work.width) {
    fitted.height = work.height;
    fitted.width = std::max(1, static_cast<int>(int64_t{rect.width} * work.height / rect.height));
  } else {
    fitted.width = work.width;
    fitted.height = std::max(1, static_cast<int>(int64_t{rect.height} * work.width / rect.width));
  }
  fitted.x = work.x + (work.width - fitted.width) / 2;
  fitted.y = work.y + (work.height - fitted.height) / 2;
  return fitted;
}

WindowRect SdlWindowBackend::WorkArea() {
  SDL_Rect bounds;
  if (video_ && SDL_GetDisplayUsableBounds(0, &bounds) == 0)
    return {bounds.x, bounds.y, bounds.w, bounds.h};
  return DesktopRect();
}

ScreenSaverInfo SdlWindowBackend::ScreenSaver() {
  // SDL cannot read the desktop's screen-saver timeout: as if none were set.
  return {};
}

void SdlWindowBackend::PollEvents(WindowService& service) {
  if (!video_) return;
  // What the cursor thread presented is shown now, on the window's thread.
  for (auto& [handle, display] : displays_) display->Flush();
  SDL_Event event;
  if (!PumpDue()) {
    // What SDL already holds (pushed events) without pumping.
    while (SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0)
      Translate(service, event);
    return;
  }
  lastPumpMs_ = SDL_GetTicks64();
  while (SDL_PollEvent(&event) != 0) Translate(service, event);
  quietAtUs_ = NowUs();
}

bool SdlWindowBackend::PumpDue() {
  if (gate_ == nullptr || gate_->Queued() || SDL_GetTicks64() - lastPumpMs_ >= kPumpEveryMs)
    return true;
  const uint64_t now = NowUs();
  if (now - quietAtUs_ < kQuietForUs) return false;
  if (gate_->Pending()) return true;
  quietAtUs_ = now;
  return false;
}

void SdlWindowBackend::WaitEvents(uint32_t timeoutMs) {
  if (!video_) {
    WindowBackend::WaitEvents(timeoutMs);
    return;
  }
  if (gate_ != nullptr) {
    // On the connection itself: SDL's own wait pumps twice on the way in.
    if (SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT) == SDL_FALSE && !gate_->Wait(timeoutMs))
      quietAtUs_ = NowUs();
    return;
  }
  // The event stays in SDL's queue for PollEvents.
  (void)SDL_WaitEventTimeout(nullptr, static_cast<int>(timeoutMs));
}

void SdlWindowBackend::Translate(WindowService& service, const SDL_Event& event) {
  switch (event.type) {
    case SDL_MOUSEMOTION: {
      const WindowHandle w = HandleOf(event.motion.windowID);
      if (w == 0) return;
      Picture(w, event.motion.x, event.motion.y);
      service.InputMouseMove(w, mouseX_, mouseY_);
      return;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      const WindowHandle w = HandleOf(event.button.windowID);
      if (w == 0) return;
      MouseButton button;
      switch (event.button.button) {
        case SDL_BUTTON_LEFT:
          button = MouseButton::Left;
          break;
        case SDL_BUTTON_RIGHT:
          button = MouseButton::Right;
          break;
        case SDL_BUTTON_MIDDLE:
          button = MouseButton::Middle;
          break;
        default:
          return;
      }
      Picture(w, event.button.x, event.button.y);
      // A third click of a run counts as the first of a new pair.
      const int clicks = event.button.clicks % 2 == 0 ? 2 : 1;
      service.InputMouseButton(w, mouseX_, mouseY_, button, event.type == SDL_MOUSEBUTTONDOWN,
                               clicks);
      return;
    }
    case SDL_MOUSEWHEEL: {
      const WindowHandle w = HandleOf(event.wheel.windowID);
      if (w == 0 || event.wheel.y == 0) return;
      int notches = event.wheel.y;
      if (event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) notches = -notches;
      service.InputWheel(w, mouseX_, mouseY_, notches);
      return;
    }
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      const WindowHandle w = HandleOf(event.key.windowID);
      const int key = ScancodeToVirtualKey(event.key.keysym.scancode);
      if (w == 0 || key == 0) return;
      const bool down = event.type == SDL_KEYDOWN;
      service.InputKey(w, key, down);
      if (down) {
        const bool ctrl = (event.key.keysym.mod & KMOD_CTRL) != 0;
        if (const int c = KeyCharacter(key, ctrl)) service.InputText(w, std::u32string(1, c));
      }
      return;
    }
    case SDL_QUIT:
      // SIGINT, SIGTERM or the session ending: every window is asked to
      // close, as its close button would, so the program ends cleanly.
      service.PostToAllWindows(wm::Close, 0, 0);
      return;
    case SDL_TEXTINPUT: {
      const WindowHandle w = HandleOf(event.text.windowID);
      if (w != 0) service.InputText(w, Utf32(event.text.text));
      return;
    }
    case SDL_WINDOWEVENT: {
      const WindowHandle w = HandleOf(event.window.windowID);
      if (w == 0) return;
      // Shown, exposed, resized, moved between screens: what the window
      // showed may be gone, and the next frame is shown whole.
      if (SdlDisplayWindow* display = Display(w)) display->Invalidate();
      switch (event.window.event) {
        case SDL_WINDOWEVENT_FOCUS_GAINED:
          service.InputActivate(w, true);
          break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
          service.InputActivate(w, false);
          break;
        case SDL_WINDOWEVENT_CLOSE:
          service.InputClose(w);
          break;
        case SDL_WINDOWEVENT_LEAVE:
          service.InputMouseLeave(w);
          break;
        case SDL_WINDOWEVENT_MINIMIZED: {
          const WindowRect rect = service.GetPlacement(w).rect;
          service.InputSize(w, sizekind::Minimized, rect.width, rect.height);
          break;
        }
        case SDL_WINDOWEVENT_RESTORED: {
          const WindowRect rect = service.GetPlacement(w).rect;
          service.InputSize(w, sizekind::Restored, rect.width, rect.height);
          break;
        }
        case SDL_WINDOWEVENT_MAXIMIZED: {
          const WindowRect rect = service.GetPlacement(w).rect;
          service.InputSize(w, sizekind::Maximized, rect.width, rect.height);
          break;
        }
        case SDL_WINDOWEVENT_MOVED:
          service.InputMove(w, event.window.data1, event.window.data2);
          break;
        case SDL_WINDOWEVENT_EXPOSED:
          service.PostMessage(w, wm::Paint, 0, 0);
          break;
        default:
          break;
      }
      return;
    }
    default:
      return;
  }
}

}  // namespace platform::sdl
