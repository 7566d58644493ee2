/*
 * Drives the level-up screen through a running game with scheduled clicks, keys and mouse moves.
 * Choose mode is reached as in play, by giving experience and letting the host call
 * open_level_up_if_due from its update, while the browse and balloon tests push a screen directly.
 * Input is set for a coming tick, so a test runs past that tick before it checks the screen stack,
 * the points or the control.
 */
#include "game/screens/level_up_screen.h"

#include <gtest/gtest.h>

#include "game/controls/hud_test_support.h"
#include "game/controls/level_up_control.h"
#include "game/controls/progress_anim_spot.h"
#include "game/screens/in_game_test_support.h"
#include "platform/virtual_keys.h"
#include "tandel/controls/tooltip.h"
#include "tandel/skin/skin.h"
#include "tandel/widgets/string_button.h"

namespace orvan::velmora {
namespace {

class LevelUpTest : public testing::InGameTest {
 protected:
  // The host opens the level-up screen as the game screen does.
  void open_when_due() {
    // Runs inside the host's update. Once level_up_screen is set the function is not called again,
    // so `openings` stays at 1 even after the screen has closed.
    host->on_update = [this](testing::PlayHostScreen& self) {
      if (!level_up_screen && open_level_up_if_due(*session, self, level_up_screen)) ++openings;
    };
  }
  LevelUpScreen& screen() const { return dynamic_cast<LevelUpScreen&>(*level_up_screen); }
  void raise_every_skill_to_its_end() {
    std::map<std::string, SkillOffer> offers;
    for (int i = 0; i < 10; ++i) {
      // Offers are collected afresh in each round because raising a skill changes what it can
      // offer next. Ten rounds have to reach the end of the longest skill, or the drain test would
      // open a screen instead of losing points.
      game->skills().collect_offers(offers);
      for (const auto& [name, offer] : offers) game->skills().raise_skill(offer);
    }
  }

