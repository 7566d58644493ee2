// Pictures of the game as a player sees it, on the game's own data: the road
// of the first location from the logos to the day's end, the first bouquet
// lesson, a town and a farm of every location, the map, the trophy room, the
// credits, the high scores, the story pages, and one frame of the real
// program in a live window. The PNGs
// land in <build>/game/testing/screenshots, to be looked at.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "framework/imagelib_png/png_image.h"
#include "game/app/app.h"
#include "game/app/farm_screen_system.h"
#include "game/app/game_main.h"
#include "game/app/resource_manager.h"
#include "game/economy/ridges_shop_item.h"
#include "game/economy/shop_ridge_node.h"
#include "game/economy/medal.h"
#include "game/objects/product.h"
#include "game/objects/vegetation.h"
#include "game/screens/bouquets_screen.h"
#include "game/screens/comics_screen.h"
#include "game/screens/credits_screen.h"
#include "game/screens/continue_day_screen.h"
#include "game/screens/farm_shop_screen.h"
#include "game/screens/front_end_test_support.h"
#include "game/screens/game_menu_screen.h"
#include "game/screens/game_screen.h"
#include "game/screens/global_map_screen.h"
#include "game/screens/high_scores_screen.h"
#include "game/screens/main_menu_screen.h"
#include "game/screens/message_screen.h"
#include "game/screens/shop_view_control.h"
#include "game/screens/town_screen.h"
#include "game/screens/tutorial_screen.h"
#include "game/testing/game_driver.h"
#include "game/testing/program_entry.h"
#include "game/testing/scripted_player.h"
#include "game/world/farm.h"
#include "game/world/game.h"
#include "game/world/game_session.h"
#include "game/world/ridge.h"
#include "game/world/user.h"
#include "platform/testing/xvfb_display.h"
#include "platform/virtual_keys.h"
#include "tandel/skin/skin.h"
#include "tandel/spots/animation_spot.h"
#include "tandel/spots/text_spot.h"
#include "tandel/widgets/image_push_button.h"
#include "tandel/widgets/string_button.h"

namespace orvan::velmora::testing {
namespace {

std::filesystem::path shot_folder() {
  const std::filesystem::path folder(VELMORA_SCREENSHOT_DIR);
  std::filesystem::create_directories(folder);
  return folder;
}

// Writes the last frame as <name>.png; false when there is none or it is
// one flat colour.
bool shoot(const GameDriver& game, const std::string& name) {
  std::vector<uint32_t> pixels = game.frame();
  if (pixels.empty()) return false;
  std::set<uint32_t> colours;
  for (uint32_t& p : pixels) {
    if (colours.size() < 64) colours.insert(p & 0x00FFFFFFu);
    p |= 0xFF000000u;
  }
  (void)Quib::WritePngFile((shot_folder() / (name + ".png")).string(), pixels.data(), game.frame_width(),
                           game.frame_height());
  return colours.size() >= 64;
}

std::shared_ptr<Game> game() {
  GameSession* session = GameSession::instance();
  return session != nullptr ? session->game() : nullptr;
}

class ScreenshotsTest : public ::testing::Test {
 protected:
  ScreenshotsTest() { entry_parts() = program_entry_parts(); }
  ~ScreenshotsTest() override { entry_parts() = EntryParts(); }

