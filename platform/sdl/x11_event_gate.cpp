// The X11 headers define names (None, Cursor) that clash: they come last.
#include "platform/sdl/x11_event_gate.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <poll.h>

#if VELMORA_HAVE_X11
#include <X11/Xlib.h>
#endif

namespace platform::sdl {

std::unique_ptr<X11EventGate> X11EventGate::For(SDL_Window* window) {
#if VELMORA_HAVE_X11 && defined(SDL_VIDEO_DRIVER_X11)
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (window == nullptr || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11 ||
      info.info.x11.display == nullptr)
    return nullptr;
  ::Display* display = info.info.x11.display;
  return std::make_unique<X11EventGate>(display, ConnectionNumber(display));
#else
  (void)window;
  return nullptr;
#endif
}

bool X11EventGate::Readable(int timeoutMs) const {
  pollfd entry{fd_, POLLIN, 0};
  // An error or a hang-up is left to the pump, which reports it.
  return ::poll(&entry, 1, timeoutMs) != 0;
}

bool X11EventGate::Queued() {
#if VELMORA_HAVE_X11
  return XEventsQueued(static_cast<::Display*>(display_), QueuedAlready) > 0;
#else
  return true;
#endif
}

bool X11EventGate::Pending() { return Queued() || Readable(0); }

bool X11EventGate::Wait(uint32_t timeoutMs) {
  return Queued() || Readable(static_cast<int>(timeoutMs));
}

}  // namespace platform::sdl
