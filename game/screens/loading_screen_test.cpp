/*
 * Drives a whole simulated game from its first screen to the main menu and checks what each stage
 * shows and leaves behind. A test builds a GameDriver from options, some editing the data files
 * first, then steps it by ticks and reaches the live loading screen through its holder. The
 * fixture's tick loop gathers the top screens and bar readings that are compared afterwards. Two
 * helpers count lit pixels, so that the percent text in a frame can be measured against a clean
 * drawing of it. The worker function is also called directly, without its screen.
 */
#include "game/screens/loading_screen.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "game/app/app.h"
#include "game/app/config_values.h"
#include "game/app/custom_cursor.h"
#include "game/app/farm_screen_system.h"
#include "game/app/game_main.h"
#include "game/app/static_objects.h"
#include "game/screens/front_end_test_support.h"
#include "game/screens/logo_screen.h"
#include "game/screens/main_menu_screen.h"
#include "platform/virtual_keys.h"
#include "tandel/skin/resource_manager.h"
#include "tandel/skin/skin.h"
#include "tandel/spots/animation_spot.h"
#include "tandel/spots/string_spot.h"
#include "framework/fonts/font.h"
#include "framework/graphics/graphics.h"
#include "framework/graphics/memory_image.h"

namespace orvan::velmora {
namespace {

using testing::GameDriver;

// entry_parts() is shared by the whole test program, so it is reset both before and after each
// test. The first screen's maker has to be in place before a test body constructs its GameDriver.
class BootRoadTest : public ::testing::Test {
 protected:
  BootRoadTest() {
    entry_parts() = EntryParts();
    entry_parts().make_first_screen = make_front_end_screen;
  }
  ~BootRoadTest() override { entry_parts() = EntryParts(); }

  // An empty stack gives an empty name, so back() is not reached without a screen.
  static std::string top_type(const GameDriver& game) {
    const auto stack = game.stack();
    return stack.empty() ? std::string() : stack.back().type;
  }
  // Runs tick by tick until the menu is on top (at most `limit` ticks),
  // noting each new top screen and the loading screen's shown percentages.
  bool run_to_menu(GameDriver& game, uint64_t limit) {
    // The limit is a tick number of the game, not a count from this call: entered at tick 8 with a
    // limit of 1000, at most 992 more ticks run. False means either that the game stopped or that
    // the limit came first.
    while (game.tick() < limit) {
      if (!game.run_ticks(1)) return false;
      const std::string top = top_type(game);
      // Only changes are noted, so a screen that stays up for hundreds of ticks gives one entry.
      // Nothing is cleared here; a test that runs several games in one fixture does that itself.
      if (tops.empty() || tops.back() != top) tops.push_back(top);
      // The cast of an empty holder gives null, so no reading is taken before the loading screen
      // exists or after it is released.
      if (auto* loading = dynamic_cast<LoadingScreen*>(loading_screen_holder().get()))
        percents.push_back(loading->shown_progress());
      if (frames && game.tick() == 90) testing::keep_frame(game, "logo");
      // The number of readings serves as the loading screen's own clock, so this moment does not
      // depend on how long the logos took.
      if (frames && percents.size() == 150) testing::keep_frame(game, "loading");
      if (top == "orvan::velmora::MainMenuScreen") return true;
    }
    return false;
  }

