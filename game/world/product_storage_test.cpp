/*
 * Checks the fill indicator pixel by pixel, then both storages against a fake farm. The fixture's
 * callbacks write obstacle changes and discards to a log, count inventory notices and hand out one
 * shared picture, so a test can compare the order of effects as well as the end state. Saved
 * records are built by hand for each version and read back through the same calls the storages
 * use.
 */
#include "game/world/product_storage.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "framework/graphics/memory_image.h"
#include "game/world/change_capacity_object.h"
#include "game/world/record_file.h"
#include "libs/config/xml_document.h"
#include "libs/io/istream.h"
#include "libs/io/ostream.h"
#include "libs/io/stream_primitives.h"

namespace orvan::velmora {
namespace {

using math::Point2;

// Pixels are given row by row from the top left, and px must not hold more than w x h of them.
std::unique_ptr<Quib::MemoryImage> image_of(int w, int h, const std::vector<std::uint32_t>& px) {
  auto image = std::make_unique<Quib::MemoryImage>();
  image->Create(w, h);
  std::copy(px.begin(), px.end(), image->GetBits());
  image->MarkBitsChanged();
  return image;
}

// Returns a copy, so a later change of the image does not alter what was compared.
std::vector<std::uint32_t> pixels(Quib::MemoryImage* image) {
  const std::uint32_t* bits = image->GetBits();
  return std::vector<std::uint32_t>(bits, bits + image->GetWidth() * image->GetHeight());
}

// Content 2 x 4, its rows told apart by colour; the mask's alpha differs by
// row, with soft edges where the bitwise AND of alphas would garble them.
TEST(ChangeCapacityObject, ContentRisesInsideTheMask) {
  // The low digits number the pixels 1 to 8, so the expected values show which content pixel
  // landed where. Left pixels are half transparent, right ones opaque.
  auto content = image_of(2, 4, {0x80000001, 0xFF000002, 0x80000003, 0xFF000004,
                                 0x80000005, 0xFF000006, 0x80000007, 0xFF000008});
  // The white mask leaves colours alone and only scales alpha. Its top row is fully transparent,
  // so even at progress 1 the first content row shows with alpha 0.
  auto mask = image_of(2, 4, {0x00FFFFFF, 0x00FFFFFF, 0xFFFFFFFF, 0x80FFFFFF,
                              0x80FFFFFF, 0xFFFFFFFF, 0x40FFFFFF, 0x00FFFFFF});
  ChangeCapacityObject indicator(nullptr, content.get(), mask.get(), 4);
  EXPECT_EQ(indicator.size().width(), 2);
  EXPECT_EQ(indicator.size().height(), 4);
  struct Case {
    float progress;
    std::vector<std::uint32_t> shown;
  };
  const Case cases[] = {
      {0, {0, 0, 0, 0, 0, 0, 0, 0}},
      // b = trunc(0.5 x 4 + 0.5) = 2: content rows 0 and 1 on rows 2 and 3;
      // alpha round(128 x 128 / 255) = 64, round(255 x 255 / 255) = 255,
      // round(128 x 64 / 255) = 32, round(255 x 0 / 255) = 0.
      {0.5f, {0, 0, 0, 0, 0x40000001, 0xFF000002, 0x20000003, 0x00000004}},
      // b = trunc(0.25 x 4 + 0.5) = 1.
      {0.75f, {0, 0, 0x80000001, 0x80000002, 0x40000003, 0xFF000004, 0x20000005, 0x00000006}},
      {1, {0x00000001, 0x00000002, 0x80000003, 0x80000004, 0x40000005, 0xFF000006, 0x20000007, 0x00000008}},
  };
  // One image throughout, its bits changed in place: a new image at each
  // change would be a new texture at each draw.
  Quib::MemoryImage* const image = indicator.composed();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.progress);
    const int version = image->bitsChangedCount;
    // Has to be worked out before set_progress(), which changes the value it is compared with. The
    // bits must be marked changed exactly when the progress differs.
    const bool change = c.progress != indicator.progress();
    indicator.set_progress(c.progress);
    ASSERT_EQ(indicator.composed(), image);
    EXPECT_EQ(image->bitsChangedCount > version, change);
    EXPECT_EQ(pixels(image), c.shown);
  }
  // Setting the progress it already has must not compose the picture again.
  const int composed = indicator.compose_count();
  indicator.set_progress(1);
  EXPECT_EQ(indicator.compose_count(), composed);
  // Progress outside 0 to 1 is cut to the nearer end.
  indicator.set_progress(1.5f);
  EXPECT_FLOAT_EQ(indicator.progress(), 1);
  indicator.set_progress(-2);
  EXPECT_FLOAT_EQ(indicator.progress(), 0);
}

