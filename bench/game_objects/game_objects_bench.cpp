// What the helper and the shop ask each tick of an inventory holding 200
// owned items: is the product storage full, how many waters, is a well of a
// name owned, and finding the held pointer of an item.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "game/objects/product.h"
#include "game/objects/water.h"
#include "game/objects/weapon.h"
#include "game/world/game.h"
#include "libs/properties/property_manager.h"
#include "libs/properties/property_manager_registry.h"

namespace {

using namespace orvan::velmora;

// A farm reduced to its inventory: the other calls return constants or do nothing. Both capacities
// of 500 lie well above the 120 products and 60 waters that Owned adds, so the storages have room
// left while is_full is measured.
class BenchFarm : public FarmServices {
 public:
  explicit BenchFarm(Game* game) : inventory_(game) {}
  InventoryManager& inventory() override { return inventory_; }
  int product_capacity() const override { return 500; }
  int water_capacity() const override { return 500; }
  bool has_next_box() const override { return false; }
  int next_box_price() const override { return 0; }
  void add_box() override {}
  bool has_next_barrel() const override { return false; }
  int next_barrel_price() const override { return 0; }
  void add_barrel() override {}
  void add_obstacle(const std::string&) override {}
  void add_well_control(const std::string&, int, int, int, int) override {}
  bool add_vegetation(const InventoryItemPtr&) override { return false; }
  void finish_day() override {}

 private:
  InventoryManager inventory_;
};

// A game on location_1 whose farm holds 120 products of 6 names and 60
// waters, and whose own inventory holds 20 more items.
struct Owned {
  // The order matters: the registry is in place before the game is built, the farm maker before
  // set_location names the location, and the location before the first item is added.
  Owned() {
    registry[orvan::properties::common_property_manager_id] =
        std::make_shared<orvan::properties::PropertyManager>();
    orvan::properties::set_property_manager_registry(&registry);
    Game::set_farm_maker([](Game& game, const std::string&) {
      return FarmEntry{nullptr, std::make_shared<BenchFarm>(&game)};
    });
    game = std::make_unique<Game>();
    game->set_location("location_1");
    const char* names[] = {"apple", "pear", "plum", "rose", "tulip", "lily"};
    // Gives 20 products of each name. The last one has i = 119, and 119 % 6 = 5, so last_product
    // ends as a "lily".
    for (int i = 0; i < 120; ++i) {
      auto product = std::make_shared<Product>();
      product->set_name(names[i % 6]);
      game->add_item(product);
      last_product = product;
    }
    // These go through the game's add_item, while the next 20 are put straight into the game's own
    // inventory.
    for (int i = 0; i < 60; ++i) game->add_item(std::make_shared<Water>());
    for (int i = 0; i < 20; ++i) {
      auto item = std::make_shared<Water>();
      game->inventory().add(item);
      first_own = first_own ? first_own : item;
    }
  }
  // The game is reset by hand because members are destroyed only after this body, when the maker
  // and the registry pointer are already cleared.
  ~Owned() {
    game.reset();
    Game::set_farm_maker(nullptr);
    orvan::properties::set_property_manager_registry(nullptr);
  }

  // Declared first, so it is destroyed last, after the game and the held items.
  orvan::properties::PropertyManagerRegistry registry;
  std::unique_ptr<Game> game;
  std::shared_ptr<Product> last_product;
  std::shared_ptr<InventoryItem> first_own;
};

// Owned is built before the loop, so filling the inventories is not timed. The same holds for the
// benchmarks below.
void BM_ProductIsFull(benchmark::State& state) {
  Owned owned;
  for (auto _ : state) benchmark::DoNotOptimize(owned.last_product->is_full(*owned.game));
}
BENCHMARK(BM_ProductIsFull);

void BM_WaterCount(benchmark::State& state) {
  Owned owned;
  // Only a key for the lookup; it is never added, so the count stays the same in each iteration.
  Water water;
  for (auto _ : state)
    benchmark::DoNotOptimize(owned.game->inventory_for(water).count_of(water));
}
BENCHMARK(BM_WaterCount);

// Unlike the product case, the item asked is not itself in an inventory.
void BM_WaterIsFull(benchmark::State& state) {
  Owned owned;
  Water water;
  for (auto _ : state) benchmark::DoNotOptimize(water.is_full(*owned.game));
}
BENCHMARK(BM_WaterIsFull);

// The inventory is chosen once outside the loop, but the group is looked up by name each time, so
// lookup and total are measured together. The group must exist, as its pointer is used directly.
void BM_ProductGroupTotal(benchmark::State& state) {
  Owned owned;
  InventoryManager& farm = owned.game->inventory_for(*owned.last_product);
  for (auto _ : state) benchmark::DoNotOptimize(farm.find_group("product")->total_count());
}
BENCHMARK(BM_ProductGroupTotal);

void BM_FindSame(benchmark::State& state) {
  Owned owned;
  InventoryManager& farm = owned.game->inventory_for(*owned.last_product);
  // Nineteen other products share this one's name, so the name alone does not single it out.
  for (auto _ : state) benchmark::DoNotOptimize(farm.find_same(*owned.last_product));
}
BENCHMARK(BM_FindSame);

}  // namespace

BENCHMARK_MAIN();
