// What the real program does for a player, played through its own wiring
// on the game's own data by the scripted player: the game menu's way back
// to the main menu from every screen of a game, the stats panel's portrait,
// the farm shop's quest glyph, one day number on the panel and the saved
// games' lists, the storages the shop offers by day, the first plant's
// rescue, a creature that clicks do not hurt and a special skill-up that
// comes from play.
#include <gtest/gtest.h>

#include <algorithm>
#include <cwctype>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "framework/graphics/memory_image.h"
#include "game/app/app.h"
#include "game/app/custom_cursor.h"
#include "game/app/farm_screen_system.h"
#include "game/app/game_main.h"
#include "game/controls/level_up_control.h"
#include "game/controls/skill_up_control.h"
#include "game/controls/stats_panel.h"
#include "game/economy/medal.h"
#include "game/economy/product_storage_shop_item.h"
#include "game/economy/water_storage_shop_item.h"
#include "game/economy/quest_log.h"
#include "game/economy/ridges_shop_item.h"
#include "game/economy/shop_view.h"
#include "game/objects/bug.h"
#include "game/objects/product.h"
#include "game/objects/vegetation.h"
#include "game/objects/weapon.h"
#include "game/screens/buy_shop_item_control.h"
#include "game/screens/continue_day_screen.h"
#include "game/screens/farm_shop_screen.h"
#include "game/screens/front_end_test_support.h"
#include "game/screens/game_screen.h"
#include "game/screens/game_menu_screen.h"
#include "game/screens/global_map_screen.h"
#include "game/screens/level_up_screen.h"
#include "game/screens/load_game_screen.h"
#include "game/screens/main_menu_screen.h"
#include "game/screens/save_game_screen.h"
#include "game/screens/shop_view_control.h"
#include "game/screens/town_screen.h"
#include "game/screens/tutorial_screen.h"
#include "game/testing/game_driver.h"
#include "game/testing/program_entry.h"
#include "game/testing/redraw_checked.h"
#include "game/testing/scripted_player.h"
#include "game/world/cursor_manager.h"
#include "game/world/farm.h"
#include "game/world/game.h"
#include "game/world/game_session.h"
#include "game/world/obstacle.h"
#include "game/world/product_storage.h"
#include "game/world/ridge.h"
#include "game/world/saved_slots.h"
#include "game/world/user.h"
#include "platform/headless/headless_window_backend.h"
#include "platform/virtual_keys.h"
#include "tandel/controls/static_text.h"
#include "tandel/controls/tooltip.h"
#include "tandel/skin/skin.h"
#include "tandel/spots/text_spot.h"
#include "tandel/widgets/image_push_button.h"
#include "tandel/widgets/static_particles.h"
#include "tandel/widgets/string_button.h"
#include "tandel/widgets/text_spot_prop.h"

namespace orvan::velmora::testing {
namespace {

std::shared_ptr<Game> game() {
  GameSession* session = GameSession::instance();
  return session != nullptr ? session->game() : nullptr;
}

class ProgramRoadTest : public ::testing::Test {
 protected:
  ProgramRoadTest() {
    entry_parts() = program_entry_parts();
    options.data = project_data_menu_first();
  }
  ~ProgramRoadTest() override { entry_parts() = EntryParts(); }

  static std::string where(const GameDriver& driver, const ScriptedPlayer& player) {
    std::ostringstream out;
    out << "top " << player.top_type() << " after \"" << player.last_action() << "\"";
    if (driver.ended()) out << " (the program ended)";
    if (std::shared_ptr<Game> g = game())
      out << "; at " << g->current_location() << " day " << g->day();
    for (const auto& box : driver.message_boxes()) out << "; reported: " << box.text;
    out << "; last actions:";
    const auto& all = player.actions();
    for (size_t i = all.size() > 10 ? all.size() - 10 : 0; i < all.size(); ++i)
      out << " | " << all[i];
    return out.str();
  }

  // Plays until the screen of that type is on top; the bouquets screen is
  // opened from the farm shop's box.
  static bool reach(ScriptedPlayer& player, const std::string& type) {
    if (type == "BouquetsScreen") {
      if (!reach(player, "ShopScreenFarm")) return false;
      player.top_as<ShopScreenFarm>()->shop_view().show_bouquets_screen();
      return player.play_until([&] { return player.top_type() == type; }, 40);
    }
    return player.play_until([&] { return player.top_type() == type; }, 3000);
  }

