#pragma once
// One player's whole game: purses, day, experience, the weapon and the
// helper, the inventories, the farms and towns of the visited locations,
// which locations are open, quest marks, bug-item counters, the medal queue,
// the combo table and the event hub. Almost every game object reaches the
// rest of the world through it.
#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "game/economy/medal_manager.h"
#include "game/economy/quest_log.h"
#include "game/economy/weather.h"
#include "game/objects/inventory_manager.h"
#include "game/objects/item_catalogue.h"
#include "game/objects/item_creator.h"
#include "game/objects/product_bonus.h"
#include "game/objects/skill_events.h"
#include "game/objects/skills.h"
#include "game/world/balance_tables.h"
#include "game/world/game_event_hub.h"
#include "game/world/hint_queue.h"
#include "game/world/location_visit.h"
#include "libs/io/object.h"

namespace orvan::io {
class IStream;
class OStream;
}  // namespace orvan::io
namespace orvan::tandel {
class TandelPropertyHolder;
}

namespace orvan::velmora {

class Farm;
class Game;
class GameSession;
class Helper;
class ShopItemPrototypes;
class SetMarkByDay;
class SimpleTown;
class Vegetation;
class Weapon;

// Lets objects inside a saved game refer to their game through the stream:
// written first, and later as back-references by the items that hold it.
class GameHolder : public io::Object {
 public:
  static constexpr const char* factory_name = "class orvan::velmora::GameHolder";

  GameHolder() = default;
  explicit GameHolder(Game* game) : game_(game) {}

  Game* game() const { return game_; }
  void set_game(Game* game) { game_ = game; }

  void write(io::OStream& out) const override;
  void read(io::IStream& in) override;

 private:
  Game* game_ = nullptr;
};

// What the game and its items ask of a location's farm field.
class FarmServices {
 public:
  virtual ~FarmServices() = default;
  virtual InventoryManager& inventory() = 0;
  virtual int product_capacity() const = 0;
  virtual int water_capacity() const = 0;
  // The product storage's boxes and the water storage's barrels: whether a
  // further level exists, its price (0 when none), and installing it.
  virtual bool has_next_box() const = 0;
  virtual int next_box_price() const = 0;
  virtual void add_box() = 0;
  virtual bool has_next_barrel() const = 0;
  virtual int next_barrel_price() const = 0;
  virtual void add_barrel() = 0;
  // Puts the named dynamic obstacle on the field.
  virtual void add_obstacle(const std::string& name) = 0;
  // Installs a well control; a field without well controls ignores it.
  virtual void add_well_control(const std::string& pail, int delay, int fill_time,
                                int water_capacity, int pail_height) {
    (void)pail, (void)delay, (void)fill_time, (void)water_capacity, (void)pail_height;
  }
  // Plants the plant item on a ridge; false when it cannot.
  virtual bool add_vegetation(const InventoryItemPtr& vegetation) = 0;
  virtual void finish_day() = 0;
};

// What the game asks of a location's town.
class TownServices {
 public:
  virtual ~TownServices() = default;
  // The town's quests pass their completion check.
  virtual bool all_quests_done() const = 0;
};

// A location's farm: the field itself and what the game asks of it, usually
// one object seen twice.
struct FarmEntry {
  std::shared_ptr<Farm> farm;
  std::shared_ptr<FarmServices> services;
};

struct TownEntry {
  std::shared_ptr<SimpleTown> town;
  std::shared_ptr<TownServices> services;
};

// One step of the combo table.
struct Combo {
  std::int32_t hits = 0;
  float damage = 1.0f;
};

class Game {
 public:
  // How farms and towns are made on their first request. Without a farm
  // maker the game makes its own `Farm`; without a town maker no town.
  using FarmMaker = std::function<FarmEntry(Game& game, const std::string& location)>;
  using TownMaker = std::function<TownEntry(Game& game, const std::string& location)>;
  // The program makes the game's own farms; tests put stand-in fields.
  static void set_farm_maker(FarmMaker maker);
  static void set_town_maker(TownMaker maker);
  // How the catalogue makes a plant item by name; plants by default.
  // The program keeps plants; tests put stand-ins.
  static void set_plant_maker(ItemCatalogue::PlantMaker maker);

  // A new game of the named mode ("adventure"): start money, the first
  // weapon, the first farm with its start plants and water, the first marks.
  explicit Game(const std::string& name);
  // An empty game that a saved game is read into.
  Game();
  Game(const Game&) = delete;
  Game& operator=(const Game&) = delete;
  ~Game();

  const std::string& name() const { return name_; }

  // --- location ---------------------------------------------------------------
  // The empty name stands for the world map.
  void set_location(const std::string& name);
  // Puts this game's difficulty and location back into the process-wide
  // settings they steer (the difficulty's factors in force, the water's
  // price, the ridges' editing place), after another game was read.
  void restore_process_settings();
  const std::string& current_location() const { return location_.name; }
  bool is_farm_visit() const { return location_.farm_visit; }
  bool is_town_visit() const { return location_.town_visit; }
  // The location record as saved games hold it.
  LocationVisit& location() { return location_; }

