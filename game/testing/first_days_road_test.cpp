// The first days of a new player who reads every lesson at a person's pace,
// played by the scripted player on the game's own data in 3-D and 2-D mode:
// a hint that follows another waits for what the first asked, the day's
// start is pointed at ten seconds without a click after the first seed and
// its lesson comes once the beds the player can pay for are sown, a
// lesson holds the farm's creatures, a plant lost to pests is told where it
// stood, and a level-up that opens in the middle of a click raises nothing.
// With VELMORA_FRAME_DIR set, the frames of each step land there.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "game/app/app.h"
#include "game/controls/field_control.h"
#include "game/controls/hint_layer.h"
#include "game/controls/level_up_control.h"
#include "game/economy/ridges_shop_item.h"
#include "game/economy/shop_ridge_node.h"
#include "game/objects/bug.h"
#include "game/objects/vegetation.h"
#include "game/screens/buy_shop_item_control.h"
#include "game/screens/buy_vegetation_control.h"
#include "game/screens/farm_shop_screen.h"
#include "game/screens/front_end_test_support.h"
#include "game/screens/game_screen.h"
#include "game/screens/level_up_screen.h"
#include "game/screens/shop_view_control.h"
#include "game/screens/town_screen.h"
#include "game/screens/tutorial_screen.h"
#include "game/testing/game_driver.h"
#include "game/testing/first_days_fixture.h"
#include "game/testing/program_entry.h"
#include "game/testing/scripted_player.h"
#include "game/world/farm.h"
#include "game/world/game.h"
#include "game/world/game_event_hub.h"
#include "game/world/game_session.h"
#include "game/world/ridge.h"
#include "game/world/user.h"
#include "game/objects/skills.h"
#include "platform/headless/headless_window_backend.h"
#include "tandel/controls/tooltip.h"
#include "tandel/skin/skin.h"
#include "tandel/spots/text_spot.h"
#include "tandel/widgets/string_button.h"

namespace orvan::velmora::testing {
namespace {

std::shared_ptr<Game> played_game() {
  GameSession* session = GameSession::instance();
  return session != nullptr ? session->game() : nullptr;
}

std::string hint_on_top(const ScriptedPlayer& player) {
  auto* hint = player.top_as<TutorialScreen>();
  return hint != nullptr ? hint->hint() : std::string();
}

class FirstDaysRoadTest : public FirstDaysFixture {
 protected:
  // A new game up to the first day's shop, the shop's lesson's seed sown.
  static void to_first_shop(ScriptedPlayer& player) {
    ASSERT_TRUE(player.play_until(
        [&] {
          std::shared_ptr<Game> game = played_game();
          return player.top_as<ShopScreenFarm>() != nullptr && game && game->has_mark("first_vegetation");
        },
        300))
        << player.top_type() << " after " << player.last_action();
  }

