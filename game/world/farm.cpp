/*
 * Builds a farm's field from its location's document and property groups, and keeps the named
 * obstacles that are shown and hidden during play. The one-argument constructor wires the parts
 * together without a location; the other delegates to it and then runs load_location, which
 * empties the field and fills it again. The storages and marks reach back into the farm through
 * callbacks. The obstacle list and the way map change together: a rectangle marked for an obstacle
 * is unmarked when that obstacle is removed.
 */
#include "game/world/farm.h"

#include <algorithm>
#include <stdexcept>

#include "game/economy/quest_contract.h"
#include "game/economy/weather.h"
#include "game/objects/altar.h"
#include "game/objects/clock.h"
#include "game/objects/horn.h"
#include "game/objects/neptun.h"
#include "game/objects/owl.h"
#include "game/objects/bug.h"
#include "game/objects/bug_arriver.h"
#include "game/objects/bug_farm_world.h"
#include "game/objects/drop_product_controller.h"
#include "game/objects/product.h"
#include "game/objects/vegetation.h"
#include "game/objects/water.h"
#include "game/world/farm_arriver_field.h"
#include "game/world/farm_helper_field.h"
#include "game/world/game.h"
#include "game/world/game_utilities.h"
#include "libs/config/xml_document.h"
#include "libs/core/text_conversion.h"
#include "libs/properties/tandel_property_holder.h"
#include "platform/warning.h"
#include "tandel/skin/named_sound.h"

