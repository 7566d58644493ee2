#pragma once
#include <cstdint>
#include <memory>

struct SDL_Window;

namespace platform::sdl {

// Asks the X connection under SDL whether anything came in. Pumping SDL's
// events costs several system calls even when nothing came, and a loop that
// steps a few hundred times a second spent most of its idle time there; this
// reads nothing and answers with one poll of the connection.
class X11EventGate {
 public:
  // Null when the window is not on X11 (the caller then pumps as before).
  static std::unique_ptr<X11EventGate> For(SDL_Window* window);
  X11EventGate(void* display, int fd) : display_(display), fd_(fd) {}

  // Something waits in Xlib's queue or on the connection. Requests are not
  // flushed here (Xlib's flush reads the connection too): SDL flushes what it
  // sends, and the pump that runs at least every few steps flushes the rest.
  bool Pending();
  // Something waits in Xlib's queue (no system call).
  bool Queued();
  // Waits until something can be read or the time is up (a signal ends it
  // too); at once when something already waits. False when the time ran out.
  bool Wait(uint32_t timeoutMs);

 private:
  bool Readable(int timeoutMs) const;

  void* display_;
  int fd_;
};

}  // namespace platform::sdl
