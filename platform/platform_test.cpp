/*
 * Checks the platform layer's small services against fixed expectations: random numbers, the
 * clock, text conversion, error messages, user folders, the recursive lock and warnings. Several
 * of them keep process-wide state, such as the installed clock, the environment variables and the
 * warning sinks. A test that changes such state has to put it back, or later tests would run under
 * its settings.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "platform/clock.h"
#include "platform/code_page.h"
#include "platform/debugger.h"
#include "platform/random.h"
#include "platform/recursive_lock.h"
#include "platform/system_error.h"
#include "platform/testing/scoped_env.h"
#include "platform/user_folders.h"
#include "platform/warning.h"

// Seeding with 1 must give exactly these numbers, so a change of the generator shows at once. The
// loop then checks the range, in which both 0 and RandMax are allowed.
TEST(Random, ClassicSequenceAndRange) {
  platform::srand(1);
  EXPECT_EQ(platform::rand(), 41);
  EXPECT_EQ(platform::rand(), 18467);
  EXPECT_EQ(platform::rand(), 6334);
  for (int i = 0; i < 10000; ++i) {
    int r = platform::rand();
    ASSERT_GE(r, 0);
    ASSERT_LE(r, platform::RandMax);
  }
}

TEST(Clock, VirtualClockReplacesWallTime) {
  platform::VirtualClock vc(1000);
  platform::SetVirtualClock(&vc);
  EXPECT_EQ(platform::TickCountMs(), 1000u);
  platform::SleepMs(33);
  EXPECT_EQ(platform::TickCountMs(), 1033u);
  // The counter runs in microseconds and follows the same virtual time: 1033 ms are 1033000.
  EXPECT_EQ(platform::PerformanceCounter(), 1033000u);
  // The clock is a local object, so it must be taken out before the test returns. After that only
  // the order of two real readings can be checked, and they may be equal.
  platform::SetVirtualClock(nullptr);
  uint64_t a = platform::PerformanceCounter();
  EXPECT_GE(platform::PerformanceCounter(), a);
}

TEST(CodePage, AnsiRoundTripOfEveryByte) {
  std::string bytes;
  for (int b = 0; b < 256; ++b) bytes += static_cast<char>(b);
  std::wstring wide;
  ASSERT_TRUE(platform::MultiByteToWide(platform::AnsiCodePage, bytes, wide));
  ASSERT_EQ(wide.size(), 256u);
  // Each byte maps to the character of the same number, including 0 and the range 0x80 to 0x9F,
  // which makes the way back free of loss.
  for (int b = 0; b < 256; ++b) EXPECT_EQ(static_cast<int>(wide[b]), b);
  std::string back;
  ASSERT_TRUE(platform::WideToMultiByte(platform::AnsiCodePage, wide, back));
  EXPECT_EQ(back, bytes);
  // U+0416 has no single byte here; it becomes "?" and the call still succeeds.
  ASSERT_TRUE(platform::WideToMultiByte(platform::AnsiCodePage, L"a\u0416b", back));
  EXPECT_EQ(back, "a?b");
  // A character above U+FFFF is one pair of units and one "?"; a lone surrogate is one "?".
  const std::wstring pair = {L'a', wchar_t(0xD83D), wchar_t(0xDE00), L'b', wchar_t(0xD83D)};
  ASSERT_TRUE(platform::WideToMultiByte(platform::AnsiCodePage, pair, back));
  EXPECT_EQ(back, "a?b?");
}

TEST(CodePage, Utf8) {
  struct Case {
    std::wstring wide;
    std::string utf8;
  };
  // Characters above U+FFFF are held as two units whatever the width of wchar_t: D83D DE00 is
  // U+1F600, four bytes in UTF-8.
  std::vector<Case> cases = {
      {L"\u00e9t\u00e9", "\xC3\xA9t\xC3\xA9"},
      {L"\u0416\u4E2D", "\xD0\x96\xE4\xB8\xAD"},
      {std::wstring{wchar_t(0xD83D), wchar_t(0xDE00)}, "\xF0\x9F\x98\x80"},
  };
  for (const auto& c : cases) {
    std::string n;
    ASSERT_TRUE(platform::WideToMultiByte(platform::Utf8CodePage, c.wide, n));
    EXPECT_EQ(n, c.utf8);
    std::wstring w;
    ASSERT_TRUE(platform::MultiByteToWide(platform::Utf8CodePage, c.utf8, w));
    EXPECT_EQ(w, c.wide);
  }
  // In turn: a lead byte with nothing after it, an overlong zero, a byte UTF-8 never uses, an
  // encoded surrogate, and a three-byte character cut short.
  for (std::string bad : {"\xC3", "\xC0\x80", "a\xFFz", "\xED\xA0\x80", "\xE4\xB8"}) {
    std::wstring w = L"keep";
    EXPECT_FALSE(platform::MultiByteToWide(platform::Utf8CodePage, bad, w)) << bad;
    // Failed input must leave the caller's string as it was, rather than half converted.
    EXPECT_EQ(w, L"keep");
  }
}

TEST(SystemError, MessageHasNoLineBreak) {
  std::string m = platform::ErrorMessage(2);
  EXPECT_FALSE(m.empty());
  EXPECT_NE(m.back(), '\n');
}

using platform::test_support::ScopedEnv;

TEST(UserFolders, DataFolderFollowsXdg) {
  // Folders made up under the temporary folder; nothing is created.
  const std::string home = platform::TempFolder() + "velmora-fake-home";
  const std::string xdg_data = platform::TempFolder() + "velmora-xdg-data";
  ScopedEnv fake_home("HOME", home.c_str());
  {
    // The slash at the end is dropped, so callers can append "/name" without doubling it.
    ScopedEnv xdg("XDG_DATA_HOME", (xdg_data + "/").c_str());
    EXPECT_EQ(platform::UserDataFolder(), xdg_data);
  }
  {
    ScopedEnv xdg("XDG_DATA_HOME", nullptr);
    EXPECT_EQ(platform::UserDataFolder(), home + "/.local/share");
  }
  {
    // A relative value is not a usable folder; the default applies.
    ScopedEnv xdg("XDG_DATA_HOME", "relative/data");
    EXPECT_EQ(platform::UserDataFolder(), home + "/.local/share");
  }
}

TEST(UserFolders, WithoutHomeOrXdgBothFoldersFollowOneAbsoluteRule) {
  // Neither the data nor the configuration ever lands at the file system's
  // root or in the folder the program runs in.
  ScopedEnv no_home("HOME", nullptr);
  ScopedEnv no_data("XDG_DATA_HOME", nullptr);
  ScopedEnv no_config("XDG_CONFIG_HOME", nullptr);
  // The fallback depends on the machine, so its value is not fixed here; it only has to be
  // absolute and not the root itself.
  const std::string home = platform::HomeFolder();
  ASSERT_FALSE(home.empty());
  EXPECT_EQ(home.front(), '/');
  EXPECT_NE(home, "/");
  EXPECT_EQ(platform::UserDataFolder(), home + "/.local/share");
  EXPECT_EQ(platform::UserConfigFolder(), home + "/.config");
  // A relative HOME is no home either.
  ScopedEnv relative_home("HOME", "relative/home");
  EXPECT_EQ(platform::HomeFolder(), home);
}

TEST(RecursiveLock, TheOwningThreadReentersOthersWait) {
  platform::RecursiveLock lock;
  platform::LockGuard outer(lock);
  ASSERT_TRUE(lock.try_lock());  // the same thread enters again
  // Starts as true, so the check below fails unless the other thread really ran and was refused.
  // The join makes it finish before the value is read.
  bool other = true;
  std::thread([&] { other = lock.try_lock(); }).join();
  EXPECT_FALSE(other);
  // Undoes the try_lock; the guard gives back its own hold at the end.
  lock.unlock();
}

TEST(Warning, GoesToTheInstalledSinkAndTheSinkCanBeRestored) {
  std::vector<std::string> seen;
  auto previous = platform::SetWarningSink([&](std::string_view text) { seen.emplace_back(text); });
  platform::Warn("no audio device; the mixer is silent");
  platform::Warn("display mode 24-bit is not offered");
  // Putting the old sink back returns the test's own, which must not be empty. It refers to the
  // local list and so must not stay installed.
  auto mine = platform::SetWarningSink(std::move(previous));
  ASSERT_TRUE(mine);
  EXPECT_EQ(seen, (std::vector<std::string>{"no audio device; the mixer is silent",
                                            "display mode 24-bit is not offered"}));
}

// Warnings and debug text are for a developer: with a log registered they
// go there (the log copies its warnings to stderr when a developer asks, and
// debug text goes there too then); what a player should act on goes on
// stderr as well, each text once.
TEST(Warning, DeveloperTextGoesToTheLogAndThePlayersToStderrOnce) {
  if (platform::IsDebuggerPresent()) GTEST_SKIP() << "a debugger asks for everything on stderr";
  std::vector<std::string> logged;
  platform::SetWarningLog([&](std::string_view text) { logged.emplace_back(text); });
  platform::SetDebugTextLog([&](std::string_view text) { logged.emplace_back(text); });
  const struct {
    const char* asked;  // VELMORA_DEBUG_OUTPUT
    // Only "1" brings the debug text to stderr. The warning stays off it in all three cases,
    // because a registered log is the one to copy warnings.
    const char* said;
  } cases[] = {{nullptr, ""}, {"0", ""}, {"1", "geometry\n"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.asked != nullptr ? c.asked : "unset");
    platform::test_support::ScopedEnv asked("VELMORA_DEBUG_OUTPUT", c.asked);
    logged.clear();
    testing::internal::CaptureStderr();
    platform::Warn("addressing");
    platform::OutputDebugText("geometry\n");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.said);
    EXPECT_EQ(logged, (std::vector<std::string>{"addressing", "geometry\n"}));
  }
  logged.clear();
  testing::internal::CaptureStderr();
  platform::WarnPlayer("no sound device (this test's own text)");
  platform::WarnPlayer("no sound device (this test's own text)");
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "warning: no sound device (this test's own text)\n");
  // The repeated text is left out on stderr only; the log receives both.
  EXPECT_EQ(logged.size(), 2u);
  // Empty functions unregister the logs, which refer to a local list.
  platform::SetWarningLog({});
  platform::SetDebugTextLog({});
}
