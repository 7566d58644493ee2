/*
 * Checks the path and file helpers mostly against real files: a test lays out a temporary folder,
 * makes the call, then reads back contents, links, modes and leftover names from the disk. The
 * opening tests also count log entries captured by a sink, because the number of messages shows
 * how many places or names were attempted. Where the order of attempted paths matters rather than
 * their contents, a recording file class stands in for the real one. One test changes a
 * process-wide size limit and signal handler, and has to put both back before it checks anything.
 */
#include "libs/io/file_system.h"

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <tuple>
#include <vector>

#include "libs/io/io_test_support.h"
#include "platform/atomic_file.h"

namespace orvan {
namespace {

using namespace testing_support;
namespace fs = std::filesystem;
namespace om = open_mode;

// The split scans backwards twice: to the last separator, then to the last dot after it. That is
// why "a/b.c/name" has no extension (its dot belongs to the folder), "name.tar.gz" gives up just
// ".gz", and ".hidden" is an extension with an empty name.
TEST(SplitPath, Table) {
  struct Case {
    const char* path;
    const char* folder;
    const char* name;
    const char* extension;
  } cases[] = {
      {"c:\\games\\save.dat", "c:\\games", "save", ".dat"},
      {"a/b.c/name", "a/b.c", "name", ""},
      {"name.tar.gz", "", "name.tar", ".gz"},
      {"/x.log", "", "x", ".log"},
      {"dir/", "dir", "", ""},
      {".hidden", "", "", ".hidden"},
      {"", "", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    SplitPath s = split_path(c.path);
    EXPECT_EQ(s.folder.view(), c.folder);
    EXPECT_EQ(s.name.view(), c.name);
    EXPECT_EQ(s.extension.view(), c.extension);
  }
  // Both folders are empty text, so only the begin pointer tells a bare name from a file in the
  // root. open_in_standard_places relies on this: null lets it search several folders, while an
  // empty range with a begin becomes "/" and ends the search there.
  EXPECT_EQ(split_path("x.log").folder.begin, nullptr);
  EXPECT_NE(split_path("/x.log").folder.begin, nullptr);
}

// The ".prev" goes in where the split ends the name. With no extension that is the end of the
// path; for ".hidden" the name is empty, so it lands in front of the dot.
TEST(FileSystem, PreviousFileKeepsItsExtensionAndFolder) {
  const std::pair<const char*, const char*> cases[] = {
      {"logs/velmora.log", "logs/velmora.prev.log"},
      {"a/b.c/name", "a/b.c/name.prev"},
      {"name.tar.gz", "name.tar.prev.gz"},
      {".hidden", ".prev.hidden"},
  };
  for (const auto& [path, kept] : cases) EXPECT_EQ(previous_file_path(path), kept) << path;
}

// A buffer holds up to 260 characters, and an append that does not fit leaves the text as it was
// instead of cutting it short. A truncated path could name a different file, so callers such as
// try_open_in_folder give up on false.
TEST(PathBuffer, RefusesWhatDoesNotFit) {
  PathBuffer p("abc");
  EXPECT_TRUE(p.append_separator());
  EXPECT_STREQ(p.c_str(), "abc/");
  EXPECT_TRUE(p.append_separator());
  EXPECT_STREQ(p.c_str(), "abc/");
  EXPECT_TRUE(p.append("d.e"));
  EXPECT_EQ(p.find_last_of("\\/", p.length()), 3);
  // The second argument limits the search to the first two characters of "abc/d.e", so the dot at
  // index 5 is not found.
  EXPECT_EQ(p.find_last_of(".", 2), -1);
  EXPECT_EQ(p.find("d."), 4);
  EXPECT_EQ(p.find("d.", 5), -1);
  p.erase(3);
  EXPECT_STREQ(p.c_str(), "abc");

  // One character too many: the buffer holds "abc", and 3 + 258 = 261 is past the limit of 260.
  const std::string long_text(258, 'x');
  EXPECT_TRUE(p.append("12345", 0));
  EXPECT_FALSE(p.append(long_text.c_str()));
  EXPECT_STREQ(p.c_str(), "abc");
  EXPECT_TRUE(p.assign(std::string(260, 'y').c_str()));
  EXPECT_EQ(p.length(), 260);
  EXPECT_FALSE(p.append("z"));
  EXPECT_FALSE(p.append_separator());
  EXPECT_EQ(p.length(), 260);
  PathBuffer empty;
  EXPECT_TRUE(empty.empty());
  // Adding a separator to an empty buffer succeeds without adding one, as a lone "/" would turn
  // "no folder" into the root. Callers therefore have to test for empty themselves, as
  // open_in_standard_places does with the user data folder.
  EXPECT_TRUE(empty.append_separator());
  EXPECT_TRUE(empty.empty());

  WidePathBuffer w;
  EXPECT_TRUE(w.resize(3, L'?'));
  EXPECT_EQ(std::wstring(w.c_str()), L"???");
  EXPECT_FALSE(w.resize(261, L'?'));
}

TEST(FileSystem, CreateDirectoriesForMakesOnlyTheFolders) {
  TempFolder dir;
  // Mixed separators split alike, and the "." part is kept in the path being built but is not
  // itself created.
  EXPECT_TRUE(create_directories_for((dir / "a/b\\c/./file.txt").c_str()));
  EXPECT_TRUE(fs::is_directory(dir / "a/b/c"));
  EXPECT_FALSE(fs::exists(dir / "a/b/c/file.txt"));
  EXPECT_TRUE(create_directories_for((dir / "a/b/c/file.txt").c_str())) << "existing folders";
  EXPECT_TRUE(create_directories_for("file-without-folder.txt"));
  write_bytes(dir / "plain", "x");
  // "plain" passes the existence check although it is a file; the failure comes one step later,
  // when mkdir cannot make "sub" inside it.
  EXPECT_FALSE(create_directories_for((dir / "plain/sub/f.txt").c_str()));
  // The folder part is just the server name, which is not something to create, so the call
  // succeeds without touching the disk.
  EXPECT_TRUE(create_directories_for("//server-only/file.txt"));
}

TEST(FileSystem, MoveAndCopyCreateFoldersAndRespectExistingFiles) {
  TempFolder dir;
  write_bytes(dir / "src.txt", "source");
  write_bytes(dir / "taken.txt", "taken");
  // Each route a move can take refuses a taken name: the no-replace rename, the hard link, and the
  // copy that creates its target exclusively.
  EXPECT_FALSE(move_file_making_dirs((dir / "src.txt").c_str(), (dir / "taken.txt").c_str()));
  EXPECT_EQ(read_bytes(dir / "taken.txt"), "taken");
  EXPECT_TRUE(
      move_file_making_dirs((dir / "src.txt").c_str(), (dir / "new/dir/moved.txt").c_str()));
  EXPECT_FALSE(path_exists((dir / "src.txt").c_str()));
  EXPECT_EQ(read_bytes(dir / "new/dir/moved.txt"), "source");

  const std::string moved = dir / "new/dir/moved.txt";
  // Exclusive creation fails here, and copy_file returns before its clean-up step. Were that
  // unlink reached, it would delete the file that was already there.
  EXPECT_FALSE(copy_file_making_dirs(moved.c_str(), (dir / "taken.txt").c_str(), false));
  EXPECT_EQ(read_bytes(dir / "taken.txt"), "taken");
  EXPECT_TRUE(copy_file_making_dirs(moved.c_str(), (dir / "taken.txt").c_str(), true));
  EXPECT_EQ(read_bytes(dir / "taken.txt"), "source");
  EXPECT_TRUE(copy_file_making_dirs(moved.c_str(), (dir / "other/copy.txt").c_str(), false));
  EXPECT_EQ(read_bytes(dir / "other/copy.txt"), "source");
  // The source and destination are compared by device and inode, not by spelling, so a link to the
  // same file is caught as well.
  EXPECT_FALSE(copy_file_making_dirs(moved.c_str(), moved.c_str(), true)) << "onto itself";
  EXPECT_EQ(read_bytes(moved), "source");

  EXPECT_TRUE(path_exists(dir.Path().c_str()));
  EXPECT_TRUE(delete_file(moved.c_str()));
  EXPECT_FALSE(delete_file(moved.c_str()));
  EXPECT_FALSE(delete_file(dir.Path().c_str())) << "folders are not files";
}

// A copy's source passes the one opener (a pipe nobody writes to is never
// waited on, a link is followed only to a regular file), and an overwritten
// destination that is a link of the player's to a file stays a link: the
// file it leads to is replaced in its own folder.
TEST(FileSystem, CopiesReadOnlyRegularFilesAndWriteThroughALinkToOne) {
  TempFolder dir;
  write_bytes(dir / "src.txt", "source");
  ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);
  // Reading /dev/zero never reaches an end, so copy_contents would not return by itself; such a
  // source has to be refused when it is opened.
  fs::create_symlink("/dev/zero", dir / "zero");
  fs::create_symlink(dir / "src.txt", dir / "link-to-src");
  const struct {
    const char* source;
    bool copies;
  } sources[] = {{"src.txt", true}, {"link-to-src", true}, {"pipe", false}, {"zero", false}};
  for (const auto& c : sources) {
    SCOPED_TRACE(c.source);
    const std::string copy = dir / (std::string("copies/") + c.source);
    EXPECT_EQ(copy_file_making_dirs((dir / c.source).c_str(), copy.c_str(), false), c.copies);
    EXPECT_EQ(fs::exists(copy), c.copies);
  }
  fs::create_directories(dir / "dotfiles");
  write_bytes(dir / "dotfiles/own.txt", "old");
  fs::create_symlink(dir / "dotfiles/own.txt", dir / "own.txt");
  EXPECT_TRUE(copy_file_making_dirs((dir / "src.txt").c_str(), (dir / "own.txt").c_str(), true));
  EXPECT_TRUE(fs::is_symlink(dir / "own.txt"));
  EXPECT_EQ(read_bytes(dir / "dotfiles/own.txt"), "source");
  // The overwriting copy is built in a new file next to the real target and renamed over it, so a
  // count of 2 would mean that file had stayed behind.
  int files = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(dir / "dotfiles")) ++files;
  EXPECT_EQ(files, 1) << "no temporary copy is left beside it";
  // A link to anything else is never written through.
  EXPECT_FALSE(copy_file_making_dirs((dir / "src.txt").c_str(), (dir / "zero").c_str(), true));
  EXPECT_TRUE(fs::is_symlink(dir / "zero"));
  EXPECT_TRUE(fs::is_fifo(dir / "pipe"));
}

TEST(FileSystem, FailedOverwritingCopyKeepsTheLastGoodCopy) {
  TempFolder dir;
  // Larger than the 65536-byte copy buffer, so the copy needs several writes: the first fills the
  // allowed size and a later one fails, leaving a partial temporary file to clean up.
  write_bytes(dir / "big.bin", std::string(200000, 'b'));
  write_bytes(dir / "kept.txt", "last good copy");
  // Files may not grow past 64 KB for a moment: the copy fails half-way.
  rlimit old_limit{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old_limit), 0);
  rlimit small = old_limit;
  // Only the soft limit is lowered; the hard limit stays, so the process may raise the soft one
  // again without privileges.
  small.rlim_cur = 65536;
  // Going past the size limit raises SIGXFSZ, which by default ends the process. With the signal
  // ignored, write returns an error instead and copy_file can take its failure path.
  void (*old_handler)(int) = std::signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  const bool copied =
      copy_file_making_dirs((dir / "big.bin").c_str(), (dir / "kept.txt").c_str(), true);
  ::setrlimit(RLIMIT_FSIZE, &old_limit);
  std::signal(SIGXFSZ, old_handler);
  // Checked only now, with the limit and the handler restored. A fatal assertion placed between
  // the two setrlimit calls would return early and leave the limit on the tests that follow.
  EXPECT_FALSE(copied);
  EXPECT_EQ(read_bytes(dir / "kept.txt"), "last good copy");
  int files = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(dir.Path())) ++files;
  EXPECT_EQ(files, 2) << "no partial copy is left behind";
}

