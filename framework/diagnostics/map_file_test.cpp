#include "framework/diagnostics/map_file.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "platform/testing/temp_folder.h"

namespace Quib {
namespace {

MapFile SampleMap() {
  std::ifstream in(TESTDATA_DIR "/sample.map", std::ios::binary);
  EXPECT_TRUE(in.good());
  MapFile map;
  map.Read(in);
  return map;
}

TEST(MapFile, MalformedLinesAreSkipped) {
  const MapFile map = SampleMap();
  // Kept: the three well-formed symbols; skipped: a name without a blank after
  // it, a bad hexadecimal section, a name starting one column early.
  const std::map<MapFile::Key, std::string> symbols = {
      {{1, 0x10}, "_Z5alphav"}, {{1, 0x80}, "beta_function"}, {{2, 0}, "gamma_data"}};
  EXPECT_EQ(map.symbols(), symbols);
  // Only the line of exactly 80 characters holds source lines.
  ASSERT_EQ(map.lines().size(), 4u);
  EXPECT_EQ(map.lines().at({1, 0x18}).file, "c:\\src\\alpha.cpp");
  EXPECT_EQ(map.lines().at({1, 0x18}).line, 13);
  EXPECT_EQ(map.lines().count({1, 0x30}), 0u);
  EXPECT_EQ(map.lines().count({1, 0x40}), 0u);
}

TEST(MapFile, AddressesAreReplacedByNamesAndLines) {
  const MapFile map = SampleMap();
  struct Case {
    const char* report;
    const char* expected;
  };
  const Case cases[] = {
      {"Logical Address: 0001:00000010\r\n",
       "Logical Address: alpha()\r\n    c:\\src\\alpha.cpp line 12 +0x0\r\n"},
      {"x 0001:0000001C y", "x alpha()+0xC\r\n    c:\\src\\alpha.cpp line 13 +0x4 y"},
      // The ignored symbol at 0040 and the ignored line entries leave alpha and line 14.
      {"0001:00000044", "alpha()+0x34\r\n    c:\\src\\alpha.cpp line 14 +0x24"},
      {"0001:00000090", "beta_function+0x10\r\n    c:\\src\\alpha.cpp line 20 +0x10"},
      // After the last symbol of the last section: that symbol, no line of its section.
      {"0002:00000100", "gamma_data+0x100"},
      // Before the first symbol of a section, or in a section without symbols.
      {"0001:00000008", "0001:00000008"},
      {"0003:00000000", "0003:00000000"},
      // Colons that are not addresses.
      {"EIP:00401000 Time Loaded: 00:00:05 0001:0000001",
       "EIP:00401000 Time Loaded: 00:00:05 0001:0000001"},
      {"0001:00000080 and 0002:00000004",
       "beta_function\r\n    c:\\src\\alpha.cpp line 20 +0x0 and gamma_data+0x4"},
  };
  for (const Case& c : cases) {
    std::string report = c.report;
    map.Apply(report);
    EXPECT_EQ(report, c.expected) << c.report;
  }
}

TEST(MapFile, ANameThatReadsLikeAnAddressIsNotReplacedAgain) {
  // A hostile map naming a symbol after an address made the report grow
  // without end.
  std::istringstream text(
      " 0001:00000010       0001:00000010X0001:00000010  00401010 f   obj.obj\r\n");
  MapFile map;
  map.Read(text);
  std::string report = "at 0001:00000010 end";
  map.Apply(report);
  EXPECT_EQ(report, "at 0001:00000010X0001:00000010 end");
}

TEST(MapFile, HexParsing) {
  uint32_t value = 7;
  EXPECT_TRUE(ParseHex("00aF", value));
  EXPECT_EQ(value, 0xAFu);
  for (const char* bad : {"", "12 4", "0x10", "G", "123456789"}) {
    value = 7;
    EXPECT_FALSE(ParseHex(bad, value)) << bad;
    EXPECT_EQ(value, 7u);
  }
}

TEST(MapFile, TheCurrentFoldersMapFileIsApplied) {
  platform::test_support::TempFolder folder("map");
  platform::test_support::ScopedCurrentFolder current(folder.Path());
  std::string report = "Logical Address: 0002:00000004\r\n";
  ApplyMapFile(report);  // no map file: unchanged
  EXPECT_EQ(report, "Logical Address: 0002:00000004\r\n");
  {
    std::ifstream in(TESTDATA_DIR "/sample.map", std::ios::binary);
    std::ofstream(folder / "program.map", std::ios::binary) << in.rdbuf();
  }
  ApplyMapFile(report);
  EXPECT_EQ(report, "Logical Address: gamma_data+0x4\r\n");
}

}  // namespace
}  // namespace Quib
