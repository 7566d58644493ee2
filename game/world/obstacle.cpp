#include "game/world/obstacle.h"

#include "framework/graphics/graphics.h"
#include "framework/graphics/memory_image.h"
#include "libs/io/istream.h"
#include "libs/io/ostream.h"
#include "libs/io/stream_primitives.h"
#include "tandel/skin/skin.h"

namespace orvan::velmora {

namespace {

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
  io::write_raw8(out, position_);
  io::write_raw8(out, dimensions_);
  out << priority_offset_ << image_name_;
  io::write_raw8(out, image_offset_);
}

void Obstacle::read(io::IStream& in) {
  std::int32_t version = 0;
  in >> version;
  io::read_raw8(in, position_);
  io::read_raw8(in, dimensions_);
  in >> priority_offset_ >> image_name_;
  io::read_raw8(in, image_offset_);
  image_ = find_obstacle_image(image_name_);
}

}  // namespace orvan::velmora
