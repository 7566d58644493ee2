/*
 * Runs the start files against XML written into a temporary folder, which is made the current one
 * because the paths are relative. The values live for the whole process, so the fixture resets
 * them on both sides of each test.
 */
#include "game/app/start_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/testing/temp_folder.h"

namespace orvan::velmora {
namespace {

namespace fs = std::filesystem;

class StartFilesTest : public testing::Test {
 protected:
  StartFilesTest() : previous_(fs::current_path()) {
    fs::current_path(folder_.Path());
    fs::create_directories("xml");
    reset_start_files();
  }
  ~StartFilesTest() override {
    reset_start_files();
    fs::current_path(previous_);
  }
  fs::path previous_;
  platform::test_support::TempFolder folder_{"start"};
};

TEST_F(StartFilesTest, AnEmptyValueIsLookedForAgainAndAFoundOneIsKept) {
  EXPECT_EQ(language_id(), "");
  EXPECT_EQ(publisher_folder(), "");
  // The unnamed stream closes at the end of its statement, so the text is in the file before the
  // next read.
  std::ofstream("xml/language_id.xml") << "<?xml version=\"1.0\"?>\n<language lang=\"de\"/>\n";
  std::ofstream("xml/publisher.xml") << "<?xml version=\"1.0\"?>\n<path folder=\"Shop\"/>\n";
  EXPECT_EQ(language_id(), "de");
  EXPECT_EQ(publisher_folder(), "Shop");
  std::ofstream("xml/language_id.xml") << "<?xml version=\"1.0\"?>\n<language lang=\"fr\"/>\n";
  EXPECT_EQ(language_id(), "de");
}

TEST_F(StartFilesTest, OnlyTheElementItselfCarriesTheKey) {
  std::ofstream("xml/language_id.xml")
      << "<?xml version=\"1.0\"?>\n<root><language lang=\"en\"/></root>\n";
  // "root/language/@lang" is not the key: only the two forms of the element itself count.
  EXPECT_EQ(language_id(), "");
  // The miss above left the cached value empty, so the new file is read without a reset.
  std::ofstream("xml/language_id.xml") << "<?xml version=\"1.0\"?>\n<language lang=\"en\" />";
  EXPECT_EQ(language_id(), "en");
}

}  // namespace
}  // namespace orvan::velmora
