/*
 * Checks how settings text turns into decisions, stage by stage: text to tokens, number text to a
 * value and a new threshold, whole text to records, and records to a yes or no for a channel. The
 * first stages work on local objects, while the later ones share the program's one registry, which
 * is reset before and after each of their tests. Reads within a test add up unless it resets in
 * between.
 */
#include "libs/log/log_settings.h"

#include <gtest/gtest.h>

#include <climits>
#include <sstream>
#include <string>
#include <vector>

namespace orvan {
namespace {

// Collects each token with its text; the text is copied at once because the tokenizer keeps only
// that of the last token.
std::vector<std::pair<LogSettingsToken, std::string>> tokens_of(const std::string& text) {
  std::stringbuf in(text);
  LogSettingsTokenizer tokenizer(in);
  std::vector<std::pair<LogSettingsToken, std::string>> out;
  for (int guard = 0; guard < 1000; ++guard) {
    LogSettingsToken token = tokenizer.next();
    if (token == LogSettingsToken::end) break;
    out.emplace_back(token, tokenizer.text());
  }
  return out;
}

using T = LogSettingsToken;

TEST(LogSettingsTokenizer, ReadsEveryKindOfToken) {
  // Spacing and context matter here: "+ 4" gives the single number "+4", "=*" gives "+*" just as a
  // lone "*" does, and "debug" splits into an ignored "d" and a level word, since a word starting
  // with "e" means error.
  const auto tokens = tokens_of(
      "[orvan.io]\n"
      "error = -*  warning=+3 information =*\n"
      "[ \"quoted\\tname\" ]  ['x\\]y']\n"
      "; comment\n"
      "// another\n"
      "/x #define something here\n"
      "* -7 + 4 debug ?\n");
  const std::vector<std::pair<T, std::string>> expected = {
      {T::section, "orvan.io"}, {T::level_error, ""},
      {T::number, "-*"},        {T::level_warning, ""},
      {T::number, "+3"},        {T::level_information, ""},
      {T::number, "+*"},        {T::section, "quoted\tname"},
      {T::section, "x]y"},      {T::comment, ""},
      {T::comment, ""},         {T::ignored, ""},  // "/x"
      {T::directive, ""},       {T::number, "+*"},
      {T::number, "-7"},        {T::number, "+4"},
      {T::ignored, ""},      // d
      {T::level_error, ""},  // "ebug"
      {T::ignored, ""},      // ?
  };
  EXPECT_EQ(tokens, expected);
}

TEST(LogSettingsTokenizer, NumbersWithoutDigitsAndMalformedInput) {
  // With nothing after it, "=" leaves the text "*", which stands for 0, whereas a sign without
  // digits turns into one of the limits "+*" or "-*".
  EXPECT_EQ(tokens_of("="), (std::vector<std::pair<T, std::string>>{{T::number, "*"}}));
  EXPECT_EQ(tokens_of("= -"), (std::vector<std::pair<T, std::string>>{{T::number, "-*"}}));
  EXPECT_EQ(tokens_of("=+ x"),
            (std::vector<std::pair<T, std::string>>{{T::number, "+*"}, {T::ignored, ""}}));
  // "+=" and "-=" are skipped; a sign at the end is ignored.
  EXPECT_EQ(tokens_of("+= -=5 -"),
            (std::vector<std::pair<T, std::string>>{
                {T::ignored, ""}, {T::ignored, ""}, {T::ignored, ""}, {T::ignored, ""}}));
  // An unterminated section ends the text.
  EXPECT_EQ(tokens_of("e [never closed 5"),
            (std::vector<std::pair<T, std::string>>{{T::level_error, ""}}));
  EXPECT_EQ(tokens_of("[\"open\\"), (std::vector<std::pair<T, std::string>>{}));
}

TEST(LogSettingsNumbers, ValuesAndThresholds) {
  struct Case {
    const char* number;
    long long value;
    int from;  // threshold before
    int to;    // threshold after
  };
  // A negative value v lowers a threshold to |v| - 1 and does not raise it: "-3" takes INT_MAX to
  // 2, so 2 still passes and 3 does not, but it leaves 1 alone. "-*" is a case of its own and goes
  // to -1, which shuts out 0 as well.
  const Case cases[] = {
      {"+*", INT_MAX, 5, INT_MAX},
      {"-*", -INT_MAX, INT_MAX, -1},
      {"-*", -INT_MAX, -5, -5},
      {"*", 0, INT_MAX, 0},
      {"+3", 3, INT_MAX, INT_MAX},  // positive values only raise
      {"3", 3, 1, 3},
      {"+0", 0, INT_MAX, 0},
      {"-3", -3, INT_MAX, 2},
      {"-3", -3, 1, 1},
      {"-1", -1, INT_MAX, 0},
      {"99999999999999999999", INT_MAX, 0, INT_MAX},
      {"-99999999999999999999", -2147483648LL, 7, 7},  // |v| - 1 is INT_MAX: no overflow
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.number);
    EXPECT_EQ(log_settings_number_value(c.number), c.value);
    int threshold = c.from;
    apply_log_threshold(threshold, c.number);
    EXPECT_EQ(threshold, c.to);
  }
}

class LogSettingsFile : public testing::Test {
 protected:
  void SetUp() override { registry.reset(); }
  void TearDown() override { registry.reset(); }
  void read(const std::string& text) {
    std::stringbuf in(text);
    read_log_settings(in, registry);
  }
  // Asking for a name not seen before creates its record from the "*" of that moment, so a new
  // name shows the defaults left by the read.
  std::vector<int> thresholds(const char* name) {
    LogSettings& r = std::string(name) == "*"   ? registry.defaults()
                     : std::string(name) == "!" ? registry.global()
                                                : registry.find_or_create(name);
    return {r.threshold[0], r.threshold[1], r.threshold[2]};
  }
  LogSettingsRegistry& registry = LogSettingsRegistry::instance();
};

const int M = INT_MAX;

TEST_F(LogSettingsFile, SectionsLevelsAndTheStarOverwrite) {
  struct Case {
    const char* text;
    const char* record;
    std::vector<int> expected;
  };
  // Some texts appear twice to look at two records. In "[x] error -* [*] =5" the 5 leaves "*" at
  // INT_MAX, as a positive value only raises, and x ends as a copy of "*" instead of keeping its
  // -1.
  const Case cases[] = {
      {"[*] information -*", "*", {M, M, -1}},
      {"[*] information -*", "settings.test.a", {M, M, -1}},  // made later from "*"
      {"[orvan.io] warning = 0", "orvan.io", {M, 0, M}},
      {"[orvan.io] warning = 0", "*", {M, M, M}},
      {"[!] warning -*", "!", {M, -1, M}},
      {"[x] -3", "x", {2, 2, 2}},                   // no level word: all three
      {"[x] error = 0 [y] -2", "y", {1, 1, 1}},     // a section resets the level word
      {"[x] warning ; note\n -2", "x", {M, 1, M}},  // comments keep it
      {"[x] warning ? -2", "x", {1, 1, 1}},         // an ignored character does not
      {"[x] error -* [*] =5", "x", {M, M, M}},      // "*" after a named section undoes it
      {"[x] error -* [*] =5", "*", {M, M, M}},
      {"5 -1", "", {0, 0, 0}},                      // "5" is no number; "-1" applies to ""
      {"[x] warning 0 error = 3", "x", {M, M, M}},  // digits need "=" or a sign
      {"[x] info +=3 error -2", "x", {1, M, M}},    // "+=" skipped, reading goes on
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " / " + c.record);
    registry.reset();
    read(c.text);
    EXPECT_EQ(thresholds(c.record), c.expected);
  }
}

