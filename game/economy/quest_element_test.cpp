/*
 * Tests QuestElement's typed access and equality, and the binary form of element lists. Reading
 * goes through read_list, which turns a byte string into a short summary of names and first values
 * plus the stream's failure state; the writing test compares the bytes themselves. Input bytes are
 * put together with the Bytes helper, so damaged lists can be spelled out piece by piece.
 */
#include "game/economy/quest_element.h"

#include <gtest/gtest.h>

#include <sstream>

#include "game/economy/quest_test_support.h"
#include "libs/core/log_capture_test_support.h"
#include "libs/io/istream.h"
#include "libs/io/ostream.h"

namespace orvan::velmora {
namespace {

TEST(QuestElementTest, TypedAccess) {
  struct Case {
    const char* text;
    std::int32_t integer;
    bool boolean;
  };
  // The last expected value is written as a subtraction because 2147483648, before the minus
  // applies, does not fit an int32.
  const Case cases[] = {
      {"12", 12, false},
      {"12abc", 12, false},
      {"-7", -7, false},
      {"+3", 3, false},
      {"abc", 0, false},
      {"", 0, false},
      {" 5", 0, false},
      {"-", 0, false},
      {"true", 0, true},
      {"True", 0, false},
      {"true ", 0, false},
      {"99999999999", 2147483647, false},
      {"-99999999999", -2147483647 - 1, false},
  };
  for (const Case& c : cases) {
    const QuestElement element("e", {{"v", c.text}});
    // Both start from values no case expects, so an accessor that returned true without writing
    // its result would be caught.
    std::int32_t integer = 99;
    bool boolean = !c.boolean;
    std::string text;
    EXPECT_TRUE(element.integer("v", integer));
    EXPECT_TRUE(element.boolean("v", boolean));
    EXPECT_TRUE(element.string("v", text));
    EXPECT_EQ(integer, c.integer) << c.text;
    EXPECT_EQ(boolean, c.boolean) << c.text;
    EXPECT_EQ(text, c.text);
  }

  // A missing attribute must return false and leave the caller's values alone, which lets callers
  // preset defaults.
  const QuestElement empty("e");
  std::int32_t integer = 5;
  bool boolean = true;
  std::string text = "kept";
  EXPECT_FALSE(empty.integer("v", integer));
  EXPECT_FALSE(empty.boolean("v", boolean));
  EXPECT_FALSE(empty.string("v", text));
  EXPECT_EQ(integer, 5);
  EXPECT_TRUE(boolean);
  EXPECT_EQ(text, "kept");
}

TEST(QuestElementTest, Equals) {
  using E = QuestElement;
  const E base("have_mark", {{"mark", "a"}, {"x", "1"}});
  // The order in which attributes are given does not count. The checks after it change one thing
  // each: the element name, a missing attribute, a value, an attribute name.
  EXPECT_TRUE(base.equals(E("have_mark", {{"x", "1"}, {"mark", "a"}})));
  EXPECT_FALSE(base.equals(E("set_mark", {{"mark", "a"}, {"x", "1"}})));
  EXPECT_FALSE(base.equals(E("have_mark", {{"mark", "a"}})));
  EXPECT_FALSE(base.equals(E("have_mark", {{"mark", "a"}, {"x", "2"}})));
  EXPECT_FALSE(base.equals(E("have_mark", {{"mark", "a"}, {"y", "1"}})));
}

using quest_test::Bytes;

struct Read {
  std::vector<std::string> names;
  bool failed;
};

Read read_list(const std::string& bytes) {
  std::stringbuf buffer(bytes);
  io::IStream in(&buffer);
  // With exceptions off, a refused list shows in fail() instead of being thrown.
  in.exceptions(0);
  // The stale element must vanish in every case, even when the count itself is refused.
  QuestElements elements{QuestElement("stale")};
  read_quest_elements(in, elements);
  Read read{{}, in.fail()};
  for (const auto& e : elements)
    read.names.push_back(e.name() + ":" + e.attributes().begin()->second);
  return read;
}

TEST(QuestElementTest, ListStreamCounts) {
  testing_support::CaptureSink quiet;
  using N = std::vector<std::string>;
  struct Case {
    const char* what;
    std::string bytes;
    Read expected;
  };
  // Appends the same three elements to whatever count comes before, so those cases differ in the
  // count alone.
  const auto three = [](Bytes b) {
    return b.element("a", "k", "1").element("b", "k", "2").element("c", "k", "3").data;
  };
  // Where the count is refused, nothing is read, not even the complete element after 1000. Where a
  // later element fails, the ones before it stay: the short list keeps a and b because its tail is
  // too small for a third version.
  const Case cases[] = {
      {"plain count", three(Bytes().i32(3)), {N{"a:1", "b:2", "c:3"}, false}},
      {"-2, then the real count", three(Bytes().i32(-2).i32(3)), {N{"a:1", "b:2", "c:3"}, false}},
      {"-1", three(Bytes().i32(-1)), {N{}, true}},
      {"-3", three(Bytes().i32(-3)), {N{}, true}},
      {"-2 then -5", three(Bytes().i32(-2).i32(-5)), {N{}, true}},
      {"more than the bytes left", Bytes().i32(1000).element("a", "k", "1").data, {N{}, true}},
      {"short by one element",
       Bytes().i32(4).element("a", "k", "1").element("b", "k", "2").data + "\1\0",
       {N{"a:1", "b:2"}, true}},
      {"version 1",
       Bytes().i32(2).element("a", "k", "1").i32(1).str("b").i32(0).data,
       {N{"a:1"}, true}},
      {"negative attribute count", Bytes().i32(1).i32(0).str("a").i32(-1).data, {N{}, true}},
      {"empty", "", {N{}, true}},
  };
  for (const Case& c : cases) {
    const Read read = read_list(c.bytes);
    EXPECT_EQ(read.names, c.expected.names) << c.what;
    EXPECT_EQ(read.failed, c.expected.failed) << c.what;
  }
}

TEST(QuestElementTest, WritesAttributesInNameOrder) {
  // The attributes are given with name first, while the expected bytes have count first.
  const QuestElement element("add_items", {{"name", "money"}, {"count", "5"}});
  std::stringbuf buffer;
  io::OStream out(&buffer);
  out.exceptions(0);
  write_quest_elements(out, {element});
  // In order: one element in the list, element version 0, its name, two attributes, then each name
  // with its value.
  const std::string expected = Bytes()
                                   .i32(1)
                                   .i32(0)
                                   .str("add_items")
                                   .i32(2)
                                   .str("count")
                                   .str("5")
                                   .str("name")
                                   .str("money")
                                   .data;
  EXPECT_EQ(buffer.str(), expected);
}

}  // namespace
}  // namespace orvan::velmora
