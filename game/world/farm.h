#pragma once
// The farm field of one location: what stands and lies on the 800 x 600
// field, its day timer, and what the location's XML file and property
// groups give it. Built here: the field's data, its two constructors, the
// set-up from the location file and the registry of named dynamic
// obstacles.

#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "game/objects/controller.h"
#include "game/objects/inventory_manager.h"
#include "game/world/balance_tables.h"
#include "game/world/farm_host.h"
#include "game/world/flying_product.h"
#include "game/world/game.h"
#include "game/world/marks_obstacle_object.h"
#include "game/world/obstacle.h"
#include "game/world/product_storage.h"
#include "game/world/ridge.h"
#include "game/world/way_map.h"

namespace orvan::tandel {
class TandelPropertyHolder;
namespace xml {
class Document;
class Node;
}  // namespace xml
}  // namespace orvan::tandel

namespace orvan::velmora {

class Altar;
class Bug;
class BugArriver;
class Clock;
class DroppedItem;
class EffectsObject;
class FarmArriverField;
class FarmBugWorld;
class FarmHelperField;
class HelperField;
class Horn;
class Neptun;
class Owl;
class PowerUpObject;
class QuestItem;
class User;
class Vegetation;

// An "obstacle" or "dynamic_obstacle" element of a location: "position" and
// "dimensions" (both or neither; the first two numbers of each), "image",
// "image_offset" (used when it holds two numbers) and
// "draw_priority_offset".
std::shared_ptr<Obstacle> read_obstacle_node(const tandel::xml::Node& node);

class Farm : public FarmServices {
 public:
  // One entry of the location's prize table: ';'-separated prize names
  // ("" for no prize) and the entry's weight.
  struct PrizeEntry {
    std::string prizes;
    float prize_k = 1.0f;
  };
  using QuestItems = std::map<std::int32_t, std::shared_ptr<QuestItem>>;
  using Prizes = std::map<std::int32_t, std::shared_ptr<DroppedItem>>;
  // One bouquet order (game/objects/bouquet_data.h).
  class BouquetData;
  using BouquetOrders = std::vector<std::shared_ptr<BouquetData>>;

  // The services of the layers above (controls, display, profile, session).
  static void set_host(FarmHost host);
  static const FarmHost& host();
  // The host's profile, else the running session's; null when none.
  static User* profile();

  // The location documents (cached by the application); null or a document
  // without a "farm" node leaves a farm with the constructors' values.
  using LocationDocuments =
      std::function<const tandel::xml::Document*(const std::string& location)>;
  static void set_location_documents(LocationDocuments documents);

  // For reading a saved farm: nothing is read from the location.
  explicit Farm(Game* game);
  // A new farm of the location.
  Farm(Game* game, const std::string& location);
  ~Farm() override;
  Farm(const Farm&) = delete;
  Farm& operator=(const Farm&) = delete;

  // (Re)builds the field from the location's file and property groups.
  void load_location(const std::string& location);

  // Dynamic obstacles: registered by name, shown and hidden by name.
  void set_dynamic_obstacle(const std::string& name, std::shared_ptr<Obstacle> obstacle);
  void add_obstacle(const std::string& name) override;
  bool remove_obstacle(const std::string& name);
  // Raises an error naming `name` when it was never registered.
  const std::shared_ptr<Obstacle>& dynamic_obstacle(const std::string& name) const;
  bool has_dynamic_obstacle(const std::string& name) const {
    return dynamic_obstacles_.count(name) != 0;
  }

