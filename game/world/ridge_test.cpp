/*
 * Checks that a ridge follows its property group, carries its block on the walk grid along when
 * installed, can be picked only on its own location, and comes back from a record unchanged or is
 * refused. The fixture publishes a property registry of its own and a fresh grid, and clears the
 * program-wide settings after each test. Most tests get a bound ridge from make() and change it
 * through set(), then look at the ridge, its obstacle and blocked(). The record tests write a
 * ridge to bytes and read them into an empty one.
 */
#include "game/world/ridge.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>

#include "game/world/obstacle.h"
#include "game/world/record_file.h"
#include "game/world/way_map.h"
#include "libs/io/istream.h"
#include "libs/io/ostream.h"
#include "libs/properties/property_manager.h"
#include "libs/properties/property_manager_registry.h"

namespace orvan::velmora {
namespace {

using math::Dimensions2;
using math::Point2;

class RidgeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The ridge binds to the same manager that set() changes, so a new value reaches the ridge
    // through its bindings.
    registry[properties::common_property_manager_id] = common;
    registry[properties::lang_property_manager_id] = std::make_shared<properties::PropertyManager>();
    properties::set_property_manager_registry(&registry);
    grid.resize(800, 600, 25, 15);
  }
  void TearDown() override {
    // The registry is a member of the fixture: the program-wide pointer must let go of it before
    // the fixture is destroyed.
    properties::set_property_manager_registry(nullptr);
    set_ridge_edit_location("");
    set_game_screen_active(false);
    set_farm_shop_active(false);
  }

  // The obstacle's corner (0, 0) and the ridge's centre (25, 25) describe the same 50 x 50 square.
  // Binding applies the properties at once, and an installed ridge moves its block with them, so
  // the block is marked and the ridge installed only after binding.
  std::unique_ptr<Ridge> make(const std::string& path, bool installed) {
    auto obstacle = std::make_shared<Obstacle>(Point2<int>(0, 0), Dimensions2<int>(50, 50), "",
                                               Point2<int>(0, 0));
    obstacle->set_priority_offset(-10000);
    auto ridge =
        std::make_unique<Ridge>(Point2<int>(25, 25), Dimensions2<int>(50, 50), obstacle, path);
    ridge->bind_properties(nullptr, &grid, "location_1");
    if (installed) {
      grid.mark_rect(obstacle->position(), obstacle->dimensions());
      ridge->set_installed(true);
    }
    return ridge;
  }
  // To be called after make(): the manager starts empty, and neither lookup is checked before it
  // is used.
  void set(const std::string& group, const std::string& name, const std::string& value) {
    common->find_group(group)->find_own_property(name)->set_value(value);
  }
  // Adds up the block counts instead of counting blocked nodes, so a node marked twice by a move,
  // or one left behind at the old place, changes the total.
  int blocked() const {
    int n = 0;
    for (int c = 0; c < grid.columns(); ++c)
      for (int r = 0; r < grid.rows(); ++r) n += grid.block_count(c, r);
    return n;
  }

  properties::PropertyManagerRegistry registry;
  std::shared_ptr<properties::PropertyManager> common = std::make_shared<properties::PropertyManager>();
  WayMap grid;
};

TEST_F(RidgeTest, PropertiesPlaceTheRidgeByItsTopLeftCorner) {
  const std::string path = "root/locations/location_1/farm/ridges/at_start/ridge_1";
  auto ridge = make(path, false);
  set(path, "position", "100; 200");
  // Half the size is added to the corner: 100 + 25 and 200 + 25.
  EXPECT_EQ(ridge->position(), Point2<int>(125, 225));
  EXPECT_EQ(ridge->obstacle()->position(), Point2<int>(100, 200));
  set(path, "dimensions", "60; 40");
  // A new size keeps the corner and moves the centre: 100 + 60 / 2 = 130 and 200 + 40 / 2 = 220.
  EXPECT_EQ(ridge->position(), Point2<int>(130, 220));
  EXPECT_EQ(ridge->obstacle()->position(), Point2<int>(100, 200));
  EXPECT_EQ(ridge->obstacle()->dimensions().width(), 60);
  set(path, "veg_name", "rose");
  EXPECT_EQ(ridge->veg_name(), "rose");
  set(path, "image_offset", "-3; 4");
  EXPECT_EQ(ridge->obstacle()->image_offset(), Point2<int>(-3, 4));
  set(path, "image", "bed");
  EXPECT_EQ(ridge->obstacle()->image_name(), "bed");
  EXPECT_EQ(blocked(), 0);  // for sale: the grid never changes
}

