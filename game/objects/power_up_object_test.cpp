/*
 * Drives the five kinds of power-up through standing, glowing and acting on a real farm, and
 * checks their timing, hit testing, saved records and effects. A test writes the kind's properties
 * first and then loads a level, because load_level() is what reads them. step() moves the state
 * timer, while update() plays the animations and draws the hit mask, so loops that wait for an
 * action to end call both. Time advances only by the dt values passed in, so durations can be
 * checked exactly.
 */
#include "game/objects/power_up_object.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "game/objects/altar.h"
#include "game/objects/bug.h"
#include "game/objects/clock.h"
#include "game/objects/dropped_item.h"
#include "game/objects/horn.h"
#include "game/objects/neptun.h"
#include "game/objects/owl.h"
#include "game/objects/power_up_test_support.h"
#include "game/world/game_event_hub.h"
#include "game/world/record_file.h"
#include "libs/io/istream.h"
#include "libs/io/ostream.h"
#include "libs/io/stream_primitives.h"

namespace orvan::velmora {
namespace {

class PowerUpTest : public ::testing::Test {
 protected:
  // The power-up at `level`, updated once so that its hit mask is drawn.
  template <class Kind>
  Kind& owned(Kind& object, int level = 1) {
    // set_level() merely stores the number, so load_level() has to follow it; the zero dt of the
    // update lets no time pass.
    object.set_level(level);
    object.load_level();
    object.update(0.0f);
    return object;
  }
  // Steps until the state changes; the seconds that took.
  static float run_until_change(PowerUpObject& object, float dt = 0.25f) {
    // A copy is needed because state() returns a reference to the member, which would change along
    // with the object and never compare unequal.
    const std::string from = object.state();
    float elapsed = 0;
    // The limit of 1000 steps, 250 s at the default dt, makes a state that never changes end in a
    // failed expectation instead of a hang.
    for (int i = 0; i < 1000 && object.state() == from; ++i) {
      object.step(dt);
      object.update(dt);
      elapsed += dt;
    }
    // The step that caused the change is counted too: a stand of 5 s takes 20 steps of 0.25 s and
    // gives 5.0.
    return elapsed;
  }