  const std::string& location_name() const { return location_name_; }
  Game* game() const { return game_; }
  WayMap& way_map() { return way_map_; }
  WayMap& way_map_2() { return way_map_; }
  std::list<std::shared_ptr<Obstacle>>& obstacles() { return obstacles_; }
  std::list<std::shared_ptr<Ridge>>& ridges() { return ridges_; }
  std::list<std::shared_ptr<Ridge>>& uninstalled_ridges() { return ridges_for_sale_; }
  std::list<std::shared_ptr<Ridge>>& spare_ridges() { return spare_ridges_; }
  InventoryManager& inventory() override { return inventory_; }
  WaterStorage& water_storage() { return water_storage_; }
  ProductStorage& product_storage() { return product_storage_; }
  int water_capacity() const override { return water_storage_.capacity(); }
  int product_capacity() const override { return product_storage_.capacity(); }
  bool has_next_box() const override { return product_storage_.has_next_box(); }
  int next_box_price() const override { return product_storage_.next_box_price(); }
  void add_box() override { product_storage_.add_box(); }
  bool has_next_barrel() const override { return water_storage_.has_next_barrel(); }
  int next_barrel_price() const override { return water_storage_.next_barrel_price(); }
  void add_barrel() override { water_storage_.add_barrel(); }
  ControllerList& controllers() { return controllers_; }
  std::list<FlyingProduct>& flying_products() { return flying_products_; }
  // Keeps a copy of a product a plant threw off.
  void add_flying_product(const FlyingProduct& product) { flying_products_.push_back(product); }

  // The day: the field runs while time is left; the game finishes the day.
  void update(float dt);
  void update_field(float dt);
  bool is_day_over() const { return time_left_ == 0; }
  void end_day_now() { time_left_ = 0; }
  void start_new_day();
  void finish_day() override;
  MarksObstacleObject& marks_obstacle() { return marks_; }
  AutoBouquetLevel& auto_bouquet_level() { return *auto_bouquet_; }
  // The open bouquet orders, in their order on the bouquets screen.
  BouquetOrders& bouquets() { return bouquets_; }
  int bouquet_count() const { return static_cast<int>(bouquets_.size()); }
  // Takes every placed item off the orders (their products go back to the
  // game), forgets the owned products, restarts the recipes and refills.
  void clear_bouquets();

  // An ordered bouquet recipe: product names.
  struct BouquetSetEntry {
    std::vector<std::string> flowers;
  };
  // A random bouquet recipe: product weights, size weights, first day.
  struct RandomBouqetData {
    std::vector<std::pair<std::string, float>> weights;
    float p3 = 0.0f;
    float p4 = 0.0f;
    float p5 = 0.0f;
    std::int32_t first_day = 0;
  };
  std::vector<BouquetSetEntry>& bouquet_set() { return bouquet_set_; }
  std::list<RandomBouqetData>& random_bouquets() { return random_bouquets_; }
  std::vector<std::string>& random_bouquet_products() { return random_bouquet_products_; }
  const std::set<std::string>& owned_products() const { return owned_products_; }
  std::shared_ptr<BouquetData> bouquet(int index) const;
  // Opens four orders when none is open, then fills every empty one.
  void ensure_bouquet_orders();
  // Pays for a delivered order and opens the next one in its place.
  void submit_bouquet(const std::shared_ptr<BouquetData>& order);
  // Binds the location's ordered and random bouquet recipes.
  void bind_bouquet_set();
  void bind_random_bouquet_set();
  void refill_bouquet(int index);
  bool compose_random_bouquet(int index);
  int weather() const { return weather_; }
  bool weather_chosen() const { return weather_chosen_; }
  float day_length() const { return day_length_; }
  float time_left() const { return time_left_; }
  float min_day_length() const { return min_day_length_; }
  float max_day_length() const { return max_day_length_; }
  float day_length_step() const { return day_length_step_; }
  int days_finished() const { return days_finished_; }
  int well_level() const { return well_level_; }
  void set_well_level(int level) { well_level_ = level; }
  const std::string& well_item_name() const { return well_item_name_; }
  const std::string& pail_name() const { return pail_name_; }
  std::list<std::string>& buy_vegetation_set() { return buy_vegetation_set_; }
  float bug_time_k() const { return bug_time_k_; }
  void set_bug_time_k(float k) { bug_time_k_ = k; }
  float combo_time() const { return combo_time_; }
  float combo_timer() const { return combo_timer_; }
  std::int32_t combo_count() const { return combo_count_; }
  // Switching buying wells off also takes a standing well away.
  void set_buy_well_enabled(bool enabled);
  bool is_buy_well_enabled() const { return buy_well_enabled_; }
  // Planting and garden beds. A new plant goes to an empty installed ridge
  // that prefers its kind, else to any empty one; false when none is empty.
  bool add_vegetation(const InventoryItemPtr& vegetation) override;
  // A ridge for sale becomes installed; any other ridge changes nothing.
  void install_ridge(const std::shared_ptr<Ridge>& ridge);
  // Installs `count` ridges (planted ones first), puts `on_sale` up for sale
  // and keeps the rest spare; nothing when there are not enough ridges.
  void set_ridges(int count, int on_sale);
  int planted_ridge_count() const;
  // The flowers its box holds: its stored ones less those lent for a lesson.
  int products_in_box();
  int installed_ridge_count() const { return static_cast<int>(ridges_.size()); }
  int ridge_total() const { return static_cast<int>(ridges_.size() + ridges_for_sale_.size()); }
  // True for an installed ridge without a plant or with a used one; the
  // first used plant met is cleared away.
  bool has_empty_ridge();
  bool has_free_ridge() const;
  void enable_buy_vegetation(const std::string& name);
  void disable_buy_vegetation(const std::string& name);
  void set_buy_water_enabled(bool enabled) { buy_water_enabled_ = enabled; }
  bool is_buy_water_enabled() const { return buy_water_enabled_; }
  void set_manual_work_enabled(bool enabled) { manual_work_enabled_ = enabled; }
  bool is_manual_work_enabled() const { return manual_work_enabled_; }
  // What the helper's choice of work and the products' bonuses ask of the
  // plants on the installed ridges (a product lying on the field counts as
  // something to gather).
  bool has_products_to_gather() const;
  bool has_thirsty_vegetation() const;
  // Waters every plant as the player does; each plant starts its next product.
  void pour_all_vegetations();
  void grow_all_vegetations();

