/*
 * Checks the bar's width arithmetic by plain calls, then draws bars and a property-driven portrait
 * inside a running game. The fixture prepares the field screen and the driver options; a test then
 * starts its own driver from them and runs it to tick 2 before taking the field screen's control
 * as parent. Drawing is judged by the number of painted pixels, so the tests compare amounts and
 * not exact pictures.
 */
#include "game/controls/progress_anim_spot.h"

#include <gtest/gtest.h>

#include "framework/graphics/graphics.h"
#include "framework/graphics/memory_image.h"
#include "game/app/resource_manager.h"
#include "game/controls/field_test_support.h"
#include "game/controls/property_image_spot.h"
#include "game/world/world_test_support.h"
#include "libs/properties/property_manager_registry.h"
#include "tandel/spots/image_spot.h"

namespace orvan::velmora {
namespace {

TEST(ProgressAnimSpotWidths, HalvesGoUpAndANextProgressBelowDrawsNothing) {
  struct Case {
    int width;
    float progress, next;
    int current_width, next_width;
  };
  const Case cases[] = {
      {101, 0.5f, 0.5f, 51, 0},  // 50.5 goes up
      {100, 0.0f, 0.0f, 0, 0},    {100, 0.25f, 0.75f, 25, 50},
      {100, 0.75f, 0.25f, 75, 0},  // next below the current
      {112, 1.0f, 1.0f, 112, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ProgressAnimSpot::current_width(c.width, c.progress), c.current_width);
    EXPECT_EQ(ProgressAnimSpot::next_width(c.width, c.progress, c.next), c.next_width);
  }
}

class ProgressSpotTest : public ::testing::Test {
 protected:
  ProgressSpotTest() {
    testing::use_field_screen(nullptr);
    options.data = testing::field_data(true);
  }
  // Puts a default EntryParts back, so that what a test left there does not reach the next one.
  ~ProgressSpotTest() override { entry_parts() = EntryParts(); }

  // The pixels the spot draws on a cleared canvas.
  static Quib::MemoryImage drawn(ProgressAnimSpot& spot) {
    Quib::MemoryImage canvas;
    canvas.Create(300, 100);
    canvas.Clear();
    Quib::Graphics g(&canvas);
    spot.draw(g);
    return canvas;
  }
  // Counts pixels whose top byte, the alpha, is not zero; colour plays no part. The canvas has to
  // be cleared before drawing, or leftover pixels would be counted too.
  static int painted(const Quib::MemoryImage& image) {
    int n = 0;
    const uint32_t* bits = const_cast<Quib::MemoryImage&>(image).GetBits();
    for (int i = 0; i < image.GetWidth() * image.GetHeight(); ++i) n += (bits[i] >> 24) != 0;
    return n;
  }

  testing::DriverOptions options;
};

TEST_F(ProgressSpotTest, AnEmptyBarDrawsOnlyTheGlassAndAFullOneMore) {
  testing::GameDriver driver(options);
  ASSERT_TRUE(driver.run_to_tick(2));
  tandel::Control& parent = testing::field_screen().control();
  // Both properties are set before the bar is built, under the path its constructor forms from the
  // name "probe".
  test::set_property_value(*properties::lang_property_manager(),
                           "root/level_up/progresses/probe/progress", "image",
                           "data/game/level_up/progress");
  test::set_property_value(*properties::lang_property_manager(),
                           "root/level_up/progresses/probe/progress", "anim_pos", "4; 4");
  ProgressAnimSpot bar(parent, "probe");
  ASSERT_EQ(bar.frame_image().GetWidth(), 112);
  EXPECT_EQ(bar.dimensions(), math::Dimensions2<int>(112, 16)) << "the fill picture's size";
  const int glass = painted(drawn(bar));
  EXPECT_GT(glass, 0);
  // set_progress() leaves the next progress alone; the reset copies it over, so only the current
  // segment is drawn.
  bar.set_progress(1.0f);
  bar.reset_next_progress();
  const int full = painted(drawn(bar));
  EXPECT_GT(full, glass);
  // The next progress stays at 1, below the current 3, and so adds no segment of its own.
  bar.set_progress(3.0f);
  EXPECT_EQ(painted(drawn(bar)), full) << "past 1 the bar stays within its frame";

  ProgressAnimSpot bare(parent, "no_such_bar");
  EXPECT_EQ(bare.frame_image().GetWidth(), 0);
  bare.set_progress(0.5f);
  EXPECT_EQ(painted(drawn(bare)), glass) << "without a bar picture only the glass";
}

// Changes the property after the spot is built and expects the new picture without a redraw or a
// tick between. Pictures are compared by pointer, which relies on the resource manager giving the
// same object for the same group and name.
TEST_F(ProgressSpotTest, APropertyImageSpotShowsANewImageAtOnce) {
  testing::GameDriver driver(options);
  ASSERT_TRUE(driver.run_to_tick(2));
  tandel::Control& parent = testing::field_screen().control();
  const std::string path = "root/game_screen/item_stat/girl";
  PropertyImageSpot portrait(parent, path, "common");
  Quib::MemoryImage* girl =
      ResourceManager::instance().get_image("common", "data/game/stats/hud_girl");
  ASSERT_NE(girl, nullptr);
  EXPECT_EQ(portrait.spot().image(), girl);
  properties::Properties* group = properties::lang_property_manager()->find_group(path);
  ASSERT_NE(group, nullptr);
  properties::Property* image = group->find_own_property("image");
  ASSERT_NE(image, nullptr);
  image->set_value("data/game/stats/hud_girl_with_helper");
  EXPECT_EQ(portrait.spot().image(), ResourceManager::instance().get_image(
                                         "common", "data/game/stats/hud_girl_with_helper"));
  image->set_value("");
  EXPECT_EQ(portrait.spot().image(), nullptr);
  // Puts the first picture back, because the property belongs to the manager's group and not to
  // the portrait.
  image->set_value("data/game/stats/hud_girl");
}

}  // namespace
}  // namespace orvan::velmora
