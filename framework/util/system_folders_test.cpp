#include "framework/util/system_folders.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "framework/util/app_instance.h"
#include "platform/testing/scoped_env.h"
#include "platform/testing/temp_folder.h"

namespace Quib {
namespace {

TEST(SystemFolders, VersionChecksAndDataFolder) {
  EXPECT_FALSE(IsWin9x());
  EXPECT_TRUE(IsVistaOrLater());
  SetDataFolder("x");
  EXPECT_EQ(GetDataFolder(), "x\\");
  SetDataFolder("y/");
  EXPECT_EQ(GetDataFolder(), "y/");
  SetDataFolder("");
  EXPECT_EQ(GetDataFolder(), "");
}

TEST(SystemFolders, UserDataFolderNeedsTheApplicationAndASubfolder) {
  namespace fs = std::filesystem;
  ::platform::test_support::TempFolder folder("system_folders");
  const std::string base = folder / "data";  // made by the code under test
  ::platform::test_support::ScopedEnv data_home("XDG_DATA_HOME", base);

  SetAppDataSubfolder("\\Maker\\Product\\");
  ASSERT_EQ(gQuibAppBase, nullptr);
  EXPECT_EQ(GetUserDataFolder(), "");

  int stand_in = 0;  // any address will do: only its presence is looked at
  gQuibAppBase = reinterpret_cast<QuibAppBase*>(&stand_in);
  SetAppDataSubfolder("");
  EXPECT_EQ(GetUserDataFolder(), "");  // tried again next time
  SetAppDataSubfolder("\\Maker\\Product\\");
  EXPECT_EQ(GetUserDataFolder(), base + "\\Maker\\Product\\");
  EXPECT_TRUE(fs::is_directory(base));  // the application-data folder is created

  // Computed once: later changes do not move it.
  data_home.Set("/elsewhere");
  SetAppDataSubfolder("\\Other\\");
  EXPECT_EQ(GetUserDataFolder(), base + "\\Maker\\Product\\");
  gQuibAppBase = nullptr;
}

}  // namespace
}  // namespace Quib