  // The quests' well: the well item is given when no well stands; taking it
  // away releases the well, takes its item back and hides well and pail.
  void add_well();
  void remove_well();
  // The quests' power-ups: one more item unless the object stands at its top
  // level; removing takes up to 3 items back, hides its obstacle and sets it
  // back to level 0.
  void add_owl();
  void add_neptun();
  void add_altar();
  void add_horn();
  void add_clock();
  void remove_owl();
  void remove_neptun();
  void remove_altar();
  void remove_horn();
  void remove_clock();

  // The farm's record in a saved game (farm_record.cpp); the location's
  // static data is read again from its file after the record.
  void write(io::OStream& out) const;
  void read(io::IStream& in);

  float helper_hint_delay() const { return helper_hint_delay_; }
  float prize_hint_delay() const { return prize_hint_delay_; }

  // --- screen controls and flying effects (farm_day.cpp) ----------------------------
  void create_screen_controls(tandel::Control& parent);
  void destroy_screen_controls();
  FarmHud* hud() const { return hud_.get(); }
  bool menu_requested() const;
  void clear_menu_request();
  // The farm's well control; empty while no well is installed.
  const std::shared_ptr<FarmWell>& well_control() const { return well_control_; }
  // A well comes with the farm's day or its saved record; tests put one.
  void set_well_control(std::shared_ptr<FarmWell> well) { well_control_ = std::move(well); }
  bool has_well() const { return well_control_ != nullptr; }
  // A new well control (made by the host) replaces any earlier one; the
  // well level grows by one. Without a maker nothing changes.
  void install_well(const std::string& pail, int delay, int fill_time, int water_capacity,
                    int pail_height);
  void add_well_control(const std::string& pail, int delay, int fill_time, int water_capacity,
                        int pail_height) override {
    install_well(pail, delay, fill_time, water_capacity, pail_height);
  }
  std::list<std::shared_ptr<EffectsObject>>& effects() { return effects_; }
  void show_product_effect(const math::Vector2<float>& from, const std::string& product);
  void show_water_effect(const math::Vector2<float>& to);
  void show_water_effect_2(const math::Vector2<float>& from);
  void show_prize_effect(const math::Vector2<float>& from, const std::string& prize);
  void show_prize_effect_2(const math::Vector2<float>& from, const std::string& prize);