  bool frames = false;
  std::vector<std::string> tops;
  std::vector<float> percents;
};

TEST_F(BootRoadTest, LogosThenLoadingThenTheMenuWithCommonLoaded) {
  testing::DriverOptions options;
  options.data = testing::project_data();
  options.wait_for_loading = true;
  GameDriver game(options);
  frames = true;
  ASSERT_TRUE(run_to_menu(game, 2000));
  EXPECT_EQ(tops, (std::vector<std::string>{"orvan::velmora::LogoScreen",
                                             "orvan::velmora::LoadingScreen",
                                             "orvan::velmora::MainMenuScreen"}));
  ASSERT_FALSE(percents.empty());
  // The bar starts at the bottom and takes one step a tick.
  EXPECT_LE(percents.front(), 1.0f / 240.0f);
  // Equal neighbours count as sorted: the bar may rest for a tick but must not go back.
  EXPECT_TRUE(std::is_sorted(percents.begin(), percents.end()));
  // Just under 1 is enough, as a sum of many small float steps need not land on 1 exactly.
  EXPECT_GT(percents.back(), 0.9999f);
  // The bar crosses in about 8 seconds of 33 ms steps.
  EXPECT_GE(percents.size(), 240u);
  tandel::Skin& skin = *tandel::Skin::instance();
  EXPECT_NE(skin.find_font("FONT_BUTTON"), nullptr);
  EXPECT_NE(skin.find_image("IMAGE_BUTTON_NORMAL"), nullptr);
  // The menu's update carries out the deferred releases, so the menu needs some ticks of its own
  // before the holders and the stack are checked.
  ASSERT_TRUE(game.run_ticks(2));
  // Both front screens have given up their holders and are gone.
  EXPECT_EQ(logo_screen_holder(), nullptr);
  EXPECT_EQ(loading_screen_holder(), nullptr);
  EXPECT_EQ(game.stack().size(), 1u);
  // The cursor pictures are loaded now: the option is applied.
  EXPECT_EQ(game.app().cursor_manager().custom_cursor(), option_custom_cursor());
}

// Under the driver's virtual clock the screen waits for its work before its
// first tick reads it, also when the driver itself does not wait: the bar's
// course cannot follow how fast the machine loads.
TEST_F(BootRoadTest, UnderAVirtualClockTheWorkIsDoneWhenTheBarFirstMoves) {
  testing::DriverOptions options;
  options.data = testing::project_data();
  options.wait_for_loading = false;
  GameDriver game(options);
  LoadingScreen* loading = nullptr;
  // The loop ends at the first reading above zero, so the checks below see the work as it stood
  // when the bar first moved. The null test comes first because the holder is empty while the
  // logos run.
  while (game.tick() < 2000 && (loading == nullptr || loading->shown_progress() == 0.0f)) {
    ASSERT_TRUE(game.run_ticks(1));
    loading = dynamic_cast<LoadingScreen*>(loading_screen_holder().get());
  }
  ASSERT_NE(loading, nullptr);
  EXPECT_TRUE(loading->work().ended);
  EXPECT_EQ(loading->work().progress, 1.0f);
}

// The click at tick 3 ends the logos and the one at tick 11 fills the bar, so the menu must be up
// by tick 14. Left alone, the bar would need at least 240 ticks. Both drawing modes go the same
// road, each in a game of its own.
TEST_F(BootRoadTest, ClicksSkipTheLogosAndFillTheBarAtOnce) {
  for (bool three_d : {true, false}) {
    testing::DriverOptions options;
    options.data = testing::project_data();
    options.wait_for_loading = true;
    options.user_files.push_back(testing::acceleration_option(three_d));
    GameDriver game(options);
    EXPECT_EQ(game.app().Is3DMode(), three_d);
    game.click_at(3, 20, 20);
    // The driver lets the game go on only once the worker is done.
    game.at(10, [] {
      auto* loading = dynamic_cast<LoadingScreen*>(loading_screen_holder().get());
      ASSERT_NE(loading, nullptr);
      EXPECT_TRUE(loading->work().ended);
      EXPECT_LT(loading->shown_progress(), 0.5f);
    });
    game.click_at(11, 20, 20);
    ASSERT_TRUE(run_to_menu(game, 14)) << three_d;
    EXPECT_EQ(tops, (std::vector<std::string>{"orvan::velmora::LogoScreen",
                                               "orvan::velmora::LoadingScreen",
                                               "orvan::velmora::MainMenuScreen"}));
    ASSERT_TRUE(game.run_ticks(30));
    testing::keep_frame(game, three_d ? "main_menu_3d" : "main_menu_2d");
    // The fixture outlives both rounds. Without this the second round's list would begin with the
    // first round's three screens and the comparison would fail.
    tops.clear();
    percents.clear();
  }
}

// All three colour channels must be above 128 and the top byte is ignored: 0xC0C0C0 is light,
// while pure red 0xFF0000 is not.
bool is_light(uint32_t p) {
  return ((p >> 16) & 0xFF) > 128 && ((p >> 8) & 0xFF) > 128 && (p & 0xFF) > 128;
}

// Pixels of the percent text as the font draws it without any clipping, over
// the screen's background as it lies around `at` (black without one), not
// counting what the background has lit itself.
int unclipped_text_pixels(Quib::Font& font, const std::wstring& text, math::Point2<int> at) {
  Quib::MemoryImage* background = tandel::Skin::instance()->find_image("root/loading/background");
  const auto draw = [&](Quib::MemoryImage& image, bool with_text) {
    // The extra 80 by 40 pixels leave a margin of 40 at the left and right and 20 above and below,
    // so the image's edge cuts no glyph.
    image.Create(font.StringWidth(text) + 80, font.GetHeight() + 40);
    image.Clear();
    Quib::Graphics g(&image);
    g.SetColor(Quib::Color(0, 0, 0, 255));
    g.FillRect(0, 0, image.GetWidth(), image.GetHeight());
    // The screen point `at` falls on (40, 20) here, so the background is shifted to match. For
    // `at` = (300, 500) it is drawn at (-260, -480), which puts its pixel (300, 500) under the
    // text's corner.
    if (background != nullptr) g.DrawImage(background, 40 - at.x(), 20 - at.y());
    // The text's y is a baseline, so the font's ascent is added to the top margin.
    if (with_text)
      font.DrawString(&g, 40, 20 + font.GetAscent(), text, Quib::Color(255, 255, 255, 255),
                      Quib::Rect(0, 0, image.GetWidth(), image.GetHeight()));
  };
  // The two images differ only in the text, so a pixel that is light in the first and not in the
  // second was lit by a glyph.
  Quib::MemoryImage image, under;
  draw(image, true);
  draw(under, false);
  int lit = 0;
  const uint32_t* bits = image.GetBits();
  const uint32_t* plain = under.GetBits();
  for (int i = 0; i < image.GetWidth() * image.GetHeight(); ++i)
    if (is_light(bits[i]) && !is_light(plain[i])) ++lit;
  return lit;
}

// Light grey to white pixels of the frame inside the text's box that the
// screen's background picture (drawn at 0, 0) does not have lit there.
int frame_text_pixels(const GameDriver& game, const tandel::StringSpot& spot) {
  const std::vector<uint32_t> pixels = game.frame();
  const int width = game.frame_width();
  // The height follows from the pixel count; a width of 0 is raised to 1 so that an empty frame
  // does not divide by zero.
  const int height = static_cast<int>(pixels.size()) / std::max(1, width);
  Quib::MemoryImage* background = tandel::Skin::instance()->find_image("root/loading/background");
  // Without a background the pointer is null and both sizes are 0, so no pixel is left out of the
  // count.
  const uint32_t* under = background != nullptr ? background->GetBits() : nullptr;
  const int under_width = background != nullptr ? background->GetWidth() : 0;
  const int under_height = background != nullptr ? background->GetHeight() : 0;
  const math::Point2<int> at = spot.position();
  const math::Dimensions2<int> size = spot.dimensions();
  int lit = 0;
  // The text's box is cut to the frame on all four sides, so a spot lying partly outside does not
  // index past the pixels.
  for (int y = std::max(0, at.y()); y < std::min(height, at.y() + size.height()); ++y)
    for (int x = std::max(0, at.x()); x < std::min(width, at.x() + size.width()); ++x) {
      // The bounds are tested before the background is read, as that picture may be smaller than
      // the frame. What lies beyond it counts by the frame alone.
      if (under != nullptr && x < under_width && y < under_height &&
          is_light(under[static_cast<size_t>(y) * static_cast<size_t>(under_width) + static_cast<size_t>(x)]))
        continue;
      if (is_light(pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)]))
        ++lit;
    }
  return lit;
}