  DriverOptions options;
};

// "Main Menu" in the game menu, from the map, a town, the farm shop, the
// bouquets screen and a farm day, ends the game on the main menu with the
// program running; the saved game then comes back, each time.
TEST_F(ProgramRoadTest, TheGameMenuLeadsBackToTheMainMenuFromEveryScreenOfAGame) {
  GameDriver driver(options);
  ScriptedPlayer player(driver);
  for (const std::string screen :
       {"GlobalMapScreen", "TownScreen", "ShopScreenFarm", "BouquetsScreen", "GameScreen"}) {
    SCOPED_TRACE(screen);
    ASSERT_TRUE(reach(player, screen)) << where(driver, player);
    ASSERT_TRUE(player.open_game_menu()) << where(driver, player);
    ASSERT_TRUE(player.choose_main_menu()) << where(driver, player);
    ASSERT_TRUE(player.wait(30)) << where(driver, player);
    ASSERT_FALSE(driver.ended()) << where(driver, player);
    const std::vector<StackEntry> stack = driver.stack();
    ASSERT_EQ(stack.size(), 1u) << where(driver, player);
    EXPECT_EQ(stack[0].type, "orvan::velmora::MainMenuScreen");
    EXPECT_EQ(game(), nullptr) << "the main menu ended the game";
    EXPECT_FALSE(GameSession::instance()->end_game_requested());
    // Adventure, then the saved game continued.
    ASSERT_TRUE(player.play_until(
        [&] {
          return player.top_type() == "GlobalMapScreen" || player.top_type() == "TownScreen" ||
                 player.top_type() == "GameScreen";
        },
        40))
        << where(driver, player);
    ASSERT_NE(game(), nullptr);
  }
  EXPECT_EQ(player.exits(), 5);
  EXPECT_TRUE(driver.message_boxes().empty()) << where(driver, player);
}

// A click on the stats panel's portrait and experience bar, in a town and
// on a farm day, opens the level-up screen to browse the skills.
TEST_F(ProgramRoadTest, ThePortraitOpensTheLevelUpScreenToBrowse) {
  GameDriver driver(options);
  ScriptedPlayer player(driver);
  for (const std::string screen : {"TownScreen", "GameScreen"}) {
    SCOPED_TRACE(screen);
    ASSERT_TRUE(reach(player, screen)) << where(driver, player);
    auto* panel = find_control<ItemStatControl>(player.top()->control());
    ASSERT_NE(panel, nullptr);
    player.click(panel->view_button());
    ASSERT_EQ(player.top_type(), "LevelUpScreen") << where(driver, player);
    EXPECT_TRUE(player.top_as<LevelUpScreen>()->level_up().is_browsing());
    EXPECT_EQ(panel->level_up_screen(), player.top());
    if (screen == "TownScreen") {
      // The screen's one balloon comes at its first showing, here while
      // browsing at level 1: it explains the skills without announcing a
      // level that was not reached, so it serves the first level-up too.
      ASSERT_TRUE(player.wait(2));
      tandel::Tooltip* balloon = player.top_as<LevelUpScreen>()->balloon();
      ASSERT_NE(balloon, nullptr);
      auto* text = dynamic_cast<tandel::StaticText*>(balloon->content().get());
      ASSERT_NE(text, nullptr);
      EXPECT_EQ(game()->points(), 0);
      EXPECT_EQ(text->text().find(L"reached"), std::wstring::npos) << "the balloon announces a level-up";
      EXPECT_NE(text->text().find(L"skill"), std::wstring::npos);
    }
    // Closed as a person would (its first showing explains it in a balloon).
    EXPECT_TRUE(player.play_until([&] { return player.top_type() == screen; }, 40))
        << where(driver, player);
  }
}

// The level-up screen opens by itself during a burst of clicks on the
// field: it takes none of them while it fades in, nor the release of a
// press that began before it opened, and the skill it chose on opening
// stays chosen; once shown, the burst's next press chooses the skill
// pressed. In 3-D and 2-D mode.
TEST_F(ProgramRoadTest, ALevelUpThatOpensDuringABurstOfFieldClicksTakesNone) {
  for (const bool three_d : {true, false}) {
    std::pair<int, int> skill_at{-1, -1};
    LevelUpControl::SkillSelecter* opening_pick = nullptr;
    SCOPED_TRACE(three_d ? "3-D" : "2-D");
    DriverOptions mode = options;
    mode.user_files = {acceleration_option(three_d)};
    GameDriver driver(mode);
    ScriptedPlayer player(driver);
    ASSERT_TRUE(reach(player, "GameScreen")) << where(driver, player);
    const auto level_up = [&] { return player.top_as<LevelUpScreen>(); };
    const auto gain_level = [&] { game()->add_experience(game()->experience() + 1000); };
    // A place on the field away from the panels.
    const std::pair<int, int> field_at{400, 330};
    // The middle of a skill it did not choose by itself: a click there
    // would change the choice.
    const auto unchosen_skill = [&] {
      std::pair<int, int> middle{-1, -1};
      for (const auto& [name, offer] : level_up()->level_up().skills()) {
        LevelUpControl::SkillSelecter* selecter = level_up()->level_up().selecter(name);
        if (selecter == nullptr || !selecter->is_enabled() || selecter->is_selected()) continue;
        const math::Point2<int> at = selecter->absolute_position();
        middle = {at.x() + selecter->dimensions().width() / 2, at.y() + selecter->dimensions().height() / 2};
      }
      return middle;
    };
    // Runs until `done` once the screen is open; a burst clicks every other
    // tick where a skill it did not choose stands.
    const auto run_open = [&](const std::function<bool()>& done, bool burst) {
      bool opened = false;
      for (int i = 0; i < 200 && !(opened && done()); ++i) {
        if (!opened && level_up() != nullptr) {
          opened = true;
          opening_pick = level_up()->level_up().selected();
          if (burst) skill_at = unchosen_skill();
          driver.windows().InjectMouseMove(skill_at.first, skill_at.second);
        }
        if (burst && driver.tick() % 2 == 0) driver.windows().InjectClick(skill_at.first, skill_at.second);
        if (!driver.run_ticks(1)) return false;
      }
      return level_up() != nullptr;
    };
    const auto shown = [&] { return level_up()->takes_presses(); };

    gain_level();
    ASSERT_TRUE(player.play_until([&] { return level_up() != nullptr && level_up()->takes_presses(); }, 200))
        << where(driver, player);
    skill_at = unchosen_skill();
    ASSERT_GE(skill_at.first, 0) << "no skill to choose";
    ASSERT_TRUE(player.play_until([&] { return player.top_type() == "GameScreen"; }, 200))
        << where(driver, player);

    // Clicks every other tick until the screen is shown: none chose.
    driver.windows().InjectMouseMove(skill_at.first, skill_at.second);
    gain_level();
    ASSERT_TRUE(run_open(shown, true)) << where(driver, player);
    keep_frame(driver, three_d ? "level_up_after_burst_3d" : "level_up_after_burst_2d");
    ASSERT_NE(opening_pick, nullptr);
    ASSERT_GE(skill_at.first, 0) << "no other skill to choose";
    EXPECT_EQ(level_up()->level_up().selected(), opening_pick) << "a click of the burst chose a skill unseen";
    // Shown, it takes the burst's next press.
    const uint64_t shown_at = driver.tick();
    ASSERT_TRUE(run_open([&] { return driver.tick() >= shown_at + 3; }, true)) << where(driver, player);
    LevelUpControl::SkillSelecter* chosen = level_up()->level_up().selected();
    ASSERT_NE(chosen, nullptr);
    EXPECT_TRUE(chosen->contains({skill_at.first, skill_at.second})) << "a press on the shown screen was lost";
    ASSERT_TRUE(player.play_until([&] { return player.top_type() == "GameScreen"; }, 200))
        << where(driver, player);

    // A press that began on the field before the screen opened and is let
    // go over a skill once it is shown.
    driver.windows().InjectMouseMove(field_at.first, field_at.second);
    driver.windows().InjectMouseButton(platform::MouseButton::Left, true);
    ASSERT_TRUE(driver.run_ticks(1));
    gain_level();
    ASSERT_TRUE(run_open(shown, false)) << where(driver, player);
    ASSERT_FALSE(level_up()->level_up().is_browsing());
    EXPECT_TRUE(level_up()->takes_presses());
    driver.windows().InjectMouseButton(platform::MouseButton::Left, false);
    ASSERT_TRUE(driver.run_ticks(1));
    EXPECT_EQ(level_up()->level_up().selected(), opening_pick) << "the release of an older press chose a skill";
  }
}

// The farm shop's stats panel blinks its quest glyph while the log has news.
TEST_F(ProgramRoadTest, TheFarmShopsQuestGlyphBlinksWhileTheLogHasNews) {
  GameDriver driver(options);
  ScriptedPlayer player(driver);
  ASSERT_TRUE(reach(player, "ShopScreenFarm")) << where(driver, player);
  ItemStatControl& panel = player.top_as<ShopScreenFarm>()->shop_view().stats_panel();
  // The town's talk added the quest to the log; it stays news until read.
  game()->quest_log().set_updated(true);
  std::vector<std::wstring> labels;
  for (int i = 0; i < 30; ++i) {
    ASSERT_TRUE(player.wait(1));
    if (labels.empty() || labels.back() != panel.quest_label())
      labels.push_back(panel.quest_label());
  }
  EXPECT_GE(labels.size(), 3u) << "q, w, q: the glyph blinks";
}

// The number after "day " in a text, any case; -1 when there is none.
int day_in(const std::wstring& text) {
  std::wstring lower = text;
  for (wchar_t& c : lower) c = static_cast<wchar_t>(std::towlower(c));
  const size_t at = lower.find(L"day ");
  if (at == std::wstring::npos) return -1;
  const std::wstring digits = lower.substr(at + 4);
  return !digits.empty() && std::iswdigit(digits[0]) ? std::stoi(digits) : -1;
}

// One saved game, one day: the stats panel, the save list and the load
// list (each slot's day and the Autosave's beside its button) show the same
// number, before the first farm day, on it, under the day-end scroll and in
// the town after it, where the player is on the day the scroll went on to;
// in 3-D and 2-D mode.
TEST_F(ProgramRoadTest, TheStatsPanelAndTheSavedGamesListsShowOneDay) {
  for (const bool three_d : {true, false}) {
    SCOPED_TRACE(three_d ? "3-D" : "2-D");
    DriverOptions mode = options;
    mode.user_files = {acceleration_option(three_d)};
    GameDriver driver(mode);
    PlayerGoals goals;
    goals.farm_ticks = 300;
    ScriptedPlayer player(driver, goals);
    struct Moment {
      const char* where;
      int days_started;
      int days_ended;
      const char* screen;
      int day;
    };
    const Moment moments[] = {{"the shop before the first farm day", 0, 0, "ShopScreenFarm", 1},
                              {"the first farm day", 1, 0, "GameScreen", 1},
                              {"the town after it", 1, 1, "TownScreen", 2}};
    int slot = 0;
    for (const Moment& moment : moments) {
      SCOPED_TRACE(moment.where);
      if (moment.days_ended == 1) {
        // The day-end scroll names the day the player goes on to.
        ASSERT_TRUE(player.play_until([&] { return player.top_type() == "ContinueDayScreen"; }, 3000))
            << where(driver, player);
        ASSERT_TRUE(player.wait(30));
        EXPECT_EQ(day_in(player.top_as<ContinueDayScreen>()->close_button().text()), moment.day);
        // The panel under it and the game saved as the day ended tell that day too.
        const auto& stack = GameSession::instance()->app()->farm_screen_system().stack();
        ASSERT_GE(stack.size(), 2u);
        auto* farm_day = dynamic_cast<GameScreen*>(stack[stack.size() - 2]);
        ASSERT_NE(farm_day, nullptr);
        auto* farm_panel = find_control<ItemStatControl>(farm_day->control());
        ASSERT_NE(farm_panel, nullptr);
        EXPECT_EQ(day_in(L"day " + farm_panel->day_text()), moment.day) << "the panel under the scroll";
        SaveSlotInfo autosave;
        ASSERT_TRUE(GameSession::instance()->saved_slots()->describe_autosave(ProfileGames::adventure, autosave));
        EXPECT_EQ(autosave.day, moment.day) << "the game saved as the day ended";
        keep_frame(driver, three_d ? "day_end_scroll_3d" : "day_end_scroll_2d");
      }
      ASSERT_TRUE(player.play_until(
          [&] {
            return player.deeds().days_started == moment.days_started &&
                   player.deeds().days_ended == moment.days_ended && player.top_type() == moment.screen;
          },
          3000))
          << where(driver, player);
      auto* panel = find_control<ItemStatControl>(player.top()->control());
      ASSERT_NE(panel, nullptr);
      ASSERT_TRUE(player.wait(2));
      EXPECT_EQ(day_in(L"day " + panel->day_text()), moment.day);

      ++slot;
      // Only the slot lists show when each game was saved.
      driver.frames_show_outside("the time each game was saved", [&] {
        for (const StackEntry& entry : driver.stack())
          if (entry.type.ends_with("::SaveGameScreen") || entry.type.ends_with("::LoadGameScreen")) return true;
        return false;
      });
      ASSERT_TRUE(player.open_game_menu()) << where(driver, player);
      player.click(player.top_as<GameMenuScreen>()->save(), 20);
      ASSERT_NE(player.top_as<SaveGameScreen>(), nullptr) << where(driver, player);
      player.click(*player.top_as<SaveGameScreen>()->slot_buttons()[static_cast<size_t>(slot)], 20);
      // The menu closes with the saved message; the menu again for both lists.
      ASSERT_TRUE(player.play_until([&] { return player.top_type() == moment.screen; }, 20))
          << where(driver, player);
      ASSERT_TRUE(player.open_game_menu()) << where(driver, player);
      player.click(player.top_as<GameMenuScreen>()->save(), 20);
      auto* save = player.top_as<SaveGameScreen>();
      ASSERT_NE(save, nullptr) << where(driver, player);
      EXPECT_EQ(day_in(save->slot_texts()[static_cast<size_t>(slot)]->spot().text()), moment.day);
      player.key(platform::vk::Escape, 20);
      ASSERT_NE(player.top_as<GameMenuScreen>(), nullptr) << where(driver, player);
      player.click(player.top_as<GameMenuScreen>()->load(), 20);
      auto* load = player.top_as<LoadGameScreen>();
      ASSERT_NE(load, nullptr) << where(driver, player);
      // The Autosave row stands first, its day beside it as a slot's.
      ASSERT_FALSE(load->slot_loads().empty());
      ASSERT_EQ(load->slot_loads()[0], 0);
      EXPECT_EQ(day_in(load->slot_texts()[0]->spot().text()), moment.day) << "the Autosave row";
      bool listed = false;
      for (size_t i = 0; i < load->slot_buttons().size(); ++i) {
        if (load->slot_buttons()[i]->text().rfind(std::to_wstring(slot + 1) + L".", 0) != 0) continue;
        listed = true;
        EXPECT_EQ(day_in(load->slot_texts()[i]->spot().text()), moment.day);
      }
      EXPECT_TRUE(listed) << "slot " << slot << " in the load list";
      keep_frame(driver, std::string("day_load_list_") + (three_d ? "3d_" : "2d_") + std::to_string(slot));
      player.key(platform::vk::Escape, 20);
      player.key(platform::vk::Escape, 20);
      ASSERT_EQ(player.top_type(), moment.screen) << where(driver, player);
      driver.frames_show_outside("", {});
    }
  }
}

// The shop's storage item of that kind; null when the view has none.
template <typename Item>
Item* shop_item(ShopViewControl& view) {
  for (const auto& item : view.items())
    if (auto* found = dynamic_cast<Item*>(item.get())) return found;
  return nullptr;
}

// Buys through the shop's own buttons: the storage's buy panel under its
// preview, then the buy popup's button. False when a button is missing.
bool buy_on_panel(ScriptedPlayer& player, ShopViewControl& view, const std::string& buy_node) {
  const std::wstring label = tandel::Skin::instance()->text("root/button/" + buy_node + "/@label");
  auto* button = dynamic_cast<tandel::StringButton*>(find_control(view, [&](tandel::Control& c) {
    auto* b = dynamic_cast<tandel::StringButton*>(&c);
    return b != nullptr && b->text() == label;
  }));
  if (button == nullptr) return false;
  player.click(*button, 20);
  auto* popup = view.popup() != nullptr && view.is_popup_open()
                    ? dynamic_cast<BuyShopItemControl*>(view.popup()->content().get())
                    : nullptr;
  if (popup == nullptr) return false;
  player.click(popup->buy_button(), 20);
  return true;
}

// The bigger box is on offer in the shop before farm day 2 and the bigger
// barrel before farm day 3, as the data promise, and each is bought there
// with the shop's buttons.
TEST_F(ProgramRoadTest, TheShopOffersTheBoxBeforeDayTwoAndTheBarrelBeforeDayThree) {
  // The buys are drawn by areas as they would be from scratch; every tenth
  // update, as the road is long.
  GameDriver driver(redraw_checked(options, 10));
  PlayerGoals goals;
  goals.farm_ticks = 300;
  ScriptedPlayer player(driver, goals);
  struct Visit {
    int days_played;
    bool box;
    bool barrel;
  };
  for (const Visit visit : {Visit{0, false, false}, Visit{1, true, false}, Visit{2, false, true}}) {
    SCOPED_TRACE("the shop before farm day " + std::to_string(visit.days_played + 1));
    ASSERT_TRUE(player.play_until(
        [&] { return player.deeds().days_ended == visit.days_played && player.top_type() == "ShopScreenFarm"; },
        3000))
        << where(driver, player);
    // The shop's hints (the new box's among them) are read and closed first.
    for (int i = 0; i < 20; ++i) {
      ASSERT_TRUE(player.wait(10));
      if (player.top_type() != "TutorialScreen") break;
      ASSERT_TRUE(player.act()) << where(driver, player);
    }
    ASSERT_EQ(player.top_type(), "ShopScreenFarm") << where(driver, player);
    ShopViewControl& view = player.top_as<ShopScreenFarm>()->shop_view();
    auto* box = shop_item<ProductStorageShopItem>(view);
    auto* barrel = shop_item<WaterStorageShopItem>(view);
    ASSERT_NE(box, nullptr);
    ASSERT_NE(barrel, nullptr);
    // Once offered, the box stays on offer while bigger ones are left.
    if (visit.days_played < 2) {
      EXPECT_EQ(box->has_preview(), visit.box);
    }
    EXPECT_EQ(barrel->has_preview(), visit.barrel);
    Farm& farm = view.farm();
    game()->set_money(5000);
    ASSERT_TRUE(player.wait(3));
    // Each popup shows the storage bought as the farm will show it, not its gauge.
    const auto shows_next_picture = [&](StorageShopItem& item, LevelStorage& store) {
      const std::string& next = store.level(store.installed_count()).object;
      Quib::Image* picture = farm.has_dynamic_obstacle(next) ? farm.dynamic_obstacle(next)->image() : nullptr;
      return picture != nullptr && item.image() != nullptr && item.image()->GetWidth() == picture->GetWidth() &&
             item.image()->GetHeight() == picture->GetHeight();
    };
    if (visit.box) {
      EXPECT_TRUE(shows_next_picture(*box, farm.product_storage()));
      const int boxes = farm.product_storage().box_count();
      ASSERT_TRUE(buy_on_panel(player, view, "buy_box")) << where(driver, player);
      EXPECT_EQ(farm.product_storage().box_count(), boxes + 1) << where(driver, player);
    }
    if (visit.barrel) {
      EXPECT_TRUE(shows_next_picture(*barrel, farm.water_storage()));
      const int barrels = farm.water_storage().barrel_count();
      ASSERT_TRUE(buy_on_panel(player, view, "buy_barrel")) << where(driver, player);
      EXPECT_EQ(farm.water_storage().barrel_count(), barrels + 1) << where(driver, player);
    }
  }
}

// A first day whose rest the player lets run out at once, from several
// moments: a bloom that opens meanwhile shows its hint while its plant
// stands on the field, and the day ends.
TEST_F(ProgramRoadTest, ADayLetRunOutShowsItsBloomsHintWhileThePlantStands) {
  options.wait_for_loading = true;
  for (const uint64_t farm_ticks : {100u, 300u}) {
    SCOPED_TRACE("the rest run out after " + std::to_string(farm_ticks) + " ticks");
    GameDriver driver(options);
    PlayerGoals goals;
    goals.farm_ticks = farm_ticks;
    ScriptedPlayer player(driver, goals);
    int bloom_hints = 0;
    ASSERT_TRUE(player.play_until(
        [&] {
          if (auto* hint = player.top_as<TutorialScreen>(); hint != nullptr && hint->hint() == "flower") {
            ++bloom_hints;
            Vegetation* plant = game() ? game()->hint_vegetation() : nullptr;
            const bool stands = plant != nullptr && plant->ridge() != nullptr &&
                                plant->ridge()->vegetation().get() == plant;
            EXPECT_TRUE(stands) << where(driver, player);
            if (!stands) return true;
          }
          return player.deeds().days_ended == 1;
        },
        600))
        << where(driver, player);
    EXPECT_EQ(player.deeds().days_ended, 1) << where(driver, player);
    EXPECT_GT(bloom_hints, 0);
  }
}

// What the loop presented while the pointer rested outside the window for
// ten seconds, after a moment for the screen on top to settle, and how many
// seconds.
struct StillPresents {
  int presents = 0;
  int seconds = 0;
};

StillPresents rest(GameDriver& driver, ScriptedPlayer& player) {
  driver.leave_at(driver.tick() + 1);
  (void)player.wait(40);
  App& app = driver.app();
  const int frames = app.drawCount.load();
  const uint32_t start = app.TimeGetTime();
  (void)player.wait(300);
  return {app.drawCount.load() - frames, static_cast<int>((app.TimeGetTime() - start + 999) / 1000)};
}

// After three farm days of a campaign, the well bought and every bed
// planted, the screens a player rests on present about once a second while
// nothing moves on them: the town, the map once its sparkles have had their
// run, the quest log over the farm shop, the shop once the log's news is
// read, the game menu over it, the bouquets screen and the warning of a box
// almost full over the shop.
TEST_F(ProgramRoadTest, StillScreensOfTheThirdDayPresentAboutOnceASecond) {
  // Each step waits for the loading work: the same days on a loaded machine.
  options.wait_for_loading = true;
  GameDriver driver(options);
  ScriptedPlayer player(driver, PlayerGoals::fast_campaign());
  ASSERT_TRUE(player.play_until(
      [&] { return player.deeds().days_ended == 3 && player.top_type() == "ShopScreenFarm"; }, 20000))
      << where(driver, player);
  const auto read_hints = [&] {
    for (int i = 0; i < 20 && player.top_type() == "TutorialScreen"; ++i) {
      ASSERT_TRUE(player.act()) << where(driver, player);
      ASSERT_TRUE(player.wait(10));
    }
  };
  ASSERT_TRUE(player.wait(10));
  read_hints();
  ASSERT_EQ(player.top_type(), "ShopScreenFarm") << where(driver, player);
  auto* shop = player.top_as<ShopScreenFarm>();
  ASSERT_TRUE(shop->shop_view().farm().has_well()) << "the campaign's well is bought";
  const auto seeds_offered = [&] {
    const std::shared_ptr<ShopPanel>& seeds = shop->shop_view().ridges_item()->vegetation_panel();
    return seeds != nullptr && seeds->is_visible();
  };
  ASSERT_FALSE(seeds_offered()) << "every bed is planted: no seed offer shows";
  const auto expect_still = [&](const std::string& screen) {
    ASSERT_EQ(player.top_type(), screen) << where(driver, player);
    const StillPresents still = rest(driver, player);
    EXPECT_LE(still.presents, still.seconds + 1) << screen << ", still for " << still.seconds << " s";
  };
  // The town, and the map from it as a player comes there on a new day.
  player.click(shop->to_town_button(), 60);
  expect_still("TownScreen");
  player.click(player.top_as<TownScreen>()->to_global_map(), 60);
  ASSERT_EQ(player.top_type(), "GlobalMapScreen") << where(driver, player);
  auto* map = player.top_as<GlobalMapScreen>();
  // The sparkles over the open towns have their run.
  for (int i = 0; i < 40 && map->particles().manager().has_emitters(); ++i) ASSERT_TRUE(player.wait(10));
  expect_still("GlobalMapScreen");
  // Back through the village to its farm's shop.
  int village = 0;
  while (village < static_cast<int>(map->towns().size()) &&
         make_location_name(village + 1) != game()->current_location())
    ++village;
  ASSERT_LT(village, static_cast<int>(map->towns().size())) << where(driver, player);
  player.click(*map->towns()[static_cast<size_t>(village)]->button, 60);
  read_hints();
  ASSERT_TRUE(player.play_until([&] { return player.top_type() == "TownScreen"; }, 20)) << where(driver, player);
  player.click(player.top_as<TownScreen>()->shop_screen_farm(), 60);
  read_hints();
  ASSERT_EQ(player.top_type(), "ShopScreenFarm") << where(driver, player);
  shop = player.top_as<ShopScreenFarm>();
  // The quest glyph blinks while the log has news: it is read first.
  player.click(shop->shop_view().stats_panel().quest_button(), 20);
  expect_still("QuestScreen");
  player.key(platform::vk::Escape, 20);
  ASSERT_FALSE(game()->quest_log().is_updated());
  expect_still("ShopScreenFarm");
  ASSERT_TRUE(player.open_game_menu()) << where(driver, player);
  expect_still("GameMenuScreen");
  player.key(platform::vk::Escape, 20);
  ASSERT_EQ(player.top_type(), "ShopScreenFarm") << where(driver, player);
  shop->shop_view().show_bouquets_screen();
  ASSERT_TRUE(player.wait(20));
  read_hints();
  expect_still("BouquetsScreen");
  player.key(platform::vk::Escape, 20);
  ASSERT_TRUE(player.play_until([&] { return player.top_type() == "ShopScreenFarm"; }, 20))
      << where(driver, player);
  // The box almost full: "Start the Day" asks first.
  Farm& farm = shop->shop_view().farm();
  for (int i = 0; !shop->is_storage_low() && i < farm.product_capacity(); ++i) {
    auto product = std::make_shared<Product>();
    product->set_name("daisy");
    game()->add_item(product);
  }
  player.click(shop->start_day_button(), 20);
  expect_still("MessageScreen");
}

// Bouquets tied on the bouquets screen count for the profile's Bouquet master
// medal: its bronze comes with the data's first threshold, announced there.
TEST_F(ProgramRoadTest, TiedBouquetsWinTheBouquetMastersBronze) {
  // The bouquets, the medal won and its announcement drawn by areas as
  // from scratch, after every update.
  GameDriver driver(redraw_checked(options));
  ScriptedPlayer player(driver);
  ASSERT_TRUE(reach(player, "ShopScreenFarm")) << where(driver, player);
  MedalPtr medal = find_medal(GameSession::instance()->user()->medals(), "bouqet_medal");
  ASSERT_NE(medal, nullptr);
  ASSERT_EQ(medal->level(), 0);
  // Flowers to spare for every order of the first farm.
  for (const char* flower : {"daisy", "tulip"})
    for (int i = 0; i < 20; ++i) {
      auto product = std::make_shared<Product>();
      product->set_name(flower);
      game()->add_item(product);
    }
  player.top_as<ShopScreenFarm>()->shop_view().show_bouquets_screen();
  ASSERT_TRUE(player.play_until([&] { return player.top_type() == "BouquetsScreen"; }, 40))
      << where(driver, player);
  ASSERT_TRUE(player.play_until([&] { return medal->level() >= 1; }, 400)) << where(driver, player);
  EXPECT_EQ(player.top_type(), "GainMedalScreen") << where(driver, player);
  EXPECT_EQ(dynamic_cast<CountingMedal&>(*medal).count(), 0) << "counting starts again for silver";
}

// A plant left unwatered on the first farm is saved once, with the hint
// that says why; the weapon's cursor is the attack cursor on the field.
TEST_F(ProgramRoadTest, TheFirstPlantAboutToRunDryIsRescuedWithItsHint) {
  GameDriver driver(options);
  ScriptedPlayer player(driver);
  ASSERT_TRUE(reach(player, "GameScreen")) << where(driver, player);
  ASSERT_NE(game()->weapon(), nullptr);
  CursorManager* cursors = GameSession::instance()->app()->cursor_manager().kinds();
  ASSERT_NE(cursors, nullptr);
  EXPECT_EQ(cursors->attack_cursor_name(), game()->weapon()->cursor());
  EXPECT_FALSE(cursors->attack_cursor_name().empty());
  const User& user = *GameSession::instance()->user();
  ASSERT_FALSE(user.has_shown_hint("first_vegetation_dead"));
  // The player keeps the pests off and picks blooms but, once the watering
  // hint has been followed, never waters again.
  bool hinted = false;
  Vegetation* rescued = nullptr;
  for (int i = 0; i < 6000 && !hinted; ++i) {
    if (auto* hint = player.top_as<TutorialScreen>();
        hint != nullptr && hint->hint() == "first_vegetation_dead") {
      hinted = true;
      break;
    }
    auto* day = player.top_as<GameScreen>();
    if (day == nullptr || !user.has_shown_hint("water")) {
      ASSERT_TRUE(player.act()) << where(driver, player);
      continue;
    }
    bool hit = false;
    for (const auto& bug : day->farm().bugs()) {
      if (bug == nullptr || bug->is_dead() || bug->is_gone() || bug->is_leaving()) continue;
      player.click_point(static_cast<int>(bug->position().x()),
                         static_cast<int>(bug->position().y()), 2);
      hit = true;
      break;
    }
    if (!hit) {
      ASSERT_TRUE(player.wait(3)) << where(driver, player);
    }
  }
  ASSERT_TRUE(hinted) << where(driver, player);
  EXPECT_TRUE(user.has_shown_hint("first_vegetation_dead"));
  // The plant it points at still stands, watered.
  GameScreen* day = nullptr;
  ASSERT_TRUE(player.play_until([&] { return (day = player.top_as<GameScreen>()) != nullptr; }, 40))
      << where(driver, player);
  for (const auto& ridge : day->farm().ridges())
    if (auto* plant = dynamic_cast<Vegetation*>(ridge->vegetation().get());
        plant != nullptr && !plant->is_thirsty())
      rescued = plant;
  EXPECT_NE(rescued, nullptr) << "a watered plant stands on the farm";
}

// Clicks that do not hurt a creature (the farm's hand work switched off)
// are given up after a few, tried again now and then: the player's time
// goes mostly elsewhere.
TEST_F(ProgramRoadTest, TheScriptedPlayerLeavesACreatureItsClicksDoNotHurt) {
  GameDriver driver(options);
  ScriptedPlayer player(driver);
  ASSERT_TRUE(player.play_until(
      [&] { return player.top_type() == "GameScreen" && player.deeds().bugs_seen > 0; }, 2000))
      << where(driver, player);
  Farm& farm = player.top_as<GameScreen>()->farm();
  farm.set_manual_work_enabled(false);
  const FarmDeeds before = player.deeds();
  std::vector<std::weak_ptr<Bug>> seen;
  for (int i = 0; i < 300; ++i) {
    for (const std::shared_ptr<Bug>& bug : farm.bugs())
      if (std::none_of(seen.begin(), seen.end(), [&](const std::weak_ptr<Bug>& s) { return s.lock() == bug; }))
        seen.push_back(bug);
    ASSERT_TRUE(player.act()) << where(driver, player);
  }
  ASSERT_FALSE(seen.empty());
  const int clicks = player.deeds().bug_clicks - before.bug_clicks;
  EXPECT_GT(clicks, 0);
  EXPECT_LE(clicks * 5, 300) << clicks << " clicks at " << seen.size() << " creatures";
  EXPECT_EQ(player.deeds().bug_hits, before.bug_hits);
}

// Play itself raises a special skill: once bugs of one kind are killed, or
// blooms of one plant kind gathered, as often as the skills ask (some days
// into the game), the game screen shows the skill-up's panel.
TEST_F(ProgramRoadTest, PlayShowsASpecialSkillUp) {
  // Each step waits for the loading work, so a loaded machine plays the same days.
  options.wait_for_loading = true;
  GameDriver driver(options);
  ScriptedPlayer player(driver, PlayerGoals::fast_campaign());
  const auto shown = [&] {
    auto* day = player.top_as<GameScreen>();
    return day != nullptr && day->skill_notice_count() > 0;
  };
  ASSERT_TRUE(player.play_until(shown, 20000)) << where(driver, player);
  // The panel stands on the day's screen and names the skill that grew.
  auto* panel = find_control<SkillUpControl>(player.top()->control());
  ASSERT_NE(panel, nullptr);
  EXPECT_FALSE(panel->sentence().empty());
  EXPECT_GT(panel->after(), panel->before());
  EXPECT_GT(player.days().size(), 0u) << "the counts run on over the days";
  std::vector<std::string> special;
  for (const auto& [key, factor] : game()->skills().factors())
    if (key.rfind("attack_specific_", 0) == 0 || key.rfind("new_product_specific_", 0) == 0)
      special.push_back(key);
  EXPECT_FALSE(special.empty()) << "a special skill raised";
}

}  // namespace
}  // namespace orvan::velmora::testing