  // --- the player's mouse (farm_clicks.cpp) -------------------------------------------
  void on_select_press(const math::Point2<int>& point);
  void on_context_press(const math::Point2<int>& point);
  int cursor_kind_at(const math::Point2<int>& point);
  // The plant drawn in front at the point when it is thirsty and no ripe
  // bloom is there to pick; null otherwise.
  Vegetation* thirsty_plant_drawn_at(const math::Point2<int>& point);
  float click_damage(const Bug& bug) const;
  bool bug_hint_given() const { return bug_hint_given_; }

  // --- creatures, drops and prizes (farm_creatures.cpp) -------------------------------
  std::list<std::shared_ptr<Bug>>& bugs() { return bugs_; }
  // The world the farm's bugs live in (a bug read from a record needs it).
  FarmBugWorld& bug_world() { return *bug_world_; }
  // The bug waves; null until made.
  BugArriver* bug_arriver() const { return bug_arriver_.get(); }
  const std::shared_ptr<BugArriver>& bug_arriver_ptr() const { return bug_arriver_; }
  // (Re)makes the bug waves for the current location, with its settings.
  void make_bug_arriver();
  // A set-up bug of the kind at the point, appended to the bugs; a kind that
  // cannot be set up is reported ("Can't init bug: <kind>") and gives null.
  std::shared_ptr<Bug> add_bug(const std::string& kind, const math::Point2<int>& point);
  void remove_bug(const Bug* bug);
  bool has_bugs() const { return !bugs_.empty(); }
  bool has_product_on_vegetation(const std::string& product) const;
  void on_bug_died(const std::vector<std::string>& items, const math::Point2<int>& point);
  void drop_items_for_bug(float factor, const math::Point2<int>& point, bool forced);
  // The altar's prize (empty: none) lands where the altar stands.
  void drop_altar_prize(const math::Point2<int>& point, const std::string& prize);
  void bind_prize_set();
  void on_prizes_count(int count);
  QuestItems& quest_items() { return quest_items_; }
  Prizes& prizes() { return prizes_; }
  const std::vector<PrizeEntry>& prize_entries() const { return prize_entries_; }
  const std::vector<std::string>& prize_candidates() const { return prize_candidates_; }
  bool prize_dropped() const { return prize_dropped_; }
  // --- the owl and the power-ups (farm_day.cpp) -------------------------------------
  Owl& owl() { return *owl_; }
  Altar& altar() { return *altar_; }
  Neptun& neptun() { return *neptun_; }
  Horn& horn() { return *horn_; }
  Clock& clock() { return *clock_; }
  // The altar, the neptun, the horn and the clock, in the order the farm asks them.
  std::vector<PowerUpObject*> power_ups() const;
  // The owl and the power-ups read their current level for this location.
  void load_power_ups();
  // The game's helper, null when it has none.
  Helper* helper() const;
  // What the helper works with on this farm (it enters the farm with it).
  HelperField& helper_field();

 private:
  StorageField storage_field_(bool water);
  const tandel::xml::Document* location_document_() const;
  void plant_(Ridge& ridge, const InventoryItemPtr& vegetation);
  void install_(const std::shared_ptr<Ridge>& ridge);
  void add_ridges_(const std::string& location, const char* kind, int default_count,
                   bool installed);
  InventoryItemPtr make_item_(const std::string& name) const;
  void add_power_up_(const char* item, int level, int top_level);
  // False when the catalogue lacks the item: the object keeps its level.
  bool take_power_up_(const char* item);

