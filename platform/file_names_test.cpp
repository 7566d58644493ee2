/*
 * Checks that names written with backslashes or in another letter case reach the right entry on a
 * case-sensitive disk, and that opening, creating, removing, searching and mapping files all
 * accept such names. The fixture lays out a small folder tree in mixed case. The tests then ask
 * for it in other spellings and compare the answers with what std::filesystem sees under the exact
 * ones. Find turns the FindFirst, FindNext and FindClose sequence into a list of names for the
 * wildcard tests.
 */
#include "platform/file_names.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/mapped_file.h"
#include "platform/whole_file.h"
#include "platform/testing/temp_folder.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

// GoogleTest makes a new fixture object for each test, so a test may delete the logo or empty the
// readme without the next one noticing.
class FileNamesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The mixed case is what the look-ups have to recover. The content matters too: later tests
    // expect "hello", 5 bytes, in readme.txt.
    fs::create_directories(root_ + "/Data/Images");
    std::ofstream(root_ + "/Data/Images/Logo.PNG") << "logo";
    std::ofstream(root_ + "/Data/readme.txt") << "hello";
  }
  test_support::TempFolder folder_{"file_names"};
  // Initialised from folder_, so it has to stay declared after it: members are built in the order
  // of declaration.
  const std::string root_ = folder_.Path();
};

