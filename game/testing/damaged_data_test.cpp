// Damaged program data. The start holds the data against the list of
// checksums the build wrote beside it and refuses what is not as built.
// Damage the list cannot see (data changed later) is met by the game: a
// copy of the built archives with one entry's stored bytes flipped starts
// as the whole one does until the entry is read. The run ends there: one message naming the archive and the
// entry and saying whether the game was saved, the game saved only when it
// is whole (never from a world made from part of a file, nor while the
// loading screen's worker still loads), before anything of the release
// runs, and the program ends with a failing status and no crash report.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <set>
#include <stdexcept>
#include <vector>

#include "framework/util/pak_interface.h"
#include "game/app/data_checksums.h"
#include "game/app/app.h"
#include "game/app/farm_screen_system.h"
#include "game/app/game_main.h"
#include "game/screens/front_end_test_support.h"
#include "game/testing/first_day_recording.h"
#include "game/testing/game_driver.h"
#include "game/testing/program_entry.h"
#include "game/testing/scripted_player.h"
#include "game/world/game.h"
#include "game/world/game_record.h"
#include "game/world/game_session.h"
#include "game/world/record_file.h"
#include "platform/testing/spawned_program.h"
#include "platform/testing/temp_folder.h"
#include "tandel/controls/basic_screen.h"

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

// Where an entry is damaged: its header, its middle, its last bytes (for a
// text, its closing).
enum class Part { header, middle, end };

struct StoredEntry {
  std::string name;  // with '/'
  std::size_t at;    // where its data starts in the archive
  std::uint32_t size;
};

// The entries of an archive's bytes, as the build wrote them.
std::vector<StoredEntry> stored_entries(const std::string& pak) {
  const auto byte = [&](size_t at) {
    return at < pak.size() ? static_cast<uint8_t>(pak[at] ^ Quib::PakMaskByte) : uint8_t{0};
  };
  const auto u32 = [&](size_t at) {
    return static_cast<uint32_t>(byte(at) | byte(at + 1) << 8 | byte(at + 2) << 16 |
                                 static_cast<uint32_t>(byte(at + 3)) << 24);
  };
  std::vector<StoredEntry> entries;
  size_t at = 8;  // signature and version
  while (at < pak.size() && !(byte(at) & Quib::PakEndMarker)) {
    const size_t length = byte(at + 1);
    std::string stored;
    for (size_t i = 0; i < length; ++i) stored += static_cast<char>(byte(at + 2 + i));
    for (char& c : stored)
      if (c == '\\') c = '/';
    entries.push_back({stored, 0, u32(at + 2 + length)});
    at += 2 + length + 4 + 8;
  }
  size_t data = at + 1;
  for (StoredEntry& entry : entries) {
    entry.at = data;
    data += entry.size;
  }
  return entries;
}

// Flips 16 bytes of the stored data of the archive's entry `name` at
// `part`; false when the archive has no such entry.
bool damage_entry(std::string& pak, const std::string& name, Part part = Part::middle) {
  for (const StoredEntry& entry : stored_entries(pak)) {
    if (entry.name == name && entry.size >= 64 && entry.at + entry.size <= pak.size()) {
      const size_t at = part == Part::header   ? 0
                        : part == Part::middle ? entry.size / 2
                                               : entry.size - 16;
      for (size_t i = 0; i < 16; ++i) pak[entry.at + at + i] ^= '\xFF';
      return true;
    }
  }
  return false;
}

// The list of checksums of the archives as they are: what a build that
// made them so would have written beside them.
std::string checksums_of(const std::vector<std::string>& paks) {
  DataChecksums files;
  for (const std::string& pak : paks) {
    for (const StoredEntry& entry : stored_entries(pak)) {
      std::string bytes = pak.substr(entry.at, entry.size);
      for (char& c : bytes) c = static_cast<char>(c ^ Quib::PakMaskByte);
      files[entry.name] = {entry.size, data_crc(bytes.data(), bytes.size())};
    }
  }
  return data_checksums_text(files);
}