  Game* game_;
  std::string location_name_;
  float min_day_length_ = 0;
  float max_day_length_ = 0;
  float day_length_step_ = 0;
  float day_length_ = 10.0f;
  float time_left_ = 10.0f;
  std::int32_t days_finished_ = 0;
  std::int32_t spare_counter_1_ = 0;
  std::int32_t spare_counter_2_ = 0;
  WayMap way_map_;
  std::list<std::shared_ptr<Obstacle>> obstacles_;
  std::list<std::shared_ptr<Ridge>> ridges_;
  std::list<std::shared_ptr<Ridge>> ridges_for_sale_;
  std::list<std::shared_ptr<Ridge>> spare_ridges_;
  // Before the bugs: they call back into it until they are gone.
  std::unique_ptr<FarmBugWorld> bug_world_;
  std::list<std::shared_ptr<Bug>> bugs_;
  std::list<std::shared_ptr<EffectsObject>> effects_;
  std::unique_ptr<FarmArriverField> arriver_field_;
  std::unique_ptr<FarmHelperField> helper_field_;
  std::shared_ptr<BugArriver> bug_arriver_;
  InventoryManager inventory_;
  ControllerList controllers_;
  WaterStorage water_storage_;
  MarksObstacleObject marks_;
  bool prize_dropped_ = false;
  float combo_timer_ = 0;
  float combo_time_ = 3.0f;
  std::int32_t combo_count_ = 0;
  ProductStorage product_storage_;
  bool day_start_sound_pending_ = false;
  std::list<FlyingProduct> flying_products_;
  std::unique_ptr<AutoBouquetLevel> auto_bouquet_;
  // Counts the bouquets tied for the profile's medal; the first farm's counts for all.
  std::shared_ptr<BouqetMedalManager> bouquet_medal_;
  BouquetOrders bouquets_;
  std::int32_t next_bouquet_ = 0;
  std::vector<BouquetSetEntry> bouquet_set_;
  std::list<RandomBouqetData> random_bouquets_;
  std::vector<std::string> random_bouquet_products_;
  std::set<std::string> owned_products_;
  std::shared_ptr<tandel::TandelPropertyHolder> bouquet_set_holder_;
  std::vector<std::shared_ptr<tandel::TandelPropertyHolder>> bouquet_entry_holders_;
  std::shared_ptr<tandel::TandelPropertyHolder> random_bouquet_set_holder_;
  std::vector<std::shared_ptr<tandel::TandelPropertyHolder>> random_bouquet_holders_;
  void on_bouquet_count(int count);
  void on_bouquet_text(const std::string& text, std::size_t entry);
  void on_random_bouquet_count(int count);
  std::unique_ptr<FarmHud> hud_;
  std::shared_ptr<FarmWell> well_control_;
  std::int32_t well_level_ = 0;
  std::string well_item_name_;
  std::string pail_name_;
  bool buy_well_enabled_ = true;
  bool buy_water_enabled_ = true;
  bool manual_work_enabled_ = true;
  bool weather_chosen_ = false;
  std::int32_t weather_ = 0;
  float bug_time_k_ = 1.0f;
  float helper_hint_delay_ = 3.0f;
  float prize_hint_delay_ = 1.5f;
  std::map<std::string, std::shared_ptr<Obstacle>> dynamic_obstacles_;
  QuestItems quest_items_;
  Prizes prizes_;
  std::list<std::string> buy_vegetation_set_;
  std::vector<PrizeEntry> prize_entries_;
  std::vector<std::string> prize_candidates_;
  std::shared_ptr<tandel::TandelPropertyHolder> prize_set_holder_;
  std::vector<std::shared_ptr<tandel::TandelPropertyHolder>> prize_entry_holders_;
  bool bug_hint_given_ = false;
  std::shared_ptr<tandel::TandelPropertyHolder> bug_properties_;
  std::unique_ptr<Owl> owl_;
  std::unique_ptr<Altar> altar_;
  std::unique_ptr<Neptun> neptun_;
  std::unique_ptr<Horn> horn_;
  std::unique_ptr<Clock> clock_;
};

}  // namespace orvan::velmora
