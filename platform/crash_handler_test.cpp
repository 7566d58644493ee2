#include "platform/crash_handler.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <cstdio>
#include <stdexcept>
#include <thread>

namespace {

platform::CrashFilterResult describe(const platform::CrashReport& report) {
  std::fprintf(stderr, "filter: signal %d %s context %s\n", report.signal, report.description,
               report.context && report.instruction ? "yes" : "no");
  return platform::CrashFilterResult::ContinueSearch;
}

platform::CrashFilterResult handle(const platform::CrashReport&) {
  return platform::CrashFilterResult::Handled;
}

int calls = 0;
platform::CrashFilterResult count_and_crash_again(const platform::CrashReport&) {
  std::fprintf(stderr, "filter call %d\n", ++calls);
  raise(SIGSEGV);  // a crash inside the filter must not call it again
  return platform::CrashFilterResult::ContinueSearch;
}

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
  EXPECT_EXIT((platform::SetCrashFilter(count_and_crash_again), raise(SIGABRT)),
              testing::KilledBySignal(SIGSEGV), "filter call 1\n$");
}

TEST(CrashHandlerDeathTest, UncaughtExceptionGoesThroughTheFilterOnce) {
  EXPECT_EXIT((platform::SetCrashFilter(describe), throw_on_thread()),
              testing::KilledBySignal(SIGABRT),
              "^filter: signal 0 unhandled exception: boom context no\n$");
}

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
