/*
 * Checks a bouquet order against a made-up world that supplies its points, skin properties and
 * pictures. A test builds an order from flower names, lays it out where places or price matter,
 * then looks at the price, the slots, the drawn pixels or a copy read back from memory. The source
 * of the points is static, so the drawing tests set it again after changing the points for three
 * flowers.
 */
#include "game/objects/bouquet_data.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "framework/graphics/graphics.h"
#include "framework/graphics/memory_image.h"
#include "game/objects/bouquet_test_support.h"
#include "libs/io/istream.h"
#include "libs/io/object_stream_test_support.h"
#include "libs/io/ostream.h"
#include "libs/io/stream_primitives.h"

namespace orvan::velmora {
namespace {

using io::test::MemoryBuf;
using Order = Farm::BouquetData;

class BouquetDataTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The largest x and the largest y belong to different points, (30, 12) and (20, 30), so a size
    // taken from one point alone would not pass. There is no entry for two flowers, which a test
    // below relies on.
    world.points[3] = {{10, 10}, {30, 12}, {20, 30}};
    world.points[4] = {{10, 10}, {30, 12}, {20, 30}, {25, 40}};
    world.set_property("root/bouquets/size_3", "price_k", "1.0");
    world.set_property("root/bouquets/size_3", "image", "wrap");
    world.set_property("root/bouquets/size_4", "image", "wrap");
    world.set_property("root/bouquets/size_4", "offset", "-5; -4");
    world.images["wrap"] = test::solid_image(4, 4, 0xFF0000FFu);
  }

  // The order comes back without a layout; a test calls lay_out itself, or leaves it out when only
  // the flowers and slots matter.
  Order order_of(const std::vector<std::string>& names) {
    Order order;
    for (const std::string& name : names) order.add_flower(world.item(name));
    return order;
  }

  test::BouquetWorld world;
};

TEST_F(BouquetDataTest, LayoutPlacesFlowersOnThePointsAndPricesBySizeClass) {
  Order order = order_of({"rose", "tulip", "daisy"});
  order.lay_out();
  EXPECT_TRUE(order.laid_out());
  EXPECT_EQ(order.price(), 78);  // 1.3 x (10 + 20 + 30) x 1.0
  EXPECT_EQ(order.flower_position(1), math::Point2<int>(30, 12));
  // Largest place plus the 10 x 10 picture.
  EXPECT_EQ(order.size(), math::Point2<int>(40, 40));
  order.set_position({100, 200});
  EXPECT_EQ(order.flower_point(2), math::Point2<int>(120, 230));
}

TEST_F(BouquetDataTest, ACountWithoutItsPointsKeepsPlacesAndIsWorthNothing) {
  Order order = order_of({"rose", "tulip"});  // no points for two
  order.lay_out();
  EXPECT_EQ(order.price(), 0);
  EXPECT_EQ(order.flower_position(0), math::Point2<int>(0, 0));
  EXPECT_EQ(order.flower_position(1), math::Point2<int>(0, 0));
}

TEST_F(BouquetDataTest, SlotsOutsideTheOrderAreEmptyAndUnchangeable) {
  Order order = order_of({"rose", "tulip", "daisy"});
  EXPECT_FALSE(order.is_complete());
  // Valid slots are 0 to 2, so 3 is the first index past the end; the write must be dropped
  // without growing the order.
  order.set_placed(world.item("rose"), 3);
  EXPECT_EQ(order.placed_item_at(3), nullptr);
  // Roses fill the tulip and daisy slots too: complete means that each slot is taken, not that the
  // kinds match.
  for (int slot = 0; slot < 3; ++slot) order.set_placed(world.item("rose"), slot);
  EXPECT_TRUE(order.is_complete());
  order.clear_placed(-1);
  order.clear_placed(3);
  EXPECT_TRUE(order.is_complete());
  order.clear_placed(1);
  EXPECT_FALSE(order.is_complete());
}

// The background shows only above three flowers; the wanted flowers are
// drawn as pale ghosts, with the translation.
TEST_F(BouquetDataTest, DrawingMatchesItsGoldenPicture) {
  const std::uint32_t paper = 0xFF000000u;
  const auto draw = [&](int flowers) {
    world.images["root/products/rose"] = test::solid_image(2, 2, 0xFFFF0000u);
    Order order = order_of(std::vector<std::string>(static_cast<std::size_t>(flowers), "rose"));
    world.points[3] = {{1, 1}, {4, 1}, {7, 3}};
    // Setting the source again drops points kept from an earlier layout, so the small ones above
    // take effect.
    Farm::BouquetData::set_points_source([this](int count) { return world.points[count]; });
    order.lay_out();
    order.set_position({1, 1});
    auto target = test::solid_image(12, 7, paper);
    Quib::Graphics g(target.get());
    // Place, position and translation centre the first flower on x 1 + 1 + 1 = 3 and y 1 + 1 = 2;
    // its 2 x 2 picture then covers x 2 to 3 and y 1 to 2.
    g.Translate(1, 0);
    order.draw(g);
    std::string picture;
    const std::uint32_t* bits = target->GetBits();
    for (int y = 0; y < 7; ++y) {
      for (int x = 0; x < 12; ++x) {
        const std::uint32_t pixel = bits[y * 12 + x];
        picture += pixel == paper ? '.' : pixel == 0xFF0000FFu ? 'B' : (pixel & 0x00FF0000u) ? 'g' : '?';
      }
      picture += '\n';
    }
    return picture;
  };
  // Size class 3 names the wrap as its image as well, so the lack of any B comes from the flower
  // count, not from a missing picture.
  EXPECT_EQ(draw(3),
            "............\n"
            "..gg.gg.....\n"
            "..gg.gg.....\n"
            "........gg..\n"
            "........gg..\n"
            "............\n"
            "............\n");
  // Ghost pixels are pale: the flower's red mixed with what lay below.
  auto target = test::solid_image(2, 2, paper);
  Quib::Graphics g(target.get());
  Order one = order_of({"rose", "rose", "rose"});
  one.lay_out();
  one.set_position({0, 0});
  one.draw(g);
  // Index 3 is the pixel (1, 1), inside the first ghost, which covers the whole 2 x 2 target.
  const std::uint32_t ghost = target->GetBits()[3];
  EXPECT_NE(ghost, paper);
  EXPECT_NE(ghost, 0xFFFF0000u);

  world.points[4] = {{1, 1}, {4, 1}, {7, 3}, {9, 5}};
  Order four = order_of({"rose", "rose", "rose", "rose"});
  four.lay_out();
  // With the offset the wrap starts at (6 - 5, 5 - 4) = (1, 1) and covers 1 to 4 both ways. The
  // first ghost lies at x 6 to 7, y 5 to 6, so the pixel tested below holds the wrap alone.
  four.set_position({6, 5});
  auto with_background = test::solid_image(12, 12, paper);
  Quib::Graphics g4(with_background.get());
  four.draw(g4);
  // The wrap at the position plus its offset (-5, -4).
  const std::uint32_t wrap = with_background->GetBits()[1 * 12 + 1];
  EXPECT_EQ(wrap & 0x00FFFF00u, 0u);
  EXPECT_GE(wrap & 0xFFu, 0xF0u) << "the blue wrap";
}

