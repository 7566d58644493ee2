/*
 * Exercises archive-backed file access on archives written into temporary folders. The fixture
 * builds one archive with the writer and mounts it before each of its tests; the damaged-archive
 * table instead joins directory bytes by hand, so that sizes, names and the end marker can be
 * wrong on purpose. Whether a name came from an archive or the disk is read off the handle's entry
 * pointer. Instances publish themselves, so the tests of publishing and of the free functions
 * begin by checking that no instance is alive.
 */
#include "framework/util/pak_interface.h"
#include "framework/util/pak_mount_fault.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "framework/util/pak_writer.h"
#include "framework/util/path_utils.h"
#include "framework/util/string_utils.h"
#include "platform/testing/captured_warnings.h"
#include "platform/testing/temp_folder.h"

namespace Quib {
namespace {

namespace fs = std::filesystem;

using ::platform::test_support::ScopedCurrentFolder;
using ::platform::test_support::TempFolder;

// True when the file is mapped into this process.
bool IsMapped(const std::string& path) {
  // Lines for mapped files end in the file's path, so line ends are compared. The path is made
  // canonical first because the system lists resolved names.
  std::ifstream maps("/proc/self/maps");
  const std::string real = fs::weakly_canonical(path).string();
  std::string line;
  while (std::getline(maps, line))
    if (line.size() >= real.size() &&
        line.compare(line.size() - real.size(), real.size(), real) == 0)
      return true;
  return false;
}

void WriteDiskFile(const std::string& path, const std::string& bytes) {
  fs::create_directories(fs::path(path).parent_path());
  // The temporary stream is closed at the end of this statement, so the bytes are on disk before
  // the caller opens or mounts the file.
  std::ofstream(path, std::ios::binary) << bytes;
}

// With an element size of 1 the result of Read is a byte count, and 0 ends the loop. Reading
// starts at the handle's current position.
std::string ReadAll(PakInterfaceBase& pak, PakFileHandle* f) {
  std::string out;
  char buf[7];  // small on purpose: reads cross buffer boundaries
  size_t n;
  while ((n = pak.Read(buf, 1, sizeof(buf), f)) > 0) out.append(buf, n);
  return out;
}

// XOR undoes itself, so the same function masks a hand-made archive and unmasks one read back from
// the disk.
std::string Mask(std::string plain) {
  for (char& c : plain) c = static_cast<char>(c ^ PakMaskByte);
  return plain;
}

// Unmasked archive pieces for hand-made (and damaged) archives.
std::string U32(uint32_t v) {
  // Low byte first, the order in which the mount puts a value together again.
  std::string s;
  for (int i = 0; i < 4; ++i) s += static_cast<char>(v >> (8 * i));
  return s;
}
std::string Header(uint32_t signature = PakSignature, uint32_t version = PakVersion) {
  return U32(signature) + U32(version);
}
// Lays out one entry: flags 0, the name length in one byte, the name, the size and eight time
// bytes. "good.txt" takes 1 + 1 + 8 + 4 + 8 = 22 bytes.
std::string DirEntry(const std::string& name, uint32_t size) {
  return std::string(1, '\0') + static_cast<char>(name.size()) + name + U32(size) +
         std::string(8, '\x01');
}
// The marker is a lone flags byte; the data area starts right behind it.
const std::string kEnd(1, static_cast<char>(PakEndMarker));

class PakInterfaceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    PakWriter w;
    ASSERT_TRUE(w.AddFile("Data\\Images\\A.PNG", "png-bytes", 0x01D0000012345678ULL));
    ASSERT_TRUE(w.AddFile("Data\\Images\\Sub\\B.png", "bb"));
    ASSERT_TRUE(w.AddFile("Data\\Images\\Sub\\C.png", "ccc"));
    ASSERT_TRUE(w.AddFile("Data\\Images\\Sub\\Deeper\\D.png", "d"));
    ASSERT_TRUE(w.AddFile("Data\\Images\\readme.txt", "text"));
    ASSERT_TRUE(w.AddFile("crlf.txt", "a\r\nb"));
    ASSERT_TRUE(w.AddFile("lines.txt", "abcdef\n"));
    ASSERT_TRUE(w.AddFile("ten.bin", "0123456789"));
    // The explicit length keeps the zero bytes, which would otherwise end the literal. Seven bytes
    // make three units and one byte over.
    ASSERT_TRUE(w.AddFile("wide.bin", std::string("A\0\r\0B\0C", 7)));
    ASSERT_TRUE(w.AddFile("empty.txt", ""));
    archive_ = dir_ / "main.pak";
    ASSERT_TRUE(w.WriteTo(archive_));
    ASSERT_TRUE(pak_.MountPak(archive_));
  }

