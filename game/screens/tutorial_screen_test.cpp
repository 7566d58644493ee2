/*
 * Checks the fader arithmetic on small images, then runs hint screens in a headless game. The game
 * tests prepare a plant or a settings node first, open a TutorialScreen, feed input at coming
 * ticks and look at which screen is on top. That order matters, because the screen decides between
 * close button and plant while it is being built. The last test leaves the opening to
 * show_pending_hints, called from the host screen's update.
 */
#include "game/screens/tutorial_screen.h"

#include <gtest/gtest.h>

#include <functional>

#include "framework/graphics/memory_image.h"
#include "game/objects/vegetation.h"
#include "game/objects/vegetation_products.h"
#include "game/objects/water.h"
#include "game/screens/in_game_test_support.h"
#include "game/world/cursor_manager.h"
#include "game/world/farm.h"
#include "game/world/game_utilities.h"
#include "game/world/ridge.h"
#include "platform/headless/headless_window_backend.h"
#include "platform/virtual_keys.h"
#include "tandel/controls/tooltip.h"
#include "tandel/spots/text_spot.h"
#include "tandel/widgets/string_button.h"

namespace orvan::velmora {
namespace {

// Pixels lie row by row with alpha in the top byte. The coordinates are not checked, so they must
// be inside the image.
uint32_t alpha_at(Quib::MemoryImage& image, int x, int y) {
  return image.GetBits()[y * image.GetWidth() + x] >> 24;
}

TEST(TutorialFader, TheAlphaIsHeldInsideZeroToOne) {
  // 0.5 becomes 127.5 + 0.5 = 128; 1.5 and -0.2 are first pulled to the ends of the range.
  const std::pair<float, uint32_t> cases[] = {{0.5f, 128}, {1.5f, 255}, {-0.2f, 0}, {1.0f, 255}};
  for (const auto& [alpha, expected] : cases) {
    Quib::MemoryImage fader;
    fader.Create(4, 3);
    fill_fader(fader, alpha);
    EXPECT_EQ(alpha_at(fader, 0, 0), expected) << alpha;
    EXPECT_EQ(alpha_at(fader, 3, 2), expected) << alpha;
    // Index 5 in an image four pixels wide is the pixel at 1, 1; its colour bits must stay zero
    // whatever the alpha.
    EXPECT_EQ(fader.GetBits()[5] & 0x00FFFFFFu, 0u) << "black";
  }
}

TEST(TutorialFader, AWindowCutsWhereItIsOpaqueAndOnlyInsideTheFader) {
  // Window: opaque, half and clear columns, 3 x 2.
  Quib::MemoryImage window;
  window.Create(3, 2);
  for (int y = 0; y < 2; ++y) {
    // Alphas of 255, 128 and 0 remove the darkening, halve it and leave it alone.
    window.GetBits()[y * 3 + 0] = 0xFFFFFFFFu;
    window.GetBits()[y * 3 + 1] = 0x80FFFFFFu;
    window.GetBits()[y * 3 + 2] = 0x00000000u;
  }
  window.MarkBitsChanged();
  struct Case {
    math::Point2<int> at;
    int x, y;  // a fader pixel
    uint32_t expected;
  };
  // The fader is 4 x 3 with alpha 128 before the cut. A window at -1, -1 puts its pixel 1, 1 on
  // the fader's 0, 0, which shows that clipping shifts nothing.
  const Case cases[] = {
      {{1, 1}, 1, 1, 0},      // under the opaque column
      {{1, 1}, 2, 1, 64},     // under the half column: 128 * 127 / 255, rounded
      {{1, 1}, 3, 2, 128},    // under the clear column
      {{1, 1}, 0, 0, 128},    // outside the window
      {{-1, -1}, 0, 0, 64},   // the window hangs over the top-left: its half column lands at 0, 0
      {{3, 2}, 3, 2, 0},      // over the bottom-right corner: only its first pixel is inside
  };
  for (const Case& c : cases) {
    // A cut changes the alpha in place, so a new fader per case keeps one cut from deepening the
    // next.
    Quib::MemoryImage fader;
    fader.Create(4, 3);
    fill_fader(fader, 0.5f);
    cut_unfade_window(fader, c.at, window);
    EXPECT_EQ(alpha_at(fader, c.x, c.y), c.expected) << c.at.x() << "," << c.at.y() << " " << c.x << "," << c.y;
  }
}

// Adds hint settings and planted beds to the in-game fixture. Tests that use the probe hint write
// it before start(), so that the game starts with the changed data.
class TutorialTest : public testing::InGameTest {
 protected:
  // A hint "probe" with no text, a window cut by the trade badge at 100, 100
  // and its balloon pointing at 400, 300.
  void add_probe_hint(const std::string& alpha) {
    // The new node goes in front of the level_up node, whose opening text is the anchor and is
    // written back at the end. The anchor has to match the data file down to its spaces.
    testing::replace_in(testing::data_file(options.data, "xml/properties_en.xml"), "    <level_up\n",
                        "    <probe\n      baloon_pos=\"400; 300\"\n      fader_alpha=\"" + alpha +
                            "\"\n      unfade_img_path=\"data/game/level_up/trade\"\n"
                            "      unfade_img_pos=\"100; 100\"\n    />\n    <level_up\n");
  }
  // The cast to a reference throws if another kind of screen was opened, so a wrong screen cannot
  // pass for a hint.
  TutorialScreen& tutorial() const { return dynamic_cast<TutorialScreen&>(*opened); }
  // A plant of that name on a bed of the first farm, the farm entered.
  std::shared_ptr<Vegetation> plant_on_first_farm(const std::string& name) {
    // The location is set first because the next call enters the farm of the current one.
    game->set_location("location_1");
    std::shared_ptr<Farm> farm = game->enter_current_farm();
    auto plant = std::make_shared<Vegetation>();
    plant->set_name(name);
    // An EXPECT is used because gtest's fatal ASSERT macros cannot stand in a function that
    // returns a value.
    EXPECT_TRUE(farm != nullptr && farm->add_vegetation(plant));
    return plant;
  }
  // Returned as a signed int, so a difference of two channels can go below zero.
  static int channel(uint32_t pixel, int shift) { return static_cast<int>((pixel >> shift) & 0xFF); }
};

TEST_F(TutorialTest, TheFaderDarkensAllButTheWindowAndAHintWithoutTextShowsItsKey) {
  add_probe_hint("0.5");
  testing::GameDriver& driver = start();
  ASSERT_TRUE(driver.run_ticks(2));
  // The three pixels are read before the hint opens and serve as the undarkened picture to compare
  // with.
  const uint32_t outside = driver.pixel(50, 50);
  const uint32_t inside = driver.pixel(140, 140);
  // This point is inside the badge's rectangle but in a transparent corner of its picture, so it
  // should darken like the rest.
  const uint32_t clear_corner = driver.pixel(101, 101);
  open(std::make_shared<TutorialScreen>(*session, "probe"));
  EXPECT_EQ(top(), "orvan::velmora::TutorialScreen");
  testing::keep_frame(driver, "tutorial_probe");
  EXPECT_EQ(driver.pixel(140, 140), inside) << "the badge's opaque middle keeps the game bright";
  // Black at alpha 128 leaves 127 / 255 of a channel: 200 becomes about 99.6 against an expected
  // 100. The tolerance of 2 takes up such rounding.
  for (const auto& [x, y, before] : {std::tuple{50, 50, outside}, std::tuple{101, 101, clear_corner}})
    for (const int shift : {0, 8, 16})
      EXPECT_NEAR(channel(driver.pixel(x, y), shift), channel(before, shift) / 2, 2) << x << "," << y;
  // The probe has no text of its own, so the key built from the hint's name appears instead.
  EXPECT_EQ(tutorial().content().text().text(), L"root/tutorial/@probe");
  const tandel::Tooltip& balloon = tutorial().balloon();
  EXPECT_GT(balloon.dimensions().width(), tutorial().content().text().dimensions().width());
  // The 20 is the balloon's x offset: the tail sits that far in from the right edge. A balloon 200
  // wide would start at 220, as 220 + 200 - 20 = 400.
  EXPECT_EQ(balloon.position().x() + balloon.dimensions().width() - 20, 400) << "the tail on the point";
  EXPECT_EQ(balloon.position().y() + balloon.dimensions().height(), 300);
}

TEST_F(TutorialTest, AFaderAlphaAboveOneIsOpaqueBlack) {
  add_probe_hint("1.5");
  testing::GameDriver& driver = start();
  open(std::make_shared<TutorialScreen>(*session, "probe"));
  // An alpha of 1.5 is held at 1, so nothing of the game shows through outside the window.
  EXPECT_EQ(driver.pixel(50, 50), 0u);
  EXPECT_NE(driver.pixel(140, 140), 0u);
}

TEST_F(TutorialTest, AStoredPositionMovesTheBalloonAndTheWindow) {
  add_probe_hint("0.5");
  testing::GameDriver& driver = start();
  auto screen = std::make_shared<TutorialScreen>(*session, "probe");
  // Set before the screen opens, as show_pending_hints does for a hint with a stored position.
  screen->set_position({-100, 0});
  open(screen);
  const tandel::Tooltip& balloon = tutorial().balloon();
  // 400 - 100 = 300 across; the height stays at 300 because the stored y is zero.
  EXPECT_EQ(balloon.position().x() + balloon.dimensions().width() - 20, 300);
  EXPECT_EQ(balloon.position().y() + balloon.dimensions().height(), 300);
  // The window: its position plus the stored position plus the balloon's point.
  EXPECT_EQ(alpha_at(const_cast<Quib::MemoryImage&>(tutorial().fader()), 440, 440), 0u);
  // The window moved to 100 - 100 + 400 = 400 and 100 + 0 + 300 = 400, so the badge's middle is
  // now at 440, 440 and its former place has the full shade of 128. The cast is there because
  // alpha_at takes a non-const image.
  EXPECT_EQ(alpha_at(const_cast<Quib::MemoryImage&>(tutorial().fader()), 140, 140), 128u);
  (void)driver;
}

TEST_F(TutorialTest, TheCloseButtonClosesAndAFlowerHintWithoutItsPlantOffersItToo) {
  testing::GameDriver& driver = start();
  // The two names reach the button by different ways: "level_up" is not done through the window,
  // while "flower" could be but no plant has been set.
  for (const char* hint : {"level_up", "flower"}) {
    open(std::make_shared<TutorialScreen>(*session, hint));
    tandel::StringButton* close = tutorial().content().close_button();
    ASSERT_NE(close, nullptr) << hint;
    EXPECT_EQ(close->text(), L"Got it!");
    if (std::string(hint) == "flower") testing::keep_frame(driver, "tutorial_flower");
    // Escape and clicks beside the balloon do nothing.
    driver.key_at(driver.tick() + 1, platform::vk::Escape);
    driver.click_at(driver.tick() + 2, 5, 5);
    ASSERT_TRUE(driver.run_ticks(4));
    EXPECT_EQ(top(), "orvan::velmora::TutorialScreen") << hint;
    click(driver.tick() + 1, *close);
    // The click only asks for the close and the pop follows in an update, so a few ticks must pass
    // before the stack is checked.
    ASSERT_TRUE(driver.run_ticks(3));
    EXPECT_EQ(top(), "orvan::velmora::testing::PlayHostScreen") << hint;
  }
}

TEST_F(TutorialTest, AFlowerHintClosesWhenTheBloomIsPickedThroughTheWindow) {
  testing::GameDriver& driver = start();
  // A grown daisy on a bed, which bears blooms.
  auto daisy = plant_on_first_farm("daisy_3");
  Vegetation* plant = daisy.get();
  ASSERT_NE(plant->ridge(), nullptr);
  ASSERT_TRUE(plant->products() != nullptr && plant->products()->has_free_node());
  plant->products()->grow("");
  // A plant without products would make the flower hint fall back to its button, and the picking
  // would go untested.
  ASSERT_TRUE(plant->has_products());
  // Has to come before the screen is built, which is when the content asks whether the hint can be
  // done.
  game->set_hint_vegetation(plant);
  // Where the bloom can be picked.
  math::Point2<int> bloom{-1, -1};
  // Tries every second pixel of the 800 x 600 screen; the test on bloom.x() in both loops stops
  // the search at the first hit.
  for (int y = 0; y < 600 && bloom.x() < 0; y += 2)
    for (int x = 0; x < 800 && bloom.x() < 0; x += 2)
      if (plant->products()->hit_test({x, y}, plant->position()) != 0) bloom = {x, y};
  // A value still at -1 means no bloom could be hit anywhere, and the clicks below would prove
  // nothing.
  ASSERT_GE(bloom.x(), 0);

  open(std::make_shared<TutorialScreen>(*session, "flower"));
  EXPECT_EQ(tutorial().content().close_button(), nullptr) << "done by picking, not by a button";
  // This press reaches the hint but harvests nothing, so the callback is not run.
  driver.click_at(driver.tick() + 1, 2, 2);
  ASSERT_TRUE(driver.run_ticks(3));
  EXPECT_EQ(top(), "orvan::velmora::TutorialScreen") << "a click beside the bloom does nothing";
  driver.move_at(driver.tick() + 1, bloom.x(), bloom.y());
  driver.click_at(driver.tick() + 2, bloom.x(), bloom.y());
  ASSERT_TRUE(driver.run_ticks(4));
  EXPECT_EQ(top(), "orvan::velmora::testing::PlayHostScreen");
  // Picking clears the hinted plant as well as closing the screen.
  EXPECT_EQ(game->hint_vegetation(), nullptr);
  EXPECT_FALSE(plant->has_products());

  // A water hint for a plant that is not thirsty cannot be done: it offers the button.
  game->set_hint_vegetation(plant);
  ASSERT_FALSE(plant->is_thirsty());
  open(std::make_shared<TutorialScreen>(*session, "water"));
  EXPECT_NE(tutorial().content().close_button(), nullptr);
  click(driver.tick() + 1, *tutorial().content().close_button());
  ASSERT_TRUE(driver.run_ticks(3));
  EXPECT_EQ(top(), "orvan::velmora::testing::PlayHostScreen");
  // The close button only closes the screen and leaves the hinted plant set, so the test clears it
  // by hand.
  game->set_hint_vegetation(nullptr);
}

TEST_F(TutorialTest, AWaterHintClosesWhenTheThirstyPlantIsWateredThroughTheWindow) {
  testing::GameDriver& driver = start();
  auto sprout = plant_on_first_farm("daisy_1");
  ASSERT_NE(sprout->ridge(), nullptr);
  // The count bounds the wait: 4000 steps of 0.25 advance the plant by at most 1000, and the
  // assertion after the loop reports a plant that never got thirsty.
  for (int i = 0; i < 4000 && !sprout->is_thirsty(); ++i) sprout->advance(0.25f);
  ASSERT_TRUE(sprout->is_thirsty());
  const Water water;
  // With empty storage the hint would offer its button instead of waiting for the pour.
  ASSERT_GT(game->inventory_for(water).count_of(water), 0);
  game->set_hint_vegetation(sprout.get());

  open(std::make_shared<TutorialScreen>(*session, "water"));
  EXPECT_EQ(tutorial().content().close_button(), nullptr);
  const math::Point2<int> bed = sprout->ridge()->position();
  driver.move_at(driver.tick() + 1, bed.x(), bed.y());
  ASSERT_TRUE(driver.run_ticks(2));
  // The move alone must already give the pouring cursor, before any press.
  EXPECT_EQ(tutorial().content().last_cursor_kind(), cursor_pour);
  driver.click_at(driver.tick() + 1, bed.x(), bed.y());
  ASSERT_TRUE(driver.run_ticks(3));
  EXPECT_EQ(top(), "orvan::velmora::testing::PlayHostScreen");
  EXPECT_FALSE(sprout->is_thirsty());
  EXPECT_EQ(game->hint_vegetation(), nullptr);
}

// "Click on it to water it": the hint takes the click wherever the plant is
// drawn, far from its bed's middle too: on its picture, on its bed. A click
// beside the plant keeps the hint open.
TEST_F(TutorialTest, AWaterHintTakesAClickAnywhereOnThePlantAndItsBed) {
  testing::GameDriver& driver = start();
  auto sprout = plant_on_first_farm("daisy_1");
  Ridge* bed = sprout->ridge();
  ASSERT_NE(bed, nullptr);
  const math::Point2<int> middle = bed->position();
  // The first point at least `away` pixels from the bed's middle where `on` holds.
  const auto far_point = [&](const std::function<bool(math::Point2<int>)>& on, int away) {
    for (int y = 0; y < 600; ++y)
      for (int x = 0; x < 800; ++x)
        if (pixel_distance({x, y}, middle) >= away && on({x, y})) return math::Point2<int>(x, y);
    return math::Point2<int>(-1, -1);
  };
  // One more than pour_radius, so the chosen point on the picture lies outside that distance from
  // the bed's middle.
  const int far = Vegetation::pour_radius + 1;
  const math::Point2<int> corner = bed->top_left();
  struct Case {
    const char* where;
    math::Point2<int> at;
    bool waters;
  };
  // The corners are taken one pixel inside the bed: with a width of 60 the last column is 59 and
  // the point is at 58.
  const Case cases[] = {
      {"the plant's picture",
       far_point(
           [&](math::Point2<int> p) {
             return picture_covers(sprout->image(), sprout->position(), p);
           },
           far),
       true},
      {"its bed's top left corner", {corner.x() + 1, corner.y() + 1}, true},
      {"its bed's bottom right corner",
       {corner.x() + bed->dimensions().width() - 2, corner.y() + bed->dimensions().height() - 2},
       true},
      {"beside the plant",
       far_point([&](math::Point2<int> p) { return !sprout->is_drawn_at(p); }, 120), false},
  };
  for (const Case& c : cases) {
    // A case that waters the plant ends its thirst, so the plant has to grow thirsty again before
    // the next one.
    for (int i = 0; i < 4000 && !sprout->is_thirsty(); ++i) sprout->advance(0.25f);
    ASSERT_TRUE(sprout->is_thirsty()) << c.where;
    ASSERT_GE(c.at.x(), 0) << c.where;
    // Set anew for each case, because a successful watering clears it.
    game->set_hint_vegetation(sprout.get());
    open(std::make_shared<TutorialScreen>(*session, "water"));
    ASSERT_EQ(tutorial().content().close_button(), nullptr) << c.where;
    driver.move_at(driver.tick() + 1, c.at.x(), c.at.y());
    ASSERT_TRUE(driver.run_ticks(2));
    // Compared as two truth values, so a pouring cursor beside the plant fails just as a missing
    // one on it does.
    EXPECT_EQ(tutorial().content().last_cursor_kind() == cursor_pour, c.waters) << c.where;
    driver.click_at(driver.tick() + 1, c.at.x(), c.at.y());
    ASSERT_TRUE(driver.run_ticks(3));
    EXPECT_EQ(sprout->is_thirsty(), !c.waters) << c.where;
    if (c.waters) {
      EXPECT_EQ(top(), "orvan::velmora::testing::PlayHostScreen") << c.where;
      continue;
    }
    EXPECT_EQ(top(), "orvan::velmora::TutorialScreen") << c.where;
    // The way on is still the plant itself.
    driver.click_at(driver.tick() + 1, middle.x(), middle.y());
    ASSERT_TRUE(driver.run_ticks(3));
    EXPECT_EQ(top(), "orvan::velmora::testing::PlayHostScreen") << c.where;
  }
}

// The plant a water hint points at has died and the farm clears it off its
// bed, as the day does with a dead plant: the hint no longer reaches that
// plant and offers its close button.
TEST_F(TutorialTest, AHintWhosePlantWasClearedOffItsBedOffersItsButton) {
  testing::GameDriver& driver = start();
  auto sprout = plant_on_first_farm("daisy_1");
  Ridge* bed = sprout->ridge();
  ASSERT_NE(bed, nullptr);
  game->set_hint_vegetation(sprout.get());
  // Watches the plant without keeping it alive, so the test can tell when its last owner has let
  // go.
  const std::weak_ptr<Vegetation> gone = sprout;
  bed->clear_vegetation();
  // The test's own pointer is an owner too; unless it is dropped, the plant would outlive its
  // removal from the bed.
  sprout.reset();
  game->refresh_inventories();
  ASSERT_TRUE(gone.expired());
  EXPECT_EQ(game->hint_vegetation(), nullptr);

  open(std::make_shared<TutorialScreen>(*session, "water"));
  ASSERT_NE(tutorial().content().close_button(), nullptr) << "nothing is left to water";
  driver.move_at(driver.tick() + 1, bed->position().x(), bed->position().y());
  // The move onto the empty bed comes a tick earlier and must neither disturb the hint nor reach
  // for the plant that is gone.
  click(driver.tick() + 2, *tutorial().content().close_button());
  ASSERT_TRUE(driver.run_ticks(4));
  EXPECT_EQ(top(), "orvan::velmora::testing::PlayHostScreen");
}

// The mouse rests on the bed while the plant grows thirsty and the hint
// opens: a click with no move since still waters it.
TEST_F(TutorialTest, AWaterHintTakesAClickOfAMouseThatRestedOnThePlant) {
  testing::GameDriver& driver = start();
  auto sprout = plant_on_first_farm("daisy_1");
  ASSERT_NE(sprout->ridge(), nullptr);
  const math::Point2<int> bed = sprout->ridge()->position();
  // The only move happens before the plant is thirsty and before the hint exists, so the pouring
  // cursor must be worked out from the press itself.
  driver.move_at(driver.tick() + 1, bed.x(), bed.y());
  ASSERT_TRUE(driver.run_ticks(2));
  for (int i = 0; i < 4000 && !sprout->is_thirsty(); ++i) sprout->advance(0.25f);
  ASSERT_TRUE(sprout->is_thirsty());
  game->set_hint_vegetation(sprout.get());

  open(std::make_shared<TutorialScreen>(*session, "water"));
  // The button is injected directly, down and up in one tick, so that the test sends no move of
  // its own with the click.
  driver.at(driver.tick() + 1, [&driver] {
    driver.windows().InjectMouseButton(platform::MouseButton::Left, true);
    driver.windows().InjectMouseButton(platform::MouseButton::Left, false);
  });
  ASSERT_TRUE(driver.run_ticks(3));
  EXPECT_EQ(top(), "orvan::velmora::testing::PlayHostScreen");
  EXPECT_FALSE(sprout->is_thirsty());
  EXPECT_EQ(game->hint_vegetation(), nullptr);
}

TEST_F(TutorialTest, QueuedHintsShowOncePerProfileWhileTheHostIsOnTop) {
  testing::GameDriver& driver = start();
  int shown = 0;
  // Asks on each update of the host, as a real screen would, and counts the calls that opened a
  // hint.
  host->on_update = [&](testing::PlayHostScreen& self) {
    if (show_pending_hints(*session, self, "farm_location_1")) ++shown;
  };
  game->hint_queue().enqueue("farm_location_1", "water");
  game->hint_queue().enqueue("farm_location_1", "level_up");
  // Gives the first hint a stored position, so the queue's path through set_position runs too.
  game->hint_queue().set_hint_position("farm_location_1", "water", {10, 20});
  ASSERT_TRUE(driver.run_ticks(12));
  // Twelve ticks give just one hint, because the host may not open another while the first lies on
  // top of it.
  EXPECT_EQ(shown, 1);
  EXPECT_EQ(top(), "orvan::velmora::TutorialScreen");
  EXPECT_TRUE(session->user()->has_shown_hint("water"));
  // The queue opened this screen, not the fixture's open(), so it is fetched from the top of the
  // stack.
  auto* tutorial = dynamic_cast<TutorialScreen*>(session->app()->farm_screen_system().top_screen());
  ASSERT_NE(tutorial, nullptr);
  EXPECT_EQ(tutorial->hint(), "water");
  // No plant was set for the "water" hint, so it has a close button to click.
  click(driver.tick() + 1, *tutorial->content().close_button());
  ASSERT_TRUE(driver.run_ticks(14));
  EXPECT_EQ(shown, 2) << "the next hint once the host is on top again";
  // The callback holds references to this test's locals, so it is removed before they go out of
  // scope.
  host->on_update = nullptr;
}

}  // namespace
}  // namespace orvan::velmora