  std::shared_ptr<Farm> farm(const std::string& location);
  std::shared_ptr<Farm> current_farm() { return farm(location_.name); }
  FarmServices* farm_services(const std::string& location);
  FarmServices* current_farm_services() { return farm_services(location_.name); }
  bool has_farm(const std::string& location) const { return farms_.count(location) != 0; }
  const std::map<std::string, FarmEntry>& farms() const { return farms_; }

  std::shared_ptr<SimpleTown> town(const std::string& location);
  std::shared_ptr<SimpleTown> current_town() { return town(location_.name); }
  const std::map<std::string, TownEntry>& towns() const { return towns_; }
  bool all_town_quests_done() const;

  std::shared_ptr<Farm> enter_current_farm();
  void leave_current_farm();
  std::shared_ptr<SimpleTown> enter_current_town();
  void leave_current_town() { location_.town_visit = false; }

  void enable_farm(const std::string& name);
  void disable_farm(const std::string& name);
  bool is_farm_enabled(const std::string& name) const { return enabled_farms_.count(name) != 0; }
  void enable_town(const std::string& name) { enabled_towns_.insert(name); }
  void disable_town(const std::string& name);
  bool is_town_enabled(const std::string& name) const { return enabled_towns_.count(name) != 0; }
  bool has_new_location() const { return new_location_; }
  void clear_new_location() { new_location_ = false; }

  // --- purses ------------------------------------------------------------------
  // "location_5" has a purse of its own; every other place shares the main one.
  // Its purse holds crystals, and its prices name them.
  bool pays_in_crystals() const;
  std::int32_t money() const;
  // The same for the purse of the named place, wherever the player is.
  bool pays_in_crystals_at(const std::string& location) const;
  std::int32_t money_at(const std::string& location) const;
  std::int32_t total_earned() const;
  void set_money(std::int32_t money);
  // Never below 0; gains also count into the purse's total earned.
  void add_money(std::int32_t delta);

  // --- days and experience ---------------------------------------------------------
  std::int32_t day() const { return day_; }
  // The day the player is on, as every screen and saved-games list shows it:
  // the counter moves on when a farm day begins, so away from the farm the
  // player is already on the day that comes next; never below 1.
  std::int32_t day_of_play() const;
  void add_experience(std::int32_t amount);
  std::int32_t experience() const { return experience_; }
  std::int32_t level() const { return level_; }
  std::int32_t points() const { return points_; }
  // Takes the points only when that many are left.
  void spend_points(std::int32_t count);
  const std::vector<std::int32_t>& experience_levels() const { return experience_levels_; }

  Difficult difficulty() const { return difficulty_; }
  // Moves the difficulty's mark, selects the difficulty's factors and
  // rebuilds the experience levels; experience, level and points stay.
  void set_difficulty(Difficult difficulty);

  // --- items -----------------------------------------------------------------------
  InventoryManager& inventory() { return inventory_; }
  // The current farm's inventory for items kept on farms, else the game's own.
  InventoryManager& inventory_for(const InventoryItem& item);
  // Stores the item (a product granting bonuses is not stored) and counts
  // collected bug items down.
  void add_item(const InventoryItemPtr& item);
  int take_items(const InventoryItem& item, int count);
  // Sweeps used items out of the game's and the current farm's inventories.
  void refresh_inventories();
  // Flowers of a kind lent for a lesson (the florist's camomiles): stored
  // to be used like the player's own, yet no box holds them, so no count of
  // the box shows them. Told before they are added; the player's own of the
  // kind are the last to be used.
  void lend_products(const std::string& product, int count);
  // Those of the lent flowers the player still holds.
  int lent_products_held();
  // The lender takes back those still held; none are lent after.
  void take_back_lent_products();
  // The flowers the farm's box holds: those stored less the lent ones held.
  // Every count of the box shows this number.
  int products_in_box();
  ItemCreator& item_creator() { return item_creator_; }

  // The session that plays this game (not owned); null until it starts.
  // Setting it hands the weapon's attack cursor on.
  void set_session(GameSession* session);
  GameSession* session() const { return session_; }

  const std::shared_ptr<Weapon>& weapon() const { return weapon_; }
  // Held from now on; with a session its cursor becomes the attack cursor.
  void set_weapon(std::shared_ptr<Weapon> weapon);
  std::string weapon_name() const;

  const std::shared_ptr<Helper>& helper() const { return helper_; }
  void set_helper(std::shared_ptr<Helper> helper) { helper_ = std::move(helper); }

