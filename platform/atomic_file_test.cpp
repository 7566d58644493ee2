#include "platform/atomic_file.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/testing/temp_folder.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

void Put(const std::string& path, const std::string& bytes) {
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

std::string Text(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

unsigned ModeOf(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

// Names a player gives copies of a file by habit: none is the program's.
const std::vector<std::string> kPlayersSuffixes = {
    ".backup",
    ".before",
    ".oldone",
    ".orig",
    ".1",
    "~",
    ".a1B2c3",
    ".tmp",
    ".XXXXXX",
    ".velmora-tmp-a1B2c",  // five characters: not the program's form
};

// The program's own form of a temporary file is the one swept: beside the
// file, and beside the file a link of the player's leads to; every other
// name survives, and so does a link or a folder of the program's form.
TEST(AtomicFile, OnlyTheProgramsOwnTemporaryFormIsSwept) {
  test_support::TempFolder root("atomic-sweep");
  const std::string folder = root / "config";
  const std::string dotfiles = root / "dotfiles";
  Put(folder + "/registry.dat", "store");
  Put(dotfiles + "/settings.xml", "settings");
  fs::create_symlink(dotfiles + "/settings.xml", folder + "/settings.xml");

  std::vector<std::string> kept, swept;
  for (const std::string& at : {folder + "/registry.dat", dotfiles + "/settings.xml"}) {
    for (const std::string& suffix : kPlayersSuffixes) kept.push_back(at + suffix);
    swept.push_back(at + kTemporaryMark + "a1B2c3");
    swept.push_back(at + kTemporaryMark + "000000");
  }
  // Another file's leftover, and the form through a link the player made.
  kept.push_back(folder + "/notes.txt" + kTemporaryMark + "a1B2c3");
  for (const std::string& name : kept) Put(name, "the player's");
  for (const std::string& name : swept) Put(name, "cut");
  const std::string link = folder + "/registry.dat" + kTemporaryMark + "L1nk00";
  fs::create_symlink(dotfiles + "/settings.xml", link);
  const std::string inner = folder + "/registry.dat" + kTemporaryMark + "D1r000";
  fs::create_directories(inner);

  EXPECT_EQ(RemoveTemporaryLeftovers(folder,
                                     [](const std::string& base) {
                                       return base == "registry.dat" || base == "settings.xml";
                                     }),
            static_cast<int>(swept.size()));
  for (const std::string& name : swept) EXPECT_FALSE(fs::exists(name)) << name;
  for (const std::string& name : kept) EXPECT_EQ(Text(name), "the player's") << name;
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_TRUE(fs::is_directory(inner));
  EXPECT_TRUE(fs::is_symlink(folder + "/settings.xml"));
}

TEST(AtomicFile, TheTemporaryFormIsTheFileMarkAndSixLettersOrDigits) {
  struct Case {
    std::string name;
    bool leftover;
  };
  const std::string mark = kTemporaryMark;
  const Case cases[] = {
      {"user.dat" + mark + "a1B2c3", true},
      {"user.dat" + mark + "ZZZZZZ", true},
      {"user.dat" + mark + "a1B2c", false},
      {"user.dat" + mark + "a1B2c34", false},
      {"user.dat" + mark + "a1-2c3", false},
      {"user.dat.a1B2c3", false},
      {"user.dat.tmp", false},
      {"user.datx" + mark + "a1B2c3", false},
      {"user.dat", false},
      {"user.dat.backup", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(IsTemporaryLeftover(c.name, "user.dat"), c.leftover) << c.name;
  // What a write makes is of that form: a write cut short is swept.
  test_support::TempFolder root("atomic-form");
  std::string temporary;
  const int fd = CreateTemporaryBeside(root / "user.dat", temporary);
  ASSERT_GE(fd, 0);
  EXPECT_TRUE(IsTemporaryLeftover(fs::path(temporary).filename().string(), "user.dat"))
      << temporary;
  struct stat info {};
  ASSERT_EQ(::fstat(fd, &info), 0);
  ::close(fd);
  EXPECT_EQ(RemoveLeftoversOf(root / "user.dat"), 1);
}

// A replaced file keeps the mode it had, written through a link of the
// player's or not; a new one takes the umask's. Nothing is left beside it.
TEST(AtomicFile, AReplacedFileKeepsItsMode) {
  test_support::TempFolder root("atomic-mode");
  const std::string plain = root / "plain.dat";
  const std::string own = root / "dotfiles/private.dat";
  const std::string link = root / "config/private.dat";
  Put(plain, "old");
  Put(own, "old");
  fs::create_directories(root / "config");
  fs::create_symlink(own, link);
  for (const std::string& at : {plain, own}) ASSERT_EQ(::chmod(at.c_str(), 0600), 0);
  ASSERT_EQ(::chmod((root / "dotfiles").c_str(), 0700), 0);

  for (const std::string& at : {plain, link}) {
    std::string error;
    ASSERT_TRUE(WriteFileAtomically(at, "new", 3, &error)) << error;
  }
  EXPECT_EQ(Text(plain), "new");
  EXPECT_EQ(Text(own), "new");
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(ModeOf(plain), 0600u);
  EXPECT_EQ(ModeOf(own), 0600u);
  // A file readable by all stays so.
  ASSERT_EQ(::chmod(plain.c_str(), 0644), 0);
  ASSERT_TRUE(WriteFileAtomically(plain, "again", 5));
  EXPECT_EQ(ModeOf(plain), 0644u);

  const mode_t mask = ::umask(027);
  const std::string fresh = root / "fresh.dat";
  const bool written = WriteFileAtomically(fresh, "new", 3);
  ::umask(mask);
  ASSERT_TRUE(written);
  EXPECT_EQ(ModeOf(fresh), 0640u);
  for (const std::string& folder : {root.Path(), root / "dotfiles", root / "config"}) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
      names.push_back(entry.path().filename().string());
    for (const std::string& name : names)
      EXPECT_EQ(name.find(kTemporaryMark), std::string::npos) << folder << "/" << name;
  }
}

}  // namespace
}  // namespace platform
