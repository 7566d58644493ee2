/*
 * Keeps a pail that fills with time and is emptied into the farm's water storage by a click.
 * update() first runs down the delay, then raises the filled seconds, and available_units() turns
 * their share of the fill time into whole units. on_event() follows the cursor and calls use(),
 * which hands out the units, empties the pail and starts the delay again. Each change of the
 * filled time is passed on to the indicator that draws the pail. write() and read() carry the same
 * fields in the same order.
 */
#include "game/controls/well_control.h"

#include <algorithm>
#include <cmath>

#include "framework/graphics/memory_image.h"
#include "game/objects/inventory_manager.h"
#include "game/objects/water.h"
#include "game/world/change_capacity_object.h"
#include "game/world/farm.h"
#include "game/world/game.h"
#include "game/world/game_utilities.h"
#include "game/world/obstacle.h"
#include "game/world/user.h"
#include "libs/io/istream.h"
#include "libs/io/ostream.h"
#include "libs/io/stream_primitives.h"
#include "platform/random.h"
#include "tandel/skin/named_sound.h"
#include "tandel/skin/skin.h"

namespace orvan::velmora {
namespace {

constexpr std::int32_t well_record_version = 0;

}  // namespace

WellControl::WellControl(Farm& farm, const std::string& name, int delay, int fill_time,
                         int water_capacity, int pail_height)
    : farm_(&farm),
      name_(name),
      delay_(delay),
      fill_time_(fill_time),
      water_capacity_(water_capacity),
      pail_height_(pail_height) {
  build_indicator_();
}

WellControl::WellControl(Farm& farm) : farm_(&farm) {}

WellControl::~WellControl() {
  // The finger cursor belongs to the widget and would stay on after a hovered well is gone.
  if (hovered_) widget()->ShowFinger(false);
}

// Needs name_ and pail_height_ to be set, since the images are looked up under the name; read()
// therefore calls it last.
void WellControl::build_indicator_() {
  tandel::Skin& skin = *tandel::Skin::instance();
  const std::string root = "root/" + name_;
  Quib::MemoryImage* pail = skin.image(root + "/pail");
  Quib::MemoryImage* water = skin.image(root + "/water");
  Quib::MemoryImage* mask = skin.image(root + "/mask");
  indicator_ = std::make_shared<ChangeCapacityObject>(pail, water, mask, pail_height_);
  set_hit_mask(pail);
  update_indicator_();
}

void WellControl::update_indicator_() {
  if (!indicator_) return;
  // A fill time of 0 counts as always full rather than dividing by zero.
  indicator_->set_progress(fill_time_ > 0 ? filled_ / static_cast<float>(fill_time_) : 1.0f);
}

int WellControl::available_units() const {
  const float fraction = fill_time_ > 0 ? filled_ / static_cast<float>(fill_time_) : 1.0f;
  // Adding 0.5 before the cut rounds to the nearest unit. With a capacity of 5 and 5 of 10 seconds
  // filled, 5 * 0.5 + 0.5 is 3.0, so 3 units; the first unit appears after 1 second.
  return static_cast<int>(static_cast<float>(water_capacity_) * fraction + 0.5f);
}

void WellControl::update(float dt) {
  if (indicator_) indicator_->set_position(position());
  // A step does one or the other: what is left of the step that ends the delay is not added to the
  // filling. With 0.1 s of delay left, a step of 0.5 s leaves the delay at -0.4 and the filling
  // starts with the next step.
  if (delay_left_ > 0.0f) {
    delay_left_ -= dt;
  } else {
    filled_ = std::min(filled_ + dt, static_cast<float>(fill_time_));
  }
  update_indicator_();
}

void WellControl::refill() {
  filled_ = static_cast<float>(fill_time_);
  delay_left_ = 0.0f;
  update_indicator_();
}

int WellControl::draw_priority() const { return position().y() + 50; }

void WellControl::draw(Quib::Graphics& g) {
  if (indicator_) indicator_->draw(g);
}

void WellControl::set_hovered_(bool hovered) {
  // The widget is told about changes alone, so moving the cursor within the pail does not repeat
  // the call.
  if (hovered == hovered_) return;
  hovered_ = hovered;
  widget()->ShowFinger(hovered);
}

tandel::EventInterest WellControl::accepts_event(const tandel::events::Event& event) {
  return dynamic_cast<const tandel::SelectPressEvent*>(&event) != nullptr ||
         dynamic_cast<const tandel::CursorEvent*>(&event) != nullptr;
}

tandel::EventTaken WellControl::on_event(const tandel::events::Event& event) {
  if (event.taken_by() != nullptr) return false;
  const auto* cursor = dynamic_cast<const tandel::CursorEvent*>(&event);
  if (cursor == nullptr) return false;
  const bool on_pail = contains(cursor->position()) || on_well_(cursor->position());
  set_hovered_(on_pail && available_units() > 0);
  // Reached after the cursor check, so a press acts on the position it carries. The answer stays
  // false even after a use, which leaves the event untaken for others.
  if (on_pail && dynamic_cast<const tandel::SelectPressEvent*>(&event) != nullptr) (void)use();
  return false;
}

bool WellControl::on_well_(const math::Point2<int>& point) const {
  // The well standing with this pail: the farm's well item names both.
  Game* game = farm_->game();
  if (game == nullptr) return false;
  const WellItem probe;
  InventoryGroup* wells = game->inventory_for(probe).find_group(probe.group());
  if (wells == nullptr) return false;
  for (const auto& [name, items] : wells->items())
    for (const InventoryItemPtr& item : items) {
      const auto* well = dynamic_cast<const WellItem*>(item.get());
      // The item's name is also the key of its obstacle on the farm, while pail() ties the item to
      // this control. Both must match before the picture is tested.
      if (well == nullptr || well->pail() != name_ || !farm_->has_dynamic_obstacle(name)) continue;
      const std::shared_ptr<Obstacle>& picture = farm_->dynamic_obstacle(name);
      if (picture &&
          picture_covers(picture->image(), picture->position() + picture->image_offset(), point))
        return true;
    }
  return false;
}

// Gives the smaller of the units held and the room left, and returns that number. A use that gives
// anything empties the pail whole: with 5 units held and room for 2, it returns 2 and the other 3
// are lost.
int WellControl::use() {
  int units = available_units();
  if (units <= 0) return 0;
  Game* game = farm_->game();
  if (game == nullptr) return 0;
  const Water water;
  // May be zero or below when the storage is at or over its capacity; the check after the minimum
  // covers both.
  const int free = farm_->water_capacity() - game->inventory_for(water).count_of(water);
  units = std::min(units, free);
  // A full water storage gives nothing and keeps the well full.
  if (units <= 0) return 0;
  const math::Point2<int> at = indicator_ ? indicator_->position() : position();
  const int width = indicator_ ? indicator_->size().width() : dimensions().width();
  for (int i = 0; i < units; ++i) {
    if (InventoryItemPtr item = game->item_creator().create(water.name())) game->add_item(item);
    // The effects spread from the middle of the pail: the first has offset 0, the third lies 2
    // pixels off to a random side, with x and y shifted alike.
    const int sign = (platform::rand() % 2 == 1) ? -1 : 1;
    farm_->show_water_effect_2({static_cast<float>(at.x() + width / 2 + i * sign),
                                static_cast<float>(at.y() + i * sign)});
  }
  filled_ = 0.0f;
  delay_left_ = static_cast<float>(delay_);
  update_indicator_();
  farm_->water_storage().update_fill();
  (void)tandel::play_named_sound("data/sounds/well_use", false);
  // The well's lesson is learnt: later days need not point the well out.
  if (User* user = Farm::profile()) user->add_shown_hint("well_tt");
  game->events().raise_water_dropped(units, at);
  return units;
}

// The order here is the record's format, and read() must follow it step by step.
void WellControl::write(io::OStream& out) const {
  io::write_int32(out, well_record_version);
  out << name_;
  for (std::int32_t value : {delay_, fill_time_, water_capacity_, pail_height_})
    io::write_int32(out, value);
  io::write_int32(out, delay_left_);
  io::write_int32(out, filled_);
}

void WellControl::read(io::IStream& in) {
  std::int32_t version = 0;
  io::read_int32(in, version);
  io::read_string(in, name_);
  for (std::int32_t* value : {&delay_, &fill_time_, &water_capacity_, &pail_height_})
    io::read_int32(in, *value);
  io::read_int32(in, delay_left_);
  io::read_int32(in, filled_);
  // Fields read before the failure keep their new values, but no images are looked up under a name
  // that may be incomplete.
  if (in.fail()) return;
  build_indicator_();
}

}  // namespace orvan::velmora