  // Uses EXPECT because ASSERT needs a function returning void. The test goes on after a failure,
  // so callers must check for null themselves.
  PakFileHandle* OpenOrFail(const char* name, const char* mode = "rb") {
    PakFileHandle* f = pak_.Open(name, mode);
    EXPECT_NE(f, nullptr) << name;
    return f;
  }

  // Declared before pak_ and so destroyed after it: the mapping is gone before the folder object
  // is.
  TempFolder dir_;
  std::string archive_;
  PakInterface pak_;
};

TEST(NormalizePakPath, Table) {
  struct Case {
    const char* in;
    const char* key;
  } cases[] = {
      {"data/images/a.png", "DATA\\IMAGES\\A.PNG"},
      {"Data\\Images\\A.PNG", "DATA\\IMAGES\\A.PNG"},
      {"data//images\\\\/a.png", "DATA\\IMAGES\\A.PNG"},
      {"Data/images//Sub/../A.PNG", "DATA\\IMAGES\\A.PNG"},
      {"a/../b", "B"},  // ".." after the first part removes it
      {"a/b/../../c", "C"},
      {"a/../../b", "..\\B"},  // nothing left to climb out of
      {"../x", "..\\X"},       // leading ".." stays
      {"./x", ".\\X"},         // a single "." part stays
      {"a/./b", "A\\.\\B"},
      {"", ""},
  };
  for (const Case& c : cases) {
    // Starts filled, so a key appended to old content instead of replacing it would show.
    std::string out = "junk";
    EXPECT_TRUE(NormalizePakPath(c.in, out)) << c.in;
    EXPECT_EQ(out, c.key) << c.in;
  }
}

TEST(NormalizePakPath, AbsoluteNameUnderCurrentFolderLosesThePrefix) {
  std::string cwd = CurrentDirectory();
  if (cwd.size() >= PakMaxCurrentDir) GTEST_SKIP() << "current folder too long for the lookup";
  std::string out;
  ASSERT_TRUE(NormalizePakPath((cwd + "/data/x.png").c_str(), out));
  EXPECT_EQ(out, "DATA\\X.PNG");
  // Elsewhere the name keeps its full form (and is then served from the disk).
  ASSERT_TRUE(NormalizePakPath("/elsewhere-not-cwd/x.png", out));
  EXPECT_EQ(out, "\\ELSEWHERE-NOT-CWD\\X.PNG");
}

TEST(NormalizePakPath, CurrentFolderTooLongForTheLookupIsNotUsed) {
  TempFolder dir;
  std::string deep = dir.Path();
  // Leaves room for a separator and at least one more character, which the last folder name below
  // needs.
  if (deep.size() + 2 > PakMaxCurrentDir) GTEST_SKIP() << "temporary folder too long";
  // Exactly PakMaxCurrentDir characters: one more than the lookup's buffer holds
  // with its terminator.
  while (PakMaxCurrentDir - deep.size() > 150) deep += "/" + std::string(100, 'd');
  // Fills up to the exact length. From a 20-character folder the loop adds 101 to reach 121, and
  // this adds a separator and 134 letters to reach 256.
  deep += "/" + std::string(PakMaxCurrentDir - deep.size() - 1, 'e');
  ASSERT_EQ(deep.size(), PakMaxCurrentDir);
  fs::create_directories(deep);
  ScopedCurrentFolder here(deep);
  ASSERT_EQ(fs::current_path().string().size(), PakMaxCurrentDir);

  std::string out;
  ASSERT_TRUE(NormalizePakPath((deep + "/x").c_str(), out));
  // The whole path with "/x" is 258 characters, still under PakMaxPath, so the name is accepted at
  // full length.
  std::string full = deep + "/x";
  std::replace(full.begin(), full.end(), '/', '\\');
  EXPECT_EQ(out, ToUpper(full));  // kept whole, not cut by a partial folder
  ASSERT_TRUE(NormalizePakPath("sub/x", out));
  EXPECT_EQ(out, "SUB\\X");
}

TEST(NormalizePakPath, RefusesNamesThatDoNotFitTheLookup) {
  std::string out = "junk";
  // 259 characters are the longest accepted name, since the limit of 260 counts the terminator.
  EXPECT_TRUE(NormalizePakPath(std::string(PakMaxPath - 1, 'a').c_str(), out));
  EXPECT_FALSE(NormalizePakPath(std::string(PakMaxPath, 'a').c_str(), out));
  EXPECT_TRUE(out.empty());
  EXPECT_FALSE(NormalizePakPath(std::string(300, 'a').c_str(), out));
}

