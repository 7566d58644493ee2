#pragma once
// A still picture on the farm field that also stands for a rectangle of the
// walk grid (fences, buildings, ridge and storage pictures).

#include <cstdint>
#include <string>

#include "game/world/visual_object.h"
#include "libs/core/dimensions2.h"
#include "libs/core/point2.h"

namespace Quib {
class Image;
}

namespace orvan::io {
class IStream;
class OStream;
}  // namespace orvan::io

namespace orvan::velmora {

class Obstacle : public VisualObject {
 public:
  Obstacle() = default;
  // The picture is the skin's "root/obstacles/" + image_name, when it has one.
  Obstacle(const math::Point2<int>& position, const math::Dimensions2<int>& dimensions,
           const std::string& image_name, const math::Point2<int>& image_offset);

  int draw_priority() const override { return position_.y() + priority_offset_; }
  void draw(Quib::Graphics& graphics) override;

  const math::Point2<int>& position() const { return position_; }
  const math::Dimensions2<int>& dimensions() const { return dimensions_; }
  const std::string& image_name() const { return image_name_; }
  const math::Point2<int>& image_offset() const { return image_offset_; }
  Quib::Image* image() const { return image_; }
  int priority_offset() const { return priority_offset_; }

  void set_priority_offset(int offset) { priority_offset_ = offset; }
  void set_position(const math::Point2<int>& position) { position_ = position; }
  void set_dimensions(const math::Dimensions2<int>& dimensions) { dimensions_ = dimensions; }
  void set_image_name(const std::string& name);
  void set_image_offset(const math::Point2<int>& offset) { image_offset_ = offset; }

  // Same rectangle and draw offset; the picture does not count.
  bool equals(const Obstacle& other) const;

  void write(io::OStream& out) const;
  void read(io::IStream& in);

 private:
  math::Point2<int> position_{0, 0};
  math::Dimensions2<int> dimensions_{0, 0};
  std::int32_t priority_offset_ = 0;
  std::string image_name_;
  math::Point2<int> image_offset_{0, 0};
  Quib::Image* image_ = nullptr;
};

}  // namespace orvan::velmora
