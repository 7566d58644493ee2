#include "platform/sdl/sdl_display_window.h"

#include <SDL.h>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include <algorithm>
#include <array>
#include <bit>
#include <string>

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

// Copies a row of the usual 32-bit picture, opaque; nonzero when it differs
// from what the row held. The optimised build does not widen such a loop by
// itself, and a still screen's whole picture comes through here once a second.
uint32_t CopyOpaqueRow(uint32_t* out, const uint32_t* from, int count) {
  uint32_t differ = 0;
  int i = 0;
#ifdef __SSE2__
  const __m128i alpha = _mm_set1_epi32(static_cast<int>(0xFF000000u));
  __m128i bits = _mm_setzero_si128();
  for (; i + 4 <= count; i += 4) {
    const __m128i pixels =
        _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(from + i)), alpha);
    __m128i* to = reinterpret_cast<__m128i*>(out + i);
    bits = _mm_or_si128(bits, _mm_xor_si128(_mm_loadu_si128(to), pixels));
    _mm_storeu_si128(to, pixels);
  }
  differ = _mm_movemask_epi8(_mm_cmpeq_epi32(bits, _mm_setzero_si128())) != 0xFFFF;
#endif
  for (; i < count; ++i) {
    const uint32_t pixel = from[i] | 0xFF000000u;
    differ |= out[i] ^ pixel;
    out[i] = pixel;
  }
  return differ;
}

}  // namespace

SdlDisplayWindow::SdlDisplayWindow(SDL_Window* window, int width, int height)
    : window_(window),
      width_(std::max(width, 1)),
      height_(std::max(height, 1)),
      owner_(std::this_thread::get_id()),
      frame_(static_cast<size_t>(width_) * height_, 0xFF000000u) {
  // The frame is drawn in memory already: SDL's software renderer only copies
  // it out, and it loads no graphics driver.
  renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
  if (renderer_ == nullptr) renderer_ = SDL_CreateRenderer(window_, -1, 0);
  if (renderer_ == nullptr) {
    Warn(std::string("the window has no SDL renderer: ") + SDL_GetError());
    return;
  }
  // Full screen shows the surface scaled with its aspect kept.
  SDL_RenderSetLogicalSize(renderer_, width_, height_);
  texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                               width_, height_);
  if (texture_ == nullptr) Warn(std::string("the window has no SDL texture: ") + SDL_GetError());
}

SdlDisplayWindow::~SdlDisplayWindow() {
  if (texture_ != nullptr) SDL_DestroyTexture(texture_);
  if (renderer_ != nullptr) SDL_DestroyRenderer(renderer_);
}

void SdlDisplayWindow::Present(const PresentedPixels& in) {
  {
    std::lock_guard lock(mutex_);
    ++presents_;
    const int x0 = std::max(in.x, 0);
    const int y0 = std::max(in.y, 0);
    const int x1 = std::min(in.x + in.width, width_);
    const int y1 = std::min(in.y + in.height, height_);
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
    // 32-bit picture is a plain copy the compiler can widen. A row the same
    // as what the frame holds is not changed: a still screen presents its
    // unchanged picture once a second, and the window keeps what it shows.
    if (!pending_) changed_top_ = changed_bottom_ = 0;
    const int count = x1 - x0;
    for (int y = y0; y < y1; ++y) {
      const uint8_t* row = rows + static_cast<ptrdiff_t>(y - in.y) * in.pitch;
      uint32_t* out = frame_.data() + static_cast<size_t>(y) * width_ + x0;
      uint32_t differ = 0;
      const auto put = [&](int i, uint32_t pixel) {
        differ |= out[i] ^ pixel;
        out[i] = pixel;
      };
      if (in.format.bitCount == 32) {
        const uint32_t* from = reinterpret_cast<const uint32_t*>(row) + (x0 - in.x);
        if (rgb32) {
          differ = CopyOpaqueRow(out, from, count);
        } else {
          for (int i = 0; i < count; ++i) put(i, widen(from[i]));
        }
      } else {
        const uint16_t* from = reinterpret_cast<const uint16_t*>(row) + (x0 - in.x);
        for (int i = 0; i < count; ++i) put(i, widen(from[i]));
      }
      // The texture takes only the rows changed since the last flush.
      if (differ == 0) continue;
      const bool none = changed_top_ >= changed_bottom_;
      changed_top_ = none ? y : std::min(changed_top_, y);
      changed_bottom_ = none ? y + 1 : std::max(changed_bottom_, y + 1);
    }
    pending_ = true;
  }
  if (std::this_thread::get_id() == owner_) Flush();
}

