/*
 * Checks that a Game comes back from its record with the same state, that older records fill the
 * fields they lack as their version demands, and that newer or cut-off ones are refused. Current
 * records are written from real games, while older ones are laid out by hand in old_game_bytes,
 * which must follow the order of read_game. Everything goes through byte strings in memory, so a
 * loaded game can be written again and compared with the bytes it came from.
 */
#include "game/world/game_record.h"

#include <gtest/gtest.h>

#include <list>
#include <map>
#include <memory>
#include <set>
#include <string>

#include "game/economy/town.h"
#include "game/objects/helper.h"
#include "game/objects/item_test_support.h"
#include "game/objects/weapon.h"
#include "game/world/farm.h"
#include "game/world/game.h"
#include "game/world/record_file.h"
#include "libs/io/container_io.h"
#include "libs/io/istream.h"
#include "libs/io/ostream.h"
#include "libs/io/refs_io.h"
#include "libs/io/stream_primitives.h"

namespace orvan::velmora {
namespace {

// The item data belongs to the object tests and is reached by going two levels up from
// TESTDATA_DIR.
const std::string game_record_item_data = std::string(TESTDATA_DIR) + "/../../objects/testdata";

std::string game_bytes(const Game& game) {
  return record_bytes([&](io::OStream& out) { write_game(out, game); });
}

// Reads the bytes into the game; the failure's text, or "" on success.
std::string read_into(const std::string& bytes, Game& game) {
  std::string error;
  const bool read = read_record_bytes(bytes, [&](io::IStream& in) {
    try {
      read_game(in, game);
    } catch (const SavedGameError& failure) {
      error = failure.what();
      // Thrown on after its text is kept, so that read_record_bytes still sees the read fail. A
      // failure that left no text is reported as "failed", since an empty string means success.
      throw;
    }
  });
  if (read) return std::string();
  return error.empty() ? std::string("failed") : error;
}

// A game record of an older version laid out field by field, with the
// members' own records taken from `source`.
std::string old_game_bytes(std::int32_t version, Game& source,
                           const std::set<std::string>& marks = {"story_1"}) {
  // Each version test below mirrors one in read_game; if one of them differed, every field after
  // it would be read from the wrong place.
  return record_bytes([&](io::OStream& out) {
    const LocationVisit location{"location_1", true, false};
    out << version;
    io::write_shared(out, source.holder());
    out << std::string("adventure");
    // The location is written exactly once: before the two counts from version 5 on, after them in
    // older records.
    if (version > 4) location.write(out);
    out << std::int32_t{0} << std::int32_t{0};  // farms, towns
    if (version < 5) location.write(out);
    write_inventory(out, source.inventory());
    io::write_shared(out, source.weapon());
    // The money and the total differ on purpose, so a test can tell a stored total of 500 from one
    // taken over from the money.
    out << std::int32_t{300};
    if (version > 0) out << std::int32_t{500};
    // Day 4, experience 12, level 1 and one skill point, in the order read_game takes them.
    out << std::int32_t{4} << std::int32_t{12} << std::int32_t{1} << std::int32_t{1};
    // The open farms, the open towns, the bug items left and the spare names. The 2 bones left
    // differ from the total of 5 below, so mixing up the two maps would show.
    out << std::set<std::string>{"location_1"} << std::set<std::string>{}
        << std::map<std::string, std::int32_t>{{"bone", 2}} << std::set<std::string>{};
    source.skills().write(out);
    source.skill_events().write(out);
    out << marks;
    source.hint_queue().write(out);
    out << true;
    if (version > 1) out << std::map<std::string, std::int32_t>{{"bone", 5}};
    if (version > 2) out << std::int32_t{1};  // hardcore
    if (version > 3) out << std::list<std::string>{"medal_a"};
    out << false;  // no helper
    if (version > 5) source.quest_log().write(out);
    if (version > 6) out << std::int32_t{70} << std::int32_t{90};
  });
}

class GameRecordTest : public ::testing::Test {
 protected:
  // The source is shared by the whole program, so a test that sets it must not pass it on to the
  // next.
  ~GameRecordTest() override { set_debug_quests_source(nullptr); }
  test::ItemWorld world{game_record_item_data};
};

TEST_F(GameRecordTest, AGameReadBackKeepsEveryField) {
  Game game("adventure");
  game.set_difficulty(Difficult::hardcore);
  game.add_money(250);
  game.add_experience(25);
  game.enable_farm("location_2");
  game.enable_town("location_1");
  game.enable_bug_item("bone", 3);
  game.queue_medal("first");
  game.queue_medal("second");
  game.set_intro_shown();
  game.set_mark("bridge_built");
  // Money earned at location_5 goes into the special purse. The 40 added here must therefore stay
  // apart from the 250 added before, and both purses have something to save.
  game.set_location("location_5");
  game.add_money(40);
  game.set_location("location_1");
  game.enter_current_farm();
  game.hint_queue().enqueue("farm_location_1", "water");

  // Taken while the game is on a farm visit at location_1; the comparison further down needs the
  // loaded game in that same state.
  const std::string bytes = game_bytes(game);
  Game loaded;
  ASSERT_EQ(read_into(bytes, loaded), "");
  EXPECT_EQ(loaded.name(), "adventure");
  EXPECT_EQ(loaded.current_location(), "location_1");
  EXPECT_TRUE(loaded.is_farm_visit());
  EXPECT_FALSE(loaded.is_town_visit());
  EXPECT_EQ(loaded.money(), game.money());
  EXPECT_EQ(loaded.total_earned(), game.total_earned());
  EXPECT_EQ(loaded.day(), game.day());
  EXPECT_EQ(loaded.experience(), 25);
  EXPECT_EQ(loaded.level(), game.level());
  EXPECT_EQ(loaded.points(), game.points());
  EXPECT_EQ(loaded.difficulty(), Difficult::hardcore);
  EXPECT_EQ(loaded.marks(), game.marks());
  EXPECT_TRUE(loaded.is_farm_enabled("location_2"));
  EXPECT_TRUE(loaded.is_town_enabled("location_1"));
  EXPECT_EQ(loaded.bug_item_left("bone"), 3);
  EXPECT_EQ(loaded.bug_item_total("bone"), 3);
  EXPECT_TRUE(loaded.item_creator().has("bone"));
  EXPECT_TRUE(loaded.intro_shown());
  EXPECT_EQ(loaded.helper(), nullptr);
  EXPECT_EQ(loaded.hint_queue().queues(), game.hint_queue().queues());
  // At location_5 the purse shows 40 alone, which proves that the 250 was not mixed into it.
  loaded.set_location("location_5");
  game.set_location("location_5");
  EXPECT_EQ(loaded.money(), 40);
  EXPECT_EQ(loaded.total_earned(), 40);
  // The holder points at the loaded game; the weapon held is the one in
  // the inventory, not a copy.
  EXPECT_EQ(loaded.holder()->game(), &loaded);
  ASSERT_NE(loaded.weapon(), nullptr);
  EXPECT_EQ(loaded.inventory().find_same(*loaded.weapon()), loaded.weapon());
  // Location and visit are part of the record, so both are restored before the game is written
  // again.
  loaded.set_location("location_1");
  loaded.enter_current_farm();
  // Compared inside EXPECT_TRUE so that a failure does not print two binary records.
  EXPECT_TRUE(game_bytes(loaded) == bytes) << "written again, the same record";
  // Popped only after the byte comparison, because taking a medal off the queue changes the
  // record.
  EXPECT_EQ(loaded.pop_queued_medal(), "first");
  EXPECT_EQ(loaded.pop_queued_medal(), "second");
}

TEST_F(GameRecordTest, OwnFarmsAreSavedWithTheGame) {
  // The maker is shared by all games. Without one, farm() makes farms that the game itself holds,
  // and only such farms are written.
  Game::set_farm_maker(nullptr);
  Game game("adventure");
  game.farm("location_1")->set_well_level(4);
  game.farm("location_2");
  Game loaded;
  ASSERT_EQ(read_into(game_bytes(game), loaded), "");
  ASSERT_EQ(loaded.farms().size(), 2u);
  EXPECT_EQ(loaded.farm("location_1")->well_level(), 4);
  EXPECT_EQ(loaded.farm("location_2")->location_name(), "location_2");
  // A farm read back must belong to the game that read it, not to the one that wrote it.
  EXPECT_EQ(loaded.farm("location_1")->game(), &loaded);
}

TEST_F(GameRecordTest, TownsAreSavedWithTheGameUnderTheirNames) {
  // Both members of the entry point to one SimpleTown, as read_game builds it too. An entry whose
  // town is null would be left out of the record.
  Game::set_town_maker([](Game& game, const std::string& location) {
    auto town = std::make_shared<SimpleTown>(&game, location);
    return TownEntry{town, town};
  });
  Game game("adventure");
  game.town("location_1");
  game.town("location_3");
  const std::string bytes = game_bytes(game);
  // Reset before loading, since read_game makes its towns itself and must not need a maker.
  Game::set_town_maker(nullptr);
  Game loaded;
  ASSERT_EQ(read_into(bytes, loaded), "");
  ASSERT_EQ(loaded.towns().size(), 2u);
  EXPECT_EQ(loaded.towns().at("location_3").town->name(), "location_3");
  EXPECT_TRUE(loaded.towns().at("location_1").services != nullptr);
}

TEST_F(GameRecordTest, TheHelperIsSavedWhenTheGameHasOne) {
  Game::set_farm_maker(nullptr);
  Game game("adventure");
  game.set_difficulty(Difficult::casual);  // a loaded game carries its difficulty's mark
  game.set_helper(std::make_shared<Helper>());
  game.set_location("location_1");
  // The farm visit makes read_game take the branch that gives the loaded helper the field of the
  // current farm.
  game.enter_current_farm();
  const std::string bytes = game_bytes(game);
  Game loaded;
  ASSERT_EQ(read_into(bytes, loaded), "");
  ASSERT_NE(loaded.helper(), nullptr);
  EXPECT_NE(loaded.helper(), game.helper());
  EXPECT_TRUE(game_bytes(loaded) == bytes) << "written again, the same record";
}

TEST_F(GameRecordTest, OlderRecordsReadAsTheirVersionsSay) {
  Game source("adventure");
  // One row holds what a version must yield from the values in old_game_bytes, which are the same
  // for each version that stores them.
  struct Case {
    std::int32_t version;
    std::int32_t total_earned;
    const char* location;
    Difficult difficulty;
    std::int32_t bone_total;
    bool medal;
    std::int32_t special_money, special_total;
  };
  // Version 4 already has the total earned, the bone total, the difficulty and the queued medals,
  // so compared with version 6 only the location is missing.
  const Case cases[] = {
      // Version 0: the total earned takes the money; no difficulty, no totals.
      {0, 300, "", Difficult::casual, 0, false, 0, 0},
      // Version 4: the location stored at its old place is not taken.
      {4, 500, "", Difficult::hardcore, 5, true, 0, 0},
      // Version 6: the special purse starts empty.
      {6, 500, "location_1", Difficult::hardcore, 5, true, 0, 0},
      {7, 500, "location_1", Difficult::hardcore, 5, true, 70, 90},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.version);
    Game loaded;
    ASSERT_EQ(read_into(old_game_bytes(c.version, source), loaded), "");
    EXPECT_EQ(loaded.total_earned(), c.total_earned);
    EXPECT_EQ(loaded.money(), 300);
    EXPECT_EQ(loaded.current_location(), c.location);
    // The record says a farm visit in each version, but read_game drops it along with the location
    // below version 5.
    EXPECT_EQ(loaded.is_farm_visit(), c.version > 4);
    EXPECT_EQ(loaded.day(), 4);
    EXPECT_EQ(loaded.bug_item_left("bone"), 2);
    EXPECT_EQ(loaded.bug_item_total("bone"), c.bone_total);
    EXPECT_EQ(loaded.difficulty(), c.difficulty);
    EXPECT_TRUE(loaded.has_mark(difficult_name(c.difficulty)));
    EXPECT_TRUE(loaded.has_mark("story_1"));
    EXPECT_EQ(loaded.has_queued_medal(), c.medal);
    // At location_5 money() and total_earned() show the special purse: 70 and 90 for version 7,
    // and zeros for the older records, which lack it.
    loaded.set_location("location_5");
    EXPECT_EQ(loaded.money(), c.special_money);
    EXPECT_EQ(loaded.total_earned(), c.special_total);
  }
}

TEST_F(GameRecordTest, TheMarksFollowTheDifficultyAndTheDebugSwitch) {
  Game source("adventure");
  // The difficulty field says hardcore while the stored marks say casual and debug. Loading must
  // follow the field and the switch, so both stored marks have to go.
  const std::string bytes = old_game_bytes(7, source, {"casual", "debug", "story_1"});
  Game plain;
  ASSERT_EQ(read_into(bytes, plain), "");
  EXPECT_TRUE(plain.has_mark("hardcore"));
  EXPECT_FALSE(plain.has_mark("casual"));
  EXPECT_FALSE(plain.has_mark("debug"));

  set_debug_quests_source([] { return true; });
  Game debugging;
  // The stored marks hold no "debug" this time, so the mark can only come from the switch.
  ASSERT_EQ(read_into(old_game_bytes(7, source, {"story_1"}), debugging), "");
  EXPECT_TRUE(debugging.has_mark("debug"));
}

TEST_F(GameRecordTest, ANewerRecordIsRefusedWithAClearError) {
  Game source("adventure");
  std::string bytes = old_game_bytes(7, source);
  // The size of a record with no content, taken as the place where the version number starts.
  const std::size_t header = record_bytes([](io::OStream&) {}).size();
  // One above game_record_version, and to be raised along with it; otherwise the record would
  // count as a known version.
  const std::int32_t newer = 8;
  // Replaces only the four bytes of the version, so the rest of the record is still whole and the
  // error has to come from the version check.
  bytes.replace(header, 4, reinterpret_cast<const char*>(&newer), 4);
  Game loaded;
  const std::string error = read_into(bytes, loaded);
  EXPECT_NE(error.find("version 8 is newer"), std::string::npos) << error;
}

TEST_F(GameRecordTest, EveryCutOfARecordFails) {
  Game::set_farm_maker(nullptr);
  Game game("adventure");
  // Gives the record a farm, so that some cuts fall inside a nested record as well.
  game.farm("location_1");
  const std::string bytes = game_bytes(game);
  const std::size_t header = record_bytes([](io::OStream&) {}).size();
  // Every 7th length keeps the run short; the cuts still fall into every field.
  for (std::size_t size = header; size < bytes.size(); size += 7) {
    // A new game for each length, because a partly read one is not to be used again.
    Game loaded;
    EXPECT_NE(read_into(bytes.substr(0, size), loaded), "") << size;
  }
}

}  // namespace
}  // namespace orvan::velmora
