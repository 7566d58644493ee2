/*
 * Moves, draws and stores a product thrown off a plant. While a controller is held, each update,
 * sort or draw copies its position; the look that finds the flight finished drops the controller,
 * and position_ stands by itself from then on. Saving does not look first: it writes the position
 * as last seen, plus the controller if one is still held.
 */
#include "game/world/flying_product.h"

#include <cmath>

#include "framework/graphics/graphics.h"
#include "game/objects/drop_product_controller.h"
#include "game/objects/product.h"
#include "game/objects/vegetation.h"
#include "libs/io/factory.h"
#include "libs/io/refs_io.h"
#include "libs/io/stream_primitives.h"

namespace orvan::velmora {

namespace {

constexpr std::int32_t flying_product_version = 0;
constexpr float flying_product_max_coordinate = 1000000.0f;

Factory<FlyingProduct> flying_product_factory{FlyingProduct::factory_name};

}  // namespace

FlyingProduct::FlyingProduct(int grid_object, std::shared_ptr<DropProductController> controller,
                             std::shared_ptr<Product> product, std::shared_ptr<Vegetation> plant)
    : controller_(std::move(controller)),
      plant_(std::move(plant)),
      product_(std::move(product)),
      grid_object_(grid_object) {}

void FlyingProduct::follow_() const {
  if (!controller_) return;
  position_ = controller_->position();
  // The position was copied first, so the product keeps the end point of its flight.
  if (controller_->is_finished()) controller_.reset();
}

void FlyingProduct::update_position() { follow_(); }

int FlyingProduct::draw_priority() const {
  follow_();
  Quib::Image* picture = product_ ? product_->image_of(product_->name()) : nullptr;
  const int half_height = picture ? picture->GetHeight() / 2 : 0;
  // The position is the middle of the picture: at y 300 a picture 40 high sorts at 320.
  return static_cast<int>(position_.y() + static_cast<float>(half_height));
}

void FlyingProduct::draw(Quib::Graphics& graphics) {
  follow_();
  Quib::Image* picture = product_ ? product_->image_of(product_->name()) : nullptr;
  if (!picture) return;
  graphics.DrawImageAtFloat(picture, position_.x() - static_cast<float>(picture->GetWidth() / 2),
                            position_.y() - static_cast<float>(picture->GetHeight() / 2));
}

void FlyingProduct::write(io::OStream& out) const {
  io::write_int32(out, flying_product_version);
  // read() takes these in the same order, so the two change together.
  out << controller_ << plant_ << product_;
  io::write_raw8(out, position_);
  io::write_int32(out, grid_object_);
}

void FlyingProduct::read(io::IStream& in) {
  std::int32_t version = 0;
  io::read_int32(in, version);
  std::shared_ptr<DropProductController> controller;
  in >> controller >> plant_ >> product_;
  controller_ = std::move(controller);
  math::Vector2<float> position{0, 0};
  io::read_raw8(in, position);
  io::read_int32(in, grid_object_);
  // By now the other members have been replaced, even when the read failed; just position_ keeps
  // its old value.
  if (in.fail()) return;
  // Saved positions lie on the field; far beyond it (or not numbers) they are damage.
  if (!(std::fabs(position.x()) <= flying_product_max_coordinate &&
        std::fabs(position.y()) <= flying_product_max_coordinate)) {
    in.setstate(io::Stream::failbit);
    return;
  }
  position_ = position;
}

}  // namespace orvan::velmora
