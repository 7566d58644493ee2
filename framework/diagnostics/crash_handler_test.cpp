/*
 * Crashes child processes on purpose and checks what the crash reporter leaves behind. Each test
 * installs the reporter inside EXPECT_EXIT, where a bad write, a signal, a full stack, a held lock
 * or a double free ends the child, and the expected signal must be the one that kills it. Host,
 * transport and window responder write what they receive into files of the fixture's temporary
 * folder. As the child's memory is gone by then, those files are how the parent reads the results.
 */
#include "framework/diagnostics/crash_handler.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <cstdlib>
#include <cstring>
#include <thread>

#include "framework/diagnostics/crash_report_test_support.h"
#include "framework/diagnostics/crash_upload.h"
#include "framework/diagnostics/crash_windows.h"
#include "framework/diagnostics/logical_address.h"
#include "platform/testing/address_sanitizer.h"
#include "platform/testing/thread_sanitizer.h"

namespace Quib {
namespace {

using namespace test;

// The text between `before` and the next `after`; empty when absent.
std::string Between(const std::string& text, const std::string& before, const std::string& after) {
  const size_t start = text.find(before);
  if (start == std::string::npos) return {};
  // The search for the end starts behind `before`. With "\r\nModule: " and "\r\n", a search from
  // `start` would find the line end that opens `before` itself.
  const size_t end = text.find(after, start + before.size());
  if (end == std::string::npos) return {};
  return text.substr(start + before.size(), end - start - before.size());
}

// Lower-case digits fail, and so does empty text under the default length, so a marker that
// Between did not find cannot pass as a number.
bool IsHex(const std::string& text, size_t min_length = 1) {
  return text.size() >= min_length &&
         text.find_first_not_of("0123456789ABCDEF") == std::string::npos;
}

// Fails the first request, takes the second: the reporter's Retry path.
class FileTransport : public CrashUploadTransport {
 public:
  std::atomic<int> state{1};
  int requests = 0;
  void SendRequest(const std::string& address, const std::string& request) override {
    // Written before the state changes, so whoever sees the request finished finds the file
    // complete. A later request replaces the earlier one.
    WriteFile("request.txt", address + "\n" + request);
    // The first call gives 8, which is none of the codes 0, 1, 2 and 5 and so counts as a failure;
    // the second gives 0, done.
    state = ++requests == 1 ? 8 : 0;
  }
  void Abort() override { state = 5; }
  // Goes back to idle but keeps `requests`; clearing it too would make the retry fail like the
  // first attempt.
  void Reset() override { state = 1; }
  int GetResultCode() override { return state; }
};

// Presses "Send Report", types a text, continues, and retries a failed upload.
CrashWindowAnswer SendTheReport(const CrashWindowRequest& request) {
  // Adds one line per window: kind, number of buttons, width of the last button. The width is 0
  // without buttons, because back() needs a non-empty list.
  std::ofstream("windows.txt", std::ios::app)
      << static_cast<int>(request.kind) << " " << request.buttons.size() << " "
      << (request.buttons.empty() ? 0 : request.buttons.back().width) << "\n";
  switch (request.kind) {
    case CrashWindowKind::Report:
      return {"Send Report", {}};
    case CrashWindowKind::Submit:
      return {"Continue", "It crashed when I sold the cow"};
    case CrashWindowKind::Progress:
      return {};
    case CrashWindowKind::ConnectionFailed:
      return {"Retry", {}};
  }
  return {};
}

// Kept out of line so that the fault lies within the function whose address the map file test
// looks up.
[[gnu::noinline]] void crash_site() {
  // The volatile address and target keep the compiler from dropping the write or reasoning about
  // the bad pointer.
  volatile std::uintptr_t bad = 16;
  *reinterpret_cast<volatile int*>(bad) = 1;
}

// Being volatile, the countdown hides from the compiler that the recursion has no practical end.
// 2^40 calls with blocks of 2048 bytes would need 2^51 bytes of stack.
volatile long depth_limit = 1L << 40;
[[gnu::noinline]] int recurse(volatile char* previous) {
  depth_limit = depth_limit - 1;
  if (depth_limit == 0) return 0;
  volatile char block[2048];
  block[0] = previous ? previous[0] : 1;
  // Reading `block` after the call keeps this from becoming a tail call, which could reuse one
  // frame and never fill the stack.
  return recurse(block) + block[1];
}

TEST_F(CrashReportDeathTest, AFaultOnAnotherThreadWritesTheNamedReport) {
  // A map file names the crash site: its section and offset in this program.
  LogicalAddress site;
  ASSERT_TRUE(GetLogicalAddress(reinterpret_cast<const void*>(&crash_site), site));
  WriteFile("program.map",
            Format(" %04X:%08llX       mapped_crash_site  00401000 f   site.obj\r\n"
                   "Line numbers for site.obj(crash_site.cpp) segment .text\r\n"
                   "%6d %04X:%08llX%6d %04X:%08llX%6d %04X:%08llX%6d %04X:%08llX\r\n",
                   site.section, static_cast<unsigned long long>(site.offset), 42, site.section,
                   static_cast<unsigned long long>(site.offset), 43, site.section,
                   static_cast<unsigned long long>(site.offset) + 0x400, 44, site.section,
                   static_cast<unsigned long long>(site.offset) + 0x500, 45, site.section,
                   static_cast<unsigned long long>(site.offset) + 0x600));
  // `host` may be a local here: the process dies while join() waits, before the block is left.
  EXPECT_EXIT(
      {
        FileHost host;
        InstallReporter(host, nullptr, "");
        platform::StartThread(crash_site).join();
      },
      testing::KilledBySignal(SIGSEGV), "");

  const std::string file = ReadFile("crash.txt");
  // Every line end of the report reaches the file as CR CR LF; the file ends
  // with the line feed written after the report.
  for (size_t at = file.find('\n'); at + 1 < file.size(); at = file.find('\n', at + 1))
    ASSERT_TRUE(at >= 2 && file.compare(at - 2, 2, "\r\r") == 0) << at;
  const std::string report = ReportOf(file);
  const std::string first = report.substr(0, report.find("\r\n"));
  ASSERT_EQ(first.rfind("Exception: Access Violation (code 0xc0000005) at address ", 0), 0u)
      << report;
  EXPECT_TRUE(IsHex(Between(first, "at address ", " in thread "), 8)) << first;
  // 11 is the length of " in thread ".
  const std::string thread = first.substr(first.find(" in thread ") + 11);
  EXPECT_TRUE(IsHex(thread)) << first;
  const std::string module = Between(report, "\r\nModule: ", "\r\n");
  EXPECT_EQ(module, "quib_diagnostics_tests");
  // This entry spans two lines once the map file is applied, so it is cut at the blank line, not
  // at the first line end.
  const std::string logical = Between(report, "\r\nLogical Address: ", "\r\n\r\n");
  ASSERT_EQ(logical.rfind("mapped_crash_site+0x", 0), 0u) << report;
  EXPECT_NE(logical.find("\r\n    crash_site.cpp line 42 +0x"), std::string::npos) << logical;
  const std::string main_thread =
      Between(report, "\r\n\r\nProduct: Farm\r\nPrimary ThreadId: ", "\r\n");
  ASSERT_TRUE(IsHex(main_thread)) << report;
  // The application's header closes the report: the last characters are the thread id and its line
  // end, six for an id such as "1A2B".
  EXPECT_EQ(report.substr(report.size() - main_thread.size() - 2), main_thread + "\r\n");
  EXPECT_NE(thread, main_thread);  // the crash was not on the main thread
  for (const char* part : {"crash_site", "RIP:", "RSP:", "Flags:", " Ver: "})
    EXPECT_NE(report.find(part), std::string::npos) << part;
  // The clipboard got the report before the map-file names.
  EXPECT_NE(ReadFile("clipboard.txt").find(Format("Logical Address: %04X:", site.section)),
            std::string::npos);
  EXPECT_EQ(ReadFile("hidden.txt"), "yes");
  // Without a server host only "Close Now" is offered; nobody answered it.
  EXPECT_EQ(ReadFile("farm.dmo").size(), 6u);
}

TEST_F(CrashReportDeathTest, SendReportUploadsTheFormAfterARetry) {
  EXPECT_EXIT(
      {
        static FileHost host;
        static FileTransport transport;
        InstallReporter(host, &transport, "errors.invalid:8080");
        SetCrashWindowResponder(SendTheReport);
        raise(SIGSEGV);
      },
      testing::KilledBySignal(SIGSEGV), "");
  const std::string report = ReportOf(ReadFile("crash.txt"));
  // raise() makes no bad memory access; the signal alone selects this name and code.
  ASSERT_EQ(report.rfind("Exception: Access Violation (code 0xc0000005)", 0), 0u) << report;
  std::string sent = ReadFile("request.txt");
  ASSERT_EQ(sent.rfind("errors.invalid:8080\n", 0), 0u);
  // Drops the address line that FileTransport puts in front, leaving the request's own bytes.
  sent.erase(0, sent.find('\n') + 1);
  CrashUploadForm form;
  form.extraFields = {{"level", "3"}};
  form.product = "Farm";
  form.version = "1.0.0.0";
  form.userText = "It crashed when I sold the cow";
  // 17 is the length of "Logical Address: " and 13 that of an address such as "0001:00000010". The
  // address is still in numbers, as this test writes no map file.
  form.errorTitle = report.substr(report.find("Logical Address: ") + 17, 13);
  form.errorTitle = "Exception at " + form.errorTitle;
  form.errorText = report;
  form.demo = std::string("DMO\0\x01\xff", 6);
  EXPECT_EQ(sent, BuildCrashUploadRequest("errors.invalid:8080", BuildCrashUploadBody(form)));
  // Report (two buttons sharing the row), submit, then progress and the failure box.
  const std::string windows = ReadFile("windows.txt");
  // Two buttons of 188 leave 8 of the 384 that a single button gets.
  EXPECT_EQ(windows.rfind("0 2 188\n1 2 188\n2 1 96\n", 0), 0u) << windows;
  // Searched for anywhere, so the test does not depend on how many progress entries come before
  // it.
  EXPECT_NE(windows.find("3 2 0\n"), std::string::npos);
}

TEST_F(CrashReportDeathTest, TheOnlyButtonTakesTheRowAndClosingEndsTheProcess) {
  EXPECT_EXIT(
      {
        static FileHost host;
        host.recording = false;
        InstallReporter(host, nullptr, "");
        SetCrashWindowResponder([](const CrashWindowRequest& request) {
          std::ofstream("windows.txt")
              << request.buttons.size() << " " << request.buttons[0].label << " "
              << request.buttons[0].x << " " << request.buttons[0].width;
          return CrashWindowAnswer{"Close Now", {}};
        });
        std::abort();
      },
      testing::KilledBySignal(SIGABRT), "");
  EXPECT_EQ(ReadFile("windows.txt"), "1 Close Now 8 384");
  // An abort has no exception name.
  EXPECT_EQ(ReadFile("crash.txt").rfind("Unknown exception: (code 0x40000015) at address ", 0), 0u);
  // With `recording` false, FinishDemoForCrash returns before it writes a file.
  EXPECT_FALSE(std::ifstream("farm.dmo").good());
}

TEST_F(CrashReportDeathTest, StackOverflowOnAWorkerThreadIsReported) {
  EXPECT_EXIT(
      {
        static FileHost host;
        InstallReporter(host, nullptr, "");
        platform::StartThread([] { recurse(nullptr); }).join();
      },
      testing::KilledBySignal(SIGSEGV), "");
  // A full stack ends in the same SIGSEGV as a bad pointer, so only this name and code show that
  // the reporter tells them apart.
  EXPECT_EQ(ReadFile("crash.txt").rfind("Exception: Stack Overflow (code 0xc00000fd)", 0), 0u)
      << ReadFile("crash.txt").substr(0, 200);
}

TEST_F(CrashReportDeathTest, AReportThatBlocksOnALockTheCrashHeldIsEndedByTheWatchdog) {
  if (platform::test_support::kThreadSanitizer)
    GTEST_SKIP() << "ThreadSanitizer holds the watchdog's alarm back while the report waits for "
                    "its lock: the run would hang";
  // The crashing thread holds the lock that GetCrashReportHeader waits for, so the report cannot
  // finish. The one-second limit has to follow InstallReporter, which sets three. The process must
  // still die of the original signal, with the timeout message on standard error.
  EXPECT_EXIT(
      {
        static std::mutex heap_lock;
        static FileHost host;
        host.blockOn = &heap_lock;
        InstallReporter(host, nullptr, "");
        platform::SetCrashWatchdogSeconds(1);
        heap_lock.lock();
        crash_site();
      },
      testing::KilledBySignal(SIGSEGV), "crash report timed out");
}

TEST_F(CrashReportDeathTest, ACrashInsideMallocNeverHangs) {
  if (platform::test_support::UnderAddressSanitizer()) GTEST_SKIP() << "AddressSanitizer's allocator reports the double free itself";
  if (platform::test_support::kThreadSanitizer) GTEST_SKIP() << "ThreadSanitizer's allocator lets the double free pass: the heap's own check never ends it";
  // Only the way the child ends is checked, not crash.txt, since the heap may be unusable while
  // the report is made.
  EXPECT_EXIT(
      {
        static FileHost host;
        InstallReporter(host, nullptr, "");
        // Another thread makes the heap take its locks.
        std::thread([] {}).join();
        // The heap's own check ends a double free inside free().
        void* volatile block = std::malloc(24);
        std::free(block);
        std::free(block);
      },
      testing::KilledBySignal(SIGABRT), "");
}

}  // namespace
}  // namespace Quib
