/*
 * Composes the picture of a container filled to a given share and draws it over the background.
 * The constructor copies content and mask, so later changes to the sources do not show, while the
 * background is borrowed and must outlive the object. A change of progress rewrites the composed
 * image, and drawing only shows what was composed last.
 */
#include "game/world/change_capacity_object.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "framework/graphics/graphics.h"
#include "framework/graphics/memory_image.h"

namespace orvan::velmora {

namespace {

// A null or empty source gives an empty image, not a null pointer, so callers can ask the copy for
// its size without a test.
std::unique_ptr<Quib::MemoryImage> copy_pixels(Quib::MemoryImage* source) {
  auto copy = std::make_unique<Quib::MemoryImage>();
  const int w = source ? source->GetWidth() : 0;
  const int h = source ? source->GetHeight() : 0;
  copy->Create(w, h);
  if (w > 0 && h > 0) {
    std::memcpy(copy->GetBits(), source->GetBits(),
                static_cast<std::size_t>(w) * h * sizeof(std::uint32_t));
    copy->MarkBitsChanged();
  }
  return copy;
}

}  // namespace

void compose_masked_row(const std::uint32_t* content, const std::uint32_t* mask,
                        std::uint32_t* out, int count) {
  for (int i = 0; i < count; ++i) {
    const std::uint32_t c = content[i];
    // At most 255 x 255 = 65025, so nothing overflows. Two alphas of 128 give 16384, and (32768 +
    // 255) / 510 is 64.
    const std::uint32_t product = (c >> 24) * (mask[i] >> 24);
    // round(product / 255) in integers: floor((2 x product + 255) / 510).
    const std::uint32_t alpha = (2 * product + 255) / 510;
    out[i] = (c & 0x00FFFFFFu) | (alpha << 24);
  }
}

ChangeCapacityObject::ChangeCapacityObject(Quib::Image* background, Quib::MemoryImage* content,
                                           Quib::MemoryImage* mask, int height)
    : background_(background),
      content_(copy_pixels(content)),
      mask_(copy_pixels(mask)),
      height_(height),
      size_(mask_->GetWidth(), mask_->GetHeight()) {
  compose_();
}

ChangeCapacityObject::~ChangeCapacityObject() = default;

void ChangeCapacityObject::set_progress(float progress) {
  if (progress == progress_) return;
  // Only NaN differs from itself; clamp would let it through, so it becomes 0, empty.
  progress_ = progress == progress ? std::clamp(progress, 0.0f, 1.0f) : 0.0f;
  compose_();
}

void ChangeCapacityObject::compose_() {
  ++compose_count_;
  const int w = content_->GetWidth();
  const int h = content_->GetHeight();
  // One image for the object's life: a new one at every change would be a
  // new texture to make and fill at the next draw.
  if (!composed_) {
    composed_ = std::make_shared<Quib::MemoryImage>();
    composed_->Create(w, h);
  }
  if (w <= 0 || h <= 0) return;
  std::uint32_t* out = composed_->GetBits();
  // Clearing removes the previous fill and leaves transparent whatever the loop below does not
  // reach.
  std::fill(out, out + static_cast<std::size_t>(w) * h, 0u);
  // The empty rows at the top, rounded: height 80 at progress 0.25 gives trunc(60.5) = 60.
  const double rows = std::trunc(static_cast<double>((1.0f - progress_) * static_cast<float>(height_) + 0.5f));
  const int b = static_cast<int>(std::clamp(rows, -2147483648.0, 2147483647.0));
  // A shift by the full height means empty. Content taller than that needs the first test: 100
  // rows shifted by 80 would still show 20.
  if (b == height_ || b >= h) {
    composed_->MarkBitsChanged();
    return;
  }
  // The content slides down b rows; the mask keeps the container's shape
  // and is read where the content lands (transparent outside the mask).
  const std::uint32_t* content = content_->GetBits();
  const std::uint32_t* mask = mask_->GetBits();
  const int mask_w = mask_->GetWidth();
  const int mask_h = mask_->GetHeight();
  // A negative height gives a negative shift; output then starts at row 0 and the content is read
  // from row -b.
  const int first = std::max(b, 0);
  for (int y = first; y < h; ++y) {
    const int source_row = y - b;
    if (y >= mask_h || source_row >= h) break;
    const int cols = std::min(w, mask_w);
    compose_masked_row(content + static_cast<std::size_t>(source_row) * w,
                       mask + static_cast<std::size_t>(y) * mask_w,
                       out + static_cast<std::size_t>(y) * w, cols);
  }
  composed_->MarkBitsChanged();
}

void ChangeCapacityObject::draw(Quib::Graphics& graphics) {
  if (background_) graphics.DrawImage(background_, position_.x(), position_.y());
  if (composed_) graphics.DrawImage(composed_.get(), position_.x(), position_.y());
}

}  // namespace orvan::velmora
