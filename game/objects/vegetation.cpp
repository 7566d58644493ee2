/*
 * Runs a plant's life on its ridge, from a definition loaded by name to its drawing and saving.
 * set_name() loads the definition, start_day() fills life and water, and advance() then drains the
 * water, starts products and reports thirst, wilting or drying out. Water at exactly 0 doubles as
 * a signal: pour() sets it, and the next advance() draws a new amount and reports the watering.
 * These steps don't change the plant's kind themselves; they leave a pending name that
 * take_upgrade() or take_degrade() hands out once.
 */
#include "game/objects/vegetation.h"

#include <cmath>
#include <limits>

#include "framework/graphics/graphics.h"
#include "framework/graphics/memory_image.h"
#include "game/economy/medal_manager.h"
#include "game/economy/weather.h"
#include "game/objects/drop_product_controller.h"
#include "game/objects/item_resources.h"
#include "game/objects/product.h"
#include "game/objects/water.h"
#include "game/world/balance_tables.h"
#include "game/world/farm.h"
#include "game/world/game.h"
#include "game/world/game_utilities.h"
#include "game/world/obstacle.h"
#include "game/world/ridge.h"
#include "libs/config/config_value.h"
#include "libs/io/factory.h"
#include "libs/io/stream_primitives.h"
#include "libs/properties/tandel_property_holder.h"
#include "platform/random.h"
#include "tandel/skin/named_sound.h"

