#include "libs/properties/file_replace.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "platform/testing/temp_folder.h"

namespace orvan::properties {
namespace {

namespace fs = std::filesystem;

std::string replaced_text(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void write_text(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// What stands at the file's name or at "<file>.tmp" that the program did
// not make (a link to a device or to nothing, a pipe, a
// folder) is neither replaced, written through nor removed. A link of the
// player's to a regular file at the name is the exception: the file it leads
// to is replaced, in its own folder, and the link stays.
TEST(FileReplaceTest, WhatTheProgramDidNotMakeIsLeftAloneALinkToAFileFollowed) {
  platform::test_support::TempFolder folder("file-replace");
  const std::string target = folder / "settings.xml";
  const std::string other = folder / "other.txt";
  struct Case {
    const char* what;
    std::string at;  // where it stands
    std::function<void(const std::string&)> make;
    bool replaced;  // whether the file itself is written
    bool through = false;  // written through the link, to `other`
  };
  const Case cases[] = {
      {"a link to a file", target, [&](const std::string& at) { fs::create_symlink(other, at); },
       true, true},
      {"a link to nothing", target,
       [&](const std::string& at) { fs::create_symlink(other + ".none", at); }, false},
      {"a link to a device", target,
       [](const std::string& at) { fs::create_symlink("/dev/zero", at); }, false},
      {"a pipe", target, [](const std::string& at) { ASSERT_EQ(::mkfifo(at.c_str(), 0600), 0); },
       false},
      {"a folder", target, [](const std::string& at) { fs::create_directories(at + "/inside"); },
       false},
      {"a link at <file>.tmp", target + ".tmp",
       [&](const std::string& at) { fs::create_symlink(other, at); }, true},
      {"a pipe at <file>.tmp", target + ".tmp",
       [](const std::string& at) { ASSERT_EQ(::mkfifo(at.c_str(), 0600), 0); }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const auto& entry : fs::directory_iterator(folder.Path())) fs::remove_all(entry.path());
    write_text(other, "kept");
    c.make(c.at);
    struct stat before {};
    ASSERT_EQ(::lstat(c.at.c_str(), &before), 0);
    FileReplaceFailure failure;
    EXPECT_EQ(replace_file_contents(target, "new", {}, &failure), c.replaced) << failure.text;
    struct stat after {};
    ASSERT_EQ(::lstat(c.at.c_str(), &after), 0);
    EXPECT_EQ(after.st_mode & S_IFMT, before.st_mode & S_IFMT);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(replaced_text(other), c.through ? "new" : "kept");
    EXPECT_FALSE(fs::exists(other + ".none"));
    if (c.replaced) {
      EXPECT_EQ(replaced_text(target), "new");
    } else {
      EXPECT_NE(failure.text.find("not a file the game made; it is left as it is"),
                std::string::npos)
          << failure.text;
    }
  }
}

// A write leaves nothing of its own beside the file and touches no other
// name there: the player's copies stay, ".tmp" among them (only a property
// file's save takes that name for its own). The file keeps its mode, and so
// does its backup.
TEST(FileReplaceTest, AWriteLeavesOnlyTheFileAndKeepsItsMode) {
  platform::test_support::TempFolder folder("file-replace");
  const std::string target = folder / "settings.xml";
  write_text(target, "old");
  ASSERT_EQ(::chmod(target.c_str(), 0600), 0);
  const std::vector<std::string> players = {target + ".tmp", target + ".backup", target + ".a1B2c3",
                                            target + "~"};
  for (const std::string& name : players) write_text(name, "the player's");
  FileReplaceOptions backup;
  backup.keep_backup = true;
  ASSERT_TRUE(replace_file_contents(target, "whole", backup));
  ASSERT_TRUE(replace_file_contents(target, "whole again"));
  EXPECT_EQ(replaced_text(target), "whole again");
  EXPECT_EQ(replaced_text(target + ".bak"), "old");
  for (const std::string& name : {target, target + ".bak"}) {
    struct stat info {};
    ASSERT_EQ(::stat(name.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0600u) << name;
  }
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder.Path())) names.push_back(entry.path());
  std::vector<std::string> expected = players;
  expected.push_back(target);
  expected.push_back(target + ".bak");
  std::sort(names.begin(), names.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(names, expected);
  for (const std::string& name : players) EXPECT_EQ(replaced_text(name), "the player's") << name;
}

}  // namespace
}  // namespace orvan::properties
