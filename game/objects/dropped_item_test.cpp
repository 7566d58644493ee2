/*
 * Takes dropped items through naming, picking, drawing and a stream round trip, inside a small
 * world of definitions, pictures and recorded message boxes. A test first fills the world and then
 * names an item, because naming is what looks up the picture and the value. The checks compare the
 * item with what the world recorded, such as the paths asked for and the boxes raised. The world
 * keeps plain pointers to pictures owned by the fixture or by the test.
 */
#include "game/objects/dropped_item.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "framework/graphics/graphics.h"
#include "framework/graphics/memory_image.h"
#include "game/objects/dropped_item_test_support.h"
#include "libs/io/object_stream_test_support.h"
#include "libs/io/refs_io.h"

namespace orvan::velmora {
namespace {

using io::test::MemoryBuf;
using math::Point2;
using Strings = std::vector<std::string>;

class DroppedItemTest : public testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure here skips the test body, so no test runs with a null picture or with one
    // whose size would upset the coordinates below.
    ASSERT_NE(picture, nullptr);
    ASSERT_EQ(picture->GetWidth(), 60);
    world.files["data/prize_items/coin.png"] = picture.get();
    world.define("coin", "coin.png", "15");
  }

  // Declared before the world, so it is destroyed after it: the world's file map points into this
  // picture.
  std::unique_ptr<Quib::MemoryImage> picture = test::load_corner_cut_picture();
  test::PickupWorld world;
};

TEST_F(DroppedItemTest, TakesFolderPictureAndValueFromItsDefinition) {
  world.set_property("root/dropped_items/dropped_item_folder", "dropped_items_folder", "art/");
  world.files["art/gem.png"] = picture.get();
  world.define("gem", "gem.png", "40");
  world.define("plain", "gem.png");  // no value of its own

  DroppedItem item;
  // The prize mark and the trail point are set before the naming, to show further down that
  // set_name() clears both.
  item.set_prize(true);
  item.add_trail_point({1, 2});
  item.set_name("gem");
  // The folder is put in front of the image name as it stands, "art/" + "gem.png", and a single
  // lookup is made.
  EXPECT_EQ(world.asked, Strings{"common:art/gem.png"});
  world.asked.clear();
  EXPECT_EQ(item.image(), picture.get());
  EXPECT_EQ(item.value(), 40);
  EXPECT_FALSE(item.is_prize());
  EXPECT_TRUE(item.trail().empty());
  // Live edits of the definition reach the item.
  world.files["art/gem2.png"] = picture.get();
  world.define("gem", "gem2.png", "41");
  EXPECT_EQ(item.image_name(), "gem2.png");
  EXPECT_EQ(world.asked, Strings{"common:art/gem2.png"});
  EXPECT_EQ(item.value(), 41);
  item.set_name("plain");
  // "plain" defines no value, so the 41 taken from "gem" stays.
  EXPECT_EQ(item.value(), 41);  // kept
  EXPECT_EQ(item.group(), "dropped_item");
  EXPECT_EQ(item.clone()->name(), "plain");
  EXPECT_TRUE(world.boxes.empty());
}

