#include "platform/sdl/sdl_display_window.h"

#include <SDL.h>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <string>

#include "platform/sdl/widen_row.h"
#include "platform/warning.h"

namespace platform::sdl {
namespace {

// Widens one channel of a masked pixel to 8 bits. Channels of up to 8 bits
// (all of a 16-bit picture's) read a table: with a division per channel and
// pixel the still menu in 2-D full screen (a 16-bit picture) cost about twice
// what it costs in the other modes.
struct Channel {
  uint32_t mask;
  int shift;
  uint32_t max;
  std::array<uint8_t, 256> table{};
  explicit Channel(uint32_t m)
      : mask(m), shift(m == 0 ? 0 : std::countr_zero(m)), max(m == 0 ? 0 : m >> shift) {
    if (max != 0 && max < table.size())
      for (uint32_t v = 0; v <= max; ++v) table[v] = static_cast<uint8_t>(Divide(v));
  }
  uint32_t Divide(uint32_t value) const { return (value * 255 + max / 2) / max; }
  uint32_t Widen(uint32_t pixel) const {
    if (max == 0) return 0;
    const uint32_t value = (pixel & mask) >> shift;
    return max < table.size() ? table[value] : Divide(value);
  }
};

// The first and last pixel of a row that differ from what the frame held.
struct RowChange {
  int first = -1;
  int last = -1;
  void Note(int i) {
    if (first < 0) first = i;
    last = i;
  }
};

// Copies a row of the usual 32-bit picture, opaque, and notes which pixels
// changed. The optimised build does not widen such a loop by itself, and a
// full-screen flip hands the whole picture over each frame.
RowChange CopyOpaqueRow(uint32_t* out, const uint32_t* from, int count) {
  RowChange change;
  int i = 0;
#ifdef __SSE2__
  const __m128i alpha = _mm_set1_epi32(static_cast<int>(0xFF000000u));
  for (; i + 4 <= count; i += 4) {
    const __m128i pixels =
        _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(from + i)), alpha);
    __m128i* to = reinterpret_cast<__m128i*>(out + i);
    const int same = _mm_movemask_epi8(_mm_cmpeq_epi32(_mm_loadu_si128(to), pixels));
    if (same == 0xFFFF) continue;
    _mm_storeu_si128(to, pixels);
    // Which of the four differ: a block's first and last changed pixel.
    for (int k = 0; k < 4; ++k)
      if (((same >> (4 * k)) & 0xF) != 0xF) change.Note(i + k);
  }
#endif
  for (; i < count; ++i) {
    const uint32_t pixel = from[i] | 0xFF000000u;
    if (out[i] == pixel) continue;
    out[i] = pixel;
    change.Note(i);
  }
  return change;
}

// Floor of a / b for b > 0, a of either sign.
int64_t FloorDiv(int64_t a, int64_t b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

}  // namespace

SdlDisplayWindow::SdlDisplayWindow(SDL_Window* window, int width, int height, bool fullScreen)
    : window_(window),
      width_(std::max(width, 1)),
      height_(std::max(height, 1)),
      fullScreen_(fullScreen),
      owner_(std::this_thread::get_id()),
      frame_(static_cast<size_t>(width_) * height_, 0xFF000000u),
      frameWidth_(width_),
      frameHeight_(height_),
      spanX0_(static_cast<size_t>(height_), 0),
      spanX1_(static_cast<size_t>(height_), 0) {
  // The frame is drawn in memory already: the window's own surface takes the
  // scaled picture, and no renderer or graphics driver is loaded.
  surface_ = SDL_GetWindowSurface(window_);
  if (surface_ == nullptr) {
    Warn(std::string("the window has no surface to show the picture on: ") + SDL_GetError());
    return;
  }
  usable_ = true;
}

