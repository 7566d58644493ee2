/*
 * Feeds good and bad values to the name, path and range checks and looks at what each check leaves
 * behind. The two table tests give every case a fresh stream over no bytes, since the checks judge
 * the value they are handed and the stream only carries the failure. The refusal text belongs to
 * the thread and not to a stream, so each case takes it, which also clears it for the next. The
 * last test reuses one stream on purpose, to see which of two refusals survives.
 */
#include "game/world/record_checks.h"

#include <gtest/gtest.h>

#include <string>

#include "libs/io/istream.h"
#include "libs/io/object_stream_test_support.h"

namespace orvan::velmora {
namespace {

TEST(RecordChecks, OnlyNamesOfTheGamesDataPass) {
  struct Case {
    const char* what;
    std::string name;
    bool may_be_empty;
    bool kept;
  };
  // The zero byte case passes its length, 3 + 1 + 5 = 9; built from the bare literal the string
  // would stop at "loc", which is a good name.
  const Case cases[] = {
      {"a location", "location_1", false, true},
      {"a difficulty prefix", "hardcore-beetle", false, true},
      {"64 characters", std::string(64, 'a'), false, true},
      {"empty where allowed", "", true, true},
      {"empty", "", false, false},
      {"65 characters", std::string(65, 'a'), false, false},
      {"a path", "../location_1", false, false},
      {"a separator", "location_1/farm", false, false},
      {"a back slash", "location\\1", false, false},
      {"a space", "location 1", false, false},
      {"a zero byte", std::string("loc\0ation", 9), false, false},
      {"a byte above ASCII", "loc\xe9", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    io::test::MemoryBuf input("");
    io::IStream in(&input);
    // With the exception mask cleared a refusal shows in fail(), which the case can then examine.
    in.exceptions(0);
    EXPECT_EQ(check_name(in, "farm", "location", c.name, c.may_be_empty), c.kept);
    EXPECT_EQ(in.fail(), !c.kept);
    const std::string refused = take_refused_value();
    if (c.kept) {
      EXPECT_EQ(refused, "");
    } else {
      // A backward search from position 0 can only match at the start, so this tests a prefix.
      EXPECT_EQ(refused.rfind("farm: location \"", 0), 0u) << refused;
      EXPECT_NE(refused.find("is no name of the game"), std::string::npos) << refused;
      // The message is one printable line whatever the bytes were.
      for (char ch : refused) EXPECT_TRUE(ch >= 0x20 && ch < 0x7f) << refused;
    }
  }
}

TEST(RecordChecks, OnlyPathsOfNamesPassAsGroups) {
  struct Case {
    const char* what;
    std::string path;
    bool kept;
  };
  // The two longest paths differ by one character in the second name: 64+1+63+1+63+1+63 is 256,
  // and 257 with 64 there. No name in them exceeds 64, so the total alone decides.
  const Case cases[] = {
      {"a ridge's group", "root/locations/location_1/farm/ridges/at_start/ridge_1", true},
      {"one name", "ridge", true},
      {"empty", "", true},
      {"256 characters",
       std::string(64, 'a') + "/" + std::string(63, 'b') + "/" + std::string(63, 'c') + "/" +
           std::string(63, 'd'),
       true},
      {"257 characters",
       std::string(64, 'a') + "/" + std::string(64, 'b') + "/" + std::string(63, 'c') + "/" +
           std::string(63, 'd'),
       false},
      {"a name of 65 characters", "root/" + std::string(65, 'a'), false},
      {"a leading slash", "/root", false},
      {"a trailing slash", "root/", false},
      {"two slashes", "root//x", false},
      {"a step up", "root/../x", false},
      {"a back slash", "root\\x", false},
      {"a zero byte", std::string("root/\0x", 7), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    io::test::MemoryBuf input("");
    io::IStream in(&input);
    in.exceptions(0);
    // The empty case passes because the argument left out here, may_be_empty, defaults to true for
    // paths.
    EXPECT_EQ(check_group_path(in, "ridge", "path", c.path), c.kept);
    EXPECT_EQ(in.fail(), !c.kept);
    const std::string refused = take_refused_value();
    if (!c.kept) {
      EXPECT_EQ(refused.rfind("ridge: path \"", 0), 0u) << refused;
      for (char ch : refused) EXPECT_TRUE(ch >= 0x20 && ch < 0x7f) << refused;
    }
  }
}

TEST(RecordChecks, AFailedStreamKeepsItsFirstCause) {
  io::test::MemoryBuf input("");
  io::IStream in(&input);
  in.exceptions(0);
  EXPECT_FALSE(check_range(in, "farm", "level", 7, 0, 3));
  // The second refusal still answers false, but must not replace the text of the first.
  EXPECT_FALSE(check_name(in, "farm", "location", "a/b"));
  EXPECT_EQ(take_refused_value(), "farm: level 7 is outside 0..3");
}

}  // namespace
}  // namespace orvan::velmora
