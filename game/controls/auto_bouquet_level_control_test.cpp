/*
 * Checks the control and its tooltip text against the real skin and the first farm's data. One
 * test goes through the remaining counts that switch the phrase. The other takes a single table
 * from no flowers to the top, drawing the control into offscreen pictures and comparing pixels
 * between the stages. It calls update_tooltip after each add_flowers, since the tooltip does not
 * follow the table by itself.
 */
#include "game/controls/auto_bouquet_level_control.h"

#include <gtest/gtest.h>

#include "framework/graphics/graphics.h"
#include "framework/graphics/memory_image.h"
#include "game/screens/in_game_test_support.h"
#include "game/world/balance_tables.h"
#include "tandel/skin/skin.h"
#include "tandel/spots/image_spot.h"

namespace orvan::velmora {
namespace {

class AutoBouquetLevelControlTest : public testing::InGameTest {
 protected:
  // The first farm's table on the project's data: 12 flowers, then 30.
  void SetUp() override { start(); }
  std::wstring text(const std::string& key, int count = -1) {
    tandel::TextReplacements values;
    values[L"%count%"] = std::to_wstring(count);
    return tandel::Skin::instance()->formatted_text(key, values);
  }
  // The control drawn alone on a cleared picture of its size.
  static uint32_t pixel(Quib::MemoryImage& image, int x, int y) {
    return image.GetBits()[y * image.GetWidth() + x];
  }
  // Calls draw directly on a fresh picture, without a parent or screen behind it, so two results
  // differ only by what the control itself painted.
  std::unique_ptr<Quib::MemoryImage> drawn(AutoBouquetLevelControl& control) {
    auto image = std::make_unique<Quib::MemoryImage>();
    image->Create(control.dimensions().width(), control.dimensions().height());
    image->Clear();
    Quib::Graphics g(image.get());
    control.draw(g);
    return image;
  }
};

TEST_F(AutoBouquetLevelControlTest, TheRemainingCountChoosesItsText) {
  const std::wstring level = tandel::Skin::instance()->text("root/tooltips/@auto_bouquet_1");
  struct Case {
    int remaining;
    const char* key;
  };
  // The counts sit on the edges of the ranges: 1, then 2 and 4, then 5, with 12 as a larger one.
  // For 0 the null key means that the level's text stands alone.
  for (const Case& c : {Case{1, "root/tooltips/@auto_bouquet_count_1"}, Case{2, "root/tooltips/@auto_bouquet_count_2"},
                        Case{4, "root/tooltips/@auto_bouquet_count_2"}, Case{5, "root/tooltips/@auto_bouquet_count_less"},
                        Case{12, "root/tooltips/@auto_bouquet_count_less"}, Case{0, nullptr}}) {
    SCOPED_TRACE(c.remaining);
    EXPECT_EQ(auto_bouquet_tooltip_text(1, c.remaining), c.key ? level + text(c.key, c.remaining) : level);
  }
  // No raw key reaches the player.
  EXPECT_EQ(auto_bouquet_tooltip_text(0, 3).find(L"root/"), std::wstring::npos);
}

TEST_F(AutoBouquetLevelControlTest, ProgressFillsThePictureAndTheTopShowsOnlyTheCompletePicture) {
  AutoBouquetLevel table(nullptr, "location_1");
  AutoBouquetLevelControl control(table);
  // The widths below are worked out from this picture, so the test stops here when it did not
  // load.
  ASSERT_NE(control.progress_image(0).image(), nullptr);
  const int full = control.progress_image(0).dimensions().width();
  EXPECT_EQ(control.progress_width(), 0);
  EXPECT_EQ(control.tooltip_text(), auto_bouquet_tooltip_text(0, 12));
  const auto empty = drawn(control);

  table.add_flowers(11);
  control.update_tooltip();
  // Repeats the control's rounding: a picture 120 wide would show 110 pixels at 11 of 12.
  EXPECT_EQ(control.progress_width(), static_cast<int>(full * 11.0f / 12.0f + 0.5f));
  EXPECT_EQ(control.tooltip_text(), auto_bouquet_tooltip_text(0, 1));
  // The bar's middle is filled now, the level picture and frame unchanged around it.
  const math::Point2<int> bar = control.progress_image(0).position();
  const int y = bar.y() + control.progress_image(0).dimensions().height() / 2;
  const auto filled = drawn(control);
  // Half the width lies inside the 11/12 now filled, and was bare in the picture taken at zero
  // progress.
  EXPECT_NE(pixel(*filled, bar.x() + full / 2, y), pixel(*empty, bar.x() + full / 2, y));
  EXPECT_EQ(pixel(*filled, 30, 30), pixel(*empty, 30, 30));

  // One flower completes the first 12 and the other 30 complete the second level, so a single call
  // has to carry the surplus over to reach the top.
  table.add_flowers(1 + 30);
  control.update_tooltip();
  ASSERT_TRUE(table.is_max());
  EXPECT_EQ(control.tooltip_text(), tandel::Skin::instance()->text("root/tooltips/@auto_bouquet_2"));
  // Only the complete picture: drawn by itself it gives the same pixels.
  Quib::MemoryImage alone;
  alone.Create(control.dimensions().width(), control.dimensions().height());
  alone.Clear();
  Quib::Graphics g(&alone);
  control.complete_image().draw(g);
  const auto top = drawn(control);
  // Steps of 7 and 5 sample the picture instead of comparing every pixel, and the first difference
  // ends the test.
  for (int x = 0; x < alone.GetWidth(); x += 7)
    for (int yy = 0; yy < alone.GetHeight(); yy += 5) ASSERT_EQ(pixel(*top, x, yy), pixel(alone, x, yy));
}

}  // namespace
}  // namespace orvan::velmora
