/*
 * Tests the scope helpers by one pattern: note the state, change it in an inner block, and check
 * after the block that it is back. The helpers are also used on each other's behalf, as when
 * ScopedEnv points TMPDIR at a place where TempFolder must fail.
 */
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

#include "platform/testing/captured_warnings.h"
#include "platform/testing/scoped_env.h"
#include "platform/testing/temp_folder.h"
#include "platform/warning.h"

namespace platform::test_support {
namespace {

namespace fs = std::filesystem;

TEST(TempFolder, IsFreshAndGoesWithEverythingInItEvenReadOnlyParts) {
  std::string kept;
  {
    TempFolder folder("support_test");
    // The same prefix twice must still give two different folders.
    TempFolder other("support_test");
    kept = folder.Path();
    EXPECT_NE(folder.Path(), other.Path());
    EXPECT_TRUE(fs::is_directory(kept));
    EXPECT_TRUE(fs::is_empty(kept));
    EXPECT_EQ(folder / "a.txt", kept + "/a.txt");
    fs::create_directories(folder / "locked/inner");
    // The unnamed stream closes at the end of this statement, before the write permission is taken
    // away below.
    std::ofstream(folder / "locked/inner/file") << "x";
    ::chmod((folder / "locked").c_str(), 0500);
  }
  EXPECT_FALSE(fs::exists(kept));
}

TEST(TempFolder, ThrowsWhenTheFolderCannotBeMade) {
  // temp_directory_path reads TMPDIR, so this steers where TempFolder tries to make its folder.
  ScopedEnv tmp("TMPDIR", "/proc/self");  // no folder can be made there
  EXPECT_THROW(TempFolder("support_test"), std::system_error);
}

TEST(ScopedCurrentFolder, ComesBackAtTheEndOfTheScope) {
  const fs::path before = fs::current_path();
  TempFolder folder("support_test");
  {
    ScopedCurrentFolder here(folder.Path());
    // The system reports the current folder with links resolved, so the expected path is resolved
    // too.
    EXPECT_EQ(fs::current_path(), fs::canonical(folder.Path()));
  }
  EXPECT_EQ(fs::current_path(), before);
}

TEST(ScopedEnv, RestoresTheOldValueOrItsAbsence) {
  const char* name = "VELMORA_SUPPORT_TEST_VARIABLE";
  ::unsetenv(name);
  {
    ScopedEnv set(name, "one");
    EXPECT_STREQ(::getenv(name), "one");
    {
      ScopedEnv unset(name, nullptr);
      EXPECT_EQ(::getenv(name), nullptr);
      // Set changes the variable but not the remembered "one", which must come back below.
      unset.Set(std::string("two"));
      EXPECT_STREQ(::getenv(name), "two");
    }
    EXPECT_STREQ(::getenv(name), "one");
  }
  EXPECT_EQ(::getenv(name), nullptr);
}

TEST(CapturedWarnings, KeepsWarningsAndGivesTheOldSinkBack) {
  std::vector<std::string> outer;
  // The sink refers to the local vector, so it has to be replaced again before the test ends.
  WarningSink previous = SetWarningSink([&](std::string_view text) { outer.emplace_back(text); });
  {
    CapturedWarnings warnings;
    Warn("no audio device");
    Warn("display mode 24-bit is not offered");
    EXPECT_EQ(warnings.Texts(),
              (std::vector<std::string>{"no audio device", "display mode 24-bit is not offered"}));
    EXPECT_TRUE(warnings.Contains("24-bit"));
    EXPECT_FALSE(warnings.Contains("16-bit"));
    warnings.Clear();
    EXPECT_TRUE(warnings.Texts().empty());
  }
  Warn("after");
  SetWarningSink(std::move(previous));
  // Only the warning sent after the block arrives here; the two inside it went to the inner sink.
  EXPECT_EQ(outer, std::vector<std::string>{"after"});
}

}  // namespace
}  // namespace platform::test_support