void SdlDisplayWindow::Present(const PresentedPixels& in) {
  {
    std::lock_guard lock(mutex_);
    ++presents_;
    // Full screen shows the whole screen mode, which may be the desktop's
    // size rather than the application's (a picture scaled into part of it).
    int w = width_;
    int h = height_;
    if (fullScreen_ && in.surfaceWidth > 0 && in.surfaceHeight > 0) {
      w = in.surfaceWidth;
      h = in.surfaceHeight;
    }
    if (w != frameWidth_ || h != frameHeight_) {
      frameWidth_ = w;
      frameHeight_ = h;
      frame_.assign(static_cast<size_t>(w) * h, 0xFF000000u);
      spanX0_.assign(static_cast<size_t>(h), 0);
      spanX1_.assign(static_cast<size_t>(h), 0);
      whole_ = true;
    }
    const int x0 = std::max(in.x, 0);
    const int y0 = std::max(in.y, 0);
    const int x1 = std::min(in.x + in.width, frameWidth_);
    const int y1 = std::min(in.y + in.height, frameHeight_);
    const auto* rows = static_cast<const uint8_t*>(in.pixels);
    const bool rgb32 = in.format.bitCount == 32 && in.format.redMask == 0xFF0000 &&
                       in.format.greenMask == 0xFF00 && in.format.blueMask == 0xFF;
    const Channel red(in.format.redMask);
    const Channel green(in.format.greenMask);
    const Channel blue(in.format.blueMask);
    const auto widen = [&](uint32_t p) {
      return 0xFF000000u | red.Widen(p) << 16 | green.Widen(p) << 8 | blue.Widen(p);
    };
    // A busy farm day presents most of the picture thirty times a second:
    // the kind of pixel is chosen once per row, and a row of the usual
    // 32-bit picture is a plain copy the compiler can widen. What is the
    // same as the frame holds is not shown again: a still screen presents
    // its unchanged picture once a second, and the window keeps it.
    if (!pending_) changedX0_ = changedY0_ = changedX1_ = changedY1_ = 0;
    const int count = x1 - x0;
    for (int y = y0; y < y1; ++y) {
      const uint8_t* row = rows + static_cast<ptrdiff_t>(y - in.y) * in.pitch;
      uint32_t* out = frame_.data() + static_cast<size_t>(y) * frameWidth_ + x0;
      RowChange change;
      const auto put = [&](int i, uint32_t pixel) {
        if (out[i] == pixel) return;
        out[i] = pixel;
        change.Note(i);
      };
      if (in.format.bitCount == 32) {
        const uint32_t* from = reinterpret_cast<const uint32_t*>(row) + (x0 - in.x);
        if (rgb32) {
          change = CopyOpaqueRow(out, from, count);
        } else {
          for (int i = 0; i < count; ++i) put(i, widen(from[i]));
        }
      } else {
        const uint16_t* from = reinterpret_cast<const uint16_t*>(row) + (x0 - in.x);
        for (int i = 0; i < count; ++i) put(i, widen(from[i]));
      }
      if (change.first < 0) continue;
      int& from0 = spanX0_[static_cast<size_t>(y)];
      int& to1 = spanX1_[static_cast<size_t>(y)];
      const bool rowNone = to1 <= from0;
      from0 = rowNone ? x0 + change.first : std::min(from0, x0 + change.first);
      to1 = rowNone ? x0 + change.last + 1 : std::max(to1, x0 + change.last + 1);
      const bool none = changedX0_ >= changedX1_;
      changedX0_ = none ? x0 + change.first : std::min(changedX0_, x0 + change.first);
      changedX1_ = none ? x0 + change.last + 1 : std::max(changedX1_, x0 + change.last + 1);
      changedY0_ = none ? y : std::min(changedY0_, y);
      changedY1_ = none ? y + 1 : std::max(changedY1_, y + 1);
    }
    pending_ = true;
  }
  if (std::this_thread::get_id() == owner_) Flush();
}

void SdlDisplayWindow::Place(int windowWidth, int windowHeight) {
  Placement& p = placed_;
  p.windowWidth = windowWidth;
  p.windowHeight = windowHeight;
  const int64_t lw = frameWidth_;
  const int64_t lh = frameHeight_;
  // The picture's aspect kept: as wide as the window, or as high.
  if (int64_t{windowWidth} * lh <= int64_t{windowHeight} * lw) {
    p.width = windowWidth;
    p.height = static_cast<int>(std::max<int64_t>(1, lh * windowWidth / lw));
  } else {
    p.height = windowHeight;
    p.width = static_cast<int>(std::max<int64_t>(1, lw * windowHeight / lh));
  }
  p.x = (windowWidth - p.width) / 2;
  p.y = (windowHeight - p.height) / 2;
  p.longest = ColumnStarts(frameWidth_, p.width, p.starts);
  p.rows.resize(static_cast<size_t>(p.height));
  for (int y = 0; y < p.height; ++y)
    p.rows[static_cast<size_t>(y)] = static_cast<int>(int64_t{y} * lh / p.height);
}

void SdlDisplayWindow::Clear() {
  (void)SDL_FillRect(surface_, nullptr, SDL_MapRGB(surface_->format, 0, 0, 0));
}