  // Sows every empty bed the player can pay a seed for, as a player does:
  // the bed's plant button, then the first plant on offer it can pay for.
  static void sow_affordable_beds(ScriptedPlayer& player, ShopScreenFarm& shop) {
    ShopViewControl& view = shop.shop_view();
    for (int tries = 0; tries < 12 && !affordable_beds_sown(played_game().get()); ++tries) {
      ASSERT_EQ(player.top(), &shop) << hint_on_top(player);
      ASSERT_NE(view.ridges_item(), nullptr);
      for (const auto& node : view.ridges_item()->nodes())
        if (node->installed() && node->ridge() != nullptr && node->ridge()->vegetation() == nullptr &&
            node->ridge()->veg_name().empty()) {
          view.ridges_item()->on_vegetation_button(node);
          break;
        }
      ASSERT_TRUE(player.wait(5));
      ASSERT_NE(view.vegetation_balloon(), nullptr);
      auto* choice = dynamic_cast<BuyVegetationControl*>(view.vegetation_balloon()->content().get());
      ASSERT_NE(choice, nullptr);
      const BuyVegetationControl::Entry* pick = nullptr;
      for (const auto& entry : choice->entries())
        if (pick == nullptr && entry.affordable && entry.plant != nullptr) pick = &entry;
      ASSERT_NE(pick, nullptr);
      const math::Point2<int> at = choice->absolute_position();
      player.click_point(at.x() + pick->position.x() + 5, at.y() + choice->dimensions().height() - 5, 10);
    }
    ASSERT_TRUE(affordable_beds_sown(played_game().get()));
  }
};

// Day 1: the first seed sown, three beds empty and coins for seeds. Ten
// seconds without a click, the balloon points at the day's start, as on
// any first two days; the lesson on the day's start waits for the beds the
// player can pay for and comes once they are sown.
TEST_P(FirstDaysRoadTest, AfterOneSeedTheDaysStartIsPointedAtTenSecondsWithoutAClick) {
  GameDriver driver(road_options());
  ASSERT_EQ(driver.app().Is3DMode(), GetParam());
  ScriptedPlayer player(driver);
  to_first_shop(player);
  if (HasFatalFailure()) return;
  auto* shop = player.top_as<ShopScreenFarm>();
  std::shared_ptr<Game> game = played_game();
  ASSERT_FALSE(affordable_beds_sown(game.get())) << "the first shop has empty beds and coins for seeds";
  const std::shared_ptr<User> user = GameSession::instance()->user();
  ASSERT_NE(user, nullptr);
  // A click on the sky over the farm: the ten seconds start again.
  player.click_point(400, 60, 1);
  ASSERT_EQ(player.top(), shop) << hint_on_top(player);
  const uint64_t clicked = driver.tick();
  const uint64_t period =
      static_cast<uint64_t>(ShopScreenFarm::balloon_period * 1000.0f) / driver.app().update_step_ms();
  for (uint64_t i = 0; i < period + 30 && shop->start_day_balloon() == nullptr; ++i) {
    ASSERT_TRUE(player.wait(1));
    ASSERT_NE(hint_on_top(player), "start_day") << "at tick " << i << " with beds empty";
  }
  ASSERT_NE(shop->start_day_balloon(), nullptr) << "ten seconds without a click after one seed";
  EXPECT_GE(driver.tick() - clicked + 2, period) << "not before ten seconds";
  EXPECT_FALSE(user->has_shown_hint("start_day")) << "the lesson waits for the beds";
  ASSERT_TRUE(player.wait(5));
  keep_frame(driver, frame_name("1_one_seed_balloon"));
  sow_affordable_beds(player, *shop);
  if (HasFatalFailure()) return;
  for (int i = 0; i < 60 && hint_on_top(player).empty(); ++i) ASSERT_TRUE(player.wait(1));
  EXPECT_EQ(hint_on_top(player), "start_day") << "the beds are sown";
  ASSERT_TRUE(player.wait(15));
  keep_frame(driver, frame_name("2_beds_sown"));
}

// Day 3's shop: beds go on sale and the barrel grows. The bed hint is read
// and closed; the player's click on a pale bed opens its offer (no new
// hint takes it), the bed is bought and sown, and only then the next hint
// comes.
TEST_P(FirstDaysRoadTest, AfterTheBedHintAClickOnAPaleBedBuysItBeforeTheNextHintComes) {
  GameDriver driver(road_options());
  ASSERT_EQ(driver.app().Is3DMode(), GetParam());
  ScriptedPlayer player(driver);
  const auto where = [&] { return player.top_type() + " after " + player.last_action(); };
  to_first_shop(player);
  if (HasFatalFailure()) return;
  sow_affordable_beds(player, *player.top_as<ShopScreenFarm>());
  if (HasFatalFailure()) return;
  // The day's start hint is read and closed.
  for (int i = 0; i < 60 && hint_on_top(player).empty(); ++i) ASSERT_TRUE(player.wait(1));
  for (int i = 0; i < 20 && !hint_on_top(player).empty(); ++i) ASSERT_TRUE(player.act()) << where();
  auto* shop = player.top_as<ShopScreenFarm>();
  ASSERT_NE(shop, nullptr) << where();
  std::shared_ptr<Game> game = played_game();
  // Back in town the florist opens the beds and the barrel, as on day 3.
  player.click(shop->to_town_button(), 30);
  auto* town = player.top_as<TownScreen>();
  ASSERT_NE(town, nullptr) << where();
  driver.at(driver.tick() + 1, [&] {
    for (const char* mark : {"shop_ridges", "shop_vegetation", "shop_barrel"}) game->set_mark(mark);
    game->add_money(500);
  });
  ASSERT_TRUE(player.wait(2));
  player.click(town->shop_screen_farm(), 30);
  std::vector<std::string> hints;
  for (int i = 0; i < 200 && hint_on_top(player) != "new_ridge"; ++i) {
    const std::string hint = hint_on_top(player);
    if (!hint.empty() && (hints.empty() || hints.back() != hint)) hints.push_back(hint);
    ASSERT_TRUE(hint.empty() ? player.wait(1) : player.act()) << where();
  }
  ASSERT_EQ(hint_on_top(player), "new_ridge") << where();
  keep_frame(driver, frame_name("3_bed_hint"));
  // Read and closed as a person does.
  for (int i = 0; i < 20 && hint_on_top(player) == "new_ridge"; ++i) ASSERT_TRUE(player.act()) << where();
  ASSERT_NE(hint_on_top(player), "new_ridge") << where();
  auto* opened = dynamic_cast<ShopScreenFarm*>(town->farm_shop());
  ASSERT_NE(opened, nullptr);
  ASSERT_EQ(player.top(), opened) << "no hint follows before the bed is bought; " << hint_on_top(player);
  ShopViewControl& view = opened->shop_view();
  std::shared_ptr<Farm> farm = game->current_farm();
  const std::size_t beds = farm->ridges().size();
  const ShopRidgeNode* for_sale = nullptr;
  for (const auto& node : view.ridges_item()->nodes())
    if (!node->installed() && for_sale == nullptr) for_sale = node.get();
  ASSERT_NE(for_sale, nullptr);
  player.click_point(for_sale->anchor().x(), for_sale->anchor().y(), 20);
  ASSERT_EQ(player.top(), opened) << "the click on the pale bed was taken by " << hint_on_top(player);
  ASSERT_NE(view.popup(), nullptr) << "a click on a pale bed opens its offer";
  keep_frame(driver, frame_name("4_bed_offer"));
  auto* buy = find_control<BuyShopItemControl>(*view.popup());
  ASSERT_NE(buy, nullptr);
  player.click(buy->buy_button(), 30);
  ASSERT_EQ(farm->ridges().size(), beds + 1) << "the bed was bought";
  // The new bed stands empty: what the hint asked is half done.
  for (int i = 0; i < 90; ++i) {
    ASSERT_TRUE(player.wait(1));
    ASSERT_EQ(hint_on_top(player), "") << "a hint before the new bed is sown";
  }
  sow_affordable_beds(player, *opened);
  if (HasFatalFailure()) return;
  keep_frame(driver, frame_name("5_bed_sown"));
  // Now the barrel's hint may follow.
  for (int i = 0; i < 60 && hint_on_top(player).empty(); ++i) ASSERT_TRUE(player.wait(1));
  EXPECT_EQ(hint_on_top(player), "barrel") << "hints before: " << hints.size();
  ASSERT_TRUE(player.wait(15));
  keep_frame(driver, frame_name("6_barrel_hint"));
}

// What the first day does to the plants: every loss and set-back, with
// whether the field told it where the plant stood at that moment.
struct LossWatch : GameEventsListener {
  explicit LossWatch(HintLayer& layer) : layer(&layer) {}
  void on_vegetation_died(Vegetation* plant) override { note(plant, "vegetation_dried"); }
  void on_vegetation_wilted(Vegetation* plant) override { note(plant, "vegetation_wilted"); }
  void on_vegetation_killed(Vegetation* plant) override {
    note(plant, plant->is_dead() ? "vegetation_eaten" : "vegetation_bitten");
  }
  // The layer heard the event first: its word is among the marks now,
  // naming the plant as it stood (a planted first stage as its kind).
  void note(Vegetation* plant, const std::string& event) {
    tandel::TextReplacements values;
    const std::string& name = plant->name();
    const bool first_stage = name.size() > 2 && name.compare(name.size() - 2, 2, "_0") == 0;
    values[L"%name%"] = tandel::Skin::instance()->text(
        "root/item_names/@" + (first_stage ? name.substr(0, name.size() - 2) : name));
    const std::wstring word = tandel::Skin::instance()->formatted_text("root/events/@" + event, values);
    bool told = false;
    for (const FieldMarks::View& mark : layer->marks()) told = told || mark.text == word;
    ++lost[event];
    if (!told) untold.push_back(event + " " + plant->name());
  }
  HintLayer* layer;
  std::map<std::string, int> lost;
  std::vector<std::string> untold;
};

// Where the creatures stand and what the plants have left, while a lesson
// holds the game.
struct FieldState {
  std::vector<std::pair<float, float>> bugs;
  std::vector<std::pair<std::string, float>> plants;
  bool operator==(const FieldState&) const = default;
};

FieldState field_state(Farm& farm) {
  FieldState state;
  for (const std::shared_ptr<Bug>& bug : farm.bugs())
    if (bug) state.bugs.emplace_back(bug->position().x(), bug->position().y());
  for (const std::shared_ptr<Ridge>& ridge : farm.ridges())
    if (auto* plant = dynamic_cast<Vegetation*>(ridge->vegetation().get()))
      state.plants.emplace_back(plant->name(), plant->life());
  return state;
}

// Day 1 with every bed sown: each lesson is read for a person's reading
// time before Got it, and while it is read the creatures stand and eat
// nothing. A plant a pest bites to nothing is told where it stood; the
// first day's quest stays within reach.
TEST_P(FirstDaysRoadTest, ALessonHoldsTheFarmAndAPlantLostToPestsIsTold) {
  GameDriver driver(road_options());
  ASSERT_EQ(driver.app().Is3DMode(), GetParam());
  ScriptedPlayer player(driver);
  const auto where = [&] { return player.top_type() + " after " + player.last_action(); };
  to_first_shop(player);
  if (HasFatalFailure()) return;
  sow_affordable_beds(player, *player.top_as<ShopScreenFarm>());
  if (HasFatalFailure()) return;
  ASSERT_TRUE(player.play_until([&] { return player.top_type() == "GameScreen"; }, 200)) << where();
  auto* day = player.top_as<GameScreen>();
  Farm& farm = day->farm();
  auto* field = find_control<FieldControl>(day->control());
  ASSERT_NE(field, nullptr);
  std::shared_ptr<Game> game = played_game();
  LossWatch watch(field->hint_layer());
  game->events().add_listener(&watch);
  const uint64_t step_ms = driver.app().update_step_ms();
  const PlayerHand reader;
  struct Read {
    std::string hint;
    uint64_t from = 0;
    uint64_t ticks = 0;
    int words = 0;
  };
  std::vector<Read> read;
  const TutorialScreen* lesson = nullptr;
  FieldState held;
  bool bitten = false;
  int framed = 0;
  for (int i = 0; i < 6000 && player.deeds().days_ended == 0; ++i) {
    auto* hint = player.top_as<TutorialScreen>();
    if (hint != nullptr && hint->content().close_button() != nullptr) {
      if (hint != lesson) {
        lesson = hint;
        held = field_state(farm);
        read.push_back({hint->hint(), driver.tick(), 0, word_count(hint->content().text().text())});
      }
      ASSERT_TRUE(player.act()) << where();
      if (player.top() != hint) {
        read.back().ticks = driver.tick() - read.back().from;
        continue;
      }
      // Still read: the farm stands as it stood when the lesson came.
      ASSERT_TRUE(field_state(farm) == held)
          << "the field moved under the lesson \"" << hint->hint() << "\" with " << held.bugs.size()
          << " creatures";
      if (!held.bugs.empty() && framed < 2) {
        keep_frame(driver, frame_name("7_lesson_" + hint->hint()));
        ++framed;
      }
      continue;
    }
    lesson = nullptr;
    // A pest bites a plant to nothing, once, while the farm runs.
    if (!bitten && player.top() == day && !farm.bugs().empty() && farm.time_left() < farm.day_length() - 20) {
      for (const std::shared_ptr<Ridge>& ridge : farm.ridges())
        if (auto* plant = dynamic_cast<Vegetation*>(ridge->vegetation().get()); plant != nullptr && !bitten) {
          bitten = true;
          driver.at(driver.tick() + 1, [plant] { plant->attack(plant->life() + 1.0f); });
        }
      ASSERT_TRUE(player.wait(2));
      keep_frame(driver, frame_name("8_bitten"));
      continue;
    }
    ASSERT_TRUE(player.act()) << where();
  }
  game->events().remove_listener(&watch);
  ASSERT_GT(player.deeds().days_ended, 0) << where();
  ASSERT_FALSE(read.empty()) << "the first day has lessons";
  for (const Read& r : read)
    EXPECT_GE(r.ticks * step_ms, static_cast<uint64_t>(reader.reading_ms(r.words)))
        << "\"" << r.hint << "\" was closed before it could be read";
  EXPECT_TRUE(bitten);
  EXPECT_GE(watch.lost["vegetation_eaten"] + watch.lost["vegetation_bitten"], 1);
  EXPECT_TRUE(watch.untold.empty()) << watch.untold.front();
  // The florist's five daisies: a plant still stands, or seeds can be bought.
  bool standing = false;
  for (const std::shared_ptr<Ridge>& ridge : farm.ridges()) standing = standing || ridge->vegetation() != nullptr;
  EXPECT_TRUE(standing || can_afford_any_vegetation(game.get()));
}

// The level-up opens by itself while the player's press on the field is
// down; the release and the burst's next presses land on it. None of them
// raises a skill or spends the point; the player's own choice then does.
TEST_P(FirstDaysRoadTest, ALevelUpThatOpensInTheMiddleOfAClickRaisesNothing) {
  GameDriver driver(road_options());
  ASSERT_EQ(driver.app().Is3DMode(), GetParam());
  ScriptedPlayer player(driver);
  const auto where = [&] { return player.top_type() + " after " + player.last_action(); };
  ASSERT_TRUE(player.play_until([&] { return player.top_type() == "GameScreen"; }, 300)) << where();
  ASSERT_TRUE(player.wait(60));
  // Lessons of the farm's start are read first.
  for (int i = 0; i < 50 && player.top_type() != "GameScreen"; ++i) ASSERT_TRUE(player.act()) << where();
  ASSERT_EQ(player.top_type(), "GameScreen");
  std::shared_ptr<Game> game = played_game();
  const int points = game->points();
  const std::map<std::string, int> levels = [&] {
    std::map<std::string, int> out;
    std::map<std::string, SkillOffer> offers;
    game->skills().collect_offers(offers);
    for (const auto& [name, offer] : offers) out[name] = offer.level;
    return out;
  }();
  const std::vector<std::int32_t>& thresholds = game->experience_levels();
  ASSERT_LT(static_cast<size_t>(game->level()), thresholds.size());
  const int gain = thresholds[static_cast<size_t>(game->level())] - game->experience() + 1;
  // The press goes down on the field as the experience for a level comes in.
  platform::headless::HeadlessWindowBackend& windows = driver.windows();
  driver.at(driver.tick() + 1, [&] {
    windows.InjectMouseMove(400, 420);
    windows.InjectMouseButton(platform::MouseButton::Left, true);
    game->add_experience(gain);
  });
  LevelUpScreen* level_up = nullptr;
  for (int i = 0; i < 30 && level_up == nullptr; ++i) {
    ASSERT_TRUE(player.wait(1));
    level_up = player.top_as<LevelUpScreen>();
  }
  ASSERT_NE(level_up, nullptr) << "the level-up opened by itself; " << where();
  LevelUpControl& choice = level_up->level_up();
  const tandel::StringButton& raise = choice.level_up_button();
  const math::Point2<int> button(raise.absolute_position().x() + raise.dimensions().width() / 2,
                                 raise.absolute_position().y() + raise.dimensions().height() / 2);
  // The press that began on the field ends over Level Up; the burst goes on
  // over it, a click every other tick while it fades in, as a hand does
  // before it sees the screen.
  driver.at(driver.tick() + 1, [&] {
    windows.InjectMouseMove(button.x(), button.y());
    windows.InjectMouseButton(platform::MouseButton::Left, false);
  });
  ASSERT_TRUE(player.wait(2));
  keep_frame(driver, frame_name("9_level_up_mid_click"));
  int burst = 0;
  for (int i = 0; i < 40 && !level_up->takes_presses(); ++i) {
    if (i % 2 == 0)
      driver.at(driver.tick() + 1, [&] {
        if (level_up->takes_presses()) return;
        windows.InjectClick(button.x(), button.y());
        ++burst;
      });
    ASSERT_TRUE(player.wait(1));
  }
  EXPECT_GT(burst, 0) << "no click met the fade";
  ASSERT_EQ(player.top(), level_up) << "the level-up stays";
  EXPECT_FALSE(choice.is_done());
  EXPECT_EQ(game->points(), points + 1) << "no point spent";
  std::map<std::string, SkillOffer> offers;
  game->skills().collect_offers(offers);
  for (const auto& [name, offer] : offers) EXPECT_EQ(offer.level, levels.at(name)) << name << " raised";
  keep_frame(driver, frame_name("10_level_up_after_burst"));
  // The player's own choice raises one.
  ASSERT_TRUE(player.play_until([&] { return player.top() != level_up; }, 20)) << where();
  EXPECT_EQ(game->points(), points);
}

INSTANTIATE_TEST_SUITE_P(Modes, FirstDaysRoadTest, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return std::string(info.param ? "ThreeD" : "TwoD");
                         });

}  // namespace
}  // namespace orvan::velmora::testing