TEST(ChangeCapacityObject, MaskSmallerThanContentReadsNothingOutsideIt) {
  // The mask covers only the top left pixel; the other three lie outside it and must come out as
  // 0.
  auto content = image_of(2, 2, {0xFF000001, 0xFF000002, 0xFF000003, 0xFF000004});
  auto mask = image_of(1, 1, {0xFFFFFFFF});
  ChangeCapacityObject indicator(nullptr, content.get(), mask.get(), 2);
  indicator.set_progress(1);
  EXPECT_EQ(pixels(indicator.composed()),
            (std::vector<std::uint32_t>{0xFF000001, 0, 0, 0}));
}

// Plays the farm for a storage. The callbacks hold a pointer to the fixture, so a storage made
// from field() must not outlive it, and two storages in one test share the same items, log and
// location.
class StorageTest : public ::testing::Test {
 protected:
  StorageField field() {
    StorageField f;
    f.add_obstacle = [this](const std::string& name) { log.push_back("+" + name); };
    f.remove_obstacle = [this](const std::string& name) {
      log.push_back("-" + name);
      return true;
    };
    f.item_count = [this] { return items; };
    // Lowers the item count as a farm would, so a test can check what remains after a cut.
    f.discard = [this](int count) {
      log.push_back("discard " + std::to_string(count));
      items -= count;
    };
    f.notify_inventory = [this] { ++notified; };
    f.location_document = [this] { return &location; };
    // Each id gets the same picture; the ids asked for are recorded to check how the skin paths
    // are put together.
    f.image = [this](const std::string& id) {
      asked.push_back(id);
      return picture.get();
    };
    return f;
  }
  // Level i is named box_i, sits at (10i, 300 + i) and costs 100(i + 1). Names start from box_0
  // again at each call.
  void add_levels(LevelStorage& storage, int count, int capacity) {
    for (int i = 0; i < count; ++i)
      storage.add_level("box_" + std::to_string(i), Point2<int>(10 * i, 300 + i), 40, capacity,
                        100 * (i + 1));
  }

  // Its height of 40 is what the draw priority test adds to the position.
  std::unique_ptr<Quib::MemoryImage> picture = image_of(1, 40, std::vector<std::uint32_t>(40));
  std::vector<std::string> log;
  std::vector<std::string> asked;
  int items = 0;
  int notified = 0;
  tandel::xml::Document location;
};