namespace orvan::velmora {

namespace {

// A function-local static is built on first call, so it is ready whatever order other statics are
// initialised in. All farms share it.
Farm::LocationDocuments& location_documents() {
  static Farm::LocationDocuments documents;
  return documents;
}

// An absent attribute and an empty one look the same here; callers that must tell them apart test
// find_attribute first.
std::string attribute_text(const tandel::xml::Node& node, const char* name) {
  const tandel::xml::Attribute* attribute = node.find_attribute(name);
  return attribute ? to_narrow_string(attribute->value()) : std::string();
}

// A plant's thrown product flies on the farm's controllers and lies among
// its flying products.
void keep_shot(Farm& farm, const ShotProduct& shot) {
  farm.controllers().push_back(shot.controller);
  // A shot may come without a plant; the product is then kept with a null one.
  farm.add_flying_product(FlyingProduct(shot.grid_id, shot.controller, shot.product,
                                        shot.plant ? shot.plant->shared_self() : nullptr));
}

std::vector<int> attribute_numbers(const tandel::xml::Node& node, const char* name) {
  std::vector<int> numbers;
  parse_int_words(numbers, attribute_text(node, name));
  return numbers;
}

}  // namespace

std::shared_ptr<Obstacle> read_obstacle_node(const tandel::xml::Node& node) {
  math::Point2<int> position(0, 0);
  math::Dimensions2<int> dimensions(0, 0);
  // With only one of the two attributes present, both values stay zero. A position of 120 and 80
  // with dimensions holding just 50 gives a 50 x 0 rectangle at 120, 80.
  if (node.find_attribute("position") && node.find_attribute("dimensions")) {
    const std::vector<int> p = attribute_numbers(node, "position");
    const std::vector<int> d = attribute_numbers(node, "dimensions");
    // Fewer than two numbers read as 0.
    position = math::Point2<int>(p.size() > 0 ? p[0] : 0, p.size() > 1 ? p[1] : 0);
    dimensions = math::Dimensions2<int>(d.size() > 0 ? d[0] : 0, d.size() > 1 ? d[1] : 0);
  }
  // Stricter than the position: a third number discards the whole offset instead of being ignored,
  // so 4, 6, 1 gives 0, 0.
  const std::vector<int> offset = attribute_numbers(node, "image_offset");
  auto obstacle = std::make_shared<Obstacle>(
      position, dimensions, attribute_text(node, "image"),
      offset.size() == 2 ? math::Point2<int>(offset[0], offset[1]) : math::Point2<int>(0, 0));
  if (const tandel::xml::Attribute* priority = node.find_attribute("draw_priority_offset"))
    obstacle->set_priority_offset(priority->to_int());
  return obstacle;
}

// Farms that already exist see the new source too, because location_document_ asks it afresh on
// each call.
void Farm::set_location_documents(LocationDocuments documents) {
  location_documents() = std::move(documents);
}

// The callbacks capture this, so the field must not outlive the farm. They are made in the
// constructor's initialiser list, before dynamic_obstacles_ exists, so a storage must not call
// them while it is being constructed.
StorageField Farm::storage_field_(bool water) {
  StorageField field;
  field.add_obstacle = [this](const std::string& name) { add_obstacle(name); };
  field.remove_obstacle = [this](const std::string& name) { return remove_obstacle(name); };
  field.notify_inventory = [this] { inventory_.notify_changed(); };
  field.location_document = [this] { return location_document_(); };
  if (water) {
    field.item_count = [this] { return inventory_.count_of(Water()); };
    field.discard = [this](int count) {
      inventory_.take(Water(), count);
      inventory_.sweep();
    };
  } else {
    field.item_count = [this] { return products_in_box(); };
    field.discard = [this](int count) {
      InventoryGroup* products = inventory_.find_group("product");
      if (!products) return;
      for (const auto& [name, items] : products->items()) {
        for (const InventoryItemPtr& item : items) {
          // The break leaves only the inner loop; later kinds then stop at their first item.
          // Discarding 3 when the first kind has 2 unused items marks both, then one of the next
          // kind. Used and null items don't reduce the count, and a count above the stock marks
          // whatever there is.
          if (count <= 0) break;
          if (item && !item->is_used()) {
            item->mark_used();
            --count;
          }
        }
      }
      // Runs after both loops, so the sweep never happens while the group is being walked.
      inventory_.sweep();
    };
  }
  return field;
}

// Members are initialised in the order the class declares them, not the order written here.
// Helpers given *this receive a farm that is still under construction. A null game is allowed for
// in the marks callback and the bouquet level's location.
Farm::Farm(Game* game)
    : game_(game),
      bug_world_(std::make_unique<FarmBugWorld>(*this)),
      arriver_field_(std::make_unique<FarmArriverField>(*this)),
      helper_field_(std::make_unique<FarmHelperField>(*this)),
      inventory_(game),
      water_storage_(storage_field_(true)),
      marks_({&way_map_,
              [this](const std::string& mark) { return game_ && game_->has_mark(mark); },
              [this] { return location_document_(); }},
             "marks_obstacle"),
      product_storage_(storage_field_(false)),
      auto_bouquet_(std::make_unique<AutoBouquetLevel>(
          this, game ? game->current_location() : std::string())),
      bouquet_medal_(std::make_shared<BouqetMedalManager>(game)),
      bug_properties_(std::make_shared<tandel::TandelPropertyHolder>("root/bugs", true)) {
  // Made in the body, when all the members initialised above can already be used through the farm
  // pointer.
  owl_ = std::make_unique<Owl>(this);
  altar_ = std::make_unique<Altar>(this);
  neptun_ = std::make_unique<Neptun>(this);
  horn_ = std::make_unique<Horn>(this);
  clock_ = std::make_unique<Clock>(this);
  // The updater holds the address of combo_time_, and the member's own value is passed as the
  // default.
  bug_properties_->value_float("combo_time", combo_time_,
                               properties::make_value_updater(&combo_time_));
  // Set for Vegetation as a whole, not for one farm. keep_shot is told its farm on each call, so
  // setting it again with every new farm changes nothing.
  Vegetation::set_shot_sink(keep_shot);
  // The arriver reads its location's waves: a farm gets it with its
  // location (load_location) or its record (read), never before.
  bug_world_->set_died_hook([this](const std::vector<std::string>& items,
                                   const math::Point2<int>& at) { on_bug_died(items, at); });
  bug_world_->set_prize_hook([this](float factor, const math::Point2<int>& at, bool forced) {
    drop_items_for_bug(factor, at, forced);
  });
}

Farm::Farm(Game* game, const std::string& location) : Farm(game) {
  // Replaces the level made by the delegated constructor, which used the game's current location;
  // that may differ from this one.
  auto_bouquet_ = std::make_unique<AutoBouquetLevel>(this, location);
  load_location(location);
  inventory_.add_group("product");
  weather_chosen_ = true;
  weather_ = 0;
  marks_.refresh();
  bug_time_k_ = 1.0f;
  // Taken from combo_time_ after the delegated constructor has bound it to its property, so the
  // timer starts from the configured length.
  combo_timer_ = combo_time_;
}

// Defaulted here rather than in the header because the unique_ptr members need their complete
// types to delete them.
Farm::~Farm() = default;

// Looks up by location_name_, so that must be set first. Gives null when no source was set, and
// callers have to cope with that.
const tandel::xml::Document* Farm::location_document_() const {
  return location_documents() ? location_documents()(location_name_) : nullptr;
}

void Farm::load_location(const std::string& location) {
  way_map_.resize(800, 600, 25, 15);
  // Set before anything below asks location_document_, which would otherwise look up the previous
  // location.
  location_name_ = location;
  obstacles_.clear();
  ridges_.clear();
  ridges_for_sale_.clear();
  water_storage_.clear();
  product_storage_.clear();
  spare_counter_1_ = spare_counter_2_ = 0;
  marks_.clear();

  const tandel::xml::Document* document = location_document_();
  const tandel::xml::NodePtr farm = document ? document->find_node("farm") : nullptr;
  if (!farm) {
    platform::Warn("Location " + location + " has no farm in its file: the field keeps its defaults");
  } else {
    // Seeded with the present values, so anything read_day_length leaves alone keeps what the farm
    // had.
    DayLength length{min_day_length_, max_day_length_, day_length_, day_length_step_};
    read_day_length(*farm, length);
    min_day_length_ = length.minimum;
    max_day_length_ = length.maximum;
    day_length_step_ = length.growth;
    day_length_ = length.current;
    // A farm that gives its day timing starts a fresh day.
    if (farm->find_attribute("time") || farm->find_attribute("min_time")) time_left_ = day_length_;
    // Fixed obstacles get their own pass, so they precede the dynamic ones in the list whatever
    // their order in the file.
    for (const tandel::xml::NodePtr& child : farm->children()) {
      if (child->name() != "obstacle") continue;
      auto obstacle = read_obstacle_node(*child);
      obstacles_.push_back(obstacle);
      way_map_.mark_rect(obstacle->position(), obstacle->dimensions());
    }
    bool marks_read = false;
    for (const tandel::xml::NodePtr& child : farm->children()) {
      const std::string& kind = child->name();
      if (kind == "dynamic_obstacle") {
        if (child->find_attribute("name"))
          set_dynamic_obstacle(attribute_text(*child, "name"), read_obstacle_node(*child));
      } else if (kind == "water_storage") {
        water_storage_.load_levels(*child, false);
      } else if (kind == "product_storage") {
        product_storage_.load_levels(*child, false);
      } else if (kind == "buy_vegetation_set") {
        std::vector<std::string> names;
        split_list(names, attribute_text(*child, "vegetations"));
        buy_vegetation_set_.insert(buy_vegetation_set_.end(), names.begin(), names.end());
      } else if (kind == "well_object") {
        if (child->find_attribute("well")) well_item_name_ = attribute_text(*child, "well");
        if (child->find_attribute("pail")) pail_name_ = attribute_text(*child, "pail");
      } else if (kind == "marks_obstacle" && !marks_read) {
        // load_records gets the whole document, not this element, so a second element would only
        // repeat the same read; marks_read prevents that.
        marks_.load_records(*document);
        marks_read = true;
      }
    }
  }
  // These steps also run when the farm node is missing: such a field still gets ridges, three
  // installed by default, and a barrel and a box.
  add_ridges_(location, "at_start", 3, true);
  add_ridges_(location, "not_installed", 0, false);
  bind_prize_set();
  bind_random_bouquet_set();
  bind_bouquet_set();
  make_bug_arriver();
  // Kept after the loop, which loads the storage levels and registers the dynamic obstacles;
  // add_obstacle silently ignores a name that is not registered yet.
  water_storage_.add_barrel();
  product_storage_.add_box();
  load_power_ups();
}

// Ridges are numbered from 1: for "at_start" with a count of 3, the groups end in at_start/ridge_1
// to at_start/ridge_3. A count of zero or less makes none.
void Farm::add_ridges_(const std::string& location, const char* kind, int default_count,
                       bool installed) {
  const std::string group = "root/locations/" + location + "/farm/ridges/" + kind;
  tandel::TandelPropertyHolder holder(group, true);
  const int count = holder.value_int("ridges_count", default_count);
  for (int i = 1; i <= count; ++i) {
    auto obstacle = std::make_shared<Obstacle>(math::Point2<int>(0, 0),
                                               math::Dimensions2<int>(50, 50), "",
                                               math::Point2<int>(0, 0));
    obstacle->set_priority_offset(-10000);
    // Where the location's file does not place it, a ridge's corner is 0, 0.
    auto ridge = std::make_shared<Ridge>(math::Point2<int>(25, 25), math::Dimensions2<int>(50, 50),
                                         obstacle, group + "/ridge_" + std::to_string(i));
    // Must precede mark_rect, since binding may place the ridge elsewhere; the rectangle is then
    // read back from the ridge's obstacle.
    ridge->bind_properties(this, &way_map_, location);
    if (installed) {
      ridges_.push_back(ridge);
      way_map_.mark_rect(ridge->obstacle()->position(), ridge->obstacle()->dimensions());
      ridge->set_installed(true);
    } else {
      // A ridge for sale leaves the way map unmarked.
      ridges_for_sale_.push_back(ridge);
    }
  }
}

void Farm::set_dynamic_obstacle(const std::string& name, std::shared_ptr<Obstacle> obstacle) {
  // The old obstacle must be hidden before its entry is overwritten: remove_obstacle finds it
  // through the entry and unmarks its old rectangle. A hidden obstacle stays hidden after the
  // change.
  const bool shown = remove_obstacle(name);
  dynamic_obstacles_[name] = std::move(obstacle);
  if (shown) add_obstacle(name);
}

void Farm::add_obstacle(const std::string& name) {
  // Removing first keeps a repeated call from listing and marking the same obstacle twice.
  remove_obstacle(name);
  auto found = dynamic_obstacles_.find(name);
  if (found == dynamic_obstacles_.end() || !found->second) return;
  obstacles_.push_back(found->second);
  way_map_.mark_rect(found->second->position(), found->second->dimensions());
}

// Matches by equals, not by pointer, so the first listed obstacle equal to the registered one
// goes. The registration stays, and add_obstacle can show it again. False means the name is
// unknown or nothing equal was on the field.
bool Farm::remove_obstacle(const std::string& name) {
  auto found = dynamic_obstacles_.find(name);
  if (found == dynamic_obstacles_.end() || !found->second) return false;
  for (auto it = obstacles_.begin(); it != obstacles_.end(); ++it) {
    if (*it && (*it)->equals(*found->second)) {
      way_map_.unmark_rect((*it)->position(), (*it)->dimensions());
      // Erasing invalidates the iterator, so the rectangle is unmarked before and the loop is left
      // right after.
      obstacles_.erase(it);
      return true;
    }
  }
  return false;
}

// The reference points into the registry: registering the name again changes what it shows, so
// copy the pointer to keep the old obstacle.
const std::shared_ptr<Obstacle>& Farm::dynamic_obstacle(const std::string& name) const {
  auto found = dynamic_obstacles_.find(name);
  if (found == dynamic_obstacles_.end())
    throw std::out_of_range("Unknown dynamic obstacle: " + name);
  return found->second;
}

}  // namespace orvan::velmora
