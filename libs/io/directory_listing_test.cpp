/*
 * Checks the wildcard listing against a real folder tree that is built anew for each test, and the
 * narrow-to-wide conversion on its own. A table covers which names a pattern and a kinds value
 * yield; the other listing tests look at the dot entries, the path an iterator builds and
 * advancing past the end. Names are compared as sets, so the order in which the platform reports
 * entries does not matter.
 */
#include "libs/io/directory_listing.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "libs/io/io_test_support.h"

namespace orvan {
namespace {

namespace fs = std::filesystem;

class DirectoryListingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = folder_.Path();
    fs::create_directories(root_ / "Data" / "subA");
    fs::create_directories(root_ / "Data" / "subB");
    // The names differ in case, extension and length so that the patterns below can tell them
    // apart: "c?.png" takes c1.png but not c22.png, as "?" stands for one character.
    for (const char* name : {"a.txt", "b.TXT", "readme", "readme.md", "c1.png", "c22.png"})
      std::ofstream(root_ / "Data" / name) << "x";
  }

  std::string pattern(const std::string& rest) const { return (root_ / rest).string(); }

  static std::set<std::string> names(const DirectoryListing& listing) {
    std::set<std::string> result;
    for (auto it = listing.begin(); it != listing.end(); ++it) result.insert(it->name);
    return result;
  }

  testing_support::TempFolder folder_;
  fs::path root_;
};

TEST_F(DirectoryListingTest, KindsSelectFoldersAndFiles) {
  using S = std::set<std::string>;
  const struct {
    const char* pattern;
    int kinds;
    S expected;
  } cases[] = {
      {"Data/sub*", DirectoryListing::keep_files, S{}},
      {"Data/sub*", DirectoryListing::keep_folders, S{"subA", "subB"}},
      {"Data/sub*", 3, S{"subA", "subB"}},
      {"Data/*", DirectoryListing::keep_folders, S{".", "..", "subA", "subB"}},
      {"Data/*", DirectoryListing::keep_files,
       S{"a.txt", "b.TXT", "readme", "readme.md", "c1.png", "c22.png"}},
      {"Data/*.txt", 3, S{"a.txt", "b.TXT"}},
      {"Data/c?.png", 3, S{"c1.png"}},
      {"Data/readme.*", 3, S{"readme", "readme.md"}},
      {"Data/README", DirectoryListing::keep_files, S{"readme"}},
      {"data/SUBA", DirectoryListing::keep_folders, S{"subA"}},
      {"Data/nothing*", 3, S{}},
      {"Missing/*", 3, S{}},
      {"Data/", 3, S{}},
  };
  for (const auto& c : cases) {
    DirectoryListing listing(pattern(c.pattern), c.kinds);
    EXPECT_EQ(names(listing), c.expected) << c.pattern << " kinds " << c.kinds;
    // begin() must equal end() even when the search found entries but none of a kept kind, as with
    // "Data/sub*" and keep_files.
    EXPECT_EQ(listing.begin() != listing.end(), !c.expected.empty()) << c.pattern;
  }
}

TEST_F(DirectoryListingTest, DotEntriesAreFolders) {
  DirectoryListing listing(pattern("Data/*"), 3);
  int dots = 0;
  for (auto it = listing.begin(); it != listing.end(); ++it) {
    if (it->name == "." || it->name == "..") {
      EXPECT_TRUE(it->folder);
      ++dots;
    }
  }
  EXPECT_EQ(dots, 2);
}

TEST_F(DirectoryListingTest, BackslashesAndPathsKeepThePatternFolder) {
  // Folder and extension are spelled in another case than on disk. Two files match, c1.png and
  // c22.png, so the iterator ends after two steps.
  std::string p = root_.string() + "\\data\\*.PNG";
  DirectoryListing listing(p, DirectoryListing::keep_files);
  auto it = listing.begin();
  ASSERT_TRUE(it != listing.end());
  // The path repeats the folder as the pattern spells it, "data", not as it was created, "Data".
  EXPECT_EQ(it.path(), root_.string() + "\\data\\" + it->name);
  EXPECT_FALSE(it->folder);
  ++it;
  ASSERT_TRUE(it != listing.end());
  ++it;
  EXPECT_TRUE(it == listing.end());
  // Advancing an ended iterator leaves it ended.
  ++it;
  EXPECT_TRUE(it == listing.end());
}

TEST(AnsiToWideTest, ConvertsFromTheAnsiCodePage) {
  EXPECT_EQ(ansi_to_wide(""), L"");
  EXPECT_EQ(ansi_to_wide("abc"), L"abc");
  // A lone E9 byte at the end is not valid UTF-8, so reading the text as UTF-8 could not give this
  // result.
  EXPECT_EQ(ansi_to_wide("caf\xE9"), std::wstring(L"caf") + wchar_t(0xE9));
}

}  // namespace
}  // namespace orvan