TEST_F(StorageTest, FillSpreadsOverTheBoxesFirstFillingFirst) {
  ProductStorage storage(field());
  add_levels(storage, 3, 10);
  EXPECT_TRUE(storage.has_next_box());
  EXPECT_EQ(storage.next_box_price(), 100);
  for (int i = 0; i < 3; ++i) storage.add_box();
  EXPECT_FALSE(storage.has_next_box());
  EXPECT_EQ(storage.next_box_price(), 0);
  EXPECT_EQ(storage.capacity(), 30);
  EXPECT_EQ(storage.box_count(), 3);
  // One notice for each box installed.
  EXPECT_EQ(notified, 3);
  // For every level the background is asked for first, then the content, then the mask.
  EXPECT_EQ(asked.at(0), "root/product_storage/box_0/storage");
  EXPECT_EQ(asked.at(1), "root/product_storage/box_0/content");
  EXPECT_EQ(asked.at(2), "root/product_storage/box_0/mask");
  // 15 of 30 is a fill of 0.5, and each of the three boxes stands for a third: the first is full,
  // the second half full, the third empty. Index 3 has no box and gives 0.
  items = 15;
  EXPECT_FLOAT_EQ(storage.box_fill(0), 1);
  EXPECT_FLOAT_EQ(storage.box_fill(1), 0.5f);
  EXPECT_FLOAT_EQ(storage.box_fill(2), 0);
  EXPECT_FLOAT_EQ(storage.box_fill(3), 0);
  // The last box stands at y 302 and its picture is 40 high.
  EXPECT_EQ(storage.draw_priority(), 302 + 40);
  items = 99;  // clamped to full
  storage.update_fill();
  EXPECT_FLOAT_EQ(storage.fill(), 1);
}

TEST_F(StorageTest, WaterFillIsNotClampedButEachBarrelIs) {
  WaterStorage storage(field());
  add_levels(storage, 2, 5);
  storage.add_barrel();
  // 15 units in the single installed barrel of 5 give a fill of 3, while the barrel itself shows
  // no more than 1.
  items = 15;
  EXPECT_FLOAT_EQ(storage.barrel_fill(0), 1);
  EXPECT_FLOAT_EQ(storage.fill(), 3);
  // Barrel 1 is on offer but not installed, and its capacity is known all the same. There is no
  // level 2, hence 0.
  EXPECT_EQ(storage.barrel_capacity(1), 5);
  EXPECT_EQ(storage.barrel_capacity(2), 0);
  EXPECT_EQ(asked.at(0), "root/water_storage/box_0/barrel");
  EXPECT_EQ(asked.at(1), "root/water_storage/box_0/water");
}

TEST_F(StorageTest, CapacityZeroShowsAnEmptyStorage) {
  ProductStorage storage(field());
  add_levels(storage, 1, 0);
  storage.add_box();
  // Items without any capacity must not lead to a division by zero.
  items = 4;
  EXPECT_FLOAT_EQ(storage.box_fill(0), 0);
  EXPECT_FLOAT_EQ(storage.fill(), 0);
}

TEST_F(StorageTest, FewerLevelsThrowTheSurplusAway) {
  ProductStorage boxes(field());
  boxes.add_level("first", Point2<int>(0, 0), 40, 20, 0);
  add_levels(boxes, 2, 20);
  for (int i = 0; i < 3; ++i) boxes.add_box();
  items = 30;
  // Drops the entries made while installing, so the log holds only what set_boxes() does.
  log.clear();
  boxes.set_boxes(1);
  EXPECT_EQ(boxes.box_count(), 1);
  EXPECT_EQ(items, 20);
  // Removed levels lose their obstacles from the top down, then the rebuild adds the remaining one
  // again, and the discard comes last: 30 items less the 20 that still fit.
  EXPECT_EQ(log, (std::vector<std::string>{"-box_1", "-box_0", "+first", "discard 10"}));

  WaterStorage barrels(field());
  add_levels(barrels, 2, 5);
  barrels.add_barrel();
  barrels.add_barrel();
  items = 7;
  // With no barrel left the capacity is 0, so all 7 units are discarded.
  barrels.set_barrels(0);
  EXPECT_EQ(barrels.barrel_count(), 0);
  EXPECT_EQ(barrels.installed_count(), 0);
  EXPECT_EQ(items, 0);
  // Counts out of range are cut: -5 leaves none, and 9 installs both levels there are.
  barrels.set_barrels(-5);
  EXPECT_EQ(barrels.installed_count(), 0);
  barrels.set_barrels(9);
  EXPECT_EQ(barrels.installed_count(), 2);
}

