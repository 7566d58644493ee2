/*
 * Checks the path building, the copying over of player files and the document cache against real
 * files in temporary folders. The fixture makes one folder the current one, since data paths are
 * relative, and points the per-user folder at another through XDG_DATA_HOME. Paths, publisher and
 * documents share one process-wide cache, so it is reset around each test. A test sets the
 * publisher before it asks for a profile path, because the first answer is kept.
 */
#include "game/app/data_paths.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/testing/scoped_env.h"
#include "platform/testing/temp_folder.h"

namespace orvan::velmora {
namespace {

namespace fs = std::filesystem;

// Streams do not create folders, so the parents are made first; the temporary stream closes at the
// end of its statement, so the text is on disk for the next read.
void write(const std::string& path, const std::string& text) {
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

// A file that cannot be opened reads as an empty string.
std::string read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class DataPathsTest : public testing::Test {
 protected:
  DataPathsTest() {
    reset_data_paths();
    previous_ = fs::current_path();
    fs::current_path(data_.Path());
  }
  // Leaves the temporary folder before the members are destroyed, and data_ with them.
  ~DataPathsTest() override {
    fs::current_path(previous_);
    reset_data_paths();
  }
  std::string game_folder() const { return user_.Path() + "/Orvanworks/VelmoraGrand/"; }

  // Declared before user_env_, whose initialiser takes its path.
  platform::test_support::TempFolder user_{"user"};
  platform::test_support::ScopedEnv user_env_{"XDG_DATA_HOME", user_.Path()};
  platform::test_support::TempFolder data_{"data"};
  fs::path previous_;
};

TEST_F(DataPathsTest, DataPathsBelowTheXmlRootWithEitherSeparator) {
  EXPECT_EQ(xml_root(), "xml");
  EXPECT_EQ(location_xml_path("location_2"), "xml/locations/location_2.xml");
  EXPECT_EQ(location_quests_path("location_2"), "xml/locations/location_2_quests.xml");
  EXPECT_EQ(location_xml_path("extra\\location_9"), "xml/locations/extra/location_9.xml");
  EXPECT_EQ(items_xml_path(), "xml/locations/items.xml");
  EXPECT_EQ(skills_xml_path(), "xml/locations/skills.xml");
}

TEST_F(DataPathsTest, ProfilesFolderWithAndWithoutPublisher) {
  set_publisher_subfolder("");
  // The per-user folder already ends in "/", so an empty publisher leaves "//profiles" here, while
  // the old folder has a single slash.
  EXPECT_EQ(profiles_folder(), game_folder() + "/profiles");
  EXPECT_EQ(old_profiles_folder(), game_folder() + "profiles");
  // Without this, profiles_folder() would keep answering the path built for the empty publisher.
  // It clears the publisher too, so the new one is set afterwards.
  reset_data_paths();
  set_publisher_subfolder("Shop");
  EXPECT_EQ(profiles_folder(), game_folder() + "Shop/profiles");
  EXPECT_EQ(high_score_file_path("adventure_1"), game_folder() + "Shop/profiles/adventure_1.hs");
}

TEST_F(DataPathsTest, PlayerFilesComeOverFromTheOldFolderOnce) {
  set_publisher_subfolder("Shop");
  const std::string old_file = game_folder() + "profiles/users.id";
  write(old_file, "old");
  const std::string path = users_id_path();
  EXPECT_EQ(path, game_folder() + "Shop/profiles/users.id");
  EXPECT_EQ(read(path), "old");
  // The new copy is the player's from now on: never replaced by the old one.
  write(path, "new");
  EXPECT_EQ(users_id_path(), path);
  EXPECT_EQ(read(path), "new");
  EXPECT_EQ(read(old_file), "old");
}

TEST_F(DataPathsTest, WithBothFilesTheNewOneIsUsed) {
  set_publisher_subfolder("Shop");
  write(game_folder() + "profiles/last_logged_user.dat", "old");
  write(game_folder() + "Shop/profiles/last_logged_user.dat", "new");
  EXPECT_EQ(read(last_logged_user_path()), "new");
}

TEST_F(DataPathsTest, WithoutAnyFileNothingIsMade) {
  set_publisher_subfolder("");
  EXPECT_FALSE(fs::exists(users_id_path()));
}

TEST_F(DataPathsTest, DocumentsAreParsedOnceAndShared) {
  write("xml/locations/location_1.xml",
        "<?xml version=\"1.0\"?><location><farm width=\"7\"/></location>");
  const tandel::xml::Document& first = location_xml("location_1");
  EXPECT_EQ(&location_xml("location_1"), &first);
  EXPECT_EQ(&location_xml("extra\\location_9"), &location_xml("extra/location_9"));
  EXPECT_TRUE(first.find_node("location/farm"));
  // Changing the file changes nothing for the run.
  write("xml/locations/location_1.xml", "<?xml version=\"1.0\"?><location/>");
  EXPECT_TRUE(location_xml("location_1").find_node("location/farm"));
}

TEST_F(DataPathsTest, MissingOrCutFilesGiveEmptyDocumentsThatStay) {
  write("xml/locations/location_3.xml", "<?xml version=\"1.0\"?><location><farm width=");
  EXPECT_TRUE(location_xml("location_5").top_nodes().empty());
  // Names without a file share one empty document rather than an entry each.
  EXPECT_EQ(&location_xml("location_6"), &location_xml("location_5"));
  EXPECT_TRUE(location_xml("location_3").top_nodes().empty());
  EXPECT_EQ(&location_xml("location_3"), &location_xml("location_3"));
  // The cut file does load, so it keeps an entry of its own with its nodes cleared; a name with no
  // file gets the shared document.
  EXPECT_NE(&location_xml("location_3"), &location_xml("location_5"));
  // Farm and shop stay open, so the depth count would end at 2, not 0.
  write("xml/locations/location_4.xml", "<?xml version=\"1.0\"?><farm><shop><buy items=\"well\"/>");
  EXPECT_TRUE(location_xml("location_4").top_nodes().empty());
  // Unlike location_xml, items_xml keeps its document even when the load fails, so the file
  // written next is not read.
  EXPECT_TRUE(items_xml().top_nodes().empty());
  write(items_xml_path(), "<?xml version=\"1.0\"?><items/>");
  EXPECT_TRUE(items_xml().top_nodes().empty());  // cached as it was first read
  EXPECT_TRUE(skills_xml().top_nodes().empty());
}

}  // namespace
}  // namespace orvan::velmora