TEST_F(BootRoadTest, ThePercentTextIsDrawnWholeInBothModes) {
  for (bool three_d : {true, false}) {
    testing::DriverOptions options;
    options.data = testing::project_data();
    options.wait_for_loading = true;
    options.user_files.push_back(testing::acceleration_option(three_d));
    GameDriver game(options);
    game.click_at(3, 20, 20);
    LoadingScreen* loading = nullptr;
    // Only the logos are skipped here; the bar runs at its own pace. A step of 1/240 is about 0.42
    // percent, less than one whole percent, so the text cannot jump over 68.
    while (game.tick() < 1000 && (loading == nullptr || loading->text() != L"Loading... 68%")) {
      ASSERT_TRUE(game.run_ticks(1)) << three_d;
      loading = dynamic_cast<LoadingScreen*>(loading_screen_holder().get());
    }
    ASSERT_NE(loading, nullptr) << three_d;
    ASSERT_EQ(loading->text(), L"Loading... 68%") << three_d;
    testing::keep_frame(game, three_d ? "loading_3d" : "loading_2d");
    Quib::Font* font = tandel::Skin::instance()->font("root/loading/font");
    ASSERT_NE(font, nullptr);
    // The expected count uses the same font, text and place as the screen. The last check allows a
    // twentieth either way: 1000 expected pixels accept 950 to 1050.
    const int expected = unclipped_text_pixels(*font, loading->text(), loading->text_spot().position());
    // Without this floor, a font that draws nothing would pass: 0 pixels expected and 0 found.
    ASSERT_GT(expected, 100);
    // Centred in the window, whatever the creatures' place.
    const tandel::StringSpot& spot = loading->text_spot();
    const int width = font->StringWidth(loading->text());
    // 400 is the middle of the window's width. The tolerance of 1 takes up the rounding when an
    // odd width is halved.
    EXPECT_NEAR(spot.position().x() + width / 2, 400, 1) << three_d;
    EXPECT_GE(spot.position().y(), 0) << three_d;
    EXPECT_LE(spot.position().y() + spot.dimensions().height(), 600) << three_d;
    // The creatures crawl on a row of their own below the letters, never over them.
    ASSERT_NE(loading->creature(), nullptr) << three_d;
    EXPECT_GE(loading->creature()->position().y(), spot.position().y() + spot.dimensions().height()) << three_d;
    // Blending may round a few edge pixels either way; a clipped glyph loses many.
    EXPECT_NEAR(frame_text_pixels(game, loading->text_spot()), expected, expected / 20)
        << three_d;
  }
}

}  // namespace
}  // namespace orvan::velmora

