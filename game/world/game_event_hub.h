#pragma once
// Game events: whatever happens on a farm field that more than one part of the
// game cares about is raised on the hub of the current game, which plays the
// event's sound (when it has one) and then tells every registered listener.

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "libs/core/point2.h"

namespace orvan::velmora {

class Bug;
class DroppedItem;
class Farm;
class Game;
class Helper;
class Product;
class QuestItem;
class Vegetation;
// A farm's bouquet order; the farm names it Farm::BouquetData.
class FarmBouquetData;

// Every operation does nothing by default: a listener overrides what it needs.
// Pointers are borrowed for the call only.
class GameEventsListener {
 public:
  virtual ~GameEventsListener() = default;
  virtual void on_update(float dt) { (void)dt; }
  virtual void on_bug_hit(Bug*, float damage) { (void)damage; }
  virtual void on_bug_killed(Bug*) {}
  virtual void on_product_appeared(Vegetation*, Product*) {}
  virtual void on_product_gathered(Vegetation*, Product*) {}
  virtual void on_quest_item_gathered(QuestItem*, Game*) {}
  virtual void on_dropped_item_picked(DroppedItem*, Game*) {}
  virtual void on_vegetation_attacked(Vegetation*, float damage) { (void)damage; }
  virtual void on_vegetation_killed(Vegetation*) {}
  virtual void on_vegetation_died(Vegetation*) {}
  // The plant ran dry and goes back a stage (it keeps its bed).
  virtual void on_vegetation_wilted(Vegetation*) {}
  // A thief took the flowers the plant bore (the plant stays).
  virtual void on_vegetation_robbed(Vegetation*) {}
  virtual void on_vegetation_hungry(Vegetation*) {}
  virtual void on_helper_hungry(Helper*) {}
  virtual void on_vegetation_watered(Vegetation*, bool flag) { (void)flag; }
  virtual void on_helper_fed(Helper*) {}
  virtual void on_fast_pour() {}
  virtual void on_fast_gather() {}
  virtual void on_farm_day_finished() {}
  virtual void on_day_end() {}
  virtual void on_start() {}
  virtual void on_combo(Bug*, int count, float damage_factor) {
    (void)count;
    (void)damage_factor;
  }
  virtual void on_no_room(Vegetation*, Product*) {}
  virtual void on_no_water(Vegetation*) {}
  virtual void on_helper_no_water(Helper*) {}
  virtual void on_exp_dropped(Farm*, const math::Point2<int>& position) { (void)position; }
  virtual void on_bouquet_made(const FarmBouquetData&) {}
  virtual void on_goods_sold(int money) { (void)money; }
  virtual void on_water_dropped(int units, const math::Point2<int>& position) {
    (void)units;
    (void)position;
  }
};

// Holds listeners in registration order without owning them. A listener
// added during a broadcast first hears the next one; one removed during a
// broadcast is not called again, even by that broadcast, so it may be
// destroyed right after it unregistered.
class GameEventHub {
 public:
  using SoundPlayer = std::function<void(const std::string& name)>;

  // Sounds go to the screen layer's named sounds, choosing among variants.
  GameEventHub();
  GameEventHub(const GameEventHub&) = delete;
  GameEventHub& operator=(const GameEventHub&) = delete;

  // Moves the listener to the end when it is registered already.
  void add_listener(GameEventsListener* listener);
  void remove_listener(GameEventsListener* listener);
  // The live listeners in call order.
  std::vector<GameEventsListener*> listeners() const;

  // Replaces how event sounds are played (an empty player plays nothing).
  // The game plays them as named sounds; tests listen through a player.
  void set_sound_player(SoundPlayer player) { sound_player_ = std::move(player); }

  void raise_update(float dt);
  void raise_bug_hit(Bug* bug, float damage);
  void raise_bug_killed(Bug* bug);
  void raise_product_appeared(Vegetation* vegetation, Product* product);
  // `earns_experience` false: a product the helper picks off the ground,
  // which earns nothing; listeners ask `gathering_earns_experience`.
  void raise_product_gathered(Vegetation* vegetation, Product* product, bool earns_experience = true);
  bool gathering_earns_experience() const { return gathering_earns_experience_; }
  void raise_quest_item_gathered(QuestItem* item, Game* game);
  void raise_dropped_item_picked(DroppedItem* item, Game* game);
  void raise_vegetation_attacked(Vegetation* vegetation, float damage);
  void raise_vegetation_killed(Vegetation* vegetation);
  void raise_vegetation_died(Vegetation* vegetation);
  void raise_vegetation_wilted(Vegetation* vegetation);
  void raise_vegetation_robbed(Vegetation* vegetation);
  void raise_vegetation_hungry(Vegetation* vegetation);
  void raise_helper_hungry(Helper* helper);
  void raise_vegetation_watered(Vegetation* vegetation, bool flag);
  void raise_helper_fed(Helper* helper);
  void raise_fast_pour();
  void raise_fast_gather();
  void raise_farm_day_finished();
  void raise_day_end();
  void raise_start();
  void raise_combo(Bug* bug, int count, float damage_factor);
  void raise_no_room(Vegetation* vegetation, Product* product);
  void raise_no_water(Vegetation* vegetation);
  void raise_helper_no_water(Helper* helper);
  void raise_exp_dropped(Farm* farm, const math::Point2<int>& position);
  void raise_bouquet_made(const FarmBouquetData& bouquet);
  void raise_goods_sold(int money);
  void raise_water_dropped(int units, const math::Point2<int>& position);

 private:
  void play_(const char* sound);
  template <class Call>
  void broadcast_(Call call);

  // Entries removed during a broadcast become null and are swept when the
  // outermost broadcast ends.
  std::vector<GameEventsListener*> listeners_;
  int depth_ = 0;
  bool holes_ = false;
  SoundPlayer sound_player_;
  bool gathering_earns_experience_ = true;
};

}  // namespace orvan::velmora