TEST_F(DroppedItemTest, PicksWithinTheRadiusAndElsewhereOnOpaquePixelsOnly) {
  DroppedItem item;
  item.set_name("coin");
  item.set_position({100, 100});  // the picture covers 70 ... 129 both ways
  DroppedItem bare;               // no picture at all
  // With no fallback either, naming this item leaves it without a picture, which isolates the
  // radius rule from the pixel rule.
  world.fallback = nullptr;
  bare.set_name("nothing");
  bare.set_position({100, 100});
  struct Case {
    Point2<int> point;
    bool hit, picked, bare_picked;
  };
  // Subtract 70 to get the picture's own pixel: {79, 79} is pixel (9, 9), the last one inside the
  // 10 x 10 corner, and {80, 79} is (10, 9), just outside it.
  const Case cases[] = {
      {{119, 100}, true, true, true},     // 19 px: the radius
      {{100, 81}, true, true, true},      // 19 px up
      {{120, 100}, true, true, false},    // 20 px: the picture decides
      {{72, 72}, false, false, false},    // transparent corner
      {{79, 79}, false, false, false},    // its last transparent pixel
      {{80, 79}, true, true, false},      // next to it
      {{129, 129}, true, true, false},    // half transparent counts
      {{130, 100}, false, false, false},  // right edge excluded
      {{100, 130}, false, false, false},  // bottom edge excluded
      {{70, 100}, true, true, false},     // left edge included
      {{69, 100}, false, false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(item.hit_test(c.point), c.hit) << c.point.x() << "," << c.point.y();
    EXPECT_EQ(item.is_picked_at(c.point), c.picked) << c.point.x() << "," << c.point.y();
    EXPECT_EQ(bare.is_picked_at(c.point), c.bare_picked) << c.point.x() << "," << c.point.y();
    // hit_test() looks at the picture alone, so it fails here even for points within the radius.
    EXPECT_FALSE(bare.hit_test(c.point));
  }
}

TEST_F(DroppedItemTest, AMissingPictureIsReportedAndReplacedByTheFallback) {
  Quib::MemoryImage fallback;
  fallback.Create(4, 4);
  world.fallback = &fallback;
  world.define("lost", "lost.png", "3");

  DroppedItem item;
  item.set_name("lost");
  ASSERT_EQ(world.boxes.size(), 1u);
  EXPECT_EQ(world.boxes[0].caption, "Error");
  // The box names the item, not the file that was not found.
  EXPECT_EQ(world.boxes[0].text, "lost");
  EXPECT_EQ(item.image(), &fallback);
  EXPECT_EQ(item.value(), 3);
}

TEST_F(DroppedItemTest, WithoutAnyPictureNothingIsDrawnAndOnlyTheRadiusPicks) {
  world.define("lost", "lost.png");
  DroppedItem item;
  item.set_name("lost");
  item.set_position({30, 30});
  EXPECT_EQ(world.boxes.size(), 1u);
  EXPECT_EQ(item.image(), nullptr);
  Quib::MemoryImage target;
  target.Create(64, 64);
  target.Clear();
  Quib::Graphics graphics(&target);
  item.draw(graphics);
  // The target was cleared to zero, so a single changed pixel would show that something was drawn.
  for (int i = 0; i < 64 * 64; ++i) ASSERT_EQ(target.GetBits()[i], 0u) << i;
  EXPECT_TRUE(item.is_picked_at({30, 49}));
  EXPECT_FALSE(item.is_picked_at({30, 50}));
}

TEST_F(DroppedItemTest, DrawsCentredAndItsTrailWhenAsked) {
  DroppedItem item;
  item.set_name("coin");
  // The trail is added after the naming, which would have emptied it.
  item.add_trail_point({0, 90});
  item.add_trail_point({20, 90});
  item.set_position({50, 40});
  Quib::MemoryImage target;
  target.Create(100, 100);
  target.Clear();
  Quib::Graphics graphics(&target);
  graphics.SetColor({0, 0, 255, 255});
  auto pixel = [&](int x, int y) { return target.GetBits()[y * 100 + x]; };
  // Blending may round the red down a step.
  auto red = [&](int x, int y) {
    const std::uint32_t p = pixel(x, y);
    return (p >> 24) == 0xFF && ((p >> 16) & 0xFF) >= 0xF0 && (p & 0xFFFF) == 0;
  };

  item.draw(graphics);
  EXPECT_TRUE(red(50, 40));
  // Centred on (50, 40), the picture starts at (20, 10). This is its pixel (1, 1), and (30, 20) is
  // its pixel (10, 10), the first opaque one on the diagonal.
  EXPECT_EQ(pixel(21, 11), 0u);  // the transparent corner
  EXPECT_TRUE(red(30, 20));
  EXPECT_EQ(pixel(10, 90), 0u);  // trail hidden
  EXPECT_EQ(item.draw_priority(), 40);

  item.set_show_trail(true);
  item.draw(graphics);
  // The line is three pixels thick around y = 90, well below the picture's last row at 69.
  for (int y : {89, 90, 91}) EXPECT_EQ(pixel(10, y), 0xFF0000FFu) << y;
  EXPECT_EQ(pixel(10, 92), 0u);
}

TEST_F(DroppedItemTest, AStoredPickUpReadsBackWithItsDefinitionAgain) {
  auto item = std::make_shared<DroppedItem>();
  item->set_name("coin");
  item->set_position({12, 34});
  item->add_trail_point({12, 34});
  item->set_prize(true);
  item->mark_used();
  MemoryBuf buffer;
  {
    io::OStream out(&buffer);
    out.write_header();
    io::write_shared(out, item);
  }
  // Changed between writing and reading, so that a value of 25 proves it came from the definition
  // and not from the stream.
  world.define("coin", "coin.png", "25");  // the definition changed since

  MemoryBuf input(buffer.bytes());
  io::IStream in(&input);
  in.read_header();
  std::shared_ptr<InventoryItem> read;
  io::read_shared(in, read);
  // The item is read through its base class; the cast checks that the stream recreated the derived
  // type.
  auto* coin = dynamic_cast<DroppedItem*>(read.get());
  ASSERT_NE(coin, nullptr);
  EXPECT_EQ(coin->name(), "coin");
  EXPECT_EQ(coin->position(), Point2<int>(12, 34));
  EXPECT_TRUE(coin->is_prize());
  EXPECT_TRUE(coin->is_used());
  EXPECT_EQ(coin->value(), 25);
  EXPECT_TRUE(coin->trail().empty());
  EXPECT_EQ(coin->image(), picture.get());
}

}  // namespace
}  // namespace orvan::velmora
