/*
 * Exercises a plant's products inside a real game, with item and vegetation settings written into
 * a test world. The fixture builds the game, the farm and the first ridge, and plant_with then
 * puts a plant with a given number of nodes on that ridge. The tests grow products and check the
 * containers, the hints, the storage, the saved bytes and the drawn pixels. A new plant_with call
 * replaces the previous products, so references it returned earlier are no longer valid.
 */
#include "game/world/product_on_vegetation.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "framework/graphics/graphics.h"
#include "framework/graphics/memory_image.h"
#include "game/objects/bug_arriver.h"
#include "game/objects/item_resources.h"
#include "game/objects/item_test_support.h"
#include "game/objects/product.h"
#include "game/objects/vegetation.h"
#include "game/world/farm.h"
#include "game/world/ridge.h"
#include "game/world/user.h"
#include "libs/io/object_stream_test_support.h"
#include "platform/clock.h"
#include "platform/random.h"

namespace orvan::velmora {
namespace {

using math::Point2;

const std::string product_on_vegetation_item_data = std::string(TESTDATA_DIR) + "/../../objects/testdata";

// A game on location 1 (one box of 20 products) with a plant on its first
// ridge; the plant's products are the ones under test.
class ProductOnVegetationTest : public ::testing::Test {
 protected:
  ProductOnVegetationTest() {
    Game::set_farm_maker(nullptr);
    // The document and its lookup have to be in place before set_location asks for the location by
    // name.
    location.load(TESTDATA_DIR "/location_1.xml");
    Farm::set_location_documents([this](const std::string& name) -> const tandel::xml::Document* {
      return name == "location_1" ? &location : nullptr;
    });
    game = std::make_unique<Game>();
    game->set_location("location_1");
    farm = game->current_farm();
    ridge = farm->ridges().front();
    // Seeded last, so that numbers drawn during the set-up cannot shift those the tests get.
    platform::srand(1);
  }
  ~ProductOnVegetationTest() override {
    plant.reset();
    farm.reset();
    game.reset();
    // The lookup captures this fixture, so it is taken away before the fixture is gone.
    Farm::set_location_documents(nullptr);
  }

  // A plant of the kind with `nodes` nodes at the offset, on the first ridge.
  ProductOnVegetation& plant_with(const std::string& kind, int nodes, const std::string& offset) {
    const std::string group = std::string(Vegetation::definitions_group) + kind + "/nodes";
    world.set_property(group, "nodes_count", std::to_string(nodes));
    for (int i = 1; i <= nodes; ++i)
      world.set_property(group + "/node_" + std::to_string(i), "offset", offset);
    plant = std::make_shared<Vegetation>();
    plant->set_ridge(ridge.get());
    ridge->set_vegetation(plant);
    products = std::make_unique<ProductOnVegetation>(*plant);
    plant->set_name(kind);
    // Comes after the name and the ridge are set: reload builds its group names from the plant's
    // name, and the game is reached through the ridge.
    products->reset_and_reload();
    return *products;
  }
  // A grown plum, drawn as a red square `size` pixels wide, on a one-node plant.
  ProductOnVegetation& grown_plum(Quib::MemoryImage& picture, int size) {
    picture.Create(size, size);
    for (int i = 0; i < size * size; ++i) picture.GetBits()[i] = 0xFFFF0000u;
    ItemResources resources;
    resources.items_document = [this]() -> const tandel::xml::Document& { return world.items(); };
    resources.skills_document = [this]() -> const tandel::xml::Document& { return world.skills(); };
    // Refers to the caller's picture, which therefore has to live as long as products are drawn.
    resources.image = [&picture](const std::string& path) -> Quib::Image* {
      return path == "root/products/plum" ? &picture : nullptr;
    };
    set_item_resources(std::move(resources));
    ProductOnVegetation& nodes = plant_with("weed", 1, "30; 40");
    nodes.grow("plum");
    // One step lifts the scale from 0.2 to 5.2, past the limit of 1, and leaves the pulse counter
    // at 1000.
    nodes.update(1.0f);  // grown in
    return nodes;
  }
  // Writes a count and entries numbered from 1, the layout build_list_ reads.
  void offer(const std::string& group, const std::vector<std::pair<std::string, std::string>>& list) {
    world.set_property(group, "available_products", std::to_string(list.size()));
    for (std::size_t j = 0; j < list.size(); ++j) {
      const std::string entry = group + "/product_" + std::to_string(j + 1);
      world.set_property(entry, "product", list[j].first);
      world.set_property(entry, "probability", list[j].second);
    }
  }
  int stored(const std::string& name) {
    Product product;
    product.set_name(name);
    return farm->inventory().count_of(product);
  }

