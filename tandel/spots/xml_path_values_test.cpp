/*
 * Writes small XML texts to a temporary file, loads each through XmlPathValues and compares the
 * whole resulting map, so an unexpected extra key fails as surely as a missing one. The cases
 * cover numbered lists, a broken tail and a file that is absent.
 */
#include "tandel/spots/xml_path_values.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <string>

#include "platform/testing/temp_folder.h"

namespace orvan::tandel {
namespace {

using Map = std::map<std::string, std::string>;

class XmlPathValuesTest : public testing::Test {
 protected:
  Map read(const std::string& xml) {
    const std::string path = folder_ / "values.xml";
    // The temporary stream closes at the end of this statement, so the text is on disk before load
    // opens the file.
    std::ofstream(path, std::ios::binary) << xml;
    XmlPathValues values;
    EXPECT_TRUE(values.load(path));
    EXPECT_TRUE(values.loaded());
    return values.values();
  }
  platform::test_support::TempFolder folder_{"xmlpaths"};
};

TEST_F(XmlPathValuesTest, KeysAndNumberedLists) {
  struct Case {
    const char* xml;
    Map keys;
  };
  // Only elements with attributes take a number: the bare second "level." is skipped, so exp "2"
  // lands under level.00002. Bare lists share the key "list.", so the second list's first item
  // overwrites "1" with "2".
  const Case cases[] = {
      {"<root version=\"3\"><language lang=\"en\"/></root>",
       {{"root/@version", "3"}, {"language/@lang", "en"}}},
      {"<root><level. exp=\"1\"/><level./><level. exp=\"2\"/></root>",
       {{"level.00001/@exp", "1"}, {"level.00002/@exp", "2"}}},
      {"<root><list. n=\"a\"><item. a=\"1\"/><item. a=\"2\"/></list.>"
       "<list. n=\"b\"><item. a=\"3\"/></list.></root>",
       {{"list.00001/@n", "a"},
        {"list.00001/item.00001/@a", "1"},
        {"list.00001/item.00002/@a", "2"},
        {"list.00002/@n", "b"},
        {"list.00002/item.00001/@a", "3"}}},
      {"<root><list.><item. a=\"1\"/></list.><list.><item. a=\"2\"/></list.></root>",
       {{"list./item.00001/@a", "2"}}},
      {"<root><path folder=\"x\"/><path folder=\"y\"/></root>", {{"path/@folder", "y"}}},
  };
  for (const Case& c : cases) EXPECT_EQ(read(c.xml), c.keys) << c.xml;
}

TEST_F(XmlPathValuesTest, ASyntaxErrorKeepsWhatWasRead) {
  // The tag of b is never completed, so y stays out although it was already spelled out.
  EXPECT_EQ(read("<root><a x=\"1\"/><b y=\"2\" <<< "), (Map{{"a/@x", "1"}}));
}

TEST_F(XmlPathValuesTest, AMissingFileGivesNothing) {
  XmlPathValues values(folder_ / "missing.xml");
  EXPECT_FALSE(values.loaded());
  EXPECT_TRUE(values.values().empty());
  EXPECT_EQ(values.value("language/@lang", "en"), "en");
}

}  // namespace
}  // namespace orvan::tandel
