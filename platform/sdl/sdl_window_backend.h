#pragma once
#include <map>

#include "platform/window_service.h"

struct SDL_Window;
union SDL_Event;

namespace platform::sdl {

// The window back end over SDL2: one SDL window per visible window of the
// service (helper windows have none), and SDL's events translated into the
// service's Input calls.
class SdlWindowBackend : public WindowBackend {
 public:
  SdlWindowBackend();
  ~SdlWindowBackend() override;
  SdlWindowBackend(const SdlWindowBackend&) = delete;
  SdlWindowBackend& operator=(const SdlWindowBackend&) = delete;

  // False when SDL has no video driver (no display): one warning, no windows.
  bool Available() const { return video_; }
  // The SDL window of a handle, for the presentation of the display.
  SDL_Window* NativeWindow(WindowHandle window) const;

  bool CreateNativeWindow(WindowHandle window, const WindowSpec& spec) override;
  void DestroyNativeWindow(WindowHandle window) override;
  void ShowNativeWindow(WindowHandle window, ShowCommand command) override;
  void SetNativeTitle(WindowHandle window, const std::wstring& title) override;
  void MoveNativeWindow(WindowHandle window, const WindowRect& rect) override;
  void RaiseNativeWindow(WindowHandle window) override;
  void SetNativeMouseCapture(WindowHandle window, bool capture) override;
  WindowRect DesktopRect() override;
  WindowRect WorkArea() override;
  void PollEvents(WindowService& service) override;
  ScreenSaverInfo ScreenSaver() override;

  // Translates one event (tests push their own).
  void Translate(WindowService& service, const SDL_Event& event);

 private:
  WindowHandle HandleOf(uint32_t sdl_window_id) const;

  bool video_ = false;
  std::map<WindowHandle, SDL_Window*> windows_;
  int mouse_x_ = 0;
  int mouse_y_ = 0;
};

}  // namespace platform::sdl
