#include "game/objects/drop_product_controller.h"

#include <cstdint>

#include "libs/io/factory.h"
#include "libs/io/stream_primitives.h"

namespace orvan::velmora {

namespace {

constexpr std::int32_t drop_product_version = 0;

Factory<DropProductController> drop_product_factory{DropProductController::factory_name};

}  // namespace

DropProductController::DropProductController() = default;

DropProductController::DropProductController(const math::Point2<int>& from,
                                             const math::Point2<int>& to)
    : position_(math::to_vector2f(from)), target_(to) {
  path_.add(from);
  path_.add(to);
  mover_.set_speed(start_speed);
  mover_.start(false);
}

DropProductController::~DropProductController() = default;

void DropProductController::update(float dt) {
  if (is_finished()) return;
  // Made for reading but never read: no flight, so it lands at once.
  if (path_.empty()) {
    position_ = math::to_vector2f(target_);
    finish();
    return;
  }
  mover_.set_speed(mover_.speed() + dt * acceleration);
  mover_.update(dt);
  position_ = mover_.position();
  // A drop onto its own start is there at once, even in an update without time.
  if (mover_.is_finished() || path_.position(0) == target_) finish();
}

void DropProductController::write(io::OStream& out) const {
  io::write_int32(out, drop_product_version);
  Controller::write(out);
  io::write_raw8(out, target_);
}

void DropProductController::read(io::IStream& in) {
  std::int32_t version = 0;
  io::read_int32(in, version);
  Controller::read(in);
  io::read_raw8(in, target_);
  position_ = math::to_vector2f(target_);
  finish();
}

}  // namespace orvan::velmora
