#include "framework/util/system_folders.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "framework/util/app_instance.h"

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
  std::string base = (fs::temp_directory_path() / "user_data_folder_test").string();
  fs::remove_all(base);
  const char* old = std::getenv("XDG_DATA_HOME");
  std::string saved = old ? old : "";
  ::setenv("XDG_DATA_HOME", base.c_str(), 1);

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
  ::setenv("XDG_DATA_HOME", "/elsewhere", 1);
  SetAppDataSubfolder("\\Other\\");
  EXPECT_EQ(GetUserDataFolder(), base + "\\Maker\\Product\\");
  gQuibAppBase = nullptr;
  fs::remove_all(base);
  if (old)
    ::setenv("XDG_DATA_HOME", saved.c_str(), 1);
  else
    ::unsetenv("XDG_DATA_HOME");
}

}  // namespace
}  // namespace Quib