TEST_F(RidgeTest, AnInstalledRidgeMovesItsBlockOnTheGrid) {
  const std::string path = "root/ridge_a";
  auto ridge = make(path, true);
  // Node (1, 1) lies at x 25, y 15, inside the square the ridge starts on.
  EXPECT_FALSE(grid.is_free(1, 1));
  set(path, "position", "400; 300");  // nodes 16..18 x 20..23
  EXPECT_TRUE(grid.is_free(1, 1));
  EXPECT_FALSE(grid.is_free(16, 20));
  EXPECT_FALSE(grid.is_free(18, 23));
  // x 400..450 over 25 gives 3 columns and y 300..350 over 15 gives 4 rows, both ends counted: 12
  // nodes, each blocked once.
  EXPECT_EQ(blocked(), 12);
  set(path, "dimensions", "25; 15");  // nodes 16..17 x 20..21
  EXPECT_TRUE(grid.is_free(18, 23));
  EXPECT_EQ(blocked(), 4);
}

TEST_F(RidgeTest, EditorPicksRidgesOfTheEditedLocationOnItsScreens) {
  auto ridge = make("root/ridge_b", false);
  struct Case {
    const char* location;
    bool game_screen, farm_shop, shown;
  };
  // One of the two screens is enough on the ridge's own location; on another location even both
  // together do not show it.
  for (const Case& c : {Case{"location_1", true, false, true}, Case{"location_1", false, true, true},
                        Case{"location_1", false, false, false},
                        Case{"location_2", true, true, false}}) {
    set_ridge_edit_location(c.location);
    set_game_screen_active(c.game_screen);
    set_farm_shop_active(c.farm_shop);
    EXPECT_EQ(ridge->holder()->is_shown(), c.shown) << c.location << c.game_screen << c.farm_shop;
  }
}

TEST_F(RidgeTest, RecordRoundTripsWithoutAPlant) {
  auto ridge = make("root/ridge_c", true);
  ridge->clear_vegetation();  // nothing held: nothing happens
  set("root/ridge_c", "position", "100; 200");
  set("root/ridge_c", "veg_name", "tulip");
  const std::string bytes = record_bytes([&](io::OStream& out) { ridge->write(out); });
  // Never bound, so what is checked below can only come from the record.
  Ridge back;
  ASSERT_TRUE(read_record_bytes(bytes, [&](io::IStream& in) { back.read(in); }));
  EXPECT_EQ(back.position(), Point2<int>(125, 225));
  EXPECT_TRUE(back.installed());
  EXPECT_EQ(back.path(), "root/ridge_c");
  EXPECT_EQ(back.veg_name(), "tulip");
  EXPECT_EQ(back.vegetation(), nullptr);
  ASSERT_NE(back.obstacle(), nullptr);
  EXPECT_TRUE(back.obstacle()->equals(*ridge->obstacle()));
  // Writing the copy again also catches a stored value that the checks above do not name.
  EXPECT_EQ(record_bytes([&](io::OStream& out) { back.write(out); }), bytes);
}

