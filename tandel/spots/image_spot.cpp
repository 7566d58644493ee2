/*
 * Draws an image at the spot's position, either cut to the spot or stretched by a scale. The
 * setters just store values in one State, and draw_impl reads them at the next draw. The image's
 * size is asked for afresh on each call, so image_size and source_rect follow whatever image is
 * currently set.
 */
#include "tandel/spots/image_spot.h"

#include <algorithm>

#include "framework/graphics/graphics.h"
#include "framework/graphics/memory_image.h"

namespace orvan::tandel {

using math::Dimensions2;
using math::Point2;
using math::Rect2;

struct ImageSpot::State {
  Quib::MemoryImage* image = nullptr;
  Rect2 source{Point2<int>(0, 0), Dimensions2<int>(0, 0)};
  bool has_source = false;
  float scale = 1.0f;
};

ImageSpot::ImageSpot() : image_state_(std::make_unique<State>()) {}
ImageSpot::~ImageSpot() = default;

void ImageSpot::set_image(Quib::MemoryImage* image) {
  if (image != image_state_->image) image_state_->image = image;
}

Quib::MemoryImage* ImageSpot::image() const { return image_state_->image; }

Dimensions2<int> ImageSpot::image_size() const {
  const Quib::MemoryImage* image = image_state_->image;
  if (image == nullptr) return Dimensions2<int>(0, 0);
  return Dimensions2<int>(image->GetWidth(), image->GetHeight());
}

void ImageSpot::set_scale(float scale) { image_state_->scale = scale; }
float ImageSpot::scale() const { return image_state_->scale; }

void ImageSpot::set_source_rect(const Rect2& rect) {
  image_state_->has_source = true;
  image_state_->source = rect;
}

void ImageSpot::clear_source_rect() { image_state_->has_source = false; }

// Clearing drops the flag but leaves the old rectangle stored, so the flag alone decides which one
// is returned.
Rect2 ImageSpot::source_rect() const {
  if (image_state_->has_source) return image_state_->source;
  return Rect2(Point2<int>(0, 0), image_size());
}

void ImageSpot::draw_impl(Quib::Graphics& g) {
  Quib::MemoryImage* image = image_state_->image;
  if (image == nullptr) return;
  const Point2<int> p = position();
  const Dimensions2<int> size = dimensions();
  const float scale = image_state_->scale;
  // An unset scale is exactly 1, so the exact comparison is enough. The half rounds to the nearest
  // pixel: a width of 33 at 1.5 gives 49.5, drawn as 50.
  if (scale != 1.0f) {
    g.DrawImage(image, p.x(), p.y(),
                static_cast<int>(static_cast<float>(size.width()) * scale + 0.5f),
                static_cast<int>(static_cast<float>(size.height()) * scale + 0.5f));
    return;
  }
  // The smaller side wins on each axis, which keeps the source within the image: a 100 by 20 spot
  // over a 60 by 40 image draws 60 by 20.
  g.DrawImage(image, p.x(), p.y(),
              Quib::Rect(0, 0, std::min(size.width(), image->GetWidth()),
                         std::min(size.height(), image->GetHeight())));
}

void ImageSpot::on_dimensions_changed() { BasicSpot::on_dimensions_changed(); }

}  // namespace orvan::tandel
