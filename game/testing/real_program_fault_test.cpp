// Damaged and cut-off player files met by the real program: a played
// session leaves a profile, an autosave and the options; with one of them
// damaged, or the session killed, the next start still comes up, reports
// the loss, keeps the damaged bytes aside and loses nothing else.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "game/app/app.h"
#include "game/app/farm_screen_system.h"
#include "game/app/game_main.h"
#include "game/screens/front_end_test_support.h"
#include "game/screens/main_menu_screen.h"
#include "game/screens/message_screen.h"
#include "game/testing/game_driver.h"
#include "game/testing/scripted_player.h"
#include "game/world/game.h"
#include "game/world/game_session.h"
#include "game/world/user.h"
#include "libs/core/log_capture_test_support.h"
#include "libs/io/directory_listing.h"
#include "platform/random.h"
#include "platform/testing/temp_folder.h"
#include "tandel/widgets/text_spot_prop.h"

namespace orvan::velmora::testing {
namespace {

namespace fs = std::filesystem;

const EntryParts program_entry = [] {
  EntryParts parts = entry_parts();
  parts.make_first_screen = make_front_end_screen;
  return parts;
}();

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
    entry_parts() = program_entry;
    options.data = project_data_menu_first();
  }
  ~RealProgramFaultTest() override { entry_parts() = EntryParts(); }

  // A new profile "Anna" with a new casual game on the world map, then the
  // program closed: its user files.
  std::vector<DataFile> played_files() {
    GameDriver driver(options);
    ScriptedPlayer player(driver);
    EXPECT_TRUE(player.play_until([&] { return player.top_type() == "GlobalMapScreen"; }, 60))
        << player.top_type() << " after " << player.last_action();
    driver.finish();
    return user_files_of(driver);
  }

  DriverOptions options;
};

struct Damage {
  const char* name;
  const char* file;  // the end of the damaged file's path
  const char* told;  // the name the player's message gives
};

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
    hit->content = std::string("\x07\x00garbage", 9) + hit->content.substr(0, hit->content.size() / 3);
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
    // Nothing else lost: every other file is still there.
    for (const DataFile& file : files) {
      if (file.path == damaged_path) continue;
      EXPECT_TRUE(fs::exists(fs::path(driver.user_folder()) / file.path)) << file.path;
    }
  }
}

// The per-user folder a session under `root` (its temporary folder) left.
std::vector<DataFile> left_files(const fs::path& root) {
  std::vector<DataFile> files;
  for (const auto& entry : fs::directory_iterator(root)) {
    const fs::path folder = entry.path() / "Orvanworks" / "VelmoraGrand";
    if (entry.path().filename().string().rfind("velmora-user", 0) != 0 || !fs::exists(folder)) continue;
    for (const auto& file : fs::recursive_directory_iterator(folder)) {
      if (!file.is_regular_file()) continue;
      std::ifstream in(file.path(), std::ios::binary);
      std::stringstream bytes;
      bytes << in.rdbuf();
      files.push_back({fs::relative(file.path(), folder).generic_string(), bytes.str()});
    }
  }
  return files;
}

TEST_F(RealProgramFaultTest, AKilledSessionRestartsWithItsProfileAndItsLastAutosave) {
  // Seeded moments of a scripted session from a new profile to its first
  // farm day; the session is killed by SIGKILL at that tick.
  constexpr int moments = 6;
  // Drawn first: the program seeds the generator again when it starts.
  platform::srand(82);
  std::vector<uint64_t> drawn;
  for (int i = 0; i < moments; ++i) drawn.push_back(10 + static_cast<uint64_t>(platform::rand()) % 1200);
  int killed = 0;
  int continued = 0;
  for (const uint64_t moment : drawn) {
    SCOPED_TRACE("killed at tick " + std::to_string(moment));
    platform::test_support::TempFolder root("velmora-killed");
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::setenv("TMPDIR", root.Path().c_str(), 1);
      GameDriver driver(options);
      driver.at(moment, [] { ::raise(SIGKILL); });
      PlayerGoals goals;
      goals.farm_ticks = 200;
      ScriptedPlayer player(driver, goals);
      (void)player.play_until([&] { return player.deeds().days_ended > 0; }, 3000);
      // Played out before the moment: it waits for it where it stands.
      while (player.wait(1)) {
      }
      std::_Exit(3);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
    ++killed;

    std::vector<DataFile> files = left_files(root.Path());
    const bool had_profile = find_file(files, "0/user.dat") != nullptr;
    const bool had_autosave = find_file(files, "autosave.game") != nullptr;
    DriverOptions restart = options;
    restart.user_files = files;
    GameDriver driver(restart);
    PlayerGoals goals;
    goals.continue_game = true;
    ScriptedPlayer player(driver, goals);
    ASSERT_TRUE(player.wait(20));
    if (had_profile) {
      ASSERT_TRUE(GameSession::instance()->has_user());
      EXPECT_EQ(GameSession::instance()->user()->name(), "Anna");
    }
    if (!had_autosave) continue;
    ++continued;
    // The last autosave goes on where it was: no new game, nothing damaged.
    EXPECT_TRUE(player.play_until([] { return GameSession::instance()->game() != nullptr; }, 20))
        << player.top_type() << " after " << player.last_action();
    for (const std::string& type : player.visited()) EXPECT_NE(type, "SelectDifficultScreen");
    EXPECT_TRUE(GameSession::instance()->saved_slots()->damaged_path().empty());
    EXPECT_TRUE(driver.message_boxes().empty());
  }
  // The seed's moments fall inside the session, some after its first autosave.
  EXPECT_EQ(killed, moments);
  EXPECT_GT(continued, 0);
}

}  // namespace
}  // namespace orvan::velmora::testing