TEST_F(PakInterfaceTest, NameSpellingsFindTheStoredEntry) {
  for (const char* name : {"Data/images//Sub/../A.PNG", "data\\images\\a.png", "DATA/IMAGES/A.PNG",
                           "data/Images/Sub/../a.png"}) {
    for (const char* mode : {"r", "rb", "rt", "RB"}) {
      PakFileHandle* f = OpenOrFail(name, mode);
      if (!f) continue;
      // A disk handle has a null entry, so this shows that the bytes came from the archive.
      EXPECT_NE(f->entry, nullptr) << name << " " << mode;
      EXPECT_EQ(ReadAll(pak_, f), "png-bytes") << name;
      pak_.Close(f);
    }
  }
}

TEST_F(PakInterfaceTest, AbsoluteNameUnderCurrentFolderIsServedFromTheArchive) {
  std::string cwd = CurrentDirectory();
  if (cwd.size() >= PakMaxCurrentDir) GTEST_SKIP();
  PakFileHandle* f = OpenOrFail((cwd + "/Data/Images/A.PNG").c_str());
  ASSERT_NE(f, nullptr);
  EXPECT_NE(f->entry, nullptr);
  pak_.Close(f);
}

// The entry holds the four bytes "a\r\nb". Character and line reads give three characters, and the
// raw read gives four bytes.
TEST_F(PakInterfaceTest, CharactersAndLinesDropCarriageReturnsButReadKeepsThem) {
  PakFileHandle* f = OpenOrFail("crlf.txt", "r");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(pak_.GetChar(f), 'a');
  EXPECT_EQ(pak_.GetChar(f), '\n');
  EXPECT_EQ(pak_.GetChar(f), 'b');
  EXPECT_EQ(pak_.GetChar(f), -1);
  EXPECT_NE(pak_.AtEof(f), 0);

  pak_.Seek(f, 0, SEEK_SET);
  char line[64];
  ASSERT_NE(pak_.GetLine(line, sizeof(line), f), nullptr);
  EXPECT_STREQ(line, "a\n");
  // The last line has no '\n' and is still returned; the call after it answers null.
  ASSERT_EQ(pak_.GetLine(line, sizeof(line), f), line);
  EXPECT_STREQ(line, "b");
  EXPECT_EQ(pak_.GetLine(line, sizeof(line), f), nullptr);

  pak_.Seek(f, 0, SEEK_SET);
  char bytes[5] = {};
  EXPECT_EQ(pak_.Read(bytes, 1, 5, f), 4u);
  EXPECT_EQ(std::string(bytes, 4), "a\r\nb");
  pak_.Close(f);
}

// A size of 4 holds three characters and the terminator, so the seven bytes come in pieces of 3, 3
// and 1. The null answer at the end stops the loop.
TEST_F(PakInterfaceTest, GetLineSplitsLongLinesAndRefusesNoRoom) {
  PakFileHandle* f = OpenOrFail("lines.txt");
  ASSERT_NE(f, nullptr);
  char line[8];
  std::vector<std::string> got;
  while (pak_.GetLine(line, 4, f)) got.push_back(line);
  EXPECT_EQ(got, (std::vector<std::string>{"abc", "def", "\n"}));

  // No room even for the terminator: nothing is written, nothing consumed.
  pak_.Seek(f, 0, SEEK_SET);
  // The lines below pass the middle of this array, so a write just before dest or at its start
  // would change an 'x'.
  char guard[4] = {'x', 'x', 'x', 'x'};
  EXPECT_EQ(pak_.GetLine(guard + 2, 0, f), nullptr);
  EXPECT_EQ(pak_.GetLine(guard + 2, -5, f), nullptr);
  EXPECT_EQ(std::string(guard, 4), "xxxx");
  EXPECT_EQ(pak_.Tell(f), 0);
  // Size 1 stores just the terminator.
  EXPECT_EQ(pak_.GetLine(guard, 1, f), guard);
  EXPECT_EQ(guard[0], '\0');
  pak_.Close(f);
}

TEST_F(PakInterfaceTest, SeeksClampToTheEntry) {
  PakFileHandle* f = OpenOrFail("ten.bin");
  ASSERT_NE(f, nullptr);
  const int32_t S = 10;
  struct Case {
    int32_t offset;
    int origin;
    int32_t expected;
  } cases[] = {
      {0, SEEK_END, S},  {-4, SEEK_END, S - 4}, {10, SEEK_END, S},        {S + 5, SEEK_SET, S},
      {-5, SEEK_SET, 0}, {3, SEEK_SET, 3},      {INT32_MAX, SEEK_END, S}, {INT32_MIN, SEEK_END, 0},
  };
  // Out-of-range targets are cut to 0 or to the size, and Seek answers 0 even then.
  for (const Case& c : cases) {
    EXPECT_EQ(pak_.Seek(f, c.offset, c.origin), 0);
    EXPECT_EQ(pak_.Tell(f), c.expected) << c.offset << " from " << c.origin;
  }
  pak_.Seek(f, 8, SEEK_SET);
  // Position 8 plus INT32_MAX does not fit in 32 bits; the position must stop at the size instead
  // of wrapping to a negative value.
  pak_.Seek(f, INT32_MAX, SEEK_CUR);
  EXPECT_EQ(pak_.Tell(f), S);
  pak_.Seek(f, 4, 7);  // unknown origin leaves the position
  EXPECT_EQ(pak_.Tell(f), S);
  pak_.Close(f);
}