  template <typename S>
  static S* top() {
    GameSession* session = GameSession::instance();
    if (session == nullptr || session->app() == nullptr) return nullptr;
    return dynamic_cast<S*>(session->app()->farm_screen_system().top_screen());
  }
};

// Logo, loading, profile, menu, new game, map, town, dialogue, shop, farm
// day, hints and the day's end, in the order a new player meets them.
TEST_F(ScreenshotsTest, TheRoadOfTheFirstLocation) {
  DriverOptions options;
  options.data = project_data();
  // The loading screens' work is waited for, so a loaded machine sees the same ticks.
  options.wait_for_loading = true;
  GameDriver driver(options);
  ScriptedPlayer player(driver);
  std::set<std::string> shot;
  std::vector<std::string> flat;
  int number = 0;
  const auto take = [&](const std::string& name) {
    char prefix[24];
    std::snprintf(prefix, sizeof prefix, "road_%02d_", number++);
    if (!shoot(driver, prefix + name)) flat.push_back(name);
  };
  const auto done = [&] { return player.deeds().days_ended > 0 && player.top_type() != "ContinueDayScreen"; };
  for (int i = 0; i < 3000 && !done(); ++i) {
    std::string type = player.top_type();
    if (auto* hint = player.top_as<TutorialScreen>()) type += "_" + hint->hint();
    if (!type.empty() && shot.insert(type).second) {
      // Fades and pushes take a few ticks.
      ASSERT_TRUE(player.wait(type == "LogoScreen" ? 40 : 16));
      take(type);
      if (type == "GameScreen") {
        ASSERT_TRUE(player.wait(400));
        take("GameScreen_later");
      }
    }
    ASSERT_TRUE(player.act()) << player.last_action();
  }
  EXPECT_TRUE(done()) << player.top_type() << " after " << player.last_action();
  for (const char* screen : {"LogoScreen", "NewUserScreen", "MainMenuScreen", "SelectDifficultScreen",
                             "GlobalMapScreen", "TownScreen", "QuestDialogScreen", "ShopScreenFarm",
                             "GameScreen", "ContinueDayScreen"})
    EXPECT_TRUE(shot.count(screen)) << screen;
  EXPECT_TRUE(flat.empty()) << flat.front();
}

// The first bouquets screen of a new player, hints on: each hint of the
// bouquet lesson as it comes, then the screen with the lesson's balloon.
class ScreenshotsInModeTest : public ScreenshotsTest, public ::testing::WithParamInterface<bool> {
 protected:
  static std::string suffix() { return GetParam() ? "" : "_2d"; }
};

TEST_P(ScreenshotsInModeTest, TheFirstBouquetLesson) {
  DriverOptions options;
  options.data = project_data_menu_first();
  options.user_files = {acceleration_option(GetParam())};
  GameDriver driver(options);
  ASSERT_EQ(driver.app().Is3DMode(), GetParam());
  ScriptedPlayer player(driver);
  ASSERT_TRUE(player.play_until([&] { return player.top_type() == "ShopScreenFarm"; }, 3000))
      << player.last_action();
  ASSERT_TRUE(player.wait(20));
  driver.at(driver.tick() + 1, [] {
    if (auto* shop = top<ShopScreenFarm>()) shop->shop_view().show_bouquets_screen();
  });
  int number = 0;
  std::string last;
  bool lesson = false;
  for (int i = 0; i < 20 && !lesson; ++i) {
    ASSERT_TRUE(player.wait(20));
    std::string type = player.top_type();
    if (auto* hint = player.top_as<TutorialScreen>()) type += "_" + hint->hint();
    if (type != last) {
      char name[64];
      std::snprintf(name, sizeof name, "bouquet_lesson_%02d_%s", number++, type.c_str());
      EXPECT_TRUE(shoot(driver, name + suffix())) << name;
      last = type;
    }
    if (player.top_as<TutorialScreen>() != nullptr) {
      ASSERT_TRUE(player.act()) << player.last_action();
    } else {
      lesson = player.top_as<BouquetsScreen>() != nullptr;
    }
  }
  EXPECT_TRUE(lesson) << player.top_type();
}

INSTANTIATE_TEST_SUITE_P(Modes, ScreenshotsInModeTest, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "ThreeD" : "TwoD"; });

// A town, its farm shop and its farm in a day of every location, and the map
// with every town open.
TEST_F(ScreenshotsTest, ATownAndAFarmOfEveryLocation) {
  DriverOptions options;
  options.data = project_data_menu_first();
  GameDriver driver(options);
  ScriptedPlayer player(driver);
  ASSERT_TRUE(player.play_until([&] { return player.top_type() == "GlobalMapScreen"; }, 80)) << player.last_action();
  ASSERT_NE(game(), nullptr);
  game()->hint_queue().set_enabled(false);
  // Every plant that grows somewhere, at its later stages.
  const std::vector<std::string> plants = {"daisy_4", "tulip_3", "bellflower_4", "sunflower_3", "rose_4",
                                           "daisy_2", "tulip_4", "bellflower_2"};
  for (int n = 1; n <= 5; ++n) {
    const std::string location = make_location_name(n);
    SCOPED_TRACE(location);
    driver.at(driver.tick() + 1, [&] {
      game()->enable_town(location);
      game()->enable_farm(location);
      game()->set_money(5000);
      if (auto* map = top<GlobalMapScreen>()) map->refresh_locations();
    });
    ASSERT_TRUE(player.wait(5));
    // The town's button on the map (a story page may come first, or over the town).
    for (int i = 0; i < 12 && top<TownScreen>() == nullptr; ++i) {
      if (top<ComicsScreen>() != nullptr) {
        ASSERT_TRUE(player.wait(20));
        if (game()->has_mark(location + "_comix")) {
          EXPECT_TRUE(shoot(driver, location + "_story"));
        }
        player.key(platform::vk::Escape, 20);
      } else if (auto* map = top<GlobalMapScreen>()) {
        ASSERT_GE(map->towns().size(), static_cast<size_t>(n));
        player.click(*map->towns()[static_cast<size_t>(n - 1)]->button, 40);
      } else {
        ASSERT_TRUE(player.wait(20));
      }
    }
    TownScreen* town = top<TownScreen>();
    ASSERT_NE(town, nullptr) << player.top_type();
    ASSERT_TRUE(player.wait(20));
    EXPECT_TRUE(shoot(driver, location + "_town"));

    // The farm, planted, with its well.
    std::shared_ptr<Farm> farm = game()->farm(location);
    ASSERT_NE(farm, nullptr);
    while (!farm->uninstalled_ridges().empty()) farm->install_ridge(farm->uninstalled_ridges().front());
    for (const std::string& name : plants) {
      auto plant = std::make_shared<Vegetation>();
      plant->set_name(name);
      game()->add_item(plant);
      if (!farm->add_vegetation(plant)) game()->take_items(*plant, 1);
    }
    game()->set_mark("first_vegetation");
    // The offers of a few days in: plants for sale, bigger boxes and barrels.
    for (const char* mark : {"shop_ridges", "shop_vegetation", "shop_box", "shop_barrel"}) game()->set_mark(mark);
    farm->add_well();
    if (n >= 3) farm->add_owl();
    ASSERT_TRUE(town->shop_screen_farm().is_enabled());
    player.click(town->shop_screen_farm(), 30);
    auto* shop = top<ShopScreenFarm>();
    ASSERT_NE(shop, nullptr) << player.top_type();
    EXPECT_TRUE(shoot(driver, location + "_shop"));
    if (n == 1) {
      // A planted bed under the pointer offers its plant for sale.
      RidgesShopItem* ridges = shop->shop_view().ridges_item();
      ASSERT_NE(ridges, nullptr);
      const math::Point2<int> origin = shop->shop_view().absolute_position();
      math::Point2<int> bed(0, 0);
      for (const auto& node : ridges->nodes())
        if (node->installed() && node->ridge() != nullptr && node->ridge()->vegetation() != nullptr) {
          bed = math::Point2<int>(origin.x() + node->anchor().x(), origin.y() + node->anchor().y());
          break;
        }
      driver.move_at(driver.tick() + 1, bed.x(), bed.y());
      ASSERT_TRUE(player.wait(30));
      EXPECT_TRUE(shoot(driver, location + "_shop_sell"));
      // Its popup asks before the plant goes.
      player.click_point(bed.x(), bed.y(), 40);
      EXPECT_TRUE(shoot(driver, location + "_shop_sell_popup"));
      player.key(platform::vk::Escape, 30);
    }
    // The flower box's bouquets screen with a basket of the day's flowers.
    for (const char* flower : {"daisy", "tulip", "bellflower", "sunflower", "rose"})
      for (int i = 0; i < 3 + n; ++i) {
        auto product = std::make_shared<Product>();
        product->set_name(flower);
        game()->add_item(product);
      }
    driver.at(driver.tick() + 1, [shop] { shop->shop_view().show_bouquets_screen(); });
    ASSERT_TRUE(player.wait(30));
    auto* bouquets = top<BouquetsScreen>();
    ASSERT_NE(bouquets, nullptr) << player.top_type();
    EXPECT_TRUE(shoot(driver, location + "_bouquets"));
    player.click(bouquets->exit_button(), 30);
    ASSERT_EQ(top<ShopScreenFarm>(), shop) << player.top_type();
    player.click(shop->start_day_button(), 30);
    // The creatures' loading bar runs beside the loop.
    for (int i = 0; i < 20000 && top<GameScreen>() == nullptr; ++i) {
      if (top<MessageScreen>() != nullptr) player.key(platform::vk::Return, 10);
      ASSERT_TRUE(player.wait(1));
    }
    auto* day = top<GameScreen>();
    ASSERT_NE(day, nullptr) << player.top_type();
    ASSERT_TRUE(player.wait(n == 1 ? 700 : 450));
    EXPECT_TRUE(shoot(driver, location + "_farm"));
    if (n == 1) {
      // The game's menu from the stats panel, and the screens it opens.
      player.click_point(758, 534, 30);
      auto* menu = top<GameMenuScreen>();
      ASSERT_NE(menu, nullptr) << player.top_type();
      EXPECT_TRUE(shoot(driver, "game_menu"));
      int k = 0;
      for (tandel::StringButton* button : {&menu->quest(), &menu->save(), &menu->load(), &menu->options()}) {
        if (!button->is_enabled()) continue;
        player.click(*button, 30);
        EXPECT_TRUE(shoot(driver, "game_menu_" + std::to_string(k++) + "_" + player.top_type()));
        player.key(platform::vk::Escape, 30);
        ASSERT_NE(top<GameMenuScreen>(), nullptr) << player.top_type();
      }
      player.click(menu->back(), 30);
      ASSERT_NE(top<GameScreen>(), nullptr) << player.top_type();
    }

    // The day's end, back to the town and on to the map.
    driver.at(driver.tick() + 1, [&] { farm->update_field(farm->time_left() - 0.5f); });
    for (int i = 0; i < 200 && top<ContinueDayScreen>() == nullptr; ++i) ASSERT_TRUE(player.wait(1));
    ASSERT_NE(top<ContinueDayScreen>(), nullptr) << player.top_type();
    ASSERT_TRUE(player.wait(20));
    EXPECT_TRUE(shoot(driver, location + "_day_end"));
    player.key(platform::vk::Return, 30);
    for (int i = 0; i < 10 && top<GlobalMapScreen>() == nullptr; ++i) {
      if (auto* back = top<TownScreen>()) player.click(back->to_global_map(), 30);
      else player.key(platform::vk::Escape, 20);
    }
    ASSERT_NE(top<GlobalMapScreen>(), nullptr) << player.top_type();
  }
  ASSERT_TRUE(player.wait(30));
  EXPECT_TRUE(shoot(driver, "map_every_town"));
  // A town's name over its button.
  if (auto* map = top<GlobalMapScreen>(); map != nullptr && map->towns().size() >= 3) {
    const tandel::Control& button = *map->towns()[2]->button;
    driver.move_at(driver.tick() + 1, button.absolute_position().x() + button.dimensions().width() / 2,
                   button.absolute_position().y() + button.dimensions().height() / 2);
    ASSERT_TRUE(player.wait(40));
    EXPECT_TRUE(shoot(driver, "map_town_name"));
  }
}

// The trophy room with medals won, the credits, both high-score tables and
// every story page.
TEST_F(ScreenshotsTest, TrophiesCreditsScoresAndStories) {
  DriverOptions options;
  options.data = project_data_menu_first();
  GameDriver driver(options);
  ScriptedPlayer player(driver);
  ASSERT_TRUE(player.play_until(
      [&] { return top<MainMenuScreen>() != nullptr && GameSession::instance()->has_user(); }, 40));
  MainMenuScreen* menu = top<MainMenuScreen>();
  ASSERT_TRUE(player.wait(20));
  EXPECT_TRUE(shoot(driver, "main_menu"));

  // The eleven medals have a picture for every level: small with its hover
  // picture from level 0 (not won yet), large from level 1.
  const MedalList& medals = GameSession::instance()->user()->medals();
  EXPECT_EQ(medals.size(), 11u);
  for (const auto& medal : medals)
    for (int level = 0; level <= medal->max_level(); ++level) {
      const std::string key = medal->name() + "_" + std::to_string(level);
      ResourceManager& images = ResourceManager::instance();
      EXPECT_NE(images.get_image("common", "data/trophy_room/sized/" + key), nullptr) << key;
      EXPECT_NE(images.get_image("common", "data/trophy_room/sized/" + key + "_overed"), nullptr) << key;
      if (level > 0) {
        EXPECT_NE(images.get_image("common", "data/trophy_room/" + key), nullptr) << key;
      }
    }

  // Medals at every level side by side.
  int i = 0;
  for (const auto& medal : GameSession::instance()->user()->medals()) {
    for (int k = 0; k < (i % 4) && medal->can_level_up(); ++k) medal->level_up();
    ++i;
  }
  driver.at(driver.tick() + 1, [menu] { menu->open_trophy_room(); });
  ASSERT_TRUE(player.wait(40));
  EXPECT_TRUE(shoot(driver, "trophy_room_new_medals"));
  // The new medals' sparkles die down.
  ASSERT_TRUE(player.wait(160));
  EXPECT_TRUE(shoot(driver, "trophy_room"));
  // A medal's tooltip.
  driver.move_at(driver.tick() + 1, 236, 146);
  ASSERT_TRUE(player.wait(40));
  EXPECT_TRUE(shoot(driver, "trophy_room_tooltip"));
  player.key(platform::vk::Escape, 30);
  ASSERT_NE(top<MainMenuScreen>(), nullptr);

  driver.at(driver.tick() + 1, [menu] { menu->open_options(); });
  ASSERT_TRUE(player.wait(30));
  EXPECT_TRUE(shoot(driver, "options"));
  player.key(platform::vk::Escape, 30);
  ASSERT_NE(top<MainMenuScreen>(), nullptr) << player.top_type();

  driver.at(driver.tick() + 1, [menu] { menu->open_credits(); });
  ASSERT_TRUE(player.wait(120));
  EXPECT_TRUE(shoot(driver, "credits_1"));
  // The second shot waits for a pass whose rows and creatures are all
  // inside the window: the lines come and go, so a fixed wait may catch
  // the creatures or the words off the edges.
  const auto all_in_view = [] {
    auto* credits = top<CreditsScreen>();
    if (credits == nullptr || credits->chunks().size() < 2) return false;
    for (const auto& chunk : credits->chunks()) {
      if (chunk->creature == nullptr || chunk->text == nullptr) return false;
      const int creature = chunk->creature->position().x();
      const int text = chunk->text->position().x();
      if (creature < 0 || creature + chunk->creature->dimensions().width() > 800) return false;
      if (text < 0 || text + chunk->text->text_size().width() > 800) return false;
    }
    return true;
  };
  ASSERT_TRUE(player.wait(300));
  for (int i = 0; i < 3000 && !all_in_view(); ++i) ASSERT_TRUE(player.wait(1));
  EXPECT_TRUE(all_in_view());
  EXPECT_TRUE(shoot(driver, "credits_2"));
  player.key(platform::vk::Escape, 30);

  player.click(menu->high_scores(), 30);
  auto* scores = top<HighScoresScreen>();
  ASSERT_NE(scores, nullptr) << player.top_type();
  EXPECT_TRUE(shoot(driver, "high_scores_" + std::to_string(scores->difficulty_shown())));
  player.click(scores->difficulty_shown() == 0 ? static_cast<tandel::Control&>(scores->next())
                                               : static_cast<tandel::Control&>(scores->previous()),
               30);
  EXPECT_TRUE(shoot(driver, "high_scores_" + std::to_string(scores->difficulty_shown())));
  player.key(platform::vk::Escape, 30);

  std::unique_ptr<ComicsScreen> page;
  for (const char* name : {"first_comics", "location_1_comix", "location_2_comix", "location_3_comix",
                           "location_4_comix", "location_5_comix", "win_var_1_comics", "win_var_2_comics"}) {
    driver.at(driver.tick() + 1, [&] {
      page = std::make_unique<ComicsScreen>(driver.app(), name);
      driver.app().farm_screen_system().push_screen(*page);
    });
    ASSERT_TRUE(player.wait(30));
    EXPECT_TRUE(shoot(driver, std::string("story_") + name));
    player.key(platform::vk::Escape, 10);
    page.reset();
  }
}

// Every hint the game can queue has its English text.
TEST_F(ScreenshotsTest, EveryHintTheGameQueuesHasItsText) {
  DriverOptions options;
  options.data = project_data_menu_first();
  GameDriver driver(options);
  ASSERT_TRUE(driver.run_to_tick(2));
  // The second names of the hint queue's entries, as the farm, its creatures
  // (by aura), the shops and the town queue them.
  for (const char* hint :
       {"first_no_room", "first_no_water", "first_vegetation_dead", "water", "flower", "helper", "prize",
        "new_ridge", "well", "box", "barrel", "start_day", "owl", "altar", "neptun", "horn", "clock",
        "bug_0", "bug_1", "town_talker", "first_town", "town_talker_large", "town_show_farm_baloon",
        "global_map_show_town_baloon", "start_day_baloon", "first_vegetation", "first_flower", "well_tt",
        "buy_water", "sell_prod", "level_up", "quest_tooltip", "game_quests_done", "game_fin"}) {
    ASSERT_NE(tandel::Skin::instance(), nullptr);
    const std::wstring text = tandel::Skin::instance()->text(std::string("root/tutorial/@") + hint);
    EXPECT_FALSE(text.empty()) << hint;
    EXPECT_EQ(text.find(L"root/"), std::wstring::npos) << hint;
  }
}

// The real program in a live window under Xvfb: its first frames.
TEST(ScreenshotsLiveTest, TheProgramInARealWindow) {
  platform::test_support::XvfbDisplay display;
  if (display.Display().empty()) GTEST_SKIP() << display.Reason();
  if (platform::test_support::XvfbDisplay::Run("xdotool version > /dev/null 2>&1") != 0 ||
      platform::test_support::XvfbDisplay::Run("import -version > /dev/null 2>&1") != 0)
    GTEST_SKIP() << "needs xdotool and import";
  const std::filesystem::path home = std::filesystem::temp_directory_path() /
                                     ("velmora_shot_" + std::to_string(::getpid()));
  std::filesystem::create_directories(home);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::setenv("XDG_DATA_HOME", home.c_str(), 1);
    // A runtime folder of its own: a copy of the game the developer runs
    // holds the single-instance lock in theirs.
    ::setenv("XDG_RUNTIME_DIR", (home / "runtime").c_str(), 1);
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    // The tests' environment asks programs for no window; this one is about its window.
    ::unsetenv("VELMORA_HEADLESS");
    ::execl(VELMORA_PROGRAM, VELMORA_PROGRAM, static_cast<char*>(nullptr));
    ::_exit(127);
  }
  // The window comes up, the logos pass (the real program runs on real time).
  const bool window = platform::test_support::XvfbDisplay::Run(
                          "timeout 300 xdotool search --sync --onlyvisible --class . > /dev/null 2>&1") == 0;
  ::sleep(12);
  const std::string png = (shot_folder() / "live_window.png").string();
  const int grabbed = platform::test_support::XvfbDisplay::Run("import -window root " + png + " 2> /dev/null");
  // The loading bar works on real time; then the first profile's form over the menu.
  ::sleep(30);
  (void)platform::test_support::XvfbDisplay::Run("import -window root " +
                                                 (shot_folder() / "live_window_later.png").string() + " 2> /dev/null");
  // Asked to close; killed when it does not within two minutes.
  ::kill(child, SIGTERM);
  int status = 0;
  pid_t ended = 0;
  for (int i = 0; i < 1200 && ended == 0; ++i) {
    ended = ::waitpid(child, &status, WNOHANG);
    if (ended == 0) ::usleep(100000);
  }
  if (ended == 0) {
    ::kill(child, SIGKILL);
    ::waitpid(child, &status, 0);
  }
  std::error_code ignored;
  std::filesystem::remove_all(home, ignored);
  EXPECT_TRUE(window);
  EXPECT_EQ(grabbed, 0);
  EXPECT_TRUE(std::filesystem::exists(png));
}

}  // namespace
}  // namespace orvan::velmora::testing