  test::PowerUpWorld w;
};

TEST_F(PowerUpTest, StandsGlowsActsAndStandsAgainWithItsTimings) {
  w.define_kind("altar", 2);
  Altar& altar = owned(w.farm().altar());
  EXPECT_EQ(altar.state(), "stand");
  // Level 1 of 2 is loaded, so the next price is that of level 2: 100 × 2.
  EXPECT_EQ(altar.next_level_price(), 200);
  EXPECT_EQ(altar.cursor_kind(), 0);
  // The altar stands at (100, 100), so this is column 0, row 1 of the picture, in its opaque left
  // half.
  const math::Point2<int> opaque(100, 101);
  EXPECT_TRUE(altar.hit_test(opaque));
  EXPECT_FALSE(altar.on_click(opaque)) << "a standing power-up takes no click";

  EXPECT_FLOAT_EQ(run_until_change(altar), 5.0f);
  EXPECT_EQ(altar.state(), "active");
  EXPECT_EQ(altar.cursor_kind(), 2);
  EXPECT_FLOAT_EQ(run_until_change(altar), 2.0f) << "an unclicked glow ends after its time";
  EXPECT_EQ(altar.state(), "stand");
  EXPECT_EQ(altar.cursor_kind(), 0);

  run_until_change(altar);
  ASSERT_EQ(altar.state(), "active");
  EXPECT_TRUE(altar.on_click(opaque));
  EXPECT_EQ(altar.state(), "action");
  EXPECT_EQ(altar.cursor_kind(), 0);
  EXPECT_FALSE(altar.on_click(opaque));
  // The 0.5 s action plays out, then the next step stands again.
  EXPECT_LE(run_until_change(altar), 1.0f);
  EXPECT_EQ(altar.state(), "stand");
}

TEST_F(PowerUpTest, OnlyOpaquePixelsOfTheFrameHit) {
  w.define_kind("neptun", 1);
  Neptun& neptun = owned(w.farm().neptun());
  // With the frame at (100, 100), x of 100 and 101 are opaque columns and 102 and 103 transparent
  // ones; x = 99 and y = 104 lie just outside the 4 x 4 frame.
  struct Case {
    math::Point2<int> point;
    bool hit;
  } cases[] = {{{100, 100}, true},  {{101, 103}, true}, {{102, 100}, false},
               {{103, 103}, false}, {{99, 100}, false}, {{100, 104}, false}};
  for (const Case& c : cases)
    EXPECT_EQ(neptun.hit_test(c.point), c.hit) << c.point.x() << "," << c.point.y();
}

TEST_F(PowerUpTest, TheFarmOffersClicksAndCursorOnlyToOwnedGlowingPowerUps) {
  w.define_kind("horn", 1);
  Horn& horn = w.farm().horn();
  // Not owned: its state cycles, but the farm never asks it.
  for (int i = 0; i < 16; ++i) w.farm().update_field(0.25f);
  EXPECT_EQ(w.farm().cursor_kind_at({100, 100}), 0);
  owned(horn);
  // Up to 24 steps make 6 s, enough to outlast the 5 s stand.
  for (int i = 0; i < 24 && horn.state() != "active"; ++i) w.farm().update_field(0.25f);
  ASSERT_EQ(horn.state(), "active") << "the farm steps it while its day runs";
  // A zero-length update brings the hit mask to the glowing frame before the farm tests pixels
  // against it.
  horn.update(0);
  EXPECT_EQ(w.farm().cursor_kind_at({100, 100}), 2);
  EXPECT_EQ(w.farm().cursor_kind_at({103, 100}), 0) << "a transparent pixel is not the horn";
  w.farm().on_select_press({100, 100});
  EXPECT_TRUE(w.game().target_clicks_manager().click_hit());
  EXPECT_EQ(horn.state(), "action");
}

TEST_F(PowerUpTest, ALevelWithoutStandAnimationIsNeitherHitNorClicked) {
  w.define_kind("clock", 1);
  // An empty picture name makes make_spot() return null. It has to be set before owned() loads the
  // level.
  w.set(test::PowerUpWorld::level_node("clock", 1) + "/animations/stand", "anim_image", "");
  Clock& clock = owned(w.farm().clock());
  EXPECT_EQ(clock.main_animation(), nullptr);
  EXPECT_FALSE(clock.hit_test({100, 100}));
  // These 10 s run past the 5 s stand, so stepping and updating also go through a state change
  // without a stand animation.
  for (int i = 0; i < 40; ++i) {
    clock.step(0.25f);
    clock.update(0.25f);
  }
  w.farm().on_select_press({100, 100});
  EXPECT_EQ(w.farm().cursor_kind_at({100, 100}), 0);
}

TEST_F(PowerUpTest, LevelsAboveTheCountKeepTheirValues) {
  w.define_kind("altar", 1);
  w.set(test::PowerUpWorld::level_node("altar", 1), "items", "apple");
  Altar& altar = owned(w.farm().altar());
  EXPECT_FALSE(altar.has_next_level());
  // Level 2 has no properties here, so the values of level 1 must stay while the animation, which
  // has no picture to load, becomes null.
  altar.level_up();
  EXPECT_EQ(altar.level(), 2);
  EXPECT_EQ(altar.items(), "apple");
  EXPECT_EQ(altar.next_level_price(), 0) << "no further level was ever read";
  EXPECT_EQ(altar.main_animation(), nullptr);
}

TEST_F(PowerUpTest, LevelsSurviveTheFarmRecord) {
  w.define_kind("owl", 2);
  w.define_kind("neptun", 3);
  owned(w.farm().owl(), 2);
  owned(w.farm().neptun(), 3);
  const std::string bytes = record_bytes([&](io::OStream& out) { w.farm().write(out); });
  // The copy starts with all power-ups at level 0, so levels 2 and 3 can only come from the
  // record, and the altar's 0 shows that an unowned one stays so.
  Farm copy(w.world.game.get());
  ASSERT_TRUE(read_record_bytes(bytes, [&](io::IStream& in) { copy.read(in); }));
  EXPECT_EQ(copy.owl().level(), 2);
  EXPECT_EQ(copy.neptun().level(), 3);
  EXPECT_EQ(copy.altar().level(), 0);
  EXPECT_NE(copy.neptun().main_animation(), nullptr) << "the level is loaded again";
}

TEST_F(PowerUpTest, AnOldOwlRecordLoadsWithTheWholePeriod) {
  w.define_kind("owl", 1);
  // The record holds just a version of 0 and a level of 1. Reading must succeed without further
  // fields and leave active_length() at 1.
  const std::string bytes = record_bytes([](io::OStream& out) {
    io::write_int32(out, std::int32_t{0});
    io::write_int32(out, std::int32_t{1});
  });
  Owl owl(&w.farm());
  EXPECT_TRUE(read_record_bytes(bytes, [&](io::IStream& in) { read_owl(in, owl); }));
  EXPECT_EQ(owl.level(), 1);
  EXPECT_FLOAT_EQ(owl.active_length(), 1.0f);
}

// --- effects -------------------------------------------------------------------------

class ExpLog : public GameEventsListener {
 public:
  // The event carries no amount, so it is taken from the owl during the call, before a later catch
  // can replace it.
  void on_exp_dropped(Farm* farm, const math::Point2<int>&) override {
    amounts.push_back(farm->owl().dropped_experience());
  }
  std::vector<int> amounts;
};

TEST_F(PowerUpTest, TheOwlGivesMoreExperienceTheSoonerItIsCaught) {
  w.define_kind("owl", 1);
  w.set(test::PowerUpWorld::level_node("owl", 1), "exp", "10");
  w.set(test::PowerUpWorld::level_node("owl", 1), "max_active_time", "2");
  ExpLog log;
  w.game().events().add_listener(&log);
  Owl& owl = w.farm().owl();
  owl.set_level(1);
  owl.load_level();
  const auto glow = [&] {
    for (int i = 0; i < 100 && owl.state() != "active"; ++i) owl.step(0.1f);
  };
  const auto stand = [&] {
    // update() is needed here because the action ends with its animation; glow() gets by with
    // step() since standing ends by the timer.
    for (int i = 0; i < 100 && owl.state() != "stand"; ++i) {
      owl.step(0.1f);
      owl.update(0.1f);
    }
  };
  glow();
  owl.step(0.9f);  // 1.1 s of 2 s left: 55 %
  EXPECT_TRUE(owl.on_click({101, 101}));
  stand();
  EXPECT_EQ(owl.state(), "stand") << "the action played to its end";
  glow();
  // About 0.0001 s of the glow is left, which keeps the owl clickable while its share of the
  // experience is almost nothing.
  owl.step(1.9999f);
  EXPECT_FALSE(owl.hit_test({102, 101})) << "a transparent pixel lies outside the owl";
  EXPECT_TRUE(owl.hit_test({101, 101}));
  EXPECT_TRUE(owl.on_click({101, 101}));
  // The listener is a local that dies before the fixture's game, so it is taken out of the hub
  // while it still exists.
  w.game().events().remove_listener(&log);
  // The first catch is worth 10 × 0.55 = 5.5 and counts as 6; the second is worth nearly 0 and
  // still gives 1.
  EXPECT_EQ(log.amounts, (std::vector<int>{6, 1}));
}

TEST_F(PowerUpTest, TheAltarDropsOneListedPrizeWhereItsLevelSays) {
  w.define_kind("altar", 1);
  const std::string level = test::PowerUpWorld::level_node("altar", 1);
  w.set(level, "items", "apple; pear");
  w.set(level, "position", "300; 200");
  w.set(level, "drop_offset", "10; 5");
  Altar& altar = owned(w.farm().altar());
  int apples = 0;
  for (int i = 0; i < 40; ++i) {
    const std::string name = altar.choose_item();
    ASSERT_TRUE(name == "apple" || name == "pear") << name;
    apples += name == "apple";
  }
  // An even choice gives about 20 apples in 40 draws; accepting 6 to 34 shows that both items turn
  // up without demanding an exact share.
  EXPECT_GT(apples, 5);
  EXPECT_LT(apples, 35);
  for (int i = 0; i < 100 && altar.state() != "active"; ++i) altar.step(0.25f);
  ASSERT_TRUE(altar.on_click({100, 100}));
  ASSERT_EQ(w.farm().prizes().size(), 1u);
  // The prize lands at the level's position plus its drop offset, (300 + 10, 200 + 5), and not at
  // the altar's own (100, 100) where the click went.
  EXPECT_EQ(w.farm().prizes().begin()->second->position(), math::Point2<int>(310, 205));
}

class PowerUpBugTest : public PowerUpTest {
 protected:
  PowerUpBugTest() {
    // The beetle's properties must exist before a test adds bugs; the damage figures below count
    // on its life of 5.
    w.set("root/bugs/beetle", "life", "5");
    w.set("root/bugs/beetle", "click_radius", "10");
  }
  template <class Kind>
  void click_glowing(Kind& object) {
    // ASSERT_TRUE returns from this helper alone, so after a refused click the calling test still
    // runs on.
    for (int i = 0; i < 100 && object.state() != "active"; ++i) object.step(0.25f);
    ASSERT_TRUE(object.on_click({100, 100}));
  }
};

TEST_F(PowerUpBugTest, TheNeptunStrikesEveryBugButNeverKills) {
  w.define_kind("neptun", 1);
  const std::string level = test::PowerUpWorld::level_node("neptun", 1);
  w.set(level, "min_damage", "8");
  w.set(level, "max_damage", "8");
  w.set(level, "prize_k", "0.5");
  auto strong = w.farm().add_bug("beetle", {400, 300});
  auto weak = w.farm().add_bug("beetle", {500, 300});
  ASSERT_TRUE(strong && weak);
  // Leaves 5 - 4.95 = 0.05 life, below the 0.1 limit under which the strike passes a bug over.
  weak->hit(4.95f, 1.0f);
  Neptun& neptun = owned(w.farm().neptun());
  click_glowing(neptun);
  // Damage 8 exceeds the life of 5, so the bug is held at 0.1 instead of dying, and prize_k raises
  // its prize factor from 1 to 1.5.
  EXPECT_NEAR(strong->life(), 0.1f, 1e-5f);
  EXPECT_FALSE(strong->is_dead());
  EXPECT_FLOAT_EQ(strong->prize_factor(), 1.5f);
  EXPECT_NEAR(weak->life(), 0.05f, 1e-5f) << "a bug at 0.1 life or less is skipped";
  EXPECT_FLOAT_EQ(weak->prize_factor(), 1.0f);
  // The 0.5 s action has to play out first, as a click is taken only while the neptun glows.
  for (int i = 0; i < 10 && neptun.state() != "stand"; ++i) {
    neptun.step(0.25f);
    neptun.update(0.25f);
  }
  click_glowing(neptun);
  EXPECT_FLOAT_EQ(strong->prize_factor(), 1.5f) << "0.1 life left is not struck again";
}

TEST_F(PowerUpBugTest, TheHornCallsItsBugsOneSecondApartUntilTheDayEnds) {
  w.define_kind("horn", 1);
  const std::string level = test::PowerUpWorld::level_node("horn", 1);
  w.set(level, "min_bugs", "2");
  w.set(level, "max_bugs", "3");
  Horn& horn = owned(w.farm().horn());
  click_glowing(horn);
  const int called = horn.bugs_to_call();
  EXPECT_TRUE(called == 2 || called == 3) << called;
  // Steps of 0.5, 0.25 and 0.75 are exact in binary, so the sums reach each full second without
  // rounding error.
  horn.step(0.5f);
  EXPECT_EQ(horn.bugs_to_call(), called);
  horn.step(0.5f);
  EXPECT_EQ(horn.bugs_to_call(), called - 1) << "the first call after 1 s";
  horn.step(0.75f);
  EXPECT_EQ(horn.bugs_to_call(), called - 1);
  horn.step(0.25f);
  EXPECT_EQ(horn.bugs_to_call(), called - 2);
  w.farm().finish_day();
  EXPECT_EQ(horn.bugs_to_call(), 0) << "the day's end drops the rest";
}

TEST_F(PowerUpBugTest, TheClockSlowsTheBugsForItsTimeAndRestoresThem) {
  w.define_kind("clock", 1);
  const std::string level = test::PowerUpWorld::level_node("clock", 1);
  w.set(level, "slow_k", "0.5");
  // The property name is spelled exactly as the test needs it; another spelling would name a
  // different property.
  w.set(level, "max_activete_time", "10");
  Clock& clock = owned(w.farm().clock());
  click_glowing(clock);
  EXPECT_FLOAT_EQ(w.farm().bug_time_k(), 0.5f);
  // 39 steps make 9.75 s, just short of the 10 s, so the next step is the one that must restore
  // the factor.
  for (int i = 0; i < 39; ++i) clock.step(0.25f);
  EXPECT_FLOAT_EQ(w.farm().bug_time_k(), 0.5f);
  clock.step(0.25f);
  EXPECT_FLOAT_EQ(w.farm().bug_time_k(), 1.0f) << "restored after 10 s";

  for (int i = 0; i < 10 && clock.state() != "stand"; ++i) {
    clock.step(0.25f);
    clock.update(0.25f);
  }
  click_glowing(clock);
  // The day ends right after the click, long before the 10 s are over, so the timer cannot be what
  // restores the factor.
  w.farm().finish_day();
  EXPECT_FLOAT_EQ(w.farm().bug_time_k(), 1.0f) << "the day's end restores the factor";
}

}  // namespace
}  // namespace orvan::velmora
