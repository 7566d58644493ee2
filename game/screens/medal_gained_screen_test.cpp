/*
 * Checks the medal announcement from three sides: its motion against a second calculation of the
 * same rules, its texts and pictures for each level, and its opening from the queue of won medals.
 * The motion test steps a screen that was never pushed by calling animate() itself, while the
 * others open it over a host screen and let the driver's ticks move it. The side the text comes
 * from is drawn at random in the constructor, so tests that depend on it seed the generator
 * shortly before building the screen. The last group reads the drawn pixels to see that the label
 * really stands where the motion says.
 */
#include "game/screens/medal_gained_screen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <tuple>
#include <vector>

#include "game/app/resource_manager.h"
#include "game/economy/medal.h"
#include "game/screens/front_end_test_support.h"
#include "game/screens/in_game_test_support.h"
#include "platform/random.h"
#include "platform/virtual_keys.h"
#include "tandel/spots/image_spot.h"
#include "tandel/spots/text_spot.h"
#include "tandel/widgets/string_button.h"
#include "tandel/widgets/text_spot_prop.h"

namespace orvan::velmora {
namespace {

// Adds access to the profile's medals to the in-game fixture, whose session exists once start()
// has run.
class GainMedalTest : public testing::InGameTest {
 protected:
  // Fills the profile first, so that a medal not yet won is found too; callers also use this for
  // its effect alone.
  MedalPtr medal(const std::string& name) {
    session->user()->fill_missing_medals();
    return find_medal(session->user()->medals(), name);
  }
};

// Where the medal's top and the text's left edge are after each step, from
// the motion's rules: the medal falls toward 1.2 and bounces back with 0.4
// of its speed until it rests; the text then slides to the middle and
// passes it by one step, then eases back onto it.
struct Place {
  int medal_y;
  int text_x;
};
// Repeats the arithmetic of animate() in the same order and in float, because the results are
// compared for equality; a change of a constant there has to be made here as well. The factors 300
// and 400 are half of an 800 by 600 screen.
std::vector<Place> expected_places(float dt, bool from_right, int medal_h, int text_w, int steps) {
  std::vector<Place> places;
  float drop = 0, drop_speed = 0, slide = from_right ? 2.5f : -0.5f, slide_speed = 0;
  bool landed = false, past = false;
  for (int i = 0; i < steps; ++i) {
    if (!landed) {
      drop += drop_speed;
      if (drop < 1.2f) {
        drop_speed += dt * 0.098f;
      } else {
        drop_speed *= -0.4f;
        // The comma joins both assignments under the one condition.
        if (drop_speed >= -0.002f && drop_speed <= 0.002f) drop_speed = 0, landed = true;
      }
    }
    if (landed && !past) {
      slide += from_right ? -slide_speed : slide_speed;
      if (from_right ? slide > 1.0f : slide < 1.0f) {
        slide_speed += dt * 0.048f;
      } else {
        past = true;
      }
    } else if (past) {
      slide = 1.0f + (slide - 1.0f) * 0.6f;
      // The slide speed needs no reset here, since nothing reads it once the middle has been
      // passed.
      if (std::abs(slide - 1.0f) * 400.0f < 0.5f) slide = 1.0f;
    }
    // At rest with drop 1.2 a medal 100 high is at 360 - 100 = 260, and with slide 1 a text 101
    // wide is at 400 - 50 = 350.
    places.push_back({static_cast<int>(300.0f * drop + 0.5f) - medal_h,
                      static_cast<int>(400.0f * slide + 0.5f) - text_w / 2});
  }
  return places;
}

TEST_F(GainMedalTest, TheMedalDropsAndTheTextSlidesAsTheMotionRulesSayFromEitherSide) {
  testing::GameDriver& driver = start();
  for (const bool from_right : {false, true}) {
    std::unique_ptr<GainMedalScreen> screen;
    // Built inside a tick of the running game; the reference captures hold because the tick is run
    // just below, while the locals are alive.
    driver.at(driver.tick() + 1, [&] {
      // rand() after srand(1) gives 41 (odd, from the right); after srand(2), 45.
      // Seed 3 gives 48 (even, from the left).
      platform::srand(from_right ? 1 : 3);
      // Built directly after seeding, as any other draw in between would shift the number that
      // picks the side.
      screen = std::make_unique<GainMedalScreen>(*session, medal("gather_product"));
    });
    ASSERT_TRUE(driver.run_ticks(1));
    ASSERT_EQ(screen->from_right(), from_right);
    tandel::ImageSpot& picture = screen->medal_spot();
    tandel::TextSpot& text = screen->medal_text().spot();
    EXPECT_EQ(picture.position().y() + picture.dimensions().height(), 0) << "starts above the top";
    EXPECT_EQ(picture.position().x(), 400 - picture.dimensions().width() / 2);
    const std::vector<Place> places = expected_places(
        screen->step(), from_right, picture.dimensions().height(), text.dimensions().width(), 400);
    // The screen isn't on the stack, so these calls are what moves it, one step for each expected
    // place.
    for (size_t i = 0; i < places.size(); ++i) {
      screen->animate(screen->step());
      ASSERT_EQ(picture.position().y(), places[i].medal_y) << "step " << i;
      ASSERT_EQ(text.position().x(), places[i].text_x) << "step " << i;
      // The height doesn't change during the slide: half of 600 plus a fifth of it, 300 + 120.
      ASSERT_EQ(text.position().y(), 300 + 120);
    }
    EXPECT_TRUE(screen->landed());
    EXPECT_EQ(screen->slide(), 1.0f);
    EXPECT_TRUE(screen->back().is_visible());
    EXPECT_EQ(text.position().x(), 400 - text.dimensions().width() / 2) << "ends centred";
    // The drop stops at whatever value it has reached and isn't set back to 1.2, hence a
    // tolerance: 6 pixels are 0.02 of drop.
    EXPECT_NEAR(picture.position().y() + picture.dimensions().height(), 360, 6)
        << "rests near 60 % of the height";
    screen.reset();
  }
}

TEST_F(GainMedalTest, EscapeDuringTheDropClosesAndALevelTwoMedalShowsItsLevelTwoPicture) {
  testing::GameDriver& driver = start();
  MedalPtr earned = medal("gather_product");
  ASSERT_NE(earned, nullptr);
  earned->level_up();
  earned->level_up();
  open(std::make_shared<GainMedalScreen>(*session, earned), 10);
  auto& screen = dynamic_cast<GainMedalScreen&>(*opened);
  // Compares pointers, so it relies on the resource manager giving the same image for the same
  // name.
  EXPECT_EQ(screen.medal_spot().image(),
            ResourceManager::instance().get_image("common", "data/trophy_room/gather_product_2"));
  EXPECT_NE(screen.medal_spot().image(), nullptr);
  EXPECT_EQ(screen.medal_text().spot().text(), L"Flower picker (silver)");
  // An assertion, since the rest of the test means something only while the medal is still
  // falling.
  ASSERT_FALSE(screen.landed());
  EXPECT_FALSE(screen.back().is_visible());
  // Both keys fall on the same tick, as the driver doesn't run between the two calls. The second
  // has to be ignored, or it would take the host off the stack as well.
  driver.key_at(driver.tick() + 1, platform::vk::Escape);
  driver.key_at(driver.tick() + 1, platform::vk::Escape);
  ASSERT_TRUE(driver.run_ticks(3));
  EXPECT_EQ(top(), "orvan::velmora::testing::PlayHostScreen") << "closed once, the host stays";
}

// Each medal won at a level is announced with that level in its name, as
// its picture shows it; "Famous florist", a title won once, has none.
TEST_F(GainMedalTest, EveryMedalIsAnnouncedWithTheLevelItWasWonAt) {
  testing::GameDriver& driver = start();
  session->user()->fill_missing_medals();
  const std::vector<MedalPtr> medals = session->user()->medals();
  ASSERT_GE(medals.size(), 10u);
  const wchar_t* const levels[] = {L"(bronze)", L"(silver)", L"(gold)"};
  for (const MedalPtr& earned : medals) {
    ASSERT_NE(earned, nullptr);
    if (earned->name() == "game_win") continue;
    // Level 1 reads levels[0], "(bronze)". The list has three entries, so a medal with a higher
    // last level would need more of them.
    for (int level = 1; level <= earned->max_level(); ++level) {
      SCOPED_TRACE(earned->name() + " at level " + std::to_string(level));
      // Raised before the screen is built, because the text is read in the constructor.
      earned->level_up();
      open(std::make_shared<GainMedalScreen>(*session, earned), 4);
      const std::wstring name = dynamic_cast<GainMedalScreen&>(*opened).medal_text().spot().text();
      EXPECT_TRUE(name.ends_with(levels[level - 1])) << std::string(name.begin(), name.end());
      // Closes this announcement, so that the next one doesn't open on top of it.
      driver.key_at(driver.tick() + 1, platform::vk::Escape);
      ASSERT_TRUE(driver.run_ticks(3));
    }
  }
}

TEST_F(GainMedalTest, TwoQueuedMedalsAreAnnouncedOnePerReturnToTheTop) {
  testing::GameDriver& driver = start();
  std::shared_ptr<tandel::BasicScreen> announcement;
  std::vector<std::string> shown;
  host->on_update = [&](testing::PlayHostScreen& self) {
    // The return value guards the cast: after false the holder may be empty or still hold an
    // earlier announcement.
    if (announce_queued_medal(*session, self, announcement))
      shown.push_back(dynamic_cast<GainMedalScreen&>(*announcement).medal()->name());
  };
  // Called for its side effect: the profile must own its medals before the queue is worked off, or
  // the known names would be dropped too.
  medal("bug_kill");
  // Stands first in the queue, to show that a dropped name uses up one call and doesn't block the
  // names behind it.
  game->queue_medal("no_such_medal");
  game->queue_medal("bug_kill");
  game->queue_medal("gather_product");
  ASSERT_TRUE(driver.run_ticks(3));
  ASSERT_EQ(shown, std::vector<std::string>{"bug_kill"}) << "an unknown name is dropped";
  EXPECT_EQ(top(), "orvan::velmora::GainMedalScreen");
  // The test raises no level itself, so this one comes from the announcement.
  EXPECT_EQ(medal("bug_kill")->level(), 1);
  ASSERT_TRUE(driver.run_ticks(20));
  EXPECT_EQ(shown.size(), 1u) << "the second waits while the first is up";
  driver.key_at(driver.tick() + 1, platform::vk::Return);
  ASSERT_TRUE(driver.run_ticks(3));
  EXPECT_EQ(shown, (std::vector<std::string>{"bug_kill", "gather_product"}));
  EXPECT_EQ(top(), "orvan::velmora::GainMedalScreen");
  EXPECT_FALSE(game->has_queued_medal());
  // The callback refers to locals of this test and must be gone before they are.
  host->on_update = nullptr;
  announcement.reset();
}

TEST_F(GainMedalTest, TheSettledAnnouncementShowsMedalHeaderTextAndButton) {
  testing::GameDriver& driver = start();
  platform::srand(3);
  MedalPtr earned = medal("trade_medal");
  // Taken from level 0 to level 1, so that a picture for its level can be found.
  earned->level_up();
  open(std::make_shared<GainMedalScreen>(*session, earned), 200);
  auto& screen = dynamic_cast<GainMedalScreen&>(*opened);
  ASSERT_TRUE(screen.back().is_visible());
  EXPECT_EQ(screen.back().text(), L"Back to Game");
  EXPECT_EQ(screen.header_text().spot().text(), L"You earned a medal!");
  testing::keep_frame(driver, "gain_medal");
  // The shade darkens the host's black by nothing but the medal is bright.
  const math::Point2<int> at = screen.medal_spot().position();
  const math::Dimensions2<int> size = screen.medal_spot().dimensions();
  EXPECT_NE(driver.pixel(at.x() + size.width() / 2, at.y() + size.height() / 2), 0u);
}

// Seen in play, in both display modes and from either side: the drawn
// label stands where its motion says, and once at the middle it moves less
// each step until it rests there: no jump.
class MedalLabelTest : public GainMedalTest, public ::testing::WithParamInterface<std::tuple<bool, bool>> {};

TEST_P(MedalLabelTest, TheLabelBouncesOffTheMiddleAndRestsThereWithoutAJump) {
  const auto [three_d, from_right] = GetParam();
  // The option has to be among the user files before start() builds the game from them.
  options.user_files.push_back(testing::acceleration_option(three_d));
  testing::GameDriver& driver = start();
  // Makes sure the wanted display mode is really in use; otherwise both variants could test the
  // same drawing.
  ASSERT_EQ(driver.app().Is3DMode(), three_d);
  platform::srand(from_right ? 1 : 3);
  MedalPtr earned = medal("trade_medal");
  earned->level_up();
  open(std::make_shared<GainMedalScreen>(*session, earned), 1);
  auto& screen = dynamic_cast<GainMedalScreen&>(*opened);
  ASSERT_EQ(screen.from_right(), from_right);
  // The middle of the label's white letters on its row, once it is wholly
  // in the window.
  const auto drawn_middle = [&]() -> int {
    const tandel::TextSpot& text = screen.medal_text().spot();
    if (text.position().x() < 0 || text.position().x() + text.dimensions().width() > 800) return -1;
    // Starts with an empty range, lowest above highest, so that a row without white pixels leaves
    // hi at -1 and is reported as not seen.
    int lo = 800, hi = -1;
    for (int y = text.position().y(); y < text.position().y() + text.dimensions().height(); ++y)
      for (int x = 0; x < 800; ++x)
        if (const uint32_t p = driver.pixel(x, y); (p & 0xFF) > 200 && ((p >> 8) & 0xFF) > 200 && ((p >> 16) & 0xFF) > 200)
          lo = std::min(lo, x), hi = std::max(hi, x);
    // Letters from 341 to 460 give 400.
    return hi < 0 ? -1 : (lo + hi) / 2;
  };
  const int side = from_right ? -1 : 1;  // the way it flies in
  int last = -1, seen = 0, last_move = -1;
  bool past = false;
  for (int tick = 0; tick < 400 && !screen.back().is_visible(); ++tick) {
    ASSERT_TRUE(driver.run_ticks(1));
    const int middle = drawn_middle();
    if (middle < 0) continue;
    ++seen;
    // The letters needn't fill the text's box evenly, so their middle may be a few pixels off the
    // box's middle.
    EXPECT_NEAR(middle, 400.0f * screen.slide(), 4) << "tick " << tick << " slide " << screen.slide();
    // Beyond the middle it only comes back, by less each step.
    if (past) {
      const int move = std::abs(middle - last);
      EXPECT_LE(std::abs(middle - 400), std::abs(last - 400) + 1) << "going away at tick " << tick;
      // Two moves are needed for a comparison, so the first one after the middle is just
      // remembered. The extra pixel allows for rounding to whole pixels.
      if (last_move >= 0) {
        EXPECT_LE(move, last_move + 1) << "a jump at tick " << tick;
      }
      last_move = move;
    }
    // Set after the checks, so they begin one tick later with a position beyond the middle to
    // compare against. From the right, 392 gives -8 * -1 = 8, which counts as past, just as 408
    // does from the left.
    past = past || (middle - 400) * side > 4;
    last = middle;
  }
  // Keeps the test from passing without having seen the label, since ticks with no reading are
  // skipped above.
  EXPECT_GT(seen, 10);
  EXPECT_TRUE(screen.back().is_visible());
  EXPECT_NEAR(drawn_middle(), 400, 4);
  testing::keep_frame(driver, std::string("gain_medal_") + (three_d ? "3d" : "2d") + (from_right ? "_right" : "_left"));
}

// Two booleans combined give four runs, one for each mode and side.
INSTANTIATE_TEST_SUITE_P(ModesAndSides, MedalLabelTest,
                         ::testing::Combine(::testing::Bool(), ::testing::Bool()),
                         [](const ::testing::TestParamInfo<std::tuple<bool, bool>>& info) {
                           // Names have to differ between the runs: (true, false) becomes
                           // "ThreeDFromTheLeft".
                           return std::string(std::get<0>(info.param) ? "ThreeD" : "TwoD") +
                                  (std::get<1>(info.param) ? "FromTheRight" : "FromTheLeft");
                         });

}  // namespace
}  // namespace orvan::velmora
