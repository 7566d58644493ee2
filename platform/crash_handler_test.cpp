/*
 * Checks the crash handling from outside, through what a dying process prints and how it ends.
 * Each EXPECT_EXIT statement runs in a child process, so the filter set there, the counter and the
 * crash itself don't reach the test process. A filter speaks to the parent in two ways: its stderr
 * output is matched against a pattern, and its result decides whether the child dies by the signal
 * or exits with a code. The last test crashes nothing and works on the test process's own filter.
 */
#include "platform/crash_handler.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <cstdio>
#include <cstring>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>

#include "platform/stack_walk.h"
#include "platform/testing/thread_sanitizer.h"

namespace {

platform::CrashFilterResult describe(const platform::CrashReport& report) {
  std::fprintf(stderr, "filter: signal %d %s context %s\n", report.signal, report.description,
               report.context && report.instruction ? "yes" : "no");
  return platform::CrashFilterResult::ContinueSearch;
}

platform::CrashFilterResult handle(const platform::CrashReport&) {
  return platform::CrashFilterResult::Handled;
}

// Counts within one child process. A second call of the filter would print "filter call 2".
int calls = 0;
platform::CrashFilterResult count_and_crash_again(const platform::CrashReport&) {
  std::fprintf(stderr, "filter call %d\n", ++calls);
  raise(SIGSEGV);  // a crash inside the filter must not call it again
  return platform::CrashFilterResult::ContinueSearch;
}

// The exception leaves the thread's function, so std::terminate runs on that thread and join does
// not return. The abort is there to keep the [[noreturn]] promise.
[[noreturn]] void throw_on_thread() {
  std::thread([] { throw std::runtime_error("boom"); }).join();
  std::abort();
}

TEST(CrashHandlerDeathTest, FilterSeesTheCrashThenTheSignalKills) {
  EXPECT_EXIT((platform::SetCrashFilter(describe), raise(SIGSEGV)),
              testing::KilledBySignal(SIGSEGV), "filter: signal 11 SIGSEGV context yes");
  EXPECT_EXIT((platform::SetCrashFilter(describe), raise(SIGFPE)), testing::KilledBySignal(SIGFPE),
              "filter: signal 8 SIGFPE");
  EXPECT_EXIT((platform::SetCrashFilter(describe), std::abort()), testing::KilledBySignal(SIGABRT),
              "filter: signal 6 SIGABRT");
  EXPECT_EXIT((platform::SetCrashFilter(describe), raise(SIGILL)), testing::KilledBySignal(SIGILL),
              "filter: signal 4 SIGILL");
}

TEST(CrashHandlerDeathTest, HandledEndsQuietlyAndFiltersRunOnce) {
  EXPECT_EXIT((platform::SetCrashFilter(handle), raise(SIGSEGV)),
              testing::ExitedWithCode(128 + SIGSEGV), "");
  // The first crash is SIGABRT and the one inside the filter SIGSEGV, so the ending signal shows
  // which of them killed the process. The closing $ rejects a second "filter call" line.
  EXPECT_EXIT((platform::SetCrashFilter(count_and_crash_again), raise(SIGABRT)),
              testing::KilledBySignal(SIGSEGV), "filter call 1\n$");
}

TEST(CrashHandlerDeathTest, UncaughtExceptionGoesThroughTheFilterOnce) {
  // Anchored at both ends: if the SIGABRT that ends the process were reported as well, the extra
  // line would break the match.
  EXPECT_EXIT((platform::SetCrashFilter(describe), throw_on_thread()),
              testing::KilledBySignal(SIGABRT),
              "^filter: signal 0 unhandled exception: boom context no\n$");
}

// Says where the filter runs and whether the capture holds the crashing function.
platform::CrashFilterResult describe_capture(const platform::CrashReport& report) {
  stack_t current{};
  // With a null first argument sigaltstack changes nothing and only reads the state; SS_ONSTACK is
  // set while the thread runs on its alternate stack.
  sigaltstack(nullptr, &current);
  const bool on_signal_stack = (current.ss_flags & SS_ONSTACK) != 0;
  std::string names;  // allocating is fine here: the handler has returned
  for (int i = 0; report.capture && i < report.capture->frame_count; ++i) {
    platform::SymbolInfo info;
    if (platform::LookUpSymbol(report.capture->frames[i], info)) names += info.name + ";";
  }
  // A substring search, so the name is found with its namespace or in mangled form too.
  const bool found = names.find("crash_here") != std::string::npos;
  std::fprintf(stderr, "filter: signal %d signal stack %s crashing frame %s chain %s\n",
               report.signal, on_signal_stack ? "yes" : "no", found ? "yes" : "no",
               report.capture && report.capture->chain_count > 0 ? "yes" : "no");
  return platform::CrashFilterResult::ContinueSearch;
}

// Writes to an unmapped page near address 0 (not null: that would be caught
// by the undefined-behaviour checks before the fault).
volatile std::uintptr_t bad_address = 16;
// Kept out of line so that the function has a frame and a symbol of its own for describe_capture
// to find.
[[gnu::noinline]] void crash_here() { *reinterpret_cast<volatile int*>(bad_address) = 1; }

volatile long depth_limit = 1L << 40;  // never reached: the stack ends first
[[gnu::noinline]] int recurse_forever(volatile char* previous) {
  depth_limit = depth_limit - 1;
  if (depth_limit == 0) return 0;
  volatile char block[4096];
  // Each call takes at least 4096 bytes, so an 8 MiB stack ends within 2048 calls. Reading
  // block[1] after the inner call keeps this from being a tail call, which could reuse one frame.
  block[0] = previous ? previous[0] : 1;
  return recurse_forever(block) + block[1];
}

std::mutex never_free;
platform::CrashFilterResult block_forever(const platform::CrashReport&) {
  std::fprintf(stderr, "filter blocks\n");
  // The crashed code holds the lock (as a crash inside malloc holds the heap's).
  std::lock_guard<std::mutex> guard(never_free);
  // Getting here would give exit code 139 (128 + 11), so KilledBySignal in the test tells the
  // watchdog's end from a filter that returned.
  return platform::CrashFilterResult::Handled;
}

TEST(CrashHandlerDeathTest, FilterRunsOutsideTheSignalContextWithTheCrashedStack) {
  EXPECT_EXIT((platform::SetCrashFilter(describe_capture), crash_here()),
              testing::KilledBySignal(SIGSEGV),
              "filter: signal 11 signal stack no crashing frame yes chain yes");
  // On another thread too.
  EXPECT_EXIT((platform::SetCrashFilter(describe_capture),
               platform::StartThread([] { crash_here(); }).join()),
              testing::KilledBySignal(SIGSEGV),
              "filter: signal 11 signal stack no crashing frame yes");
}

// StartThread matters here: with its own stack used up, the worker needs the alternate one for the
// handler to run at all.
TEST(CrashHandlerDeathTest, StackOverflowOnAWorkerThreadReachesTheFilter) {
  EXPECT_EXIT((platform::SetCrashFilter(describe),
               platform::StartThread([] { recurse_forever(nullptr); }).join()),
              testing::KilledBySignal(SIGSEGV), "filter: signal 11 SIGSEGV context yes");
}

TEST(CrashHandlerDeathTest, WatchdogEndsAFilterThatBlocks) {
  if (platform::test_support::kThreadSanitizer)
    GTEST_SKIP() << "ThreadSanitizer holds the watchdog's alarm back while the filter waits for "
                    "its lock: the run would hang";
  EXPECT_EXIT(
      {
        platform::SetCrashWatchdogSeconds(1);
        platform::SetCrashFilter(block_forever);
        never_free.lock();
        crash_here();
      },
      testing::KilledBySignal(SIGSEGV), "filter blocks\ncrash report timed out");
}

// The first expectation needs a process where no filter was set before. The last call puts null
// back, so describe does not stay installed.
TEST(CrashHandler, SetAnswersThePrevious) {
  // Installing here is harmless: a null filter is called by nothing.
  EXPECT_EQ(platform::SetCrashFilter(nullptr), nullptr);
  EXPECT_EQ(platform::SetCrashFilter(describe), nullptr);
  EXPECT_EQ(platform::CurrentCrashFilter(), describe);
  EXPECT_EQ(platform::SetCrashFilter(nullptr), describe);
  EXPECT_STREQ(platform::CrashSignalName(SIGSEGV), "SIGSEGV");
  EXPECT_STREQ(platform::CrashSignalName(SIGHUP), "signal");
}

}  // namespace