std::size_t count_text(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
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

// One entry of each kind damaged in a copy of the archives, met by the
// built program playing the kept first day's demo: at the start (a sound, a
// font), on entering the town (a picture read on the main thread), on the
// farm (its location's XML, read as the farm is made, and a creature's
// picture, read by the loading screen's worker; the town's quests, read as
// the game is made).
struct DamagedEntry {
  const char* archive;
  const char* entry;
  Part part;
  // What the box says after the archive and the entry.
  const char* then;
};

constexpr const char* saved_sentence = " Your game is saved.";
constexpr const char* unsaved_sentence = " Your game was not saved; its last save is kept.";
// Met before the game was ever saved: there is no last save to speak of.
constexpr const char* never_saved_sentence = " Your game was not saved.";

constexpr DamagedEntry damaged_entries[] = {
    {"main.pak", "data/sounds/day_end.wav", Part::header, ""},
    {"main.pak", "data/fonts/title.txt", Part::middle, ""},
    {"main.pak", town_picture, Part::middle, saved_sentence},
    {"xml.pak", "xml/locations/location_1.xml", Part::end, never_saved_sentence},
    {"xml.pak", "xml/locations/location_1_quests.xml", Part::end, never_saved_sentence},
    {"xml.pak", "xml/locations/location_1_quests.xml", Part::middle, never_saved_sentence},
    {"main.pak", "data/bugs/caterpillar/move/down.png", Part::middle, unsaved_sentence},
};

// Every autosave the first day's demo writes on whole data, the start's
// missing one ("") included: each is saved from a whole game.
std::set<std::string> whole_autosaves() {
  DriverOptions options = first_day_options(true, std::string("-play -demofile=") + first_day_demo);
  options.user_files.push_back(
      {first_day_demo, file_text(fs::path(TESTDATA_DIR) / "golden/3d" / first_day_demo)});
  GameDriver driver(options);
  std::set<std::string> saves = {""};
  for (int tick = 0; tick < 4600 && !driver.ended(); ++tick) {
    EXPECT_TRUE(driver.run_ticks(1));
    saves.insert(driver.read_user_file(autosave));
  }
  return saves;
}

// The built program on a data folder of its own, playing the kept first
// day's demo in 3-D mode with a user folder of its own.
struct DemoRun {
  fs::path data, product, output;
  pid_t program = -1;
};

// Starts the program on `run.data`, its user folder, runtime folder and
// output (`run.product`, `run.output`) under `root`.
void start_demo(const fs::path& root, DemoRun& run) {
  const fs::path user = root / "data";
  run.product = user / "Orvanworks" / "VelmoraGrand";
  fs::create_directories(run.product / "config");
  fs::copy_file(fs::path(TESTDATA_DIR) / "golden/3d" / first_day_demo,
                run.product / first_day_demo);
  std::ofstream(run.product / "config" / "config_user.cfg.xml")
      << acceleration_option(true).content;
  run.output = root / "output.txt";
  run.program = platform::test_support::SpawnProgram(
      VELMORA_PROGRAM,
      {"--data", run.data.string(), "-play", std::string("-demofile=") + first_day_demo},
      {"XDG_DATA_HOME=" + user.string(), "XDG_CONFIG_HOME=" + (root / "config").string(),
       "XDG_RUNTIME_DIR=" + root.string(), "VELMORA_HEADLESS=1", "SDL_AUDIODRIVER=dummy"},
      {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_RUNTIME_DIR", "VELMORA_HEADLESS", "DISPLAY",
       "WAYLAND_DISPLAY", "SDL_AUDIODRIVER"},
      run.output.string());
}

TEST_F(DamagedDataTest, TheProgramEndsCleanlyWhereverItMeetsTheDamage) {
  platform::test_support::TempFolder home("velmora-damaged-data");
  struct Run : DemoRun {
    const DamagedEntry* entry = nullptr;
  };
  std::vector<Run> runs;
  for (const DamagedEntry& entry : damaged_entries) {
    Run run;
    run.entry = &entry;
    const fs::path root = fs::path(home.Path()) / std::to_string(runs.size());
    run.data = root / "program";
    fs::create_directories(run.data);
    std::vector<std::string> paks;
    for (const char* archive : {"main.pak", "xml.pak"}) {
      std::string pak = file_text(fs::path(VELMORA_DATA_DIR) / archive);
      if (archive == std::string(entry.archive)) {
        EXPECT_TRUE(damage_entry(pak, entry.entry, entry.part));
      }
      std::ofstream(run.data / archive, std::ios::binary) << pak;
      paks.push_back(std::move(pak));
    }
    // Damage the start's check cannot see (its list was made from the
    // damaged archives): the readers meet it, wherever they read.
    std::ofstream(run.data / data_checksums_file, std::ios::binary) << checksums_of(paks);
    start_demo(root, run);
    ASSERT_GT(run.program, 0);
    runs.push_back(run);
  }
  // Played meanwhile, on whole data.
  const std::set<std::string> whole = whole_autosaves();

  for (const Run& run : runs) {
    const DamagedEntry& entry = *run.entry;
    SCOPED_TRACE(entry.entry);
    // The demo is on the farm within a minute of play.
    EXPECT_EQ(platform::test_support::WaitForEnd(run.program, 600), 1) << file_text(run.output);
    const std::string said = file_text(run.output);
    const std::string start = *entry.then ? "The game cannot go on: " : "The game cannot start: ";
    const std::string told = start + entry.archive + " is damaged: its entry \"" + entry.entry +
                             "\" cannot be read." + entry.then;
    EXPECT_NE(said.find(told), std::string::npos) << said;
    EXPECT_EQ(count_text(said, "message box \""), 1u) << said;
    EXPECT_EQ(said.find("rash"), std::string::npos) << said;
    EXPECT_FALSE(fs::exists(run.data / "crash.txt"));
    EXPECT_FALSE(fs::exists(run.product / "crash.txt"));
    // Saved where the box says so, from the game as it was when the damage
    // was met; else the autosave is one the whole game wrote.
    const std::string saved = file_text(run.product / autosave);
    if (std::string(entry.then) == saved_sentence) {
      EXPECT_EQ(whole.count(saved), 0u) << "the autosave was not written when the damage was met";
      EXPECT_NE(saved_game(run.product / autosave), nullptr);
    } else {
      EXPECT_EQ(whole.count(saved), 1u) << "the autosave was written after the damage was met";
    }
  }
}

// The data as the build wrote it, then damaged where a player's copy may be
// (an archive's entry, a file of the tree beside the archives, the list
// itself): the built program, told to play the first day's demo, starts
// nothing. It ends with one message naming the archive and the entry (or
// the file), status 1, no crash report, no save and the data folder as it
// was.
struct StartDamage {
  const char* what;
  // Changes the data folder's files (name -> bytes) before the start.
  void (*damage)(std::map<std::string, std::string>& files);
  const char* told;
};

template <const char* archive, const char* entry, Part part>
void damage_in(std::map<std::string, std::string>& files) {
  EXPECT_TRUE(damage_entry(files.at(archive), entry, part)) << entry;
}

constexpr char main_pak[] = "main.pak";
constexpr char xml_pak[] = "xml.pak";
constexpr char quests_file[] = "xml/locations/location_1_quests.xml";
constexpr char location_file[] = "xml/locations/location_1.xml";
constexpr char texts_file[] = "xml/en/en.xml";
constexpr char sound_file[] = "data/sounds/day_end.wav";
constexpr char picture_file[] = "data/game/towns/location_1.png";
constexpr char font_file[] = "data/fonts/title.txt";

constexpr StartDamage start_damages[] = {
    {"a quest file at its end", damage_in<xml_pak, quests_file, Part::end>,
     "xml.pak is damaged: its entry \"xml/locations/location_1_quests.xml\" is not as it was built"},
    {"a quest file in its middle", damage_in<xml_pak, quests_file, Part::middle>,
     "xml.pak is damaged: its entry \"xml/locations/location_1_quests.xml\" is not as it was built"},
    {"a location in its middle", damage_in<xml_pak, location_file, Part::middle>,
     "xml.pak is damaged: its entry \"xml/locations/location_1.xml\" is not as it was built"},
    {"the texts in their middle", damage_in<xml_pak, texts_file, Part::middle>,
     "xml.pak is damaged: its entry \"xml/en/en.xml\" is not as it was built"},
    {"a sound in its middle", damage_in<main_pak, sound_file, Part::middle>,
     "main.pak is damaged: its entry \"data/sounds/day_end.wav\" is not as it was built"},
    {"a picture in its middle", damage_in<main_pak, picture_file, Part::middle>,
     "main.pak is damaged: its entry \"data/game/towns/location_1.png\" is not as it was built"},
    {"a font in its middle", damage_in<main_pak, font_file, Part::middle>,
     "main.pak is damaged: its entry \"data/fonts/title.txt\" is not as it was built"},
    {"a file of the tree beside the archives",
     [](std::map<std::string, std::string>& files) {
       std::string font = file_text(fs::path(VELMORA_DATA_TREE) / font_file);
       font[font.size() / 2] ^= 0x20;
       files[font_file] = font;
     },
     "its data file \"data/fonts/title.txt\" is damaged"},
    {"no list", [](std::map<std::string, std::string>& files) { files.erase(data_checksums_file); },
     "its list of checksums \"checksums.txt\" is missing"},
    {"a damaged list",
     [](std::map<std::string, std::string>& files) {
       std::string& list = files.at(data_checksums_file);
       list[list.size() / 2] ^= 0x01;
     },
     "its list of checksums \"checksums.txt\" is damaged: its checksum does not match"},
};

TEST_F(DamagedDataTest, TheStartRefusesDataThatIsNotAsBuilt) {
  platform::test_support::TempFolder home("velmora-start-damage");
  std::map<std::string, std::string> built;
  for (const char* name : {main_pak, xml_pak, data_checksums_file})
    built[name] = file_text(fs::path(VELMORA_DATA_DIR) / name);
  struct Run : DemoRun {
    const StartDamage* damage = nullptr;
    std::set<std::string> files;
  };
  std::vector<Run> runs;
  for (const StartDamage& damage : start_damages) {
    Run run;
    run.damage = &damage;
    const fs::path root = fs::path(home.Path()) / std::to_string(runs.size());
    run.data = root / "program";
    std::map<std::string, std::string> files = built;
    damage.damage(files);
    for (const auto& [name, bytes] : files) {
      run.files.insert(name);
      fs::create_directories((run.data / name).parent_path());
      std::ofstream(run.data / name, std::ios::binary) << bytes;
    }
    start_demo(root, run);
    ASSERT_GT(run.program, 0);
    runs.push_back(run);
  }
  for (const Run& run : runs) {
    SCOPED_TRACE(run.damage->what);
    EXPECT_EQ(platform::test_support::WaitForEnd(run.program, 600), 1) << file_text(run.output);
    const std::string said = file_text(run.output);
    EXPECT_NE(said.find("The game cannot start: its data folder \"" + run.data.string() +
                        "\" is not whole: " + run.damage->told + "."),
              std::string::npos)
        << said;
    EXPECT_EQ(count_text(said, "message box \""), 1u) << said;
    EXPECT_EQ(said.find("rash"), std::string::npos) << said;
    EXPECT_FALSE(fs::exists(run.product / "crash.txt"));
    EXPECT_FALSE(fs::exists(run.product / "profiles")) << "a profile or a game was saved";
    std::set<std::string> data_files;
    for (const auto& file : fs::recursive_directory_iterator(run.data))
      if (!file.is_directory()) data_files.insert(fs::relative(file.path(), run.data).string());
    EXPECT_EQ(data_files, run.files) << "the data folder is as it was";
  }
}

// Damaged data met before the game was ever saved: the message says that it
// was not saved, and nothing of a last save.
TEST_F(DamagedDataTest, AGameNeverSavedIsNotSaidToHaveALastSave) {
  DriverOptions options;
  options.data = project_data_menu_first();
  DataFile& location = data_file(options.data, "xml/locations/location_1.xml");
  location.content.resize(location.content.size() - 64);
  GameDriver driver(options);
  ScriptedPlayer player(driver);
  // The new game's town is made from the damaged file, before its first save.
  (void)player.play_until([&] { return driver.ended(); }, 400);
  ASSERT_TRUE(driver.ended()) << player.top_type() << " after " << player.last_action();
  ASSERT_EQ(driver.message_boxes().size(), 1u);
  const std::string& text = driver.message_boxes()[0].text;
  EXPECT_NE(text.find("xml/locations/location_1.xml"), std::string::npos) << text;
  EXPECT_NE(text.find(" Your game was not saved. Installing"), std::string::npos) << text;
  EXPECT_EQ(text.find("last save"), std::string::npos) << text;
  driver.finish();
  EXPECT_FALSE(fs::exists(fs::path(driver.user_folder()) / autosave));
}

// A screen whose step fails part-way.
class FailingScreen : public tandel::BasicScreen {
 public:
  explicit FailingScreen(App& app) : tandel::BasicScreen(app.farm_screen_system(), "root/probe") {}
  void update() override { throw std::runtime_error("a step broke half-way"); }
};

// An unexpected fault in a step leaves the game as it may be half changed:
// it is reported, and nothing is saved from it, the close included.
TEST_F(DamagedDataTest, AStepThatFailsPartWaySavesNothingAfterIt) {
  DriverOptions options;
  options.data = project_data_menu_first();
  GameDriver driver(options);
  ScriptedPlayer player(driver);
  ASSERT_TRUE(player.play_until([&] { return player.top_type() == "GlobalMapScreen"; }, 60))
      << player.top_type() << " after " << player.last_action();
  const std::string saved_on_the_map = driver.read_user_file(autosave);
  ASSERT_FALSE(saved_on_the_map.empty());
  GameSession::instance()->game()->set_money(4321);
  auto failing = std::make_shared<FailingScreen>(driver.app());
  GameSession::instance()->push_screen(*failing, false);
  EXPECT_FALSE(driver.run_ticks(5));
  EXPECT_TRUE(driver.run().failed());
  ASSERT_EQ(driver.message_boxes().size(), 1u);
  EXPECT_EQ(driver.message_boxes()[0].text.rfind("a step broke half-way", 0), 0u)
      << driver.message_boxes()[0].text;
  // The screen goes before the screens' system does.
  failing.reset();
  driver.finish();
  EXPECT_TRUE(driver.read_user_file(autosave) == saved_on_the_map)
      << "the close saved the game the failed step left";
}

}  // namespace
}  // namespace orvan::velmora::testing::damaged_data