TEST_F(PakInterfaceTest, ReadCountsWholeElementsAndUngetStopsAtZero) {
  PakFileHandle* f = OpenOrFail("ten.bin");
  ASSERT_NE(f, nullptr);
  // At the start there is nothing to step back over: the character is answered but the position
  // stays at 0.
  EXPECT_EQ(pak_.UngetChar('x', f), 'x');
  EXPECT_EQ(pak_.Tell(f), 0);
  char buf[12] = {};
  EXPECT_EQ(pak_.Read(buf, 4, 3, f), 2u);  // 10 bytes copied, a partial third element
  EXPECT_EQ(std::string(buf, 10), "0123456789");
  EXPECT_EQ(pak_.Tell(f), 10);
  EXPECT_EQ(pak_.Read(buf, 0, 3, f), 0u);
  pak_.Seek(f, 0, SEEK_SET);
  // The product does not fit in size_t, so the request is cut to the 10 bytes left, which the
  // 12-byte buffer holds. The answer is 0 because 10 bytes are less than one element.
  EXPECT_EQ(pak_.Read(buf, SIZE_MAX / 2, 4, f), 0u);  // an overflowing request copies what is there
  EXPECT_EQ(pak_.Tell(f), 10);
  // Moves from 10 to 9 without storing 'z', which is why the next read gives the entry's own last
  // byte.
  EXPECT_EQ(pak_.UngetChar('z', f), 'z');
  EXPECT_EQ(pak_.GetChar(f), '9');  // the byte is not replaced
  pak_.Close(f);
}

TEST_F(PakInterfaceTest, WideCharactersSkipCarriageReturnUnits) {
  PakFileHandle* f = OpenOrFail("wide.bin");
  ASSERT_NE(f, nullptr);
  // The unit after this one is 0x000D and is skipped, so the next call already gives 'B'.
  EXPECT_EQ(pak_.GetWideChar(f), u'A');
  EXPECT_EQ(pak_.GetWideChar(f), u'B');
  EXPECT_EQ(pak_.GetWideChar(f), 0xFFFF);  // one byte left
  pak_.Close(f);
}

TEST_F(PakInterfaceTest, EmptyEntry) {
  PakFileHandle* f = OpenOrFail("EMPTY.TXT");
  ASSERT_NE(f, nullptr);
  char line[8];
  // Position 0 equals size 0, so the end is reported before a first read.
  EXPECT_NE(pak_.AtEof(f), 0);
  EXPECT_EQ(pak_.GetChar(f), -1);
  EXPECT_EQ(pak_.GetLine(line, 8, f), nullptr);
  EXPECT_EQ(pak_.GetWideChar(f), 0xFFFF);
  pak_.Close(f);
}

TEST_F(PakInterfaceTest, OtherNamesAndWritingModesGoToTheDisk) {
  std::string disk = dir_ / "on_disk.txt";
  WriteDiskFile(disk, "x\r\ny");
  PakFileHandle* f = OpenOrFail(disk.c_str(), "rb");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->entry, nullptr);
  EXPECT_EQ(ReadAll(pak_, f), "x\r\ny");
  pak_.Close(f);
  // Through the case-insensitive boundary and backslashes.
  std::string spelled = dir_.Path() + "\\ON_DISK.TXT";
  f = OpenOrFail(spelled.c_str(), "r");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->entry, nullptr);
  pak_.Close(f);
  EXPECT_EQ(pak_.Open((dir_ / "missing.txt").c_str(), "rb"), nullptr);

  // A name that lies in the archive, opened for writing, is a disk file.
  ScopedCurrentFolder here(dir_.Path());
  // The current folder was changed above so that these files land in the temporary folder. "w"
  // comes first because it creates the file that "r+" needs to find.
  for (const char* mode : {"w", "r+", "a"}) {
    f = pak_.Open("ten.bin", mode);
    ASSERT_NE(f, nullptr) << mode;
    EXPECT_EQ(f->entry, nullptr) << mode;
    pak_.Close(f);
  }
  EXPECT_TRUE(fs::exists(dir_ / "ten.bin"));
}

