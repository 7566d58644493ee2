/*
 * Checks the map and the log together, using a sample file, files written to a temporary folder
 * and a missing path. The log is captured before each read because the result alone cannot show
 * damage: a file that opens answers true even when it breaks off.
 */
#include "libs/config/xml_text_table.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "libs/core/log_capture_test_support.h"
#include "libs/properties/xml_test_support.h"

namespace orvan::tandel {
namespace {

using Table = std::map<std::string, std::wstring>;

TEST(XmlTextTable, FlattensAttributesAndTextsUntilAnError) {
  // "keep" is not in the file and must survive; "skin/title" is, and its old value must be
  // replaced.
  Table table = {{"keep", L"x"}, {"skin/title", L"old"}};
  testing_support::CaptureSink log;
  EXPECT_TRUE(read_xml_text_table(table, TESTDATA_DIR "/text_table.xml", "skin file"));

  // Comparing whole maps also proves that nothing after the fault was added: the attribute of
  // "broken" is there, its text is not.
  const Table expected = {
      {"keep", L"x"},
      {"/skin/@id", L"main"},
      {"/skin/@version", L"2"},
      {"skin/title", L"Velmora & friends"},
      {"skin/menu/@caption", L"Play"},
      {"skin/menu/@id", L"m1"},
      {"skin/menu/item", L"Second"},
      {"skin/broken/@a", L"1"},
  };
  EXPECT_EQ(table, expected);
  // The '>' in the text of <broken>: told once, with the file and the line.
  ASSERT_EQ(log.entries.size(), 1u);
  EXPECT_NE(log.entries[0].text.find("skin file \"" TESTDATA_DIR
                                     "/text_table.xml\" is damaged at line 9: Unexpected '>'"),
            std::string::npos)
      << log.entries[0].text;
}

// A file cut short or missing is said, never read silently; the program's
// data is left as it is.
TEST(XmlTextTable, ACutOrMissingFileIsReported) {
  testing_support::TempFolder folder("text-table");
  const std::string cut = folder.Path() + "/skin_en.xml";
  // Breaks off inside a start tag on the fourth line.
  testing_support::write_bytes(cut, "<?xml version=\"1.0\"?>\n<root>\n  <app title=\"T\"/>\n  <menu");
  const std::string closed = folder.Path() + "/closed.xml";
  testing_support::write_bytes(closed, "<root>\n  <app title=\"T\"/>\n");
  struct Case {
    std::string path;
    bool opened;
    const char* told;
  } cases[] = {
      {cut, true, "is damaged at line 4: "},
      {closed, true, "is damaged at line 3: the file ends early"},
      {folder.Path() + "/missing.xml", false, "cannot be opened"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    Table table = {{"keep", L"x"}};
    // Created anew for each case, so the count of one entry below covers that case alone.
    testing_support::CaptureSink log;
    EXPECT_EQ(read_xml_text_table(table, c.path, "skin file"), c.opened);
    EXPECT_EQ(table.count("keep"), 1u);
    if (c.opened) {
      EXPECT_EQ(table["root/app/@title"], L"T");
    }
    ASSERT_EQ(log.entries.size(), 1u);
    EXPECT_NE(log.entries[0].text.find("skin file \"" + c.path + "\" " + c.told),
              std::string::npos)
        << log.entries[0].text;
  }
  // Two files were written above. A third would mean that a damaged file had been copied or the
  // missing one created.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.Path()),
                          std::filesystem::directory_iterator()),
            2);
}

// The self-closing element matters here: it must count as closed again, or the file would seem to
// end early.
TEST(XmlTextTable, AWholeFileIsNotReported) {
  testing_support::TempFolder folder("text-table-whole");
  const std::string whole = folder.Path() + "/whole.xml";
  testing_support::write_bytes(whole, "<root><app title=\"T\"/><b>x</b></root>");
  Table table;
  testing_support::CaptureSink log;
  EXPECT_TRUE(read_xml_text_table(table, whole, "skin file"));
  EXPECT_EQ(table, (Table{{"root/app/@title", L"T"}, {"root/b", L"x"}}));
  EXPECT_TRUE(log.entries.empty());
}

}  // namespace
}  // namespace orvan::tandel
