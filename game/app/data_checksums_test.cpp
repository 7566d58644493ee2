/*
 * Checks the text form of the checksum list in both directions. A small map is written and read
 * back, then a table of broken texts goes through the reader, each with the start of the message
 * it must give. closed() computes a correct end line, which lets a malformed body get past the
 * checksum test and reach the rule its case is about. No files or archives are touched.
 */
#include "game/app/data_checksums.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace orvan::velmora {
namespace {

// Chosen for edge values: a space in a name, a size of zero, a checksum with a leading zero and
// one with all bits set.
const DataChecksums two_files = {{"data/a b.png", {12, 0x0123abcdu}},
                                 {"xml/x.xml", {0, 0xffffffffu}}};

// The list's text with its closing checksum made right for `body`.
std::string closed(const std::string& body) {
  return body + "end " + [&] {
    char sum[9];
    std::snprintf(sum, sizeof sum, "%08x", data_crc(body.data(), body.size()));
    return std::string(sum);
  }() + "\n";
}

TEST(DataChecksumsTest, TheListReadsBackAsWritten) {
  const std::string text = data_checksums_text(two_files);
  // The first line ends at index 24, so the search from 30 finds the end of the second line and
  // both are compared.
  EXPECT_EQ(text.substr(0, text.find('\n', 30)),
            "velmora data checksums 1\n0123abcd 12 data/a b.png");
  DataChecksums read;
  std::string why;
  ASSERT_TRUE(read_data_checksums(text, read, why)) << why;
  ASSERT_EQ(read.size(), 2u);
  EXPECT_EQ(read.at("data/a b.png").size, 12u);
  EXPECT_EQ(read.at("data/a b.png").crc, 0x0123abcdu);
  EXPECT_EQ(read.at("xml/x.xml").crc, 0xffffffffu);
  // zlib's CRC-32 (the check value of the standard's test string).
  EXPECT_EQ(data_crc("123456789", 9), 0xcbf43926u);
}

// Each way a list can be damaged is told, and nothing of it is kept.
TEST(DataChecksumsTest, ADamagedListIsToldWithWhatIsWrong) {
  const std::string whole = data_checksums_text(two_files);
  const std::string head = "velmora data checksums 1\n";
  std::string flipped = whole;
  // Index 3 of the first checksum is '3', and the flipped bit makes it '2': still a valid digit,
  // so the closing sum alone gives the change away.
  flipped[head.size() + 3] ^= 0x01;
  // The rows without a size or a name are 11 characters long, one fewer than the shortest valid
  // row. The size that is too large has 14 digits, one more than the reader takes.
  const struct {
    const char* what;
    std::string text;
    const char* why;
  } cases[] = {
      {"empty", "", "it breaks off"},
      {"cut short", whole.substr(0, whole.size() - 3), "it breaks off"},
      {"cut before its end line", whole.substr(0, whole.find("end ")), "it breaks off"},
      {"a digit changed", flipped, "its checksum does not match"},
      {"another form", closed("velmora data checksums 2\n0123abcd 12 a\n"),
       "its first line is not known"},
      {"no files", closed(head), "it holds no files"},
      {"upper-case digits", closed(head + "0123ABCD 12 a\n"), "line 2 is not"},
      {"a short checksum", closed(head + "123abcd 12 a\n"), "line 2 is not"},
      {"no size", closed(head + "0123abcd  a\n"), "line 2 is not"},
      {"a signed size", closed(head + "0123abcd -1 a\n"), "line 2 is not"},
      {"a size too large", closed(head + "0123abcd 99999999999999 a\n"), "line 2 is not"},
      {"no name", closed(head + "0123abcd 12\n"), "line 2 is not"},
      {"an empty line", closed(head + "0123abcd 12 a\n\n"), "line 3 is not"},
      {"a name climbing out", closed(head + "0123abcd 12 data/../../etc/passwd\n"),
       "line 2 names no data file"},
      {"an absolute name", closed(head + "0123abcd 12 /etc/passwd\n"), "line 2 names no data file"},
      {"a name with a backslash", closed(head + "0123abcd 12 data\\a\n"),
       "line 2 names no data file"},
      {"an empty part", closed(head + "0123abcd 12 data//a\n"), "line 2 names no data file"},
      {"a carriage return", closed(head + "0123abcd 12 a\r\n"), "line 2 names no data file"},
      {"out of order", closed(head + "0123abcd 12 b\n0123abcd 12 a\n"), "line 3 is out of order"},
      {"named twice", closed(head + "0123abcd 12 a\n0123abcd 12 a\n"), "line 3 is out of order"},
      {"text after its end", whole + "more\n", "it breaks off"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Starts out filled, so the last check proves that a failed read clears the map.
    DataChecksums read = two_files;
    std::string why;
    EXPECT_FALSE(read_data_checksums(c.text, read, why));
    // Compares the start of the message, since the table leaves out the tail of the longer ones.
    EXPECT_EQ(why.rfind(c.why, 0), 0u) << why;
    EXPECT_TRUE(read.empty());
  }
}

}  // namespace
}  // namespace orvan::velmora
