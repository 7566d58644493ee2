// The main log, the settings file and crash capture, each run in a fresh
// child process (the program is started again for the test), since the log
// file and the settings are made once per run.
#include "libs/log/main_log.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "libs/core/exception.h"
#include "libs/io/io_log.h"
#include "libs/log/error_report.h"
#include "libs/log/log_test_support.h"
#include "platform/debugger.h"
#include "platform/message_box.h"
#include "platform/testing/scoped_env.h"
#include "platform/user_folders.h"
#include "platform/warning.h"

namespace orvan {
namespace {

using log_testing::read_bytes;
using log_testing::write_bytes;

// In the parent this is set only around a death test. The program started again inherits it, so
// its mere presence tells the child apart.
constexpr const char* child_variable = "ORVAN_LOG_TEST_CHILD";
constexpr const char* folder_variable = "ORVAN_LOG_TEST_FOLDER";

// A channel outside "orvan.io" with a section name of its own, for the settings row that addresses
// "[ScreenSystem]".
constinit LogChannel screen_channel("ScreenSystem", 4);

bool in_child() { return std::getenv(child_variable) != nullptr; }

// Code 0 is reached only when the body returns. A body that calls std::exit itself ends with its
// own code, which is how the error box tests hand back an answer.
[[noreturn]] void run_and_exit(const std::function<void()>& body) {
  body();
  std::exit(0);
}

// Runs the statements in a fresh run of this program, which must exit with `code`.
#define IN_CHILD_EXITING(code, ...)                                                       \
  do {                                                                                    \
    ::platform::test_support::ScopedEnv child(child_variable, "1");                       \
    EXPECT_EXIT(run_and_exit(([&] { __VA_ARGS__; })), testing::ExitedWithCode(code), ""); \
  } while (0)
// Variadic because the preprocessor splits at commas inside braces, as in the SourceLocation
// initialiser of one of the bodies.
#define IN_CHILD(...) IN_CHILD_EXITING(0, __VA_ARGS__)

// Holds the paths of the log, the previous log and the settings file beside the program. All tests
// of the fixture use these same files, so each begins and ends by removing them, and two runs at
// once in one folder would disturb each other.
class MainLogTest : public testing::Test {
 protected:
  void SetUp() override {
    // The default style only forks, and the child would then inherit any log stream and settings
    // state the parent already has. This style starts the program anew and runs the one test again
    // up to its death statement.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child runs SetUp too. Removing the files there would take away the settings the parent
    // has just written for it, or the log that a second run must find as the previous one.
    if (!in_child()) remove_files();
  }
  void TearDown() override {
    if (!in_child()) remove_files();
  }
  void remove_files() {
    // With an error code nothing is thrown; a file that is not there is the usual case.
    std::error_code ec;
    for (const std::string& p : {log_path, prev_path, settings_path})
      std::filesystem::remove(p, ec);
  }
  // Must stay the first member: the paths below are initialised from it in the order of
  // declaration.
  const std::string folder = platform::ProgramFolder();
  const std::string log_path = folder + "/" + log_file_name(".log");
  // ".prev" stands before the extension, so a program "game" gives "game.prev.log".
  const std::string prev_path = folder + "/" + log_base_name(platform::ProgramPath()) + ".prev.log";
  const std::string settings_path = folder + "/" + log_file_name(".log.ini");
};

// The folder is cut off before the last dot is looked for, so the dot in "a.b" does not count and
// "game.bin" gives "game". A path ending in a slash leaves no name and falls back to "_orvan".
TEST(LogFileNames, ProgramNameRule) {
  EXPECT_EQ(log_base_name("install/games/velmora"), "velmora");
  EXPECT_EQ(log_base_name("C:\\Games\\Velmora.exe"), "Velmora");
  EXPECT_EQ(log_base_name("/opt/a.b/game.bin"), "game");
  EXPECT_EQ(log_base_name("/opt/game/"), "_orvan");
  EXPECT_EQ(log_base_name(""), "_orvan");
  EXPECT_EQ(log_file_name(".log.ini"), log_base_name(platform::ProgramPath()) + ".log.ini");
}

TEST_F(MainLogTest, FirstEntryCreatesTheLogAndKeepsThePreviousRun) {
  IN_CHILD(default_information_channel.open_entry() << "run one" << std::endl);
  // The child of the second run goes through this body from the start and passes over the first
  // death test, so checks between two runs belong to the parent alone.
  if (!in_child()) {
    EXPECT_EQ(read_bytes(log_path), "[] run one\n");
    EXPECT_FALSE(std::filesystem::exists(prev_path));
  }
  // The first run's file is still there, and this run must set it aside before it starts its own
  // log.
  IN_CHILD(default_information_channel.open_entry() << "run two" << std::endl);
  EXPECT_EQ(read_bytes(log_path), "[] run two\n");
  EXPECT_EQ(read_bytes(prev_path), "[] run one\n");
}

TEST_F(MainLogTest, WithItsFolderSetTheLogIsWrittenThereAndNotBesideTheProgram) {
  log_testing::TempFolder folder_of_parent;
  std::optional<::platform::test_support::ScopedEnv> folder_known;
  // The child makes a TempFolder of its own as well, but only the parent publishes a path. Both
  // sides then build the same one from the environment, which is why this must come before the
  // variable is read.
  if (!in_child()) folder_known.emplace(folder_variable, folder_of_parent.Path());
  // A folder that does not exist yet.
  const std::string player = std::string(std::getenv(folder_variable)) + "/player/game";
  // The folder has to be set before the first entry, since the stream takes its path once, when it
  // is built. The missing "player/game" is created at that moment.
  IN_CHILD({
    set_main_log_folder(player);
    default_information_channel.open_entry() << "in the player's folder" << std::endl;
  });
  EXPECT_EQ(read_bytes(player + "/" + log_file_name(".log")), "[] in the player's folder\n");
  EXPECT_FALSE(std::filesystem::exists(log_path));
}

// Once sent there, the platform's warnings and debug text are written into
// the main log, not on stderr.
TEST_F(MainLogTest, PlatformWarningsAndDebugTextGoIntoTheLog) {
  ::platform::test_support::ScopedEnv not_asked("VELMORA_DEBUG_OUTPUT", nullptr);
  {
    ::platform::test_support::ScopedEnv child(child_variable, "1");
    // The pattern "^$" demands an empty stderr, so a warning that went there as well as into the
    // log would fail the test.
    EXPECT_EXIT(
        run_and_exit([] {
          install_main_log();
          send_platform_output_to_main_log();
          ::platform::Warn("the 3-D device draws clamped");
          ::platform::OutputDebugText("\r\nWindow is 800 x 600\r\nDisplay is 800 x 600\r\n\r\n");
        }),
        testing::ExitedWithCode(0), "^$");
  }
  // The carriage returns and the blank lines around the debug text are dropped. The newline left
  // in the middle makes one entry of two lines, the second indented by the 8 characters of
  // "[debug] ".
  EXPECT_EQ(read_bytes(log_path),
            "[platform] warning: the 3-D device draws clamped\n"
            "[debug] Window is 800 x 600\n"
            "        Display is 800 x 600\n");
}

TEST_F(MainLogTest, FailureReportIsOneExceptionEntry) {
  IN_CHILD({
    const SourceLocation at{"src/allocator.cpp", 25, "orvan::Allocator::allocate"};
    report_failure(at, Exception("Allocator: Memory allocation failed."));
    default_error_channel.open_entry() << "after" << std::endl;
  });
  // The width of "[exception] error: ", 19 characters, by which the further lines of the entry are
  // indented. The four spaces more in the expected text belong to the report itself.
  const std::string indent(19, ' ');
  EXPECT_EQ(read_bytes(log_path),
            "[exception] error: orvan::Exception\n" + indent +
                "    src/allocator.cpp(25) : orvan::Allocator::allocate : \n" + indent +
                "    Allocator: Memory allocation failed.\n"
                "[] error: after\n");
}

// Each mark is unique and names channel, kind and value, so that a missing one shows exactly which
// entry was silenced: "io-w1" is the io warning of value 1.
void log_on_every_channel() {
  exception_channel.open_entry() << "mark-exception" << std::endl;
  io_error_channel.open_entry(0) << "mark-io-e0" << std::endl;
  io_warning_channel.open_entry(0) << "mark-io-w0" << std::endl;
  io_warning_channel.open_entry(1) << "mark-io-w1" << std::endl;
  io_information_channel.open_entry(0) << "mark-io-i0" << std::endl;
  io_information_channel.open_entry(3) << "mark-io-i3" << std::endl;
  io_information_channel.open_entry(5) << "mark-io-i5" << std::endl;
  default_warning_channel.open_entry() << "mark-un-w0" << std::endl;
  default_information_channel.open_entry() << "mark-un-i0" << std::endl;
  screen_channel.open_entry() << "mark-screen-i0" << std::endl;
}

// Collects what follows "mark-" up to the end of the line. For a last line without a newline the
// length becomes huge and substr stops at the end of the text. Order and repeats are lost in the
// set.
std::set<std::string> marks_in(const std::string& text) {
  std::set<std::string> marks;
  for (std::size_t at = text.find("mark-"); at != std::string::npos;
       at = text.find("mark-", at + 1))
    marks.insert(text.substr(at + 5, text.find('\n', at) - at - 5));
  return marks;
}

TEST_F(MainLogTest, SettingsFileDecidesWhichChannelsWrite) {
  const std::set<std::string> all = {"exception", "io-e0", "io-w0", "io-w1", "io-i0",
                                     "io-i3",     "io-i5", "un-w0", "un-i0", "screen-i0"};
  struct Row {
    const char* settings;  // null: no settings file
    // The marks expected to be missing from the log; all others must be there.
    std::set<std::string> silent;
  };
  // In the third row "[orvan.io] warning = 0" silences io-w1 but leaves io-w0, and un-w0 is
  // untouched because it belongs to another channel. The last row shows that a setting before an
  // unterminated section still counts.
  const std::vector<Row> rows = {
      {nullptr, {}},
      {"[*]\ninformation -*\n", {"io-i0", "io-i3", "io-i5", "un-i0", "screen-i0"}},
      {"[*] information = -*\n[orvan.io] warning = 0\n",
       {"io-w1", "io-i0", "io-i3", "io-i5", "un-i0", "screen-i0"}},
      {"[orvan.io] error -*", {"io-e0"}},
      {"[!] warning -*", {"io-w0", "io-w1", "un-w0"}},
      {"[*] = 0", {"io-w1", "io-i3", "io-i5"}},
      {"[*] information -3", {"io-i3", "io-i5"}},
      {"[*] information = 3", {}},
      {"[orvan.io] error -*\n[*] warning = 1", {}},
      {"[orvan.io] ; errors off\ndebug -*", {"io-e0"}},
      {"[*] +=3 information -*\n", {"io-i0", "io-i3", "io-i5", "un-i0", "screen-i0"}},
      {"[ScreenSystem] -= 2 info -*", {"screen-i0"}},
      {"[*] warning = 0 [unterminated", {"io-w1"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.settings ? row.settings : "(no settings file)");
    // A child started for a later row walks through the earlier ones first; the settings file is
    // the parent's to write, before the child starts.
    if (!in_child()) {
      std::error_code ec;
      std::filesystem::remove(settings_path, ec);
      if (row.settings) write_bytes(settings_path, row.settings);
    }
    IN_CHILD(log_on_every_channel());
    if (!in_child()) {
      std::set<std::string> expected;
      for (const std::string& mark : all)
        if (!row.silent.count(mark)) expected.insert(mark);
      // No row silences the exception mark, so each run opens the log afresh and no marks of the
      // row before can be left in it.
      EXPECT_EQ(marks_in(read_bytes(log_path)), expected);
    }
  }
}

// The responder of the child's box: writes what the box showed to the file
// named by the environment and answers `answer`.
void answer_boxes_with(int answer) {
  // The box is shown in the child, whose memory the parent cannot see, so the request travels
  // through a file: caption, buttons, default answer and text, joined by "|".
  platform::SetMessageBoxResponder([answer](const platform::MessageBoxRequest& request) {
    std::string shown = request.caption + "|" + std::to_string(static_cast<int>(request.buttons)) +
                        "|" + std::to_string(platform::DefaultMessageBoxAnswer(request)) + "|" +
                        request.text;
    write_bytes(std::string(std::getenv(folder_variable)) + "/box.txt", shown);
    return answer;
  });
}

TEST_F(MainLogTest, ErrorBoxShowsTheLastLinesOfTheFileTheLogOpened) {
  // A folder of the parent's, known to the child by the environment.
  log_testing::TempFolder folder_of_parent;
  std::optional<::platform::test_support::ScopedEnv> folder_known;
  if (!in_child()) folder_known.emplace(folder_variable, folder_of_parent.Path());
  const std::string elsewhere = std::getenv(folder_variable);
  const std::string box_path = elsewhere + "/box.txt";
  // A file of the log's name in the current folder must not be shown.
  write_bytes(elsewhere + "/" + log_file_name(".log"), "decoy\n");
  // The exit code is the result of report_error, so this also checks that IdIgnore becomes
  // report_answer_ignore. The folder changes only after the log was opened, when its bare name
  // would lead to the decoy. Code 9 marks a failed chdir.
  IN_CHILD_EXITING(report_answer_ignore, {
    for (int i = 1; i <= 20; ++i)
      default_information_channel.open_entry() << "line " << i << std::endl;
    if (::chdir(elsewhere.c_str()) != 0) std::exit(9);
    answer_boxes_with(platform::IdIgnore);
    std::exit(report_error("Main text", "Caption", 7, nullptr, "Extra text"));
  });
  std::string expected =
      "Caption|" + std::to_string(static_cast<int>(platform::MessageBoxButtons::AbortRetryIgnore)) +
      "|" + std::to_string(platform::IdRetry) + "|Main text\n\nRecent log entries (\"" +
      std::filesystem::canonical(log_path).string() + "\"):\n";
  // Of the twenty entries the box is expected to show the last nine, 12 to 20.
  for (int i = 12; i <= 20; ++i) expected += "[] line " + std::to_string(i) + "\n";
  expected += "\nExtra text";
  EXPECT_EQ(read_bytes(box_path), expected);
}

// Only an entry of default_information_channel on the main log makes its stream known to the
// report. The error and io entries below reach the same file and still do not count.
TEST_F(MainLogTest, ErrorBoxHasNoLogSectionBeforeTheInformationChannelWrote) {
  log_testing::TempFolder folder_of_parent;
  std::optional<::platform::test_support::ScopedEnv> folder_known;
  if (!in_child()) folder_known.emplace(folder_variable, folder_of_parent.Path());
  const std::string box_path = std::string(std::getenv(folder_variable)) + "/box.txt";
  IN_CHILD_EXITING(report_answer_ok, {
    default_error_channel.open_entry() << "an error" << std::endl;
    io_information_channel.open_entry() << "information" << std::endl;
    answer_boxes_with(platform::IdOk);
    std::exit(report_exception(std::runtime_error("went wrong")));
  });
  // The text ends after the message and its blank line, with no heading for log entries.
  EXPECT_EQ(read_bytes(box_path), "std::runtime_error|0|1|went wrong\n\n");
}

TEST_F(MainLogTest, FailingWritesOfTheLogFileAreNotLoggedIntoIt) {
  // "[] first" and its newline are 9 bytes, exactly the limit set afterwards, so the first entry
  // stays and no later byte fits. SIGXFSZ is ignored because it would otherwise end the process
  // instead of letting the write fail.
  IN_CHILD({
    default_information_channel.open_entry() << "first" << std::endl;
    // The file may not grow any more: every later write fails.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{};
    ::getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = 9;
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) std::exit(9);
    for (int i = 0; i < 3; ++i)
      default_error_channel.open_entry() << "does not fit " << i << std::endl;
  });
  EXPECT_EQ(read_bytes(log_path), "[] first\n");
}

// Kept out of line so that it has a frame of its own, whose name the tests look for in the call
// stack.
[[gnu::noinline]] void crash_for_test(int* where) {
  // The compiler may not see the address: optimised, it would refuse a write it knows is bad.
  asm volatile("" : "+r"(where));
  *where = 1;
  // Tells the compiler that memory is read here, so the write above cannot be dropped as unused.
  asm volatile("" ::: "memory");
}

[[gnu::noinline]] void throw_for_test() { throw std::logic_error("nobody catches this"); }

// True for a run ended by a signal as well as for one with a nonzero exit code; the crash tests
// accept either.
bool failed_run(int status) { return !(WIFEXITED(status) && WEXITSTATUS(status) == 0); }

TEST_F(MainLogTest, CrashWritesTheCallStackIntoTheLog) {
  {
    ::platform::test_support::ScopedEnv child(child_variable, "1");
    // Address 16 lies in the lowest page, which is normally not mapped, so the write faults.
    // Nothing was logged before, so the crash path has to open the log itself.
    EXPECT_EXIT(crash_for_test(reinterpret_cast<int*>(std::uintptr_t{16})), failed_run, "");
  }
  const std::string log = read_bytes(log_path);
  EXPECT_NE(log.find("\nCallStack:\n\n"), std::string::npos) << log;
  EXPECT_NE(log.find("crash_for_test(int*);\n"), std::string::npos) << log;
  // The test's own name comes from a calling frame, which proves that the stack was followed
  // beyond the function that crashed.
  EXPECT_NE(log.find("CrashWritesTheCallStackIntoTheLog"), std::string::npos) << log;
}

TEST_F(MainLogTest, CrashInsideAnEntryWritesTheCallStackWhileAnotherThreadWaits) {
  {
    ::platform::test_support::ScopedEnv child(child_variable, "1");
    // The crashing thread owns the buffer lock through its open entry, while the second thread
    // holds the global lock and waits for that buffer. The crash path gets through only because
    // main_log_stream hands out a built stream without locking. The sleep gives the second thread
    // time to reach its wait.
    EXPECT_EXIT(
        {
          ::alarm(60);  // a hanging crash path ends the run without the call stack
          default_information_channel.open_entry() << "started" << std::endl;
          LogEntry open = default_error_channel.open_entry();
          open << "half an entry";
          // Holds the global lock while it waits for the entry's buffer lock.
          std::thread([] { default_error_channel.open_entry() << "waits" << std::endl; }).detach();
          ::usleep(200 * 1000);
          crash_for_test(reinterpret_cast<int*>(std::uintptr_t{16}));
        },
        failed_run, "");
  }
  // The call stack follows the half entry, indented as its further lines.
  const std::string log = read_bytes(log_path);
  // The width of "[] error: ", 10 characters.
  const std::string indent(10, ' ');
  EXPECT_NE(log.find("half an entry\n" + indent + "CallStack:\n"), std::string::npos) << log;
  EXPECT_NE(log.find(indent + "orvan::(anonymous namespace)::crash_for_test(int*);\n"),
            std::string::npos)
      << log;
}

TEST_F(MainLogTest, UncaughtExceptionWritesTheCallStackIntoTheLog) {
  {
    ::platform::test_support::ScopedEnv child(child_variable, "1");
    // On a thread of its own, since the test runner would catch it otherwise.
    EXPECT_EXIT(std::thread(throw_for_test).join(), failed_run, "");
  }
  const std::string log = read_bytes(log_path);
  EXPECT_NE(log.find("\nCallStack:\n\n"), std::string::npos) << log;
  // Matched without its namespace; the frame is there only if the stack is taken before the
  // throwing function is unwound.
  EXPECT_NE(log.find("throw_for_test();\n"), std::string::npos) << log;
}

}  // namespace
}  // namespace orvan