TEST_F(PakInterfaceTest, DiskWideCharactersAreTwoLittleEndianBytes) {
  std::string disk = dir_ / "wide.txt";
  // Five bytes: 34 12 gives 0x1234, 0D 00 gives a carriage return unit, and the lone 01 cannot
  // form a unit.
  WriteDiskFile(disk, std::string("\x34\x12\r\0\x01", 5));
  PakFileHandle* f = OpenOrFail(disk.c_str());
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(pak_.GetWideChar(f), 0x1234);
  EXPECT_EQ(pak_.GetWideChar(f), 0x000D);  // the disk path returns every unit
  EXPECT_EQ(pak_.GetWideChar(f), 0xFFFF);
  pak_.Close(f);
}

TEST_F(PakInterfaceTest, DiskLineReadRefusesNoRoom) {
  std::string disk = dir_ / "line.txt";
  WriteDiskFile(disk, "abc\n");
  PakFileHandle* f = OpenOrFail(disk.c_str());
  ASSERT_NE(f, nullptr);
  char line[8];
  // The size is checked before the stream is read, so the two refused calls consume nothing and
  // the third still gets the whole line.
  EXPECT_EQ(pak_.GetLine(line, 0, f), nullptr);
  EXPECT_EQ(pak_.GetLine(line, -1, f), nullptr);
  EXPECT_EQ(pak_.GetLine(line, 8, f), line);
  EXPECT_STREQ(line, "abc\n");
  pak_.Close(f);
}

TEST_F(PakInterfaceTest, ArchiveMountedLaterWins) {
  // Opened before the second mount and moved to 8. The mount replaces the entry behind this handle
  // with one of 5 bytes, which leaves the position past its end.
  PakFileHandle* open = OpenOrFail("ten.bin");
  ASSERT_NE(open, nullptr);
  pak_.Seek(open, 8, SEEK_SET);
  PakWriter w;
  ASSERT_TRUE(w.AddFile("ten.bin", "later"));
  ASSERT_TRUE(w.WriteTo(dir_ / "second.pak"));
  ASSERT_TRUE(pak_.MountPak(dir_ / "second.pak"));
  // A handle left beyond the new, shorter entry reads nothing.
  char buf[4];
  EXPECT_EQ(pak_.Read(buf, 1, sizeof(buf), open), 0u);
  EXPECT_EQ(pak_.GetChar(open), -1);
  EXPECT_NE(pak_.AtEof(open), 0);
  pak_.Close(open);

  PakFileHandle* f = OpenOrFail("TEN.BIN");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(ReadAll(pak_, f), "later");
  pak_.Close(f);
  // Names only in the first archive are still served from it.
  f = OpenOrFail("lines.txt");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(ReadAll(pak_, f), "abcdef\n");
  pak_.Close(f);
}

