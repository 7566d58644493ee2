/*
 * Checks the generator against the code that consumes its output: descriptors are written to
 * scratch folders and loaded through Quib::ImageFont, whose CapturingApp supplies the message when
 * loading fails. One test runs Generate with nearly every feature on, one covers ParseArguments
 * with good and bad command lines, and one sends quotes and backslashes through Quote and the font
 * parser.
 */
#include "tools/fontgen/font_generator.h"

#include <gtest/gtest.h>

#include <fstream>

#include "framework/fonts/font_test_support.h"
#include "framework/fonts/image_font.h"

namespace fontgen {
namespace {

using Quib::test::CapturingApp;

TEST(FontGenerator, GeneratedDescriptorLoadsWithEveryCharacter) {
  Options options;
  options.outBase = Quib::test::MakeScratchFolder("generated") + "/all";
  options.pointSize = 16;
  options.shadow = true;
  options.charMap = {{'`', '\''}};
  Result result;
  std::string error;
  ASSERT_TRUE(Generate(options, result, error)) << error;
  // The default set is the characters 32 to 126, so a face lacking one of them would give fewer
  // than 95.
  EXPECT_EQ(result.glyphs, 95);
  EXPECT_GT(result.kerningPairs, 0);

  CapturingApp app;
  Quib::ImageFont font(&app, options.outBase + ".txt");
  ASSERT_TRUE(font.IsInitialized()) << (app.errors.empty() ? "" : app.errors[0]);
  // Main and the shadow made from it.
  EXPECT_EQ(font.activeLayers.size(), 2u);
  // Quotes, backslash and the list characters survive the descriptor language.
  for (wchar_t c : std::wstring(L"\"'\\(),;# "))
    EXPECT_GT(font.CharWidth(c), 0) << static_cast<char>(c);
  // Kerning draws A and V together, so the pair is narrower than its two widths added up.
  EXPECT_LT(font.StringWidth(L"AV"), font.CharWidth(L'A') + font.CharWidth(L'V'));
  EXPECT_EQ(font.CharWidth(L'`'), font.CharWidth(L'\''));
  EXPECT_EQ(font.GetDefaultPointSize(), 16);

  // The line reaches below the baseline as far as the lowest glyph does.
  Quib::FontLayer& main = font.fontData->layerList.front();
  for (wchar_t c : std::wstring(L"gjpqy_")) {
    const Quib::CharData* glyph = main.GetCharData(c);
    // Offset plus height is the glyph's bottom edge counted from the top of the line; taking off
    // the ascent leaves the part below the baseline. Offset 6, height 12 and ascent 15 give 3.
    const int below = glyph->offset.y + glyph->imageRect.height - main.ascent;
    EXPECT_GT(below, 0) << static_cast<char>(c);
    EXPECT_GE(font.GetDescent(), below) << static_cast<char>(c);
  }
}

TEST(FontGenerator, Arguments) {
  Options o;
  std::string error;
  // The -1 must be read as the second shadow value and not as an option.
  EXPECT_TRUE(ParseArguments({"--out", "x", "--size", "20", "--shadow", "2", "-1", "--map", "ab"},
                             o, error));
  EXPECT_EQ(o.pixelSize, 20);
  EXPECT_EQ(o.shadowY, -1);
  ASSERT_EQ(o.charMap.size(), 1u);
  const struct {
    std::vector<std::string> args;
    const char* error;
  } bad[] = {
      {{"--size", "20"}, "--out is required"},
      {{"--out", "x", "--size", "big"}, "--size: not a number: big"},
      {{"--out", "x", "--size", "0"}, "--size must be 1..512"},
      {{"--out", "x", "--map", "abc"}, "--map takes two characters: from and to"},
      {{"--out", "x", "--what"}, "unknown option --what"},
      {{"--out"}, "--out needs a value"},
  };
  for (const auto& c : bad) {
    // Fresh options for each row, so that an --out from an earlier row cannot satisfy a later one.
    Options options;
    EXPECT_FALSE(ParseArguments(c.args, options, error));
    EXPECT_EQ(error, c.error);
  }
}

TEST(FontGenerator, QuotesOfAwkwardCharacters) {
  EXPECT_EQ(Quote("a"), "\"a\"");
  EXPECT_EQ(Quote("\""), "'\"'");
  EXPECT_EQ(Quote("\\"), "\"\\\\\"");

  // Every pair of quotes and backslashes reads back as written, as kerning pairs.
  const std::string awkward = "'\"\\a";
  std::string chars;
  std::string pairs;
  std::string offsets;
  int offset = 0;
  for (char a : awkward) {
    chars += Quote(std::string(1, a)) + " ";
    for (char b : awkward) {
      pairs += Quote(std::string{a, b}) + " ";
      // Each pair gets its own number, 1 to 16, so a pair read back as another one shows up. The
      // double quote (index 1) followed by the backslash (index 2) gets 4 * 1 + 2 + 1 = 7.
      offsets += std::to_string(++offset) + " ";
    }
  }
  const std::string path = Quib::test::MakeScratchFolder("quotes") + "/quotes.txt";
  // The stream is a temporary: it is flushed and closed at the end of this statement, before the
  // font opens the file.
  std::ofstream(path, std::ios::binary)
      << "CreateLayer A;\nLayerSetCharWidths A (" << chars << ") (1 1 1 1);\n"
      << "LayerSetKerningPairs A (" << pairs << ") (" << offsets << ");\n";
  CapturingApp app;
  Quib::ImageFont font(&app, path);
  ASSERT_TRUE(font.IsInitialized()) << (app.errors.empty() ? "" : app.errors[0]);
  Quib::FontLayer& layer = font.fontData->layerList.front();
  // The count restarts and the loops run in the same order as above, so offset again matches the
  // number written for the pair.
  offset = 0;
  for (char a : awkward)
    for (char b : awkward) {
      const auto& kerning = layer.GetCharData(static_cast<wchar_t>(a))->kerningOffsets;
      const auto it = kerning.find(static_cast<wchar_t>(b));
      ++offset;
      // Stops the test when the pair is missing, as the next line reads through the iterator.
      ASSERT_NE(it, kerning.end()) << a << b;
      EXPECT_EQ(it->second, offset) << a << b;
    }
}

}  // namespace
}  // namespace fontgen