TEST_F(FileNamesTest, BackslashesAndLetterCaseReachTheDiskName) {
  // DiskName only turns the separators: letters stay as they are and so does the one at the end.
  EXPECT_EQ(DiskName("a\\b/c\\"), "a/b/c/");
  // Both names are taken below root_, which must come back unchanged. A doubled slash comes back
  // single, but "." and ".." stay in the result: "/data/./images/../README.TXT" is followed
  // through Data and Images, back up to Data, and ends at readme.txt there.
  struct Case {
    std::string asked;
    std::string found;
  } cases[] = {
      {"/Data/Images/Logo.PNG", "/Data/Images/Logo.PNG"},
      {"\\data\\images\\logo.png", "/Data/Images/Logo.PNG"},
      {"/DATA//IMAGES/LOGO.png", "/Data/Images/Logo.PNG"},
      {"/data/./images/../README.TXT", "/Data/./Images/../readme.txt"},
      {"/data/images/", "/Data/Images/"},
      // Not there: the part that exists is resolved, the rest kept as given.
      {"/data/images/New.png", "/Data/Images/New.png"},
      {"/data/Missing/x.png", "/Data/Missing/x.png"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ResolveFileName(root_ + c.asked), root_ + c.found) << c.asked;
}

// Of names that differ only in case, the first in order is taken; a folder
// read in several pieces is read whole.
TEST_F(FileNamesTest, ALookUpTakesTheFirstOfSeveralCasesAndReadsALargeFolderWhole) {
  fs::create_directories(root_ + "/Many");
  // The names are 45 to 47 characters long, so the 600 entries hold about 28 KB of names.
  for (int i = 0; i < 600; ++i)
    std::ofstream(root_ + "/Many/entry_with_a_name_long_enough_to_fill_pages_" + std::to_string(i));
  // Upper case sorts before lower case, so the order is TWIN.txt, Twin.txt, twin.TXT, the reverse
  // of the order in which they are made. The name asked for, twin.txt, is spelled like none of
  // them, so an exact match cannot decide it.
  for (const char* name : {"twin.TXT", "Twin.txt", "TWIN.txt", "zz_Last"})
    std::ofstream(root_ + "/Many/" + name) << name;
  EXPECT_EQ(ResolveFileName(root_ + "/many/twin.txt"), root_ + "/Many/TWIN.txt");
  EXPECT_EQ(ResolveFileName(root_ + "/MANY/ZZ_LAST"), root_ + "/Many/zz_Last");
  EXPECT_EQ(ResolveFileName(root_ + "/many/ENTRY_WITH_A_NAME_LONG_ENOUGH_TO_FILL_PAGES_599"),
            root_ + "/Many/entry_with_a_name_long_enough_to_fill_pages_599");
  EXPECT_EQ(ResolveFileName(root_ + "/many/none"), root_ + "/Many/none");
}

TEST_F(FileNamesTest, RelativeNamesResolveAgainstTheCurrentFolder) {
  char cwd[4096];
  ASSERT_NE(::getcwd(cwd, sizeof(cwd)), nullptr);
  // The current folder belongs to the whole process. The results are therefore only collected here
  // and checked once the old folder is back, so that a wrong answer cannot leave later tests
  // running in the wrong place.
  ASSERT_EQ(::chdir(root_.c_str()), 0);
  std::string resolved = ResolveFileName("data\\IMAGES\\logo.png");
  bool exists = FileNameExists("DATA/readme.TXT");
  ASSERT_EQ(::chdir(cwd), 0);
  EXPECT_EQ(resolved, "Data/Images/Logo.PNG");
  EXPECT_TRUE(exists);
}

TEST_F(FileNamesTest, OpenCreateAndRemoveThroughTheBoundary) {
  FILE* f = OpenFile(root_ + "\\DATA\\README.TXT", "rb");
  ASSERT_NE(f, nullptr);
  // Zeroed and longer than the 5 bytes read, so the text is already terminated for the string
  // comparison below.
  char buf[8] = {};
  EXPECT_EQ(std::fread(buf, 1, sizeof(buf), f), 5u);
  std::fclose(f);
  EXPECT_STREQ(buf, "hello");

  // Writing an existing name in another case replaces that file.
  f = OpenFile(root_ + "/data/README.txt", "wb");
  ASSERT_NE(f, nullptr);
  std::fputs("new", f);
  std::fclose(f);
  EXPECT_EQ(fs::file_size(root_ + "/Data/readme.txt"), 3u);
  // The exact lower-case name must still be absent: a folder "data" beside "Data" would mean the
  // write had gone to a second tree.
  EXPECT_FALSE(fs::exists(root_ + "/data"));

  EXPECT_EQ(OpenFile(root_ + "/nothing/x", "rb"), nullptr);
  EXPECT_TRUE(FileNameExists(root_ + "/data/images"));
  EXPECT_TRUE(IsFolder(root_ + "/data/images"));
  EXPECT_FALSE(IsFolder(root_ + "/data/readme.txt"));
  EXPECT_FALSE(FileNameExists(""));

  EXPECT_FALSE(CreateFolder(root_ + "/DATA"));  // exists in another case
  EXPECT_TRUE(CreateFolder(root_ + "/data/Sounds"));
  EXPECT_TRUE(fs::is_directory(root_ + "/Data/Sounds"));
  EXPECT_TRUE(RemoveFolder(root_ + "\\data\\sounds"));
  EXPECT_FALSE(RemoveFolder(root_ + "/data"));  // not empty
  EXPECT_FALSE(RemoveFile(root_ + "/data"));    // a folder is not a file
  EXPECT_TRUE(RemoveFile(root_ + "/data/images/LOGO.png"));
  EXPECT_FALSE(fs::exists(root_ + "/Data/Images/Logo.PNG"));
}

// Every way the program opens a file passes the one opener: only a regular
// file opens, a link followed to one; nothing is waited on (a pipe without a
// writer would keep an open for reading, or a mapping, waiting for good),
// and a refused name is left as it was.
TEST_F(FileNamesTest, OnlyRegularFilesOpenALinkFollowedToOne) {
  // No process ever opens the other end of this pipe, so an opener that waited would hang the test
  // here rather than fail it.
  const std::string pipe = root_ + "/Data/pipe";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  const std::string own = root_ + "/Data/own.txt";
  std::ofstream(own) << "own";
  fs::create_symlink(own, root_ + "/Data/link_to_own");
  fs::create_symlink("/dev/zero", root_ + "/Data/link_to_zero");
  fs::create_symlink(root_ + "/Data/nowhere", root_ + "/Data/link_to_nothing");
  struct Case {
    std::string name;
    bool opens;
  };
  const Case cases[] = {
      {root_ + "/data/README.TXT", true},
      {root_ + "/Data/link_to_own", true},
      {pipe, false},
      {"/dev/null", false},
      {"/dev/zero", false},
      {root_ + "/Data/link_to_zero", false},
      {root_ + "/Data/link_to_nothing", false},
      {root_ + "/data/images", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Starts at a value that none of the files has, so the comparison below fails if the opener
    // does not fill it in.
    uint64_t size = 99;
    const int fd = OpenRegularFile(ResolveFileName(c.name).c_str(), O_RDONLY, &size);
    EXPECT_EQ(fd >= 0, c.opens);
    if (fd >= 0) {
      // file_size follows links, so for link_to_own the expected size is that of own.txt and not
      // of the link.
      EXPECT_EQ(size, fs::file_size(ResolveFileName(c.name)));
      ::close(fd);
    }
    MappedFile mapped;
    EXPECT_EQ(mapped.Open(c.name), c.opens);
    std::string bytes;
    EXPECT_EQ(ReadWholeFile(ResolveFileName(c.name), bytes, 1 << 20) == WholeFileRead::Ok,
              c.opens);
    // "ab" and "wb" would normally create a missing file, which is why link_to_nothing is tried
    // with them too. "wb" comes last because it empties the file, leaving readme.txt and, through
    // its link, own.txt at 0 bytes.
    for (const char* mode : {"rb", "r+b", "ab", "wb"}) {
      FILE* f = OpenFile(c.name, mode);
      EXPECT_EQ(f != nullptr, c.opens) << mode;
      if (f != nullptr) std::fclose(f);
    }
  }
  // A new file is made as before; a refused name is left as it was, and a
  // link that leads nowhere makes nothing where it points.
  FILE* made = OpenFile(root_ + "/data/new.txt", "w");
  ASSERT_NE(made, nullptr);
  std::fputs("x", made);
  std::fclose(made);
  EXPECT_EQ(fs::file_size(root_ + "/Data/new.txt"), 1u);
  EXPECT_TRUE(fs::is_fifo(pipe));
  EXPECT_FALSE(fs::exists(root_ + "/Data/nowhere"));
  EXPECT_TRUE(fs::is_symlink(root_ + "/Data/link_to_own"));
  EXPECT_EQ(fs::file_size(own), 0u) << "written through the link";
}

// Lists every match in the order found, with "/" added to folders. FindFirst already fills in the
// first match, hence the do loop: it is stored before FindNext overwrites the data. A null search
// means no match and gives an empty list, with nothing to close.
std::vector<std::string> Find(const std::string& pattern) {
  std::vector<std::string> names;
  FindData data;
  FileSearch* s = FindFirst(pattern, data);
  if (!s) return names;
  do names.push_back(data.fileName + ((data.attributes & FileAttributeDirectory) ? "/" : ""));
  while (FindNext(s, data));
  FindClose(s);
  return names;
}

TEST_F(FileNamesTest, WildcardSearch) {
  std::ofstream(root_ + "/Data/noext") << "";
  std::ofstream(root_ + "/Data/b.Txt") << "";
  using V = std::vector<std::string>;
  // Matches come sorted with capitals first, so Images stands before b.Txt. "*.*" and "noext.*"
  // also match a name without a dot, and "?" stands for one character, so "?.txt" finds b.Txt but
  // not readme.txt.
  EXPECT_EQ(Find(root_ + "/data/*.txt"), (V{"b.Txt", "readme.txt"}));
  EXPECT_EQ(Find(root_ + "\\DATA\\*"), (V{"./", "../", "Images/", "b.Txt", "noext", "readme.txt"}));
  EXPECT_EQ(Find(root_ + "/data/*.*"), (V{"./", "../", "Images/", "b.Txt", "noext", "readme.txt"}));
  EXPECT_EQ(Find(root_ + "/data/?.txt"), (V{"b.Txt"}));
  EXPECT_EQ(Find(root_ + "/data/noext.*"), (V{"noext"}));
  EXPECT_EQ(Find(root_ + "/data/README.TXT"),
            (V{"readme.txt"}));  // a plain name gives the disk's spelling
  // Without a wildcard a folder is found as an entry itself, not by its contents. With a slash at
  // the end, as in the last case, nothing is left to match.
  EXPECT_EQ(Find(root_ + "/data/images"), (V{"Images/"}));
  EXPECT_TRUE(Find(root_ + "/data/*.png").empty());
  EXPECT_TRUE(Find(root_ + "/missing/*").empty());
  EXPECT_TRUE(Find(root_ + "/data/").empty());

  FindData data;
  FileSearch* s = FindFirst(root_ + "/data/readme.txt", data);
  ASSERT_NE(s, nullptr);
  FindClose(s);
  // The data belongs to the caller, so it can still be read after the search is closed.
  EXPECT_EQ(data.fileSizeLow, 5u);
  EXPECT_EQ(data.fileSizeHigh, 0u);
  EXPECT_EQ(data.attributes & FileAttributeDirectory, 0u);
  auto mtime = fs::last_write_time(root_ + "/Data/readme.txt");
  auto secs = std::chrono::duration_cast<std::chrono::seconds>(
                  std::chrono::file_clock::to_sys(mtime).time_since_epoch())
                  .count();
  // The write time counts ten million units a second from an earlier epoch. Taking off the Unix
  // epoch and dividing leaves whole seconds; the fraction is not compared.
  EXPECT_EQ((data.lastWriteTime - FileTimeUnixEpoch) / 10000000, static_cast<uint64_t>(secs));
}

TEST_F(FileNamesTest, MappedFileViewsTheWholeFile) {
  MappedFile m;
  ASSERT_TRUE(m.Open(root_ + "\\data\\README.TXT"));
  ASSERT_EQ(m.Size(), 5u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(m.Data()), m.Size()), "hello");

  // A move hands the view over: the source counts as closed and the bytes stay readable through
  // the new owner.
  MappedFile moved(std::move(m));
  EXPECT_FALSE(m.IsOpen());
  EXPECT_TRUE(moved.IsOpen());
  EXPECT_EQ(moved.Data()[0], 'h');

  std::ofstream(root_ + "/empty") << "";
  MappedFile empty;
  // An empty file opens successfully with null data, so a caller has to judge success by Open or
  // IsOpen and not by Data.
  EXPECT_TRUE(empty.Open(root_ + "/empty"));
  EXPECT_EQ(empty.Size(), 0u);
  EXPECT_EQ(empty.Data(), nullptr);

  MappedFile bad;
  EXPECT_FALSE(bad.Open(root_ + "/missing"));
  EXPECT_FALSE(bad.Open(root_ + "/data"));  // a folder cannot be mapped
  EXPECT_FALSE(bad.IsOpen());
}

}  // namespace
}  // namespace platform