  testing::ScopedSoundRecorder sounds;
  std::shared_ptr<tandel::BasicScreen> level_up_screen;
  int openings = 0;
};

TEST_F(LevelUpTest, WithAPointTheChooseModeOpensAndItsButtonSpendsItOnTheChosenSkill) {
  testing::GameDriver& driver = start();
  // Experience equal to the first threshold gives exactly one point, so a single raise uses up
  // everything.
  game->add_experience(game->experience_levels().at(0));
  ASSERT_EQ(game->points(), 1);
  open_when_due();
  // The host may not allow a screen to open by itself at once, so the opening gets up to 12 ticks;
  // the loop ends at the first one.
  for (int i = 0; i < 12 && openings == 0; ++i) ASSERT_TRUE(driver.run_ticks(1));
  ASSERT_EQ(openings, 1);
  ASSERT_TRUE(driver.run_ticks(1));
  EXPECT_EQ(top(), "orvan::velmora::LevelUpScreen");
  // Opened by itself, it takes presses once its fade is over.
  EXPECT_FALSE(screen().takes_presses());
  // Clicks made during the fade would be lost, so the test waits, at most 20 ticks, until presses
  // are taken.
  for (int i = 0; i < 20 && !screen().takes_presses(); ++i) ASSERT_TRUE(driver.run_ticks(1));
  ASSERT_TRUE(screen().takes_presses());
  EXPECT_EQ(sounds.manager.count("data\\sounds\\level_up"), 1);
  LevelUpControl& control = screen().level_up();
  EXPECT_FALSE(control.is_browsing());
  EXPECT_TRUE(control.level_up_button().is_visible());
  EXPECT_FALSE(control.ok_button().is_visible());
  // No helper: helper skills cannot be chosen and show their disabled icons.
  for (const char* name : {"helper_product", "helper_pour", "helper_attack"})
    EXPECT_FALSE(control.selecter(name)->is_enabled()) << name;
  ASSERT_NE(control.selected(), nullptr);
  EXPECT_EQ(control.selected()->name().find("helper"), std::string::npos);
  // Choosing another skill by a click moves the selection and shows its next step.
  LevelUpControl::SkillSelecter& gardening = *control.selecter("gardening");
  LevelUpControl::SkillSelecter& trade = *control.selecter("trade");
  // Takes whichever of the two is not selected already, so that the click has to change the
  // selection.
  LevelUpControl::SkillSelecter& other = control.selected() == &gardening ? trade : gardening;
  click(driver.tick() + 1, other);
  ASSERT_TRUE(driver.run_ticks(2));
  ASSERT_EQ(control.selected(), &other);
  EXPECT_GT(other.bar().next_progress(), other.bar().progress());
  EXPECT_EQ(control.level_text(other.name()), L"1") << "level 0, shown as the level it reaches";
  // The skill under the cursor is described; away from every skill, the chosen one is.
  const math::Point2<int> over = centre(*control.selecter("defence"));
  driver.move_at(driver.tick() + 1, over.x(), over.y());
  ASSERT_TRUE(driver.run_ticks(2));
  EXPECT_EQ(control.description(), L"Pests go away with fewer clicks.");
  // A point near the bottom right corner of the 800 by 600 screen, away from the skills.
  driver.move_at(driver.tick() + 1, 790, 590);
  ASSERT_TRUE(driver.run_ticks(2));
  EXPECT_EQ(control.description(), tandel::Skin::instance()->text("root/level_desc/@" + other.name()));
  // Escape and Enter do not close the choice.
  driver.key_at(driver.tick() + 1, platform::vk::Escape);
  driver.key_at(driver.tick() + 2, platform::vk::Return);
  ASSERT_TRUE(driver.run_ticks(4));
  EXPECT_EQ(top(), "orvan::velmora::LevelUpScreen");
  testing::keep_frame(driver, "level_up_choose");

  const std::string chosen = other.name();
  // Read before the click, as the check afterwards is for exactly one level more.
  const int level = game->skills().skill_level(chosen);
  click(driver.tick() + 1, control.level_up_button());
  ASSERT_TRUE(driver.run_ticks(3));
  EXPECT_EQ(game->points(), 0);
  EXPECT_EQ(game->skills().skill_level(chosen), level + 1);
  EXPECT_EQ(top(), "orvan::velmora::testing::PlayHostScreen");
  EXPECT_EQ(openings, 1);
  // The callback uses members of this class, while the host comes from the base fixture, which is
  // torn down later. Clearing it keeps it from running on members that are gone.
  host->on_update = nullptr;
}

TEST_F(LevelUpTest, BrowseModeClosesWithOkEscapeOrEnterAndSpendsNothing) {
  testing::GameDriver& driver = start();
  // One point is in hand throughout, so a browse screen that spent it would show as 0 instead of 1
  // after a pass.
  game->add_experience(game->experience_levels().at(0));
  // 0 stands for a click on the OK button; the other two are keys sent to the screen.
  for (const int key : {0, platform::vk::Escape, platform::vk::Return}) {
    // Each pass needs a new screen, because a closed one does not close a second time.
    open(std::make_shared<LevelUpScreen>(*session, true));
    auto& browse = dynamic_cast<LevelUpScreen&>(*opened);
    LevelUpControl& control = browse.level_up();
    EXPECT_TRUE(control.ok_button().is_visible());
    EXPECT_FALSE(control.level_up_button().is_visible());
    EXPECT_TRUE(control.selecter("helper_pour")->is_enabled()) << "browsing shows every skill";
    if (control.selected() != nullptr) {
      // Without a choice to make there is no next step: both progress values agree, and level 0
      // reads "0" where choose mode shows "1".
      EXPECT_EQ(control.selected()->bar().next_progress(), control.selected()->bar().progress());
      EXPECT_EQ(control.level_text(control.selected()->name()), L"0");
    }
    if (key == 0) {
      testing::keep_frame(driver, "level_up_browse");
      click(driver.tick() + 1, control.ok_button());
    } else {
      driver.key_at(driver.tick() + 1, key);
    }
    ASSERT_TRUE(driver.run_ticks(3));
    EXPECT_EQ(top(), "orvan::velmora::testing::PlayHostScreen") << key;
    EXPECT_EQ(game->points(), 1);
  }
  EXPECT_EQ(sounds.manager.count("data\\sounds\\level_up"), 0) << "browsing is silent";
}

TEST_F(LevelUpTest, PointsNoSkillCanUseDrainOnePerTick) {
  testing::GameDriver& driver = start();
  raise_every_skill_to_its_end();
  // The third threshold gives three points at once, with no skill left to take them.
  game->add_experience(game->experience_levels().at(2));
  ASSERT_EQ(game->points(), 3);
  open_when_due();
  // The first tick takes the points from 3 to 2 and the next two take them to 0. The function
  // answers false each time, so no opening is counted.
  ASSERT_TRUE(driver.run_ticks(1));
  EXPECT_EQ(game->points(), 2);
  ASSERT_TRUE(driver.run_ticks(2));
  EXPECT_EQ(game->points(), 0);
  EXPECT_EQ(openings, 0);
  host->on_update = nullptr;
}

TEST_F(LevelUpTest, TheBalloonExplainsTheScreenOnTheFirstOpeningOnlyAndOnlyWithHints) {
  testing::GameDriver& driver = start();
  // With hints off the screen still marks the explanation as shown, but builds no balloon.
  game->hint_queue().set_enabled(false);
  open(std::make_shared<LevelUpScreen>(*session, true));
  EXPECT_EQ(dynamic_cast<LevelUpScreen&>(*opened).balloon(), nullptr);
  EXPECT_TRUE(session->user()->has_shown_hint("level_up_tt_showed")) << "seen while hints were off";
  driver.key_at(driver.tick() + 1, platform::vk::Escape);
  ASSERT_TRUE(driver.run_ticks(3));

  // Without this the mark from the first opening would hold back the balloon even with hints on.
  session->user()->clear_shown_hints();
  game->hint_queue().set_enabled(true);
  open(std::make_shared<LevelUpScreen>(*session, true));
  tandel::Tooltip* balloon = dynamic_cast<LevelUpScreen&>(*opened).balloon();
  ASSERT_NE(balloon, nullptr);
  EXPECT_TRUE(balloon->is_flipped_horizontally());
  const math::Point2<int> at = balloon->position();
  const math::Dimensions2<int> size = balloon->dimensions();
  EXPECT_GE(at.x(), 0);
  EXPECT_GE(at.y(), 0);
  // Position plus size has to stay within 800 by 600, so the whole balloon is visible and not just
  // its corner.
  EXPECT_LE(at.x() + size.width(), 800);
  EXPECT_LE(at.y() + size.height(), 600);
  testing::keep_frame(driver, "level_up_balloon");
  driver.key_at(driver.tick() + 1, platform::vk::Escape);
  ASSERT_TRUE(driver.run_ticks(3));
  // Hints are still on here; it is the mark left by the second opening that keeps the balloon
  // away.
  open(std::make_shared<LevelUpScreen>(*session, true));
  EXPECT_EQ(dynamic_cast<LevelUpScreen&>(*opened).balloon(), nullptr);
}

}  // namespace
}  // namespace orvan::velmora
