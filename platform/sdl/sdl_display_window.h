#pragma once
#include <atomic>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/display_window.h"

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;

namespace platform::sdl {

// Shows the primary surface in an SDL window through a streaming texture.
// The client area shows the primary surface from its origin, scaled to the
// window (full screen keeps the aspect). A present from another thread (the
// cursor thread) is kept and shown by the thread that made the window at
// its next Flush, as SDL's renderer belongs to that thread.
class SdlDisplayWindow : public DisplayWindow {
 public:
  SdlDisplayWindow(SDL_Window* window, int width, int height);
  ~SdlDisplayWindow() override;
  SdlDisplayWindow(const SdlDisplayWindow&) = delete;
  SdlDisplayWindow& operator=(const SdlDisplayWindow&) = delete;

  bool Usable() const { return texture_ != nullptr; }
  int ClientX() const override { return 0; }
  int ClientY() const override { return 0; }
  int ClientWidth() const override { return width_; }
  int ClientHeight() const override { return height_; }
  void Present(const PresentedPixels& pixels) override;

  // Shows a frame that another thread presented (the owning thread only).
  // A frame the same as the one shown, in a window unchanged since, is not
  // shown again.
  void Flush();
  // The window lost what it showed (exposed, resized): the next frame is
  // shown even when it is the same.
  void Invalidate();
  // Frames handed to the window system.
  int ShowCount() const;
  // The frame last handed to the screen: 0xAARRGGBB, row after row.
  std::vector<uint32_t> Frame() const;
  int PresentCount() const;
  // What the renderer shows, read back from it (the owning thread only);
  // false when the renderer cannot read.
  bool ReadBack(std::vector<uint32_t>& pixels);

 private:
  void Show();

  SDL_Window* window_;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  int width_;
  int height_;
  std::thread::id owner_;
  mutable std::mutex mutex_;
  std::vector<uint32_t> frame_;
  bool pending_ = false;
  // The rows presented since the last flush, while one is pending.
  int changed_top_ = 0;
  int changed_bottom_ = 0;
  bool texture_filled_ = false;
  int presents_ = 0;
  int shows_ = 0;
  // The window as it was when a frame was last shown.
  int shown_width_ = 0;
  int shown_height_ = 0;
  uint32_t shown_flags_ = 0;
  std::atomic<bool> stale_{false};
};

}  // namespace platform::sdl
