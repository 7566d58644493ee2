/*
 * Checks where the folders end up and how data paths are mapped to a skin. The folder cases run
 * against a temporary home and reset the shared path state around each test, because init_paths()
 * does its work only once until a reset. The mapping table calls the three-argument overload,
 * which uses no shared state and so needs no fixture.
 */
#include "libs/config/path_manager.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "libs/config/skin_settings.h"
#include "libs/properties/xml_test_support.h"
#include "platform/testing/scoped_env.h"
#include "platform/testing/temp_folder.h"
#include "platform/user_folders.h"

namespace orvan::tandel {
namespace {

namespace fs = std::filesystem;
using test_support::CapturingLogSink;

// Points HOME and XDG_DATA_HOME at a fresh folder for one test.
class FakeHome : public ::testing::Test {
 protected:
  // The environment is already redirected here, since the members are constructed before SetUp
  // runs.
  void SetUp() override { reset_paths(); }
  void TearDown() override {
    reset_paths();
    // reset_paths() does not touch the skin setting, which would otherwise carry "en" into later
    // tests.
    skin_postfix_setting().clear();
  }

  ::platform::test_support::TempFolder folder_{"fake_home"};
  // Members initialize in declaration order: the folder must exist before its path goes into the
  // variables.
  const fs::path home_{folder_.Path()};
  ::platform::test_support::ScopedEnv home_variable_{"HOME", home_.string()};
  ::platform::test_support::ScopedEnv data_home_variable_{"XDG_DATA_HOME",
                                                          (home_ / "share").string()};
};

TEST_F(FakeHome, ProductFolderIsCreatedLoggedAndUsedForUserFiles) {
  CapturingLogSink log;
  set_product_subfolder("Orvanworks/VelmoraGrand");
  const std::string share = (home_ / "share").string();
  const std::string product = share + "/Orvanworks/VelmoraGrand/";
  // The test itself makes none of these folders; set_product_subfolder() has created the whole
  // chain.
  EXPECT_TRUE(fs::is_directory(product));
  EXPECT_EQ(user_folder(), share + "/");
  EXPECT_EQ(product_folder(), product);
  EXPECT_EQ(user_file_path("config/config_user.cfg.xml"), product + "config/config_user.cfg.xml");

  const std::string program = platform::ProgramFolder() + "/";
  const std::vector<std::string> expected = {
      "[TandelWrapper.PathManager] Postfix: Orvanworks/VelmoraGrand\n",
      "[TandelWrapper.PathManager] Process path: " + program + "\n",
      "[TandelWrapper.PathManager] System's user path: " + share + "/\n",
      "[TandelWrapper.PathManager] System's product path: " + product + "\n",
  };
  // Compares the whole list, so the order counts and an extra entry fails.
  EXPECT_EQ(log.entries, expected);

  // Worked out once: a later sub-folder changes nothing and logs nothing.
  set_product_subfolder("Other/");
  EXPECT_EQ(product_folder(), product);
  EXPECT_EQ(log.entries.size(), 4u);
}

TEST_F(FakeHome, WithoutASubfolderUserFilesLieBesideTheProgram) {
  // No init_paths() call is needed first, as user_file_path() makes it.
  EXPECT_EQ(user_file_path("config/config_user.cfg.xml"),
            platform::ProgramFolder() + "/config/config_user.cfg.xml");
  EXPECT_EQ(product_folder(), "");
}

TEST_F(FakeHome, ASubfolderEndingWithASlashGetsNoSecondOne) {
  set_product_subfolder("Orvanworks/VelmoraGrand/");
  EXPECT_EQ(product_folder(), (home_ / "share").string() + "/Orvanworks/VelmoraGrand/");
}

TEST_F(FakeHome, WithoutHomeOrDataFolderTheUserFolderIsStillTheUsersOwn) {
  // The same rule as the game's player files: never the file system's root
  // nor a folder relative to where the program runs.
  home_variable_.Set(nullptr);
  data_home_variable_.Set(nullptr);
  ::platform::test_support::ScopedCurrentFolder here(home_.string());
  init_paths();
  EXPECT_EQ(user_folder(), platform::UserDataFolder() + "/");
  // Stops the test on an empty string, for which front() is undefined.
  ASSERT_FALSE(user_folder().empty());
  EXPECT_EQ(user_folder().front(), '/');
  // init_paths() appends a slash to whatever it gets, so an empty application-data folder would
  // show up as "/".
  EXPECT_NE(user_folder(), "/");
}

TEST(LocalizedDataPath, MapsDataPathsIntoTheSkinFolder) {
  const struct {
    const char* path;
    const char* program_folder;
    const char* expected;
  } cases[] = {
      {"Data/Images/Back.png", "/opt/game/", "data/ru/images/back.png"},
      {"data/fonts/main.txt", "/opt/game/", "data/ru/fonts/main.txt"},
      {"/opt/game/data/Images/Back.png", "/opt/game/", "data/ru/images/back.png"},
      // The program folder's own "data" is not the data folder.
      {"/srv/Database/game/Data/x.png", "/srv/Database/game/", "data/ru/x.png"},
      {"/srv/mydata/Data/x.png", "/srv/mydata/", "data/ru/x.png"},
      // No "data" at all: the path comes back unchanged.
      {"Images/Back.png", "/opt/game/", "Images/Back.png"},
      {"", "/opt/game/", ""},
      // A "data" only inside the program folder's part does not count.
      {"/srv/mydata/images/x.png", "/srv/mydata/", "/srv/mydata/images/x.png"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    // In "/srv/Database/game/Data/x.png" the first "data" is at 5; the search goes on from 9 and
    // takes the one at 19.
    EXPECT_EQ(localized_data_path(c.path, c.program_folder, "ru"), c.expected);
  }
}

TEST_F(FakeHome, LocalizedDataPathUsesTheSkinSettingAndTheProgramFolder) {
  skin_postfix_setting() = "en";
  // A "data" at position 0 is taken at once, without looking at the program folder.
  EXPECT_EQ(localized_data_path("Data/Images/Back.png"), "data/en/images/back.png");
  // program_folder() only returns the stored string, so the folders must be worked out before it
  // is used.
  init_paths();
  EXPECT_EQ(localized_data_path(program_folder() + "Data/Images/Back.png"),
            "data/en/images/back.png");
}

}  // namespace
}  // namespace orvan::tandel
