#include "game/world/user.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "game/world/record_file.h"
#include "libs/io/container_io.h"
#include "libs/io/istream.h"
#include "libs/io/ostream.h"
#include "libs/io/stream_primitives.h"
#include "platform/atomic_file.h"
#include "platform/testing/temp_folder.h"

namespace orvan::velmora {
namespace {

namespace fs = std::filesystem;

std::string user_file_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void put_bytes(const std::string& path, const std::string& bytes) {
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

// The medals' side of the profile record as a stand-in: three kinds, each
// stored as the number 7 after the list's version and count.
constexpr std::size_t medal_kinds = 3;

MedalListOperations stand_in_medals() {
  MedalListOperations ops;
  ops.write = [](io::OStream& out, const MedalList& list) {
    out << std::int32_t{0} << static_cast<std::int32_t>(list.size());
    for (std::size_t i = 0; i < list.size(); ++i) out << std::int32_t{7};
  };
  ops.read = [](io::IStream& in, MedalList& list) {
    list.clear();
    std::int32_t version = 0, count = 0;
    in >> version >> count;
    if (count == -2) in >> count;
    for (std::int32_t i = 0; i < count && !in.fail(); ++i) {
      std::int32_t mark = 0;
      in >> mark;
      if (!in.fail()) list.push_back(nullptr);
    }
  };
  ops.fill_missing = [](MedalList& list) {
    while (list.size() < medal_kinds) list.push_back(nullptr);
  };
  return ops;
}

class Profiles : public ::testing::Test {
 protected:
  void SetUp() override { set_medal_list_operations(stand_in_medals()); }
  void TearDown() override { set_medal_list_operations({}); }

  std::string profiles() const { return home / "profiles"; }
  platform::test_support::TempFolder home;
};

TEST_F(Profiles, IdsAreNeverReused) {
  UserManager users(profiles());
  EXPECT_EQ(users.create_user("Anna")->id(), "0");
  EXPECT_EQ(users.create_user("Boris")->id(), "1");
  users.delete_user("Anna");
  EXPECT_EQ(users.create_user("Clara")->id(), "2");
  // A fresh manager reads what was saved.
  UserManager again(profiles());
  EXPECT_EQ(again.names(), (std::set<std::string>{"Boris", "Clara"}));
  EXPECT_EQ(again.create_user("Dora")->id(), "3");
}

TEST_F(Profiles, FilesMatchTheirRecordsByteForByte) {
  UserManager users(profiles());
  users.create_user("Anna");
  auto user = users.create_user("Ёжик 🌻");  // outside Latin-1, stored as given
  EXPECT_EQ(user_file_bytes(users.users_id_path()), user_file_bytes(TESTDATA_DIR "/users.id"));

  user->add_shown_hint("town_talker");
  user->add_shown_hint("bug_beetle");
  user->add_played_mode("adventure");
  EXPECT_EQ(user->medals().size(), medal_kinds);
  ASSERT_TRUE(users.save_user(*user));
  EXPECT_EQ(user_file_bytes(users.user_dat_path("1")), user_file_bytes(TESTDATA_DIR "/user.dat"));

  UserManager again(profiles());
  auto back = again.load_user("Ёжик 🌻");
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->id(), "1");
  EXPECT_TRUE(back->has_shown_hint("bug_beetle"));
  EXPECT_TRUE(back->has_played_mode("adventure"));
  EXPECT_EQ(back->medals().size(), medal_kinds);
  again.set_last_user("Ёжик 🌻");
  EXPECT_EQ(UserManager(profiles()).last_user(), "Ёжик 🌻");
}

TEST_F(Profiles, FilesWrittenBeforeTheCheckSumStillRead) {
  put_bytes(profiles() + "/users.id", user_file_bytes(TESTDATA_DIR "/users_without_check_sum.id"));
  put_bytes(profiles() + "/1/user.dat", user_file_bytes(TESTDATA_DIR "/user_version_2.dat"));
  UserManager users(profiles());
  EXPECT_EQ(users.names(), (std::set<std::string>{"Anna", "Ёжик 🌻"}));
  EXPECT_EQ(users.take_damaged_registry_copy(), "");
  auto user = users.load_user("Ёжик 🌻");
  ASSERT_NE(user, nullptr);
  EXPECT_EQ(users.take_damaged_copy(), "");
  EXPECT_TRUE(user->has_shown_hint("bug_beetle"));
  EXPECT_TRUE(user->has_played_mode("adventure"));
}

TEST_F(Profiles, OlderRecordsReadWithTheirFieldsMissing) {
  struct Case {
    std::int32_t version;
    bool modes;
  };
  for (const Case& c : {Case{0, false}, Case{1, true}}) {
    SCOPED_TRACE(c.version);
    const std::string bytes = record_bytes([&](io::OStream& out) {
      out << c.version << std::set<std::string>{"hint"};
      if (c.version > 0) out << std::set<std::string>{"adventure"};
    });
    User user("A", "0");
    ASSERT_TRUE(read_record_bytes(bytes, [&](io::IStream& in) { user.read(in); }));
    EXPECT_TRUE(user.has_shown_hint("hint"));
    EXPECT_EQ(user.has_played_mode("adventure"), c.modes);
    EXPECT_TRUE(user.medals().empty());
  }
}

TEST_F(Profiles, DamagedRecordKeepsTheProfileFolderAndItsSaves) {
  const std::string whole = user_file_bytes(TESTDATA_DIR "/user.dat");
  struct Case {
    const char* what;
    std::string bytes;
    bool present;
  };
  const Case cases[] = {
      {"cut inside the hints", whole.substr(0, 40), true},
      {"cut inside the medals", whole.substr(0, whole.size() - 2), true},
      {"not an object stream", "garbage", true},
      {"missing", "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    platform::test_support::TempFolder folder;
    const std::string root = folder / "profiles";
    UserManager users(root);
    users.create_user("Anna");
    const std::string save = root + "/0/saved_games/adventure/slot_0.game";
    put_bytes(save, "saved game");
    if (c.present) put_bytes(users.user_dat_path("0"), c.bytes);

    auto user = users.load_user("Anna");
    ASSERT_NE(user, nullptr);
    EXPECT_EQ(user->id(), "0");
    EXPECT_TRUE(user->shown_hints().empty());
    EXPECT_EQ(user->medals().size(), medal_kinds);
    EXPECT_EQ(user_file_bytes(save), "saved game");
    EXPECT_EQ(users.registry().entries().size(), 1u);
    EXPECT_EQ(users.registry().next_id(), 1);
    if (c.present) {
      EXPECT_EQ(user_file_bytes(users.user_dat_path("0") + ".damaged"), c.bytes);
    }
    // The kept copy is named to whoever asks, once; a missing record is
    // no damage.
    EXPECT_EQ(users.take_damaged_copy(), c.present ? users.user_dat_path("0") + ".damaged" : "");
    EXPECT_EQ(users.take_damaged_copy(), "");
    // The profile reads cleanly from now on.
    User reread("Anna", "0");
    EXPECT_TRUE(read_record_file(users.user_dat_path("0"),
                                 [&](io::IStream& in) { reread.read(in); }));
  }
}

TEST_F(Profiles, DeletingSwapsInTheLastEntryAndRemovesTheFolder) {
  UserManager users(profiles());
  for (const char* name : {"A", "B", "C"}) users.save_user(*users.create_user(name));
  const std::string folder = users.profile_folder("0");
  put_bytes(folder + "/saved_games/adventure/slots.dat", "x");
  ::chmod((folder + "/saved_games/adventure").c_str(), 0500);
  users.delete_user("A");
  EXPECT_FALSE(fs::exists(folder));
  ASSERT_EQ(users.registry().entries().size(), 2u);
  EXPECT_EQ(users.registry().entries()[0].name, "C");
  EXPECT_EQ(users.registry().entries()[1].name, "B");
  users.delete_user("nobody");
  EXPECT_EQ(users.names(), (std::set<std::string>{"B", "C"}));
  EXPECT_EQ(users.load_user("A"), nullptr);
}

TEST_F(Profiles, SameNameTwiceActsOnTheFirst) {
  UserManager users(profiles());
  users.create_user("Twin");
  users.create_user("Twin");
  EXPECT_EQ(users.load_user("Twin")->id(), "0");
  users.delete_user("Twin");
  EXPECT_EQ(users.registry().entries().at(0).id, "1");
}

TEST_F(Profiles, RegistryWithBadIdsOrABackwardCounter) {
  const std::string bytes = record_bytes([](io::OStream& out) {
    out << std::int32_t{1} << std::int32_t{3};
    out << std::string("A") << std::string("0") << std::string("Evil") << std::string("../..")
        << std::string("B") << std::string("4");
  });
  put_bytes(profiles() + "/users.id", bytes);
  UserManager users(profiles());
  EXPECT_EQ(users.names(), (std::set<std::string>{"A", "B"}));
  EXPECT_EQ(users.create_user("C")->id(), "5");

  // A counter at its end: new profiles take ids nobody uses.
  put_bytes(profiles() + "/users.id", record_bytes([](io::OStream& out) {
              out << std::int32_t{2147483647} << std::int32_t{2} << std::string("A")
                  << std::string("0") << std::string("Z") << std::string("2147483647");
            }));
  UserManager full(profiles());
  EXPECT_EQ(full.create_user("B")->id(), "1");
  EXPECT_EQ(full.create_user("C")->id(), "2");
}

TEST_F(Profiles, MissingFilesAndTheOldFolder) {
  UserManager fresh(profiles());
  EXPECT_EQ(fresh.registry().next_id(), 0);
  EXPECT_EQ(fresh.last_user(), "");

  const std::string old_root = home / "old_profiles";
  {
    UserManager old(old_root);
    auto user = old.create_user("Anna");
    user->add_shown_hint("seen");
    old.save_user(*user);
    old.set_last_user("Anna");
  }
  UserManager users(home / "new_profiles", old_root);
  EXPECT_EQ(users.last_user(), "Anna");
  auto anna = users.load_user("Anna");
  ASSERT_NE(anna, nullptr);
  EXPECT_TRUE(anna->has_shown_hint("seen"));
  EXPECT_TRUE(fs::exists(users.user_dat_path("0")));
}

// Two profiles on the disk, Anna (folder 0, with a saved game) and Boris
// (folder 1), and their registry's bytes.
struct TwoProfiles {
  std::string registry;
  std::string anna_save;
};

TwoProfiles make_two_profiles(const std::string& root) {
  UserManager users(root);
  users.create_user("Anna");
  users.create_user("Boris");
  const std::string save = root + "/0/saved_games/adventure/autosave.game";
  put_bytes(save, "Anna's farm");
  return {user_file_bytes(users.users_id_path()), save};
}

TEST_F(Profiles, ADamagedOrLostRegistryNeverHandsOutAFolderInUse) {
  const std::string root = profiles();
  const TwoProfiles made = make_two_profiles(root);
  std::string flipped = made.registry;
  flipped[30] = static_cast<char>(flipped[30] ^ 0x10);
  struct Case {
    const char* what;
    std::string bytes;
    bool present;
  };
  const Case cases[] = {
      {"garbage", "garbage", true},
      {"header cut short", made.registry.substr(0, 10), true},
      {"one bit flipped", flipped, true},
      {"bytes appended", made.registry + "orva", true},
      {"missing", "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(root + "/users.id");
    fs::remove(root + "/users.id.damaged");
    if (c.present) put_bytes(root + "/users.id", c.bytes);
    {
      UserManager users(root);
      // Both profiles are found again under the names their records hold.
      EXPECT_EQ(users.names(), (std::set<std::string>{"Anna", "Boris"}));
      ASSERT_NE(users.registry().find("Anna"), nullptr);
      EXPECT_EQ(users.registry().find("Anna")->id, "0");
      EXPECT_EQ(users.registry().find("Boris")->id, "1");
      EXPECT_EQ(users.take_damaged_registry_copy(), c.present ? root + "/users.id.damaged" : "");
      if (c.present) {
        EXPECT_EQ(user_file_bytes(root + "/users.id.damaged"), c.bytes);
      }
      // A new profile takes a folder nobody has; deleting it leaves the others.
      auto clara = users.create_user("Clara");
      ASSERT_NE(clara, nullptr);
      EXPECT_EQ(clara->id(), "2");
      users.delete_user("Clara");
      EXPECT_EQ(user_file_bytes(made.anna_save), "Anna's farm");
    }
    // The list written again reads cleanly.
    UserRegistry registry;
    EXPECT_TRUE(registry.load(root + "/users.id"));
    EXPECT_GE(registry.next_id(), 3);
  }
}

// A folder without a readable record keeps its number; one that holds
// saved games is offered back under a name of its own.
TEST_F(Profiles, AFolderWithoutARecordKeepsItsNumber) {
  const std::string root = profiles();
  put_bytes(root + "/7/saved_games/adventure/autosave.game", "someone's farm");
  put_bytes(root + "/12/user.dat", "garbage");
  UserManager users(root);
  EXPECT_EQ(users.names(), std::set<std::string>{"Player 7"});
  for (int i = 0; i < 14; ++i) {
    auto user = users.create_user("P" + std::to_string(i));
    ASSERT_NE(user, nullptr);
    EXPECT_NE(user->id(), "7");
    EXPECT_NE(user->id(), "12");
  }
  EXPECT_EQ(user_file_bytes(root + "/7/saved_games/adventure/autosave.game"), "someone's farm");
  EXPECT_EQ(user_file_bytes(root + "/12/user.dat"), "garbage");
}

// A found profile is named by the game until it is given a name of its
// own, which only a name not empty and not in use can be; the new name
// keeps the folder, its saved games and the last player, and is what the
// next start reads.
TEST_F(Profiles, AFoundProfileTakesANameKeepingItsFolder) {
  const std::string root = profiles();
  put_bytes(root + "/7/saved_games/adventure/autosave.game", "someone's farm");
  UserManager users(root);
  ASSERT_NE(users.create_user("Anna"), nullptr);
  users.set_last_user("Player 7");
  EXPECT_TRUE(users.is_named_by_game("Player 7"));
  EXPECT_FALSE(users.is_named_by_game("Anna"));
  for (const std::string refused : {"", "Anna", "Player 7"})
    EXPECT_EQ(users.rename_user("Player 7", refused), nullptr) << refused;
  EXPECT_EQ(users.rename_user("Nobody", "Mara"), nullptr);
  const std::shared_ptr<User> mara = users.rename_user("Player 7", "Mara");
  ASSERT_NE(mara, nullptr);
  EXPECT_EQ(mara->name(), "Mara");
  EXPECT_EQ(mara->id(), "7");
  EXPECT_FALSE(users.is_named_by_game("Mara"));
  UserManager again(root);
  EXPECT_EQ(again.names(), (std::set<std::string>{"Anna", "Mara"}));
  EXPECT_EQ(again.registry().find("Mara")->id, "7");
  EXPECT_EQ(again.last_user(), "Mara");
  EXPECT_EQ(again.load_user("Mara")->id(), "7");
  EXPECT_EQ(user_file_bytes(root + "/7/saved_games/adventure/autosave.game"), "someone's farm");
}

// A profile that cannot be kept is played for the run, its failed write
// there to be told, and leaves nothing on the disk.
TEST_F(Profiles, ARegistryThatCannotBeWrittenKeepsTheProfileForTheRunOnly) {
  const std::string root = profiles();
  // A folder where the list should be: no file can be renamed over it.
  fs::create_directories(root + "/users.id");
  UserManager users(root);
  const std::shared_ptr<User> anna = users.create_user("Anna");
  ASSERT_NE(anna, nullptr);
  EXPECT_EQ(users.names(), std::set<std::string>{"Anna"});
  EXPECT_FALSE(fs::exists(root + "/0"));
  const std::vector<WriteFailure> failures = users.take_write_failures();
  ASSERT_FALSE(failures.empty());
  EXPECT_EQ(failures.front().folder, fs::path(root).lexically_normal().string());
  EXPECT_FALSE(failures.front().reason.empty());
  EXPECT_TRUE(UserManager(root).names().empty());
}

// Only the program's own temporary form goes, beside its own files: the
// player's copies of those files (or an older run's names the program cannot
// prove it made) stay.
TEST_F(Profiles, LeftoversOfInterruptedWritesGoAtStartAndNothingElse) {
  const std::string root = profiles();
  const std::string games = root + "/0/saved_games/adventure/";
  const std::vector<std::string> files = {root + "/users.id",    root + "/last_logged_user.dat",
                                          root + "/notices.dat", root + "/adventure_casual.hs",
                                          root + "/0/user.dat",  games + "autosave.game",
                                          games + "slot_0.game", games + "slots.dat"};
  std::vector<std::string> leftovers,
      kept = {root + "/notes.txt" + platform::kTemporaryMark + "Ab12Cd",
              games + "autosave.game.damaged",
              games + "slot_x.game" + platform::kTemporaryMark + "abcdef",
              games + "mine.game" + platform::kTemporaryMark + "abcdef"};
  for (const std::string& file : files) {
    leftovers.push_back(file + platform::kTemporaryMark + "a1B2c3");
    for (const char* suffix :
         {".backup", ".before", ".oldone", ".orig", ".1", "~", ".Ab12Cd", ".tmp"})
      kept.push_back(file + suffix);
  }
  for (const std::string& path : leftovers) put_bytes(path, "x");
  for (const std::string& path : kept) put_bytes(path, "x");
  UserManager users(root);
  for (const std::string& path : leftovers) EXPECT_FALSE(fs::exists(path)) << path;
  for (const std::string& path : kept) EXPECT_TRUE(fs::exists(path)) << path;
}

// The player's saves folders as links (a profile, its saved games, a mode's
// folder, each leading to a folder elsewhere): followed, so the program's
// leftovers there go at start and a profile lost from the list but holding
// saves there is found again; the links and the player's own files stay.
// A link that leads to no folder, or back into the saves (a circle), is
// left as it is, with nothing swept or made through it.
TEST_F(Profiles, LinkedSavesFoldersAreFollowedAndKept) {
  const std::string root = profiles();
  const std::string elsewhere = home / "elsewhere";
  const std::string mark = platform::kTemporaryMark;
  struct Case {
    const char* what;
    std::string link;  // below the profiles' folder
    std::string led;   // what it leads to
    std::string saves;  // where the mode's saves then are, read through the link
    bool followed;
  };
  const Case cases[] = {
      {"a mode's folder", "7/saved_games/adventure", elsewhere, root + "/7/saved_games/adventure",
       true},
      {"the saved games", "7/saved_games", elsewhere, root + "/7/saved_games/adventure", true},
      {"the profile", "7", elsewhere, root + "/7/saved_games/adventure", true},
      {"a link leading nowhere", "7/saved_games/adventure", home / "missing", "", false},
      {"a link to a file", "7/saved_games/adventure", elsewhere + "/autosave.game", "", false},
      {"a circle", "7/saved_games/adventure", root + "/7", "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(root);
    fs::remove_all(elsewhere);
    // What the link leads to holds, at its depth, the saves of a mode.
    const std::string depth = c.link == "7" ? "/saved_games/adventure"
                              : c.link == "7/saved_games" ? "/adventure"
                                                          : "";
    const std::string there = elsewhere + depth;
    const std::string leftover = there + "/autosave.game" + mark + "k1LLed";
    const std::vector<std::string> players = {there + "/autosave.game",
                                              there + "/autosave.game.backup",
                                              there + "/mine.game" + mark + "abcdef"};
    for (const std::string& path : players) put_bytes(path, "the player's");
    put_bytes(leftover, "cut");
    fs::create_directories(fs::path(root + "/" + c.link).parent_path());
    fs::create_symlink(c.led, root + "/" + c.link);
    UserManager users(root);
    EXPECT_EQ(fs::exists(leftover), !c.followed);
    for (const std::string& path : players) EXPECT_EQ(user_file_bytes(path), "the player's") << path;
    EXPECT_TRUE(fs::is_symlink(root + "/" + c.link));
    EXPECT_EQ(users.names(), c.followed ? std::set<std::string>{"Player 7"} : std::set<std::string>{});
    if (c.followed) {
      EXPECT_EQ(user_file_bytes(c.saves + "/autosave.game"), "the player's");
    }
    EXPECT_FALSE(fs::exists(home / "missing"));
  }
}

TEST(ProfilesWithoutMedals, ListStoredEmptyAndReadPast) {
  User user("A", "0");
  user.add_shown_hint("h");
  const std::string bytes = record_bytes([&](io::OStream& out) { user.write(out); });
  User back("A", "0");
  ASSERT_TRUE(read_record_bytes(bytes, [&](io::IStream& in) { back.read(in); }));
  EXPECT_TRUE(back.has_shown_hint("h"));
  EXPECT_TRUE(back.medals().empty());
}

}  // namespace
}  // namespace orvan::velmora