TEST_F(LogSettingsFile, NoiseNeverThrows) {
  std::string noise;
  unsigned state = 12345;
  for (int i = 0; i < 20000; ++i) {
    state = state * 1103515245u + 12345u;
    noise += static_cast<char>(state >> 16);
  }
  EXPECT_NO_THROW(read(noise));
  EXPECT_NO_THROW(read("[*] error -1 [\"unterminated"));
  // What came before the broken section holds: "-1" took the error threshold to |-1| - 1 = 0.
  // There is no reset after the noise, so this also needs the noise to have left "*" alone.
  EXPECT_EQ(thresholds("*"), (std::vector<int>{0, M, M}));
  EXPECT_NO_THROW(read("[a\\"));
  EXPECT_NO_THROW(read("-="));
}

TEST_F(LogSettingsFile, ChannelRecordsAndTheGate) {
  static constinit LogChannel named("settings.test.channel", 2);
  static constinit LogChannel unnamed("", 4);
  std::ostringstream sink;
  LogChannel on_stream(&sink, 1);
  read("[settings.test.channel] warning -2 [*] information = 0");
  EXPECT_TRUE(registry.enabled(named, 0));  // "*" overwrote the named record afterwards
  registry.reset();
  // With the sections the other way round, the named record keeps its own limit: "-2" gives a
  // threshold of 1, so value 1 passes and 2 does not.
  read("[*] information = 0 [settings.test.channel] warning -2");
  EXPECT_TRUE(registry.enabled(named, 1));
  EXPECT_FALSE(registry.enabled(named, 2));
  EXPECT_TRUE(registry.enabled(unnamed, 0));
  EXPECT_FALSE(registry.enabled(unnamed, 1));  // unnamed channels use "*"
  EXPECT_TRUE(registry.enabled(on_stream, 100));
  {
    LogSuspension quiet;
    EXPECT_FALSE(registry.enabled(on_stream, 0));
  }
  EXPECT_TRUE(registry.enabled(on_stream, 0));
  // The "*" record still allows this entry; the -1 in "!" alone refuses it, as both records have
  // to agree.
  read("[!] error -*");
  EXPECT_FALSE(registry.enabled(on_stream, 0));
}

}  // namespace
}  // namespace orvan
