/*
 * Keeps a ridge's rectangle, its obstacle and the cells it blocks in step, and ties them to an
 * editable property group. The ridge stores its centre, while the property group and the obstacle
 * use the top-left corner, so edits are converted on the way in. bind_properties builds a holder
 * whose updaters write back into the ridge, and the setters they call move the blocked area of the
 * way map. Whether the rectangles are shown depends on one editing context shared by all ridges.
 * Saving and loading cover the ridge's own state but not its farm, way map or holder, which come
 * from binding.
 */
#include "game/world/ridge.h"

#include "game/world/obstacle.h"
#include "game/world/record_checks.h"
#include "game/world/way_map.h"
#include "libs/io/istream.h"
#include "libs/io/ostream.h"
#include "libs/io/refs_io.h"
#include "libs/io/stream_primitives.h"

namespace orvan::velmora {

namespace {

struct RidgeEditing {
  std::string location;
  bool farm_shop_active = false;
  bool game_screen_active = false;
};

RidgeEditing& editing() {
  // Being local to the function, the context is built on first use, so the setters work however
  // early they are called.
  static RidgeEditing context;
  return context;
}

}  // namespace

void set_ridge_edit_location(const std::string& location) { editing().location = location; }
void set_farm_shop_active(bool active) { editing().farm_shop_active = active; }
void set_game_screen_active(bool active) { editing().game_screen_active = active; }

RidgeRectangleHolder::RidgeRectangleHolder(const std::string& path,
                                           const math::Point2<int>& position,
                                           const math::Dimensions2<int>& dimensions,
                                           std::string location)
    : tandel::RectanglePropertyHolder(path, position, dimensions, true),
      location_(std::move(location)) {}

bool RidgeRectangleHolder::is_shown() {
  const RidgeEditing& context = editing();
  // Only ridges of the location being edited are shown, and only while the game screen or the farm
  // shop is active.
  return context.location == location_ && (context.game_screen_active || context.farm_shop_active);
}

Ridge::Ridge() = default;

// The obstacle may be null here; bind_properties or read supplies one before the property updaters
// need it.
Ridge::Ridge(const math::Point2<int>& position, const math::Dimensions2<int>& dimensions,
             std::shared_ptr<Obstacle> obstacle, std::string path)
    : position_(position),
      dimensions_(dimensions),
      obstacle_(std::move(obstacle)),
      path_(std::move(path)) {}

// The holder's updaters capture this ridge, so it is let go before the members they write to are
// destroyed.
Ridge::~Ridge() { holder_.reset(); }

void Ridge::bind_properties(Farm* farm, WayMap* grid, const std::string& location) {
  farm_ = farm;
  grid_ = grid;
  // The updaters below use the obstacle without testing it, so it has to exist before they are
  // made.
  if (!obstacle_) obstacle_ = std::make_shared<Obstacle>();
  // The assignment further down would release the old holder only after the new one is built;
  // dropping it here keeps the ridge from holding two for the same path.
  holder_.reset();
  // The group's "position" is the top-left corner: a ridge whose group is
  // new (a group the property files do not hold) stays where it was.
  const math::Point2<int> top_left = this->top_left();
  holder_ = std::make_shared<RidgeRectangleHolder>(path_, top_left, dimensions_, location);
  using properties::make_property_value_updater;
  // The updater's argument is a corner and must go through set_top_left_; stored directly in
  // position_ it would shift the ridge by half its size.
  holder_->value_position(
      "position", top_left,
      make_property_value_updater<const math::Point2<int>&>(
          [this](const math::Point2<int>& top_left) { set_top_left_(top_left); }));
  holder_->value_dimensions(
      "dimensions", dimensions_,
      make_property_value_updater<const math::Dimensions2<int>&>(
          [this](const math::Dimensions2<int>& size) { set_size_(size); }));
  holder_->value("image", obstacle_->image_name(),
                 make_property_value_updater<const std::string&>(
                     [this](const std::string& name) { obstacle_->set_image_name(name); }));
  holder_->value_position("image_offset", math::Point2<int>(0, 0),
                          make_property_value_updater<const math::Point2<int>&>(
                              [this](const math::Point2<int>& offset) {
                                obstacle_->set_image_offset(offset);
                              }));
  holder_->value("veg_name", veg_name_,
                 make_property_value_updater<const std::string&>(
                     [this](const std::string& name) { veg_name_ = name; }));
}

math::Point2<int> Ridge::top_left() const {
  // Halves are rounded down: centre (100, 50) with size 33x20 gives the corner (84, 40).
  // set_top_left_ adds the same halves, 16 and 10, and so returns to the same centre.
  return math::Point2<int>(position_.x() - dimensions_.width() / 2,
                           position_.y() - dimensions_.height() / 2);
}

void Ridge::set_top_left_(const math::Point2<int>& top_left) {
  position_ = math::Point2<int>(top_left.x() + dimensions_.width() / 2,
                                top_left.y() + dimensions_.height() / 2);
  const bool blocks = installed_ && grid_;
  // The old area has to be unmarked while the obstacle still has its old position; afterwards its
  // cells could no longer be found and would stay blocked. A ridge that is not installed, or has
  // no way map, marks nothing.
  if (blocks) grid_->unmark_rect(obstacle_->position(), obstacle_->dimensions());
  obstacle_->set_position(top_left);
  if (blocks) grid_->mark_rect(obstacle_->position(), obstacle_->dimensions());
}

void Ridge::set_size_(const math::Dimensions2<int>& size) {
  // The corner is worked out from the old size, so it must be taken before dimensions_ changes.
  // Resizing keeps it fixed and moves the centre: from corner (84, 40), a change from 33x20 to
  // 51x20 moves the centre from (100, 50) to (109, 50).
  const math::Point2<int> corner = top_left();
  dimensions_ = size;
  position_ = math::Point2<int>(corner.x() + size.width() / 2, corner.y() + size.height() / 2);
  const bool blocks = installed_ && grid_;
  if (blocks) grid_->unmark_rect(obstacle_->position(), obstacle_->dimensions());
  obstacle_->set_dimensions(size);
  if (blocks) grid_->mark_rect(obstacle_->position(), obstacle_->dimensions());
}

void Ridge::clear_vegetation() {
  if (!vegetation_) return;
  // The mark has to come first, as the reset drops the ridge's pointer to the vegetation.
  vegetation_->mark_used();
  vegetation_.reset();
}

void Ridge::write(io::OStream& out) const {
  // The version leads the record, and read accepts only 0. The fields after it must keep the order
  // in which read takes them.
  out << std::int32_t{0};
  io::write_raw8(out, position_);
  io::write_raw8(out, dimensions_);
  out << installed_ << path_;
  io::write_shared(out, vegetation_);
  out << veg_name_;
  if (obstacle_) {
    obstacle_->write(out);
  } else {
    // read expects an obstacle every time, so a ridge without one writes a default; leaving it out
    // would make read take the bytes that follow for an obstacle.
    Obstacle().write(out);
  }
}

void Ridge::read(io::IStream& in) {
  std::int32_t version = 0;
  in >> version;
  io::read_raw8(in, position_);
  io::read_raw8(in, dimensions_);
  in >> installed_ >> path_;
  // After an early end some of these fields may not have been read, so they are not judged.
  if (in.fail()) return;
  // The rectangle and its top-left corner (the obstacle's place) are both
  // places on the field; the path names the ridge's property group.
  const std::int64_t left = std::int64_t{position_.x()} - dimensions_.width() / 2;
  // The coordinate is widened before the subtraction because nothing has been checked yet: x =
  // -2147483648 with width 10 gives -2147483653, which does not fit in 32 bits.
  const std::int64_t top = std::int64_t{position_.y()} - dimensions_.height() / 2;
  // The checks stop at the first refusal, so the report names one field. The ridge then keeps the
  // values read so far, and the caller learns of the refusal from the failed stream.
  if (!check_range(in, "ridge", "version", version, 0, 0) ||
      !check_coordinate(in, "ridge", "x", position_.x()) ||
      !check_coordinate(in, "ridge", "y", position_.y()) ||
      !check_range(in, "ridge", "width", dimensions_.width(), 0, max_field_coordinate) ||
      !check_range(in, "ridge", "height", dimensions_.height(), 0, max_field_coordinate) ||
      !check_coordinate(in, "ridge", "left", left) || !check_coordinate(in, "ridge", "top", top) ||
      !check_group_path(in, "ridge", "path", path_))
    return;
  io::read_shared(in, vegetation_);
  in >> veg_name_;
  // Reading into a new obstacle leaves one that was handed to the constructor, and may be shared,
  // unchanged.
  obstacle_ = std::make_shared<Obstacle>();
  obstacle_->read(in);
}

}  // namespace orvan::velmora
