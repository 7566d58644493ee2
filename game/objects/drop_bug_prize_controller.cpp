/*
 * Carries a dropped prize along a two-point path at constant speed, adding the mover's sag to the
 * height, and records each position in the prize's trail. The last update replaces the sagging
 * position with the exact target before the prize sees it. A flight read from a save does not
 * continue: the prize is placed on its target and the controller is finished.
 */
#include "game/objects/drop_bug_prize_controller.h"

#include <cstdint>

#include "game/objects/dropped_item.h"
#include "libs/io/factory.h"
#include "libs/io/refs_io.h"
#include "libs/io/stream_primitives.h"

namespace orvan::velmora {

namespace {

constexpr std::int32_t drop_prize_version = 0;

Factory<DropBugPrizeController> drop_prize_factory{DropBugPrizeController::factory_name};

}  // namespace

DropBugPrizeController::DropBugPrizeController() = default;

DropBugPrizeController::DropBugPrizeController(const math::Point2<int>& from,
                                               const math::Point2<int>& to,
                                               std::shared_ptr<DroppedItem> prize)
    : position_(from), target_(to), prize_(std::move(prize)) {
  path_.add(from);
  path_.add(to);
  mover_.set_speed(speed);
  mover_.start(false);
  // Puts the prize at the start and makes that the first trail point, so a flight of seven updates
  // leaves eight points.
  if (prize_) prize_->add_trail_point(from);
}

DropBugPrizeController::~DropBugPrizeController() = default;

void DropBugPrizeController::update(float dt) {
  if (is_finished()) return;
  // Made for reading but never read: no flight, so it lands at once.
  if (path_.empty()) {
    position_ = target_;
    if (prize_) prize_->set_position(position_);
    finish();
    return;
  }
  mover_.update(dt);
  // The sag changes only the position shown; it is not fed back into the mover, so it cannot delay
  // the landing.
  const math::Vector2<float> at = mover_.position();
  position_ = math::round_to_point(math::Vector2<float>(at.x(), at.y() + mover_.drop()));
  // The sag grows with the flight's length and the tick rate; the prize
  // still lands on the spot the farm reserved for it.
  if (mover_.is_finished()) position_ = target_;
  // Comes after the correction above, so the last trail point is the target itself.
  if (prize_) prize_->add_trail_point(position_);
  if (mover_.is_finished()) finish();
}

void DropBugPrizeController::write(io::OStream& out) const {
  io::write_int32(out, drop_prize_version);
  Controller::write(out);
  io::write_raw8(out, position_);
  io::write_raw8(out, target_);
  io::write_shared(out, prize_);
}

void DropBugPrizeController::read(io::IStream& in) {
  std::int32_t version = 0;
  io::read_int32(in, version);
  Controller::read(in);
  io::read_raw8(in, position_);
  io::read_raw8(in, target_);
  io::read_shared(in, prize_);
  position_ = target_;
  // Sets the position without a trail point, as no flight was seen.
  if (prize_) prize_->set_position(position_);
  finish();
}

}  // namespace orvan::velmora