TEST(FileSystem, RemoveDirectoryTreeKeepsWhatLinksPointTo) {
  TempFolder dir;
  const std::string tree = dir / "tree";
  fs::create_directories(tree + "/sub/deeper");
  fs::create_directories(dir / "outside");
  write_bytes(dir / "outside/keep.txt", "keep");
  write_bytes(tree + "/ro.txt", "r");
  write_bytes(tree + "/sub/deeper/f.txt", "f");
  ::chmod((tree + "/ro.txt").c_str(), 0444);
  ::chmod((tree + "/sub/deeper").c_str(), 0555);
  // Entries are examined with lstat, so a link to a folder counts as a link and is unlinked.
  // Following it would empty "outside".
  fs::create_directory_symlink(dir / "outside", tree + "/sub/link-to-folder");
  fs::create_symlink(dir / "outside/keep.txt", tree + "/link-to-file");
  fs::create_symlink(dir / "missing", tree + "/dangling");

  // The trailing separator is dropped before the folder is examined; with it, lstat would look
  // through a link at the folder behind it. "deeper" has no write permission, so it must be made
  // writable before its file can be removed.
  EXPECT_TRUE(remove_directory_tree((tree + "/").c_str()));
  EXPECT_FALSE(fs::exists(tree));
  EXPECT_EQ(read_bytes(dir / "outside/keep.txt"), "keep");

  EXPECT_FALSE(remove_directory_tree(""));
  EXPECT_FALSE(remove_directory_tree(tree.c_str()));
  fs::create_directory_symlink(dir / "outside", dir / "top-link");
  EXPECT_FALSE(remove_directory_tree((dir / "top-link").c_str()));
  EXPECT_TRUE(fs::exists(dir / "outside/keep.txt"));
}

