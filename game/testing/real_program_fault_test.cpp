// Damaged and cut-off player files met by the real program: a played
// session leaves a profile, an autosave and the options; with one of them
// damaged, or the session killed, the next start still comes up, reports
// the loss, keeps the damaged bytes aside and loses nothing else. Killed
// sessions are copies forked from one played session, each killed by
// SIGKILL at its moment: a tick, or (traced) a call of a save. A start on
// the files of a game with a flower placed in a bouquet order finds every
// count as it was.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/ptrace.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <sys/user.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "game/app/app.h"
#include "game/app/config_values.h"
#include "game/app/farm_screen_system.h"
#include "game/app/game_main.h"
#include "game/controls/stats_panel.h"
#include "game/objects/bouquet_data.h"
#include "game/objects/bouquet_items.h"
#include "game/objects/inventory_manager.h"
#include "game/objects/product.h"
#include "game/screens/bouquets_screen.h"
#include "game/screens/farm_shop_screen.h"
#include "game/screens/front_end_test_support.h"
#include "game/screens/level_loading_screen.h"
#include "game/screens/main_menu_screen.h"
#include "game/screens/message_screen.h"
#include "game/screens/options_screen.h"
#include "game/screens/shop_view_control.h"
#include "game/testing/first_day_recording.h"
#include "game/testing/game_driver.h"
#include "game/testing/program_entry.h"
#include "game/testing/scripted_player.h"
#include "game/world/game.h"
#include "game/world/game_session.h"
#include "game/world/record_file.h"
#include "game/world/saved_slots.h"
#include "game/world/user.h"
#include "libs/core/log_capture_test_support.h"
#include "libs/core/text_conversion.h"
#include "libs/io/directory_listing.h"
#include "libs/io/istream.h"
#include "libs/io/ostream.h"
#include "platform/atomic_file.h"
#include "platform/random.h"
#include "platform/testing/spawned_program.h"
#include "platform/testing/temp_folder.h"
#include "platform/virtual_keys.h"
#include "tandel/widgets/image_check_button.h"
#include "tandel/widgets/string_button.h"
#include "tandel/widgets/text_spot_prop.h"

