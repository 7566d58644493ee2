/*
 * Checks how a command line is split into names and values, how these choose the demo file to
 * record or play, and how a bad one ends the program. Splitting is watched through an override
 * that only records; the demo tests call the handler or the folder helpers directly on small files
 * in temporary folders. A demo's number is read from its file name, so the contents play no part.
 * The fatal cases run StartUp in a child process and are judged by its exit code and error output.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "framework/app/app_test_support.h"
#include "framework/app/quib_app_base.h"
#include "framework/util/system_folders.h"
#include "platform/atomic_file.h"

namespace Quib {
namespace {

using Params = std::vector<std::pair<std::string, std::string>>;

// Does not call the base handler, so no parameter is acted on or refused: a name such as x reaches
// the list instead of ending the program.
class ParamRecorder : public QuibAppBase {
 public:
  Params params;
  void HandleCommandLineParam(const std::string& name, const std::string& value) override {
    params.emplace_back(name, value);
  }
};

TEST(CommandLine, Splitting) {
  struct Case {
    const char* line;
    Params expected;
  };
  // The first word is the program name and is skipped, quoted or not, which is why the
  // unterminated quote swallows -play and leaves nothing. Quotes keep blanks together and are
  // dropped. A parameter without a value gets an empty one, a pair without a name is left out, and
  // a second equals sign vanishes, so a=b=c gives a and bc.
  const Case cases[] = {
      {"\"C:\\Program Files\\game.exe\"", {}},
      {"\"C:\\Program Files\\game.exe\" -play", {{"-play", ""}}},
      {"game.exe", {}},
      {"game.exe   -record  -play ", {{"-record", ""}, {"-play", ""}}},
      {"game -changedir=\"C:\\My Games\\Farm\" -play",
       {{"-changedir", "C:\\My Games\\Farm"}, {"-play", ""}}},
      {"game x=", {{"x", ""}}},
      {"game =v -record", {{"-record", ""}}},
      {"game a=b=c", {{"a", "bc"}}},
      {"game \"quoted name\"=1", {{"quoted name", ""}}},  // a closing quote ends it
      {"game -recnum=3", {{"-recnum", "3"}}},
      {"\"unterminated -play", {}},
  };
  for (const Case& c : cases) {
    // A new recorder for each line, so that no parameters carry over from the case before.
    ParamRecorder app;
    app.commandLine = c.line;
    app.ReadCommandLine();
    EXPECT_TRUE(app.commandLineRead);
    EXPECT_EQ(app.params, c.expected) << c.line;
  }
}

TEST(CommandLine, AbsoluteNames) {
  // More than drive paths count as absolute: a bare c:, a leading slash or backslash, and ab\x.
  // The answer decides whether a demo name gets the data folder put in front.
  const std::pair<const char*, bool> cases[] = {
      {"c:\\demo.dmo", true}, {"c:", true},         {"ab\\x", true},
      {"\\server\\x", true},  {"/tmp/x.dmo", true}, {"demo.dmo", false},
      {"a", false},           {"", false},          {"dir/x", false},
  };
  for (const auto& [name, absolute] : cases) EXPECT_EQ(IsAbsoluteFileName(name), absolute) << name;
}

// The stream is a temporary, so the file is closed and on disk when the statement ends.
void TouchFile(const std::string& name) { std::ofstream(name) << "x"; }

TEST(CommandLine, RecordingAndPlaybackNumbers) {
  // The demos are counted where they are written, in the data folder, not in
  // the current one.
  platform::test_support::TempFolder current("current");
  // Declared after the folder it enters, so the old current folder is back before this one is
  // removed.
  platform::test_support::ScopedCurrentFolder in_current(current.Path());
  platform::test_support::TempFolder folder("demos");
  const std::string data = folder.Path() + "/";
  SetDataFolder(data);
  // Only 4, 7 and 9 count: x is not a number, other3 has another prefix and quibapp12 another
  // extension.
  for (const char* name : {"quibapp4.dmo", "quibapp7.dmo", "quibapp9.dmo", "quibappx.dmo",
                           "other3.dmo", "quibapp12.txt"})
    TouchFile(data + name);
  TouchFile("quibapp50.dmo");  // in the current folder: not counted
  {
    QuibAppBase app;
    app.HandleCommandLineParam("-recnum", "3");
    // Three kept: the oldest goes, but only once the new demo is written.
    EXPECT_TRUE(std::filesystem::exists(data + "quibapp4.dmo"));
    // The highest number found is 9, so the new demo is 10. Keeping three then means 7, 9 and 10,
    // and 4 is the one to go.
    EXPECT_EQ(app.demoFileName, data + "quibapp10.dmo");
    EXPECT_TRUE(app.recording);
    EXPECT_FALSE(app.playing);
    // The oldest demo is deleted here and not when the option is read, so a recording that is
    // never written costs no earlier one.
    app.WriteDemoFile();
    EXPECT_TRUE(std::filesystem::exists(data + "quibapp10.dmo"));
    EXPECT_FALSE(std::filesystem::exists(data + "quibapp4.dmo"));
    EXPECT_TRUE(std::filesystem::exists(data + "quibapp7.dmo"));
    EXPECT_TRUE(std::filesystem::exists("quibapp50.dmo"));
    // Makes 9 the newest again for the playback numbers below.
    std::filesystem::remove(data + "quibapp10.dmo");

    app.HandleCommandLineParam("-playnum", "2");  // 1 is the newest, 2 the one before
    // 9 - (2 - 1) = 8. There is no quibapp8.dmo: the name is plain arithmetic on the newest
    // number, and the handler does not look for the file.
    EXPECT_EQ(app.demoFileName, data + "quibapp8.dmo");
    EXPECT_TRUE(app.playing);
    EXPECT_FALSE(app.recording);
    app.HandleCommandLineParam("-playnum", "0");
    // 0 is taken like 1 and means the newest.
    EXPECT_EQ(app.demoFileName, data + "quibapp9.dmo");

    app.HandleCommandLineParam("-recnum", "0");  // keeps 5: two found, nothing deleted
    EXPECT_TRUE(std::filesystem::exists(data + "quibapp7.dmo"));
    EXPECT_EQ(app.demoFileName, data + "quibapp10.dmo");

    // A relative name is placed in the data folder, while an absolute one is used as it stands.
    app.HandleCommandLineParam("-demofile", "my.dmo");
    EXPECT_EQ(app.demoFileName, data + "my.dmo");
    app.HandleCommandLineParam("-demofile", "c:\\abs.dmo");
    EXPECT_EQ(app.demoFileName, "c:\\abs.dmo");

    app.HandleCommandLineParam("-record", "");
    EXPECT_TRUE(app.recording);
    // The later option wins: -play clears the recording flag that -record has just set.
    app.HandleCommandLineParam("-play", "");
    EXPECT_TRUE(app.playing);
    EXPECT_FALSE(app.recording);
    app.HandleCommandLineParam("-screensaver", "");
    EXPECT_TRUE(app.IsScreenSaver());
    app.HandleCommandLineParam("-changedir", "C:\\My Games");
    EXPECT_EQ(app.startDirectory, "C:\\My Games");
  }
  for (const char* name : {"quibapp7.dmo", "quibapp9.dmo"}) std::filesystem::remove(data + name);
  QuibAppBase app;
  // With no numbered demo left the highest number is 0, so the first recording gets 1. An empty
  // value is accepted here.
  app.HandleCommandLineParam("-recnum", "");
  EXPECT_EQ(app.demoFileName, data + "quibapp1.dmo");
  // The data folder setting outlives the test, so it has to be put back for those that follow.
  SetDataFolder("");
}

TEST(CommandLine, FindDemoNumber) {
  platform::test_support::TempFolder folder("numbers");
  platform::test_support::ScopedCurrentFolder in_folder(folder.Path());
  std::string oldest;
  // An empty folder gives 0 and names no oldest demo, even when only one is to be kept.
  EXPECT_EQ(FindDemoNumber("", "quibapp", 1, &oldest), 0);
  EXPECT_EQ(oldest, "");
  // The upper-case name is not matched, or the result would be 5 and not 2. quibapp-1.dmo does
  // count, as the number -1, and is therefore the oldest.
  for (const char* name : {"quibapp2.dmo", "QUIBAPP5.DMO", "quibapp-1.dmo"}) TouchFile(name);
  EXPECT_EQ(FindDemoNumber("", "quibapp", 9, &oldest), 2);  // fewer than 9: none to drop
  EXPECT_EQ(oldest, "");
  // Two are found and two may stay, so a new recording would be one too many and the lowest number
  // is named for removal.
  EXPECT_EQ(FindDemoNumber("", "quibapp", 2, &oldest), 2);
  EXPECT_EQ(oldest, "quibapp-1.dmo");
  EXPECT_TRUE(std::filesystem::exists("quibapp-1.dmo"));  // named, not deleted
  // In another folder, named with it.
  TouchFile("sub-quibapp3.dmo");
  std::filesystem::create_directory("sub");
  TouchFile("sub/quibapp6.dmo");
  // The folder is passed with its trailing slash, and a caller that does not need the oldest name
  // may pass null.
  EXPECT_EQ(FindDemoNumber(folder.Path() + "/sub/", "quibapp", 9, nullptr), 6);
  // A number no recording gets is another file's: the next one stays an int.
  TouchFile("sub/quibapp2147483647.dmo");
  // 2147483647 + 1 does not fit an int, and this longer number does not fit even by itself. Both
  // are passed over and 6 stays the highest.
  TouchFile("sub/quibapp99999999999999.dmo");
  EXPECT_EQ(FindDemoNumber(folder.Path() + "/sub/", "quibapp", 9, nullptr), 6);
}

// What demo writes an earlier run cut short left is swept, beside the demos
// of the folder and beside a demo named elsewhere; nothing else is.
TEST(CommandLine, DemoLeftoversAreSwept) {
  platform::test_support::TempFolder folder("demo-leftovers");
  const std::string data = folder.Path() + "/data/";
  const std::string other = folder.Path() + "/other/";
  std::filesystem::create_directories(data);
  std::filesystem::create_directories(other);
  // Taken from the platform code, so the test follows the mark that the file writer really uses.
  const std::string mark = platform::kTemporaryMark;
  // In the data folder a leftover of any demo goes, with the extension in either case. In the
  // other folder only those of the demo named in the call go, which is why x.dmo is in the list
  // below.
  const std::vector<std::string> swept = {data + "quibapp3.dmo" + mark + "a1B2c3",
                                          data + "mine.DMO" + mark + "000000",
                                          other + "recorded.dmo" + mark + "Zz9Yy8"};
  // The player's names, and what the program cannot prove it made.
  const std::vector<std::string> kept = {data + "quibapp3.dmo",
                                         data + "notes.txt" + mark + "a1B2c3",
                                         data + "quibapp3.dmo.damaged",
                                         data + "quibapp3.dmo.a1B2c3",
                                         data + "mine.DMO.tmp",
                                         data + "quibapp3.dmo.backup",
                                         other + "x.dmo" + mark + "a1B2c3",
                                         other + "recorded.dmo.backup",
                                         other + "recorded.dmo.Zz9Yy8"};
  for (const std::string& name : swept) TouchFile(name);
  for (const std::string& name : kept) TouchFile(name);
  SweepDemoLeftovers(data, other + "recorded.dmo");
  for (const std::string& name : swept) EXPECT_FALSE(std::filesystem::exists(name)) << name;
  for (const std::string& name : kept) EXPECT_TRUE(std::filesystem::exists(name)) << name;
}

// Writes a line after start-up steps that must not run.
class NoisyApp : public QuibAppBase {
 public:
  // Both overrides write to the error output, which is the text the death tests match.
  void OnStartUpHook() override { std::fprintf(stderr, "STARTED\n"); }
  void CreateMainWindow() override { std::fprintf(stderr, "WINDOW\n"); }
};

TEST(CommandLineDeathTest, UnknownParameterIsFatalAndEndsWithOne) {
  // In this style the child runs the test binary afresh up to the death statement, so the folder
  // and the variable are set up again in the child.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  platform::headless::ScopedHeadlessWindows windows;
  platform::test_support::TempFolder runtime("runtime-unknown");
  platform::test_support::ScopedEnv variable("XDG_RUNTIME_DIR", runtime.Path());
  // -record passes, but names are case-sensitive, so -Play is refused and the last -play is never
  // reached. Exit code 7 would mean that StartUp returned. The pattern ends in $, so a line
  // written after the message box makes the match fail.
  EXPECT_EXIT(
      {
        NoisyApp app;
        app.productName = "CommandLineUnknown";
        app.commandLine = "game -record -Play -play";
        app.StartUp();
        std::exit(7);
      },
      testing::ExitedWithCode(1),
      "message box \"FATAL ERROR\" \\[OK\\]:\nInvalid command line parameter: -Play\n$");
}

TEST(CommandLineDeathTest, ANumberOutOfRangeIsRefused) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  platform::headless::ScopedHeadlessWindows windows;
  platform::test_support::TempFolder runtime("runtime-numbers");
  platform::test_support::ScopedEnv variable("XDG_RUNTIME_DIR", runtime.Path());
  // 2147483647 fits an int but exceeds the limit of 1000000, and 99999999999 does not fit a 32-bit
  // int at all. Trailing letters and a leading blank are refused too, not skipped.
  const char* lines[] = {"-playnum=-2147483648", "-playnum=2147483647", "-playnum=-1",
                         "-playnum=3x",          "-recnum=99999999999", "-recnum=-5",
                         "-recnum= 4"};
  for (const char* option : lines) {
    SCOPED_TRACE(option);
    // The part before the equals sign, which the message must repeat: "-playnum=3x" gives
    // "-playnum".
    const std::string name = std::string(option).substr(0, std::string(option).find('='));
    // The whole option is put in quotes, so the blank in "-recnum= 4" stays in the value and does
    // not split it into two parameters.
    EXPECT_EXIT(
        {
          NoisyApp app;
          app.productName = "CommandLineNumbers";
          app.commandLine = std::string("game \"") + option + "\"";
          app.StartUp();
          std::exit(7);
        },
        testing::ExitedWithCode(1),
        "message box \"FATAL ERROR\" \\[OK\\]:\nThe command line option " + name +
            "=.* is refused: it wants .* from [01] to 1000000\\.\n$");
  }
}

TEST(CommandLineDeathTest, UnreadableDemoIsFatal) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  platform::headless::ScopedHeadlessWindows windows;
  platform::test_support::TempFolder runtime("runtime-demo");
  platform::test_support::ScopedEnv variable("XDG_RUNTIME_DIR", runtime.Path());
  // The absolute name is used unchanged, and StartUp must end with code 1 when the file to play is
  // missing. The four backslashes in the pattern stand for one in the message: the string literal
  // halves them, then the regular expression does.
  EXPECT_EXIT(
      {
        QuibAppBase app;
        app.productName = "CommandLineDemo";
        app.commandLine = "game -demofile=c:\\missing.dmo -play";
        app.StartUp();
        std::exit(7);
      },
      testing::ExitedWithCode(1), "Demo file not found: c:\\\\missing.dmo");
}

}  // namespace
}  // namespace Quib