TEST_F(StorageTest, MaximumLowersTheInstalledLevels) {
  ProductStorage storage(field());
  add_levels(storage, 3, 10);
  storage.add_box();
  storage.add_box();
  // The maximum is still unset here, so the number of levels is the limit.
  EXPECT_EQ(storage.box_limit(), 3);
  storage.set_max_boxes(1);
  EXPECT_EQ(storage.box_count(), 1);
  EXPECT_EQ(storage.box_limit(), 1);
  // A higher maximum gives back no box that a lower one took away.
  storage.set_max_boxes(5);
  EXPECT_EQ(storage.box_count(), 1);
}

// Lays out a record as each version had it. Version 0 carries one level named "old", whose numbers
// 1 to 5 are its position, progress height, capacity and price; max_levels is written only from
// version 2 on.
std::string storage_record(std::int32_t version, std::int32_t current, float fill,
                           std::int32_t max_levels) {
  return record_bytes([&](io::OStream& out) {
    out << version << current;
    if (version == 0) {
      out << std::int32_t{-2} << std::int32_t{1} << std::int32_t{0} << std::string("old");
      out << std::int32_t{1} << std::int32_t{2} << std::int32_t{3} << std::int32_t{4}
          << std::int32_t{5};
    }
    out << fill;
    if (version > 1) out << max_levels;
  });
}

// Each storage is offered a, b and d, so three levels are expected and d moves up to index 2.
TEST_F(StorageTest, ReadingTakesLevelsFromTheLocationAgain) {
  auto level = [&](const std::string& element, const std::string& child, bool complete) {
    const std::string path = "farm/" + element + "/" + child;
    location.set_attribute(path, "object", std::wstring(child.begin(), child.end()));
    location.set_attribute(path, "position", L"10 20");
    location.set_attribute(path, "progress_height", L"40");
    location.set_attribute(path, "capacity", L"5");
    if (complete) location.set_attribute(path, "price", L"50");
  };
  for (const char* element : {"product_storage", "water_storage"}) {
    level(element, "a", true);
    level(element, "b", true);
    level(element, "c", false);  // no price: skipped
    level(element, "d", true);
  }
  struct Case {
    const char* what;
    std::string record;
    int product_boxes, water_barrels;
  };
  // In the first case index 2 means three levels, but the limit of 1 cuts only the barrels, as
  // boxes do not apply it on reading. In the last, index 50 is cut to 2, the last level on offer.
  const Case cases[] = {
      {"current version", storage_record(2, 2, 0.5f, 1), 3, 1},
      {"no maximum before version 2", storage_record(1, 1, 0.5f, 0), 2, 2},
      {"version 0 with its old levels", storage_record(0, 0, 0.5f, 0), 1, 1},
      {"index beyond the levels", storage_record(2, 50, 0.5f, 1000), 3, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ProductStorage boxes(field());
    WaterStorage barrels(field());
    ASSERT_TRUE(read_record_bytes(c.record, [&](io::IStream& in) { boxes.read(in); }));
    ASSERT_TRUE(read_record_bytes(c.record, [&](io::IStream& in) { barrels.read(in); }));
    EXPECT_EQ(boxes.level_count(), 3);
    EXPECT_EQ(boxes.level(2).object, "d");
    EXPECT_EQ(boxes.level_position(1), Point2<int>(10, 20));
    EXPECT_EQ(boxes.box_count(), c.product_boxes);
    EXPECT_EQ(barrels.barrel_count(), c.water_barrels);
  }
  // Writing gives back the bytes that were read. The limit of 7 is kept although only three levels
  // exist.
  ProductStorage boxes(field());
  ASSERT_TRUE(read_record_bytes(storage_record(2, 1, 0.25f, 7),
                                [&](io::IStream& in) { boxes.read(in); }));
  EXPECT_EQ(record_bytes([&](io::OStream& out) { boxes.write(out); }),
            storage_record(2, 1, 0.25f, 7));
}

}  // namespace
}  // namespace orvan::velmora