TEST_F(PakInterfaceTest, MountedArchiveNameServesItsBytesUnmasked) {
  ScopedCurrentFolder here(dir_.Path());
  // Made while the fixture's instance is published, so this one is not published; calling its
  // methods directly works all the same.
  PakInterface pak;
  // Mounted by its bare name from the current folder, so the key is MAIN.PAK, the same key Open
  // derives from "main.PAK".
  ASSERT_TRUE(pak.MountPak("Main.pak"));
  // The archive's own key is the upper-cased name as given.
  PakFileHandle* f = pak.Open("main.PAK", "rb");
  ASSERT_NE(f, nullptr);
  EXPECT_NE(f->entry, nullptr);
  std::string bytes = ReadAll(pak, f);
  pak.Close(f);
  std::ifstream in(archive_, std::ios::binary);
  std::string raw((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The file on disk is masked while the entry is served unmasked, so the two agree after one pass
  // of Mask.
  EXPECT_EQ(bytes, Mask(raw));
}

TEST_F(PakInterfaceTest, Exists) {
  EXPECT_TRUE(pak_.Exists("data/images/sub/b.png"));
  EXPECT_TRUE(pak_.Exists(archive_.c_str()));
  EXPECT_FALSE(pak_.Exists("data/images/nothing.png"));
  WriteDiskFile(dir_ / "Disk.TXT", "");
  // Differs in case from the file written above, so the disk check has to match names without
  // regard to case.
  EXPECT_TRUE(pak_.Exists((dir_ / "disk.txt").c_str()));
  // Too long for a lookup key, so the answer comes from the disk check alone.
  EXPECT_FALSE(pak_.Exists(std::string(300, 'q').c_str()));
}

// Runs a whole search and returns each name with its folder bit. The first match already arrives
// with FindFirst, hence the do-while.
std::vector<std::pair<std::string, uint32_t>> FindAll(PakInterfaceBase& pak, const char* pattern,
                                                      uint64_t* firstTime = nullptr) {
  std::vector<std::pair<std::string, uint32_t>> found;
  platform::FindData data;
  PakSearch* s = pak.FindFirst(pattern, &data);
  if (!s) return found;
  // Taken before FindNext overwrites data with the following match.
  if (firstTime) *firstTime = data.lastWriteTime;
  do {
    found.emplace_back(data.fileName, data.attributes & platform::FileAttributeDirectory);
  } while (pak.FindNext(s, &data));
  EXPECT_TRUE(pak.FindEnd(s));
  return found;
}

// When the archive names run out the search goes on to the disk, so these lists hold only if the
// current folder has no data/images of its own.
TEST_F(PakInterfaceTest, FindListsArchiveMatchesWithEachFolderOnce) {
  using Found = std::vector<std::pair<std::string, uint32_t>>;
  const uint32_t dir = platform::FileAttributeDirectory;
  uint64_t time = 0;
  // Matches come in key order. Three entries lie below SUB, two directly and one in DEEPER, yet
  // the folder is listed once.
  EXPECT_EQ(FindAll(pak_, "data/images/*", &time),
            (Found{{"A.PNG", 0}, {"README.TXT", 0}, {"SUB", dir}}));
  EXPECT_EQ(time, 0x01D0000012345678ULL);
  // SUB is missing although it holds PNG files: the suffix is tested against the folder's own
  // name.
  EXPECT_EQ(FindAll(pak_, "Data\\Images\\*.png"), (Found{{"A.PNG", 0}}));
  EXPECT_EQ(FindAll(pak_, "data/images/*.*"),
            (Found{{"A.PNG", 0}, {"README.TXT", 0}, {"SUB", dir}}));
  EXPECT_EQ(FindAll(pak_, "data/images/sub/*"),
            (Found{{"B.PNG", 0}, {"C.PNG", 0}, {"DEEPER", dir}}));
  // Containment, not an ending test.
  EXPECT_EQ(FindAll(pak_, "data/images/*E"), (Found{{"README.TXT", 0}}));
  // Without a star nothing in an archive matches.
  EXPECT_TRUE(FindAll(pak_, "data/images/a.png").empty());
}

TEST_F(PakInterfaceTest, FindListsArchiveMatchesBeforeDiskMatches) {
  ScopedCurrentFolder here(dir_.Path());
  WriteDiskFile(dir_ / "data/images/zz_disk.png", "z");
  WriteDiskFile(dir_ / "data/images/a.png", "disk copy");
  auto found = FindAll(pak_, "data/images/*.png");
  // One match from the archive and two from the disk; a.png exists in both places and is reported
  // by both.
  ASSERT_EQ(found.size(), 3u);
  EXPECT_EQ(found[0].first, "A.PNG");  // the archive's entry first
  // Collected in a set because the order of the disk matches is not relied on.
  std::set<std::string> disk{found[1].first, found[2].first};
  EXPECT_EQ(disk, (std::set<std::string>{"a.png", "zz_disk.png"}));
}

TEST_F(PakInterfaceTest, FindWithoutMatchesIsInvalid) {
  platform::FindData data;
  EXPECT_EQ(pak_.FindFirst("nothing/here/*", &data), nullptr);
}

TEST(PakPublishing, FirstInstanceIsPublishedAndWithdrawnOnDestruction) {
  // Holds only while no other instance is alive, since the first one made takes the published
  // place.
  ASSERT_EQ(GetPakInterface(), nullptr);
  {
    PakInterface first;
    EXPECT_EQ(GetPakInterface(), &first);
    {
      PakInterface second;
      // The second instance finds the place taken, and its destruction must not withdraw the
      // first.
      EXPECT_EQ(GetPakInterface(), &first);
    }
    EXPECT_EQ(GetPakInterface(), &first);
  }
  EXPECT_EQ(GetPakInterface(), nullptr);
}

TEST(PakWrappers, ServeArchiveThroughThePublishedInterfaceAndDiskWithout) {
  TempFolder dir;
  std::string disk = dir / "Plain.bin";
  // Eight bytes, used up in order below: a line of 4, a raw read of 2 and one wide character of 2.
  WriteDiskFile(disk, std::string("ab\r\ncd\x34\x12", 8));
  std::string lower = dir.Path() + "\\plain.BIN";

  // No interface: the buffered-file calls, through the file-name boundary.
  ASSERT_EQ(GetPakInterface(), nullptr);
  EXPECT_TRUE(PakFileExists(lower.c_str()));
  PakFileHandle* f = PakFileOpen(lower.c_str(), "rb");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(PakFileGetC(f), 'a');
  EXPECT_EQ(PakFileUnGetC('a', f), 'a');
  char line[16];
  ASSERT_EQ(PakFileGetS(line, sizeof(line), f), line);
  EXPECT_STREQ(line, "ab\r\n");  // the disk keeps carriage returns
  EXPECT_EQ(PakFileGetS(line, 0, f), nullptr);
  // The four bytes of the line, carriage return included; the refused call with size 0 has moved
  // nothing.
  EXPECT_EQ(PakFileTell(f), 4);
  char two[2];
  EXPECT_EQ(PakFileRead(two, 1, 2, f), 2u);
  EXPECT_EQ(PakFileGetWC(f), 0x1234);
  EXPECT_EQ(PakFileGetWC(f), 0xFFFF);
  // A disk stream reports its end only after a read has run into it, which the second wide read
  // above did.
  EXPECT_NE(PakFileEof(f), 0);
  EXPECT_EQ(PakFileSeek(f, 0, SEEK_SET), 0);
  EXPECT_EQ(PakFileClose(f), 0);
  EXPECT_EQ(PakFileOpen((dir / "missing").c_str(), "rb"), nullptr);

  PakWriter w;
  ASSERT_TRUE(w.AddFile("inner.txt", "x\r\ny"));
  ASSERT_TRUE(w.WriteTo(dir / "w.pak"));
  // Publishes itself, so from here on the same free functions go through this instance.
  PakInterface pak;
  ASSERT_TRUE(pak.MountPak(dir / "w.pak"));
  f = PakFileOpen("Inner.txt", "r");
  ASSERT_NE(f, nullptr);
  ASSERT_EQ(PakFileGetS(line, sizeof(line), f), line);
  // The same kind of call that kept "\r" on the disk drops it for an archive entry.
  EXPECT_STREQ(line, "x\n");
  EXPECT_EQ(PakFileClose(f), 0);
  EXPECT_TRUE(PakFileExists("INNER.TXT"));
  // No archive holds this name, so the interface passes the question on to the disk.
  EXPECT_TRUE(PakFileExists(lower.c_str()));
}

// Damaged archives: each is refused or loses its bad entries, says why, and
// every entry it serves gives exactly its own bytes (a read past the entry or
// the mapping would show as other bytes; the address sanitizer does not watch
// mapped files).
TEST(PakDamagedArchives, Table) {
  // Size 3 matches the "abc" that serves as data in most cases below.
  const std::string good = DirEntry("good.txt", 3);
  struct Case {
    const char* what;
    // Archive bytes before masking; the loop masks them when it writes the file.
    std::string plain;
    bool mounts;
    std::vector<std::pair<std::string, std::string>>
        served;                        // names served from the archive, with their bytes
    std::vector<std::string> missing;  // names not served from it
    const char* warning;               // part of the one warning, or none
  } cases[] = {
      {"wrong signature",
       Header(0x12345678) + good + kEnd + "abc",
       false,
       {},
       {"good.txt"},
       "wrong signature"},
      {"version 1",
       Header(PakSignature, 1) + good + kEnd + "abc",
       false,
       {},
       {"good.txt"},
       "version 1 is not known"},
      {"header cut short", Header().substr(0, 6), false, {}, {}, "header is cut short"},
      {"zero-length file", "", false, {}, {}, "header is cut short"},
      {"only the end marker", Header() + kEnd, true, {}, {"good.txt"}, nullptr},
      {"no directory at all", Header(), true, {}, {}, nullptr},
      {"directory without end marker",
       Header() + DirEntry("zero.txt", 0) + good,
       true,
       {{"zero.txt", ""}},
       {"good.txt"},
       "without an end marker"},
      {"entry cut inside its name",
       Header() + DirEntry("zero.txt", 0) + std::string(1, '\0') + "\x40" + "abc",
       true,
       {{"zero.txt", ""}},
       {},
       "cut off inside an entry"},
      {"entry cut after its flags",
       Header() + DirEntry("zero.txt", 0) + std::string(1, '\0'),
       true,
       {{"zero.txt", ""}},
       {},
       "cut off inside an entry"},
      {"size past the end",
       Header() + DirEntry("big.txt", 1000) + kEnd + "abc",
       true,
       {},
       {"big.txt"},
       "\"big.txt\" is not served"},
      {"later entry pushed past the end",
       Header() + good + DirEntry("big.txt", 0x7FFFFFF0) + DirEntry("after.txt", 1) + kEnd + "abc" +
           "x",
       true,
       {{"good.txt", "abc"}},
       {"big.txt", "after.txt"},
       "\"big.txt\" is not served"},
      {"negative size, named in a folder",
       Header() + DirEntry("sub\\neg.txt", 0xFFFFFFFF) + kEnd + "abc",
       true,
       {},
       {"sub\\neg.txt"},
       "\"sub/neg.txt\" is not served"},
      {"sizes add up past the end",
       Header() + good + DirEntry("two.txt", 3) + kEnd + "abc" + "xy",
       true,
       {{"good.txt", "abc"}},
       {"two.txt"},
       "\"two.txt\" is not served"},
      {"last entry ends at the last byte",
       Header() + good + DirEntry("two.txt", 2) + kEnd + "abc" + "xy",
       true,
       {{"good.txt", "abc"}, {"two.txt", "xy"}},
       {},
       nullptr},
  };
  // Where the data is "abcxy", the header takes 8 bytes, the entries 22 and 21 and the marker 1,
  // so data starts at 52 in a file of 57. two.txt starts at 55: size 2 ends at 57 and is served,
  // size 3 would end at 58 and is left out.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder dir;
    std::string path = dir / "damaged.pak";
    WriteDiskFile(path, Mask(c.plain));
    WriteDiskFile(dir / "beside.txt", "disk");
    PakInterface pak;
    // Set up before the mount, so that the warnings given while mounting are captured.
    platform::test_support::CapturedWarnings warnings;
    EXPECT_EQ(pak.MountPak(path), c.mounts);
    if (c.warning) {
      EXPECT_TRUE(warnings.Contains(c.warning)) << ::testing::PrintToString(warnings.Texts());
      EXPECT_TRUE(warnings.Contains(path)) << "the warning names the archive";
      // Kept for whoever must know whether the archive is whole.
      EXPECT_NE(PakMountFault(path).find(c.warning), std::string::npos) << PakMountFault(path);
    } else {
      EXPECT_EQ(warnings.Texts(), std::vector<std::string>{});
      EXPECT_EQ(PakMountFault(path), "");
    }
    // A refused archive keeps no mapping; a mounted one keeps its view.
    EXPECT_EQ(IsMapped(path), c.mounts && !c.plain.empty());
    for (const auto& [name, bytes] : c.served) {
      PakFileHandle* f = pak.Open(name.c_str(), "rb");
      ASSERT_NE(f, nullptr) << name;
      EXPECT_NE(f->entry, nullptr) << name;
      EXPECT_EQ(ReadAll(pak, f), bytes) << name;
      pak.Close(f);
    }
    for (const std::string& name : c.missing) {
      PakFileHandle* f = pak.Open(name.c_str(), "rb");
      // Such a name may still be looked for on the disk, so either no handle or a handle without
      // an entry is accepted.
      EXPECT_TRUE(f == nullptr || f->entry == nullptr) << name;
      if (f) pak.Close(f);
    }
    // Disk files stay reachable.
    PakFileHandle* f = pak.Open((dir / "beside.txt").c_str(), "rb");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(ReadAll(pak, f), "disk");
    pak.Close(f);
    // A refused archive is not served (unmasked) under its own name: its
    // name reaches the disk file with its bytes as stored.
    if (!c.mounts) {
      // A refused mount returns before adding names, so not even the archive's own name is in the
      // lookup.
      f = pak.Open(path.c_str(), "rb");
      ASSERT_NE(f, nullptr);
      EXPECT_EQ(f->entry, nullptr);
      EXPECT_EQ(ReadAll(pak, f), Mask(c.plain));
      pak.Close(f);
    }
  }
}

TEST(PakDamagedArchives, LongNamesAreRefusedWithoutOverflow) {
  PakWriter w;
  // The directory stores a name's length in one byte, so 255 characters are the longest an entry
  // can have.
  EXPECT_FALSE(w.AddFile(std::string(300, 'n'), "x"));
  EXPECT_FALSE(w.AddFile(std::string(256, 'n'), "x"));
  EXPECT_TRUE(w.AddFile(std::string(255, 'n'), "x"));
  TempFolder dir;
  ASSERT_TRUE(w.WriteTo(dir / "long.pak"));
  PakInterface pak;
  ASSERT_TRUE(pak.MountPak(dir / "long.pak"));
  // 255 characters also fit a lookup key, whose limit is 259, so the longest storable name can be
  // opened.
  PakFileHandle* f = pak.Open(std::string(255, 'n').c_str(), "rb");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(ReadAll(pak, f), "x");
  pak.Close(f);
  // A requested name of 300 characters is looked up on the disk only.
  std::string longName = dir / std::string(300, 'n');
  EXPECT_EQ(pak.Open(longName.c_str(), "rb"), nullptr);
  EXPECT_FALSE(pak.Exists(longName.c_str()));
  platform::FindData data;
  // The pattern gets no key, so the search ends before either the archive names or the disk are
  // asked.
  EXPECT_EQ(pak.FindFirst((std::string(300, 'n') + "*").c_str(), &data), nullptr);
}

TEST(PakDamagedArchives, MissingArchiveIsNotMounted) {
  PakInterface pak;
  platform::test_support::CapturedWarnings warnings;
  EXPECT_FALSE(pak.MountPak("/no/such/folder/main.pak"));
  EXPECT_TRUE(
      warnings.Contains("\"/no/such/folder/main.pak\" is not mounted: it cannot be opened"));
  TempFolder dir;
  // The path exists this time, so the refusal cannot come from a missing name.
  EXPECT_FALSE(pak.MountPak(dir.Path()));  // a folder is not an archive
}

}  // namespace
}  // namespace Quib