namespace orvan::velmora {
namespace {

using testing::GameDriver;

// A group of the resource description with one picture that is not there.
void add_broken_picture(std::vector<testing::DataFile>& data, const std::string& group) {
  // The closing tag is replaced by the new group followed by the same tag, so the description
  // stays well formed and the group comes last in it.
  testing::replace_in(testing::data_file(data, "xml/resource.xml"), "</ResourceManifest>",
                      "  <Resources id=\"" + group +
                          "\">\n    <SetDefaults path=\"data\" idprefix=\"\"/>\n"
                          "    <Image id=\"IMAGE_NOT_THERE\" path=\"nowhere/not_there.png\"/>\n"
                          "  </Resources>\n</ResourceManifest>");
}

TEST_F(BootRoadTest, WithoutACreaturePictureTheBarAndTextStillShow) {
  struct Case {
    std::string bugs;
    bool creature;
  };
  // An empty list and an unknown name both leave the screen without a creature. The third case has
  // a space after the semicolon and must still find one.
  for (const Case& c : {Case{"", false}, Case{"nosuchbug", false}, Case{"snail; ladybug", true}}) {
    testing::DriverOptions options;
    options.data = testing::project_data();
    options.wait_for_loading = true;
    testing::replace_in(testing::data_file(options.data, "xml/properties_en.xml"),
                        "bugs=\"snail;caterpillar;ladybug\"", "bugs=\"" + c.bugs + "\"");
    GameDriver game(options);
    game.click_at(3, 20, 20);
    ASSERT_TRUE(game.run_to_tick(8)) << c.bugs;
    auto* loading = dynamic_cast<LoadingScreen*>(loading_screen_holder().get());
    ASSERT_NE(loading, nullptr) << c.bugs;
    EXPECT_EQ(loading->has_creature(), c.creature) << c.bugs;
    // Searching backwards from position 0 can match only at the start, so this tests the text's
    // beginning whatever the percentage is.
    EXPECT_EQ(loading->text().rfind(L"Loading... ", 0), 0u) << c.bugs;
    tops.clear();
    ASSERT_TRUE(run_to_menu(game, 1000)) << c.bugs;
  }
}

TEST(LoadingWorkerTest, AMissingGroupIsCompleteAndABrokenOneFailsWithTheManagersText) {
  testing::DriverOptions options;
  options.data = testing::project_data();
  add_broken_picture(options.data, "Broken");
  // With no first screen queued, the worker is called straight from the test, and its results can
  // be read as soon as it returns.
  options.queue_first_screen = false;
  GameDriver game(options);
  {
    LoadingWork work;
    work.resources = game.app().resource_manager();
    work.group = "NoSuchGroup";
    // A group the manager does not know counts as finished work: ended, not failed, and progress
    // at 1.
    loading_worker(work);
    EXPECT_TRUE(work.ended);
    EXPECT_FALSE(work.failed);
    EXPECT_EQ(work.progress, 1.0f);
  }
  {
    LoadingWork work;
    work.resources = game.app().resource_manager();
    work.group = "Broken";
    loading_worker(work);
    // `ended` is set after a failure too, so it says only that the worker is done. Whether the
    // load succeeded has to be read from `failed`; progress then stays below 1.
    EXPECT_TRUE(work.ended);
    EXPECT_TRUE(work.failed);
    EXPECT_FALSE(work.error_text.empty());
    EXPECT_EQ(work.error_text, work.resources->GetErrorText());
    EXPECT_LT(work.progress, 1.0f);
  }
}

TEST_F(BootRoadTest, ABrokenCommonResourceEndsTheProgramWithOneReport) {
  testing::DriverOptions options;
  options.data = testing::project_data();
  // The missing picture goes in at the head of the Common group, which the loading screen needs
  // before it can give way to the menu.
  testing::replace_in(testing::data_file(options.data, "xml/resource.xml"),
                      "<Resources id=\"Common\">\n    <SetDefaults path=\"data\" idprefix=\"\"/>\n",
                      "<Resources id=\"Common\">\n    <SetDefaults path=\"data\" idprefix=\"\"/>\n"
                      "    <Image id=\"IMAGE_NOT_THERE\" path=\"nowhere/not_there.png\"/>\n");
  options.wait_for_loading = true;
  GameDriver game(options);
  game.click_at(3, 20, 20);
  // False is the wanted result: the program ends before tick 2000 is reached.
  EXPECT_FALSE(game.run_to_tick(2000));
  EXPECT_TRUE(game.ended());
  ASSERT_EQ(game.message_boxes().size(), 1u);
  EXPECT_NE(game.message_boxes()[0].text.find("not_there"), std::string::npos)
      << game.message_boxes()[0].text;
  // The loading screen was still up when the program ended, so finishing must empty its holder as
  // well.
  game.finish();
  EXPECT_EQ(loading_screen_holder(), nullptr);
}

}  // namespace
}  // namespace orvan::velmora
