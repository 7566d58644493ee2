#pragma once
// A spot showing an image it does not own: unscaled, its top-left part cut to
// the spot; scaled, the whole image stretched from the spot's top-left corner.

#include <memory>

#include "tandel/spots/basic_spot.h"

namespace Quib {
class MemoryImage;
}

namespace orvan::tandel {

class ImageSpot : public BasicSpot {
 public:
  ImageSpot();
  ~ImageSpot() override;

  // The spot's size stays; callers usually set it to image_size().
  void set_image(Quib::MemoryImage* image);
  Quib::MemoryImage* image() const;
  Quib::MemoryImage* get_image() const { return image(); }
  // (0, 0) without image.
  math::Dimensions2<int> image_size() const;

  void set_scale(float scale);
  float scale() const;

  // Informational only: drawing does not use it, and the program sets none.
  void set_source_rect(const math::Rect2& rect);
  void clear_source_rect();
  // The stored rectangle, else the image's whole rectangle at (0, 0).
  math::Rect2 source_rect() const;

 protected:
  void draw_impl(Quib::Graphics& g) override;
  void on_dimensions_changed() override;

 private:
  struct State;
  std::unique_ptr<State> image_state_;
};

}  // namespace orvan::tandel