namespace orvan::velmora {

namespace {

constexpr std::int32_t vegetation_version = 1;
constexpr const char* fast_upgrade_key = "options/@debug_fast_upgrade";
constexpr const char* pour_sound = "data/sounds/vegetation_pour";
// How far a shot product may land, and how often a landing cell is tried.
constexpr int shot_reach = 200;
constexpr int shot_tries = 20;

Factory<Vegetation> vegetation_factory{Vegetation::factory_name};

// This and the two functions below keep their callback in a function-local static, built at first
// use, so a setter called from another file's static initialiser still finds it constructed.
Vegetation::ShotSink& shot_sink() {
  static Vegetation::ShotSink sink;
  return sink;
}

Vegetation::HintShown& hint_shown() {
  static Vegetation::HintShown check;
  return check;
}

VegetationProductsMaker& products_maker() {
  static VegetationProductsMaker maker;
  return maker;
}

// trunc(value + 0.5) held inside the int range.
int round_half_up(float value) {
  // The cut is towards zero: 4.5 gives 5 and 2.4 gives 2, but -1 becomes -0.5 and then 0. The
  // negated tests also catch NaN, which fails the first comparison and returns the int minimum, so
  // the cast never sees a value outside the int range.
  const double v = static_cast<double>(value) + 0.5;
  if (!(v > std::numeric_limits<int>::min())) return std::numeric_limits<int>::min();
  if (!(v < std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
  return static_cast<int>(v);
}

// A draw in [0, range) that always uses one value of the generator.
int random_below(int range) { return platform::rand() % (range > 0 ? range : 1); }

}  // namespace

void set_vegetation_products_maker(VegetationProductsMaker maker) {
  products_maker() = std::move(maker);
}

std::unique_ptr<VegetationProducts> make_vegetation_products(Vegetation& plant) {
  return products_maker() ? products_maker()(plant) : nullptr;
}

void Vegetation::set_shot_sink(ShotSink sink) { shot_sink() = std::move(sink); }
void Vegetation::set_hint_shown_check(HintShown check) { hint_shown() = std::move(check); }

bool Vegetation::fast_upgrade() {
  static tandel::UserConfigValue<bool> value(fast_upgrade_key, false);
  return value.get();
}

InventoryItemPtr make_plant_item(const std::string& name) {
  auto plant = std::make_shared<Vegetation>();
  plant->set_name(name);
  return plant;
}

// The loop doesn't stop at the first free cell, so the last one found wins and each call uses 40
// random values whatever the grid holds. The right column and bottom row are exclusive: bounds 3
// and 8 allow columns 3 to 7. An empty range gives its first column or row. `out` is left
// untouched when the result is false.
bool pick_landing_cell(const WayMap& grid, const math::Point2<int>& from, int top_row,
                       WayMap::Cell& out) {
  const float x = static_cast<float>(from.x());
  const float y = static_cast<float>(from.y());
  const int left = grid.point_to_cell(x - shot_reach, y).column;
  const int right = grid.point_to_cell(x + shot_reach, y).column;
  const int bottom = grid.point_to_cell(x, y + shot_reach).row;
  bool found = false;
  for (int i = 0; i < shot_tries; ++i) {
    const int column = left + random_below(right - left);
    const int row = top_row + random_below(bottom - top_row);
    if (grid.is_free(column, row)) {
      out = {column, row};
      found = true;
    }
  }
  return found;
}

// The maker receives a plant still under construction: tint_image_ and holder_ are declared after
// products_ and don't exist yet, so it may keep the reference but must not load or draw the plant.
// Without a maker products_ stays null for this plant's whole life, hence the null checks
// throughout.
Vegetation::Vegetation() : products_(make_vegetation_products(*this)) {}

// holder_ is the last member and so is released first, while the fields its bindings write to
// still exist.
Vegetation::~Vegetation() = default;

// Leaves the ridge, the pending names and the degraded and poured-by-player flags alone. With
// water_ at 0, a plant renamed on its ridge gets a fresh amount at its next advance(), which also
// clears degraded_.
void Vegetation::reset_fields_() {
  image_offset_ = {0, 0};
  upgrade_pours_ = -1;
  upgrade_raw_ = -1;
  pours_left_ = -1;
  reserved_int_ = 0;
  upgrade_to_vegetation_.clear();
  degrade_to_vegetation_.clear();
  product_after_upgrade_.clear();
  min_product_delay_ = max_product_delay_ = 0;
  hunger_min_ = hunger_max_ = 0;
  life_max_ = life_ = 0;
  exp_for_pour_ = 1;
  price_sell_ = price_buy_ = 0;
  reserved_text_.clear();
  image_ = pot_image_ = nullptr;
  image_loaded_ = pot_loaded_ = false;
  product_timer_ = water_ = water_full_ = 0;
  dead_ = false;
  product_after_upgrade_pending_ = true;
  thirsty_ = false;
  can_attack_ = true;
}

void Vegetation::set_name(const std::string& name) {
  // The old definition's bindings must not write into the new one.
  holder_.reset();
  reset_fields_();
  if (products_) products_->reset();
  tint_image_.reset();
  name_ = name;
  // -1 means "not counted yet" and lets upgrade_pours_changed_() take the full count from the
  // definition.
  pours_left_ = -1;
  load_definition_();
  life_ = life_max_;
  if (products_) products_->reset_and_reload();
}

// Each property is given an updater on its field, so later changes to the data reach the plant,
// and its current value is stored at once. Also used by read(), so it must not reset saved
// progress such as pours_left_.
void Vegetation::load_definition_() {
  using properties::make_value_updater;
  holder_.reset();
  holder_ = std::make_shared<tandel::TandelPropertyHolder>(definitions_group + name_, true);
  tandel::TandelPropertyHolder& h = *holder_;
  image_offset_ = h.value_offset("image_offset", {0, 0},
                                 make_value_updater<math::Vector2<int>>(&image_offset_));
  upgrade_raw_ = h.value_int("upgrade", -1, make_value_updater<std::int32_t>(&upgrade_raw_, [this] {
                               upgrade_pours_changed_();
                             }));
  // Called directly as well as from the updater, because upgrade_raw_ holds the loaded value only
  // after the assignment above.
  upgrade_pours_changed_();
  upgrade_to_vegetation_ = h.value("upgrade_to_vegetation", "",
                                   make_value_updater<std::string>(&upgrade_to_vegetation_));
  min_product_delay_ =
      h.value_int("min_product_delay", 5, make_value_updater<std::int32_t>(&min_product_delay_));
  max_product_delay_ =
      h.value_int("max_product_delay", 25, make_value_updater<std::int32_t>(&max_product_delay_));
  hunger_min_ = h.value_int("hunger_min", 25, make_value_updater<std::int32_t>(&hunger_min_));
  hunger_max_ = h.value_int("hunger_max", 70, make_value_updater<std::int32_t>(&hunger_max_));
  life_max_ = h.value_float("life", 10.0f, make_value_updater<float>(&life_max_));
  exp_for_pour_ = h.value_int("exp_for_pour", 2, make_value_updater<std::int32_t>(&exp_for_pour_));
  price_sell_ = h.value_int("price_sell", 5, make_value_updater<std::int32_t>(&price_sell_));
  price_buy_ = h.value_int("price_buy", 10, make_value_updater<std::int32_t>(&price_buy_));
  degrade_to_vegetation_ = h.value("degrade_to_vegetation", "",
                                   make_value_updater<std::string>(&degrade_to_vegetation_));
  can_attack_ = h.value_bool("can_attack", true, make_value_updater<bool>(&can_attack_));
  // The property's name is the data's own spelling.
  product_after_upgrade_ = h.value("product_after_upgrate", "",
                                   make_value_updater<std::string>(&product_after_upgrade_));
}

// Scales the count by difficulty: 3 pours at a factor of 1.5 give 4.5, rounded to 5. Progress is
// lowered to the new count but never raised, so 2 pours left stay 2 when the count becomes 5 and
// drop to 1 when it becomes 1. The default of -1 at factor 1 rounds to 0, which pour() never
// counts down, so such a plant doesn't upgrade.
void Vegetation::upgrade_pours_changed_() {
  const DifficultParams* params = difficult_params();
  const float k = params ? params->pour_count_k() : 1.0f;
  upgrade_pours_ = round_half_up(static_cast<float>(upgrade_raw_) * k);
  if (pours_left_ > upgrade_pours_ || pours_left_ == -1) pours_left_ = upgrade_pours_;
}

Farm* Vegetation::farm_() const { return ridge_ ? ridge_->farm() : nullptr; }

Game* Vegetation::game_() const {
  Farm* farm = farm_();
  return farm ? farm->game() : nullptr;
}

float Vegetation::skill_factor_(const std::string& key) const {
  Game* game = game_();
  return game ? game->skills().skill_factor(key) : 1.0f;
}

// `product` picks the product factor, otherwise the hunger factor. A weather kind outside the
// known range counts as 1 and never reaches the table.
float Vegetation::weather_factor_(bool product) const {
  Farm* farm = farm_();
  const Weather* weather = weather_table();
  if (!farm || !weather) return 1.0f;
  const int kind = farm->weather();
  if (kind < weather_normal || kind > weather_rain) return 1.0f;
  return product ? weather->product_factor(kind) : weather->hungry_factor(kind);
}

math::Point2<int> Vegetation::position() const {
  const math::Point2<int> base = ridge_ ? ridge_->position() : math::Point2<int>(0, 0);
  return base + image_offset_;
}

// Checks that the ridge still holds this very plant, since ridge_ is a plain pointer and the ridge
// may hold another by now. The cast matters: Vegetation has two bases, so addresses must be
// compared as the InventoryItem part.
std::shared_ptr<Vegetation> Vegetation::shared_self() const {
  if (!ridge_ || ridge_->vegetation().get() != static_cast<const InventoryItem*>(this))
    return nullptr;
  return std::dynamic_pointer_cast<Vegetation>(ridge_->vegetation());
}

// With the default bounds 5 and 25 and all factors 1, a random_unit() of 0.5 gives 0.5 * 20 + 5 =
// 15. Both bounds are rounded to whole numbers before the draw; the result isn't.
float Vegetation::product_delay() const {
  const float f = skill_factor_("new_product") * skill_factor_("new_product_specific_" + name_);
  const float w = weather_factor_(true);
  const int low = round_half_up(static_cast<float>(min_product_delay_) * f * w);
  const int high = round_half_up(w * (f * static_cast<float>(max_product_delay_)));
  // Bounds near the int limits must not overflow their difference.
  return random_unit() * (static_cast<float>(high) - static_cast<float>(low)) +
         static_cast<float>(low);
}

// water_ and water_full_ must start equal, as thirst and reddening are judged by their ratio.
// Bounds 25 and 70 with a draw of 0.5 give 47.5, so the plant turns thirsty below 23.75.
void Vegetation::reset_hunger() {
  thirsty_ = false;
  const float h = skill_factor_("hungry");
  const float w = weather_factor_(false);
  const int low = round_half_up(static_cast<float>(hunger_min_) * h * w);
  const int high = round_half_up(w * (h * static_cast<float>(hunger_max_)));
  water_ = water_full_ = random_unit() * (static_cast<float>(high) - static_cast<float>(low)) +
                         static_cast<float>(low);
}

void Vegetation::start_day() {
  if (products_) products_->reset_and_reload();
  product_timer_ = product_delay();
  dead_ = false;
  // The skill scales only the current life, so life_ can lie above life_max_ when the factor is
  // over 1.
  life_ = skill_factor_("vegetation_life") * life_max_;
  reset_hunger();
}

void Vegetation::advance(float dt) {
  if (dead_ || !ridge_) return;
  Game* game = game_();
  // The timer runs only while a node is free; a fully laden plant pauses it rather than saving up
  // a product.
  if (products_ && products_->has_free_node()) {
    product_timer_ -= dt;
    if (product_timer_ <= 0) {
      start_products();
      product_timer_ = product_delay();
    }
  }
  // Must come before the draining below, or a plant just poured would count as dry in the same
  // step. poured_by_player_ still holds who poured last.
  if (water_ == 0) {
    reset_hunger();
    if (game) game->events().raise_vegetation_watered(this, poured_by_player_);
    degraded_ = false;
  }
  if (!fast_upgrade()) water_ -= dt;

  if (water_ <= 0) {
    if (degrade_to_vegetation_.empty()) {
      dead_ = true;
      if (game) game->events().raise_vegetation_died(this);
    } else {
      // Told once, though it may stay dry till its stage changes.
      if (!degraded_ && game) game->events().raise_vegetation_wilted(this);
      // Set again on each dry step, so the request stands until the name is changed, while
      // degraded_ keeps the event above from repeating.
      pending_degrade_ = degrade_to_vegetation_;
      degraded_ = true;
    }
  } else if (dt >= water_ && game && game->hint_queue().enabled() && hint_shown() &&
             !hint_shown()("first_vegetation_dead")) {
    // The first plant that would run dry is saved and the hint explains why.
    game->hint_queue().enqueue("farm_location_1", "first_vegetation_dead");
    game->hint_queue().set_hint_position("farm_location_1", "first_vegetation_dead",
                                         ridge_->position());
    // Uses the refill signal: the next step starts with a full amount. The branch is reached when
    // another step of this length would empty the plant, for example 0.03 left with dt at 0.05.
    water_ = 0;
  } else if (!thirsty_ && water_ < water_full_ / 2) {
    // Set until the next refill, so the hungry event and the hint are raised once per watering.
    thirsty_ = true;
    if (game) {
      game->events().raise_vegetation_hungry(this);
      Farm* farm = farm_();
      const std::string key = "farm_" + (farm ? farm->location_name() : std::string());
      const bool added = game->hint_queue().enqueue(key, "water");
      game->hint_queue().set_hint_position(key, "water", ridge_->position());
      if (added) game->set_hint_vegetation(this);
    }
  }
  if (products_) products_->update(dt);
}

// Builds a throwaway item from the name, because both the right inventory and the count are looked
// up by item. Unknown names count as not owned.
bool Vegetation::owns_item_(const std::string& name) const {
  Game* game = game_();
  if (!game || !game->item_creator().has(name)) return false;
  InventoryItemPtr item = game->item_creator().create(name);
  return item && game->inventory_for(*item).count_of(*item) > 0;
}

// Zeroes the timer, so advance() has to draw the new delay after this call, not before.
void Vegetation::start_products() {
  product_timer_ = 0;
  if (!products_) return;
  // This plant bears only after the "end_day3" mark, before the "mega_fruit" mark, and while none
  // of the four branches is owned. Returning here leaves product_after_upgrade_pending_ as it was.
  if (name_ == "idol_tree") {
    Game* game = game_();
    if (!game) return;
    for (const char* branch :
         {"green_branch_0", "blue_branch_0", "red_branch_0", "yellow_branch_0"}) {
      if (owns_item_(branch)) return;
    }
    if (!game->has_mark("mega_fruit") && game->has_mark("end_day3")) products_->grow("");
    return;
  }
  // The special product is used for one growth only; later ones take the plain call until
  // set_name() or the last pour sets the flag again.
  if (product_after_upgrade_pending_) {
    product_after_upgrade_pending_ = false;
    products_->grow(product_after_upgrade_);
  } else {
    products_->grow("");
  }
}

// At zero life a plant with a degrade target is refilled and waits for its new name, while one
// without it dies with its water unchanged. The killed event is raised in both cases, after the
// state has settled, so listeners see the outcome.
void Vegetation::attack(float amount) {
  // A dead plant waits for the farm to clear it and is no longer hurt.
  if (dead_) return;
  Game* game = game_();
  life_ -= amount;
  if (game) game->events().raise_vegetation_attacked(this, amount);
  if (life_ > 0) return;
  life_ = 0;
  if (degrade_to_vegetation_.empty()) {
    dead_ = true;
  } else {
    pending_degrade_ = degrade_to_vegetation_;
    thirsty_ = false;
    water_ = 0;
    reset_hunger();
  }
  if (game) game->events().raise_vegetation_killed(this);
}

// Ignored unless the plant is thirsty, so repeated calls can't use up several pours. With 3 pours
// left, the third call brings the count to 0 and leaves the upgrade name; at 0 the block is
// skipped and the upgrade isn't asked for twice.
void Vegetation::pour(bool by_player) {
  if (!thirsty_) return;
  tandel::play_sound_variant(pour_sound, false);
  thirsty_ = false;
  // The next step refills the plant and tells who watered it.
  water_ = water_full_ = 0;
  poured_by_player_ = by_player;
  if (pours_left_ > 0) {
    --pours_left_;
    if (fast_upgrade()) pours_left_ = 0;
    if (pours_left_ == 0) {
      pending_upgrade_ = upgrade_to_vegetation_;
      product_after_upgrade_pending_ = true;
    }
  }
}

// Harvesting goes before watering, so a click on a ripe product of a thirsty plant costs no water.
// It needs product capacity on the farm; without it the click can still water. The radius is
// exclusive: 24 pixels away waters, 25 doesn't.
bool Vegetation::on_select_press(const math::Point2<int>& point, Ridge& ridge, Game& game) {
  Farm* farm = ridge.farm();
  if (products_ && farm && farm->product_capacity() > 0 && products_->harvest(point, position()))
    return true;
  if (!thirsty_ || pixel_distance(point, ridge.position()) >= pour_radius) return false;
  return pour_from_storage(game);
}

// The Water object serves only as a key to the inventory and group. Running out of water still
// returns true: the click was meant for this plant and is used up by the message.
bool Vegetation::pour_from_storage(Game& game) {
  if (!thirsty_) return false;
  const Water water;
  InventoryGroup* group = game.inventory_for(water).find_group(water.group());
  InventoryItemPtr portion;
  if (group) {
    auto found = group->items().find(water.name());
    if (found != group->items().end()) {
      for (const InventoryItemPtr& item : found->second) {
        if (item && !item->is_used()) {
          portion = item;
          break;
        }
      }
    }
  }
  if (!portion) {
    game.events().raise_no_water(this);
    return true;
  }
  // Marked before the inventories are refreshed and the storage's fill updated, so both see the
  // portion as spent. The local shared pointer keeps it alive meanwhile.
  portion->mark_used();
  game.refresh_inventories();
  pour(true);
  if (Farm* farm = farm_()) farm->water_storage().update_fill();
  return true;
}

bool Vegetation::is_drawn_at(const math::Point2<int>& point) {
  if (ridge_ == nullptr) return false;
  if (picture_covers(image(), position(), point)) return true;
  if (products_ && products_->covers(point, position())) return true;
  if (thirsty_ && picture_covers(watering_can_(), watering_can_corner_(), point)) return true;
  if (const std::shared_ptr<Obstacle>& bed = ridge_->obstacle();
      bed && picture_covers(bed->image(), bed->position() + bed->image_offset(), point))
    return true;
  // The ridge's own rectangle counts even where nothing is drawn. Right and bottom edges are
  // excluded: a corner at 100 with width 50 covers 100 to 149.
  const math::Point2<int> corner = ridge_->top_left();
  const math::Dimensions2<int> size = ridge_->dimensions();
  return point.x() >= corner.x() && point.y() >= corner.y() &&
         point.x() < corner.x() + size.width() && point.y() < corner.y() + size.height();
}

// Follows the order of on_select_press() so the cursor announces what a click would do. It differs
// in one case: without water it returns 0, though the click is still taken.
int Vegetation::cursor_kind_at(const math::Point2<int>& point, Ridge& ridge,
                               InventoryManager& inventory) {
  Farm* farm = ridge.farm();
  if (products_ && farm && farm->product_capacity() > 0) {
    if (const int kind = products_->hit_test(point, position())) return kind;
  }
  if (!thirsty_ || pixel_distance(point, ridge.position()) >= pour_radius) return 0;
  return inventory.count_of(Water()) > 0 ? pour_cursor : 0;
}

bool Vegetation::take_upgrade(std::string& name) {
  if (pending_upgrade_.empty()) return false;
  name = std::move(pending_upgrade_);
  // A moved-from string has no guaranteed content, so it must be cleared for the name to be handed
  // out only once. The same holds in take_degrade().
  pending_upgrade_.clear();
  return true;
}

bool Vegetation::take_degrade(std::string& name) {
  if (pending_degrade_.empty()) return false;
  name = std::move(pending_degrade_);
  pending_degrade_.clear();
  return true;
}

// A farm is found only through the ridge, so the check on it also covers the later use of ridge_.
// Landing rows start at the ridge's row, not at `from`, which keeps products from landing above
// the plant's own row.
void Vegetation::shoot_product(const math::Point2<int>& from,
                               const std::shared_ptr<Product>& product) {
  Farm* farm = farm_();
  if (!farm || !product) return;
  WayMap& grid = farm->way_map();
  const math::Point2<int> ridge_at = ridge_->position();
  const int top_row =
      grid.point_to_cell(static_cast<float>(ridge_at.x()), static_cast<float>(ridge_at.y())).row;
  WayMap::Cell cell;
  if (!pick_landing_cell(grid, from, top_row, cell)) return;
  const math::Point2<int> target = grid.cell_to_point(cell.column, cell.row);
  product->set_position(target);
  ShotProduct shot;
  // The grid object holds the landing place during the flight, and the sink takes over grid_id
  // with the shot. shot.plant is a plain pointer that doesn't keep the plant alive; lifetime()
  // tells whether it still exists.
  shot.grid_id = grid.add_object(target, product->radius_of(product->name()));
  shot.controller = std::make_shared<DropProductController>(from, target);
  shot.product = product;
  shot.plant = this;
  if (shot_sink()) {
    shot_sink()(*farm, shot);
  } else {
    // Nobody took the shot, so its place on the grid must be freed here or it would stay occupied.
    grid.remove_object(shot.grid_id);
  }
}

Quib::Image* Vegetation::image() {
  if (!image_loaded_) {
    // Set before the lookup so that a missing picture is remembered too and not searched for on
    // each frame. watering_can_() does the same.
    image_loaded_ = true;
    image_ = name_.empty() ? nullptr : item_image(definitions_group + name_);
  }
  return image_;
}

// The drawn part is found once per picture and kept relative to its corner; only the copy is moved
// to the plant's position. If the picture shows nothing, the result is the can's rectangle alone.
Quib::Rect Vegetation::shown_area() {
  Quib::Image* picture = image();
  if (picture != visible_for_) {
    visible_for_ = picture;
    visible_ = visible_part(picture);
  }
  const math::Point2<int> at = position();
  Quib::Rect shown = visible_;
  shown.x += at.x();
  shown.y += at.y();
  if (thirsty_ && ridge_)
    if (Quib::Image* can = watering_can_()) {
      const math::Point2<int> corner = watering_can_corner_();
      const Quib::Rect pot(corner.x(), corner.y(), can->GetWidth(), can->GetHeight());
      shown = shown.IsEmpty() ? pot : shown.Union(pot);
    }
  return shown;
}

std::shared_ptr<tandel::AnimationSpot> Vegetation::make_spot() const {
  return item_spot("root/shop_items/" + name_);
}

// A fresh plant of the same kind, not a copy of this one's state: life, water, pours and ridge
// don't carry over.
std::shared_ptr<InventoryItem> Vegetation::clone() const {
  auto plant = std::make_shared<Vegetation>();
  plant->set_name(name_);
  return plant;
}

// Null ridges are skipped, so a farm without ridges counts as full, as does having no farm.
bool Vegetation::is_full(Game& game) const {
  std::shared_ptr<Farm> farm = game.current_farm();
  if (!farm) return true;
  for (const std::shared_ptr<Ridge>& ridge : farm->ridges()) {
    if (ridge && !ridge->vegetation()) return false;
  }
  return true;
}

int Vegetation::draw_priority() const { return ridge_ ? ridge_->position().y() : 0; }

// Drawn from back to front: plant, red tint, products, watering can.
void Vegetation::draw(Quib::Graphics& graphics) {
  const math::Point2<int> at = position();
  if (Quib::Image* picture = image()) {
    graphics.DrawImage(picture, at.x(), at.y());
    // Guards the division: water_full_ is 0 between pour() and the next advance().
    if (water_full_ > 0) {
      // The tint starts at a quarter of the water and grows as it falls: a ratio of 0.1 gives 3 *
      // 0.15 = 0.45, an alpha of 114, and an empty plant reaches 0.75. Full red needs water below
      // zero, as on a plant waiting to degrade, and the clamp stops it there.
      float a = 3.0f * (drying_share - water_ / water_full_);
      a = a < 0 ? 0 : (a > 1 ? 1 : a);
      if (a > 0) {
        if (!tint_image_) {
          // Pure red wherever the plant is, with the plant's own alpha.
          tint_image_ = solid_colour_copy(picture, 0xFF0000);
        }
        // Colour and tinting belong to the shared graphics object, so they are restored before
        // anything else is drawn.
        graphics.SaveState();
        graphics.SetColor(Quib::Color(255, 255, 255, static_cast<int>(a * 255.0f)));
        graphics.SetTintImages(true);
        graphics.DrawImage(tint_image_.get(), at.x(), at.y());
        graphics.RestoreState();
      }
    }
  }
  if (products_) products_->draw(graphics, at);
  if (thirsty_ && ridge_) {
    if (Quib::Image* can = watering_can_()) {
      const math::Point2<int> corner = watering_can_corner_();
      graphics.DrawImage(can, corner.x(), corner.y());
    }
  }
}

Quib::Image* Vegetation::watering_can_() {
  if (!pot_loaded_) {
    pot_loaded_ = true;
    pot_image_ = item_image("root/waterpot");
  }
  return pot_image_;
}

math::Point2<int> Vegetation::watering_can_corner_() {
  Quib::Image* can = watering_can_();
  const math::Point2<int> centre = ridge_ ? ridge_->position() : math::Point2<int>(0, 0);
  if (can == nullptr) return centre;
  return {centre.x() - can->GetWidth() / 2, centre.y() - can->GetHeight() / 2};
}

// The order is the save format and must match read(). Values such as the delays and prices are
// written although read() replaces them from the definition, so they can't be dropped without
// shifting what follows. The ridge and pending names aren't saved.
void Vegetation::write(io::OStream& out) const {
  io::write_int32(out, vegetation_version);
  InventoryItem::write(out);
  out << name_;
  io::write_raw8(out, image_offset_);
  io::write_int32(out, pours_left_);
  out << upgrade_to_vegetation_;
  io::write_int32(out, min_product_delay_);
  io::write_int32(out, max_product_delay_);
  io::write_int32(out, hunger_min_);
  io::write_int32(out, hunger_max_);
  io::write_int32(out, life_);
  io::write_int32(out, life_max_);
  io::write_int32(out, exp_for_pour_);
  io::write_int32(out, price_sell_);
  io::write_int32(out, price_buy_);
  out << reserved_text_;
  // Adds data only when products_ exists, with no mark in the stream, so saving and loading must
  // agree on whether a products maker is installed.
  if (products_) products_->write(out);
  io::write_int32(out, product_timer_);
  io::write_int32(out, water_);
  io::write_int32(out, water_full_);
  io::write_bool(out, thirsty_);
  io::write_bool(out, dead_);
  io::write_int32(out, reserved_int_);
  io::write_bool(out, product_after_upgrade_pending_);
}

void Vegetation::read(io::IStream& in) {
  std::int32_t version = 0;
  io::read_int32(in, version);
  InventoryItem::read(in);
  io::read_string(in, name_);
  io::read_raw8(in, image_offset_);
  io::read_int32(in, pours_left_);
  io::read_string(in, upgrade_to_vegetation_);
  io::read_int32(in, min_product_delay_);
  io::read_int32(in, max_product_delay_);
  io::read_int32(in, hunger_min_);
  io::read_int32(in, hunger_max_);
  io::read_int32(in, life_);
  io::read_int32(in, life_max_);
  io::read_int32(in, exp_for_pour_);
  io::read_int32(in, price_sell_);
  io::read_int32(in, price_buy_);
  io::read_string(in, reserved_text_);
  if (products_) products_->read(in);
  io::read_int32(in, product_timer_);
  io::read_int32(in, water_);
  io::read_int32(in, water_full_);
  io::read_bool(in, thirsty_);
  io::read_bool(in, dead_);
  io::read_int32(in, reserved_int_);
  // Version 0 saves end before this flag; the plant then keeps the value it had, true for a new
  // one.
  if (version >= 1) io::read_bool(in, product_after_upgrade_pending_);
  // A failed read stops before the definition is loaded, leaving the fields partly filled, so the
  // caller has to check the stream.
  if (in.fail()) return;
  // The definition comes from the current data; life and (within the
  // definition's count) the waterings still needed stay as saved.
  const float life = life_;
  // The cached pictures may belong to the name held before the read and are looked up again at the
  // next draw.
  image_loaded_ = pot_loaded_ = false;
  tint_image_.reset();
  load_definition_();
  life_ = life;
}

namespace {
// The medal for plants that never dry out tells a dried-out death from others by the water left.
[[maybe_unused]] const bool water_left_installed =
    (DontDieVegetationMedalManager::set_water_left(
         [](const Vegetation& vegetation) { return vegetation.water_left(); }),
     true);
}  // namespace

}  // namespace orvan::velmora