TEST(OpenInStandardPlaces, KeepsThePreviousFile) {
  TempFolder dir;
  const std::string path = dir / "x.log";
  // Each pass closes its file by leaving the scope. The second pass moves "first" to x.prev.log;
  // the third deletes that copy and moves "second" there, so just one earlier run is kept.
  for (const char* text : {"first", "second", "third"}) {
    File f;
    ASSERT_TRUE(open_in_standard_places(f, path.c_str(), om::out | om::trunc));
    f.write(text, static_cast<std::int32_t>(std::strlen(text)));
  }
  EXPECT_EQ(read_bytes(dir / "x.log"), "third");
  EXPECT_EQ(read_bytes(dir / "x.prev.log"), "second");

  File f;
  // Writing alone is enough to set the existing file aside, with or without truncation, so
  // appending finds no old text to add to.
  ASSERT_TRUE(open_in_standard_places(f, path.c_str(), om::out | om::app));
  f.write("+", 1);
  f.close();
  EXPECT_EQ(read_bytes(dir / "x.log"), "+") << "appending starts a new file too";
  EXPECT_EQ(read_bytes(dir / "x.prev.log"), "third");

  File g;
  ASSERT_TRUE(open_in_standard_places(g, path.c_str(), om::in));
  EXPECT_EQ(read_bytes(dir / "x.prev.log"), "third") << "reading keeps everything";
  EXPECT_FALSE(open_in_standard_places(g, path.c_str(), om::in)) << "already open";
}

