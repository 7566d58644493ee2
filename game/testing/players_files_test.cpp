// The player's own files beside every file the game writes, in every folder
// it writes (the player's folder, a profile's, its saved games', the
// settings', the settings store's, the folder a link of the player's leads
// to, a mode's saves folder that is a link of the player's and the folder of
// a demo named on the command line): whatever their names, they survive an
// accepted start, a save, a settings write, a demo's recording and its play.
// What a write killed midway left, in the program's own temporary form, goes
// at the next accepted start.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "game/app/app.h"
#include "game/app/config_values.h"
#include "game/testing/first_day_recording.h"
#include "game/testing/game_driver.h"
#include "game/testing/program_entry.h"
#include "game/world/game_session.h"
#include "game/world/user.h"
#include "platform/atomic_file.h"
#include "platform/testing/temp_folder.h"

namespace orvan::velmora::testing {
namespace {

namespace fs = std::filesystem;

std::string text_of(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void put(const fs::path& path, const std::string& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

// Names a player gives copies by habit, after the name of the game's file.
const char* const players_suffixes[] = {".backup", ".before", ".oldone", ".orig",
                                        ".1",      "~",       ".a1B2c3"};

// A folder the game writes and the files it writes there, relative to the
// XDG home, to the profiles' folder in it or to the test's folder of the
// player's own.
enum class Base { home, profiles, outside };
struct Place {
  const char* what;
  Base base;
  std::string folder;
  std::vector<std::string> files;
};

const std::string product = "Orvanworks/VelmoraGrand/";
const Place places[] = {
    {"the players' folder",
     Base::profiles,
     "",
     {"users.id", "last_logged_user.dat", "notices.dat"}},
    {"a profile", Base::profiles, "0/", {"user.dat"}},
    {"its saved games",
     Base::profiles,
     "0/saved_games/adventure/",
     {"autosave.game", "slots.dat", "slot_0.game"}},
    {"the settings", Base::home, product + "config/", {"config_user.cfg.xml"}},
    {"the settings store", Base::home, "config/velmora/", {"registry.dat"}},
    {"where the settings link leads", Base::outside, "dotfiles/", {"config_user.cfg.xml"}},
    {"a named demo's", Base::outside, "mydemos/", {"best.dmo"}},
    {"where a link of the player's in place of a mode's saves leads",
     Base::outside,
     "mysaves/",
     {"autosave.game", "slots.dat", "slot_0.game"}},
};

class PlayersFiles : public ::testing::Test {
 protected:
  PlayersFiles() { entry_parts() = program_entry_parts(); }
  ~PlayersFiles() override { entry_parts() = EntryParts(); }

  fs::path at(const Place& place) const {
    const fs::path base = place.base == Base::outside    ? fs::path(mine_.Path())
                          : place.base == Base::profiles ? fs::path(home_) / profiles_
                                                         : fs::path(home_);
    return base / place.folder;
  }
  // The player's copies of every file, each with bytes of its own.
  void lay_players_files() {
    for (const Place& place : places)
      for (const std::string& file : place.files)
        for (const char* suffix : players_suffixes) {
          const fs::path path = at(place) / (file + suffix);
          put(path, "the player's " + path.filename().string());
        }
  }
  // What writes killed midway left.
  void lay_leftovers() {
    for (const Place& place : places)
      for (const std::string& file : place.files)
        put(at(place) / (file + platform::kTemporaryMark + "k1LLed"), "cut sh");
  }
  void expect_leftovers_gone() {
    for (const Place& place : places)
      for (const std::string& file : place.files) {
        const fs::path path = at(place) / (file + platform::kTemporaryMark + "k1LLed");
        EXPECT_FALSE(fs::exists(fs::symlink_status(path))) << place.what << ": " << path;
      }
  }
  void expect_players_files_kept(const char* after) {
    SCOPED_TRACE(after);
    for (const Place& place : places)
      for (const std::string& file : place.files)
        for (const char* suffix : players_suffixes) {
          const fs::path path = at(place) / (file + suffix);
          EXPECT_EQ(text_of(path), "the player's " + path.filename().string())
              << place.what << ": " << path;
        }
  }
  // The XDG home as a run left it, laid again for the next run (links kept).
  void keep_home(const std::string& home) {
    fs::remove_all(kept_);
    copy_tree(home, kept_);
  }
  void lay_kept_home(const std::string& home) { copy_tree(kept_, home); }
  static void copy_tree(const fs::path& from, const fs::path& to) {
    for (const auto& entry : fs::recursive_directory_iterator(from)) {
      const fs::path there = to / entry.path().lexically_relative(from);
      if (entry.is_symlink()) {
        fs::remove(there);
        fs::copy_symlink(entry.path(), there);
      } else if (entry.is_directory()) {
        fs::create_directories(there);
      } else if (entry.is_regular_file()) {
        fs::copy_file(entry.path(), there, fs::copy_options::overwrite_existing);
      }
    }
  }
  std::string demo_option(const char* how) const {
    return std::string(how) +
           " -demofile=" + (fs::path(mine_.Path()) / "mydemos/best.dmo").string();
  }

  platform::test_support::TempFolder mine_{"players-own"};
  fs::path kept_ = fs::path(mine_.Path()) / "kept-home";
  std::string home_;   // the running driver's
  fs::path profiles_;  // the profiles' folder, relative to the home
};

// Played on until the main menu is up (the game's pictures loaded).
bool reach_main_menu(GameDriver& game) {
  for (int turn = 0; turn < 600; ++turn) {
    for (const StackEntry& entry : game.stack())
      if (entry.type.find("MainMenuScreen") != std::string::npos) return true;
    if (!game.run_ticks(10)) return false;
  }
  return false;
}

// A game saved in the autosave and a slot.
void save_a_game() {
  GameSession* session = GameSession::instance();
  ASSERT_NE(session, nullptr);
  if (!session->has_user()) {
    std::shared_ptr<User> user = session->user_manager().load_user("Anna");
    if (user == nullptr) user = session->user_manager().create_user("Anna");
    session->set_user(user);
    session->user_manager().set_last_user("Anna");
  }
  ASSERT_NE(session->saved_slots(), nullptr);
  session->saved_slots()->new_game("adventure");
  EXPECT_TRUE(session->saved_slots()->save_autosave());
  EXPECT_TRUE(session->saved_slots()->save_slot(0));
}

TEST_F(PlayersFiles, SurviveEveryStartSaveSettingsWriteAndDemo) {
  // The settings as a link to the player's own file (a dotfiles manager's).
  const auto link_settings = [this](const std::string& home) {
    const fs::path link = fs::path(home) / product / "config/config_user.cfg.xml";
    const fs::path own = fs::path(mine_.Path()) / "dotfiles/config_user.cfg.xml";
    // The mode's option file the driver wrote becomes the player's own.
    if (fs::is_regular_file(link)) put(own, text_of(link));
    fs::remove(link);
    fs::create_directories(link.parent_path());
    fs::create_symlink(own, link);
  };
  // A first run makes the profile and its saved games.
  {
    DriverOptions options = first_day_options(true);
    options.before_start = [&](const std::string& home) {
      home_ = home;
      link_settings(home);
    };
    GameDriver game(options);
    ASSERT_TRUE(reach_main_menu(game));
    save_a_game();
    profiles_ = fs::path(GameSession::instance()->profiles_folder()).lexically_relative(home_);
    ASSERT_FALSE(profiles_.empty());
    ASSERT_NE(profiles_.begin()->string(), "..");
    game.finish();
    keep_home(home_);
  }
  // Recorded: the player's files and a killed write's leftovers beside
  // every file the game writes.
  {
    DriverOptions options = first_day_options(true, demo_option("-record"));
    options.before_start = [this](const std::string& home) {
      home_ = home;
      lay_kept_home(home);
      // The saves of another mode kept in a folder of the player's.
      fs::create_directory_symlink(fs::path(mine_.Path()) / "mysaves",
                                   fs::path(home) / profiles_ / "0/saved_games/casual");
      lay_players_files();
      lay_leftovers();
    };
    GameDriver game(options);
    ASSERT_TRUE(reach_main_menu(game));
    expect_leftovers_gone();
    expect_players_files_kept("an accepted start");
    save_a_game();
    expect_players_files_kept("a save");
    set_option_music_volume(option_music_volume() == 40 ? 41 : 40);
    EXPECT_TRUE(game.app().save_user_config());
    EXPECT_NE(
        text_of(fs::path(mine_.Path()) / "dotfiles/config_user.cfg.xml").find("music_volume=\"4"),
        std::string::npos);
    expect_players_files_kept("a settings write");
    ASSERT_TRUE(game.run_ticks(30));
    game.finish();
    ASSERT_TRUE(fs::is_regular_file(fs::path(mine_.Path()) / "mydemos/best.dmo"));
    expect_players_files_kept("a demo recorded");
    keep_home(home_);
  }
  {
    DriverOptions options = first_day_options(true, demo_option("-play"));
    options.before_start = [this](const std::string& home) {
      home_ = home;
      lay_kept_home(home);
    };
    GameDriver game(options);
    ASSERT_TRUE(reach_main_menu(game));
    game.finish();
    expect_players_files_kept("a demo played");
  }
  EXPECT_TRUE(fs::is_symlink(kept_ / product / "config/config_user.cfg.xml"));
  EXPECT_TRUE(fs::is_symlink(kept_ / profiles_ / "0/saved_games/casual"));
}

}  // namespace
}  // namespace orvan::velmora::testing
