#pragma once
#include <atomic>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/display_window.h"

struct SDL_Window;
struct SDL_Surface;

namespace platform::sdl {

// Shows the primary surface in an SDL window, scaled into the window with its
// aspect kept and black bands beside or above it. The picture is the client
// area in a window and the whole screen mode (the presented surface's size)
// in full screen. Only what changed since the last show is scaled and handed
// to the window system, so a large screen costs little more than a small
// window. A present from another thread (the cursor thread) is kept and shown
// by the thread that made the window at its next Flush, as the window's
// surface belongs to that thread.
class SdlDisplayWindow : public DisplayWindow {
 public:
  SdlDisplayWindow(SDL_Window* window, int width, int height, bool fullScreen = false);
  ~SdlDisplayWindow() override = default;
  SdlDisplayWindow(const SdlDisplayWindow&) = delete;
  SdlDisplayWindow& operator=(const SdlDisplayWindow&) = delete;

  bool Usable() const { return usable_; }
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
  // shown whole even when it is the same.
  void Invalidate();
  // Frames handed to the window system.
  int ShowCount() const;
  // Window pixels scaled and handed to the window system, in all.
  long long ShownPixels() const;
  // The picture last presented: 0xAARRGGBB, row after row, and its size.
  std::vector<uint32_t> Frame() const;
  int FrameWidth() const;
  int FrameHeight() const;
  int PresentCount() const;
  // What the window shows, read back from it at the picture's pixels
  // (the owning thread only); false when there is nothing to read.
  bool ReadBack(std::vector<uint32_t>& pixels, int* width = nullptr, int* height = nullptr);
  // A position in the window's pixels as a position in the picture (outside
  // it in the bands).
  void ToPicture(int& x, int& y) const;

 private:
  // Where the picture stands in the window, and which picture pixel each
  // window column and row shows.
  struct Placement {
    int windowWidth = 0;
    int windowHeight = 0;
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    // The first window column of each picture column, one past the last at
    // the end; `longest` is the most window columns one picture column takes.
    std::vector<int> starts;
    int longest = 0;
    std::vector<int> rows;
  };
  void Place(int windowWidth, int windowHeight);
  // Scales the picture's area [x0, x1) x [y0, y1) into the window surface;
  // the window rectangle written (empty when no window pixel shows it).
  bool Scale(int x0, int y0, int x1, int y1, int rect[4]);
  void Clear();

  SDL_Window* window_;
  SDL_Surface* surface_ = nullptr;
  int width_;
  int height_;
  bool fullScreen_;
  bool usable_ = false;
  std::thread::id owner_;
  mutable std::mutex mutex_;
  std::vector<uint32_t> frame_;
  int frameWidth_;
  int frameHeight_;
  bool pending_ = false;
  // The picture's area presented changed since the last show.
  int changedX0_ = 0;
  int changedY0_ = 0;
  int changedX1_ = 0;
  int changedY1_ = 0;
  // Each picture row's changed columns [spanX0_, spanX1_) since the last
  // show (none where spanX1_ <= spanX0_): a show scales and hands over bands
  // of changed rows, each as wide as its rows' changes, not their union.
  std::vector<int> spanX0_;
  std::vector<int> spanX1_;
  // Shows the bands of changed rows; false when no window pixel shows them.
  bool ShowChangedBands();
  // The whole window is drawn at the next show.
  bool whole_ = true;
  Placement placed_;
  std::vector<uint32_t> row_;
  int presents_ = 0;
  int shows_ = 0;
  long long shownPixels_ = 0;
  uint32_t shownFlags_ = 0;
  std::atomic<bool> stale_{false};
};

}  // namespace platform::sdl
