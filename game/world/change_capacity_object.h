#pragma once
// A fill indicator: a container picture (background) with its content
// rising inside it from empty to full, cut to the container's shape by a
// mask.

#include <cstdint>
#include <memory>

#include "libs/core/dimensions2.h"
#include "libs/core/point2.h"

namespace Quib {
class Graphics;
class Image;
class MemoryImage;
}  // namespace Quib

namespace orvan::velmora {

class ChangeCapacityObject {
 public:
  // Copies content and mask; `height` is the number of pixel rows over
  // which the content rises from empty to full.
  ChangeCapacityObject(Quib::Image* background, Quib::MemoryImage* content,
                       Quib::MemoryImage* mask, int height);
  ~ChangeCapacityObject();
  ChangeCapacityObject(const ChangeCapacityObject&) = delete;
  ChangeCapacityObject& operator=(const ChangeCapacityObject&) = delete;

  // Clamped to 0 ... 1; the same value again recomposes nothing.
  void set_progress(float progress);
  float progress() const { return progress_; }
  void set_position(const math::Point2<int>& position) { position_ = position; }
  const math::Point2<int>& position() const { return position_; }
  const math::Dimensions2<int>& size() const { return size_; }
  Quib::Image* background() const { return background_; }
  // The content as shown now: the same image for the object's life, its
  // bits rewritten at each change.
  Quib::MemoryImage* composed() const { return composed_.get(); }
  int compose_count() const { return compose_count_; }

  void draw(Quib::Graphics& graphics);

 private:
  void compose_();

  Quib::Image* background_;
  std::unique_ptr<Quib::MemoryImage> content_;
  std::unique_ptr<Quib::MemoryImage> mask_;
  std::int32_t height_;
  float progress_ = 0;
  math::Point2<int> position_{0, 0};
  math::Dimensions2<int> size_{0, 0};
  std::shared_ptr<Quib::MemoryImage> composed_;
  int compose_count_ = 0;
};

// One row of pixels of the composed content: the content's pixels keep
// their colour, their alpha becomes round(content alpha x mask alpha / 255).
void compose_masked_row(const std::uint32_t* content, const std::uint32_t* mask,
                        std::uint32_t* out, int count);

}  // namespace orvan::velmora
