/*
 * Runs mkpak::Run in process with string streams for its output, then checks exit codes, messages
 * and the archives left on disk. Archives are mounted with Quib::PakInterface, so the tests cover
 * what the reader makes of the written file and not just its bytes. Each test works in a temporary
 * folder of its own, while the tree to pack comes from the test data.
 */
#include "tools/mkpak/mkpak_cli.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "framework/util/pak_interface.h"
#include "platform/testing/temp_folder.h"

namespace {

namespace fs = std::filesystem;

// Binary mode keeps the bytes exact for the comparison. A file that cannot be opened reads as an
// empty string.
std::string ReadDisk(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Answers the content of one entry, or a marker text when it cannot be opened, so that the
// caller's comparison fails with a readable value. It also expects the handle to carry a pak
// entry.
std::string ReadEntry(Quib::PakInterface& pak, const char* name) {
  Quib::PakFileHandle* f = pak.Open(name, "rb");
  if (!f) return "<missing>";
  EXPECT_NE(f->entry, nullptr) << name;
  std::string out;
  char buf[64];
  size_t n;
  while ((n = pak.Read(buf, 1, sizeof(buf), f)) > 0) out.append(buf, n);
  pak.Close(f);
  return out;
}

class MkpakTest : public ::testing::Test {
 protected:
  // Empties both streams first, so that the checks after a call see the output of that run alone.
  int Run(std::vector<std::string> args) {
    out_text_.str("");
    err_text_.str("");
    return mkpak::Run(args, out_text_, err_text_);
  }
  ::platform::test_support::TempFolder folder_{"mkpak"};
  // Must stay below folder_: members are initialized in the order of their declaration, and this
  // one takes its path from it.
  const std::string out_ = folder_.Path();
  std::ostringstream out_text_, err_text_;
};

TEST_F(MkpakTest, PacksAMixedCaseTreeThatMountsAndServesTheOriginalBytes) {
  const std::string tree = std::string(TESTDATA_DIR) + "/tree";
  const std::string archive = out_ + "/main.pak";
  ASSERT_EQ(Run({tree, archive}), 0) << err_text_.str();
  EXPECT_NE(out_text_.str().find("4 files"), std::string::npos);
  // The temporary file must be gone once the archive has its final name.
  EXPECT_FALSE(fs::exists(archive + ".tmp"));

  Quib::PakInterface pak;
  ASSERT_TRUE(pak.MountPak(archive));
  // The lookups vary case and separators on purpose. This one also has a doubled slash and a step
  // back up, and must still lead to Data/Images/A.png.
  EXPECT_EQ(ReadEntry(pak, "Data/images//Sub/../A.PNG"), ReadDisk(tree + "/Data/Images/A.png"));
  EXPECT_EQ(ReadEntry(pak, "data\\images\\sub\\B.txt"), ReadDisk(tree + "/Data/Images/Sub/b.TXT"));
  EXPECT_EQ(ReadEntry(pak, "DATA/IMAGES/SUB/DEEP/C.BIN"), "deep");
  EXPECT_EQ(ReadEntry(pak, "readme.txt"), "top level\n");

  // The stored names keep their case; the folder walk lists each sub-folder once.
  platform::FindData data;
  Quib::PakSearch* s = pak.FindFirst("data/images/*", &data);
  ASSERT_NE(s, nullptr);
  // FindFirst has already filled data with the first match, so the list starts with it and
  // FindNext adds the rest.
  std::vector<std::string> names{data.fileName};
  while (pak.FindNext(s, &data)) names.push_back(data.fileName);
  pak.FindEnd(s);
  EXPECT_EQ(names, (std::vector<std::string>{"A.PNG", "SUB"}));
}

TEST_F(MkpakTest, UsageAndErrors) {
  EXPECT_EQ(Run({"--help"}), 0);
  EXPECT_NE(out_text_.str().find("usage: mkpak"), std::string::npos);
  // Too few paths are misuse and give 2; a folder that does not exist is only noticed by the
  // writer and gives 1.
  EXPECT_EQ(Run({}), 2);
  EXPECT_EQ(Run({"--bogus", "a", "b"}), 2);
  EXPECT_NE(err_text_.str().find("unknown option"), std::string::npos);
  EXPECT_EQ(Run({out_ + "/missing", out_ + "/x.pak"}), 1);
  EXPECT_NE(err_text_.str().find("not a folder"), std::string::npos);
  EXPECT_FALSE(fs::exists(out_ + "/x.pak"));

  // A name that does not fit the one-byte length is refused, and nothing is written.
  fs::create_directories(out_ + "/long");
  std::ofstream(out_ + "/long/" + std::string(200, 'a') + "/" + std::string(100, 'b')) << "x";
  if (fs::exists(out_ + "/long/" + std::string(200, 'a'))) {
    EXPECT_EQ(Run({out_ + "/long", out_ + "/long.pak"}), 1);
    EXPECT_NE(err_text_.str().find("longer than 255"), std::string::npos);
    EXPECT_FALSE(fs::exists(out_ + "/long.pak"));
  }
  // The folders leading to the archive are not created for the caller; a missing one makes the run
  // fail.
  EXPECT_EQ(Run({std::string(TESTDATA_DIR) + "/tree", out_ + "/no/such/folder/x.pak"}), 1);
  EXPECT_NE(err_text_.str().find("cannot create"), std::string::npos);
}

// Nothing to pack is no error: the run answers 0 and the result still mounts.
TEST_F(MkpakTest, EmptyFolderMakesAnArchiveWithNoEntries) {
  fs::create_directories(out_ + "/empty");
  ASSERT_EQ(Run({out_ + "/empty", out_ + "/empty.pak"}), 0);
  EXPECT_EQ(fs::file_size(out_ + "/empty.pak"), 9u);  // header and end marker
  Quib::PakInterface pak;
  EXPECT_TRUE(pak.MountPak(out_ + "/empty.pak"));
}

}  // namespace
