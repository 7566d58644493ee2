// The player's own files beside every file the game writes, in every folder
// it writes (the player's folder, a profile's, its saved games', the
// settings', the settings store's, the folder a link of the player's leads
// to and the folder of a demo named on the command line): whatever their
// names, they survive an accepted start, a save, a settings write, a demo's
// recording and its play. What a write killed midway left, in the program's
// own temporary form, goes at the next accepted start.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "game/app/config_values.h"
#include "game/testing/first_day_recording.h"
#include "game/testing/game_driver.h"
#include "game/testing/program_entry.h"
#include "game/world/game_session.h"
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
// XDG home (the user folder) or to the test's folder of the player's own.
struct Place {
  const char* what;
  bool outside;  // in the player's own folder, out of the XDG home
  std::string folder;
  std::vector<std::string> files;
};

const std::string product = "Orvanworks/VelmoraGrand/";
const Place places[] = {
    {"the player's folder", false, product, {"users.id", "last_logged_user.dat", "notices.dat"}},
    {"a profile", false, product + "0/", {"user.dat"}},
    {"its saved games",
     false,
     product + "0/saved_games/adventure/",
     {"autosave.game", "slots.dat", "slot_0.game"}},
    {"the settings", false, product + "config/", {"config_user.cfg.xml"}},
    {"the settings store", false, "config/velmora/", {"registry.dat"}},
    {"where the settings link leads", true, "dotfiles/", {"config_user.cfg.xml"}},
    {"a named demo's", true, "mydemos/", {"best.dmo"}},
};

class PlayersFiles : public testing::Test {
 protected:
  PlayersFiles() { entry_parts() = program_entry_parts(); }
  ~PlayersFiles() override { entry_parts() = EntryParts(); }

  fs::path at(const Place& place, const std::string& home) const {
    return fs::path(place.outside ? mine_.Path() : home) / place.folder;
  }
  // The player's copies of every file, each with bytes of its own.
  void lay_players_files(const std::string& home) {
    for (const Place& place : places)
      for (const std::string& file : place.files)
        for (const char* suffix : players_suffixes) {
          const fs::path path = at(place, home) / (file + suffix);
          put(path, "the player's " + path.filename().string());
          players_.push_back(path);
        }
  }
  // What writes killed midway left.
  void lay_leftovers(const std::string& home) {
    for (const Place& place : places)
      for (const std::string& file : place.files) {
        const fs::path path = at(place, home) / (file + platform::kTemporaryMark + "k1LLed");
        put(path, "cut sh");
        leftovers_.push_back(path);
      }
  }
  void expect_players_files_kept(const char* after) {
    SCOPED_TRACE(after);
    for (const fs::path& path : players_)
      EXPECT_EQ(text_of(path), "the player's " + path.filename().string()) << path;
  }
  // The XDG home as a run left it, laid again for the next run (links kept).
  void keep_home(const std::string& home) {
    fs::remove_all(kept_);
    fs::copy(home, kept_, fs::copy_options::recursive | fs::copy_options::copy_symlinks);
  }
  void lay_kept_home(const std::string& home) {
    fs::copy(kept_, home,
             fs::copy_options::recursive | fs::copy_options::copy_symlinks |
                 fs::copy_options::overwrite_existing);
  }
  std::string demo_option(const char* how) const {
    return std::string(how) +
           " -demofile=" + (fs::path(mine_.Path()) / "mydemos/best.dmo").string();
  }

  platform::test_support::TempFolder mine_{"players-own"};
  fs::path kept_ = fs::path(mine_.Path()) / "kept-home";
  std::string home_;  // the running driver's
  std::vector<fs::path> players_;
  std::vector<fs::path> leftovers_;
};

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
  put(fs::path(mine_.Path()) / "dotfiles/config_user.cfg.xml",
      "<?xml version=\"1.0\"?>\n<root>\n  <options music_volume=\"60\"/>\n</root>\n");
  const auto link_settings = [this](const std::string& home) {
    const fs::path link = fs::path(home) / product / "config/config_user.cfg.xml";
    fs::create_directories(link.parent_path());
    fs::create_symlink(fs::path(mine_.Path()) / "dotfiles/config_user.cfg.xml", link);
  };
  // A first run makes the profile and its saved games.
  {
    DriverOptions options = first_day_options(true);
    options.before_start = [&](const std::string& home) {
      home_ = home;
      link_settings(home);
    };
    GameDriver game(options);
    ASSERT_TRUE(game.run_to_tick(5));
    save_a_game();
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
      lay_players_files(home);
      lay_leftovers(home);
    };
    GameDriver game(options);
    ASSERT_TRUE(game.run_to_tick(5));
    for (const fs::path& path : leftovers_)
      EXPECT_FALSE(fs::exists(fs::symlink_status(path))) << path;
    expect_players_files_kept("an accepted start");
    save_a_game();
    expect_players_files_kept("a save");
    set_option_music_volume(option_music_volume() == 40 ? 41 : 40);
    EXPECT_TRUE(game.app().save_user_config());
    EXPECT_NE(
        text_of(fs::path(mine_.Path()) / "dotfiles/config_user.cfg.xml").find("music_volume=\"4"),
        std::string::npos);
    expect_players_files_kept("a settings write");
    ASSERT_TRUE(game.run_to_tick(30));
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
    ASSERT_TRUE(game.run_to_tick(30));
    game.finish();
    expect_players_files_kept("a demo played");
  }
  EXPECT_TRUE(fs::is_symlink(kept_ / product / "config/config_user.cfg.xml"));
}

}  // namespace
}  // namespace orvan::velmora::testing
