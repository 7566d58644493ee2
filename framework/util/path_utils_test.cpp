/*
 * Checks the text-only path functions against literal strings, and the functions that touch the
 * disk inside a temporary folder. The fixture owns that folder and offers a helper that makes
 * files, so each disk test builds its own tree and then asks the standard filesystem library what
 * is really there. Several calls write names in another letter case or with backslashes, because a
 * lookup has to find the entry as the disk spells it.
 */
#include "framework/util/path_utils.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/testing/temp_folder.h"

namespace Quib {
namespace {

namespace fs = std::filesystem;

TEST(PathUtils, ResolvePathTable) {
  // In the last row the base is itself "..", which has no named folder to drop, so the leading
  // parts pile up after it instead of cancelling out.
  struct Case {
    const char* path;
    const char* base;
    const char* resolved;
  } cases[] = {
      {"..\\x.png", "E:\\game\\bin", "E:\\game\\x.png"},
      {"a/../b", "E:/game", "E:/game/a/../b"},  // only leading parts are resolved
      {"\\x", "E:\\game\\bin", "E:\\x"},        // the root of the base's drive
      {"C:\\abs\\y", "E:\\game", "C:\\abs\\y"},
      {"C:rel", "/base", "C:rel"},
      {"./x", "/base/u", "/base/u/x"},
      {"../../x", "/a/b/c", "/a/x"},
      {"x", "/a/", "/a/x"},
      {"sub/x", "E:\\game", "E:\\game\\sub\\x"},  // one separator style for the result
      {"/abs/x", "/base/u", "/abs/x"},
      {"x", "", "x"},
      {"../x", "", "../x"},     // an empty base cannot be climbed
      {"../../x", "/a", "/x"},  // the root cannot be climbed either
      {"..\\..\\x", "..", "..\\..\\..\\x"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ResolvePath(c.path, c.base), c.resolved) << c.path << " | " << c.base;
}

TEST(PathUtils, AbsolutePathStartsAtTheCurrentFolder) {
  std::string cwd = CurrentDirectory();
  ASSERT_FALSE(cwd.empty());
  EXPECT_EQ(AbsolutePath("x/y"), cwd + "/x/y");
  // The part of cwd up to and including its last '/' is the parent folder: "/a/b" gives "/a/", so
  // "../y" becomes "/a/y".
  EXPECT_EQ(AbsolutePath("../y"), cwd.substr(0, cwd.rfind('/') + 1) + "y");
}

TEST(PathUtils, PathPartsTable) {
  // The dot in "b.c" belongs to a folder, so it must not be taken for the start of an extension.
  EXPECT_EQ(PathFileName("a\\b.c\\d", true), "d");
  EXPECT_EQ(PathFileName("x.tar.gz", true), "x.tar");
  EXPECT_EQ(PathFileName("a/b/c.png", false), "c.png");
  EXPECT_EQ(PathFileName("a/b/c.png", true), "c");
  EXPECT_EQ(PathFileName("noext", true), "noext");
  EXPECT_EQ(PathFileName("dir/", false), "");
  EXPECT_EQ(PathFolder("name", false), "");
  EXPECT_EQ(PathFolder("a/b\\c", false), "a/b");
  EXPECT_EQ(PathFolder("a/b\\c", true), "a/b\\");
  EXPECT_EQ(StripTrailingSlash("a/"), "a");
  // One call takes off one separator, not the whole run.
  EXPECT_EQ(StripTrailingSlash("a\\\\"), "a\\");
  EXPECT_EQ(StripTrailingSlash(""), "");
  // An empty path stays empty, since adding a separator would turn it into the root.
  EXPECT_EQ(EnsureTrailingSlash("", true), "");
  EXPECT_EQ(EnsureTrailingSlash("a", true), "a\\");
  EXPECT_EQ(EnsureTrailingSlash("a", false), "a/");
  // A separator of either style is enough; the flag only picks the one to add.
  EXPECT_EQ(EnsureTrailingSlash("a/", true), "a/");
}

class PathFilesTest : public ::testing::Test {
 protected:
  void Touch(const std::string& name) {
    // The stream below does not create folders, so the parents have to exist first.
    fs::create_directories(fs::path(root_ + "/" + name).parent_path());
    std::ofstream(root_ + "/" + name) << "x";
  }
  ::platform::test_support::TempFolder folder_{"path_utils"};
  // Members are built in the order they are declared, so folder_ must stay above this line.
  const std::string root_ = folder_.Path();
};

TEST_F(PathFilesTest, FileExistsAndModifiedTime) {
  Touch("Folder/File.TXT");
  EXPECT_TRUE(FileExists(root_ + "/Folder/File.TXT"));
  EXPECT_TRUE(FileExists(root_ + "\\folder\\file.txt"));  // the disk's spelling is found
  EXPECT_TRUE(FileExists(root_ + "/Folder"));
  EXPECT_TRUE(FileExists(root_ + "/Folder/*.txt"));
  EXPECT_FALSE(FileExists(root_ + "/Folder/*.png"));
  EXPECT_FALSE(FileExists(root_ + "/Missing"));

  // The file clock may count from another epoch than 1970, so the time is converted before it is
  // set.
  auto when =
      std::chrono::file_clock::from_sys(std::chrono::sys_seconds(std::chrono::seconds(1000000000)));
  fs::last_write_time(root_ + "/Folder/File.TXT", when);
  EXPECT_EQ(FileModifiedTime(root_ + "/folder/FILE.txt"), 1000000000);
  EXPECT_EQ(FileModifiedTime(root_ + "/nothing"), 0);
}

TEST_F(PathFilesTest, CreateFolderPathMakesEveryLevel) {
  CreateFolderPath(root_ + "/a\\b/c");
  EXPECT_TRUE(fs::is_directory(root_ + "/a/b/c"));
  CreateFolderPath(root_ + "/A/B/d/");  // existing levels in another letter case are reused
  EXPECT_TRUE(fs::is_directory(root_ + "/a/b/d"));
  // On a disk that tells letter cases apart, this shows that no second tree was made beside "a".
  EXPECT_FALSE(fs::exists(root_ + "/A"));
}

TEST_F(PathFilesTest, DeleteFolderTree) {
  Touch("tree/x.txt");
  Touch("tree/sub/y.txt");
  Touch("tree/sub/deeper/z");
  Touch("outside/keep.txt");
  fs::create_directory_symlink(root_ + "/outside", root_ + "/tree/link");
  EXPECT_TRUE(DeleteFolderTree(root_ + "/tree"));
  EXPECT_FALSE(fs::exists(root_ + "/tree"));
  EXPECT_TRUE(fs::exists(root_ + "/outside/keep.txt"));  // a link is removed, not followed

  EXPECT_FALSE(DeleteFolderTree(root_ + "/tree"));  // nothing to list
  EXPECT_FALSE(DeleteFolderTree("a"));              // too short a name
  Touch("t2/f");
  EXPECT_TRUE(DeleteFolderTree(root_ + "\\T2\\"));
  EXPECT_FALSE(fs::exists(root_ + "/t2"));
}

// A link standing as the folder itself (the dump folder a player pointed
// elsewhere): the link goes, however the name is written, and nothing it
// leads to is cleared.
TEST_F(PathFilesTest, DeleteFolderTreeNeverClearsThroughALinkStandingAsTheFolder) {
  Touch("outside/keep.txt");
  Touch("outside/sub/deeper.txt");
  for (const char* name : {"/dump", "/dump/", "\\DUMP\\"}) {
    SCOPED_TRACE(name);
    // Made anew on each pass, because the pass before removed it.
    fs::create_directory_symlink(root_ + "/outside", root_ + "/dump");
    EXPECT_TRUE(DeleteFolderTree(root_ + name));
    // symlink_status looks at the link itself; a plain exists would follow it and miss a link left
    // dangling.
    EXPECT_FALSE(fs::exists(fs::symlink_status(root_ + "/dump")));
    EXPECT_TRUE(fs::exists(root_ + "/outside/keep.txt"));
    EXPECT_TRUE(fs::exists(root_ + "/outside/sub/deeper.txt"));
  }
}

}  // namespace
}  // namespace Quib