bool SdlDisplayWindow::Scale(int x0, int y0, int x1, int y1, int rect[4]) {
  const Placement& p = placed_;
  const int64_t lw = frameWidth_;
  const int64_t lh = frameHeight_;
  // The window columns whose picture column lies in [x0, x1): the first
  // with x * lw / width >= x0, up to the first at x1.
  const auto first = [](int64_t at, int64_t size, int64_t picture) {
    return static_cast<int>((at * size + picture - 1) / picture);
  };
  const int dx0 = first(x0, p.width, lw);
  const int dx1 = std::min(first(x1, p.width, lw), p.width);
  const int dy0 = first(y0, p.height, lh);
  const int dy1 = std::min(first(y1, p.height, lh), p.height);
  if (dx0 >= dx1 || dy0 >= dy1) return false;
  const int count = dx1 - dx0;
  const uint32_t format = surface_->format->format;
  const bool direct = surface_->format->BytesPerPixel == 4 && surface_->format->Rmask == 0xFF0000 &&
                      surface_->format->Gmask == 0xFF00 && surface_->format->Bmask == 0xFF;
  const int bytes = surface_->format->BytesPerPixel;
  const bool locked = SDL_MUSTLOCK(surface_) && SDL_LockSurface(surface_) == 0;
  auto* base = static_cast<uint8_t*>(surface_->pixels);
  const auto at = [&](int y) {
    return base + static_cast<ptrdiff_t>(p.y + y) * surface_->pitch +
           static_cast<ptrdiff_t>(p.x + dx0) * bytes;
  };
  if (!direct) row_.resize(static_cast<size_t>(count));
  const bool oneToOne = p.width == frameWidth_;
  for (int y = dy0; y < dy1; ++y) {
    const int sy = p.rows[static_cast<size_t>(y)];
    // A window row that shows the same picture row as the one above is a copy.
    if (y > dy0 && sy == p.rows[static_cast<size_t>(y - 1)]) {
      std::memcpy(at(y), at(y - 1), static_cast<size_t>(count) * bytes);
      continue;
    }
    const uint32_t* from = frame_.data() + static_cast<size_t>(sy) * frameWidth_;
    uint32_t* out = direct ? reinterpret_cast<uint32_t*>(at(y)) : row_.data();
    if (oneToOne) {
      std::memcpy(out, from + dx0, static_cast<size_t>(count) * 4);
    } else {
      WidenRow(out, from, x0, x1, p.starts.data(), p.longest);
    }
    if (!direct)
      (void)SDL_ConvertPixels(count, 1, SDL_PIXELFORMAT_ARGB8888, row_.data(), count * 4, format,
                              at(y), surface_->pitch);
  }
  if (locked) SDL_UnlockSurface(surface_);
  rect[0] = p.x + dx0;
  rect[1] = p.y + dy0;
  rect[2] = count;
  rect[3] = dy1 - dy0;
  return true;
}

void SdlDisplayWindow::Flush() {
  if (std::this_thread::get_id() != owner_ || !usable_) return;
  std::lock_guard lock(mutex_);
  if (!pending_) return;
  pending_ = false;
  int w = 0;
  int h = 0;
  SDL_GetWindowSize(window_, &w, &h);
  const uint32_t flags = SDL_GetWindowFlags(window_);
  // Something came over the window, it changed its size or state, or the
  // picture changed its size: everything is drawn again.
  if (stale_.exchange(false) || w != placed_.windowWidth || h != placed_.windowHeight ||
      flags != shownFlags_)
    whole_ = true;
  if (!whole_ && changedX0_ >= changedX1_) return;
  if (whole_) {
    // The window's surface goes with its size.
    surface_ = SDL_GetWindowSurface(window_);
    if (surface_ == nullptr) {
      usable_ = false;
      Warn(std::string("the window lost its surface: ") + SDL_GetError());
      return;
    }
    Place(surface_->w, surface_->h);
    Clear();
    int rect[4];
    (void)Scale(0, 0, frameWidth_, frameHeight_, rect);
    (void)SDL_UpdateWindowSurface(window_);
    shownPixels_ += static_cast<long long>(surface_->w) * surface_->h;
    whole_ = false;
  } else {
    (void)ShowChangedBands();
  }
  shownFlags_ = flags;
  std::fill(spanX0_.begin(), spanX0_.end(), 0);
  std::fill(spanX1_.begin(), spanX1_.end(), 0);
  changedX0_ = changedY0_ = changedX1_ = changedY1_ = 0;
  ++shows_;
}