// The ghosts go through the drawing context: what lies outside its clip
// (a balloon or a hint drawn over the board) is left alone.
TEST_F(BouquetDataTest, TheGhostsKeepToTheClip) {
  const std::uint32_t paper = 0xFF000000u;
  world.images["root/products/rose"] = test::solid_image(2, 2, 0xFFFF0000u);
  world.points[3] = {{1, 1}, {4, 1}, {7, 3}};
  Farm::BouquetData::set_points_source([this](int count) { return world.points[count]; });
  Order order = order_of({"rose", "rose", "rose"});
  order.lay_out();
  order.set_position({1, 1});
  auto target = test::solid_image(12, 7, paper);
  Quib::Graphics g(target.get());
  // Without a translation the first ghost covers x 1 to 2 and the second starts at x 4, just past
  // the clip, so drawing that ignored the clip would show there.
  g.IntersectClip(0, 0, 4, 7);
  order.draw(g);
  const std::uint32_t* bits = target->GetBits();
  int inside = 0;
  for (int y = 0; y < 7; ++y)
    for (int x = 0; x < 12; ++x) {
      if (x >= 4) {
        EXPECT_EQ(bits[y * 12 + x], paper) << x << "," << y;
      } else if (bits[y * 12 + x] != paper) {
        ++inside;
      }
    }
  EXPECT_EQ(inside, 4) << "the first ghost, inside the clip";
}

TEST_F(BouquetDataTest, StreamKeepsSharedItemsOneAndLaysOutAgain) {
  Order order = order_of({"rose", "tulip", "daisy"});
  order.lay_out();
  order.set_position({50, 60});
  const BouquetItemPtr shared = order.flower_at(1);
  // This is the scale of a held flower. It is not stored, so the copy must come back at 1.
  shared->set_scale(1.25f);
  order.set_placed(shared, 1);

  MemoryBuf buffer;
  {
    io::OStream out(&buffer);
    out.write_header();
    order.write(out);
  }
  MemoryBuf input(buffer.bytes());
  io::IStream in(&input);
  in.read_header();
  Order read;
  read.read(in);
  ASSERT_FALSE(in.fail());
  ASSERT_EQ(read.flower_count(), 3);
  EXPECT_EQ(read.placed_item_at(1), read.flower_at(1)) << "one item in both vectors";
  EXPECT_EQ(read.placed_item_at(0), nullptr);
  EXPECT_FLOAT_EQ(read.flower_at(1)->scale(), 1.0f);
  EXPECT_EQ(read.position(), math::Point2<int>(50, 60));
  // Nothing calls lay_out on the copy, so read by itself has to bring the price back.
  EXPECT_EQ(read.price(), 78);
  EXPECT_TRUE(read.flower_at(0)->same_kind(*order.flower_at(0)));
  EXPECT_FALSE(read.flower_at(0)->same_kind(*read.flower_at(1)));
}

TEST_F(BouquetDataTest, AVersionZeroRecordReadsWithEmptySlots) {
  Order order = order_of({"rose", "tulip", "daisy"});
  MemoryBuf buffer;
  {
    io::OStream out(&buffer);
    out.write_header();
    // The record is put together by hand in the version 0 layout: the version, one vector of
    // wanted flowers, five integers and a flag. It has no vector of placed items, so the slots
    // must read as empty.
    io::write_int32(out, std::int32_t{0});
    std::vector<BouquetItemPtr> flowers{order.flower_at(0), order.flower_at(1), order.flower_at(2)};
    write_bouquet_items(out, flowers);
    for (int i = 0; i < 5; ++i) io::write_int32(out, std::int32_t{7});
    io::write_bool(out, true);
  }
  MemoryBuf input(buffer.bytes());
  io::IStream in(&input);
  in.read_header();
  Order read;
  read.read(in);
  ASSERT_FALSE(in.fail());
  EXPECT_EQ(read.flower_count(), 3);
  for (int slot = 0; slot < 3; ++slot) EXPECT_EQ(read.placed_item_at(slot), nullptr) << slot;
  EXPECT_FALSE(read.is_complete());
}

}  // namespace
}  // namespace orvan::velmora