void SdlDisplayWindow::Flush() {
  if (std::this_thread::get_id() != owner_ || texture_ == nullptr) return;
  {
    std::lock_guard lock(mutex_);
    if (!pending_) return;
    pending_ = false;
    // The first flush fills the whole texture: what it held before is not known.
    if (!texture_filled_) changed_top_ = 0, changed_bottom_ = height_;
    texture_filled_ = true;
    const SDL_Rect rows{0, changed_top_, width_, changed_bottom_ - changed_top_};
    // Nothing changed since the window was last shown, at the same size, and
    // nothing came over it: it shows the frame already.
    int w = 0;
    int h = 0;
    SDL_GetWindowSize(window_, &w, &h);
    const uint32_t flags = SDL_GetWindowFlags(window_);
    if (rows.h <= 0 && !stale_.exchange(false) && w == shown_width_ && h == shown_height_ &&
        flags == shown_flags_)
      return;
    shown_width_ = w;
    shown_height_ = h;
    shown_flags_ = flags;
    if (rows.h > 0)
      SDL_UpdateTexture(texture_, &rows, frame_.data() + static_cast<size_t>(changed_top_) * width_,
                        width_ * 4);
  }
  Show();
  SDL_RenderPresent(renderer_);
  ++shows_;
}

void SdlDisplayWindow::Invalidate() { stale_ = true; }

int SdlDisplayWindow::ShowCount() const {
  std::lock_guard lock(mutex_);
  return shows_;
}

void SdlDisplayWindow::Show() {
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderClear(renderer_);
  SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
}

std::vector<uint32_t> SdlDisplayWindow::Frame() const {
  std::lock_guard lock(mutex_);
  return frame_;
}

int SdlDisplayWindow::PresentCount() const {
  std::lock_guard lock(mutex_);
  return presents_;
}

bool SdlDisplayWindow::ReadBack(std::vector<uint32_t>& pixels) {
  if (std::this_thread::get_id() != owner_ || texture_ == nullptr) return false;
  Flush();
  int w = 0;
  int h = 0;
  if (SDL_GetRendererOutputSize(renderer_, &w, &h) != 0 || w <= 0 || h <= 0) return false;
  // The picture is drawn again and read before it is shown.
  Show();
  std::vector<uint32_t> all(static_cast<size_t>(w) * h);
  const bool read =
      SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_ARGB8888, all.data(), w * 4) == 0;
  SDL_RenderPresent(renderer_);
  if (!read) return false;
  if (w == width_ && h == height_) {
    pixels = std::move(all);
  } else {
    // A scaled window: the logical picture's pixels at their centres.
    SDL_Rect view;
    SDL_RenderGetViewport(renderer_, &view);
    float sx = 1;
    float sy = 1;
    SDL_RenderGetScale(renderer_, &sx, &sy);
    pixels.assign(static_cast<size_t>(width_) * height_, 0);
    for (int y = 0; y < height_; ++y)
      for (int x = 0; x < width_; ++x) {
        const int px = std::clamp(static_cast<int>((view.x + x + 0.5f) * sx), 0, w - 1);
        const int py = std::clamp(static_cast<int>((view.y + y + 0.5f) * sy), 0, h - 1);
        pixels[static_cast<size_t>(y) * width_ + x] = all[static_cast<size_t>(py) * w + px];
      }
  }
  for (uint32_t& p : pixels) p |= 0xFF000000u;
  return true;
}

}  // namespace platform::sdl
