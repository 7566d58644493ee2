/*
 * Draws a still picture at a field position plus an offset, and saves and loads its geometry and
 * picture name. The picture itself comes from the skin by name and is held as a plain pointer that
 * the obstacle doesn't free. The constructor, set_image_name and read all look it up through one
 * helper, so name and pointer change together. A null pointer just means that nothing is drawn.
 */
#include "game/world/obstacle.h"

#include "framework/graphics/graphics.h"
#include "framework/graphics/memory_image.h"
#include "game/world/record_checks.h"
#include "libs/io/istream.h"
#include "libs/io/ostream.h"
#include "libs/io/stream_primitives.h"
#include "tandel/skin/skin.h"

namespace orvan::velmora {

namespace {

// The skin has to exist by the time of the call: the lookup isn't repeated when drawing, so a null
// result stays until the name is set or a record is read.
Quib::Image* find_obstacle_image(const std::string& name) {
  tandel::Skin* skin = tandel::Skin::instance();
  if (!skin || name.empty()) return nullptr;
  return skin->find_image("root/obstacles/" + name);
}

}  // namespace

Obstacle::Obstacle(const math::Point2<int>& position, const math::Dimensions2<int>& dimensions,
                   const std::string& image_name, const math::Point2<int>& image_offset)
    : position_(position),
      dimensions_(dimensions),
      image_name_(image_name),
      image_offset_(image_offset),
      image_(find_obstacle_image(image_name)) {}

void Obstacle::draw(Quib::Graphics& graphics) {
  if (!image_) return;
  // A position of (100, 300) with an offset of (-5, -7) draws at (95, 293).
  graphics.DrawImage(image_, position_.x() + image_offset_.x(), position_.y() + image_offset_.y());
}

void Obstacle::set_image_name(const std::string& name) {
  image_name_ = name;
  image_ = find_obstacle_image(name);
}

bool Obstacle::equals(const Obstacle& other) const {
  return position_ == other.position_ && dimensions_.width() == other.dimensions_.width() &&
         dimensions_.height() == other.dimensions_.height() &&
         priority_offset_ == other.priority_offset_;
}

void Obstacle::write(io::OStream& out) const {
  out << std::int32_t{0};
  // A pair goes out as its two 32-bit integers, 8 bytes in all, x before y and width before
  // height.
  io::write_raw8(out, position_);
  io::write_raw8(out, dimensions_);
  out << priority_offset_ << image_name_;
  io::write_raw8(out, image_offset_);
}

void Obstacle::read(io::IStream& in) {
  std::int32_t version = 0;
  // Read into locals first, so the members change only after the whole record has been read and
  // has passed the checks.
  math::Point2<int> position(0, 0);
  math::Dimensions2<int> dimensions(0, 0);
  std::int32_t priority_offset = 0;
  std::string image_name;
  math::Point2<int> image_offset(0, 0);
  in >> version;
  io::read_raw8(in, position);
  io::read_raw8(in, dimensions);
  in >> priority_offset >> image_name;
  io::read_raw8(in, image_offset);
  // A record that ends early stops here, so the range checks see only values that were really
  // read.
  if (in.fail()) return;
  // Everything here is a place or a size on the field, added to one another
  // when drawn. A refused record leaves the obstacle as it was.
  if (!check_range(in, "obstacle", "version", version, 0, 0) ||
      !check_coordinate(in, "obstacle", "x", position.x()) ||
      !check_coordinate(in, "obstacle", "y", position.y()) ||
      !check_range(in, "obstacle", "width", dimensions.width(), 0, max_field_coordinate) ||
      !check_range(in, "obstacle", "height", dimensions.height(), 0, max_field_coordinate) ||
      !check_coordinate(in, "obstacle", "priority offset", priority_offset) ||
      !check_coordinate(in, "obstacle", "image x", image_offset.x()) ||
      !check_coordinate(in, "obstacle", "image y", image_offset.y()))
    return;
  position_ = position;
  dimensions_ = dimensions;
  priority_offset_ = priority_offset;
  image_name_ = image_name;
  image_offset_ = image_offset;
  // The record holds just the name, so the pointer is looked up anew in the present skin.
  image_ = find_obstacle_image(image_name_);
}

}  // namespace orvan::velmora