  // Declared first and so destroyed last: products, the last member, drops its property bindings
  // while the world still exists.
  test::ItemWorld world{product_on_vegetation_item_data};
  tandel::xml::Document location;
  std::unique_ptr<Game> game;
  std::shared_ptr<Farm> farm;
  std::shared_ptr<Ridge> ridge;
  std::shared_ptr<Vegetation> plant;
  std::unique_ptr<ProductOnVegetation> products;
};

TEST_F(ProductOnVegetationTest, KindsAreDrawnByTheirChances) {
  // Seed 1: the node pick takes 41, the draw 18467 / 32767 of the total.
  struct Case {
    std::vector<std::pair<std::string, std::string>> list;
    const char* expected;
  };
  // The share 0.5636 of a total of 4 is 2.25. It falls in [2, 4) for the first list, [1, 3) for
  // the second and [0, 3) for the third. The fourth total is 0, so no range holds the draw and the
  // last entry is taken.
  const Case cases[] = {
      {{{"a", "1"}, {"b", "1"}, {"c", "2"}}, "c"},
      {{{"a", "1"}, {"b", "2"}, {"c", "1"}}, "b"},
      {{{"a", "3"}, {"b", "1"}}, "a"},
      {{{"a", "0"}, {"b", "0"}}, "b"},
  };
  for (const Case& c : cases) {
    offer("root/vegetations/weed/products", c.list);
    ProductOnVegetation& nodes = plant_with("weed", 1, "0; 0");
    // Restarts the sequence for each case, since the draws of the case before would otherwise
    // change the share.
    platform::srand(1);
    nodes.grow("");
    ASSERT_EQ(nodes.products().size(), 1u) << c.expected;
    EXPECT_EQ(nodes.products().front()->name(), c.expected);
    EXPECT_FALSE(nodes.has_free_node());
    nodes.grow("");
    EXPECT_EQ(nodes.products().size(), 1u) << "no free node left";
  }
}

TEST_F(ProductOnVegetationTest, ANodeDrawsFromItsOwnListBeforeThePlants) {
  offer("root/vegetations/weed/products", {{"plant_wide", "1"}});
  offer("root/vegetations/weed/nodes/node_1", {{"own", "1"}});
  ProductOnVegetation& nodes = plant_with("weed", 2, "0; 0");
  ASSERT_EQ(nodes.nodes().size(), 2u);
  // Two grows fill both nodes whichever is picked first. Node 1 has its own list; node 2 has an
  // empty one and turns to the plant's.
  nodes.grow("");
  nodes.grow("");
  EXPECT_TRUE(nodes.has_product("own"));
  EXPECT_TRUE(nodes.has_product("plant_wide"));
  EXPECT_EQ(nodes.slots()[0]->name(), "own");
  EXPECT_TRUE(game->item_creator().has("own")) << "a grown kind becomes a prototype";

  // The live change runs build_nodes_, whose fit_slots_ call drops slot 1 together with its
  // product.
  world.set_property("root/vegetations/weed/nodes", "nodes_count", "1");
  EXPECT_EQ(nodes.slots().size(), 1u);
  EXPECT_EQ(nodes.products().size(), 1u) << "the product on the dropped node goes";
  EXPECT_FALSE(nodes.has_product("plant_wide"));
}

TEST_F(ProductOnVegetationTest, GrowingInTakesAFewFramesAndPointsTheFlowerHint) {
  ProductOnVegetation& nodes = plant_with("weed", 1, "0; 0");
  nodes.grow("plum");
  const std::shared_ptr<Product> plum = nodes.products().front();
  EXPECT_FLOAT_EQ(nodes.appearing_scale(plum), 0.2f);
  // 0.2 + 5 * 0.1 = 0.7, still growing. The next step reaches 1.2, so the entry is removed, the
  // scale reads as 1 and the hint is queued.
  nodes.update(0.1f);
  EXPECT_FLOAT_EQ(nodes.appearing_scale(plum), 0.7f);
  nodes.update(0.1f);
  EXPECT_FLOAT_EQ(nodes.appearing_scale(plum), 1.0f);
  EXPECT_EQ(game->hint_queue().queues().at("farm_location_1"), std::list<std::string>{"flower"});
  EXPECT_EQ(game->hint_vegetation(), plant.get());
}

TEST_F(ProductOnVegetationTest, ANewProductOnTheFarmCallsItsThief) {
  const std::string stolen = "root/locations/location_1/bug_arriver/stole_products";
  world.set_property(stolen, "count", "1");
  world.set_property(stolen + "/bug.00001", "bug_name", "beetle");
  world.set_property(stolen + "/bug.00001", "product_name", "plum");
  farm->make_bug_arriver();
  ProductOnVegetation& nodes = plant_with("weed", 2, "0; 0");
  // The theft list names plum alone, so an apple must leave nothing pending.
  nodes.grow("apple");
  EXPECT_TRUE(farm->bug_arriver()->pending_thefts().empty());
  nodes.grow("plum");
  ASSERT_EQ(farm->bug_arriver()->pending_thefts().size(), 1u);
  EXPECT_EQ(farm->bug_arriver()->pending_thefts()[0].ridge, ridge.get());
}

TEST_F(ProductOnVegetationTest, AGrownFlowerIsRecordedInTheProfile) {
  User user("tester", "1");
  FarmHost host;
  host.profile = [&user] { return &user; };
  Farm::set_host(std::move(host));
  ProductOnVegetation& nodes = plant_with("weed", 1, "0; 0");
  nodes.grow("plum");
  nodes.update(0.1f);
  EXPECT_FALSE(user.has_shown_hint("first_flower"));
  nodes.update(0.1f);
  EXPECT_TRUE(user.has_shown_hint("first_flower"));
  // The host's lambda refers to the local user, so the host is cleared before the test ends. The
  // checks above are EXPECT, which lets this line run even after a failed one.
  Farm::set_host({});
}

TEST_F(ProductOnVegetationTest, AClickGathersEveryProductInReachUntilTheStorageIsFull) {
  ProductOnVegetation& nodes = plant_with("weed", 2, "0; 0");
  nodes.grow("plum");
  nodes.grow("plum");
  const Point2<int> origin = plant->position();
  // Reach is measured from the node point: 24 pixels away is within the plum's radius, 30 is not.
  EXPECT_EQ(nodes.hit_test(Point2<int>(origin.x() + 30, origin.y()), origin), 0);
  EXPECT_EQ(nodes.hit_test(Point2<int>(origin.x() + 24, origin.y()), origin), 2);

  // Nineteen plums leave room for one in the box of 20. The click takes the first product, meets a
  // full storage at the second and still returns true.
  for (int i = 0; i < 19; ++i) game->add_item(game->item_creator().create("plum"));
  ASSERT_EQ(stored("plum"), 19);
  EXPECT_TRUE(nodes.harvest(origin, origin));
  EXPECT_EQ(stored("plum"), 20);
  EXPECT_EQ(nodes.products().size(), 1u) << "no room for the second";

  // Uses the product left on the plant as the sample of what to take out, which empties the box
  // for the next click.
  farm->inventory().take(*nodes.products().front(), 20);
  EXPECT_TRUE(nodes.harvest(origin, origin));
  EXPECT_FALSE(nodes.has_products());
  EXPECT_FALSE(nodes.harvest(origin, origin)) << "nothing left to take";
}

TEST_F(ProductOnVegetationTest, TheIdolTreesFruitSetsItsMarkInsteadOfBeingStored) {
  // harvest chooses this path by the plant's name, whatever product has grown on it.
  ProductOnVegetation& nodes = plant_with("idol_tree", 1, "0; 0");
  nodes.grow("mega");
  EXPECT_TRUE(nodes.harvest(plant->position(), plant->position()));
  EXPECT_TRUE(game->has_mark("mega_fruit"));
  EXPECT_EQ(stored("mega"), 0);
}

TEST_F(ProductOnVegetationTest, ProductsAndTheirNodesReadBack) {
  // Three nodes with two products leave one null slot, so the record covers a free node as well.
  ProductOnVegetation& nodes = plant_with("weed", 3, "0; 0");
  nodes.grow("plum");
  nodes.grow("pear");
  io::test::MemoryBuf buffer;
  {
    io::OStream out(&buffer);
    out.write_header();
    nodes.write(out);
  }
  // A second object on the same plant: its nodes come from the same settings, its products from
  // the record alone.
  ProductOnVegetation read(*plant);
  io::test::MemoryBuf input(buffer.bytes());
  io::IStream in(&input);
  in.read_header();
  read.read(in);
  ASSERT_FALSE(in.fail());
  ASSERT_EQ(read.slots().size(), 3u);
  ASSERT_EQ(read.products().size(), 2u);
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(read.slots()[i] != nullptr, nodes.slots()[i] != nullptr) << i;
    EXPECT_FLOAT_EQ(read.node_states()[i].angle, nodes.node_states()[i].chosen_angle) << i;
  }
  // A product is stored once and found again in its slot.
  for (const auto& product : read.products()) {
    EXPECT_NE(std::find(read.slots().begin(), read.slots().end(), product), read.slots().end());
  }
}

TEST_F(ProductOnVegetationTest, AGrownProductIsDrawnAtItsNode) {
  Quib::MemoryImage picture;
  ProductOnVegetation& nodes = grown_plum(picture, 10);
  Quib::MemoryImage target;
  target.Create(100, 100);
  target.Clear();
  Quib::Graphics graphics(&target);
  // Origin (5, 5) plus the node's offset (30, 40) puts the corner at (35, 45), and ten pixels
  // reach to (44, 54). With the pulse counter at 1000 the scale is about 0.976, and 9.76 rounds to
  // 10.
  nodes.draw(graphics, Point2<int>(5, 5));
  auto red = [&](int x, int y) { return (target.GetBits()[y * 100 + x] >> 16) & 0xFFu; };
  // The pulse keeps a 10-pixel picture at 10 pixels (stretched, so nearly red).
  EXPECT_GT(red(35, 45), 0xF0u);
  EXPECT_GT(red(44, 54), 0xF0u);
  EXPECT_EQ(red(34, 45), 0u);
  EXPECT_EQ(red(45, 55), 0u);
}

// The pulse moves with the updates, which mark the field, never with the
// clock at a draw: two draws between updates show the same picture, so a
// draw of the marked areas equals one from scratch.
TEST_F(ProductOnVegetationTest, ThePulseMovesWithTheUpdatesNotWithTheClock) {
  platform::VirtualClock clock(1000);
  platform::SetVirtualClock(&clock);
  Quib::MemoryImage picture;
  // A width of 40 lets the pulse show in whole pixels: a counter of 1000 gives scale 0.976 and 39
  // pixels, 1300 gives 1.005 and 40. A width of 10 would stay at 10 both times.
  ProductOnVegetation& nodes = grown_plum(picture, 40);
  const auto drawn = [&] {
    Quib::MemoryImage target;
    target.Create(100, 100);
    target.Clear();
    Quib::Graphics graphics(&target);
    nodes.draw(graphics, Point2<int>(5, 5));
    return std::vector<uint32_t>(target.GetBits(), target.GetBits() + 100 * 100);
  };
  const std::vector<uint32_t> first = drawn();
  clock.AdvanceMs(300);
  EXPECT_EQ(drawn(), first) << "the clock alone moved the pulse";
  nodes.update(0.3f);
  EXPECT_NE(drawn(), first) << "an update did not move the pulse";
  // The clock is a local variable, so it is detached before it goes out of scope.
  platform::SetVirtualClock(nullptr);
}

TEST_F(ProductOnVegetationTest, PlacementDebuggingMarksEveryNode) {
  world.set_property("root/vegetations/weed/nodes/node_1", "base_angle", "90");
  ProductOnVegetation& nodes = plant_with("weed", 1, "30; 40");
  Quib::MemoryImage target;
  target.Create(100, 100);
  target.Clear();
  Quib::Graphics graphics(&target);
  ProductOnVegetation::set_show_placement(true);
  // Nothing has grown here: draw marks a node before it looks for a product, so free nodes show up
  // too.
  nodes.draw(graphics, Point2<int>(5, 5));
  // The switch is shared by every instance, so it goes off right after the draw to keep later
  // tests unaffected.
  ProductOnVegetation::set_show_placement(false);
  auto channel = [&](int x, int y, int shift) { return (target.GetBits()[y * 100 + x] >> shift) & 0xFFu; };
  // A blue cross on the free node at (35, 45), a red stroke 20 pixels long
  // turned by -90 degrees: to the left.
  for (auto [x, y] : {std::pair{31, 41}, std::pair{39, 41}, std::pair{39, 49}}) {
    // The points lie 4 pixels from the centre on the two diagonals, within the cross's 5, and away
    // from the red stroke.
    EXPECT_GT(channel(x, y, 0), 0xF0u) << x << ", " << y;
    EXPECT_EQ(channel(x, y, 16), 0u) << x << ", " << y;
  }
  // The stroke runs along row 45 from x = 35 to x = 15, so 20 lies on it and 50 is on the opposite
  // side.
  EXPECT_GT(channel(20, 45, 16), 0xF0u);
  EXPECT_EQ(channel(50, 45, 16), 0u);
}

}  // namespace
}  // namespace orvan::velmora