// The log as a link of the player's to a file elsewhere: written through,
// the link kept; the previous one is kept as a copy beside the link.
TEST(OpenInStandardPlaces, ALinkToThePlayersFileIsWrittenThroughAndKept) {
  TempFolder dir;
  fs::create_directories(dir / "dotfiles");
  write_bytes(dir / "dotfiles/x.log", "earlier");
  fs::create_symlink(dir / "dotfiles/x.log", dir / "x.log");
  File f;
  ASSERT_TRUE(open_in_standard_places(f, (dir / "x.log").c_str(), om::out | om::trunc));
  f.write("now", 3);
  f.close();
  EXPECT_TRUE(fs::is_symlink(dir / "x.log"));
  EXPECT_EQ(read_bytes(dir / "dotfiles/x.log"), "now");
  // The previous text is copied here rather than moved: a rename of x.log would move the link
  // itself and take it away from the log's name.
  EXPECT_EQ(read_bytes(dir / "x.prev.log"), "earlier");
  EXPECT_FALSE(fs::is_symlink(dir / "x.prev.log"));
}

// The log and its previous copy, each the program's own file, a link of the
// player's to a file elsewhere, or something else: a link stays a link and
// the file it leads to is replaced whole (a second name the player gave it
// keeps what it held: never emptied nor written through), what the program
// did not make is left as it is, and what a keeping cut short left beside
// either is swept.
TEST(OpenInStandardPlaces, TheLogAndItsPreviousCopyKeepThePlayersLinks) {
  // What stands at a name before the call: nothing, a regular file, a link to a file in
  // "dotfiles", a folder with something in it, or a link whose target does not exist.
  enum Stands { none, own, link, folder, nowhere };
  struct Case {
    Stands log;
    Stands prev;
    const char* what;
  } cases[] = {
      {own, none, "a log, no previous one"},
      {own, own, "both the program's"},
      {link, none, "the log a link"},
      {link, own, "the log a link, the previous one the program's"},
      {own, link, "the previous one a link"},
      {link, link, "both links"},
      {own, folder, "a folder at the previous one's name"},
      {link, nowhere, "a link leading nowhere at the previous one's name"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder dir;
    const fs::path dotfiles = dir / "dotfiles";
    fs::create_directories(dotfiles);
    const auto lay = [&](Stands stands, const char* name, const char* bytes) {
      const fs::path at = dir / name;
      switch (stands) {
        case none:
          break;
        case own:
          write_bytes(at, bytes);
          break;
        case link:
          // The hard link made below shares this file's inode. Writing in place would change both
          // names, whereas renaming a new file over this one leaves the old bytes under ".mine",
          // which is how the test tells the two apart.
          write_bytes(dotfiles / name, bytes);
          ::chmod((dotfiles / name).c_str(), 0600);
          // The player's second name for it.
          fs::create_hard_link(dotfiles / name, dotfiles / (std::string(name) + ".mine"));
          fs::create_symlink(dotfiles / name, at);
          // Imitates a replacement that was interrupted, using the mark that RemoveLeftoversOf
          // looks for, so the next opening has something to sweep.
          write_bytes(dotfiles / (std::string(name) + platform::kTemporaryMark + "k1LLed"), "cut");
          break;
        case folder:
          fs::create_directories(at / "inside");
          break;
        case nowhere:
          fs::create_symlink(dotfiles / "missing", at);
          break;
      }
    };
    lay(c.log, "x.log", "earlier");
    lay(c.prev, "x.prev.log", "before that");
    File f;
    ASSERT_TRUE(open_in_standard_places(f, (dir / "x.log").c_str(), om::out | om::trunc));
    f.write("now", 3);
    f.close();
    // The log holds this run's, its previous copy the last run's.
    const fs::path log_file = c.log == link ? dotfiles / "x.log" : fs::path(dir / "x.log");
    EXPECT_EQ(read_bytes(log_file), "now");
    EXPECT_EQ(fs::is_symlink(dir / "x.log"), c.log == link);
    if (c.prev == none || c.prev == own || c.prev == link) {
      const fs::path kept = c.prev == link ? dotfiles / "x.prev.log" : fs::path(dir / "x.prev.log");
      EXPECT_EQ(read_bytes(kept), "earlier");
      EXPECT_EQ(fs::is_symlink(dir / "x.prev.log"), c.prev == link);
    } else {
      // With a folder or a dead link at the backup name, keeping is skipped altogether: the log is
      // still rewritten, its earlier text is not saved, and the dead link's target is not created.
      EXPECT_EQ(fs::is_directory(fs::symlink_status(dir / "x.prev.log")), c.prev == folder);
      EXPECT_EQ(fs::is_symlink(dir / "x.prev.log"), c.prev == nowhere);
      EXPECT_FALSE(fs::exists(dotfiles / "missing"));
    }
    for (const auto& [stands, name, bytes] :
         {std::tuple{c.log, "x.log", "earlier"}, std::tuple{c.prev, "x.prev.log", "before that"}}) {
      if (stands != link) continue;
      EXPECT_EQ(read_bytes(dotfiles / (std::string(name) + ".mine")), bytes) << name;
      // The replacement is a new file, so the mode 0600 has to be carried over to it; otherwise a
      // private file could become readable to others.
      EXPECT_EQ(fs::status(dotfiles / name).permissions() & fs::perms::all,
                fs::perms::owner_read | fs::perms::owner_write)
          << name;
    }
    for (const auto& entry : fs::directory_iterator(dotfiles))
      EXPECT_EQ(entry.path().filename().string().find(platform::kTemporaryMark), std::string::npos)
          << entry.path();
  }
}

TEST(OpenInStandardPlaces, FallsBackToNumberedNamesInTheSameFolder) {
  TempFolder dir;
  // Names that cannot be created: links into a folder that does not exist.
  fs::create_symlink(dir / "nowhere/x", dir / "x.log");
  // Both the plain name and number 1 count as taken, so the first name that can be opened is
  // x_2.log. The retry message is logged from the second number on, hence exactly one message.
  fs::create_symlink(dir / "nowhere/x1", dir / "x_1.log");
  CaptureSink sink;
  File f;
  ASSERT_TRUE(open_in_standard_places(f, (dir / "x.log").c_str(), om::out));
  f.write("n", 1);
  f.close();
  EXPECT_EQ(read_bytes(dir / "x_2.log"), "n");
  // Setting a file aside belongs to the branch that a taken plain name skips, so no backup
  // appears.
  EXPECT_FALSE(fs::exists(dir / "x.prev.log"));
  int retries = 0;
  for (const CapturedEntry& e : sink.entries) {
    if (e.text == "can't create unique file, trying again\n") {
      ++retries;
      EXPECT_EQ(e.channel, "");
      EXPECT_EQ(e.level, log_information);
    }
  }
  EXPECT_EQ(retries, 1);
}

// Records the paths it is asked to open; opens only below `accepted`.
class RecordingFile : public AbstractFile {
 public:
  std::int32_t size() override { return 0; }
  bool flush() override { return true; }
  std::int32_t read(void*, std::int32_t) override { return 0; }
  std::int32_t write(const void*, std::int32_t n) override { return n; }
  std::int32_t seek(std::int32_t, int) override { return 0; }
  ErrorInfo* error_info() override { return nullptr; }
  std::vector<std::string> tried;
  std::string accepted;

 protected:
  // The path is recorded before the decision, so refused attempts are listed too. Searching
  // backwards from position 0 can match only at the start, which makes this a prefix test; an
  // empty prefix refuses everything.
  bool do_open(const char* path, int) override {
    tried.push_back(path);
    return !accepted.empty() && tried.back().rfind(accepted, 0) == 0;
  }
  bool do_close() override { return true; }
};

// A file to be written in a folder that cannot take it is opened nowhere
// else (its caller decides): not beside the program.
TEST(OpenInStandardPlaces, NumberedNamesEndAt2tAndNoOtherFolderIsTried) {
  PathBuffer module;
  ASSERT_GT(module_path(module), 0);
  const std::string program = module.c_str();
  const std::string beside = program.substr(0, program.find_last_of('/') + 1);
  RecordingFile f;
  // Makes a fallback visible: if the program's folder were tried, the opening would succeed there
  // and the expectation below would fail.
  f.accepted = beside;
  CaptureSink sink;
  EXPECT_FALSE(open_in_standard_places(f, "/nonexistent-folder-for-test/probe.log", om::out));
  // The plain name plus numbers 1 to 101. Index 0 is the plain name, so each later index equals
  // its number, written in base 36: 10 is "a", 36 is "10", and 101 = 2 * 36 + 29 is "2t".
  ASSERT_EQ(f.tried.size(), 102u);
  struct {
    std::size_t index;
    std::string path;
  } const expected[] = {
      {0, "/nonexistent-folder-for-test/probe.log"},
      {1, "/nonexistent-folder-for-test/probe_1.log"},
      {10, "/nonexistent-folder-for-test/probe_a.log"},
      {36, "/nonexistent-folder-for-test/probe_10.log"},
      {101, "/nonexistent-folder-for-test/probe_2t.log"},
  };
  for (const auto& e : expected) EXPECT_EQ(f.tried[e.index], e.path);
  int retries = 0;
  for (const CapturedEntry& e : sink.entries)
    retries += e.text == "can't create unique file, trying again\n";
  // Numbers 2 to 101 each log a message before their attempt; number 1 does not.
  EXPECT_EQ(retries, 100);
}

TEST(OpenInStandardPlaces, ReadingNeverFallsBack) {
  TempFolder dir;
  CaptureSink sink;
  File f;
  EXPECT_FALSE(open_in_standard_places(f, (dir / "missing.ini").c_str(), om::in));
  // A failed opening logs one warning, so the entry count stands for the number of attempts. The
  // check is fatal because the next line reads the first entry.
  ASSERT_EQ(sink.entries.size(), 1u) << "one place tried, no numbered names";
  EXPECT_EQ(sink.entries[0].level, log_warning);

  sink.entries.clear();
  // A bare name is looked for beside the program, and reading stops there instead of going on to
  // the user data, temporary and current folders.
  EXPECT_FALSE(open_in_standard_places(f, "surely-not-beside-the-program.ini", om::in));
  EXPECT_EQ(sink.entries.size(), 1u);
}

TEST(FileSystem, FoldersOfThePlatform) {
  PathBuffer module;
  EXPECT_GT(module_path(module), 0);
  EXPECT_TRUE(fs::exists(module.c_str()));
  PathBuffer temp;
  EXPECT_GT(temp_folder(temp), 0);
  EXPECT_EQ(temp.c_str()[temp.length() - 1], '/');
  // Any identifier other than the two application-data ones gives an empty buffer.
  EXPECT_TRUE(special_folder_path(5).empty());
  const char* data = std::getenv("XDG_DATA_HOME");
  // Compared only when the variable holds an absolute path, since the XDG convention has relative
  // values ignored.
  if (data && *data == '/') {
    EXPECT_STREQ(app_data_folder().c_str(), data);
  }
}

}  // namespace
}  // namespace orvan