  Skills& skills() { return skills_; }
  Weather& weather() { return weather_; }
  QuestLog& quest_log() { return quest_log_; }
  const BonusTable& bonuses() const { return bonuses_; }
  SkillEvents& skill_events() { return skill_events_; }
  GameEventHub& events() { return events_; }
  HintQueue& hint_queue() { return hint_queue_; }
  // The farm shop's prototype items, built on first use.
  ShopItemPrototypes& shop_item_prototypes();
  const GameMedalManagers& medal_managers() const { return medal_managers_; }
  TargetClicksMedalManager& target_clicks_manager() { return *medal_managers_.target_clicks; }
  const std::shared_ptr<GameHolder>& holder() const { return holder_; }

  // --- bug items ---------------------------------------------------------------------
  void enable_bug_item(const std::string& name, std::int32_t count);
  void reset_bug_item(const std::string& name);
  bool is_bug_item_enabled(const std::string& name) const { return bug_item_left(name) > 0; }
  std::int32_t bug_item_left(const std::string& name) const;
  std::int32_t bug_item_total(const std::string& name) const;

  // --- marks, medals, misc --------------------------------------------------------------
  void set_mark(const std::string& name) { marks_.insert(name); }
  void reset_mark(const std::string& name) { marks_.erase(name); }
  bool has_mark(const std::string& name) const { return marks_.count(name) != 0; }
  const std::set<std::string>& marks() const { return marks_; }
  // Sets and resets the marks that "root/set_mark_by_day" names for the
  // current day; the schedule is read on first use and follows edits.
  void apply_marks_by_day();

  void queue_medal(const std::string& name) { queued_medals_.push_back(name); }
  bool has_queued_medal() const { return !queued_medals_.empty(); }
  // The oldest name, or "" when none waits.
  std::string pop_queued_medal();

  const std::vector<Combo>& combos() const { return combos_; }
  // Binds the table to "root/combo_set": it is rebuilt whenever the count changes.
  void bind_combos();

  bool intro_shown() const { return intro_shown_; }
  void set_intro_shown() { intro_shown_ = true; }
  // The plant the hint points at; null once that plant is gone.
  void set_hint_vegetation(Vegetation* vegetation);
  Vegetation* hint_vegetation() const;

  // Counts the day and finishes the current farm's day and the items' day.
  void finish_day();

  // Kept in saved games; nothing in play changes them.
  const std::set<std::string>& spare_names() const { return spare_names_; }

 private:
  // The saved game's record reads and writes every field.
  friend void write_game(io::OStream& out, const Game& game);
  friend void read_game(io::IStream& in, Game& game);

  void rebuild_combos_();
  void show_weapon_cursor_() const;

  std::shared_ptr<tandel::TandelPropertyHolder> combo_binding_;
  std::int32_t combo_count_ = 0;
  std::string name_;
  std::shared_ptr<Weapon> weapon_;
  GameSession* session_ = nullptr;
  std::int32_t total_earned_ = 0;
  std::int32_t money_ = 0;
  // Lent flowers: their kind, how many, and how many of the kind the player
  // held before.
  std::string lent_product_;
  int lent_count_ = 0;
  int lent_base_ = 0;
  std::int32_t special_money_ = 0;
  std::int32_t special_total_earned_ = 0;
  std::int32_t day_ = 0;
  std::int32_t experience_ = 0;
  std::int32_t level_ = 0;
  std::int32_t points_ = 0;
  Difficult difficulty_ = Difficult::casual;
  std::vector<std::int32_t> experience_levels_;
  Skills skills_;
  Weather weather_;
  QuestLog quest_log_;
  std::list<std::string> queued_medals_;
  InventoryManager inventory_{this};
  ItemCreator item_creator_;
  BonusTable bonuses_;
  ItemCatalogue item_catalogue_;
  GameEventHub events_;
  SkillEvents skill_events_{skills_};
  std::map<std::string, TownEntry> towns_;
  std::map<std::string, FarmEntry> farms_;
  LocationVisit location_;
  std::set<std::string> enabled_farms_;
  std::set<std::string> enabled_towns_;
  std::map<std::string, std::int32_t> bug_items_left_;
  std::map<std::string, std::int32_t> bug_items_total_;
  std::set<std::string> spare_names_;
  HintQueue hint_queue_;
  std::shared_ptr<ShopItemPrototypes> shop_item_prototypes_;
  std::vector<Combo> combos_;
  bool intro_shown_ = false;
  bool new_location_ = false;
  std::set<std::string> marks_;
  std::unique_ptr<SetMarkByDay> marks_by_day_;
  std::shared_ptr<Helper> helper_;
  std::shared_ptr<GameHolder> holder_;
  Vegetation* hint_vegetation_ = nullptr;
  std::weak_ptr<const void> hint_vegetation_alive_;
  // Last: they register with the hub as they are made and leave it first.
  GameMedalManagers medal_managers_{this};
};

}  // namespace orvan::velmora
