#include "libs/config/xml_text_table.h"

#include <gtest/gtest.h>

#include "framework/util/xml_reader.h"

namespace orvan::tandel {
namespace {

using Table = std::map<std::string, std::wstring>;

TEST(XmlTextTable, FlattensAttributesAndTextsUntilAnError) {
  Table table = {{"keep", L"x"}, {"skin/title", L"old"}};
  Quib::XMLParser parser;
  ASSERT_TRUE(parser.Open(TESTDATA_DIR "/text_table.xml"));
  read_xml_text_table(table, parser);
  EXPECT_TRUE(parser.Failed());  // the '>' in the text of <broken>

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
}

TEST(XmlTextTable, UnopenedFileLeavesTheTable) {
  Table table = {{"keep", L"x"}};
  Quib::XMLParser parser;
  EXPECT_FALSE(parser.Open(TESTDATA_DIR "/missing.xml"));
  read_xml_text_table(table, parser);
  EXPECT_EQ(table, (Table{{"keep", L"x"}}));
}

}  // namespace
}  // namespace orvan::tandel
