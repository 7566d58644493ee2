// The farm's garden beds and what is planted on them: planting, installing,
// re-sizing the set of ridges by quest, the switches the shops read, the
// plants as the helper and the bonuses see them, and the well and power-ups
// the quests give and take.

#include <algorithm>
#include <vector>

#include "game/objects/altar.h"
#include "game/objects/clock.h"
#include "game/objects/horn.h"
#include "game/objects/neptun.h"
#include "game/objects/owl.h"
#include "game/objects/vegetation.h"
#include "game/world/farm.h"
#include "game/world/game.h"
#include "platform/random.h"
#include "tandel/skin/named_sound.h"

namespace orvan::velmora {

namespace {

// Keeps the farm's ridges in three lists (installed, for sale, spare) and puts plants on the
// installed ones. A ridge is laid through install_, which also blocks its place on the way map, so
// list and map must change together. Plant queries and bulk actions walk the installed list alone.
// Quest items go through make_item_, whose null result stands for "no game or no name" and stops
// the caller before it uses the game.
bool holds_used(const Ridge& ridge) {
  return ridge.vegetation() != nullptr && ridge.vegetation()->is_used();
}

// Null for an empty ridge and for an item that is not a Vegetation, so callers skip both with one
// test.
Vegetation* plant_on(const Ridge& ridge) {
  return dynamic_cast<Vegetation*>(ridge.vegetation().get());
}

// The most of one power-up's items a quest takes back.
constexpr int power_up_items_taken = 3;
// The levels from which a quest gives no more of a power-up.
constexpr int power_up_top_level = 3;
constexpr int clock_top_level = 2;

template <class PowerUp>
void reset_level(PowerUp& power_up) {
  power_up.set_level(0);
  power_up.load_level();
}

// Takes entries at random until `fits` accepts one; rejected ones leave.
std::shared_ptr<Ridge> pick(std::vector<std::shared_ptr<Ridge>>& candidates,
                            const std::function<bool(const Ridge&)>& fits) {
  // Each round returns or shortens the caller's vector, so the search ends after at most as many
  // draws as there were entries, and the modulo never divides by zero. Pass a copy if the full set
  // is needed afterwards.
  while (!candidates.empty()) {
    const std::size_t at = static_cast<std::size_t>(platform::rand()) % candidates.size();
    if (fits(*candidates[at])) return candidates[at];
    candidates.erase(candidates.begin() + static_cast<std::ptrdiff_t>(at));
  }
  return nullptr;
}

}  // namespace

// The plant keeps a plain pointer back to its ridge, so the ridge has to outlive that link. Items
// that are not a Vegetation are placed without one.
void Farm::plant_(Ridge& ridge, const InventoryItemPtr& vegetation) {
  ridge.set_vegetation(vegetation);
  if (auto* plant = dynamic_cast<Vegetation*>(vegetation.get())) plant->set_ridge(&ridge);
}

// Neither takes the ridge out of its former list nor sets its installed flag; both are left to the
// caller.
void Farm::install_(const std::shared_ptr<Ridge>& ridge) {
  way_map_.mark_rect(ridge->obstacle()->position(), ridge->obstacle()->dimensions());
  ridges_.push_back(ridge);
}

bool Farm::add_vegetation(const InventoryItemPtr& vegetation) {
  if (vegetation == nullptr) return false;
  // Used plants go first, because both searches below accept only ridges that hold nothing.
  for (const auto& ridge : ridges_)
    if (holds_used(*ridge)) ridge->clear_vegetation();
  std::vector<std::shared_ptr<Ridge>> any(ridges_.begin(), ridges_.end());
  // Two copies, since a failed search empties its vector. With three empty ridges of which only
  // the third prefers "rose", the first rose lands there; a second one uses up `preferred` and
  // then draws from `any`.
  std::vector<std::shared_ptr<Ridge>> preferred = any;
  const std::string name = vegetation->name();
  std::shared_ptr<Ridge> target = pick(preferred, [&name](const Ridge& r) {
    return r.vegetation() == nullptr && r.veg_name() == name;
  });
  if (!target) target = pick(any, [](const Ridge& r) { return r.vegetation() == nullptr; });
  if (!target) return false;
  plant_(*target, vegetation);
  return true;
}

void Farm::install_ridge(const std::shared_ptr<Ridge>& ridge) {
  auto found = std::find(ridges_for_sale_.begin(), ridges_for_sale_.end(), ridge);
  // A ridge that is not for sale changes nothing and makes no sound.
  if (found == ridges_for_sale_.end()) return;
  tandel::play_named_sound("data/sounds/ridge_install", false);
  install_(ridge);
  ridge->set_installed(true);
  // Erased last: `ridge` is a reference and may be this very list entry, which would be gone for
  // the lines above.
  ridges_for_sale_.erase(found);
}

// Shares all ridges out anew, or changes nothing when the farm has too few: with 3 ridges, a call
// for 3 and 1 needs 4 and returns. The sum is made in long long so that it cannot overflow an int.
void Farm::set_ridges(int count, int on_sale) {
  const std::size_t total = ridges_.size() + spare_ridges_.size() + ridges_for_sale_.size();
  if (static_cast<long long>(total) < static_cast<long long>(count) + on_sale) return;
  // Every installed ridge is unmarked before install_ marks the kept ones again; otherwise their
  // nodes would be blocked twice.
  for (const auto& ridge : ridges_)
    way_map_.unmark_rect(ridge->obstacle()->position(), ridge->obstacle()->dimensions());
  std::list<std::shared_ptr<Ridge>> work;
  // The splice order is the order of preference: ridges in use, then spare, then for sale. It also
  // leaves the three members empty, ready to be refilled.
  work.splice(work.end(), ridges_);
  work.splice(work.end(), spare_ridges_);
  work.splice(work.end(), ridges_for_sale_);
  // Planted ridges stay in use before any empty one is taken.
  for (auto it = work.begin(); it != work.end() && count > 0;) {
    if ((*it)->vegetation() == nullptr) {
      ++it;
      continue;
    }
    install_(*it);
    // install_ has already stored its own shared pointer, so dropping this entry does not destroy
    // the ridge.
    it = work.erase(it);
    --count;
  }
  for (; !work.empty() && count > 0; --count) {
    install_(work.front());
    work.pop_front();
  }
  // What is left loses its plants, fills the sale list up to on_sale, and the rest becomes spare.
  for (const auto& ridge : work) {
    ridge->clear_vegetation();
    if (on_sale > 0) {
      ridges_for_sale_.push_back(ridge);
      --on_sale;
    } else {
      spare_ridges_.push_back(ridge);
    }
  }
  if (game_ != nullptr) game_->refresh_inventories();
}

// Lent products take up no room: 5 stored with 2 of them lent count as 3. The result never drops
// below zero.
int Farm::products_in_box() {
  InventoryGroup* products = inventory_.find_group("product");
  const int stored = products ? products->total_count() : 0;
  // Lent flowers are the current farm's only.
  const bool current = game_ != nullptr && game_->current_farm().get() == this;
  return std::max(0, stored - (current ? game_->lent_products_held() : 0));
}

// Counts used plants that still stand on their ridge, so a farm can be fully planted here and yet
// have a free ridge.
int Farm::planted_ridge_count() const {
  return static_cast<int>(std::count_if(ridges_.begin(), ridges_.end(),
                                        [](const auto& r) { return r->vegetation() != nullptr; }));
}

// Changes the farm: it stops at the first ridge that is empty or holds a used plant, and clears
// that plant. Used plants further on stay.
bool Farm::has_empty_ridge() {
  for (const auto& ridge : ridges_) {
    if (holds_used(*ridge)) {
      ridge->clear_vegetation();
      return true;
    }
    if (ridge->vegetation() == nullptr) return true;
  }
  return false;
}

// The read-only counterpart of has_empty_ridge: a used plant counts as room but is left in place.
bool Farm::has_free_ridge() const {
  return std::any_of(ridges_.begin(), ridges_.end(), [](const auto& r) {
    return r->vegetation() == nullptr || holds_used(*r);
  });
}

// Removing first keeps the name unique and moves a name enabled again to the end of the list.
void Farm::enable_buy_vegetation(const std::string& name) {
  buy_vegetation_set_.remove(name);
  buy_vegetation_set_.push_back(name);
}

void Farm::disable_buy_vegetation(const std::string& name) {
  auto found = std::find(buy_vegetation_set_.begin(), buy_vegetation_set_.end(), name);
  if (found != buy_vegetation_set_.end()) buy_vegetation_set_.erase(found);
}

// --- the plants as the helper and the bonuses see them -------------------------------------

bool Farm::has_products_to_gather() const {
  // Any entry counts, whether still in the air or on the ground.
  if (!flying_products_.empty()) return true;
  return std::any_of(ridges_.begin(), ridges_.end(), [](const auto& ridge) {
    const Vegetation* plant = plant_on(*ridge);
    return plant && plant->has_products();
  });
}

bool Farm::has_thirsty_vegetation() const {
  return std::any_of(ridges_.begin(), ridges_.end(), [](const auto& ridge) {
    const Vegetation* plant = plant_on(*ridge);
    return plant && plant->is_thirsty();
  });
}

void Farm::pour_all_vegetations() {
  // True marks the watering as the player's own.
  for (const auto& ridge : ridges_)
    if (Vegetation* plant = plant_on(*ridge)) plant->pour(true);
}

void Farm::grow_all_vegetations() {
  for (const auto& ridge : ridges_)
    if (Vegetation* plant = plant_on(*ridge)) plant->start_products();
}

// --- the quests' well and power-ups ---------------------------------------------------------

InventoryItemPtr Farm::make_item_(const std::string& name) const {
  if (game_ == nullptr || name.empty()) return nullptr;
  return game_->item_creator().create(name);
}

// With a well already there nothing is added, so a repeated call gives no second one.
void Farm::add_well() {
  if (has_well()) return;
  if (InventoryItemPtr well = make_item_(well_item_name_)) game_->add_item(well);
}

void Farm::remove_well() {
  // Both names are required up front because the well and the pail each have an obstacle to remove
  // below.
  if (well_item_name_.empty() || pail_name_.empty() || !has_well()) return;
  InventoryItemPtr well = make_item_(well_item_name_);
  if (!well) return;
  well_control_.reset();
  // The item made above is only the sample handed to take_items; it is not added to the inventory
  // here.
  game_->take_items(*well, 1);
  game_->refresh_inventories();
  remove_obstacle(well_item_name_);
  remove_obstacle(pail_name_);
}

// Switching off also takes an existing well away; switching on does not give one back.
void Farm::set_buy_well_enabled(bool enabled) {
  buy_well_enabled_ = enabled;
  if (!enabled) remove_well();
}

void Farm::add_power_up_(const char* item, int level, int top_level) {
  // A clock at level 2 gets nothing more, while an owl at level 2 is still below its limit of 3.
  if (level >= top_level) return;
  if (InventoryItemPtr power_up = make_item_(item)) game_->add_item(power_up);
}

// True means the item could be made and the removal was carried out, not that any were owned. The
// remove methods reset the level only then.
bool Farm::take_power_up_(const char* item) {
  InventoryItemPtr power_up = make_item_(item);
  if (!power_up) return false;
  game_->take_items(*power_up, power_up_items_taken);
  game_->refresh_inventories();
  remove_obstacle(item);
  return true;
}

// The level is read before make_item_ looks for a game, so the five power-up objects must exist
// even on a farm without one.
void Farm::add_owl() { add_power_up_(Owl::kind_name, owl_->level(), power_up_top_level); }
void Farm::add_neptun() { add_power_up_(Neptun::kind_name, neptun_->level(), power_up_top_level); }
void Farm::add_altar() { add_power_up_(Altar::kind_name, altar_->level(), power_up_top_level); }
void Farm::add_horn() { add_power_up_(Horn::kind_name, horn_->level(), power_up_top_level); }
void Farm::add_clock() { add_power_up_(Clock::kind_name, clock_->level(), clock_top_level); }

void Farm::remove_owl() {
  if (take_power_up_(Owl::kind_name)) reset_level(*owl_);
}
void Farm::remove_neptun() {
  if (take_power_up_(Neptun::kind_name)) reset_level(*neptun_);
}
void Farm::remove_altar() {
  if (take_power_up_(Altar::kind_name)) reset_level(*altar_);
}
void Farm::remove_horn() {
  if (take_power_up_(Horn::kind_name)) reset_level(*horn_);
}
void Farm::remove_clock() {
  if (take_power_up_(Clock::kind_name)) reset_level(*clock_);
}

}  // namespace orvan::velmora