TEST_F(RidgeTest, ARidgeWithoutItsGroupKeepsItsPlaceOverLoads) {
  // Saved ridges whose groups the property files do not hold (a damaged
  // save, or a location whose file changed): odd sizes round the corner.
  for (const auto& [centre, size] : {std::pair{Point2<int>(125, 225), Dimensions2<int>(50, 50)},
                                     std::pair{Point2<int>(-7, 13), Dimensions2<int>(51, 33)}}) {
    // Each case gets a path of its own, so that neither meets what the other bound.
    const std::string path = "root/unheld/ridge_" + std::to_string(centre.x());
    SCOPED_TRACE(path);
    Ridge saved(centre, size, std::make_shared<Obstacle>(), path);
    std::string bytes = record_bytes([&](io::OStream& out) { saved.write(out); });
    std::string first;
    // Each load reads what the one before it wrote: a centre that shifted by one through rounding
    // the half of 51 or 33 would drift further every time.
    for (int load = 0; load < 3; ++load) {
      Ridge back;
      ASSERT_TRUE(read_record_bytes(bytes, [&](io::IStream& in) { back.read(in); }));
      back.bind_properties(nullptr, &grid, "location_1");
      EXPECT_EQ(back.position(), centre);
      EXPECT_EQ(back.dimensions(), size);
      EXPECT_EQ(back.obstacle()->position(), back.top_left());
      bytes = record_bytes([&](io::OStream& out) { back.write(out); });
      // The first load only places the obstacle at the ridge's corner.
      if (load == 0) first = bytes;
      EXPECT_EQ(bytes, first);
    }
  }
}

TEST_F(RidgeTest, ARecordOutsideTheFieldIsRefused) {
  struct Case {
    const char* what;
    Point2<int> centre;
    Dimensions2<int> size;
    std::string path;
    const char* refused;  // empty: kept
  };
  const std::string path = "root/locations/location_1/farm/ridges/at_start/ridge_1";
  // The bounds themselves are allowed: a centre at x 65511 with a width of 50 ends exactly at
  // 65536. The corner is checked besides the centre: x -65536 passes by itself, but its left side
  // is -65536 - 25 = -65561.
  const Case cases[] = {
      {"a ridge of the field", {400, 300}, {50, 50}, path, ""},
      {"at the field's bounds", {65536 - 25, -65536 + 25}, {50, 50}, path, ""},
      {"no group", {0, 0}, {50, 50}, "", ""},
      {"x far off", {1638400, 0}, {50, 50}, path, "ridge: x 1638400 is outside -65536..65536"},
      {"y far off", {0, -65537}, {50, 50}, path, "ridge: y -65537 is outside -65536..65536"},
      {"a negative width", {0, 0}, {-167772110, 50}, path,
       "ridge: width -167772110 is outside 0..65536"},
      {"a height too large", {0, 0}, {50, 65537}, path, "ridge: height 65537 is outside 0..65536"},
      {"a corner off the field", {-65536, 0}, {50, 50}, path,
       "ridge: left -65561 is outside -65536..65536"},
      {"a path out of the tree", {0, 0}, {50, 50}, "root/../x",
       "ridge: path \"root/../x\" is no property group of the game"},
      {"an empty name in the path", {0, 0}, {50, 50}, "root//x",
       "ridge: path \"root//x\" is no property group of the game"},
      {"a path ending in a slash", {0, 0}, {50, 50}, "root/",
       "ridge: path \"root/\" is no property group of the game"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Neither the constructor nor write() refuses these values, so the refusal tested here is the
    // reader's.
    Ridge saved(c.centre, c.size, std::make_shared<Obstacle>(), c.path);
    const std::string bytes = record_bytes([&](io::OStream& out) { saved.write(out); });
    Ridge back;
    EXPECT_EQ(read_record_data(bytes, [&](io::IStream& in) { back.read(in); }), c.refused);
  }
  Ridge saved(Point2<int>(0, 0), Dimensions2<int>(50, 50), std::make_shared<Obstacle>(), path);
  std::string newer = record_bytes([&](io::OStream& out) { saved.write(out); });
  // A record with nothing in it is the header alone, so its size is the offset of the first byte
  // the ridge writes.
  const std::string header = record_bytes([](io::OStream&) {});
  newer[header.size()] = 1;  // the record's version, little-endian
  Ridge back;
  EXPECT_EQ(read_record_data(newer, [&](io::IStream& in) { back.read(in); }),
            "ridge: version 1 is outside 0..0");
}

}  // namespace
}  // namespace orvan::velmora
