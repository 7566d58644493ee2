/*
 * Checks what a crash leaves behind: the header text, the application's registration with the
 * crash handler, the report, the demo and the upload. The crashing cases are death tests, in which
 * a child process sets up a static application and dies by SIGSEGV while the parent waits. What
 * the child changes in memory is lost with it, so the parent judges by the files left in a
 * temporary folder or by the request its loopback server received.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "framework/app/app_test_support.h"
#include "framework/app/program_objects.h"
#include "framework/app/quib_app_base.h"
#include "framework/diagnostics/crash_windows.h"
#include "framework/http/loopback_http_server.h"
#include "framework/util/string_utils.h"
#include "framework/util/system_folders.h"
#include "platform/crash_handler.h"
#include "platform/testing/thread_sanitizer.h"

namespace Quib {
namespace {

// A file that cannot be opened gives an empty string, so a missing report fails on its content
// instead of throwing here.
std::string ReadFile(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(CrashReportHeader, NamesTheProductTheTimeLoadedAndTheMode) {
  // The clock has to stand at 5000 before the application is built, because the header measures
  // from the tick of construction; the cases below add their elapsed time to it.
  test::ScopedVirtualClock clock(5000);
  QuibAppBase app;
  app.productName = "Farm";
  app.productVersion = "2.5.0.1";
  struct Case {
    uint64_t elapsedMs;
    bool windowed;
    const char* time;
    const char* fullscreen;
  };
  // Milliseconds are cut off, not rounded: 3723999 gives 3723 seconds, which is 1 hour, 2 minutes
  // and 3 seconds. The two-digit format is a minimum width, so 360059 seconds prints as 100:00:59.
  const Case cases[] = {
      {0, true, "00:00:00", "No"},
      {3723999, false, "01:02:03", "Yes"},
      {(100 * 3600 + 59) * 1000ull, true, "100:00:59", "No"},  // hours are not bounded
  };
  for (const Case& c : cases) {
    clock->SetMs(5000 + c.elapsedMs);
    app.windowed = c.windowed;
    EXPECT_EQ(
        app.GetCrashReportHeader(),
        std::string("Product: Farm\r\nVersion: 2.5.0.1\r\nTime Loaded: ") + c.time +
            "\r\nFullscreen: " + c.fullscreen +
            Format("\r\nPrimary ThreadId: %lX\r\n", static_cast<long>(::syscall(SYS_gettid))));
  }
}

TEST(CrashReportHeader, TheApplicationIsTheReportersWhileItLives) {
  {
    // The inner block ends the application's life before the second expectation, which needs the
    // destructor to have run.
    QuibAppBase app;
    EXPECT_NE(CrashHandler::GetApplication(), nullptr);
  }
  EXPECT_EQ(CrashHandler::GetApplication(), nullptr);
  // The program-wide handler's filter is the process's.
  EXPECT_EQ(platform::CurrentCrashFilter(), &CrashHandler::ExceptionFilter);
}

// The report goes to the player's folder, never into the current one (the
// program's data).
TEST(CrashReportDeathTest, TheCrashParameterWritesTheReportAndClosesTheDemo) {
  platform::test_support::TempFolder folder("appcrash");
  // The current folder and the player's folder differ, so a report written to the wrong one is
  // noticed. The demo has a relative name and therefore lands in the current folder.
  platform::test_support::ScopedCurrentFolder current(folder.Path());
  const std::string player = folder / "player/";
  EXPECT_EXIT(
      {
        static QuibAppBase app;
        app.productName = "Farm";
        app.demoFileName = "crash.dmo";
        app.recording = true;
        SetDataFolder(player);
        NoteCrashReportFolder();
        app.HandleCommandLineParam("-crash", "");
      },
      testing::KilledBySignal(SIGSEGV), "");
  EXPECT_FALSE(std::filesystem::exists("crash.txt"));
  const std::string report = ReadFile(player + "crash.txt");
  // A position of 0 from rfind means the report starts with this text. The early writer puts a
  // signal name there, so this wording shows that the full report took the place of the early one.
  EXPECT_EQ(report.rfind("Exception: Access Violation (code 0xc0000005) at address ", 0), 0u)
      << report;
  // The full report turns the header's CR LF into CR CR LF, unlike the header that the early
  // writer leaves.
  EXPECT_NE(report.find("\r\r\n\r\r\nProduct: Farm\r\r\nVersion: "), std::string::npos) << report;
  EXPECT_NE(report.find("\r\r\nFullscreen: No\r\r\nPrimary ThreadId: "), std::string::npos);
  // The demo recorded so far was written, ending in the crash record.
  EXPECT_GT(std::filesystem::file_size("crash.dmo"), 0u);
}

// Stands in for a crash inside the allocator: the full report needs a lock
// that the crashed thread holds, and never gets it.
class StuckReportApp : public QuibAppBase {
 public:
  std::string GetCrashReportHeader() override {
    // A handled signal makes pause return, so the loop is needed to block for good; the watchdog
    // then has to end the process.
    for (;;) ::pause();
  }
};

TEST(CrashReportDeathTest, AReportThatCannotBeMadeStillLeavesTheDemoAndAHeader) {
  platform::test_support::TempFolder folder("appstuck");
  // None of these nested folders exists, so the crash path must make each level itself. The
  // closing slash matters because the file name is appended directly to the folder.
  const std::string data = folder / "data/Maker/Farm/";
  const std::string demo = folder / "demos/stuck.dmo";
  EXPECT_EXIT(
      {
        platform::SetCrashWatchdogSeconds(1);
        static StuckReportApp app;
        app.productName = "Farm";
        app.productVersion = "1.0";
        app.demoFileName = demo;  // its folder does not exist yet
        app.recording = true;
        app.updateCount = 12;
        // One event: a filler at update 0.
        app.demoBuffer.WriteBits(0, 4);
        app.demoBuffer.WriteBits(0, 1);
        app.demoBuffer.WriteBits(31, 5);
        SetDataFolder(data);
        NoteCrashReportFolder();
        // The program's folder takes no files: it is gone.
        const std::string gone = folder / "gone";
        ::mkdir(gone.c_str(), 0777);
        if (::chdir(gone.c_str()) != 0 || ::rmdir(gone.c_str()) != 0) ::_exit(3);
        std::raise(SIGSEGV);
      },
      testing::KilledBySignal(SIGSEGV), "crash report timed out");
  const std::string report = ReadFile(data + "crash.txt");
  // The signal's name and the single CR LF line ends belong to the early writer, which ran before
  // the report got stuck.
  EXPECT_EQ(report.rfind("Exception: SIGSEGV\r\n\r\nProduct: Farm\r\nVersion: 1.0\r\n", 0), 0u)
      << report;
  // Written as every demo is: of the version that ends in a check sum,
  // which the reader holds it to.
  std::string bytes = ReadFile(demo);
  ASSERT_GT(bytes.size(), 16u);
  // Bytes 4 to 7 follow the signature and hold the version, 3, low byte first.
  EXPECT_EQ(bytes.substr(4, 4), std::string("\3\0\0\0", 4));
  EXPECT_EQ(bytes.substr(bytes.size() - 8, 4), "VCRC");
  QuibAppBase reader;
  // The reader refuses a demo of another product version, so this must equal what the child set.
  reader.productVersion = "1.0";
  reader.demoFileName = demo;
  std::string error;
  ASSERT_TRUE(reader.ReadDemoFile(error)) << error;
  EXPECT_EQ(reader.demoLength, 12);
  // The trailer takes the last eight bytes, so this flips one bit of the events just before it and
  // leaves the stored sum alone.
  bytes[bytes.size() - 10] ^= 0x10;
  std::ofstream(demo, std::ios::binary | std::ios::trunc) << bytes;
  EXPECT_FALSE(reader.ReadDemoFile(error));
  EXPECT_NE(error.find("check sum"), std::string::npos) << error;
}

TEST(CrashReportDeathTest, SendReportGoesOverTheProgramWideUploadTransfer) {
  if (platform::test_support::kThreadSanitizer) GTEST_SKIP() << platform::test_support::kForkBesideThreads;
  EXPECT_EQ(gUploadTransfer.GetResultCode(), HTTPTransfer::kIdle);
  platform::test_support::TempFolder folder("appupload");
  platform::test_support::ScopedCurrentFolder current(folder.Path());
  // Set before the fork, so that the child inherits the folder and the parent finds the report
  // there.
  SetDataFolder(folder.Path());
  test::LoopbackHttpServer server([](int connection, const std::string&) {
    test::LoopbackHttpServer::SendAll(connection, "HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n");
  });
  ASSERT_NE(server.port(), 0);
  const std::string host = "127.0.0.1:" + std::to_string(server.port());
  // The child must reach this process's server, not start one of its own.
  const std::string style = GTEST_FLAG_GET(death_test_style);
  // The fast style forks at this point; the thread-safe one would run the test from its start in a
  // new process.
  GTEST_FLAG_SET(death_test_style, "fast");
  EXPECT_EXIT(
      {
        static QuibAppBase app;
        app.productName = "Farm";
        app.demoFileName = "crash.dmo";
        app.recording = true;
        CrashHandler::SetServerHost(host);
        SetCrashWindowResponder([](const CrashWindowRequest& request) {
          if (request.kind == CrashWindowKind::Report) return CrashWindowAnswer{"Send Report", {}};
          if (request.kind == CrashWindowKind::Submit) return CrashWindowAnswer{"Continue", "cow"};
          return CrashWindowAnswer{"Cancel", {}};
        });
        app.HandleCommandLineParam("-crash", "");
      },
      testing::KilledBySignal(SIGSEGV), "");
  GTEST_FLAG_SET(death_test_style, style);

  ASSERT_TRUE(server.WaitForRequests(1));
  const std::string request = server.requests()[0];
  EXPECT_EQ(request.rfind("POST /vantor_error.php HTTP/1.1\r\n", 0), 0u) << request;
  EXPECT_NE(request.find("\r\nHost: " + host + "\r\n"), std::string::npos);
  // The report as "crash.txt" holds it, each line end there being CR CR LF.
  std::string report = ReadFile("crash.txt");
  report.resize(report.size() - 2);
  // Each step removes one CR, turning CR CR LF into the CR LF of the uploaded field.
  for (size_t at = report.find("\r\r\n"); at != std::string::npos; at = report.find("\r\r\n", at))
    report.erase(at, 1);
  const std::string parts[] = {
      "name=\"prod\"\r\n\r\nFarm\r\n", "name=\"usertext\"\r\n\r\ncow\r\n",
      "name=\"errortext\"\r\n\r\n" + report + "\r\n--",
      "filename=\"tandel.dmo\"\r\nContent-Type: application/octet-stream\r\n\r\n" +
          ReadFile("crash.dmo") + "\r\n--"};
  for (const std::string& part : parts) EXPECT_NE(request.find(part), std::string::npos) << part;
  SetDataFolder(std::string());
}

}  // namespace
}  // namespace Quib
