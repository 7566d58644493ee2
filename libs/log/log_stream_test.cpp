/*
 * Drives log streams into files of a temporary folder and compares the exact bytes, covering
 * prefixes, indents, line ends, lazy opening, the previous log and several threads. Entries are
 * opened either by hand, with a Sentry followed by begin_entry, or through a LogChannel, which
 * also asks the settings. A file is read back once an inner block has closed the stream or a flush
 * has pushed the text out.
 */
#include "libs/log/log_stream.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "libs/log/log_library.h"
#include "libs/log/log_test_support.h"

namespace orvan {
namespace {

using log_testing::read_bytes;
using log_testing::TempFolder;

// The settings are shared by the whole program, so limits set by one test must not reach the next.
class LogStreamTest : public testing::Test {
 protected:
  void SetUp() override { log_testing::fresh_settings(); }
  void TearDown() override { LogSettingsRegistry::instance().reset(); }

  // Opens an entry on the stream as a channel of that name would.
  static void entry(LogStream& stream, const char* name, int level, const std::string& text) {
    // The sentry must come first: begin_entry changes the buffer's state without locking, and the
    // lock has to last until the flush.
    LogStream::Sentry sentry(stream);
    stream.rdbuf()->begin_entry(name, level, 0);
    stream << text << std::flush;
  }
  TempFolder folder;
};

TEST_F(LogStreamTest, PrefixesAndIndentation) {
  const std::string path = folder / "golden.log";
  {
    LogStream stream(path.c_str(), std::ios_base::trunc);
    entry(stream, "exception", log_error,
          "orvan::Exception\n    src/a.cpp(12) : orvan::f : \n    boom\n");
    entry(stream, "", log_error, "plain\n");
    entry(stream, "orvan.io", log_warning, "w\n");
    entry(stream, "orvan.io", log_information, "i\nj\n");
    entry(stream, nullptr, log_error, "no name\n");
    // Leaves the 15 characters of "[ScreenSystem] " as the indent for the bare text that follows:
    // "first" gets it, the "\n" after it only closes the line, and "second" and "third" get it
    // again.
    entry(stream, "ScreenSystem", log_information, "two parts\n");
    // Text outside any entry is indented by the last prefix after a line break.
    stream << "first" << std::flush << "\nsecond\n" << std::flush << "third\n" << std::flush;
    // The opened path comes from the kernel with links resolved, so the expected one has to be
    // made canonical too.
    EXPECT_EQ(stream.rdbuf()->opened_path(), std::filesystem::canonical(path).string());
  }
  const std::string spaces19(19, ' ');
  EXPECT_EQ(read_bytes(path), "[exception] error: orvan::Exception\n" + spaces19 +
                                  "    src/a.cpp(12) : orvan::f : \n" + spaces19 +
                                  "    boom\n"
                                  "[] error: plain\n"
                                  "[orvan.io] warning: w\n"
                                  "[orvan.io] i\n"
                                  "           j\n"
                                  "error: no name\n"
                                  "[ScreenSystem] two parts\n"
                                  "               first\n"
                                  "               second\n"
                                  "               third\n");
}

// Entries whose text has no line end of its own, of one channel or of
// two, flushed or not: each still starts a line.
TEST_F(LogStreamTest, AnEntryWithoutALineEndStillEndsItsLine) {
  const std::string path = folder / "ends.log";
  {
    LogStream stream(path.c_str(), std::ios_base::trunc);
    // Neither text is flushed here, so the second begin_entry finds the first one pending without
    // a line end and adds it.
    for (const char* text : {"better_sword in progress", "first_bouquets in progress"}) {
      LogStream::Sentry sentry(stream);
      stream.rdbuf()->begin_entry("", log_information, 0);
      stream << text;
    }
    // Flushed, but still without a line end: now nothing is pending, and the next entry learns
    // from line_open_ that it must close the line.
    entry(stream, "", log_information, "flushed");
    entry(stream, "orvan.io", log_warning, "other channel");
    entry(stream, "", log_information, "last\n");
  }
  EXPECT_EQ(read_bytes(path),
            "[] better_sword in progress\n"
            "[] first_bouquets in progress\n"
            "[] flushed\n"
            "[orvan.io] warning: other channel\n"
            "[] last\n");
}

TEST_F(LogStreamTest, LongEntriesFlushEarlyAndKeepTheirIndentation) {
  const std::string path = folder / "long.log";
  std::string text;
  for (int i = 0; i < 800; ++i) text += "line " + std::to_string(i) + "\n";
  {
    LogStream stream(path.c_str(), std::ios_base::trunc);
    entry(stream, "x", log_warning, text);
  }
  std::string expected = "[x] warning: ";
  for (int i = 0; i < 800; ++i)
    expected += (i ? std::string(13, ' ') : "") + "line " + std::to_string(i) + "\n";
  EXPECT_EQ(read_bytes(path), expected);
}

TEST_F(LogStreamTest, ChannelsOnAnExplicitStream) {
  const std::string path = folder / "channels.log";
  LogStream stream(path.c_str(), std::ios_base::trunc);
  LogChannel errors(&stream, 1);
  LogChannel information(&stream, 4, 2);
  errors.open_entry() << "value " << 42 << std::endl;
  // A threshold of 1 refuses the channel's default value 2 but lets the explicit 1 below through.
  // Channels on a stream go by the "*" record.
  LogSettingsRegistry::instance().defaults().threshold[log_information] = 1;
  LogEntry off = information.open_entry();  // default value 2 is above 1
  EXPECT_TRUE(off.is_null());
  off << "dropped" << 1.5 << std::endl;
  information.open_entry(1) << "shown" << std::endl;
  EXPECT_EQ(read_bytes(path), "error: value 42\nshown\n");
}

TEST_F(LogStreamTest, FileOpensAtTheFirstFlushWithText) {
  const std::string path = folder / "lazy.log";
  // Had the constructor or the empty flush opened the file, this text would no longer be there.
  log_testing::write_bytes(path, "previous run\n");
  LogStream stream(path.c_str(), std::ios_base::trunc);
  EXPECT_EQ(stream.rdbuf()->open_mode(), open_mode::out | open_mode::trunc);
  stream << std::flush;
  EXPECT_FALSE(stream.rdbuf()->is_open());
  EXPECT_EQ(read_bytes(path), "previous run\n");
  entry(stream, "x", log_information, "now\n");
  EXPECT_TRUE(stream.rdbuf()->is_open());
  EXPECT_EQ(read_bytes(path), "[x] now\n");
  EXPECT_EQ(read_bytes(folder / "lazy.prev.log"), "previous run\n");
}

// What stands at the previous log's name and is not the program's is kept,
// and the new log says so first; a file or a player's link to one is not
// mentioned.
TEST_F(LogStreamTest, APreviousLogThatIsNotAFileIsKeptAndSaid) {
  namespace fs = std::filesystem;
  struct Case {
    const char* name;
    std::function<void(const fs::path&)> lay;
    const char* said;  // empty: nothing said
  };
  const Case cases[] = {
      {"folder", [](const fs::path& at) { fs::create_directory(at); }, "is a folder"},
      {"dangling link", [](const fs::path& at) { fs::create_symlink("gone.log", at); }, "is a link"},
      {"pipe", [](const fs::path& at) { ::mkfifo(at.c_str(), 0600); }, "is a pipe"},
      {"file", [](const fs::path& at) { log_testing::write_bytes(at.string(), "older\n"); }, ""},
      {"link to a file",
       [](const fs::path& at) {
         log_testing::write_bytes((at.parent_path() / "kept.txt").string(), "older\n");
         fs::create_symlink("kept.txt", at);
       },
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case needs its own folder, as the backup left by the last one would stand in the way.
    TempFolder here;
    const fs::path path = here / "run.log";
    const fs::path backup = here / "run.prev.log";
    log_testing::write_bytes(path.string(), "previous run\n");
    c.lay(backup);
    {
      LogStream stream(path.c_str(), std::ios_base::trunc);
      entry(stream, "x", log_information, "now\n");
    }
    const std::string log = read_bytes(path.string());
    if (*c.said != 0) {
      // rfind with position 0 matches only at the very start, so the notice has to come before the
      // first entry.
      EXPECT_EQ(log.rfind("log: the previous log is not kept: \"run.prev.log\" there " +
                              std::string(c.said), 0),
                0u)
          << log;
      EXPECT_NE(log.find("[x] now\n"), std::string::npos) << log;
      // Left as it stood.
      EXPECT_FALSE(fs::is_regular_file(fs::symlink_status(backup)));
    } else {
      EXPECT_EQ(log, "[x] now\n");
      EXPECT_EQ(read_bytes(backup.string()), "previous run\n");
    }
  }
}

// Without a name the open mode is 0, so overflow turns away the first character and the stream
// goes bad; no buffer is made and no file opened.
TEST_F(LogStreamTest, StreamWithoutFileWritesNothing) {
  LogStream stream;
  LogChannel channel(&stream, 4);
  channel.open_entry() << "nowhere" << std::endl;
  EXPECT_TRUE(stream.rdbuf()->file_name().empty());
  EXPECT_TRUE(stream.rdbuf()->opened_path().empty());
  EXPECT_TRUE(stream.bad());
}

TEST_F(LogStreamTest, ThreadsWriteOnlyWholeEntries) {
  const std::string path = folder / "threads.log";
  constexpr int threads = 8;
  constexpr int entries = 1000;
  {
    LogStream stream(path.c_str(), std::ios_base::trunc);
    LogChannel channel(&stream, 2);
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
      workers.emplace_back([&channel, t] {
        for (int i = 0; i < entries; ++i) {
          // The entry holds the buffer's lock until it is destroyed at the end of each round, so
          // its three lines stay together while whole entries of different threads may alternate.
          LogEntry entry = channel.open_entry();
          entry << "begin " << t << ' ' << i << '\n';
          entry << "middle " << t << ' ' << i << '\n';
          entry << "end " << t << ' ' << i << std::endl;
        }
      });
    }
    // Joining has to happen inside the block, because the threads use the channel and the stream,
    // which are destroyed at its end.
    for (std::thread& w : workers) w.join();
  }
  std::istringstream in(read_bytes(path));
  std::string line;
  std::map<int, int> next;  // per thread, the next entry expected
  int whole = 0;
  const std::string indent(9, ' ');  // "warning: "
  while (std::getline(in, line)) {
    int t = -1, i = -1;
    ASSERT_EQ(std::sscanf(line.c_str(), "warning: begin %d %d", &t, &i), 2) << line;
    // Threads may mix in any order, but the numbers of each one have to rise by one from 0.
    ASSERT_EQ(i, next[t]) << "thread " << t;
    std::string middle, end;
    ASSERT_TRUE(std::getline(in, middle));
    ASSERT_TRUE(std::getline(in, end));
    const std::string suffix = std::to_string(t) + " " + std::to_string(i);
    ASSERT_EQ(middle, indent + "middle " + suffix);
    ASSERT_EQ(end, indent + "end " + suffix);
    ++next[t];
    ++whole;
  }
  // Catches entries missing at the end of a thread's run, which the checks on each line cannot
  // notice: 8 * 1000 = 8000.
  EXPECT_EQ(whole, threads * entries);
}

}  // namespace
}  // namespace orvan
