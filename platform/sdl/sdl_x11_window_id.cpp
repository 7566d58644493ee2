// Apart from the back end: the X11 headers define names (None, Cursor) that
// clash, so they come after every header of ours.
#include "platform/sdl/sdl_window_backend.h"

#include <SDL.h>
#include <SDL_syswm.h>

namespace platform::sdl {

unsigned long SdlWindowBackend::X11WindowId(WindowHandle window) const {
  SDL_Window* native = NativeWindow(window);
  if (native == nullptr) return 0;
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(native, &info) || info.subsystem != SDL_SYSWM_X11) return 0;
  return info.info.x11.window;
}

}  // namespace platform::sdl
