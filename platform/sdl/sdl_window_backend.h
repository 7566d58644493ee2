#pragma once
#include <cstdint>
#include <map>
#include <memory>

#include "platform/window_service.h"

struct SDL_Window;
struct SDL_Cursor;
union SDL_Event;

namespace platform::sdl {

class SdlDisplayWindow;
class X11EventGate;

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
  SdlDisplayWindow* Display(WindowHandle window) const;
  // The X11 window id of a handle (for tools like xdotool); 0 elsewhere.
  unsigned long X11WindowId(WindowHandle window) const;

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
  void WaitEvents(uint32_t timeoutMs) override;
  ScreenSaverInfo ScreenSaver() override;
  DisplayWindow* NativeDisplayWindow(WindowHandle window) override;
  void SetNativeCursor(SystemCursor cursor) override;
  bool SetNativeClipboard(const std::wstring& text) override;
  bool NativeClipboard(std::wstring& text) override;

  // Translates one event (tests push their own).
  void Translate(WindowService& service, const SDL_Event& event);

 private:
  WindowHandle HandleOf(uint32_t sdlWindowId) const;
  // A window's place and size, made to fit the work area with its aspect kept.
  WindowRect FittedRect(const WindowRect& rect);
  // Takes a position in a window's pixels as the pointer's, in its picture.
  void Picture(WindowHandle window, int x, int y);
  // SDL's pump is due: something came in, or it has not run for a while (it
  // also does SDL's own timed work, such as keeping the screen saver off).
  bool PumpDue();

  bool video_ = false;
  std::map<WindowHandle, SDL_Window*> windows_;
  std::map<WindowHandle, std::unique_ptr<SdlDisplayWindow>> displays_;
  std::map<SystemCursor, SDL_Cursor*> cursors_;
  int mouseX_ = 0;
  int mouseY_ = 0;
  std::unique_ptr<X11EventGate> gate_;
  uint64_t lastPumpMs_ = 0;
  // When the connection was last seen quiet (a wait that timed out or a
  // look that found nothing, or a pump), in microseconds of the steady clock.
  uint64_t quietAtUs_ = 0;
};

}  // namespace platform::sdl
