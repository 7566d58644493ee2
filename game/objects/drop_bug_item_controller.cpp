/*
 * Moves a quest item along a straight two-point path with growing speed, copying the rounded
 * position into the item on each update until the mover reports the end. The item is shared with
 * its other holders, so they see it move. Reading a saved flight skips the motion and puts the
 * item on its target, already finished.
 */
#include "game/objects/drop_bug_item_controller.h"

#include <cstdint>

#include "game/objects/quest_item.h"
#include "libs/io/factory.h"
#include "libs/io/refs_io.h"
#include "libs/io/stream_primitives.h"

namespace orvan::velmora {

namespace {

constexpr std::int32_t drop_item_version = 0;

Factory<DropBugItemController> drop_item_factory{DropBugItemController::factory_name};

}  // namespace

DropBugItemController::DropBugItemController() = default;

DropBugItemController::DropBugItemController(const math::Point2<int>& from,
                                             const math::Point2<int>& to,
                                             std::shared_ptr<QuestItem> item)
    : position_(from), target_(to), item_(std::move(item)) {
  // Both points must be in the path before the mover is started on it.
  path_.add(from);
  path_.add(to);
  mover_.set_speed(start_speed);
  mover_.start(false);
  if (item_) item_->set_position(from);
}

DropBugItemController::~DropBugItemController() = default;

void DropBugItemController::update(float dt) {
  if (is_finished()) return;
  // Made for reading but never read: no flight, so it lands at once.
  if (path_.empty()) {
    position_ = target_;
    if (item_) item_->set_position(position_);
    finish();
    return;
  }
  // The speed rises before the step, so the first 0.033 s update already runs at 503.3 and covers
  // about 16.6 pixels.
  mover_.set_speed(mover_.speed() + dt * acceleration);
  mover_.update(dt);
  position_ = math::round_to_point(mover_.position());
  if (item_) item_->set_position(position_);
  // A drop onto its own start is there at once, even in an update without time.
  if (mover_.is_finished() || path_.position(0) == target_) finish();
}

void DropBugItemController::write(io::OStream& out) const {
  io::write_int32(out, drop_item_version);
  Controller::write(out);
  io::write_raw8(out, position_);
  io::write_raw8(out, target_);
  io::write_shared(out, item_);
}

void DropBugItemController::read(io::IStream& in) {
  std::int32_t version = 0;
  io::read_int32(in, version);
  Controller::read(in);
  io::read_raw8(in, position_);
  io::read_raw8(in, target_);
  // The fields come in the order write put them out. The saved position is replaced just below,
  // but it still has to be consumed to reach the target and the item.
  io::read_shared(in, item_);
  position_ = target_;
  if (item_) item_->set_position(position_);
  finish();
}

}  // namespace orvan::velmora
