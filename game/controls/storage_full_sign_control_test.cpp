/*
 * Runs the sign inside a started game, first its blinking by the sequence of visible states, then
 * its text, picture and size. The fixture drives the game to its first tick before a test makes a
 * sign.
 */
#include "game/controls/storage_full_sign_control.h"

#include <gtest/gtest.h>

#include "framework/graphics/memory_image.h"
#include "game/controls/hud_test_support.h"
#include "tandel/spots/text_spot.h"
#include "tandel/widgets/text_spot_prop.h"

namespace orvan::velmora {
namespace {

class StorageFullSignTest : public ::testing::Test {
 protected:
  StorageFullSignTest() {
    entry_parts() = EntryParts();
    options.data = testing::project_data_menu_first();
    driver = std::make_unique<testing::GameDriver>(options);
    EXPECT_TRUE(driver->run_to_tick(1));
  }
  ~StorageFullSignTest() override {
    // The driver goes first, so it is gone before the shared entry parts are put back to their
    // defaults for the next test.
    driver.reset();
    entry_parts() = EntryParts();
  }
  testing::DriverOptions options;
  std::unique_ptr<testing::GameDriver> driver;
};

TEST_F(StorageFullSignTest, SixTogglesOneStepApartEndVisibleAndARestartBeginsAgain) {
  StorageFullSignControl sign("location_1", "no_water_sign");
  sign.update(1.0f);
  EXPECT_TRUE(sign.is_visible()) << "no blinking before blink()";
  EXPECT_EQ(sign.blinks_left(), 0);
  sign.blink();
  std::vector<bool> seen;
  // Frames longer than the period still toggle once each.
  for (int i = 0; i < 8; ++i) {
    sign.update(0.5f);
    seen.push_back(sign.is_visible());
  }
  // Six toggles starting from visible end visible; the seventh and eighth updates find no blinks
  // left and change nothing.
  EXPECT_EQ(seen, (std::vector<bool>{false, true, false, true, false, true, true, true}));
  EXPECT_EQ(sign.blinks_left(), 0);
  sign.blink();
  sign.update(0.1f);
  EXPECT_TRUE(sign.is_visible());
  // 0.1 and 0.06 add up to 0.16 s, just past the period of 0.15 s, so one of the six toggles is
  // spent.
  sign.update(0.06f);
  EXPECT_FALSE(sign.is_visible());
  EXPECT_EQ(sign.blinks_left(), 5);
}

TEST_F(StorageFullSignTest, TheSignShowsItsTextOnItsPictureAndTakesThePicturesSize) {
  for (const char* name : {"no_water_sign", "storage_full_sign"}) {
    StorageFullSignControl sign("location_1", name);
    EXPECT_FALSE(sign.text().spot().text().empty()) << name;
    ASSERT_NE(sign.image(), nullptr) << name;
    EXPECT_EQ(sign.dimensions().width(), sign.image()->GetWidth()) << name;
  }
  // A location without a picture for the sign keeps the text only.
  StorageFullSignControl bare("location_9", "no_water_sign");
  EXPECT_EQ(bare.image(), nullptr);
}

}  // namespace
}  // namespace orvan::velmora
