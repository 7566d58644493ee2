// A copy of the built main.pak with the town's picture damaged (bytes of
// its stored data flipped) starts as the whole one does; the player meets
// the damage on entering the town. The run ends there: one message naming
// the archive and the entry, the game saved with the progress made since
// its last autosave, before anything of the release runs, and the program
// ends with a failing status and no crash report.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "framework/util/pak_interface.h"
#include "game/app/game_main.h"
#include "game/screens/front_end_test_support.h"
#include "game/testing/game_driver.h"
#include "game/testing/program_entry.h"
#include "game/testing/scripted_player.h"
#include "game/world/game.h"
#include "game/world/game_record.h"
#include "game/world/game_session.h"
#include "game/world/record_file.h"
#include "platform/testing/spawned_program.h"
#include "platform/testing/temp_folder.h"

namespace orvan::velmora::testing::damaged_data {
namespace {

namespace fs = std::filesystem;

// Needed first when the player enters the first town, long after the start.
constexpr const char* town_picture = "data/game/towns/location_1.png";
constexpr const char* autosave = "profiles/0/saved_games/adventure/autosave.game";

std::string file_text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// Flips 16 bytes in the middle of the stored data of the archive's entry
// `name`; false when the archive has no such entry.
bool damage_entry(std::string& pak, const std::string& name) {
  const auto byte = [&](size_t at) {
    return at < pak.size() ? static_cast<uint8_t>(pak[at] ^ Quib::PakMaskByte) : uint8_t{0};
  };
  const auto u32 = [&](size_t at) {
    return static_cast<uint32_t>(byte(at) | byte(at + 1) << 8 | byte(at + 2) << 16 |
                                 static_cast<uint32_t>(byte(at + 3)) << 24);
  };
  struct Entry {
    std::string name;
    uint32_t size;
  };
  std::vector<Entry> entries;
  size_t at = 8;  // signature and version
  while (at < pak.size() && !(byte(at) & Quib::PakEndMarker)) {
    const size_t length = byte(at + 1);
    std::string stored;
    for (size_t i = 0; i < length; ++i) stored += static_cast<char>(byte(at + 2 + i));
    for (char& c : stored)
      if (c == '\\') c = '/';
    entries.push_back({stored, u32(at + 2 + length)});
    at += 2 + length + 4 + 8;
  }
  size_t data = at + 1;
  for (const Entry& entry : entries) {
    if (entry.name == name && entry.size >= 64 && data + entry.size <= pak.size()) {
      for (size_t i = 0; i < 16; ++i) pak[data + entry.size / 2 + i] ^= '\xFF';
      return true;
    }
    data += entry.size;
  }
  return false;
}

std::string damaged_pak() {
  std::string pak = file_text(fs::path(VELMORA_DATA_DIR) / "main.pak");
  EXPECT_TRUE(damage_entry(pak, town_picture));
  return pak;
}

// The saved game of a file, read as a start reads it; null when it does not read.
std::shared_ptr<Game> saved_game(const fs::path& path) {
  auto game = std::make_shared<Game>();
  const RecordRead read =
      read_record(path.string(), [&](io::IStream& in) { read_game(in, *game); }, game_record_limit);
  EXPECT_TRUE(read.ok) << read.error;
  return read.ok ? game : nullptr;
}

constexpr const char* told =
    "The game cannot go on: main.pak is damaged: its entry \"data/game/towns/location_1.png\" "
    "cannot be read. Your game is saved.";

class DamagedDataTest : public ::testing::Test {
 protected:
  DamagedDataTest() { entry_parts() = program_entry_parts(); }
  ~DamagedDataTest() override { entry_parts() = EntryParts(); }
};

// The scripted player's new game on the map, with money made since its
// autosave, then into the town.
TEST_F(DamagedDataTest, AnEntryNeededMidGameEndsTheRunWithItsNameAndTheGameSaved) {
  DriverOptions options;
  options.data = project_data_menu_first();
  data_file(options.data, "main.pak").content = damaged_pak();
  GameDriver driver(options);
  ScriptedPlayer player(driver);
  ASSERT_TRUE(player.play_until([&] { return player.top_type() == "GlobalMapScreen"; }, 60))
      << player.top_type() << " after " << player.last_action();
  ASSERT_TRUE(driver.message_boxes().empty()) << "the start says nothing of the damage";
  const std::string saved_on_the_map = driver.read_user_file(autosave);
  ASSERT_FALSE(saved_on_the_map.empty());
  constexpr int money = 4321;
  GameSession::instance()->game()->set_money(money);

  // On to the town; a player whose game went on would reach the farm shop.
  (void)player.play_until([&] { return driver.ended() || player.top_type() == "FarmShopScreen"; },
                          200);
  ASSERT_TRUE(driver.ended()) << player.top_type() << " after " << player.last_action();
  EXPECT_TRUE(driver.run().failed()) << "the program's status says the run failed";
  ASSERT_EQ(driver.message_boxes().size(), 1u);
  const platform::MessageBoxRequest& box = driver.message_boxes()[0];
  EXPECT_EQ(box.caption, "Velmora cannot go on");
  EXPECT_NE(box.text.find(told), std::string::npos) << box.text;
  // Saved when the damage was met, before the release sequence: the newest
  // money is in the file, which loads.
  const std::string saved = driver.read_user_file(autosave);
  EXPECT_TRUE(saved != saved_on_the_map) << "the autosave still holds the game of the map";
  std::shared_ptr<Game> game = saved_game(fs::path(driver.user_folder()) / autosave);
  ASSERT_NE(game, nullptr);
  EXPECT_EQ(game->money(), money);
  driver.finish();
  EXPECT_TRUE(driver.read_user_file(autosave) == saved) << "the release saved another game";
}

// The built program plays the kept first day's demo into the town on the
// damaged archive: it ends by itself, with status 1, the message on the
// standard error and nothing of a crash; its autosave loads at the next start.
TEST_F(DamagedDataTest, TheProgramEndsCleanlyWhenItMeetsTheDamage) {
  platform::test_support::TempFolder home("velmora-damaged-data");
  const fs::path data = fs::path(home.Path()) / "program";
  fs::create_directories(data);
  std::ofstream(data / "main.pak", std::ios::binary) << damaged_pak();
  fs::create_symlink(fs::path(VELMORA_DATA_DIR) / "xml.pak", data / "xml.pak");
  const fs::path user = fs::path(home.Path()) / "data";
  const fs::path product = user / "Orvanworks" / "VelmoraGrand";
  fs::create_directories(product / "config");
  fs::copy_file(std::string(TESTDATA_DIR) + "/golden/3d/first_day.dmo", product / "first_day.dmo");
  std::ofstream(product / "config" / "config_user.cfg.xml") << acceleration_option(true).content;
  const std::string output = home.Path() + "/output.txt";
  const pid_t program = platform::test_support::SpawnProgram(
      VELMORA_PROGRAM, {"--data", data.string(), "-play", "-demofile=first_day.dmo"},
      {"XDG_DATA_HOME=" + user.string(), "XDG_CONFIG_HOME=" + home.Path() + "/config",
       "XDG_RUNTIME_DIR=" + home.Path(), "VELMORA_HEADLESS=1", "SDL_AUDIODRIVER=dummy"},
      {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_RUNTIME_DIR", "VELMORA_HEADLESS", "DISPLAY",
       "WAYLAND_DISPLAY", "SDL_AUDIODRIVER"},
      output);
  ASSERT_GT(program, 0);
  // The demo is in the town within a minute of play.
  EXPECT_EQ(platform::test_support::WaitForEnd(program, 600), 1) << file_text(output);
  const std::string said = file_text(output);
  EXPECT_NE(said.find(told), std::string::npos) << said;
  EXPECT_EQ(said.find("rash"), std::string::npos) << said;
  EXPECT_FALSE(fs::exists(data / "crash.txt"));
  EXPECT_FALSE(fs::exists(product / "crash.txt"));

  // The next start on whole data finds the player and loads the saved game.
  DriverOptions restart;
  restart.data = project_data_menu_first();
  for (const auto& entry : fs::recursive_directory_iterator(product))
    if (entry.is_regular_file() && entry.path().extension() != ".dmo")
      restart.user_files.push_back(
          {fs::relative(entry.path(), product).generic_string(), file_text(entry.path())});
  GameDriver driver(restart);
  ScriptedPlayer player(driver);
  ASSERT_TRUE(player.wait(20));
  ASSERT_TRUE(GameSession::instance()->has_user());
  ProfileGames& games = *GameSession::instance()->saved_slots();
  EXPECT_TRUE(games.load_autosave("adventure")) << games.last_error();
}

}  // namespace
}  // namespace orvan::velmora::testing::damaged_data