namespace orvan::velmora::testing {
namespace {

namespace fs = std::filesystem;

// Every file of the per-user folder, relative to it.
std::vector<DataFile> user_files_of(const GameDriver& driver) {
  std::vector<DataFile> files;
  const fs::path root(driver.user_folder());
  for (const auto& entry : fs::recursive_directory_iterator(root))
    if (entry.is_regular_file()) {
      const std::string name = fs::relative(entry.path(), root).generic_string();
      files.push_back({name, driver.read_user_file(name)});
    }
  return files;
}

std::string file_text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::size_t count_text(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

DataFile* find_file(std::vector<DataFile>& files, const std::string& ending) {
  for (DataFile& file : files)
    if (file.path.size() >= ending.size() &&
        file.path.compare(file.path.size() - ending.size(), ending.size(), ending) == 0)
      return &file;
  return nullptr;
}

class RealProgramFaultTest : public ::testing::Test {
 protected:
  RealProgramFaultTest() {
    entry_parts() = program_entry_parts();
    options.data = project_data_menu_first();
    // The killed copies are matched to the survey's ticks: a level's loading
    // must take the same ticks in every run, however loaded the machine.
    options.wait_for_loading = true;
  }
  ~RealProgramFaultTest() override { entry_parts() = EntryParts(); }

  // A new profile "Anna" with a new casual game on the world map, some
  // money and experience earned and autosaved, then the program closed: its
  // user files, with the music's volume set to 37 in the settings.
  std::vector<DataFile> played_files() {
    GameDriver driver(options);
    ScriptedPlayer player(driver);
    EXPECT_TRUE(player.play_until([&] { return player.top_type() == "GlobalMapScreen"; }, 60))
        << player.top_type() << " after " << player.last_action();
    std::shared_ptr<Game> game = GameSession::instance()->game();
    game->set_money(played_money);
    game->add_experience(played_experience - game->experience());
    EXPECT_TRUE(GameSession::instance()->autosave());
    driver.finish();
    std::vector<DataFile> files = user_files_of(driver);
    if (DataFile* settings = find_file(files, "config_user.cfg.xml"))
      replace_in(*settings, "music_volume=\"50\"", "music_volume=\"37\"");
    return files;
  }

  static constexpr int played_money = 4321;
  static constexpr int played_experience = 77;

  DriverOptions options;
};

struct Damage {
  const char* name;
  const char* file;  // the end of the damaged file's path
  const char* told;  // the name the player's message gives
};

// The built program plays the kept first day (its demo) on a disk that fills
// up on the farm: the day's end cannot save the game, the program is closed
// over "On to day 2" (or just after it), and the close can neither save the
// game nor write anything else. The next start tells the player that the
// saved game was not saved, naming the saved games' folder.
TEST_F(RealProgramFaultTest, AGameTheCloseCouldNotSaveOnAFullDiskIsToldAtTheNextStart) {
  platform::test_support::TempFolder home("velmora-full-disk");
  const fs::path data = fs::path(home.Path()) / "data";
  const fs::path product = data / "Orvanworks" / "VelmoraGrand";
  fs::create_directories(product / "config");
  fs::copy_file(std::string(TESTDATA_DIR) + "/golden/3d/first_day.dmo", product / "first_day.dmo");
  std::ofstream(product / "config" / "config_user.cfg.xml") << acceleration_option(true).content;
  const fs::path full = fs::path(home.Path()) / "full";
  const fs::path refused = fs::path(home.Path()) / "refused.txt";
  const std::string output = home.Path() + "/output.txt";
  const char* asan = std::getenv("ASAN_OPTIONS");
  const std::vector<std::string> env = {
      "XDG_DATA_HOME=" + data.string(), "XDG_CONFIG_HOME=" + home.Path() + "/config",
      "XDG_RUNTIME_DIR=" + home.Path(), "VELMORA_HEADLESS=1", "SDL_AUDIODRIVER=dummy",
      std::string("LD_PRELOAD=") + VELMORA_FULL_DISK_SHIM,
      // The sanitizers' runtime comes after the preloaded library.
      std::string("ASAN_OPTIONS=") + (asan ? std::string(asan) + ":" : "") +
          "verify_asan_link_order=0",
      "VELMORA_FULL_DISK_UNDER=" + data.string(), "VELMORA_FULL_DISK_AFTER=" + full.string(),
      "VELMORA_FULL_DISK_LOG=" + refused.string()};
  const pid_t program = platform::test_support::SpawnProgram(
      VELMORA_PROGRAM, {"-play", "-demofile=first_day.dmo"}, env,
      {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_RUNTIME_DIR", "VELMORA_HEADLESS", "DISPLAY",
       "WAYLAND_DISPLAY", "SDL_AUDIODRIVER", "LD_PRELOAD", "ASAN_OPTIONS"},
      output);
  ASSERT_GT(program, 0);
  // The program's own count of updates (it prints it when asked): the
  // demo's player is on the farm from update 1902 on, the day ends at 4250.
  const auto updates = [&] {
    kill(program, SIGUSR1);
    const std::string said = file_text(output);
    const std::size_t at = said.rfind(" s, ");
    return at == std::string::npos ? 0L : std::atol(said.c_str() + at + 4);
  };
  // Asked once the new game is saved: the program answers from then on.
  fs::path autosave;
  const bool new_game = platform::test_support::Eventually([&] {
    std::error_code error;
    for (fs::recursive_directory_iterator it(product, error), end; !error && it != end;
         it.increment(error))
      if (it->path().filename() == "autosave.game") autosave = it->path();
    return !autosave.empty();
  }, 1200);
  const bool on_the_farm =
      new_game && platform::test_support::Eventually([&] { return updates() >= 3000; }, 1200);
  if (!on_the_farm) kill(program, SIGKILL);
  ASSERT_TRUE(on_the_farm) << file_text(output);
  const std::string saved = file_text(autosave);
  std::ofstream(full) << "full";
  // The day's end meets the full disk.
  const bool day_ended = platform::test_support::Eventually(
      [&] { return file_text(refused).find("/autosave.game.") != std::string::npos; }, 600);
  kill(program, SIGTERM);
  EXPECT_EQ(platform::test_support::WaitForEnd(program, 300), 0) << file_text(output);
  ASSERT_TRUE(day_ended) << file_text(output);
  // So did the close; the older game is whole.
  const std::string met = file_text(refused);
  EXPECT_GE(count_text(met, "/autosave.game."), 2u) << met;
  EXPECT_EQ(file_text(autosave), saved);

  // The next start, with room again.
  DriverOptions restart = options;
  for (const auto& entry : fs::recursive_directory_iterator(product)) {
    if (!entry.is_regular_file() || entry.path().extension() == ".dmo") continue;
    restart.user_files.push_back({fs::relative(entry.path(), product).generic_string(),
                                  file_text(entry.path())});
  }
  GameDriver driver(restart);
  ScriptedPlayer player(driver);
  // Every message of the start, each answered by the player.
  std::string told;
  const auto top_message = [&] {
    return dynamic_cast<MessageScreen*>(driver.app().farm_screen_system().top_screen());
  };
  const auto top_text = [&] {
    MessageScreen* top = top_message();
    return top ? to_narrow_string(top->text().spot().text()) : std::string();
  };
  driver.frames_show_outside("a notice naming the driver's own folder", [&] {
    return top_text().find(fs::path(driver.user_folder()).parent_path().string()) != std::string::npos;
  });
  for (std::string last; player.play_until([&] {
         return !top_text().empty() && top_text() != last;
       }, 20);) {
    last = top_text();
    told += last + "\n";
  }
  // The files moved to the driver's own folder: the notice names where the
  // saved game lives now, not where the program ran.
  const std::string folder =
      (fs::path(driver.user_folder()) / fs::relative(autosave.parent_path(), product))
          .lexically_normal()
          .string();
  EXPECT_NE(told.find("Your saved game could not be saved in the folder " + folder +
                      " when the game was last closed"),
            std::string::npos)
      << told;
}

// The built program plays a demo of a player's first start: on the main
// menu, Options, the game warnings box unticked, OK. The settings folder's
// disk is full: the player is told at once, over the main menu, that the
// settings could not be saved; SIGTERM then ends the program cleanly, the
// settings file keeps its bytes, and the next start says nothing more of it.
TEST_F(RealProgramFaultTest, SettingsTheDiskCannotKeepAreToldOnceWhenTheOptionsAreConfirmed) {
  constexpr const char* settings = "config/config_user.cfg.xml";
  constexpr const char* demo = "options.dmo";
  std::string started_settings;
  std::string recorded;
  {
    GameDriver driver(first_day_options(true, std::string("-record -demofile=") + demo));
    started_settings = driver.read_user_file(settings);
    ScriptedPlayer player(driver);
    ASSERT_TRUE(player.play_until([&] { return player.top_type() == "MainMenuScreen"; }, 60))
        << player.top_type() << " after " << player.last_action();
    auto* menu = player.top_as<MainMenuScreen>();
    player.click(menu->options(), 30);
    auto* options_screen = player.top_as<OptionsScreen>();
    ASSERT_NE(options_screen, nullptr) << player.top_type();
    player.click(options_screen->game_warnings_box(), 10);
    player.click(options_screen->ok(), 60);
    ASSERT_EQ(player.top_type(), "MainMenuScreen");
    ASSERT_FALSE(option_game_warnings());
    driver.finish();
    recorded = driver.read_user_file(demo);
    ASSERT_NE(driver.read_user_file(settings), started_settings) << "OK kept nothing";
  }
  ASSERT_FALSE(recorded.empty());

  platform::test_support::TempFolder home("velmora-settings-full");
  const fs::path data = fs::path(home.Path()) / "data";
  const fs::path product = data / "Orvanworks" / "VelmoraGrand";
  fs::create_directories(product / "config");
  std::ofstream(product / demo, std::ios::binary) << recorded;
  std::ofstream(product / settings, std::ios::binary) << started_settings;
  // Full from the start: the start finds the settings as it would write them.
  const fs::path full = fs::path(home.Path()) / "full";
  std::ofstream(full) << "full";
  const fs::path refused = fs::path(home.Path()) / "refused.txt";
  const std::string output = home.Path() + "/output.txt";
  const char* asan = std::getenv("ASAN_OPTIONS");
  const pid_t program = platform::test_support::SpawnProgram(
      VELMORA_PROGRAM, {"-play", std::string("-demofile=") + demo},
      {"XDG_DATA_HOME=" + data.string(), "XDG_CONFIG_HOME=" + home.Path() + "/config",
       "XDG_RUNTIME_DIR=" + home.Path(), "VELMORA_HEADLESS=1", "SDL_AUDIODRIVER=dummy",
       std::string("LD_PRELOAD=") + VELMORA_FULL_DISK_SHIM,
       std::string("ASAN_OPTIONS=") + (asan ? std::string(asan) + ":" : "") +
           "verify_asan_link_order=0",
       "VELMORA_FULL_DISK_UNDER=" + (product / "config").string(),
       "VELMORA_FULL_DISK_AFTER=" + full.string(), "VELMORA_FULL_DISK_LOG=" + refused.string()},
      {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_RUNTIME_DIR", "VELMORA_HEADLESS", "DISPLAY",
       "WAYLAND_DISPLAY", "SDL_AUDIODRIVER", "LD_PRELOAD", "ASAN_OPTIONS"},
      output);
  ASSERT_GT(program, 0);
  // The program's log, in the player's folder.
  const auto log = [&] {
    std::string text;
    std::error_code error;
    for (fs::directory_iterator it(product, error), end; !error && it != end; it.increment(error))
      if (it->path().extension() == ".log") text += file_text(it->path());
    return text;
  };
  constexpr const char* told_settings = "the player is told: write_settings";
  const bool told = platform::test_support::Eventually(
      [&] { return log().find(told_settings) != std::string::npos; }, 300);
  kill(program, SIGTERM);
  EXPECT_EQ(platform::test_support::WaitForEnd(program, 300), 0) << file_text(output);
  EXPECT_TRUE(told) << log();
  EXPECT_NE(file_text(refused).find(settings), std::string::npos) << "the disk was not met";
  EXPECT_EQ(count_text(log(), told_settings), 1u) << log();
  EXPECT_EQ(file_text(product / settings), started_settings);

  // The next start, with room again, tells nothing of the settings.
  DriverOptions restart = options;
  for (const auto& entry : fs::recursive_directory_iterator(product)) {
    if (!entry.is_regular_file() || entry.path().extension() == ".dmo" ||
        entry.path().extension() == ".log")
      continue;
    restart.user_files.push_back({fs::relative(entry.path(), product).generic_string(),
                                  file_text(entry.path())});
  }
  GameDriver driver(restart);
  EXPECT_TRUE(option_game_warnings()) << "the settings were not read as they were before";
  ScriptedPlayer player(driver);
  const auto top_text = [&] {
    auto* top = dynamic_cast<MessageScreen*>(driver.app().farm_screen_system().top_screen());
    return top ? to_narrow_string(top->text().spot().text()) : std::string();
  };
  std::string told_next;
  for (std::string last; player.play_until([&] {
         return !top_text().empty() && top_text() != last;
       }, 20);) {
    last = top_text();
    told_next += last + "\n";
  }
  EXPECT_EQ(told_next.find("settings"), std::string::npos) << told_next;
}

// A setting changed outside Options (the full screen switched by its key) is
// kept as the run ends, after the game: a failure then is told at the next
// start, once.
TEST_F(RealProgramFaultTest, SettingsTheCloseCannotKeepAreToldAtTheNextStartOnce) {
  constexpr const char* settings = "config/config_user.cfg.xml";
  const auto top_text = [](GameDriver& driver) {
    auto* top = dynamic_cast<MessageScreen*>(driver.app().farm_screen_system().top_screen());
    return top ? to_narrow_string(top->text().spot().text()) : std::string();
  };
  // Every message of a start, each answered by the player.
  const auto told_at_start = [&](GameDriver& driver) {
    ScriptedPlayer player(driver);
    std::string told;
    for (std::string last; player.play_until([&] {
           return !top_text(driver).empty() && top_text(driver) != last;
         }, 20);) {
      last = top_text(driver);
      told += last + "\n";
    }
    return told;
  };
  const auto files_of = [](const std::string& folder) {
    std::vector<DataFile> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
      if (entry.is_regular_file() && entry.path().extension() != ".log")
        files.push_back({fs::relative(entry.path(), folder).generic_string(),
                         file_text(entry.path())});
    return files;
  };
  std::vector<DataFile> left;
  std::string kept_settings;
  {
    GameDriver driver(options);
    ScriptedPlayer player(driver);
    ASSERT_TRUE(player.play_until([&] { return player.top_type() == "MainMenuScreen"; }, 60))
        << player.top_type();
    const fs::path file = fs::path(driver.user_folder()) / settings;
    kept_settings = file_text(file);
    ASSERT_FALSE(kept_settings.empty());
    // Nothing can replace the file now.
    fs::remove(file);
    fs::create_directories(file / "in the way");
    // A setting that only the close keeps, as the full screen switched by
    // its key is (the driver's desktop leaves no room for a window).
    set_option_music_volume(option_music_volume() == 8 ? 9 : 8);
    driver.finish();
    fs::remove_all(file);
    std::ofstream(file, std::ios::binary) << kept_settings;
    left = files_of(driver.user_folder());
  }
  DriverOptions restart = options;
  restart.user_files = left;
  std::vector<DataFile> after_told;
  {
    GameDriver driver(restart);
    const std::string told = told_at_start(driver);
    EXPECT_EQ(count_text(told, "Your settings could not be saved in the folder"), 1u) << told;
    driver.finish();
    after_told = files_of(driver.user_folder());
  }
  restart.user_files = after_told;
  GameDriver driver(restart);
  const std::string told = told_at_start(driver);
  EXPECT_EQ(told.find("settings"), std::string::npos) << told;
}

TEST_F(RealProgramFaultTest, ADamagedFileIsReportedAndNothingElseIsLost) {
  std::vector<DataFile> played = played_files();
  ASSERT_NE(find_file(played, "autosave.game"), nullptr);
  const Damage damages[] = {
      {"autosave", "autosave.game", "autosave.game.damaged"},
      {"profile", "0/user.dat", "user.dat.damaged"},
      {"settings", "config_user.cfg.xml", "config_user.cfg.xml"},
  };
  for (const Damage& damage : damages) {
    SCOPED_TRACE(damage.name);
    std::vector<DataFile> files = played;
    DataFile* hit = find_file(files, damage.file);
    ASSERT_NE(hit, nullptr) << damage.file;
    const std::string damaged_path = hit->path;
    const std::string file_name = fs::path(damaged_path).filename().string();
    hit->content =
        std::string("\x07\x00garbage", 9) + hit->content.substr(0, hit->content.size() / 3);
    DriverOptions restart = options;
    restart.user_files = files;
    testing_support::CaptureSink log;
    GameDriver driver(restart);
    PlayerGoals goals;
    goals.continue_game = true;
    ScriptedPlayer player(driver, goals);
    // The program comes up with the profile chosen; the player goes on with
    // the adventure (a new game when the saved one is lost).
    ASSERT_TRUE(player.wait(20));
    ASSERT_TRUE(GameSession::instance()->has_user());
    EXPECT_EQ(GameSession::instance()->user()->name(), "Anna");
    // The message names the file before the player answers it.
    ASSERT_TRUE(player.play_until([&] { return player.top_type() == "MessageScreen"; }, 30))
        << player.top_type() << " after " << player.last_action();
    auto* message = dynamic_cast<MessageScreen*>(driver.app().farm_screen_system().top_screen());
    ASSERT_NE(message, nullptr);
    EXPECT_NE(message->text().spot().text().find(ansi_to_wide(damage.told)), std::wstring::npos);
    EXPECT_TRUE(player.play_until([&] { return player.top_type() == "GlobalMapScreen"; }, 30))
        << player.top_type() << " after " << player.last_action();
    EXPECT_TRUE(driver.message_boxes().empty()) << "no error box: the game goes on";
    // Told once, in the game's own message, which the player answered.
    const auto& seen = player.visited();
    EXPECT_EQ(std::count(seen.begin(), seen.end(), "MessageScreen"), 1);
    EXPECT_TRUE(GameSession::instance()->take_damage_notices().empty());
    // Reported with the file's name, and its bytes kept aside.
    const bool logged = std::any_of(log.entries.begin(), log.entries.end(), [&](const auto& e) {
      return e.text.find(file_name) != std::string::npos;
    });
    EXPECT_TRUE(logged);
    const fs::path kept = fs::path(driver.user_folder()) / (damaged_path + ".damaged");
    ASSERT_TRUE(fs::exists(kept)) << kept;
    EXPECT_EQ(driver.read_user_file(damaged_path + ".damaged"), hit->content);
    // Nothing else lost: every other file is still there, and what the
    // others hold is in play: the saved game goes on (a new one only in
    // place of a lost autosave), the settings keep their volume.
    for (const DataFile& file : files) {
      if (file.path == damaged_path) continue;
      EXPECT_TRUE(fs::exists(fs::path(driver.user_folder()) / file.path)) << file.path;
    }
    const bool lost_game = std::string(damage.name) == "autosave";
    EXPECT_EQ(std::count(seen.begin(), seen.end(), "SelectDifficultScreen"), lost_game ? 1 : 0);
    std::shared_ptr<Game> game = GameSession::instance()->game();
    ASSERT_NE(game, nullptr);
    EXPECT_EQ(game->money() == played_money, !lost_game) << game->money();
    EXPECT_EQ(game->experience() == played_experience, !lost_game) << game->experience();
    const bool lost_settings = std::string(damage.name) == "settings";
    EXPECT_EQ(option_music_volume() == 37, !lost_settings) << option_music_volume();
  }
}

// --- killed sessions ---------------------------------------------------------

// The files under `folder`, by their path there.
std::map<std::string, std::string> files_under(const fs::path& folder) {
  std::map<std::string, std::string> files;
  std::error_code ec;
  for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    if (!it->is_regular_file()) continue;
    std::ifstream in(it->path(), std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    files[fs::relative(it->path(), folder).generic_string()] = bytes.str();
  }
  return files;
}

void write_files(const fs::path& folder, const std::map<std::string, std::string>& files) {
  for (const auto& [name, bytes] : files) {
    fs::create_directories((folder / name).parent_path());
    std::ofstream(folder / name, std::ios::binary) << bytes;
  }
}

// The last-write times of the files under `folder`, by their path there.
std::map<std::string, fs::file_time_type> times_under(const fs::path& folder) {
  std::map<std::string, fs::file_time_type> times;
  std::error_code ec;
  for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
    if (it->is_regular_file())
      times[fs::relative(it->path(), folder).generic_string()] = it->last_write_time();
  return times;
}

// A copy of the files under `from` in `to` that keeps their times.
void copy_files(const fs::path& from, const fs::path& to) {
  write_files(to, files_under(from));
  for (const auto& [name, time] : times_under(from)) fs::last_write_time(to / name, time);
}

// The session every moment is taken from: a new profile, a new casual game,
// the town's quest, the farm's shop and the first farm day to its summary,
// then on for 150 ticks, into the next day's start and its autosave.
void play_session(GameDriver& driver) {
  PlayerGoals goals;
  goals.farm_ticks = 200;
  ScriptedPlayer player(driver, goals);
  (void)player.play_until(
      [&] { return player.deeds().days_ended > 0 && player.top_type() != "ContinueDayScreen"; },
      3000);
  const uint64_t after_day = driver.tick();
  (void)player.play_until([&] { return driver.tick() > after_day + 150; }, 100);
}

// Where a killed session stopped: at a tick, or on entering a system call
// that changes a file of the per-user folder (the call not made).
struct KillPoint {
  bool killed = false;   // by SIGKILL
  bool stalled = false;  // still running long after its moment
  bool traced = false;   // its calls were watched
  std::string call;      // "" at a tick
  std::string file;
};

#if defined(__x86_64__)
std::string descriptor_path(pid_t pid, unsigned long long fd) {
  char target[4096];
  const std::string link = "/proc/" + std::to_string(pid) + "/fd/" + std::to_string(fd);
  const ssize_t n = ::readlink(link.c_str(), target, sizeof target - 1);
  return n > 0 ? std::string(target, static_cast<size_t>(n)) : std::string();
}

// The descriptor was opened for writing.
bool writes_to(pid_t pid, unsigned long long fd) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/fdinfo/" + std::to_string(fd));
  std::string word;
  while (in >> word)
    if (word == "flags:") {
      unsigned long flags = 0;
      in >> std::oct >> flags;
      return (flags & O_ACCMODE) != O_RDONLY;
    }
  return false;
}

std::string string_in(pid_t pid, unsigned long long address) {
  std::string text;
  char chunk[256];
  while (text.size() < 4096) {
    iovec local{chunk, sizeof chunk};
    iovec remote{reinterpret_cast<void*>(address + text.size()), sizeof chunk};
    const ssize_t n = ::process_vm_readv(pid, &local, 1, &remote, 1, 0);
    if (n <= 0) break;
    const size_t length = ::strnlen(chunk, static_cast<size_t>(n));
    text.append(chunk, length);
    if (length < static_cast<size_t>(n)) break;
  }
  return text;
}

// The name of a call that changes files and the file it changes, when the
// stopped child is entering one; "" for any other call.
std::string changing_call(pid_t pid, const user_regs_struct& r, std::string& file) {
  const bool writes = (r.rsi & (O_WRONLY | O_RDWR | O_CREAT | O_TRUNC)) != 0;
  switch (r.orig_rax) {
    case SYS_write:
      file = descriptor_path(pid, r.rdi);
      return "write";
    case SYS_pwrite64:
      file = descriptor_path(pid, r.rdi);
      return "pwrite";
    case SYS_writev:
      file = descriptor_path(pid, r.rdi);
      return "writev";
    case SYS_fsync:
      file = descriptor_path(pid, r.rdi);
      return "fsync";
    case SYS_fdatasync:
      file = descriptor_path(pid, r.rdi);
      return "fdatasync";
    case SYS_ftruncate:
      file = descriptor_path(pid, r.rdi);
      return "ftruncate";
    case SYS_fchmod:
      file = descriptor_path(pid, r.rdi);
      return "fchmod";
    case SYS_close:
      if (!writes_to(pid, r.rdi)) return "";
      file = descriptor_path(pid, r.rdi);
      return "close";
    case SYS_open:
      if (!writes) return "";
      file = string_in(pid, r.rdi);
      return "open";
    case SYS_openat:
      if ((r.rdx & (O_WRONLY | O_RDWR | O_CREAT | O_TRUNC)) == 0) return "";
      file = string_in(pid, r.rsi);
      return "openat";
    case SYS_rename:
      file = string_in(pid, r.rsi);
      return "rename";
    case SYS_renameat:
      file = string_in(pid, r.r10);
      return "renameat";
    case SYS_renameat2:
      file = string_in(pid, r.r10);
      return "renameat2";
    case SYS_unlink:
      file = string_in(pid, r.rdi);
      return "unlink";
    case SYS_unlinkat:
      file = string_in(pid, r.rsi);
      return "unlinkat";
    case SYS_mkdir:
      file = string_in(pid, r.rdi);
      return "mkdir";
    case SYS_mkdirat:
      file = string_in(pid, r.rsi);
      return "mkdirat";
    default:
      return "";
  }
}
#endif

// A copy lives a few ticks; one still running after this long is stuck
// (a guard, not a measure).
constexpr unsigned stuck_seconds = 300;
volatile sig_atomic_t watched_copy = 0;
volatile sig_atomic_t copy_stuck = 0;
void on_stuck_copy(int) {
  copy_stuck = 1;
  if (watched_copy > 0) ::kill(static_cast<pid_t>(watched_copy), SIGKILL);
}

KillPoint kill_child_(pid_t child, int calls, const std::string& folder);

KillPoint kill_child(pid_t child, int calls, const std::string& folder) {
  watched_copy = child;
  copy_stuck = 0;
  struct sigaction action {};
  action.sa_handler = on_stuck_copy;
  ::sigaction(SIGALRM, &action, nullptr);
  ::alarm(stuck_seconds);
  KillPoint point = kill_child_(child, calls, folder);
  ::alarm(0);
  watched_copy = 0;
  point.stalled = copy_stuck != 0;
  return point;
}

// Lets the child, stopped by itself right after the fork, run until it
// enters its `calls`-th call changing a file under `folder` and kills it
// there; a child that does not get so far kills itself at its tick. Without
// tracing (another machine) it always dies at its tick.
KillPoint kill_child_(pid_t child, int calls, const std::string& folder) {
  KillPoint point;
  int status = 0;
  if (::waitpid(child, &status, WUNTRACED) != child || !WIFSTOPPED(status)) return point;
#if defined(__x86_64__)
  if (::ptrace(PTRACE_SETOPTIONS, child, nullptr, PTRACE_O_EXITKILL | PTRACE_O_TRACESYSGOOD) == 0) {
    point.traced = true;
    int seen = 0;
    bool entering = true;
    int signal = 0;
    while (::ptrace(PTRACE_SYSCALL, child, nullptr, signal) == 0) {
      signal = 0;
      if (::waitpid(child, &status, 0) != child) return point;
      if (WIFEXITED(status) || WIFSIGNALED(status)) {
        point.killed = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
        return point;
      }
      if (!WIFSTOPPED(status)) continue;
      if (WSTOPSIG(status) != (SIGTRAP | 0x80)) {
        signal = WSTOPSIG(status) == SIGSTOP ? 0 : WSTOPSIG(status);
        continue;
      }
      const bool entry = entering;
      entering = !entering;
      if (!entry) continue;
      user_regs_struct registers{};
      if (::ptrace(PTRACE_GETREGS, child, nullptr, &registers) != 0) continue;
      std::string file;
      const std::string call = changing_call(child, registers, file);
      if (call.empty() || file.rfind(folder, 0) != 0) continue;
      if (++seen < calls) continue;
      point.call = call;
      point.file = file.substr(folder.size());
      ::kill(child, SIGKILL);
      point.killed = ::waitpid(child, &status, 0) == child && WIFSIGNALED(status) &&
                     WTERMSIG(status) == SIGKILL;
      return point;
    }
  }
#endif
  ::kill(child, SIGCONT);
  while (::waitpid(child, &status, 0) == child) {
    if (WIFEXITED(status) || WIFSIGNALED(status)) {
      point.killed = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
      break;
    }
  }
  return point;
}

// A moment to kill the session at: the fork at `tick`, then the kill on
// entering the `calls`-th call that changes a user file, or at `tick` +
// `span` when the copy does not get so far.
struct Moment {
  uint64_t tick = 0;
  int calls = 0;
};
constexpr uint64_t span = 25;

// What the session left when killed at a moment.
struct Killed {
  Moment moment;
  uint64_t forked_at = 0;  // the moment's tick, or later past a level's loading
  KillPoint point;
  std::map<std::string, std::string> files;   // the per-user folder left
  std::map<std::string, std::string> before;  // the folder at the fork
};

std::string where_killed(const Killed& one) {
  return "killed after tick " + std::to_string(one.forked_at) +
         (one.point.call.empty() ? " at a tick"
                                 : " entering " + one.point.call + " " + one.point.file);
}

// The ticks at which the session's user files changed, and their contents
// after each change, in order: a session played through once, looking at
// the folder at every tick.
struct Survey {
  std::vector<uint64_t> changes;
  std::vector<std::map<std::string, std::string>> versions;
  uint64_t last_tick = 0;
};

Survey survey_session(const DriverOptions& options) {
  Survey survey;
  platform::test_support::TempFolder root("velmora-survey");
  const pid_t child = ::fork();
  if (child == 0) {
    ::setenv("TMPDIR", root.Path().c_str(), 1);
    GameDriver driver(options);
    const fs::path user(driver.user_folder());
    std::ofstream out(root / "survey.txt");
    std::map<std::string, std::string> last = files_under(user);
    for (uint64_t t = 1; t < 20000; ++t)
      driver.at(t, [&, t] {
        std::map<std::string, std::string> now = files_under(user);
        if (now == last) return;
        last = std::move(now);
        out << "change " << t << "\n";
        write_files(fs::path(root.Path()) / ("version_" + std::to_string(t)), last);
      });
    play_session(driver);
    out << "end " << driver.tick() << "\n";
    out.close();
    std::_Exit(0);
  }
  int status = 0;
  if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return survey;
  std::ifstream in(root / "survey.txt");
  std::string word;
  uint64_t tick = 0;
  while (in >> word >> tick) {
    if (word == "end") survey.last_tick = tick;
    if (word != "change") continue;
    survey.changes.push_back(tick);
    survey.versions.push_back(
        files_under(fs::path(root.Path()) / ("version_" + std::to_string(tick))));
  }
  return survey;
}

// Plays the session once and kills a copy of it at each moment: at the
// moment's tick the session forks; the copy goes on until it is killed while
// the session waits, then the per-user folder it left is kept and the
// folder as it was at the fork comes back for the session to go on.
std::vector<Killed> kill_at(const DriverOptions& options, const std::vector<Moment>& moments,
                            const std::function<void(GameDriver&)>& play = play_session) {
  platform::test_support::TempFolder root("velmora-killed");
  const pid_t session = ::fork();
  if (session == 0) {
    ::setenv("TMPDIR", root.Path().c_str(), 1);
    GameDriver driver(options);
    const fs::path user = fs::path(driver.user_folder()).parent_path();
    const std::string user_root = user.parent_path().parent_path().string();
    // The moment a copy runs for; -1 in the session itself.
    int copy_of = -1;
    std::vector<std::function<void()>> fork_for(moments.size());
    for (size_t i = 0; i < moments.size(); ++i) {
      const Moment moment = moments[i];
      const fs::path kept = fs::path(root.Path()) / ("moment_" + std::to_string(i));
      fork_for[i] = [&, i, moment, kept] {
        if (copy_of >= 0) return;
        // A level's loading thread would not be in the copy: the fork waits
        // until the level is loaded.
        if (is_level_loading()) {
          driver.at(driver.tick() + 2, fork_for[i]);
          return;
        }
        copy_files(user, kept / "before");
        const uint64_t forked_at = driver.tick();
        const pid_t copy = ::fork();
        if (copy == 0) {
          copy_of = static_cast<int>(i);
          driver.at(forked_at + span, [] { ::raise(SIGKILL); });
#if defined(__x86_64__)
          (void)::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr);
#endif
          ::raise(SIGSTOP);
          return;
        }
        const KillPoint point = kill_child(copy, moment.calls, user_root + "/");
        std::ofstream(kept / "point.txt")
            << forked_at << " " << point.killed << " " << point.stalled << " " << point.traced
            << " " << (point.call.empty() ? "tick" : point.call) << " " << point.file << "\n";
        copy_files(user, kept / "left");
        std::error_code ec;
        fs::remove_all(user, ec);
        fs::create_directories(user);
        copy_files(kept / "before", user);
      };
      driver.at(moment.tick, fork_for[i]);
    }
    play(driver);
    if (copy_of >= 0) ::raise(SIGKILL);
    std::_Exit(0);
  }
  std::vector<Killed> killed;
  int status = 0;
  if (session < 0 || ::waitpid(session, &status, 0) != session || !WIFEXITED(status)) {
    ADD_FAILURE() << "the played session ended with status " << status;
    return killed;
  }
  for (size_t i = 0; i < moments.size(); ++i) {
    const fs::path kept = fs::path(root.Path()) / ("moment_" + std::to_string(i));
    Killed one;
    one.moment = moments[i];
    std::ifstream in(kept / "point.txt");
    if (!in) continue;
    in >> one.forked_at >> one.point.killed >> one.point.stalled >> one.point.traced >>
        one.point.call >> one.point.file;
    if (one.point.call == "tick") one.point.call.clear();
    one.files = files_under(kept / "left");
    one.before = files_under(kept / "before");
    killed.push_back(std::move(one));
  }
  return killed;
}

// A file being written beside its target: "autosave.game.Ab12Cd".
// A temporary file of the program's one form, named from the file it replaces.
bool is_temporary(const std::string& name) {
  const size_t mark = name.rfind(platform::kTemporaryMark);
  return mark != std::string::npos && platform::IsTemporaryLeftover(name, name.substr(0, mark));
}

const std::string* file_ending(const std::map<std::string, std::string>& files,
                               const std::string& ending) {
  for (const auto& [name, bytes] : files)
    if (name.size() >= ending.size() &&
        name.compare(name.size() - ending.size(), ending.size(), ending) == 0)
      return &bytes;
  return nullptr;
}

TEST_F(RealProgramFaultTest, AKilledSessionRestartsWithItsProfileAndItsLastAutosave) {
  const Survey survey = survey_session(options);
  ASSERT_FALSE(survey.changes.empty());
  ASSERT_GT(survey.last_tick, survey.changes.back());
  // Seeded moments: half anywhere in the session, half just before its
  // saves, killed at a seeded call of the save or after it.
  constexpr int moment_count = 50;
  platform::srand(82);  // the program seeds the generator again when it starts
  std::vector<Moment> moments;
  for (int i = 0; i < moment_count; ++i) {
    Moment moment;
    if (i % 2 == 0) {
      moment.tick = 2 + static_cast<uint64_t>(platform::rand()) % (survey.last_tick - 2);
    } else {
      const uint64_t save =
          survey.changes[static_cast<size_t>(platform::rand()) % survey.changes.size()];
      moment.tick = std::max<uint64_t>(1, save - 1 - static_cast<uint64_t>(platform::rand()) % 3);
    }
    moment.calls = 1 + platform::rand() % 24;
    moments.push_back(moment);
  }
  std::sort(moments.begin(), moments.end(),
            [](const Moment& a, const Moment& b) { return a.tick < b.tick; });
  const std::vector<Killed> killed = kill_at(options, moments);
  ASSERT_EQ(killed.size(), moments.size());

  int in_calls = 0;
  bool traced = false;
  int continued = 0;
  std::vector<const Killed*> restarted;
  for (const Killed& one : killed) {
    SCOPED_TRACE(where_killed(one));
    EXPECT_TRUE(one.point.killed);
    EXPECT_FALSE(one.point.stalled);
    traced = traced || one.point.traced;
    if (!one.point.call.empty()) ++in_calls;
    // No file is half written or mixed: each is as the session had it at the
    // fork or as the session's next save made it.
    for (const auto& [name, bytes] : one.files) {
      if (is_temporary(name)) continue;
      const auto before = one.before.find(name);
      bool whole = before != one.before.end() && before->second == bytes;
      for (size_t j = 0; j < survey.changes.size(); ++j) {
        if (survey.changes[j] <= one.forked_at || survey.changes[j] > one.forked_at + span + 1)
          continue;
        const auto saved = survey.versions[j].find(name);
        whole = whole || (saved != survey.versions[j].end() && saved->second == bytes);
      }
      EXPECT_TRUE(whole) << name;
    }
    // The same files restart the same way: each set is restarted once.
    const bool seen = std::any_of(restarted.begin(), restarted.end(),
                                  [&](const Killed* other) { return other->files == one.files; });
    if (seen) continue;
    restarted.push_back(&one);

    DriverOptions restart = options;
    for (const auto& [name, bytes] : one.files) restart.user_files.push_back({name, bytes});
    // A profile made and chosen: its list and the last chosen name are saved.
    const bool had_profile = file_ending(one.files, "profiles/users.id") != nullptr &&
                             file_ending(one.files, "profiles/last_logged_user.dat") != nullptr;
    const std::string* autosave = file_ending(one.files, "autosave.game");
    GameDriver driver(restart);
    PlayerGoals goals;
    goals.continue_game = true;
    ScriptedPlayer player(driver, goals);
    ASSERT_TRUE(player.wait(20));
    if (had_profile) {
      ASSERT_TRUE(GameSession::instance()->has_user());
      EXPECT_EQ(GameSession::instance()->user()->name(), "Anna");
    }
    if (autosave != nullptr) {
      ++continued;
      // The last autosave goes on where it was: no new game, nothing damaged.
      EXPECT_TRUE(player.play_until([] { return GameSession::instance()->game() != nullptr; }, 20))
          << player.top_type() << " after " << player.last_action();
      for (const std::string& type : player.visited()) EXPECT_NE(type, "SelectDifficultScreen");
      EXPECT_TRUE(GameSession::instance()->saved_slots()->damaged_path().empty());
    }
    EXPECT_TRUE(driver.message_boxes().empty());
    for (const std::string& type : player.visited()) EXPECT_NE(type, "MessageScreen");
    for (const auto& [name, bytes] : files_under(driver.user_folder()))
      EXPECT_EQ(name.find(".damaged"), std::string::npos) << name;
  }
  // The seed's moments reach into saves, and some come after an autosave.
  EXPECT_GT(continued, 0);
  // Where the copies' calls can be watched, many die inside a save.
  if (traced) {
    EXPECT_GT(in_calls, moment_count / 4);
  }
  RecordProperty("kills_inside_a_file_change", in_calls);
  RecordProperty("different_folders_restarted", static_cast<int>(restarted.size()));
}

// Three saves into slots, two ticks apart: the mode's first (no slot list
// yet), the same slot again a day later and harder, then another slot.
constexpr uint64_t first_slot_save = 10;

void save_into_slots(GameDriver& driver) {
  driver.at(3, [] { GameSession::instance()->saved_slots()->new_game(ProfileGames::adventure); });
  driver.at(first_slot_save, [] { (void)GameSession::instance()->save_slot(0); });
  driver.at(first_slot_save + 2, [] {
    GameSession& session = *GameSession::instance();
    session.game()->finish_day();
    session.game()->set_difficulty(Difficult::hardcore);
    (void)session.save_slot(0);
  });
  driver.at(first_slot_save + 4, [] { (void)GameSession::instance()->save_slot(1); });
  (void)driver.run_to_tick(first_slot_save + 6 + span);
}

// What a kill left, as a disk whose clock stood in one second for the whole
// session would hold it (one that keeps whole seconds, every save made
// within the second): each file, and each record of a slot list, carries
// that second, so only a record's sum tells one save of its slot from the
// next. The files' bytes are the kill's; a list's records keep all else.
std::vector<DataFile> in_one_second(const std::map<std::string, std::string>& left,
                                    std::map<std::string, fs::file_time_type>& times) {
  const std::chrono::sys_seconds second{std::chrono::seconds{1780315200}};
  // The same second as a file time (100 ns steps since 1601).
  const std::uint64_t steps =
      static_cast<std::uint64_t>(second.time_since_epoch().count()) * 10000000 +
      116444736000000000ULL;
  std::vector<DataFile> files;
  for (const auto& [name, bytes] : left) {
    files.push_back({name, bytes});
    times[name] = std::chrono::file_clock::from_sys(second);
    if (fs::path(name).filename() != "slots.dat") continue;
    SavedSlots list;
    if (!read_record_bytes(bytes, [&](io::IStream& in) { list.read(in); })) continue;
    for (int n = 0; n < list.slot_count(); ++n) {
      if (list.slot(n).is_empty()) continue;
      list.slot(n).time_low = static_cast<std::uint32_t>(steps & 0xFFFFFFFFu);
      list.slot(n).time_high = static_cast<std::uint32_t>(steps >> 32);
    }
    files.back().content = record_file_bytes([&](io::OStream& out) { list.write(out); });
  }
  return files;
}

// A slot save killed at each of its calls that change a file: the next start
// lists every slot as its file holds it (none where there is no file), the
// list on the disk says the same, and each listed slot loads. On a disk
// that keeps whole seconds, a save into slot 0 cut off after its file and
// before its list leaves a list whose record has the file's time.
TEST_F(RealProgramFaultTest, ASlotSaveKilledAnywhereLeavesTheListAgreeingWithTheSlots) {
  options.after_start_up = [](App&) {
    GameSession::instance()->user_manager().create_user("Anna");
    GameSession::instance()->user_manager().set_last_user("Anna");
  };
  std::vector<Moment> moments;
  for (uint64_t save = 0; save < 3; ++save)
    for (int calls = 1; calls <= 20; ++calls)
      moments.push_back({first_slot_save + 2 * save - 1, calls});
  const std::vector<Killed> killed = kill_at(options, moments, save_into_slots);
  ASSERT_EQ(killed.size(), moments.size());

  std::set<std::string> cut_in;  // the slot files a kill came in a call of
  std::vector<const Killed*> restarted;
  for (const Killed& one : killed) {
    SCOPED_TRACE(where_killed(one));
    EXPECT_TRUE(one.point.killed);
    if (one.point.file.find("/saved_games/") != std::string::npos)
      cut_in.insert(one.point.call + " " + fs::path(one.point.file).filename().string());
    if (std::any_of(restarted.begin(), restarted.end(),
                    [&](const Killed* other) { return other->files == one.files; }))
      continue;
    restarted.push_back(&one);

    // The files as the kill left them, all in one second: a list is
    // trusted or not by what the kill left, not by a copy's new times.
    DriverOptions restart = options;
    restart.after_start_up = nullptr;
    restart.user_files = in_one_second(one.files, restart.user_file_times);
    GameDriver driver(restart);
    ASSERT_TRUE(driver.run_to_tick(6));
    GameSession& session = *GameSession::instance();
    ASSERT_TRUE(session.has_user());
    ProfileGames& games = *session.saved_slots();
    const SavedSlots& list = *session.slots();
    SavedSlots stored;
    const bool written = read_record_file(games.slots_path(ProfileGames::adventure),
                                          [&](io::IStream& in) { stored.read(in); });
    bool any_file = false;
    for (int n = 0; n < list.slot_count(); ++n) {
      SCOPED_TRACE("slot " + std::to_string(n));
      const SaveSlotInfo& record = list.slot(n);
      const bool has_file = fs::exists(games.slot_path(ProfileGames::adventure, n));
      any_file = any_file || has_file;
      EXPECT_EQ(record.is_empty(), !has_file);
      if (written && n < stored.slot_count()) {
        EXPECT_EQ(stored.slot(n).day, record.day);
        EXPECT_EQ(stored.slot(n).difficulty, record.difficulty);
        EXPECT_EQ(stored.slot(n).time_high, record.time_high);
        EXPECT_EQ(stored.slot(n).time_low, record.time_low);
      }
      if (!has_file) continue;
      ProfileGames probe(games.folder());
      ASSERT_TRUE(probe.load_slot(ProfileGames::adventure, n)) << probe.last_error();
      EXPECT_EQ(probe.game()->day_of_play(), record.day);
      EXPECT_EQ(probe.game()->difficulty(), record.difficulty);
    }
    EXPECT_TRUE(written || !any_file) << "slots without their list on the disk";
    EXPECT_TRUE(session.take_damage_notices().empty());
    for (const StackEntry& entry : driver.stack())
      EXPECT_EQ(entry.type, "orvan::velmora::MainMenuScreen");
    for (const auto& [name, bytes] : files_under(driver.user_folder()))
      EXPECT_FALSE(is_temporary(name)) << name;
  }
  // Where the copies' calls can be watched, kills came inside both files'
  // writes, before and after each one's rename.
  if (std::any_of(killed.begin(), killed.end(), [](const Killed& k) { return k.point.traced; })) {
    for (const char* call : {"rename slot_0.game", "rename slots.dat", "fsync adventure"})
      EXPECT_TRUE(std::any_of(cut_in.begin(), cut_in.end(),
                              [&](const std::string& c) { return c.rfind(call, 0) == 0; }))
          << call;
  }
  RecordProperty("different_folders_restarted", static_cast<int>(restarted.size()));
}

// Every count of the flowers a player sees: the storage (all products and
// the lesson's camomiles), the top screen's HUD, the flowers lying on the
// bouquets board (-1 elsewhere) and each order's wanted and placed flowers.
struct FlowerCounts {
  int stored = 0;
  int camomiles = 0;
  // Of the stored, the lesson's camomiles lent outside the box.
  int lent = 0;
  std::wstring hud;
  int on_board = -1;
  int camomiles_on_board = -1;
  std::vector<std::string> orders;
  bool operator==(const FlowerCounts&) const = default;
};

std::ostream& operator<<(std::ostream& out, const FlowerCounts& counts) {
  out << "stored " << counts.stored << " (camomiles " << counts.camomiles << ", lent " << counts.lent << "), HUD \""
      << to_narrow_string(counts.hud) << "\", board " << counts.on_board << " (camomiles "
      << counts.camomiles_on_board << "), orders:";
  for (const std::string& order : counts.orders) out << " [" << order << "]";
  return out;
}

std::string flower_name(const BouquetItemPtr& item) {
  auto* flower = dynamic_cast<ProductBouquetItem*>(item.get());
  return flower != nullptr && flower->product() ? flower->product()->name() : std::string();
}

FlowerCounts flower_counts(const ScriptedPlayer& player) {
  FlowerCounts counts;
  std::shared_ptr<Game> game = GameSession::instance()->game();
  Product camomile;
  camomile.set_name(BouquetsScreen::tutorial_flower);
  InventoryManager& inventory = game->inventory_for(camomile);
  if (InventoryGroup* group = inventory.find_group(camomile.group())) counts.stored = group->total_count();
  counts.camomiles = inventory.count_of(camomile);
  counts.lent = game->lent_products_held();
  if (auto* shop = player.top_as<ShopScreenFarm>()) counts.hud = shop->shop_view().stats_panel().product_text();
  if (auto* bouquets = player.top_as<BouquetsScreen>()) {
    counts.hud = bouquets->stats_panel().product_text();
    counts.on_board = counts.camomiles_on_board = 0;
    for (const BouquetItemPtr& item : bouquets->basket().loose_items()) {
      ++counts.on_board;
      if (flower_name(item) == BouquetsScreen::tutorial_flower) ++counts.camomiles_on_board;
    }
  }
  for (const auto& order : game->current_farm()->bouquets()) {
    std::string slots;
    for (int j = 0; order && j < order->flower_count(); ++j)
      slots += flower_name(order->flower_at(j)) + "<-" + flower_name(order->placed_item_at(j)) + " ";
    counts.orders.push_back(slots);
  }
  return counts;
}

// The bouquets screen on top with its hints answered.
bool settle_on_bouquets(ScriptedPlayer& player) {
  for (int i = 0; i < 40; ++i) {
    if (player.top_type() == "BouquetsScreen") {
      if (!player.wait(10)) return false;
      if (player.top_type() == "BouquetsScreen") return true;
    } else if (!player.act()) {
      return false;
    }
  }
  return false;
}

bool open_bouquets(ScriptedPlayer& player) {
  auto* shop = player.top_as<ShopScreenFarm>();
  if (shop == nullptr) return false;
  shop->shop_view().show_bouquets_screen();
  return settle_on_bouquets(player);
}

bool back_to_shop(ScriptedPlayer& player) {
  player.key(platform::vk::Escape, 10);
  return player.top_type() == "ShopScreenFarm";
}

// The lesson's camomile placed into the first order, the program ended and
// started again on its files, the game continued: the shop and the bouquets
// screen show every count as before, and opening the bouquets again gives
// no flower. The HUD counts the box's flowers on every screen: the player's
// own, not the lesson's lent camomiles that lie in the basket.
TEST_F(RealProgramFaultTest, ARestartKeepsEveryCountOfAFlowerPlacedInAnOrder) {
  FlowerCounts in_shop;
  FlowerCounts on_board;
  std::vector<DataFile> files;
  {
    GameDriver driver(options);
    ScriptedPlayer player(driver);
    ASSERT_TRUE(player.play_until([&] { return player.top_type() == "ShopScreenFarm"; }, 3000))
        << player.top_type() << " after " << player.last_action();
    ASSERT_TRUE(open_bouquets(player)) << player.top_type() << " after " << player.last_action();
    auto* bouquets = player.top_as<BouquetsScreen>();
    const FlowerCounts given = flower_counts(player);
    EXPECT_EQ(given.camomiles, 3) << "the lesson's gift: its order's places";
    EXPECT_EQ(given.camomiles_on_board, 3);
    ASSERT_EQ(bouquets->tutorial_order(), 0);
    const BouquetItem* lesson = bouquets->basket().only_item();
    ASSERT_NE(lesson, nullptr);
    const std::shared_ptr<Farm::BouquetData> order = bouquets->farm()->bouquets().at(0);
    const int slot = bouquets->tutorial_slot();
    const math::Point2<int> origin = bouquets->input_handler().absolute_position();
    player.drag(origin + lesson->position(), origin + order->flower_point(slot));
    ASSERT_TRUE(settle_on_bouquets(player)) << player.top_type() << " after " << player.last_action();
    ASSERT_EQ(flower_name(order->placed_item_at(slot)), BouquetsScreen::tutorial_flower);
    on_board = flower_counts(player);
    EXPECT_EQ(on_board.camomiles, 2);
    EXPECT_EQ(on_board.camomiles_on_board, 2);
    EXPECT_EQ(on_board.stored, given.stored - 1);
    ASSERT_TRUE(back_to_shop(player)) << player.top_type();
    in_shop = flower_counts(player);
    // Closing the bouquets and opening them again changes nothing either.
    ASSERT_TRUE(open_bouquets(player));
    EXPECT_EQ(flower_counts(player), on_board);
    ASSERT_TRUE(back_to_shop(player)) << player.top_type();
    // The end of the program (as on SIGTERM) saves the game.
    driver.finish();
    files = user_files_of(driver);
  }
  for (const FlowerCounts* counts : {&in_shop, &on_board}) {
    const std::wstring& hud = counts->hud;
    EXPECT_EQ(hud.substr(0, hud.find(L'/')), std::to_wstring(counts->stored - counts->lent)) << *counts;
  }

  DriverOptions restart = options;
  restart.user_files = files;
  GameDriver driver(restart);
  PlayerGoals goals;
  goals.continue_game = true;
  goals.talks_per_visit = 0;
  ScriptedPlayer player(driver, goals);
  ASSERT_TRUE(player.play_until([&] { return player.top_type() == "ShopScreenFarm"; }, 200))
      << player.top_type() << " after " << player.last_action();
  EXPECT_EQ(flower_counts(player), in_shop);
  ASSERT_TRUE(open_bouquets(player)) << player.top_type() << " after " << player.last_action();
  EXPECT_EQ(flower_counts(player), on_board);
  ASSERT_TRUE(back_to_shop(player)) << player.top_type();
  EXPECT_EQ(flower_counts(player), in_shop);
  for (const std::string& type : player.visited()) EXPECT_NE(type, "SelectDifficultScreen");
  EXPECT_TRUE(driver.message_boxes().empty());
}

}  // namespace
}  // namespace orvan::velmora::testing
