/*
 * Lets item code run without the application: ItemWorld installs test documents, property managers
 * and a farm maker in global hooks, and takes them out when it ends. A Game used within that time
 * gets FakeFarms, whose public fields serve both as settings, such as capacities and price lists,
 * and as records of calls. Tests reach the current one through fake_farm(). Since the hooks are
 * global, only one ItemWorld can be in force at a time, and it has to outlive the games that use
 * it.
 */
#pragma once
// Tests of the owned items and of the game: the items and skills documents of
// a test data folder, property managers for product definitions, and farms
// that record what the items ask of them.
#include <memory>
#include <string>
#include <vector>

#include "game/objects/item_resources.h"
#include "game/world/game.h"
#include "libs/config/xml_document.h"
#include "game/world/world_test_support.h"
#include "libs/properties/property_manager.h"
#include "libs/properties/property_manager_registry.h"

namespace orvan::velmora::test {

struct WellControlCall {
  std::string pail;
  int delay, fill_time, water_capacity, pail_height;
};

class FakeFarm : public FarmServices {
 public:
  explicit FakeFarm(Game* game) : inventory_(game) {}

  InventoryManager& inventory() override { return inventory_; }
  int product_capacity() const override { return product_capacity_; }
  int water_capacity() const override { return water_capacity_; }
  // box_prices is indexed by level and the next price stands at box_level + 1: with {0, 50, 80},
  // level 0 offers 50, level 1 offers 80, and level 2 is the last, with price 0.
  bool has_next_box() const override { return box_level + 1 < static_cast<int>(box_prices.size()); }
  int next_box_price() const override { return has_next_box() ? box_prices[box_level + 1] : 0; }
  void add_box() override {
    // Bounded by the list, so that box_level stays a valid index.
    if (has_next_box()) ++box_level;
  }
  bool has_next_barrel() const override {
    return barrel_level + 1 < static_cast<int>(barrel_prices.size());
  }
  int next_barrel_price() const override {
    return has_next_barrel() ? barrel_prices[barrel_level + 1] : 0;
  }
  void add_barrel() override {
    if (has_next_barrel()) ++barrel_level;
  }
  void add_obstacle(const std::string& name) override { obstacles.push_back(name); }
  void add_well_control(const std::string& pail, int delay, int fill_time, int water_capacity,
                        int pail_height) override {
    well_controls.push_back({pail, delay, fill_time, water_capacity, pail_height});
  }
  bool add_vegetation(const InventoryItemPtr& vegetation) override {
    // An empty pointer is recorded as an empty name, so the call still shows.
    planted.push_back(vegetation ? vegetation->name() : std::string());
    return true;
  }
  void finish_day() override { ++days_finished; }

  int product_capacity_ = 10;
  int water_capacity_ = 5;
  std::vector<int> box_prices{0, 50, 80};
  int box_level = 0;
  std::vector<int> barrel_prices{0, 40};
  int barrel_level = 0;
  std::vector<std::string> obstacles;
  std::vector<WellControlCall> well_controls;
  std::vector<std::string> planted;
  int days_finished = 0;

 private:
  InventoryManager inventory_;
};

// Installs, for its lifetime, the documents of `folder`, a common and a
// language property manager, and a farm maker that makes FakeFarms.
class ItemWorld {
 public:
  explicit ItemWorld(const std::string& folder)
      : items_(folder + "/items.xml"), skills_(folder + "/skills.xml") {
    registry_[properties::common_property_manager_id] =
        std::make_shared<properties::PropertyManager>();
    registry_[properties::lang_property_manager_id] =
        std::make_shared<properties::PropertyManager>();
    // The registry is handed over by address, and the resource lambdas below capture `this`: the
    // object must stay where it is, hence the deleted copies.
    properties::set_property_manager_registry(&registry_);
    ItemResources resources;
    resources.items_document = [this]() -> const tandel::xml::Document& { return items_; };
    resources.skills_document = [this]() -> const tandel::xml::Document& { return skills_; };
    set_item_resources(std::move(resources));
    Game::set_farm_maker([](Game& game, const std::string&) {
      auto farm = std::make_shared<FakeFarm>(&game);
      return FarmEntry{nullptr, farm};
    });
  }
  ~ItemWorld() {
    // The hooks are cleared before the members they point into are destroyed.
    Game::set_farm_maker(nullptr);
    set_item_resources({});
    properties::set_property_manager_registry(nullptr);
  }
  ItemWorld(const ItemWorld&) = delete;
  ItemWorld& operator=(const ItemWorld&) = delete;

  tandel::xml::Document& items() { return items_; }
  tandel::xml::Document& skills() { return skills_; }

  // Sets a property of the common tree, creating its group.
  void set_property(const std::string& group, const std::string& name, const std::string& value) {
    test::set_common_property(group, name, value);
  }

 private:
  properties::PropertyManagerRegistry registry_;
  tandel::xml::Document items_;
  tandel::xml::Document skills_;
};

inline FakeFarm& fake_farm(Game& game) {
  // The cast is unchecked: a farm must be current, and it must come from ItemWorld's maker.
  return *static_cast<FakeFarm*>(game.current_farm_services());
}

}  // namespace orvan::velmora::test
