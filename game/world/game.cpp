/*
 * Holds the state of one play-through: where the player is, the two purses, experience, items,
 * marks and days. Much of it depends on the current location, which selects the purse and the farm
 * that stores farm-kept items, so set_location() has to come before calls that pay or add items.
 * Farms and towns are made when first asked for and then kept by name. Some settings, such as the
 * water price and the ridge edit location, live outside the object and are pushed out again by
 * restore_process_settings().
 */
#include "game/world/game.h"

#include <algorithm>
#include <cstdio>

#include "game/economy/set_mark_by_day.h"
#include "game/objects/helper.h"
#include "game/objects/item_resources.h"
#include "game/objects/product.h"
#include "game/objects/quest_item.h"
#include "game/objects/vegetation.h"
#include "game/objects/water.h"
#include "game/objects/weapon.h"
#include "game/world/game_session.h"
#include "game/world/farm.h"
#include "game/world/product_on_vegetation.h"
#include "game/world/record_checks.h"
#include "game/world/ridge.h"
#include "libs/io/factory.h"
#include "libs/io/stream_primitives.h"
#include "libs/properties/property_manager_registry.h"
#include "libs/properties/tandel_property_holder.h"

namespace orvan::velmora {

namespace {

constexpr std::int32_t holder_version = 0;
// The location whose purse is kept apart from the main one.
constexpr const char* special_purse_location = "location_5";
// rebuild_combos_() looks below this group for the steps, in subgroups named "combo.00001" and so
// on.
constexpr const char* combo_group = "root/combo_set";
// A hand-edited count beyond this is data gone wrong, not a combo table.
constexpr std::int32_t max_combos = 10000;
// At most this many items go when a bug item is reset.
constexpr int bug_item_reset_take = 1000;

Factory<GameHolder> game_holder_factory{GameHolder::factory_name};

// The three makers sit in function-local statics, so they exist on first use whatever the order in
// which files are initialized. A maker set later does not touch farms or towns already stored in a
// game.
Game::FarmMaker& farm_maker() {
  static Game::FarmMaker maker;
  return maker;
}

Game::TownMaker& town_maker() {
  static Game::TownMaker maker;
  return maker;
}

ItemCatalogue::PlantMaker& plant_maker() {
  static ItemCatalogue::PlantMaker maker;
  return maker;
}

InventoryItemPtr make_plant(const std::string& name) {
  // The maker is looked up at each call, so one set after a game was constructed still applies to
  // plants that game makes later.
  return plant_maker() ? plant_maker()(name) : make_plant_item(name);
}

// The field of a location serves the game itself.
FarmEntry make_own_farm(Game& game, const std::string& location) {
  auto farm = std::make_shared<Farm>(&game, location);
  // Both halves of the entry share the one Farm, which is its own FarmServices.
  return FarmEntry{farm, farm};
}

}  // namespace

// --- GameHolder ----------------------------------------------------------------------

void GameHolder::write(io::OStream& out) const { io::write_int32(out, holder_version); }

void GameHolder::read(io::IStream& in) {
  std::int32_t version = 0;
  io::read_int32(in, version);
}

// --- construction --------------------------------------------------------------------

void Game::set_farm_maker(FarmMaker maker) { farm_maker() = std::move(maker); }
void Game::set_town_maker(TownMaker maker) { town_maker() = std::move(maker); }
void Game::set_plant_maker(ItemCatalogue::PlantMaker maker) { plant_maker() = std::move(maker); }

Game::Game() : item_catalogue_(item_creator_, make_plant) {
  // Plants made from now on bear products on their nodes.
  ProductOnVegetation::install();
  // The listener is a member of this object, so the destructor has to take it off again.
  events_.add_listener(&skill_events_);
  holder_ = std::make_shared<GameHolder>(this);
}

// Starts a new game, whereas the default constructor leaves the state bare. The steps depend on
// each other: levels and catalogue are loaded before items are made, and the location is set
// before items are handed out.
Game::Game(const std::string& name) : Game() {
  name_ = name;
  const CommonParam& common = CommonParam::instance();
  // The starting gold counts as earned too: 100 at the start gives a purse and a total of 100
  // each.
  money_ = total_earned_ = common.gold_at_start();
  experience_levels_ = build_exp_levels(skills_document());
  item_catalogue_.load(holder_);
  skill_events_.load_events();

  auto sword = std::make_shared<Weapon>();
  sword->set_name("simple_sword");
  add_item(sword);

  enable_farm("location_1");
  // The map opens on the first town: without it no road leads anywhere.
  enable_town("location_1");
  // The new game stands on its first location just while the starting items are given out. That
  // makes add_item() put farm-kept items into this farm's inventory and lets the plants be added
  // to the farm; set_location("") below returns to the map.
  set_location("location_1");
  for (const std::string& plant : common.vegetations_at_start()) {
    InventoryItemPtr item = item_creator_.create(plant);
    // A configured name the creator cannot make is skipped, so the rest of the list still arrives.
    if (!item) continue;
    add_item(item);
    if (FarmServices* farm = current_farm_services()) farm->add_vegetation(item);
  }
  const std::string water_name = Water().name();
  for (int i = 0; i < common.water_at_start(); ++i) {
    InventoryItemPtr water = item_creator_.create(water_name);
    // Falls back to a plain Water, so the configured amount is given even when the creator has
    // none.
    add_item(water ? water : std::make_shared<Water>());
  }
  set_location("");

  hint_queue_.enqueue("town_location_1", "town_talker");
  for (const char* mark : {"shop_well_1", "shop_well_2", "shop_well_3", "treemark_1"}) set_mark(mark);
  bind_combos();
}

Game::~Game() {
  CommonParam::instance().release();
  events_.remove_listener(&skill_events_);
  // Others may share the holder and keep it longer than the game, so its back pointer is cleared.
  // A holder that already points at another game is left alone.
  if (holder_ && holder_->game() == this) holder_->set_game(nullptr);
}

// --- location --------------------------------------------------------------------------

void Game::set_location(const std::string& name) {
  location_.name = name;
  // Arriving somewhere starts outside both farm and town; enter_current_farm() and
  // enter_current_town() set these again.
  location_.farm_visit = false;
  location_.town_visit = false;
  Water::set_location_price(name);
  set_ridge_edit_location(name);
}

// Difficulty, water price and ridge edit location are kept once for the whole process, so another
// game may have changed them. This puts this game's values back without altering the game.
void Game::restore_process_settings() {
  if (DifficultParams* params = difficult_params()) params->set_current(static_cast<int>(difficulty_));
  Water::set_location_price(location_.name);
  set_ridge_edit_location(location_.name);
}

std::shared_ptr<Farm> Game::farm(const std::string& location) {
  auto found = farms_.find(location);
  if (found == farms_.end()) {
    // The world map has no farm.
    if (location.empty()) return nullptr;
    // The entry is stored once the maker returns. A maker that asked this game for the same farm
    // would not find it and would start a second one.
    FarmEntry entry = farm_maker() ? farm_maker()(*this, location) : make_own_farm(*this, location);
    found = farms_.emplace(location, std::move(entry)).first;
  }
  return found->second.farm;
}

// Makes the farm if need be through farm(). The second lookup can still fail, since the empty name
// of the world map gets no entry. The pointer belongs to the entry.
FarmServices* Game::farm_services(const std::string& location) {
  auto found = farms_.find(location);
  if (found == farms_.end()) {
    farm(location);
    found = farms_.find(location);
    if (found == farms_.end()) return nullptr;
  }
  return found->second.services.get();
}

std::shared_ptr<SimpleTown> Game::town(const std::string& location) {
  auto found = towns_.find(location);
  if (found == towns_.end()) {
    // Unlike farms, towns have no built-in maker, so the result is null until one is set. Nothing
    // is stored then, and a later call can still succeed.
    if (location.empty() || !town_maker()) return nullptr;
    found = towns_.emplace(location, town_maker()(*this, location)).first;
  }
  return found->second.town;
}

// Looks just at towns made so far. One without services counts as done, and with no towns at all
// the answer is true.
bool Game::all_town_quests_done() const {
  return std::all_of(towns_.begin(), towns_.end(), [](const auto& entry) {
    return !entry.second.services || entry.second.services->all_quests_done();
  });
}

std::shared_ptr<Farm> Game::enter_current_farm() {
  location_.farm_visit = true;
  std::shared_ptr<Farm> farm = current_farm();
  // The helper needs the farm's field, so the farm is fetched, and made if necessary, first.
  if (helper_ && farm) helper_->enter_farm(farm->helper_field());
  return farm;
}

void Game::leave_current_farm() {
  location_.farm_visit = false;
  // Off the field the helper leaves no footprint on its walk grid.
  if (helper_) helper_->leave_farm();
}

std::shared_ptr<SimpleTown> Game::enter_current_town() {
  location_.town_visit = true;
  return current_town();
}

void Game::enable_farm(const std::string& name) {
  enabled_farms_.insert(name);
  new_location_ = true;
}

void Game::disable_farm(const std::string& name) {
  enabled_farms_.erase(name);
  if (name == location_.name && location_.town_visit) location_.town_visit = false;
}

void Game::disable_town(const std::string& name) { enabled_towns_.erase(name); }

void Game::set_hint_vegetation(Vegetation* vegetation) {
  // The plain pointer is kept beside a weak reference to the plant's lifetime. Clearing the hint
  // stores an empty reference, which counts as expired, so hint_vegetation() returns null in that
  // case too.
  hint_vegetation_ = vegetation;
  hint_vegetation_alive_ = vegetation ? vegetation->lifetime() : std::weak_ptr<const void>();
}

Vegetation* Game::hint_vegetation() const {
  // A plant that died and was swept from the farm is never reached again.
  return hint_vegetation_alive_.expired() ? nullptr : hint_vegetation_;
}

// --- purses ------------------------------------------------------------------------------

std::int32_t Game::money() const { return money_at(location_.name); }

bool Game::pays_in_crystals() const { return pays_in_crystals_at(location_.name); }

bool Game::pays_in_crystals_at(const std::string& location) const { return location == special_purse_location; }

std::int32_t Game::money_at(const std::string& location) const {
  return pays_in_crystals_at(location) ? special_money_ : money_;
}

std::int32_t Game::total_earned() const {
  return location_.name == special_purse_location ? special_total_earned_ : total_earned_;
}

// Replaces the balance of the current location's purse and leaves its earned total alone, unlike
// add_money().
void Game::set_money(std::int32_t money) {
  // A purse is never below zero, whatever the quest data or a stored state says.
  (location_.name == special_purse_location ? special_money_ : money_) = std::max(money, 0);
}

void Game::add_money(std::int32_t delta) {
  const bool special = location_.name == special_purse_location;
  std::int32_t& money = special ? special_money_ : money_;
  std::int32_t& earned = special ? special_total_earned_ : total_earned_;
  // Summed in 64 bits and then limited, so neither end wraps: 50 with a delta of -80 becomes 0,
  // and a sum above INT32_MAX stays at INT32_MAX. Spending does not lower the earned total.
  const std::int64_t sum = std::int64_t{money} + delta;
  money = static_cast<std::int32_t>(std::clamp<std::int64_t>(sum, 0, INT32_MAX));
  if (delta > 0) {
    earned = static_cast<std::int32_t>(std::min<std::int64_t>(std::int64_t{earned} + delta, INT32_MAX));
  }
}

// --- experience ------------------------------------------------------------------------------

void Game::add_experience(std::int32_t amount) {
  experience_ = static_cast<std::int32_t>(
      std::clamp<std::int64_t>(std::int64_t{experience_} + amount, 0, INT32_MAX));
  // A table rebuilt for a harder difficulty never takes a level back.
  const std::int32_t reached = std::max(level_, exp_level_of(experience_levels_, experience_));
  // One point for each level gained: going from level 3 to 5 adds 2. A loss of experience keeps
  // the level, so it adds and takes none.
  points_ += reached - level_;
  level_ = reached;
}

void Game::set_difficulty(Difficult difficulty) {
  // The old mark goes while difficulty_ still names it. The parameters switch before the level
  // table is rebuilt, and the level itself is compared with the new table at the next
  // add_experience().
  reset_mark(difficult_name(difficulty_));
  difficulty_ = difficulty;
  if (DifficultParams* params = difficult_params()) params->set_current(static_cast<int>(difficulty));
  experience_levels_ = build_exp_levels(skills_document());
  set_mark(difficult_name(difficulty_));
}

void Game::spend_points(std::int32_t count) {
  // A negative count, or more points than there are, changes nothing and is not reported.
  if (count >= 0 && points_ >= count) points_ -= count;
}

// --- items ---------------------------------------------------------------------------------------

void Game::lend_products(const std::string& product, int count) {
  // There is one loan at a time, so an earlier one is settled before its name and base are
  // overwritten.
  take_back_lent_products();
  Product kind;
  kind.set_name(product);
  lent_product_ = product;
  // Records how many the player owned before the loan. No products are added here, so the lent
  // ones must arrive after this call or they count as owned.
  lent_base_ = inventory_for(kind).count_of(kind);
  lent_count_ = std::max(count, 0);
}

int Game::lent_products_held() {
  if (lent_count_ == 0) return 0;
  Product kind;
  kind.set_name(lent_product_);
  // Own products count as kept and lent ones as used first. With 4 owned and 3 lent, holding 6
  // means 2 lent ones remain, and holding 3 means none.
  return std::clamp(inventory_for(kind).count_of(kind) - lent_base_, 0, lent_count_);
}

void Game::take_back_lent_products() {
  // Counted before lent_count_ is cleared, because a count of 0 makes lent_products_held() answer
  // 0.
  const int held = lent_products_held();
  lent_count_ = 0;
  if (held == 0) return;
  Product kind;
  kind.set_name(lent_product_);
  take_items(kind, held);
}

int Game::products_in_box() {
  // A nameless product is enough here: it serves to pick the inventory that keeps products.
  const Product probe;
  const InventoryGroup* group = inventory_for(probe).find_group("product");
  const int stored = group != nullptr ? group->total_count() : 0;
  return std::max(0, stored - lent_products_held());
}

// Farm-kept items go to the current farm, or to the player's own inventory when there is none.
// Adding, taking and counting all pass through here, so they agree as long as the location stays
// the same.
InventoryManager& Game::inventory_for(const InventoryItem& item) {
  if (item.kept_on_farm()) {
    if (FarmServices* farm = current_farm_services()) return farm->inventory();
  }
  return inventory_;
}

void Game::add_item(const InventoryItemPtr& item) {
  if (!item) return;
  // Products that carry bonuses are not stored and do not count towards bug items.
  if (auto* product = dynamic_cast<const Product*>(item.get()); product && !product->bonuses().empty())
    return;
  inventory_for(*item).add(item);
  auto left = bug_items_left_.find(item->name());
  // Each item added uses up one of the expected count. After enabling 3, the third one brings it
  // to 0 and removes both entries. The total goes first because its key is read through `left`,
  // which the next erase invalidates.
  if (left != bug_items_left_.end() && --left->second <= 0) {
    bug_items_total_.erase(left->first);
    bug_items_left_.erase(left);
  }
}

int Game::take_items(const InventoryItem& item, int count) {
  return inventory_for(item).take(item, count);
}

void Game::refresh_inventories() {
  inventory_.sweep();
  if (location_.name.empty()) return;
  if (FarmServices* farm = current_farm_services()) farm->inventory().sweep();
}

void Game::set_session(GameSession* session) {
  session_ = session;
  // A new session has not been told the cursor yet, so the current weapon's is sent at once.
  show_weapon_cursor_();
}

void Game::set_weapon(std::shared_ptr<Weapon> weapon) {
  weapon_ = std::move(weapon);
  show_weapon_cursor_();
}

void Game::show_weapon_cursor_() const {
  if (session_ == nullptr) return;
  const SessionScreens screens = session_->screens();
  // An empty name stands for no weapon. Without a session or a cursor callback nothing is shown.
  if (screens.attack_cursor) screens.attack_cursor(*session_, weapon_ ? weapon_->cursor() : std::string());
}

std::string Game::weapon_name() const { return weapon_ ? weapon_->name() : std::string(); }

// --- bug items -------------------------------------------------------------------------------------

void Game::enable_bug_item(const std::string& name, std::int32_t count) {
  // A name the creator does not know becomes a quest item, so that it can be made at all. Repeated
  // calls add up: 3 and then 2 leave 5 in both counts.
  if (!item_creator_.has(name)) {
    QuestItem prototype;
    prototype.set_name(name);
    item_creator_.add_prototype(prototype);
  }
  // Counts from quest data stay within what a save may hold.
  for (std::int32_t* held : {&bug_items_left_[name], &bug_items_total_[name]})
    *held = static_cast<std::int32_t>(
        std::clamp<std::int64_t>(std::int64_t{*held} + count, 0, max_item_count));
}

void Game::reset_bug_item(const std::string& name) {
  // The prototype is needed even for a known name, since take_items() uses it to say which item
  // goes.
  QuestItem prototype;
  prototype.set_name(name);
  if (!item_creator_.has(name)) item_creator_.add_prototype(prototype);
  take_items(prototype, bug_item_reset_take);
  bug_items_left_[name] = 0;
  bug_items_total_[name] = 0;
}

std::int32_t Game::bug_item_left(const std::string& name) const {
  // Uses find() rather than indexing, so asking about an unknown name gives 0 without adding an
  // entry.
  auto found = bug_items_left_.find(name);
  return found == bug_items_left_.end() ? 0 : found->second;
}

std::int32_t Game::bug_item_total(const std::string& name) const {
  auto found = bug_items_total_.find(name);
  return found == bug_items_total_.end() ? 0 : found->second;
}

// --- medals, combos, days ----------------------------------------------------------------------------

std::string Game::pop_queued_medal() {
  // An empty string tells the caller that no medal is waiting.
  if (queued_medals_.empty()) return std::string();
  std::string name = std::move(queued_medals_.front());
  queued_medals_.pop_front();
  return name;
}

void Game::bind_combos() {
  combo_binding_ = std::make_shared<tandel::TandelPropertyHolder>(combo_group, true);
  // Later edits of the count run the updater, which rebuilds the table; the direct call below
  // builds it for the value just bound.
  combo_count_ = combo_binding_->value_int(
      "combos_count", 0, properties::make_value_updater<int>(&combo_count_, [this] { rebuild_combos_(); }));
  rebuild_combos_();
}

void Game::rebuild_combos_() {
  combos_.clear();
  properties::PropertyManager* manager = properties::common_property_manager();
  const std::int32_t count = std::min(combo_count_, max_combos);
  for (std::int32_t i = 1; i <= count; ++i) {
    char index[16];
    // Five digits match the group names, so step 7 is read from "root/combo_set/combo.00007". The
    // limit of 10000 still fits. A count of zero or less leaves the table empty.
    std::snprintf(index, sizeof index, "%05d", static_cast<int>(i));
    const std::string group = std::string(combo_group) + "/combo." + index;
    Combo combo;
    // A missing step keeps the defaults; binding it would create its group.
    if (manager && manager->find_group(group)) {
      tandel::TandelPropertyHolder step(group, true);
      // The data spells the hits property so.
      combo.hits = step.value_int("comobos_count", 0);
      combo.damage = step.value_float("damage", 1.0f);
    }
    // Missing steps are added too, so the table has as many entries as the limited count says.
    combos_.push_back(combo);
  }
  // Puts the steps in order of hits, whatever their order in the data; steps with equal hits keep
  // their numbering order.
  std::stable_sort(combos_.begin(), combos_.end(),
                   [](const Combo& a, const Combo& b) { return a.hits < b.hits; });
}

void Game::apply_marks_by_day() {
  // Made on first use and kept, so later days use the same object.
  if (!marks_by_day_) marks_by_day_ = std::make_unique<SetMarkByDay>();
  marks_by_day_->apply(*this, day_);
}

std::int32_t Game::day_of_play() const {
  // During a farm visit this is the current day; elsewhere it is the one to come. With day_ at 4
  // that gives 4 on the farm and 5 outside, and the result is at least 1.
  return std::max(location_.farm_visit ? day_ : day_ + 1, 1);
}

void Game::finish_day() {
  // The day is counted first because the marks are chosen by the new number. Of the farms, just
  // the one at the current location finishes its day here.
  ++day_;
  apply_marks_by_day();
  if (FarmServices* farm = current_farm_services()) farm->finish_day();
  inventory_.day_end();
}

}  // namespace orvan::velmora
