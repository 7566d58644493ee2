/*
 * Turns each farm event into a call on every registered listener, playing a sound first for the
 * events that have one. The raise methods are thin: they hand a sound name to play_ where needed,
 * then pass a lambda naming one listener method to broadcast_, which walks the list in order.
 * Listeners may register, unregister or raise further events from inside a call, so the list, the
 * broadcast depth and the holes flag work together: removal leaves nulls while a broadcast runs,
 * and the outermost one sweeps them.
 */
#include "game/world/game_event_hub.h"

#include <algorithm>

#include "tandel/skin/named_sound.h"

namespace orvan::velmora {

namespace {

// These names go unchanged to the sound player. The dying, hunger and no-water sounds each serve
// two events, so changing one alters both.
constexpr const char* bug_hit_sound = "data/sounds/bug_hit";
constexpr const char* bug_die_sound = "data/sounds/bug_die";
constexpr const char* product_appear_sound = "data/sounds/product_appear";
constexpr const char* product_harvest_sound = "data/sounds/product_harvest";
constexpr const char* vegetation_die_sound = "data/sounds/vegetation_die";
constexpr const char* vegetation_hunger_sound = "data/sounds/vegetation_hunger";
constexpr const char* day_end_sound = "data/sounds/day_end";
constexpr const char* no_room_sound = "data/sounds/no_room";
constexpr const char* no_water_sound = "data/sounds/no_water";

}  // namespace

GameEventHub::GameEventHub()
    : sound_player_([](const std::string& name) { tandel::play_sound_variant(name, false); }) {}

// Removing first keeps a listener from being called twice per event. During a broadcast the old
// slot is emptied and the new one lies past the end of the walk, so a listener that re-adds itself
// before its turn misses that event.
void GameEventHub::add_listener(GameEventsListener* listener) {
  remove_listener(listener);
  listeners_.push_back(listener);
}

void GameEventHub::remove_listener(GameEventsListener* listener) {
  if (!listener) return;
  // Erasing here would shift later entries under the running loop. With A, B, C and A removing
  // itself at index 0, B would slide to 0 and the loop would go on to C at 1, skipping B.
  if (depth_ > 0) {
    for (auto& entry : listeners_) {
      if (entry == listener) {
        entry = nullptr;
        holes_ = true;
      }
    }
    return;
  }
  std::erase(listeners_, listener);
}

// Returns a copy without the nulls, so it can be asked for in the middle of a broadcast.
std::vector<GameEventsListener*> GameEventHub::listeners() const {
  std::vector<GameEventsListener*> live;
  for (auto* entry : listeners_)
    if (entry) live.push_back(entry);
  return live;
}

// Calling an empty std::function throws, so the check is what makes an empty player mean silence.
void GameEventHub::play_(const char* sound) {
  if (sound_player_) sound_player_(sound);
}

// Defined ahead of the raise methods and only in this source file, which is enough because every
// use of this private template is here.
template <class Call>
void GameEventHub::broadcast_(Call call) {
  struct Depth {
    GameEventHub& hub;
    explicit Depth(GameEventHub& h) : hub(h) { ++hub.depth_; }
    ~Depth() {
      // A nested broadcast takes the depth from 2 to 1 and leaves the nulls alone, since the outer
      // loop still indexes the list. Only the drop to 0 sweeps. Being a destructor, this also runs
      // when a listener throws.
      if (--hub.depth_ == 0 && hub.holes_) {
        std::erase(hub.listeners_, nullptr);
        hub.holes_ = false;
      }
    }
  } depth(*this);
  // Listeners added by this broadcast lie beyond the count taken here.
  const std::size_t count = listeners_.size();
  // Walks by index, not iterator, because a listener added during a call may make the vector
  // reallocate.
  for (std::size_t i = 0; i < count; ++i) {
    if (GameEventsListener* listener = listeners_[i]) call(*listener);
  }
}

// The lambdas capture by reference, which holds because broadcast_ finishes all its calls before
// returning and keeps none of them.
void GameEventHub::raise_update(float dt) {
  broadcast_([&](GameEventsListener& l) { l.on_update(dt); });
}
void GameEventHub::raise_bug_hit(Bug* bug, float damage) {
  play_(bug_hit_sound);
  broadcast_([&](GameEventsListener& l) { l.on_bug_hit(bug, damage); });
}
void GameEventHub::raise_bug_killed(Bug* bug) {
  play_(bug_die_sound);
  broadcast_([&](GameEventsListener& l) { l.on_bug_killed(bug); });
}
void GameEventHub::raise_product_appeared(Vegetation* vegetation, Product* product) {
  play_(product_appear_sound);
  broadcast_([&](GameEventsListener& l) { l.on_product_appeared(vegetation, product); });
}
void GameEventHub::raise_product_gathered(Vegetation* vegetation, Product* product, bool earns_experience) {
  play_(product_harvest_sound);
  // Listeners read the flag through the hub during the call, so it is put back afterwards. If a
  // listener handling a gathering with true raises one with false, the remaining listeners of the
  // first still see true.
  const bool outer = gathering_earns_experience_;
  gathering_earns_experience_ = earns_experience;
  broadcast_([&](GameEventsListener& l) { l.on_product_gathered(vegetation, product); });
  gathering_earns_experience_ = outer;
}
void GameEventHub::raise_quest_item_gathered(QuestItem* item, Game* game) {
  broadcast_([&](GameEventsListener& l) { l.on_quest_item_gathered(item, game); });
}
void GameEventHub::raise_dropped_item_picked(DroppedItem* item, Game* game) {
  broadcast_([&](GameEventsListener& l) { l.on_dropped_item_picked(item, game); });
}
void GameEventHub::raise_vegetation_attacked(Vegetation* vegetation, float damage) {
  broadcast_([&](GameEventsListener& l) { l.on_vegetation_attacked(vegetation, damage); });
}
void GameEventHub::raise_vegetation_killed(Vegetation* vegetation) {
  play_(vegetation_die_sound);
  broadcast_([&](GameEventsListener& l) { l.on_vegetation_killed(vegetation); });
}
// Sounds the same as a killed plant but reaches a different listener method, so a listener
// interested in both must override both.
void GameEventHub::raise_vegetation_died(Vegetation* vegetation) {
  play_(vegetation_die_sound);
  broadcast_([&](GameEventsListener& l) { l.on_vegetation_died(vegetation); });
}
void GameEventHub::raise_vegetation_wilted(Vegetation* vegetation) {
  broadcast_([&](GameEventsListener& l) { l.on_vegetation_wilted(vegetation); });
}
void GameEventHub::raise_vegetation_robbed(Vegetation* vegetation) {
  broadcast_([&](GameEventsListener& l) { l.on_vegetation_robbed(vegetation); });
}
void GameEventHub::raise_vegetation_hungry(Vegetation* vegetation) {
  play_(vegetation_hunger_sound);
  broadcast_([&](GameEventsListener& l) { l.on_vegetation_hungry(vegetation); });
}
void GameEventHub::raise_helper_hungry(Helper* helper) {
  play_(vegetation_hunger_sound);
  broadcast_([&](GameEventsListener& l) { l.on_helper_hungry(helper); });
}
void GameEventHub::raise_vegetation_watered(Vegetation* vegetation, bool flag) {
  broadcast_([&](GameEventsListener& l) { l.on_vegetation_watered(vegetation, flag); });
}
void GameEventHub::raise_helper_fed(Helper* helper) {
  broadcast_([&](GameEventsListener& l) { l.on_helper_fed(helper); });
}
void GameEventHub::raise_fast_pour() {
  broadcast_([&](GameEventsListener& l) { l.on_fast_pour(); });
}
void GameEventHub::raise_fast_gather() {
  broadcast_([&](GameEventsListener& l) { l.on_fast_gather(); });
}
void GameEventHub::raise_farm_day_finished() {
  broadcast_([&](GameEventsListener& l) { l.on_farm_day_finished(); });
}
// Separate from the farm day's finish above, which is silent; neither raises the other.
void GameEventHub::raise_day_end() {
  play_(day_end_sound);
  broadcast_([&](GameEventsListener& l) { l.on_day_end(); });
}
void GameEventHub::raise_start() {
  broadcast_([&](GameEventsListener& l) { l.on_start(); });
}
void GameEventHub::raise_combo(Bug* bug, int count, float damage_factor) {
  broadcast_([&](GameEventsListener& l) { l.on_combo(bug, count, damage_factor); });
}
void GameEventHub::raise_no_room(Vegetation* vegetation, Product* product) {
  play_(no_room_sound);
  broadcast_([&](GameEventsListener& l) { l.on_no_room(vegetation, product); });
}
void GameEventHub::raise_no_water(Vegetation* vegetation) {
  play_(no_water_sound);
  broadcast_([&](GameEventsListener& l) { l.on_no_water(vegetation); });
}
void GameEventHub::raise_helper_no_water(Helper* helper) {
  play_(no_water_sound);
  broadcast_([&](GameEventsListener& l) { l.on_helper_no_water(helper); });
}
void GameEventHub::raise_exp_dropped(Farm* farm, const math::Point2<int>& position) {
  broadcast_([&](GameEventsListener& l) { l.on_exp_dropped(farm, position); });
}
void GameEventHub::raise_bouquet_made(const FarmBouquetData& bouquet) {
  broadcast_([&](GameEventsListener& l) { l.on_bouquet_made(bouquet); });
}
void GameEventHub::raise_goods_sold(int money) {
  broadcast_([&](GameEventsListener& l) { l.on_goods_sold(money); });
}
void GameEventHub::raise_water_dropped(int units, const math::Point2<int>& position) {
  broadcast_([&](GameEventsListener& l) { l.on_water_dropped(units, position); });
}

}  // namespace orvan::velmora
