// The farm's record in a saved game. What comes from the location's file
// (storage levels, marks, ridge properties, static obstacles, the dynamic
// obstacles' names, the well's item names, the prize table) is read again
// from it after the record.
#include <algorithm>
#include <cmath>
#include <list>
#include <map>
#include <set>
#include <memory>
#include <string>
#include <vector>

#include "game/objects/altar.h"
#include "game/objects/bouquet_data.h"
#include "game/objects/bug.h"
#include "game/objects/bug_arriver.h"
#include "game/objects/bug_farm_world.h"
#include "game/objects/clock.h"
#include "game/objects/dropped_item.h"
#include "game/objects/horn.h"
#include "game/objects/neptun.h"
#include "game/objects/owl.h"
#include "game/objects/quest_item.h"
#include "game/objects/vegetation.h"
#include "game/world/farm.h"
#include "game/world/record_checks.h"
#include "libs/config/xml_document.h"
#include "libs/core/text_conversion.h"
#include "libs/io/container_io.h"
#include "libs/io/istream.h"
#include "libs/io/ostream.h"
#include "libs/io/refs_io.h"
#include "libs/io/stream_primitives.h"

namespace orvan::velmora {

namespace {

constexpr std::int32_t farm_record_version = 4;

// Records of parts the farm does not hold yet, written as their empty
// forms so the record keeps its layout, and read past on loading.
constexpr std::int32_t bug_arriver_record_version = 2;
constexpr std::int32_t wave_record_version = 2;

void farm_record_fail(io::IStream& in) { in.setstate(io::Stream::failbit); }

// A count of records that each take at least one byte.
bool read_list_count(io::IStream& in, std::int32_t& count) {
  io::read_int32(in, count);
  if (in.fail()) return false;
  if (count < 0 || in.refuse_excess(static_cast<std::uint64_t>(count))) {
    farm_record_fail(in);
    return false;
  }
  return true;
}

// The waves' record when the farm has no arriver (never after construction).
void write_empty_bug_arriver(io::OStream& out) {
  io::write_int32(out, bug_arriver_record_version);
  io::write_int32(out, wave_record_version);
  io::write_int32(out, std::int32_t{0});  // no groups
  out << std::string();                     // the wave's key
  io::write_int32(out, std::int32_t{0});  // next index
  out << std::string();                     // the current key
  io::write_int32(out, std::int32_t{0});  // groups done
  io::write_int32(out, std::int32_t{0});  // current index
}

// The well control's record: version, name, delay, fill time, capacity,
// pail height, delay left, filled.
void skip_well_control(io::IStream& in) {
  std::int32_t version = 0;
  io::read_int32(in, version);
  std::string name;
  in >> name;
  std::int32_t numbers[4] = {};
  for (std::int32_t& number : numbers) io::read_int32(in, number);
  float delay_left = 0;
  float filled = 0;
  io::read_int32(in, delay_left);
  io::read_int32(in, filled);
}

template <class Item>
void write_numbered_items(io::OStream& out, const std::map<std::int32_t, std::shared_ptr<Item>>& items) {
  io::write_container(out, items, [](io::OStream& s, const auto& entry) {
    io::write_int32(s, entry.first);
    io::write_shared(s, entry.second);
  });
}

template <class Item>
void read_numbered_items(io::IStream& in, std::map<std::int32_t, std::shared_ptr<Item>>& items) {
  io::read_map(in, items, [](io::IStream& s, std::int32_t& id) { io::read_int32(s, id); },
               [](io::IStream& s, std::shared_ptr<Item>& item) {
                 io::read_shared(s, item);
                 // A reference to an object of another kind is damage.
                 if (!s.fail() && !item) s.setstate(io::Stream::failbit);
               });
}

template <class Record>
void write_record_list(io::OStream& out, const std::list<std::shared_ptr<Record>>& records) {
  std::int32_t count = 0;
  for (const auto& record : records) count += record ? 1 : 0;
  io::write_int32(out, count);
  for (const auto& record : records)
    if (record) record->write(out);
}

template <class Record, class Make>
void read_record_list(io::IStream& in, std::list<std::shared_ptr<Record>>& records, Make make) {
  records.clear();
  std::int32_t count = 0;
  if (!read_list_count(in, count)) return;
  for (std::int32_t i = 0; i < count; ++i) {
    std::shared_ptr<Record> record = make();
    record->read(in);
    if (in.fail()) return;
    records.push_back(std::move(record));
  }
}

std::string farm_record_attribute_text(const tandel::xml::Node& node, const char* name) {
  const tandel::xml::Attribute* attribute = node.find_attribute(name);
  return attribute ? to_narrow_string(attribute->value()) : std::string();
}

}  // namespace

void Farm::write(io::OStream& out) const {
  io::write_int32(out, farm_record_version);
  out << location_name_;
  out << day_length_ << min_day_length_ << max_day_length_ << day_length_step_ << time_left_;
  out << spare_counter_1_ << spare_counter_2_;
  way_map_.write(out);
  io::write_container(out, bouquets_, [](io::OStream& s, const std::shared_ptr<BouquetData>& order) {
    if (order) {
      order->write(s);
    } else {
      BouquetData().write(s);
    }
  });
  io::write_int32(out, next_bouquet_);
  if (bug_arriver_) {
    write_bug_arriver(out, *bug_arriver_);
  } else {
    write_empty_bug_arriver(out);
  }
  write_inventory(out, inventory_);
  write_controller_list(out, controllers_);
  io::write_container(out, flying_products_,
                      [](io::OStream& s, const FlyingProduct& product) { product.write(s); });
  water_storage_.write(out);
  product_storage_.write(out);
  // The owl, then the altar, the neptun, the horn and the clock.
  write_owl(out, *owl_);
  for (PowerUpObject* power_up : power_ups()) write_power_up_object(out, *power_up);
  out << bug_time_k_;
  write_numbered_items(out, quest_items_);
  write_numbered_items(out, prizes_);
  out << weather_chosen_;
  io::write_int32(out, static_cast<std::uint32_t>(weather_));
  out << buy_vegetation_set_;
  out << buy_well_enabled_ << buy_water_enabled_ << manual_work_enabled_;
  auto_bouquet_->write(out);
  marks_.write(out);
  out << owned_products_;
  out << (well_control_ != nullptr);
  if (well_control_) well_control_->write(out);
  out << well_level_;
  write_record_list(out, bugs_);
  write_record_list(out, obstacles_);
  write_record_list(out, ridges_);
  write_record_list(out, ridges_for_sale_);
  write_record_list(out, spare_ridges_);
  out << days_finished_;
  out << combo_timer_ << combo_time_ << combo_count_;
}

void Farm::read(io::IStream& in) {
  std::int32_t version = 0;
  io::read_int32(in, version);
  if (in.fail()) return;
  // A newer farm is refused, not read as the newest known.
  if (version < 0 || version > farm_record_version) return farm_record_fail(in);
  in >> location_name_;
  // The location names the farm's property groups and data file; a farm
  // made for reading has none yet.
  if (!check_name(in, "farm", "location", location_name_, true)) return;
  in >> day_length_ >> min_day_length_ >> max_day_length_ >> day_length_step_ >> time_left_;
  in >> spare_counter_1_ >> spare_counter_2_;
  if (in.fail()) return;
  // Day lengths are seconds of a day on the field.
  for (float value : {day_length_, min_day_length_, max_day_length_, day_length_step_, time_left_})
    if (!check_float(in, "farm", "day length", value, -1.0e7f, 1.0e7f)) return;
  // The thresholds of this location, not of where the game stood.
  auto_bouquet_ = std::make_unique<AutoBouquetLevel>(this, location_name_);
  way_map_.read(in);
  if (in.fail()) return;

  io::read_sequence(in, bouquets_, [](io::IStream& s, std::shared_ptr<BouquetData>& order) {
    order = std::make_shared<BouquetData>();
    order->read(s);
  });
  next_bouquet_ = 0;
  io::read_int32(in, next_bouquet_);
  if (in.fail()) return;
  // The waves of this location, read from its data before the record.
  make_bug_arriver();
  read_bug_arriver(in, *bug_arriver_);
  if (in.fail()) return;

  read_inventory(in, inventory_);
  read_controller_list(in, controllers_);
  if (in.fail()) return;
  io::read_sequence(in, flying_products_,
                    [](io::IStream& s, FlyingProduct& product) { product.read(s); });
  water_storage_.read(in);
  product_storage_.read(in);
  if (in.fail()) return;
  read_owl(in, *owl_);
  for (PowerUpObject* power_up : power_ups()) {
    if (in.fail()) return;
    read_power_up_object(in, *power_up);
  }
  in >> bug_time_k_;
  if (in.fail()) return;
  read_numbered_items(in, quest_items_);
  read_numbered_items(in, prizes_);
  in >> weather_chosen_;
  std::uint32_t weather = 0;
  io::read_int32(in, weather);
  weather_ = static_cast<std::int32_t>(weather);
  io::read_sequence(in, buy_vegetation_set_);
  in >> buy_well_enabled_ >> buy_water_enabled_ >> manual_work_enabled_;
  if (in.fail()) return;
  if (version > 0) auto_bouquet_->read(in);
  marks_.read(in);
  if (in.fail()) return;
  owned_products_.clear();
  if (version > 2) in >> owned_products_;

  bool has_well = false;
  in >> has_well;
  if (in.fail()) return;
  well_control_.reset();
  if (has_well) {
    std::shared_ptr<FarmWell> well = host().make_well ? host().make_well(*this) : nullptr;
    if (well) {
      well->read(in);
      well_control_ = std::move(well);
    } else {
      skip_well_control(in);
    }
  }
  well_level_ = 0;
  in >> well_level_;
  if (in.fail()) return;

  read_record_list(in, bugs_, [this] { return std::make_shared<Bug>(*bug_world_); });
  read_record_list(in, obstacles_, [] { return std::make_shared<Obstacle>(); });
  read_record_list(in, ridges_, [] { return std::make_shared<Ridge>(); });
  read_record_list(in, ridges_for_sale_, [] { return std::make_shared<Ridge>(); });
  read_record_list(in, spare_ridges_, [] { return std::make_shared<Ridge>(); });
  if (in.fail()) return;
  if (version > 1) in >> days_finished_;
  if (version > 3) in >> combo_timer_ >> combo_time_ >> combo_count_;
  if (in.fail()) return;
  // Counters only count up from zero; times are seconds of a day.
  constexpr float longest = 1.0e7f;
  if (!check_range(in, "farm", "next bouquet", next_bouquet_, 0, max_item_count) ||
      !check_range(in, "farm", "weather", weather_, 0, max_item_count) ||
      !check_range(in, "farm", "well level", well_level_, 0, max_item_count) ||
      !check_range(in, "farm", "days finished", days_finished_, 0, max_item_count) ||
      !check_range(in, "farm", "combo count", combo_count_, 0, max_item_count) ||
      !check_float(in, "farm", "combo timer", combo_timer_, -longest, longest) ||
      !check_float(in, "farm", "combo time", combo_time_, 0.0f, longest) ||
      !check_float(in, "farm", "bug time factor", bug_time_k_, 0.0f, longest))
    return;

  for (const auto& ridge : ridges_) {
    ridge->bind_properties(this, &way_map_, location_name_);
    if (auto* plant = dynamic_cast<Vegetation*>(ridge->vegetation().get())) plant->set_ridge(ridge.get());
  }
  for (const auto& ridge : ridges_for_sale_) ridge->bind_properties(this, &way_map_, location_name_);
  for (const auto& ridge : spare_ridges_) ridge->bind_properties(this, &way_map_, location_name_);

  const tandel::xml::Document* document = location_document_();
  const tandel::xml::NodePtr farm = document ? document->find_node("farm") : nullptr;
  if (farm) {
    if (const tandel::xml::Attribute* time = farm->find_attribute("time")) day_length_ = time->to_float();
    // The saved list holds the static obstacles already: an element that
    // matches a saved obstacle is not added a second time.
    std::vector<std::shared_ptr<Obstacle>> unmatched(obstacles_.begin(), obstacles_.end());
    for (const tandel::xml::NodePtr& child : farm->children()) {
      if (child->name() != "obstacle") continue;
      auto obstacle = read_obstacle_node(*child);
      auto same = std::find_if(unmatched.begin(), unmatched.end(), [&](const auto& saved) {
        return saved && saved->equals(*obstacle) && saved->image_name() == obstacle->image_name();
      });
      if (same != unmatched.end()) {
        same->reset();
        continue;
      }
      obstacles_.push_back(obstacle);
      way_map_.mark_rect(obstacle->position(), obstacle->dimensions());
    }
  }
  if (day_length_ < time_left_) day_length_ = time_left_;
  if (farm) {
    for (const tandel::xml::NodePtr& child : farm->children()) {
      if (child->name() == "dynamic_obstacle" && child->find_attribute("name")) {
        const std::string name = farm_record_attribute_text(*child, "name");
        const bool shown = remove_obstacle(name);
        set_dynamic_obstacle(name, read_obstacle_node(*child));
        if (shown) add_obstacle(name);
        if (child->find_attribute("removed")) {
          const std::string removed = farm_record_attribute_text(*child, "removed");
          if (shown) remove_obstacle(name);
          set_dynamic_obstacle(removed, dynamic_obstacles_[name]);
          if (shown) add_obstacle(removed);
          dynamic_obstacles_.erase(name);
        }
      } else if (child->name() == "well_object") {
        if (child->find_attribute("well"))
          well_item_name_ = farm_record_attribute_text(*child, "well");
        if (child->find_attribute("pail")) pail_name_ = farm_record_attribute_text(*child, "pail");
      }
    }
  }
  bind_prize_set();
  bind_random_bouquet_set();
  bind_bouquet_set();
}

}  // namespace orvan::velmora
