/*
 * Installs the makers that let a real game build its farm and plants with recording parts, and
 * takes the plant hooks out again when the world ends. Tests set answers in a shared log and read
 * back what the plants asked for and which events the game sent. A world has to exist before its
 * plants are made, because a plant gets its product nodes from the installed maker.
 */
#pragma once
// Tests of plants and bonuses: a game whose current farm is a real field
// (ridges, walk grid, storages) seen through recording farm services,
// product nodes that record what the plant asks of them, and a listener
// that records the plant events.
#include <memory>
#include <string>
#include <vector>

#include "game/objects/item_test_support.h"
#include "game/objects/vegetation.h"
#include "game/objects/vegetation_products.h"
#include "game/world/farm.h"
#include "game/world/game.h"
#include "game/world/game_event_hub.h"
#include "game/world/obstacle.h"
#include "game/world/ridge.h"

namespace orvan::velmora::test {

// The list collects what plants ask to grow; the other fields are answers a test sets. By default
// there is room to grow, but clicks and the cursor find no product.
struct ProductNodesLog {
  std::vector<std::string> grown;
  bool free_node = true;
  int hit_kind = 0;
  bool harvest = false;
};

class RecordingProducts : public VegetationProducts {
 public:
  // All plants of a world share one log, so it does not tell which plant grew what, and
  // clear_products leaves it as it is.
  explicit RecordingProducts(std::shared_ptr<ProductNodesLog> log) : log_(std::move(log)) {}
  void reset() override {}
  void reset_and_reload() override {}
  bool has_free_node() const override { return log_->free_node; }
  void grow(const std::string& name) override { log_->grown.push_back(name); }
  void update(float) override {}
  void draw(Quib::Graphics&, const math::Point2<int>&) override {}
  int hit_test(const math::Point2<int>&, const math::Point2<int>&) override {
    return log_->hit_kind;
  }
  bool harvest(const math::Point2<int>&, const math::Point2<int>&) override {
    return log_->harvest;
  }
  void clear_products() override {}
  bool has_products() const override { return !log_->grown.empty(); }
  bool has_storable_product() const override { return false; }
  bool has_product(const std::string&) const override { return false; }
  void write(io::OStream&) const override {}
  void read(io::IStream&) override {}

 private:
  std::shared_ptr<ProductNodesLog> log_;
};

struct ShotLog {
  int grid_id;
  math::Point2<int> target;
  math::Point2<int> position;
};

// Equality compares the plant by address and the value exactly.
struct PlantEvent {
  std::string kind;
  Vegetation* plant;
  float value;
  friend bool operator==(const PlantEvent&, const PlantEvent&) = default;
};

class PlantEvents : public GameEventsListener {
 public:
  // The value holds the attack amount, or 1 and 0 for watering by the player and by the helper;
  // the remaining events store 0.
  void on_vegetation_attacked(Vegetation* v, float amount) override { add("attacked", v, amount); }
  void on_vegetation_killed(Vegetation* v) override { add("killed", v, 0); }
  void on_vegetation_died(Vegetation* v) override { add("died", v, 0); }
  void on_vegetation_hungry(Vegetation* v) override { add("hungry", v, 0); }
  void on_vegetation_watered(Vegetation* v, bool by_player) override {
    add("watered", v, by_player ? 1.0f : 0.0f);
  }
  void on_no_water(Vegetation* v) override { add("no_water", v, 0); }

  std::vector<std::string> kinds() const {
    std::vector<std::string> out;
    for (const PlantEvent& e : events) out.push_back(e.kind);
    return out;
  }
  std::vector<PlantEvent> events;

 private:
  void add(const char* kind, Vegetation* v, float value) { events.push_back({kind, v, value}); }
};

// A game on "location_1" whose farm is a real field without location data.
class PlantWorld {
 public:
  PlantWorld() {
    Game::set_farm_maker([this](Game& game, const std::string& location) {
      farm = std::make_shared<Farm>(&game, location);
      auto services = std::make_shared<FakeFarm>(&game);
      fake = services.get();
      return FarmEntry{farm, services};
    });
    // Runs for each plant made while it is installed, reloaded ones included.
    set_vegetation_products_maker([this](Vegetation&) -> std::unique_ptr<VegetationProducts> {
      return std::make_unique<RecordingProducts>(nodes);
    });
    game.set_location("location_1");
    // Calls the farm maker, which fills `farm`; the way map below cannot be reached before this.
    game.current_farm();
    game.events().set_sound_player({});
    game.events().add_listener(&events);
    // A 800 x 600 field in 20-pixel cells.
    farm->way_map().resize(800, 600, 20, 20);
  }
  ~PlantWorld() {
    // The listener is declared after the game and so is destroyed first; it must be unhooked
    // before that.
    game.events().remove_listener(&events);
    set_vegetation_products_maker({});
    Vegetation::set_shot_sink({});
    Vegetation::set_hint_shown_check({});
  }
  PlantWorld(const PlantWorld&) = delete;
  PlantWorld& operator=(const PlantWorld&) = delete;

  void define(const std::string& plant, const std::string& name, const std::string& value) {
    // Writes to the live properties, so plants that already exist can see the change too.
    items.set_property(Vegetation::definitions_group + plant, name, value);
  }

  // A ridge centred on the point (no size, so the centre is its corner).
  std::shared_ptr<Ridge> add_ridge(const math::Point2<int>& centre) {
    auto ridge =
        std::make_shared<Ridge>(centre, math::Dimensions2<int>(0, 0), std::make_shared<Obstacle>(),
                                "root/test_ridges/ridge_" + std::to_string(ridge_count_++));
    ridge->bind_properties(farm.get(), &farm->way_map(), "location_1");
    farm->ridges().push_back(ridge);
    return ridge;
  }

  std::shared_ptr<Vegetation> plant(const std::string& name, const std::shared_ptr<Ridge>& ridge) {
    auto plant = std::make_shared<Vegetation>();
    plant->set_name(name);
    plant->set_ridge(ridge.get());
    // Links the other direction and replaces the ridge's former plant. Timers are not drawn yet;
    // that takes start_day.
    ridge->set_vegetation(plant);
    return plant;
  }

  ItemWorld items{TESTDATA_DIR};
  Game game;
  std::shared_ptr<Farm> farm;
  FakeFarm* fake = nullptr;
  std::shared_ptr<ProductNodesLog> nodes = std::make_shared<ProductNodesLog>();
  PlantEvents events;

 private:
  int ridge_count_ = 0;
};

}  // namespace orvan::velmora::test
