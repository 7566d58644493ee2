/*
 * Checks that a flying product follows its controller, lets it go at the end of the flight and
 * survives being saved in either state. The flights are stepped by hand, with no farm involved.
 * The round trip writes to memory and reads into an empty object, so the values compared come from
 * the bytes. The registry is set up before products and plants are given names.
 */
#include "game/world/flying_product.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "game/objects/drop_product_controller.h"
#include "game/objects/product.h"
#include "game/objects/vegetation.h"
#include "libs/io/object_stream_test_support.h"
#include "libs/io/refs_io.h"
#include "libs/properties/property_manager.h"
#include "libs/properties/property_manager_registry.h"

namespace orvan::velmora {
namespace {

using io::test::MemoryBuf;
using math::Point2;

class FlyingProductTest : public ::testing::Test {
 protected:
  void SetUp() override {
    registry[properties::common_property_manager_id] = std::make_shared<properties::PropertyManager>();
    registry[properties::lang_property_manager_id] = std::make_shared<properties::PropertyManager>();
    properties::set_property_manager_registry(&registry);
    product->set_name("plum");
    plant->set_name("weed");
  }
  void TearDown() override { properties::set_property_manager_registry(nullptr); }

  // Writes the flying product and reads it back from the bytes.
  static FlyingProduct round_trip(const FlyingProduct& flying) {
    MemoryBuf buffer;
    {
      // The inner scope ends the output stream before its bytes are taken.
      io::OStream out(&buffer);
      out.write_header();
      flying.write(out);
    }
    MemoryBuf input(buffer.bytes());
    io::IStream in(&input);
    in.read_header();
    // Starts empty, with grid object -1 and no controller, so a field that was not read back would
    // show.
    FlyingProduct read;
    read.read(in);
    EXPECT_FALSE(in.fail());
    return read;
  }

  properties::PropertyManagerRegistry registry;
  std::shared_ptr<Product> product = std::make_shared<Product>();
  std::shared_ptr<Vegetation> plant = std::make_shared<Vegetation>();
};

TEST_F(FlyingProductTest, FollowsItsFlightAndLandsWhenItEnds) {
  auto flight = std::make_shared<DropProductController>(Point2<int>(0, 0), Point2<int>(0, 300));
  FlyingProduct flying(7, flight, product, plant);
  EXPECT_FALSE(flying.has_landed());
  flight->update(0.1f);
  flying.update_position();
  EXPECT_EQ(flying.position().y(), flight->position().y());
  EXPECT_GT(flying.position().y(), 0.0f);
  EXPECT_FALSE(flying.has_landed());
  // At most 100 steps, so a flight that does not end fails the assertion below instead of looping
  // on.
  for (int i = 0; i < 100 && !flight->is_finished(); ++i) flight->update(0.1f);
  ASSERT_TRUE(flight->is_finished());
  // This is the first look at the flight since it ended, so it is this call that moves the
  // position to 300 and drops the controller.
  EXPECT_EQ(flying.draw_priority(), 300) << "no picture: the position's row";
  EXPECT_TRUE(flying.has_landed()) << "sorting for drawing looks at the flight too";
  EXPECT_FLOAT_EQ(flying.position().y(), 300.0f);
  EXPECT_EQ(flying.grid_object(), 7);
}

TEST_F(FlyingProductTest, ALandedProductReadsBackWhereItLies) {
  auto flight = std::make_shared<DropProductController>(Point2<int>(10, 20), Point2<int>(40, 60));
  // Ending the flight and looking at it once drops the controller. What gets saved is then a null
  // controller, and the place can come back only from the stored position.
  flight->finish();
  FlyingProduct flying(3, flight, product, plant);
  flying.update_position();
  ASSERT_TRUE(flying.has_landed());

  const FlyingProduct read = round_trip(flying);
  EXPECT_TRUE(read.has_landed());
  EXPECT_EQ(read.grid_object(), 3);
  EXPECT_EQ(read.position().x(), flying.position().x());
  EXPECT_EQ(read.position().y(), flying.position().y());
  ASSERT_NE(read.product(), nullptr);
  EXPECT_EQ(read.product()->name(), "plum");
  ASSERT_NE(read.plant(), nullptr);
  EXPECT_EQ(read.plant()->name(), "weed");
}

TEST_F(FlyingProductTest, AProductInFlightReadsBackWithItsFlight) {
  auto flight = std::make_shared<DropProductController>(Point2<int>(0, 0), Point2<int>(50, 80));
  // Nothing has looked at the flight before the save, so the stored position is still 0, 0. The
  // 50, 80 checked at the end has to come from the controller that was read back. The null plant
  // and the -1 must survive as they are.
  FlyingProduct flying(-1, flight, product, nullptr);
  FlyingProduct read = round_trip(flying);
  ASSERT_NE(read.controller(), nullptr);
  EXPECT_EQ(read.controller()->target(), Point2<int>(50, 80));
  EXPECT_EQ(read.plant(), nullptr);
  EXPECT_EQ(read.grid_object(), -1);
  read.update_position();
  EXPECT_TRUE(read.has_landed()) << "a flight read back sits at its target";
  EXPECT_FLOAT_EQ(read.position().x(), 50.0f);
  EXPECT_FLOAT_EQ(read.position().y(), 80.0f);
}

}  // namespace
}  // namespace orvan::velmora