bool SdlDisplayWindow::ShowChangedBands() {
  // A band is a run of changed rows; a run of rows whose changes lie far
  // apart (creatures at either end of the field) is still one band, and a
  // frame of many bands is shown as few: each rectangle is a call to the
  // window system.
  constexpr size_t most_bands = 32;
  std::vector<SDL_Rect> areas;
  const auto show = [&](int x0, int y0, int x1, int y1) {
    int rect[4];
    if (!Scale(x0, y0, x1, y1, rect)) return;
    areas.push_back({rect[0], rect[1], rect[2], rect[3]});
    shownPixels_ += static_cast<long long>(rect[2]) * rect[3];
  };
  int bandY0 = -1;
  int bandX0 = 0;
  int bandX1 = 0;
  for (int y = changedY0_; y <= changedY1_; ++y) {
    const bool changed = y < changedY1_ && spanX1_[static_cast<size_t>(y)] > spanX0_[static_cast<size_t>(y)];
    if (changed) {
      const int x0 = spanX0_[static_cast<size_t>(y)];
      const int x1 = spanX1_[static_cast<size_t>(y)];
      if (bandY0 < 0) {
        bandY0 = y;
        bandX0 = x0;
        bandX1 = x1;
      } else {
        bandX0 = std::min(bandX0, x0);
        bandX1 = std::max(bandX1, x1);
      }
      continue;
    }
    if (bandY0 < 0) continue;
    // Past the last band there may be; the rest goes as one.
    if (areas.size() + 1 >= most_bands) {
      show(changedX0_, bandY0, changedX1_, changedY1_);
      bandY0 = -1;
      break;
    }
    show(bandX0, bandY0, bandX1, y);
    bandY0 = -1;
  }
  if (areas.empty()) return false;
  (void)SDL_UpdateWindowSurfaceRects(window_, areas.data(), static_cast<int>(areas.size()));
  return true;
}

void SdlDisplayWindow::Invalidate() { stale_ = true; }

int SdlDisplayWindow::ShowCount() const {
  std::lock_guard lock(mutex_);
  return shows_;
}

long long SdlDisplayWindow::ShownPixels() const {
  std::lock_guard lock(mutex_);
  return shownPixels_;
}

std::vector<uint32_t> SdlDisplayWindow::Frame() const {
  std::lock_guard lock(mutex_);
  return frame_;
}

int SdlDisplayWindow::FrameWidth() const {
  std::lock_guard lock(mutex_);
  return frameWidth_;
}

int SdlDisplayWindow::FrameHeight() const {
  std::lock_guard lock(mutex_);
  return frameHeight_;
}

int SdlDisplayWindow::PresentCount() const {
  std::lock_guard lock(mutex_);
  return presents_;
}

void SdlDisplayWindow::ToPicture(int& x, int& y) const {
  std::lock_guard lock(mutex_);
  const Placement& p = placed_;
  if (p.width <= 0 || p.height <= 0) return;
  x = static_cast<int>(FloorDiv(int64_t{x - p.x} * frameWidth_, p.width));
  y = static_cast<int>(FloorDiv(int64_t{y - p.y} * frameHeight_, p.height));
}

bool SdlDisplayWindow::ReadBack(std::vector<uint32_t>& pixels, int* width, int* height) {
  if (std::this_thread::get_id() != owner_ || !usable_) return false;
  {
    std::lock_guard lock(mutex_);
    // Drawn now, even when nothing is pending.
    pending_ = true;
  }
  Flush();
  std::lock_guard lock(mutex_);
  if (!usable_ || surface_ == nullptr || placed_.width <= 0) return false;
  const Placement& p = placed_;
  const bool locked = SDL_MUSTLOCK(surface_) && SDL_LockSurface(surface_) == 0;
  const auto* base = static_cast<const uint8_t*>(surface_->pixels);
  const int bytes = surface_->format->BytesPerPixel;
  pixels.assign(static_cast<size_t>(frameWidth_) * frameHeight_, 0);
  // Each picture pixel at a window pixel that shows it (its centre's).
  for (int y = 0; y < frameHeight_; ++y) {
    const int wy = p.y + static_cast<int>((int64_t{2 * y + 1} * p.height) / (2 * frameHeight_));
    for (int x = 0; x < frameWidth_; ++x) {
      const int wx = p.x + static_cast<int>((int64_t{2 * x + 1} * p.width) / (2 * frameWidth_));
      const uint8_t* at = base + static_cast<ptrdiff_t>(wy) * surface_->pitch +
                          static_cast<ptrdiff_t>(wx) * bytes;
      uint32_t value = 0;
      std::memcpy(&value, at, static_cast<size_t>(std::min(bytes, 4)));
      uint8_t r = 0;
      uint8_t g = 0;
      uint8_t b = 0;
      SDL_GetRGB(value, surface_->format, &r, &g, &b);
      pixels[static_cast<size_t>(y) * frameWidth_ + x] =
          0xFF000000u | uint32_t{r} << 16 | uint32_t{g} << 8 | b;
    }
  }
  if (locked) SDL_UnlockSurface(surface_);
  if (width != nullptr) *width = frameWidth_;
  if (height != nullptr) *height = frameHeight_;
  return true;
}

}  // namespace platform::sdl
