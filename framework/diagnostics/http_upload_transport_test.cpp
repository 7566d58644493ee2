#include "framework/diagnostics/http_upload_transport.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "framework/diagnostics/crash_report_test_support.h"
#include "framework/diagnostics/crash_windows.h"
#include "framework/http/loopback_http_server.h"
#include "platform/testing/thread_sanitizer.h"

namespace Quib {
namespace {

using namespace test;

const char* const kPlayerText = "It froze\r\nafter I sold the cow \xe9";

// How the scripted player answers, set in the child before the crash.
struct Script {
  std::vector<std::string> failureAnswers;  // "Retry" or "Cancel", one per failure box
  int abortAfterPolls = 0;                  // the progress window's "Abort"; 0 never
};
Script gScript;

// Logs every window but repeated progress polls to "windows.txt": its kind,
// the time waited at a first progress poll, the failure box's title, message
// and buttons.
CrashWindowAnswer Player(const CrashWindowRequest& request) {
  static int failures = 0;
  static int polls = 0;
  static bool lastWasProgress = false;
  std::ofstream log("windows.txt", std::ios::app);
  const bool progress = request.kind == CrashWindowKind::Progress;
  const bool repeated = progress && lastWasProgress;
  lastWasProgress = progress;
  if (!repeated) log << static_cast<int>(request.kind);
  switch (request.kind) {
    case CrashWindowKind::Report:
      log << "\n";
      return {"Send Report", {}};
    case CrashWindowKind::Submit:
      log << "\n";
      return {"Continue", kPlayerText};
    case CrashWindowKind::Progress:
      // The first poll of each upload: the time waited starts again.
      if (!repeated) log << " " << request.elapsedMs << "\n";
      if (gScript.abortAfterPolls > 0 && ++polls == gScript.abortAfterPolls) {
        log << "abort\n";
        return {"Abort", {}};
      }
      return {};
    case CrashWindowKind::ConnectionFailed: {
      log << " " << std::string(request.title.begin(), request.title.end()) << ": "
          << std::string(request.message.begin(), request.message.end());
      for (const CrashWindowButton& button : request.buttons) log << " [" << button.label << "]";
      const size_t at = static_cast<size_t>(failures++);
      const std::string answer =
          at < gScript.failureAnswers.size() ? gScript.failureAnswers[at] : "Cancel";
      log << " " << answer << "\n";
      return {answer, {}};
    }
  }
  return {};
}

// Reads the demo to send slowly, as a large one would be read.
class SlowUploadHost : public FileHost {
 public:
  bool ReadFileForUpload(const std::string& fileName, std::string& bytes) override {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    return FileHost::ReadFileForUpload(fileName, bytes);
  }
};

// Crashes the child with the reporter sending to `server` over a real transfer.
void CrashAndSend(const std::string& server, const Script& script, bool slowUpload = false) {
  static FileHost fileHost;
  static SlowUploadHost slowHost;
  FileHost& host = slowUpload ? slowHost : fileHost;
  static HTTPTransfer transfer;
  static HTTPUploadTransport transport(transfer);
  gScript = script;
  InstallReporter(host, &transport, server);
  SetCrashWindowResponder(Player);
  raise(SIGSEGV);
}

TEST_F(CrashReportDeathTest, SendReportReachesTheServerByteExactAfterARetry) {
  if (platform::test_support::kThreadSanitizer) GTEST_SKIP() << platform::test_support::kForkBesideThreads;
  LoopbackHttpServer server(DownOnceThenOk());
  ASSERT_NE(server.port(), 0);
  const std::string host = HostOf(server);
  EXPECT_EXIT(CrashAndSend(host, {{"Retry"}, 0}), testing::KilledBySignal(SIGSEGV), "");

  ASSERT_TRUE(server.WaitForRequests(2));
  const std::string expected = ExpectedRequest(host, kPlayerText);
  const std::vector<std::string> requests = server.requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0], expected);
  EXPECT_EQ(requests[1], expected);
  // Report, submit, progress, the failure box answered with Retry, progress
  // again until the upload was taken.
  EXPECT_EQ(ReadFile("windows.txt"),
            "0\n1\n2 20\n3 Connection Failed: Failed to connect to server. [Retry] [Cancel] Retry\n"
            "2 20\n");
}

TEST_F(CrashReportDeathTest, ARefusedUploadOffersRetryUntilCancelled) {
  const std::string host = "127.0.0.1:" + std::to_string(LoopbackHttpServer::ClosedPort());
  EXPECT_EXIT(CrashAndSend(host, {{"Retry", "Cancel"}, 0}), testing::KilledBySignal(SIGSEGV), "");
  const std::string failed = "3 Connection Failed: Failed to connect to server. [Retry] [Cancel] ";
  EXPECT_EQ(ReadFile("windows.txt"),
            "0\n1\n2 20\n" + failed + "Retry\n2 20\n" + failed + "Cancel\n");
}

TEST_F(CrashReportDeathTest, AbortEndsAnUploadToASilentServer) {
  if (platform::test_support::kThreadSanitizer) GTEST_SKIP() << platform::test_support::kForkBesideThreads;
  LoopbackHttpServer server([](int connection, const std::string&) {
    // Silent until the client goes; one that never gives up gets an error at last.
    pollfd fd{connection, POLLIN, 0};
    if (poll(&fd, 1, 10000) == 0)
      LoopbackHttpServer::SendAll(connection, "HTTP/1.1 500 Internal Server Error\r\n\r\n");
  });
  ASSERT_NE(server.port(), 0);
  const std::string host = HostOf(server);
  // "Abort" at the first poll, while the upload thread is still reading the
  // demo and has not started the transfer: the abort must not be lost.
  EXPECT_EXIT(CrashAndSend(host, {{}, 1}, true), testing::KilledBySignal(SIGSEGV), "");
  // No failure box: the aborted upload closes the progress window.
  EXPECT_EQ(ReadFile("windows.txt"), "0\n1\n2 20\nabort\n");
}

}  // namespace
}  // namespace Quib
