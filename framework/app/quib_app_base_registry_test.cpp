/*
 * Checks the registry helpers and the settings against a real store file in a temporary folder.
 * Most tests write through one application object and then look at the store directly or load the
 * settings into a second object, as a later run would. The fixture gives each test its own file,
 * so no test depends on values left by another. Separate cases cover a killed process, a damaged
 * file and a full start-up.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "framework/app/app_test_support.h"
#include "framework/app/quib_app_base.h"
#include "platform/ddraw.h"
#include "platform/registry_store.h"
#include "platform/testing/temp_folder.h"

namespace Quib {
namespace {

// The full path that Configure's key leads to, for looking into the store without the
// application's help.
constexpr const char* kKey = "SOFTWARE\\Maker\\Game";

class RegistrySettingsTest : public testing::Test {
 protected:
  // The folder member is already built when this body runs, and it outlives the destructor's body,
  // so the store is pointed elsewhere before the folder goes.
  RegistrySettingsTest() { platform::SetUserRegistryFile(folder_ / "registry.dat"); }
  ~RegistrySettingsTest() override { platform::SetUserRegistryFile(""); }

  // The trailing slash is deliberate: the values must still land under kKey, which has none.
  static void Configure(QuibAppBase& app) { app.registryKey = "Maker\\Game\\"; }
  static uint32_t Stored(const std::string& key, const std::string& name) {
    // Starts at a number that no test expects, so a read that fills in nothing cannot pass for a
    // stored value.
    uint32_t value = 0xDEAD;
    uint32_t size = 4;
    uint32_t type = 0;
    EXPECT_EQ(platform::UserRegistry().QueryValue(key, name, &type, &value, &size),
              platform::RegistryStatus::Ok)
        << name;
    EXPECT_EQ(type, platform::kRegDword) << name;
    return value;
  }

  platform::test_support::TempFolder folder_{"registry-settings"};
};

TEST_F(RegistrySettingsTest, AnEmptyKeyReadsAndWritesNothing) {
  QuibAppBase app;
  app.musicVolume = 0.5;
  app.ReadSettings();
  EXPECT_TRUE(app.settingsRead);
  EXPECT_DOUBLE_EQ(app.musicVolume, 0.5);
  EXPECT_FALSE(app.RegistryWriteInteger("MusicVolume", 1));
  int value = 0;
  EXPECT_FALSE(app.RegistryReadInteger("MusicVolume", value));
  // Not even the top key may appear, which shows that the calls stopped before reaching the store.
  EXPECT_FALSE(platform::UserRegistry().KeyExists("SOFTWARE"));
}

TEST_F(RegistrySettingsTest, TheKeyComesFromTheStringTable) {
  QuibAppBase app;
  app.SetString("RegistryKey", L"Other\\Game");
  app.ReadSettings();
  EXPECT_EQ(app.registryKey, "Other\\Game");
  EXPECT_EQ(Stored("SOFTWARE\\Other\\Game", "InProgress"), 1u);
}

// Checks both sides: first the raw numbers in the store, then the members a second object loads
// from them.
TEST_F(RegistrySettingsTest, SettingsRoundTripInTheirStoredForms) {
  {
    QuibAppBase app;
    Configure(app);
    app.musicVolume = 0.85;
    app.sfxVolume = 0.29;  // 28.999999999999996 in double precision
    app.windowed = false;
    app.preferredX = -20;
    app.preferredY = 300;
    app.customCursorsEnabled = true;
    app.waitForVSync = true;
    app.Mute(false);
    app.WriteSettings();
  }
  EXPECT_EQ(Stored(kKey, "MusicVolume"), 85u);
  EXPECT_EQ(Stored(kKey, "SfxVolume"), 28u);
  EXPECT_EQ(Stored(kKey, "Muted"), 1u);
  EXPECT_EQ(Stored(kKey, "ScreenMode"), 1u);
  // A negative position is stored as its 32-bit pattern and must come back as -20 through the
  // signed read.
  EXPECT_EQ(Stored(kKey, "PreferredX"), static_cast<uint32_t>(-20));
  EXPECT_EQ(Stored(kKey, "CustomCursors"), 1u);
  EXPECT_EQ(Stored(kKey, "WaitForVSync"), 1u);
  EXPECT_EQ(Stored(kKey, "InProgress"), 0u);

  QuibAppBase app;
  Configure(app);
  app.ReadSettings();
  EXPECT_DOUBLE_EQ(app.musicVolume, 0.85);
  // The fraction of a percent lost on writing stays lost: 0.29 was stored as 28.
  EXPECT_DOUBLE_EQ(app.sfxVolume, 0.28);
  EXPECT_EQ(app.muteCount, 1);
  EXPECT_TRUE(app.IsMuted());
  EXPECT_FALSE(app.windowed);
  EXPECT_EQ(app.preferredX, -20);
  EXPECT_EQ(app.preferredY, 300);
  EXPECT_TRUE(app.customCursorsEnabled);
  EXPECT_TRUE(app.waitForVSync);
  EXPECT_TRUE(app.previousRunEnded);
  EXPECT_EQ(Stored(kKey, "InProgress"), 1u);  // this run is going on
}

// After the focus-loss mute alone, muteCount does not exceed autoMuteCount and 0 is stored. The
// second mute is not automatic and tips the comparison, so 1 is stored.
TEST_F(RegistrySettingsTest, OnlyANonAutomaticMuteIsKept) {
  QuibAppBase app;
  Configure(app);
  app.Mute(true);  // focus loss
  app.WriteSettings();
  EXPECT_EQ(Stored(kKey, "Muted"), 0u);
  app.Mute(false);
  app.WriteSettings();
  EXPECT_EQ(Stored(kKey, "Muted"), 1u);
}

TEST_F(RegistrySettingsTest, MissingOrMistypedValuesKeepTheDefaults) {
  QuibAppBase app;
  Configure(app);
  // A string under a name that ReadSettings wants as a number; its two bytes would fit the integer
  // buffer, so this exercises the type check.
  ASSERT_TRUE(app.RegistryWriteString("MusicVolume", "85"));
  app.ReadSettings();
  EXPECT_DOUBLE_EQ(app.musicVolume, 0.85);
  EXPECT_TRUE(app.windowed);
  EXPECT_EQ(app.preferredX, -1);
  int value = 7;
  EXPECT_FALSE(app.RegistryReadInteger("MusicVolume", value));
  // A failed read must leave the caller's variable alone, since ReadSettings relies on that for
  // its defaults.
  EXPECT_EQ(value, 7);
  std::string text;
  EXPECT_TRUE(app.RegistryReadString("MusicVolume", text));
  EXPECT_EQ(text, "85");
}

TEST_F(RegistrySettingsTest, SubkeyPathsInValueNamesMakeNestedKeys) {
  QuibAppBase app;
  Configure(app);
  ASSERT_TRUE(app.RegistryWriteString("Test3D\\RuntimeError", "DrawPrimitive failed"));
  ASSERT_TRUE(app.RegistryWriteInteger("One\\Two\\Value", 5));
  EXPECT_TRUE(platform::UserRegistry().KeyExists("SOFTWARE\\Maker\\Game\\One\\Two"));
  // Read by its full key and bare name, which proves that the path became real subkeys and not a
  // value name with slashes in it.
  EXPECT_EQ(Stored("SOFTWARE\\Maker\\Game\\One\\Two", "Value"), 5u);
  std::string text;
  ASSERT_TRUE(app.RegistryReadString("Test3D\\RuntimeError", text));
  EXPECT_EQ(text, "DrawPrimitive failed");
  app.RegistryEraseValue(L"Test3D\\RuntimeError");
  EXPECT_FALSE(app.RegistryReadString("Test3D\\RuntimeError", text));
}

TEST_F(RegistrySettingsTest, ATooSmallBufferFailsWithTheNeededSize) {
  QuibAppBase app;
  Configure(app);
  ASSERT_TRUE(app.RegistryWriteString("Text", "twelve chars"));
  char small[4];
  uint32_t size = sizeof(small);
  uint32_t type = 0;
  EXPECT_FALSE(app.RegistryRead("Text", &type, small, &size));
  // The size needed is the 12 characters alone, as strings are stored without a terminating zero.
  EXPECT_EQ(size, 12u);
}

TEST_F(RegistrySettingsTest, AScreenModeOfOneStartsInFullScreen) {
  {
    // This object only plants the value; its scope ends before the object that starts up is made.
    QuibAppBase app;
    Configure(app);
    ASSERT_TRUE(app.RegistryWriteInteger("ScreenMode", 1));
  }
  platform::headless::ScopedHeadlessWindows windows;
  platform::test_support::TempFolder runtime("runtime");
  platform::test_support::ScopedEnv variable("XDG_RUNTIME_DIR", runtime.Path());
  platform::DisplaySystem::Get().Reset();
  QuibAppBase app;
  Configure(app);
  // StartUp takes an instance lock named after the product and exits if another process holds it;
  // the process id keeps test runs going on side by side apart.
  app.productName = "RegistryTest" + std::to_string(::getpid());
  // An empty command line would make StartUp read the test program's own arguments and refuse
  // those it does not know. This one has no blank, so no options are taken from it.
  app.commandLine = "game";
  app.StartUp();
  EXPECT_FALSE(app.windowed);
  EXPECT_FALSE(app.windowIsWindowedNow);
}

TEST_F(RegistrySettingsTest, AKilledRunLeavesItsInProgressMark) {
  // The run has to die in a process of its own, because SIGKILL cannot be caught and leaves no
  // chance for WriteSettings or destructors.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    QuibAppBase app;
    Configure(app);
    app.ReadSettings();
    ::kill(::getpid(), SIGKILL);  // ends before WriteSettings
    ::_exit(0);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  // Confirms that the child died by a signal; a plain exit would mean that the kill did not end
  // it.
  ASSERT_TRUE(WIFSIGNALED(status));
  {
    QuibAppBase next;
    Configure(next);
    next.ReadSettings();
    // The child's mark of 1 is still there. The orderly WriteSettings that follows clears it, so
    // the third object sees a finished run.
    EXPECT_FALSE(next.previousRunEnded);
    next.WriteSettings();
  }
  QuibAppBase after;
  Configure(after);
  after.ReadSettings();
  EXPECT_TRUE(after.previousRunEnded);
}

TEST_F(RegistrySettingsTest, TheScreenSaverLeavesNoInProgressMark) {
  QuibAppBase app;
  Configure(app);
  // Must be set before ReadSettings, which decides there whether to write the mark.
  app.screenSaverMode = true;
  app.ReadSettings();
  uint32_t size = 4;
  EXPECT_NE(platform::UserRegistry().QueryValue(kKey, "InProgress", nullptr, nullptr, &size),
            platform::RegistryStatus::Ok);
}

TEST_F(RegistrySettingsTest, ADamagedStoreStartsWithDefaults) {
  {
    QuibAppBase app;
    Configure(app);
    // Differs from the default of 0.85, so the check at the end can tell a lost value from one
    // that survived.
    app.musicVolume = 0.3;
    app.WriteSettings();
  }
  {
    // Opened for update, so one byte in the middle changes while the length and the rest of the
    // file stay the same.
    FILE* file = std::fopen((folder_ / "registry.dat").c_str(), "r+b");
    ASSERT_NE(file, nullptr);
    std::fseek(file, 20, SEEK_SET);
    std::fputc('#', file);
    std::fclose(file);
  }
  // Setting the same path again has the store load the altered file in place of what it held
  // before.
  platform::SetUserRegistryFile(folder_ / "registry.dat");
  QuibAppBase app;
  Configure(app);
  app.ReadSettings();
  EXPECT_DOUBLE_EQ(app.musicVolume, 0.85);
  EXPECT_FALSE(platform::UserRegistry().DamagedCopy().empty());
  EXPECT_EQ(Stored(kKey, "InProgress"), 1u);  // the store works on
}

}  // namespace
}  // namespace Quib
