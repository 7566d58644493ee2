#include "game/world/game_session.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/time.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <string>

#include "game/objects/item_test_support.h"
#include "game/objects/water.h"
#include "game/world/balance_tables.h"
#include "game/world/game.h"
#include "game/world/record_file.h"
#include "game/world/record_trailer.h"
#include "game/world/saved_slots.h"
#include "game/world/user.h"
#include "libs/config/config_file.h"
#include "libs/core/log_capture_test_support.h"
#include "libs/io/istream.h"
#include "platform/random.h"
#include "platform/registry_store.h"
#include "platform/testing/temp_folder.h"

namespace orvan::velmora {
namespace {

namespace fs = std::filesystem;

const std::string game_session_item_data = std::string(TESTDATA_DIR) + "/../../objects/testdata";

std::string file_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void put_file(const std::string& path, const std::string& bytes) {
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// What the session asked of the screens layer.
struct ScreenCalls {
  int new_or_continue = 0;
  int difficulty = 0;
  int map = 0;
  int message = 0;
  std::function<void(int)> answer;
  std::function<void()> difficulty_done;
  std::string message_path;
};

SessionScreens recording_screens(ScreenCalls& calls) {
  SessionScreens screens;
  screens.new_or_continue = [&calls](GameSession&, std::function<void(int)> done) {
    ++calls.new_or_continue;
    calls.answer = std::move(done);
    return nullptr;
  };
  screens.select_difficulty = [&calls](GameSession&, std::function<void()> done) {
    ++calls.difficulty;
    calls.difficulty_done = std::move(done);
    return nullptr;
  };
  screens.global_map = [&calls](GameSession&) {
    ++calls.map;
    return nullptr;
  };
  screens.message = [&calls](GameSession&, const std::string& path) {
    ++calls.message;
    calls.message_path = path;
    return nullptr;
  };
  return screens;
}

class GameSessionTest : public ::testing::Test {
 protected:
  GameSessionTest() {
    register_adventure_starter();
    session = std::make_unique<GameSession>(nullptr, folder.Path());
    session->set_screens(recording_screens(calls));
    session->set_user(session->user_manager().create_user("ann"));
  }

  ProfileGames& games() { return *session->saved_slots(); }
  std::string autosave() { return games().autosave_path("adventure"); }

  // A running game saved as the autosave, on day `day`.
  // A game on the farm on that day: there the day shown is the counter.
  void save_game_of_day(int day) {
    games().new_game("adventure");
    for (int i = 0; i < day; ++i) games().game()->finish_day();
    games().game()->location().farm_visit = true;
    ASSERT_TRUE(games().save_autosave());
  }

  test::ItemWorld world{game_session_item_data};
  platform::test_support::TempFolder folder{"session"};
  ScreenCalls calls;
  std::unique_ptr<GameSession> session;
};

TEST_F(GameSessionTest, PlayWithoutAnAutosaveChoosesTheDifficultyThenShowsTheMapAndSaves) {
  ASSERT_TRUE(session->play("adventure"));
  EXPECT_EQ(calls.new_or_continue, 0);
  EXPECT_EQ(calls.difficulty, 1);
  ASSERT_NE(session->game(), nullptr);
  EXPECT_FALSE(fs::exists(autosave()));

  session->game()->set_difficulty(Difficult::hardcore);
  calls.difficulty_done();
  EXPECT_EQ(calls.map, 1);
  EXPECT_TRUE(session->user()->has_played_mode("adventure"));
  EXPECT_TRUE(fs::exists(autosave()));
  EXPECT_TRUE(fs::exists(session->user_manager().user_dat_path(session->user()->id())));
}

TEST_F(GameSessionTest, PlayWithAnAutosaveAsksNewOrContinue) {
  save_game_of_day(3);
  games().drop_game();
  ASSERT_TRUE(session->play("adventure"));
  EXPECT_EQ(calls.new_or_continue, 1);
  EXPECT_EQ(calls.difficulty, 0);
  EXPECT_EQ(session->game(), nullptr);

  calls.answer(2);  // cancel
  EXPECT_EQ(session->game(), nullptr);
  calls.answer(1);  // continue: the saved game on the map
  ASSERT_NE(session->game(), nullptr);
  EXPECT_EQ(session->game()->day(), 3);
  EXPECT_EQ(calls.map, 1);
  calls.answer(0);  // new: the difficulty first
  EXPECT_EQ(session->game()->day(), 0);
  EXPECT_EQ(calls.difficulty, 1);
  EXPECT_THROW(calls.answer(3), std::runtime_error);
  EXPECT_FALSE(session->play("tournament")) << "no starter for that mode";
}

TEST_F(GameSessionTest, SavingASlotKeepsTheOtherRecordsOfTheSlotList) {
  // A list saved in an earlier run knows slot 3.
  save_game_of_day(9);
  ASSERT_TRUE(session->save_slot(3));
  session->set_user(session->user_manager().load_user("ann"));

  save_game_of_day(2);
  session->game()->set_difficulty(Difficult::hardcore);
  ASSERT_TRUE(session->save_slot(1));
  EXPECT_TRUE(fs::exists(games().slot_path("adventure", 1)));
  EXPECT_FALSE(session->save_slot(5));
  EXPECT_FALSE(session->save_slot(-1));

  SavedSlots stored;
  ASSERT_TRUE(read_record_file(games().slots_path("adventure"),
                               [&](io::IStream& in) { stored.read(in); }));
  ASSERT_EQ(stored.slot_count(), 5);
  EXPECT_EQ(stored.slot(1).day, 2);
  EXPECT_EQ(stored.slot(1).difficulty, Difficult::hardcore);
  EXPECT_NE(stored.slot(1).time_high, 0u) << "the slot file's time";
  EXPECT_EQ(stored.slot(3).day, 9);
  EXPECT_TRUE(stored.slot(0).is_empty());
  EXPECT_EQ(session->slots()->slot(1).day, 2);
}

// The slot files are the truth: a list left older than a slot (a save cut
// off between the slot and the list), one that lists a slot whose file is
// gone, or none at all, is made to describe what each slot holds, and
// written again.
TEST_F(GameSessionTest, TheSlotListFollowsTheSlotFiles) {
  save_game_of_day(2);
  ASSERT_TRUE(session->save_slot(0));
  const std::string older_list = file_bytes(games().slots_path("adventure"));
  games().game()->set_difficulty(Difficult::hardcore);
  for (int i = 0; i < 3; ++i) games().game()->finish_day();
  ASSERT_TRUE(session->save_slot(0));
  ASSERT_TRUE(session->save_slot(1));
  const std::string list = file_bytes(games().slots_path("adventure"));
  const std::string slot_1 = file_bytes(games().slot_path("adventure", 1));
  games().drop_game();
  struct Case {
    const char* what;
    std::function<void()> make;
    bool slot_1_listed;
  };
  const Case cases[] = {
      {"the list older than the slots", [&] { put_file(games().slots_path("adventure"), older_list); },
       true},
      {"no list", [&] { fs::remove(games().slots_path("adventure")); }, true},
      {"slot 1's file gone",
       [&] {
         put_file(games().slots_path("adventure"), list);
         fs::remove(games().slot_path("adventure", 1));
       },
       false},
      // Both saves into slot 0 in one second of a disk that keeps whole
      // seconds, cut off before the list: the list's time is the file's.
      {"the list of an earlier save with the slot's time",
       [&] {
         put_file(games().slots_path("adventure"), older_list);
         SavedSlots older;
         ASSERT_TRUE(read_record_bytes(older_list, [&](io::IStream& in) { older.read(in); }));
         const std::uint64_t steps =
             (std::uint64_t{older.slot(0).time_high} << 32) | older.slot(0).time_low;
         const std::uint64_t since_1970 = steps - 116444736000000000ULL;
         struct timespec times[2] {};
         times[0].tv_nsec = UTIME_OMIT;
         times[1].tv_sec = static_cast<time_t>(since_1970 / 10000000);
         times[1].tv_nsec = static_cast<long>(since_1970 % 10000000) * 100;
         ASSERT_EQ(::utimensat(AT_FDCWD, games().slot_path("adventure", 0).c_str(), times, 0), 0);
       },
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    put_file(games().slot_path("adventure", 1), slot_1);
    c.make();
    ProfileGames fresh(games().folder());
    const SavedSlots& slots = fresh.slots();
    EXPECT_EQ(slots.slot(0).day, 5);
    EXPECT_EQ(slots.slot(0).difficulty, Difficult::hardcore);
    EXPECT_EQ(slots.slot(1).is_empty(), !c.slot_1_listed);
    if (c.slot_1_listed) {
      EXPECT_EQ(slots.slot(1).day, 5);
    }
    EXPECT_TRUE(slots.slot(2).is_empty());
    SavedSlots stored;
    ASSERT_TRUE(read_record_file(games().slots_path("adventure"),
                                 [&](io::IStream& in) { stored.read(in); }));
    for (int n = 0; n < SavedSlots::initial_count; ++n) {
      EXPECT_EQ(stored.slot(n).day, slots.slot(n).day) << n;
      EXPECT_EQ(stored.slot(n).time_low, slots.slot(n).time_low) << n;
    }
    EXPECT_TRUE(fresh.take_damaged_games().empty());
  }
}

TEST_F(GameSessionTest, ADamagedSlotListOffersEverySlotAndFindsTheSavedOnes) {
  // Slots 0 and 3 hold games; the list knows slot 0 only up to its cut.
  save_game_of_day(4);
  ASSERT_TRUE(session->save_slot(0));
  games().game()->set_difficulty(Difficult::hardcore);
  games().game()->finish_day();
  ASSERT_TRUE(session->save_slot(3));
  // The slots' games are read only while no game is held.
  games().drop_game();
  const std::string list = file_bytes(games().slots_path("adventure"));
  std::string flipped = list;
  flipped[40] = static_cast<char>(flipped[40] ^ 1);
  struct Case {
    const char* what;
    std::string bytes;
  };
  const Case cases[] = {
      {"cut in the second record", list.substr(0, 21 + 8 + 24 + 5)},
      {"one bit flipped", flipped},
      {"bytes appended", list + "more"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    put_file(games().slots_path("adventure"), c.bytes);
    fs::remove(games().slots_path("adventure") + ".damaged");
    ProfileGames fresh(games().folder());
    SavedSlots& slots = fresh.slots();
    ASSERT_EQ(slots.slot_count(), SavedSlots::initial_count);
    EXPECT_EQ(slots.slot(0).day, 4);
    EXPECT_FALSE(slots.slot(3).is_empty()) << "found again from its file";
    EXPECT_EQ(slots.slot(3).day, 5);
    EXPECT_EQ(slots.slot(3).difficulty, Difficult::hardcore);
    EXPECT_TRUE(slots.slot(1).is_empty());
    EXPECT_EQ(file_bytes(games().slots_path("adventure") + ".damaged"), c.bytes);
    EXPECT_EQ(fresh.take_damaged_slots_copy(), games().slots_path("adventure") + ".damaged");
    EXPECT_EQ(fresh.take_damaged_slots_copy(), "");
    // The list was written again whole.
    SavedSlots stored;
    EXPECT_TRUE(read_record_file(games().slots_path("adventure"),
                                 [&](io::IStream& in) { stored.read(in); }));
    EXPECT_EQ(stored.slot_count(), SavedSlots::initial_count);
  }
}

// The player continues a game, then opens the save screen: the damaged
// list's lost slot is described by its own saved game, and the game held
// keeps its difficulty's factors and its location's water price.
TEST_F(GameSessionTest, ADamagedSlotListReadWhileAGameIsHeldFindsTheSlotsOwnGame) {
  DifficultParams factors;
  games().new_game("adventure");
  games().game()->set_difficulty(Difficult::hardcore);
  for (int i = 0; i < 6; ++i) games().game()->finish_day();
  games().game()->set_location("location_3");
  games().game()->location().farm_visit = true;
  ASSERT_TRUE(session->save_slot(3));
  save_game_of_day(2);
  const std::string list = file_bytes(games().slots_path("adventure"));
  std::string flipped = list;
  flipped[40] = static_cast<char>(flipped[40] ^ 1);
  put_file(games().slots_path("adventure"), flipped);

  // A new start of the program on the same folder, the autosave continued.
  session.reset();
  session = std::make_unique<GameSession>(nullptr, folder.Path());
  session->set_screens(recording_screens(calls));
  session->set_user(session->user_manager().load_user("ann"));
  ASSERT_TRUE(session->has_user());
  ASSERT_TRUE(session->start("adventure", false));
  ASSERT_EQ(session->game()->day(), 2);
  const int price_here = Water::price();
  ASSERT_EQ(factors.current(), static_cast<int>(Difficult::casual));

  const SaveSlotInfo& found = session->slots()->slot(3);
  EXPECT_EQ(found.day, 6);
  EXPECT_EQ(found.difficulty, Difficult::hardcore);
  EXPECT_EQ(factors.current(), static_cast<int>(Difficult::casual)) << "the held game's factors";
  EXPECT_EQ(Water::price(), price_here) << "the held game's location";
  SavedSlots stored;
  ASSERT_TRUE(read_record_file(games().slots_path("adventure"),
                               [&](io::IStream& in) { stored.read(in); }));
  EXPECT_EQ(stored.slot(3).day, 6) << "the list is written again as found";
  EXPECT_EQ(stored.slot(3).difficulty, Difficult::hardcore);
}

TEST_F(GameSessionTest, ASlotWhoseListCannotBeWrittenKeepsItsEarlierGame) {
  save_game_of_day(2);
  ASSERT_TRUE(session->save_slot(1));
  const std::string earlier = file_bytes(games().slot_path("adventure", 1));
  const SaveSlotInfo earlier_record = games().slots().slot(1);
  games().game()->finish_day();
  // A folder where the list should be: the list cannot be replaced.
  fs::remove(games().slots_path("adventure"));
  fs::create_directories(games().slots_path("adventure"));
  EXPECT_FALSE(session->save_slot(1));
  EXPECT_FALSE(games().last_error().empty());
  EXPECT_EQ(file_bytes(games().slot_path("adventure", 1)), earlier);
  EXPECT_EQ(games().slots().slot(1).day, earlier_record.day);
  // A slot that had no game has none afterwards.
  EXPECT_FALSE(session->save_slot(2));
  EXPECT_FALSE(fs::exists(games().slot_path("adventure", 2)));
}

TEST_F(GameSessionTest, AnOldProfilesSavedGameIsCopiedOverOnce) {
  platform::test_support::TempFolder old{"old_profiles"};
  GameSession moved(nullptr, folder.Path(), old.Path());
  std::shared_ptr<User> user = moved.user_manager().create_user("bo");
  put_file(old.Path() + "/" + user->id() + "/adventure.game", "old");
  moved.set_user(user);
  const std::string copied = folder.Path() + "/" + user->id() + "/adventure.game";
  EXPECT_EQ(file_bytes(copied), "old");
  put_file(old.Path() + "/" + user->id() + "/adventure.game", "older");
  moved.set_user(user);
  EXPECT_EQ(file_bytes(copied), "old") << "never overwritten";
}

TEST_F(GameSessionTest, APendingLoadOfThreeLoadsSlotTwo) {
  save_game_of_day(5);
  ASSERT_TRUE(session->save_slot(2));
  save_game_of_day(1);
  EXPECT_TRUE(session->load_pending(3));
  ASSERT_NE(session->game(), nullptr);
  EXPECT_EQ(session->game()->day(), 5);
  EXPECT_EQ(calls.map, 1);
  EXPECT_TRUE(session->load_pending(0));
  EXPECT_EQ(session->game()->day(), 1);
  EXPECT_FALSE(session->load_pending(1)) << "slot 0 was never saved";
  EXPECT_EQ(session->game(), nullptr);
  EXPECT_TRUE(session->take_damage_notices().empty()) << "a missing file is no damage";
}

TEST_F(GameSessionTest, ADamagedAutosaveGivesNoGameAndIsKeptAside) {
  save_game_of_day(2);
  const std::string good = file_bytes(autosave());
  const std::size_t header = record_bytes([](io::OStream&) {}).size();
  std::string newer = good;
  ASSERT_EQ(take_record_trailer(newer), RecordTrailer::good);
  const std::int32_t version = 8;
  newer.replace(header, 4, reinterpret_cast<const char*>(&version), 4);
  add_record_trailer(newer);  // a whole file of a newer game
  struct Case {
    const char* what;
    std::string bytes;
    const char* error;
  };
  const Case cases[] = {
      {"truncated", good.substr(0, good.size() / 2), ""},
      {"cut in the header", good.substr(0, 10), ""},
      {"garbage", std::string(300, '\x5a'), ""},
      {"empty", std::string(), ""},
      {"newer", newer, "newer"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    put_file(autosave(), c.bytes);
    fs::remove(autosave() + ".damaged");
    EXPECT_FALSE(games().load_autosave("adventure"));
    EXPECT_FALSE(games().has_game());
    EXPECT_NE(games().last_error().find(c.error), std::string::npos) << games().last_error();
    EXPECT_EQ(games().damaged_path(), autosave() + ".damaged");
    EXPECT_EQ(file_bytes(autosave() + ".damaged"), c.bytes);
    EXPECT_FALSE(fs::exists(autosave()));
  }
  // With the damaged file out of the way the next play starts afresh.
  EXPECT_TRUE(session->play("adventure"));
  EXPECT_EQ(calls.new_or_continue, 0);
  EXPECT_EQ(calls.difficulty, 1);
}

// Each of the player's record files as a link of the player's to the file
// kept elsewhere (a dotfiles manager's set-up): read through, and written by
// replacing the file it leads to in that file's own folder, the link kept.
TEST_F(GameSessionTest, ThePlayersFilesAsLinksToTheirOwnFilesAreReadAndWrittenThrough) {
  save_game_of_day(4);
  ASSERT_TRUE(session->save_slot(1));
  const std::string games_folder = fs::path(autosave()).parent_path().string();
  session.reset();
  const std::string own = folder.Path() + "_own";
  const std::string files[] = {folder.Path() + "/users.id", folder.Path() + "/0/user.dat",
                               games_folder + "/autosave.game", games_folder + "/slots.dat",
                               games_folder + "/slot_1.game"};
  fs::create_directories(own);
  std::vector<std::string> held;
  for (std::size_t i = 0; i < std::size(files); ++i) {
    const std::string target = own + "/" + std::to_string(i) + "_" +
                               fs::path(files[i]).filename().string();
    ASSERT_TRUE(fs::exists(files[i])) << files[i];
    fs::rename(files[i], target);
    fs::create_symlink(target, files[i]);
    held.push_back(file_bytes(target));
  }
  {
    GameSession run(nullptr, folder.Path());
    run.set_screens(recording_screens(calls));
    std::shared_ptr<User> user = run.user_manager().load_user("ann");
    ASSERT_NE(user, nullptr);
    run.set_user(user);
    ASSERT_TRUE(run.saved_slots()->load_autosave("adventure"));
    EXPECT_EQ(run.slots()->slot(1).day, 4);
    run.game()->finish_day();
    ASSERT_TRUE(run.saved_slots()->save_autosave());
    ASSERT_TRUE(run.save_slot(1));
    EXPECT_TRUE(run.take_damage_notices().empty());
  }
  for (std::size_t i = 0; i < std::size(files); ++i) {
    SCOPED_TRACE(files[i]);
    EXPECT_TRUE(fs::is_symlink(files[i]));
    EXPECT_TRUE(fs::is_regular_file(files[i]));
    EXPECT_FALSE(fs::exists(files[i] + ".damaged"));
  }
  // The games themselves were written through their links.
  EXPECT_NE(file_bytes(files[2]), held[2]);
  EXPECT_NE(file_bytes(files[4]), held[4]);
  fs::remove_all(own);
}

// The location's water price and ridge editing follow a game only once it
// has been read whole: a file cut after its location changes neither.
TEST_F(GameSessionTest, ALoadThatFailsLeavesTheLocationsPriceAsItWas) {
  games().new_game("adventure");
  games().game()->set_location("location_3");
  ASSERT_TRUE(games().save_autosave());
  std::string good = file_bytes(autosave());
  ASSERT_EQ(take_record_trailer(good), RecordTrailer::good);
  const int price_there = Water::set_location_price("location_3");
  const int price_here = Water::set_location_price("location_1");
  ASSERT_NE(price_there, price_here);
  for (const std::size_t cut : {good.size() / 2, good.size() * 3 / 4, good.size() - 1}) {
    SCOPED_TRACE(cut);
    put_file(autosave(), good.substr(0, cut));
    EXPECT_FALSE(games().load_autosave("adventure"));
    EXPECT_EQ(Water::price(), price_here);
  }
  // The whole file does move them.
  add_record_trailer(good);
  put_file(autosave(), good);
  ASSERT_TRUE(games().load_autosave("adventure")) << games().last_error();
  EXPECT_EQ(games().game()->current_location(), "location_3");
  EXPECT_EQ(Water::price(), price_there);
}

TEST_F(GameSessionTest, ContinuingFromADamagedAutosaveShowsNothing) {
  put_file(autosave(), "orvan::io::Stream");
  ASSERT_TRUE(session->play("adventure"));
  calls.answer(1);
  EXPECT_EQ(session->game(), nullptr);
  EXPECT_EQ(calls.map, 0);
  EXPECT_TRUE(fs::exists(autosave() + ".damaged"));
  // The screens learn of it once, to tell the player.
  const std::vector<DamageNotice> notices = session->take_damage_notices();
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_EQ(notices[0].kind, "game");
  EXPECT_EQ(notices[0].file, "autosave.game.damaged");
  EXPECT_TRUE(session->take_damage_notices().empty());
}

TEST_F(GameSessionTest, TheAutosaveNeedsAUserAndTheEndOfTheSessionWritesIt) {
  session->set_user(nullptr);
  EXPECT_TRUE(session->autosave());
  EXPECT_TRUE(fs::is_empty(folder.Path()) ||
              !fs::exists(folder.Path() + "/0/saved_games")) << "nothing written";

  std::shared_ptr<User> user = session->user_manager().load_user("ann");
  session->set_user(user);
  games().new_game("adventure");
  const std::string game_file = autosave();
  const std::string user_file = session->user_manager().user_dat_path(user->id());
  session.reset();
  EXPECT_TRUE(fs::exists(game_file));
  EXPECT_TRUE(fs::exists(user_file));
}

TEST_F(GameSessionTest, EndingTheGameSavesAndDropsIt) {
  games().new_game("adventure");
  session->end_game();
  EXPECT_EQ(session->game(), nullptr);
  EXPECT_TRUE(games().has_autosave("adventure"));
  session->show_saved_message();
  EXPECT_EQ(calls.message, 1);
  EXPECT_EQ(calls.message_path, "root/save_slot/@successfully_saved");
  games().new_game("adventure");
  games().delete_autosave();
  EXPECT_FALSE(games().has_autosave("adventure"));
  EXPECT_FALSE(games().has_game());
}

// Runs `child` in a forked process and answers its exit status.
int run_in_child(const std::function<int()>& child) {
  const pid_t pid = fork();
  if (pid == 0) _exit(child());
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST_F(GameSessionTest, AWriteThatFailsMidwayLeavesThePreviousAutosave) {
  save_game_of_day(4);
  const std::string before = file_bytes(autosave());
  // The disk is full after a few hundred bytes (the file size limit stands
  // in for it): the write fails and is reported.
  const int status = run_in_child([&] {
    signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{200, 200};
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) return 2;
    games().game()->finish_day();
    return games().save_autosave() ? 1 : 0;
  });
  ASSERT_EQ(status, 0) << "the failing write was not reported";
  EXPECT_EQ(file_bytes(autosave()), before);
  ASSERT_TRUE(games().load_autosave("adventure"));
  EXPECT_EQ(games().game()->day(), 4);
}

TEST_F(GameSessionTest, AKillDuringAutosavesAlwaysLeavesALoadableAutosave) {
  save_game_of_day(0);
  platform::srand(7);
  for (int round = 0; round < 100; ++round) {
    const pid_t pid = fork();
    if (pid == 0) {
      for (;;) {
        games().game()->add_money(1);
        games().save_autosave();
      }
    }
    usleep(static_cast<useconds_t>(platform::rand() % 3000));
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    ProfileGames fresh(games().folder());
    ASSERT_TRUE(fresh.load_autosave("adventure")) << "round " << round << ": " << fresh.last_error();
  }
}

}  // namespace
}  // namespace orvan::velmora

namespace orvan::velmora {
namespace {

// A folder where a player's file should be: writing the file fails with
// the same reason ("Is a directory") whatever the file keeps.
void block_with_folder(const std::string& path) {
  std::error_code error;
  fs::remove(path, error);
  put_file(path + "/in_the_way", "x");
}

// Each failed write names what it kept and its folder: the saved game's
// failure at the day's end names the saved games' folder, and is told
// beside the profile's failure of the same reason, once.
TEST_F(GameSessionTest, EachFailedWriteIsToldWithWhatItKeptAndItsFolder) {
  games().new_game("adventure");
  session->user()->add_played_mode("adventure");
  const std::string profile = fs::path(games().folder()).lexically_normal().string();
  block_with_folder(session->user_manager().user_dat_path(session->user()->id()));
  block_with_folder(autosave());
  EXPECT_FALSE(session->autosave());
  const std::vector<DamageNotice> notices = session->take_damage_notices();
  ASSERT_EQ(notices.size(), 2u);
  EXPECT_EQ(notices[0].kind, "write_profile");
  EXPECT_EQ(notices[0].file, profile);
  EXPECT_EQ(notices[1].kind, "write_game");
  EXPECT_EQ(notices[1].file, profile + "/saved_games/adventure");
  // Each names what stands in the way; neither is replaced.
  EXPECT_EQ(notices[0].reason.rfind("\"user.dat\" there is a folder", 0), 0u) << notices[0].reason;
  EXPECT_EQ(notices[1].reason.rfind("\"autosave.game\" there is a folder", 0), 0u)
      << notices[1].reason;
  games().game()->add_money(5);
  EXPECT_FALSE(session->autosave());
  EXPECT_TRUE(session->take_damage_notices().empty()) << "told once";
}

// A start writes nothing whose bytes it would not change: the last player
// and an unchanged profile keep their files, times and all.
TEST_F(GameSessionTest, AFileIsWrittenOnlyWhenItsBytesChange) {
  UserManager& users = session->user_manager();
  users.set_last_user("ann");
  const std::string last = users.last_logged_user_path();
  const std::string profile = users.user_dat_path(session->user()->id());
  const auto long_ago = fs::file_time_type::clock::now() - std::chrono::hours(48);
  for (const std::string& path : {last, profile}) fs::last_write_time(path, long_ago);
  users.set_last_user("ann");
  EXPECT_TRUE(session->autosave());
  for (const std::string& path : {last, profile}) EXPECT_EQ(fs::last_write_time(path), long_ago) << path;
  users.set_last_user("bob");
  EXPECT_NE(fs::last_write_time(last), long_ago);
}

// A folder where the notices file should be is told at the start: nothing
// said from then on can be kept for the next start.
TEST_F(GameSessionTest, AFolderNamedLikeTheNoticesFileIsTold) {
  session.reset();
  put_file(folder.Path() + "/notices.dat/in_the_way", "x");
  session = std::make_unique<GameSession>(nullptr, folder.Path());
  const std::vector<DamageNotice> notices = session->take_damage_notices();
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_EQ(notices[0].kind, "write_notices");
  EXPECT_EQ(notices[0].file, fs::path(folder.Path()).lexically_normal().string());
  EXPECT_NE(notices[0].reason.find("notices.dat"), std::string::npos) << notices[0].reason;
}

// The notices file as a link of the player's to a notices file elsewhere:
// read through and written by replacing that file, the link kept. A link to
// nothing or a pipe there: told at the start as a folder is, and left as it
// is for the whole run, however much is told: never followed, read, written
// or removed.
TEST_F(GameSessionTest, ALinkToANoticesFileIsFollowedAndALinkToNothingOrAPipeLeftAlone) {
  session.reset();
  const std::string path = folder.Path() + "/notices.dat";
  const std::string target = folder.Path() + "/elsewhere/notices.dat";
  {
    // A file of notices as a run keeps them, so that following the link
    // reads one.
    GameSession earlier(nullptr, folder.Path());
    earlier.add_notice({"profiles", "users.id.damaged", {}, 0});
  }
  fs::create_directories(fs::path(target).parent_path());
  fs::rename(path, target);
  const std::string held = file_bytes(target);
  ASSERT_FALSE(held.empty());
  const struct {
    const char* name;
    std::function<void()> make;
    fs::file_type type;
    bool followed;
  } kinds[] = {{"a link to nothing", [&] { fs::create_symlink(folder.Path() + "/none", path); },
                fs::file_type::symlink, false},
               {"a pipe", [&] { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); },
                fs::file_type::fifo, false},
               {"a link to a notices file", [&] { fs::create_symlink(target, path); },
                fs::file_type::symlink, true}};
  for (const auto& kind : kinds) {
    SCOPED_TRACE(kind.name);
    fs::remove(path);
    kind.make();
    {
      GameSession run(nullptr, folder.Path());
      const std::vector<DamageNotice> notices = run.take_damage_notices();
      ASSERT_EQ(notices.size(), 1u);
      EXPECT_EQ(notices[0].kind, kind.followed ? "profiles" : "write_notices");
      EXPECT_NE(notices[0].reason.find(kind.followed ? "" : "notices.dat"), std::string::npos)
          << notices[0].reason;
      run.add_notice({"slots", "slots.dat.damaged", {}, 0});
    }
    EXPECT_EQ(fs::symlink_status(path).type(), kind.type);
    EXPECT_EQ(file_bytes(target) != held, kind.followed);
    EXPECT_FALSE(fs::exists(folder.Path() + "/none"));
  }
  // What was written through the link is read through it again.
  GameSession again(nullptr, folder.Path());
  const std::vector<DamageNotice> kept = again.take_damage_notices();
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(kept[0].kind, "slots");
  EXPECT_TRUE(fs::is_symlink(path));
}

// The close cannot save the game and nothing more can be written then (the
// notices file is in the way too): the mark made at the game's start tells
// the next start, naming the saved games' folder; a close that saved tells
// nothing.
TEST_F(GameSessionTest, AGameTheCloseCouldNotSaveIsToldAtTheNextStart) {
  for (const bool close_fails : {true, false}) {
    SCOPED_TRACE(close_fails ? "the close fails" : "the close saves");
    session->set_user(session->user_manager().load_user("ann"));
    ASSERT_TRUE(session->start("adventure", true));
    const std::string game_file = autosave();
    const std::string saved_games = fs::path(game_file).parent_path().lexically_normal().string();
    session->game()->add_money(7);
    if (close_fails) {
      block_with_folder(game_file);
      block_with_folder(folder.Path() + "/notices.dat");
    }
    {
      // The log keeps the details; the terminal hears nothing.
      testing_support::CaptureSink log;
      ::testing::internal::CaptureStderr();
      session.reset();
      EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    }
    fs::remove_all(game_file);
    fs::remove_all(folder.Path() + "/notices.dat");
    session = std::make_unique<GameSession>(nullptr, folder.Path());
    session->set_screens(recording_screens(calls));
    const std::vector<DamageNotice> notices = session->take_damage_notices();
    if (!close_fails) {
      EXPECT_TRUE(notices.empty());
      continue;
    }
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].kind, "close_game");
    EXPECT_EQ(notices[0].file, saved_games);
  }
}

// Nothing at all can be kept: the close says so on the standard error, once.
TEST_F(GameSessionTest, AFailureAtTheCloseThatCannotBeKeptIsSaidOnTheStandardError) {
  ASSERT_TRUE(session->start("adventure", true));
  session->game()->add_money(7);
  const std::string saved_games = fs::path(autosave()).parent_path().lexically_normal().string();
  block_with_folder(folder.Path() + "/close_game.mark");
  block_with_folder(autosave());
  block_with_folder(folder.Path() + "/notices.dat");
  testing_support::CaptureSink log;
  ::testing::internal::CaptureStderr();
  session.reset();
  const std::string said = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
  EXPECT_NE(said.find("the saved game in " + saved_games), std::string::npos) << said;
}

// Every player's file as what the game never writes there, each in a run
// of its own: far larger than the game writes (a sparse 4 GiB file), a link
// of the player's to such a file, a pipe, a link to a device, a folder.
// Nothing is waited on nor read whole. A file far too large that the game
// keeps aside is moved (not copied); a link of the player's stays a link,
// its file kept beside itself. What else stands there is left as it is, and
// each is told once.
TEST_F(GameSessionTest, EveryPlayersFileNotAsTheGameWritesItIsKeptAsideOrLeftAlone) {
  games().new_game("adventure");
  ASSERT_TRUE(games().save_autosave());
  session.reset();
  const std::string profile = folder.Path() + "/0";
  const std::string games_folder = profile + "/saved_games/adventure";
  const std::string own = folder.Path() + "_own";
  const struct {
    std::string path;
    bool kept_aside;  // and told, when it is far too large
    bool read;        // and so kept aside when far too large, told or not
    bool told_left;   // told when it is left alone (this run writes it)
  } kinds[] = {{folder.Path() + "/users.id", true, true, true},
               {folder.Path() + "/notices.dat", false, true, true},
               {folder.Path() + "/last_logged_user.dat", false, false, false},
               {profile + "/user.dat", true, true, true},
               {games_folder + "/autosave.game", true, true, true},
               {games_folder + "/slots.dat", true, true, true},
               {games_folder + "/slot_1.game", true, true, true}};
  constexpr std::uint64_t four_gib = std::uint64_t{4} << 30;
  const auto far_too_large = [](const std::string& path) {
    fs::create_directories(fs::path(path).parent_path());
    { std::ofstream touch(path, std::ios::binary | std::ios::trunc); }
    fs::resize_file(path, four_gib);
  };
  enum class Form { far_too_large, link_to_far_too_large, pipe, link_to_device, folder };
  for (const Form form : {Form::far_too_large, Form::link_to_far_too_large, Form::pipe,
                          Form::link_to_device, Form::folder}) {
    for (const auto& kind : kinds) {
      SCOPED_TRACE(kind.path + ", as form " + std::to_string(static_cast<int>(form)));
      fs::create_directories(fs::path(kind.path).parent_path());
      fs::remove_all(kind.path);
      const std::string target = own + "/" + fs::path(kind.path).filename().string();
      switch (form) {
        case Form::far_too_large: far_too_large(kind.path); break;
        case Form::link_to_far_too_large:
          far_too_large(target);
          fs::create_symlink(target, kind.path);
          break;
        case Form::pipe: ASSERT_EQ(::mkfifo(kind.path.c_str(), 0600), 0); break;
        case Form::link_to_device: fs::create_symlink("/dev/zero", kind.path); break;
        case Form::folder: fs::create_directories(kind.path + "/inside"); break;
      }
      testing_support::CaptureSink log;
      std::vector<DamageNotice> told;
      std::vector<DamageNotice> again;
      {
        GameSession fresh(nullptr, folder.Path());
        fresh.set_screens(recording_screens(calls));
        (void)fresh.user_manager().last_user();
        std::shared_ptr<User> user = fresh.user_manager().load_user("ann");
        ASSERT_NE(user, nullptr);
        fresh.set_user(user);
        (void)fresh.slots();
        fresh.start("adventure", false);
        told = fresh.take_damage_notices();
        again = fresh.take_damage_notices();
      }
      const std::string name = fs::path(kind.path).filename().string();
      const bool left = form != Form::far_too_large && form != Form::link_to_far_too_large;
      EXPECT_EQ(told.size(), (left ? kind.told_left : kind.kept_aside) ? 1u : 0u);
      if (!told.empty()) {
        if (left)
          EXPECT_EQ(told.front().reason.rfind("\"" + name + "\" there is ", 0), 0u);
        else
          EXPECT_EQ(told.front().file, name + ".damaged");
      }
      EXPECT_TRUE(again.empty());
      const fs::file_status standing = fs::symlink_status(kind.path);
      std::error_code error;
      switch (form) {
        case Form::far_too_large:
          if (kind.kept_aside) {
            EXPECT_FALSE(fs::exists(kind.path) && fs::file_size(kind.path) == four_gib);
            EXPECT_EQ(fs::file_size(kind.path + ".damaged"), four_gib);
          }
          break;
        case Form::link_to_far_too_large:
          // The link stays and leads where it did; the file it leads to is
          // kept whole beside itself.
          EXPECT_TRUE(fs::is_symlink(standing));
          EXPECT_EQ(fs::read_symlink(kind.path, error), target);
          EXPECT_EQ(fs::file_size(target + ".damaged", error), kind.read ? four_gib : -1);
          break;
        case Form::pipe: EXPECT_TRUE(fs::is_fifo(standing)); break;
        case Form::link_to_device:
          EXPECT_TRUE(fs::is_symlink(standing));
          EXPECT_EQ(fs::read_symlink(kind.path, error), "/dev/zero");
          break;
        case Form::folder: EXPECT_TRUE(fs::exists(kind.path + "/inside")); break;
      }
      EXPECT_EQ(fs::exists(fs::symlink_status(kind.path + ".damaged")),
                form == Form::far_too_large && kind.read);
      fs::remove_all(kind.path);
      fs::remove_all(kind.path + ".damaged");
      fs::remove_all(own);
      for (const char* what : {"profile", "game", "settings"})
        fs::remove(folder.Path() + "/close_" + what + ".failed");
    }
  }
  // Reading one of them whole would have taken 4 GiB at least.
  rusage usage{};
  ASSERT_EQ(getrusage(RUSAGE_SELF, &usage), 0);
  EXPECT_LT(usage.ru_maxrss, 2L << 20) << "peak KiB";
}

// The settings store far larger than one the program writes is refused at
// the start and moved aside: the player is told, once, that the settings
// were set back and where the file now lies. As a link of the player's to
// such a file or to a damaged one, the link stays: the file it leads to is
// kept beside itself, and the next change is written through the link.
TEST_F(GameSessionTest, ARefusedSettingsStoreIsToldOnce) {
  const std::string store = folder.Path() + "/config/registry.dat";
  const std::string own = folder.Path() + "/dotfiles/registry.dat";
  for (const bool link : {false, true}) {
    for (const std::string& bytes : {std::string(), std::string("RGST damaged store")}) {
      if (!link && !bytes.empty()) continue;
      SCOPED_TRACE(std::string(link ? "behind a link, " : "") + (bytes.empty() ? "4 GiB" : bytes));
      fs::remove_all(folder.Path() + "/config");
      fs::remove_all(folder.Path() + "/dotfiles");
      const std::string file = link ? own : store;
      put_file(file, bytes);
      if (bytes.empty()) fs::resize_file(file, std::uint64_t{4} << 30);
      fs::create_directories(fs::path(store).parent_path());
      if (link) fs::create_symlink(own, store);
      platform::SetUserRegistryFile(store);
      const std::vector<DamageNotice> notices = session->take_damage_notices();
      const std::vector<DamageNotice> again = session->take_damage_notices();
      const uint32_t one = 1;
      EXPECT_EQ(platform::UserRegistry().SetValue("K", "V", platform::kRegDword, &one, 4),
                platform::RegistryStatus::Ok);
      const std::vector<DamageNotice> after_a_change = session->take_damage_notices();
      platform::SetUserRegistryFile(std::string());
      // Moved, not copied: told with the folder it lies in.
      EXPECT_EQ(notices,
                (std::vector<DamageNotice>{{"settings_moved", file + ".damaged", {}, 0}}));
      EXPECT_TRUE(again.empty());
      EXPECT_TRUE(after_a_change.empty());
      EXPECT_EQ(fs::file_size(file + ".damaged"),
                bytes.empty() ? std::uint64_t{4} << 30 : bytes.size());
      EXPECT_EQ(fs::is_symlink(store), link);
      EXPECT_LT(fs::file_size(store), 1024u) << "a fresh store";
    }
  }
}

// A settings store that is no file the program made, or that cannot be
// read, is told to the player once, with its folder and why.
TEST_F(GameSessionTest, ASettingsStoreLeftAloneOrUnreadableIsToldOnce) {
  const std::string store = folder.Path() + "/config/registry.dat";
  const std::string config = fs::path(store).parent_path().string();
  struct Case {
    const char* what;
    std::function<void()> make;
    DamageNotice told;
  };
  const Case cases[] = {
      {"a pipe", [&] { ASSERT_EQ(::mkfifo(store.c_str(), 0600), 0); },
       {"write_settings", config,
        "\"registry.dat\" there is a pipe, not a file the game made; it is left as it is", 0}},
      {"unreadable",
       [&] {
         const uint32_t one = 1;
         (void)platform::RegistryStore(store).SetValue("K", "V", platform::kRegDword, &one, 4);
         platform::InjectRegistryReadFailure(1);
       },
       {"read_settings", store, std::strerror(EIO), 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(config);
    fs::create_directories(config);
    c.make();
    platform::SetUserRegistryFile(store);
    const std::vector<DamageNotice> notices = session->take_damage_notices();
    const std::vector<DamageNotice> again = session->take_damage_notices();
    platform::SetUserRegistryFile(std::string());
    platform::InjectRegistryReadFailure(0);
    EXPECT_EQ(notices, std::vector<DamageNotice>{c.told});
    EXPECT_TRUE(again.empty());
  }
}

// The settings file found damaged is told as what became of it: a copy kept
// beside it, the file itself moved aside (named with its folder), or nothing
// kept (the file named where it stays, with why it was not read).
TEST_F(GameSessionTest, ADamagedSettingsFileIsToldAsItWasKept) {
  const std::string file = folder.Path() + "/config/config_user.cfg.xml";
  const std::string cut_short = "<root><options music_volume=\"80\"/>";
  const auto far_too_large = [&] {
    put_file(file, "");
    fs::resize_file(file, std::uint64_t{4} << 30);
  };
  struct Case {
    const char* what;
    std::function<void()> make;
    DamageNotice told;
  };
  const Case cases[] = {
      {"cut short", [&] { put_file(file, cut_short); }, {"settings", "config_user.cfg.xml", {}, 0}},
      {"far too large", far_too_large, {"settings_moved", file + ".damaged", {}, 0}},
      {"far too large, every name beside it taken",
       [&] {
         for (int number = 1; number <= 99; ++number)
           put_file(file + ".damaged" + (number == 1 ? std::string() : std::to_string(number)),
                    "x");
         far_too_large();
       },
       {"read_settings", file, "far larger than the game writes", 0}},
  };
  testing_support::CaptureSink log;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(fs::path(file).parent_path());
    c.make();
    ASSERT_TRUE(tandel::user_config().load(file.c_str()));
    const std::vector<DamageNotice> notices = session->take_damage_notices();
    EXPECT_EQ(notices, std::vector<DamageNotice>{c.told});
    EXPECT_TRUE(session->take_damage_notices().empty());
  }
  fs::remove_all(fs::path(file).parent_path());
  (void)tandel::user_config().load(nullptr);
}

}  // namespace
}  // namespace orvan::velmora
