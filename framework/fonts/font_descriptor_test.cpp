/*
 * Drives ImageFont through descriptor texts and checks both the font data they produce and the
 * errors they raise. The fixture writes each text to a scratch file and loads it with an
 * application that collects error messages, so a test can compare message text, line number and
 * count. Successful loads are checked through the layers, the character map and the definitions
 * kept in the font data. The tests also fix what stays behind after an error: some errors end the
 * load, one does not, and values applied before a failure remain.
 */
#include <gtest/gtest.h>

#include <string>

#include "framework/fonts/font_test_support.h"
#include "framework/fonts/image_font.h"

namespace Quib {
namespace {

using test::CapturingApp;

class FontDescriptorTest : public ::testing::Test {
 protected:
  // The folder is named after the running test, so tests do not see each other's files. The
  // rectangle tests depend on the 64 by 32 size of the picture written here.
  void SetUp() override {
    folder =
        test::MakeScratchFolder(::testing::UnitTest::GetInstance()->current_test_info()->name());
    test::WriteSolidPng(folder + "/glyphs.png", 64, 32);
  }
  // Loads the descriptor text as a font.
  std::unique_ptr<ImageFont> Load(const std::string& text) {
    // The path is kept because error messages quote it and one test loads the same file again.
    path = test::WriteText(folder + "/font.txt", text);
    return std::make_unique<ImageFont>(&app, path);
  }
  // The name is looked up exactly as given, and layers are stored under upper-case names, so pass
  // "MAIN" for a layer created as "main". The pointer belongs to the font and must not outlive it.
  FontLayer* Layer(ImageFont& font, const wchar_t* name) {
    auto it = font.fontData->layerMap.find(name);
    return it == font.fontData->layerMap.end() ? nullptr : it->second;
  }

  CapturingApp app;
  std::string folder;
  std::string path;
};

struct ErrorCase {
  const char* descriptor;
  const char* error;
  int line;
  const char* command;
};

TEST_F(FontDescriptorTest, EachErrorIsReportedWithFileLineAndCommand) {
  // Both ways of leaving the picture are covered: 60 + 5 = 65 passes the width of 64, and a
  // negative width is refused as well.
  const ErrorCase cases[] = {
      {"CreateLayr Main;", "Unknown Command", 1, "CreateLayr Main"},
      {"CreateLayer Main;\nLayerSetAscent Main 1 2;", "Invalid Number of Parameters", 2,
       "LayerSetAscent Main 1 2"},
      {"CreateLayer Main;\n\n  LayerSetAscent Main (1);", "Invalid Paramater Type", 3,
       "LayerSetAscent Main (1)"},
      {"SetCharMap ('a' 'b')\n  ('c');", "List Size Mismatch", 1, "SetCharMap ('a' 'b')\n('c')"},
      {"CreateLayer A;\nLayerSetImage A 'missing.png';", "Failed to Load Image", 2,
       "LayerSetImage A 'missing.png'"},
      {"CreateLayer A;\nLayerSetImageMap A ('x') ((0 0 1 1));", "Layer image not set", 2,
       "LayerSetImageMap A ('x') ((0 0 1 1))"},
      {"CreateLayer A;\nLayerSetImage A glyphs.png;\nLayerSetImageMap A ('x') ((60 0 5 1));",
       "Image rectangle out of bounds", 3, "LayerSetImageMap A ('x') ((60 0 5 1))"},
      {"CreateLayer A;\nLayerSetImage A glyphs.png;\nLayerSetImageMap A ('x') ((0 0 -1 1));",
       "Image rectangle out of bounds", 3, "LayerSetImageMap A ('x') ((0 0 -1 1))"},
      {"CreateLayer A;\nLayerSetDrawMode A 2;", "Invalid Paramater Type", 2,
       "LayerSetDrawMode A 2"},
      {"Define N 3;\nCreateLayer A;\nLayerSetAscent A N;", "Invalid Paramater Type", 3,
       "LayerSetAscent A N"},
      {"Define 3x (1);", "Invalid Paramater Type", 1, "Define 3x (1)"},
  };
  for (const ErrorCase& c : cases) {
    SCOPED_TRACE(c.descriptor);
    // All cases share one application, so messages of the previous case have to go before the
    // count is checked.
    app.errors.clear();
    auto font = Load(c.descriptor);
    EXPECT_FALSE(font->IsInitialized());
    ASSERT_EQ(app.errors.size(), 1u);
    EXPECT_EQ(app.errors[0], "Font Descriptor Error in " + path + "\r\n" + c.error + " on Line " +
                                 std::to_string(c.line) + ":\r\n\r\n" + c.command);
  }
}

// A missing layer gives two messages for one command, first the specific one and then the general
// parameter error, in that order.
TEST_F(FontDescriptorTest, UndefinedLayerReportsTwice) {
  auto font = Load("CreateLayer A;\nLayerSetAscent B 3;");
  EXPECT_FALSE(font->IsInitialized());
  ASSERT_EQ(app.errors.size(), 2u);
  EXPECT_NE(app.errors[0].find("\r\nUndefined Layer on Line 2:"), std::string::npos);
  EXPECT_NE(app.errors[1].find("\r\nInvalid Paramater Type on Line 2:"), std::string::npos);
}

// Layer names ignore case, so "a" collides with "A". Unlike the errors above, this one leaves the
// font usable and the commands after it still run.
TEST_F(FontDescriptorTest, TakenLayerNameIsReportedAndTheLoadGoesOn) {
  auto font = Load("CreateLayer A;\nCreateLayer a;\nLayerSetAscent A 9;");
  EXPECT_TRUE(font->IsInitialized());
  ASSERT_EQ(app.errors.size(), 1u);
  EXPECT_NE(app.errors[0].find("Layer Already Exists on Line 2"), std::string::npos);
  ASSERT_EQ(font->fontData->layerList.size(), 2u);
  // The name keeps naming the first layer; the second still takes part.
  EXPECT_EQ(font->fontData->layerList.front().ascent, 9);
  // Neither layer sets a size range or tags, so both pass the selection in RebuildActiveLayers.
  EXPECT_EQ(font->activeLayers.size(), 2u);
}

TEST_F(FontDescriptorTest, MissingDescriptorLeavesTheFontEmptyWithoutReport) {
  auto font = std::make_unique<ImageFont>(&app, folder + "/none.txt");
  EXPECT_FALSE(font->IsInitialized());
  EXPECT_TRUE(app.errors.empty());
  // A font that is not initialized gets no active layers, so measuring has nothing to add up and
  // yields 0.
  EXPECT_EQ(font->StringWidth(L"abc"), 0);
  EXPECT_EQ(font->GetHeight(), 0);
}

// One descriptor uses many commands at once, with mixed case in command and layer names to show
// that case does not matter.
TEST_F(FontDescriptorTest, CommandsFillTheLayers) {
  auto font = Load(
      "createlayer main;\n"
      "LAYERSETASCENT Main 7;\n"
      "SetDefaultPointSize 11;\n"
      "CreateHorzSpanRectList Strip (0 0 10 20) (5 7 3);\n"
      "LayerSetImage Main glyphs.png;\n"
      "LayerSetImageMap Main ('a' 'b' 'c') Strip;\n"
      "LayerSetImageMap Main ('d') ((10 0 4 24));\n"
      "LayerSetCharOffsets Main ('d') ((0 5));\n"
      "LayerSetColorMult Main (1 0.5 0.5 1);\n"
      "LayerSetColorAdd Main (0 -1 2 0.25);\n"
      "LayerSetDrawMode Main 1;\n"
      "LayerSetOffset Main (2 -3);\n"
      "LayerSetCharWidths Main ('a' 'b') (6 8);\n"
      "LayerSetKerningPairs Main ('ab' 'ba') (200 -3);\n"
      "LayerSetCharOrders Main ('a') (4);\n"
      "LayerPointRange Main 10 14;\n"
      "LayerRequireTags Main ('bold');\n"
      "LayerExcludeTags Main ('Tiny');\n"
      "LayerSetBaseOrder Main -2;\n"
      "SetCharMap ('x' 'y') ('a' 'b');\n");
  ASSERT_TRUE(font->IsInitialized()) << (app.errors.empty() ? "" : app.errors[0]);
  FontLayer* main = Layer(*font, L"MAIN");
  ASSERT_NE(main, nullptr);
  EXPECT_EQ(font->GetDefaultPointSize(), 11);
  // Each span starts where the one before ended: widths 5, 7 and 3 from x = 0 give starts 0, 5 and
  // 12. The height 20 comes from the first list.
  EXPECT_EQ(font->GetDefine("strip"), L"((0, 0, 5, 20), (5, 0, 7, 20), (12, 0, 3, 20))");
  EXPECT_EQ(font->GetDefine("nothing"), L"");
  EXPECT_EQ(main->GetCharData(L'a')->imageRect, Rect(0, 0, 5, 20));
  EXPECT_EQ(main->GetCharData(L'b')->imageRect, Rect(5, 0, 7, 20));
  EXPECT_EQ(main->GetCharData(L'c')->imageRect, Rect(12, 0, 3, 20));
  // The tallest glyph when the map was set; the later offset does not count.
  EXPECT_EQ(main->defaultHeight, 24);
  EXPECT_EQ(main->GetCharData(L'd')->offset, Point(0, 5));
  // Fractions are scaled by 255 and truncated: 0.5 gives 127.5, stored as 127.
  EXPECT_EQ(main->colorMult, Color(255, 127, 127, 255));
  // Adders may lie outside 0 to 255 here (-1 gives -255, 2 gives 510). They are kept as they are,
  // and only the final glyph colour is clamped when text is drawn.
  EXPECT_EQ(main->colorAdd, Color(0, -255, 510, 63));
  EXPECT_EQ(main->drawMode, 1);
  EXPECT_EQ(main->offset, Point(2, -3));
  EXPECT_EQ(main->GetCharData(L'b')->width, 8);
  // Kerning is kept in a signed 8-bit range, so 200 wraps to 200 - 256 = -56.
  EXPECT_EQ(main->GetCharData(L'a')->kerningOffsets.at(L'b'), -56);
  EXPECT_EQ(main->GetCharData(L'b')->kerningOffsets.at(L'a'), -3);
  EXPECT_EQ(main->GetCharData(L'a')->order, 4);
  EXPECT_EQ(main->minPointSize, 10);
  EXPECT_EQ(main->maxPointSize, 14);
  // Tags are stored in upper case, the same form AddTag uses, so the two can be compared directly.
  EXPECT_EQ(main->requiredTags, std::vector<std::wstring>{L"BOLD"});
  EXPECT_EQ(main->excludedTags, std::vector<std::wstring>{L"TINY"});
  EXPECT_EQ(main->baseOrder, -2);
  EXPECT_EQ(font->fontData->charMap[int{'x'}], 'a');
  EXPECT_EQ(font->fontData->charMap[int{'y'}], 'b');
  // A character without a mapping maps to itself.
  EXPECT_EQ(font->fontData->charMap[int{'z'}], 'z');
}

TEST_F(FontDescriptorTest, DefinitionsCopyListsNamesAndValues) {
  auto font = Load(
      "Define Pair (1 'two');\n"
      "Define Copy pair;\n"
      "Define Nested (Pair 3);\n"
      "Define Word 'q r';\n"
      "Define Pair (9);\n"
      "Define Spans x;\n"
      "CreateHorzSpanRectList Spans (1 2 3 4) (5);\n");
  ASSERT_TRUE(font->IsInitialized()) << (app.errors.empty() ? "" : app.errors[0]);
  // Definitions are copies: redefining Pair changes neither Nested nor the old Copy.
  EXPECT_EQ(font->GetDefine("pair"), L"(9)");
  EXPECT_EQ(font->GetDefine("nested"), L"((1, two), 3)");
  EXPECT_EQ(font->GetDefine("word"), L"'q r'");  // a single value keeps its quotes
  EXPECT_EQ(font->GetDefine("copy"), L"(1, two)");
  // Only x, y and height of the first list are used; the span's width is 5 from the second list,
  // not 3. The command also replaces the earlier definition of the same name.
  EXPECT_EQ(font->GetDefine("spans"), L"((1, 2, 5, 4))");
}

// The right and bottom edges are exclusive: 59 + 5 = 64 and 0 + 32 = 32 just fit the picture.
TEST_F(FontDescriptorTest, RectangleEndingAtTheImageEdgeIsAccepted) {
  auto font =
      Load("CreateLayer A;\nLayerSetImage A glyphs.png;\nLayerSetImageMap A ('x') ((59 0 5 32));");
  EXPECT_TRUE(font->IsInitialized());
  EXPECT_TRUE(app.errors.empty());
}

// Two spellings of one path lead to a single image entry. The copied layer shares the image too,
// but its settings are its own: changing the base order of C leaves A at 0.
TEST_F(FontDescriptorTest, LayersNamingOneFileShareItsImage) {
  auto font = Load(
      "CreateLayer A;\nLayerSetImage A glyphs.png;\nCreateLayer B;\n"
      "LayerSetImage B ./glyphs.png;\nCreateLayerFrom C A;\nLayerSetBaseOrder C 3;");
  ASSERT_TRUE(font->IsInitialized());
  Image* a = Layer(*font, L"A")->image.GetImage();
  EXPECT_NE(a, nullptr);
  EXPECT_EQ(Layer(*font, L"B")->image.GetImage(), a);
  EXPECT_EQ(Layer(*font, L"C")->image.GetImage(), a);
  EXPECT_EQ(Layer(*font, L"A")->baseOrder, 0);
  EXPECT_EQ(font->fontData->imageMap.size(), 1u);
}

TEST_F(FontDescriptorTest, KerningPairWithoutGlyphPageIsSkippedAndTheRestApply) {
  // U+0101 has no page in the layer; the pairs after it still count.
  const std::wstring text =
      L"CreateLayer A;\nLayerSetCharWidths A ('a' 'b') (5 6);\n"
      L"LayerSetKerningPairs A (\"\x0101"
      L"a\" 'ab' 'ba') (3 -2 4);\n";
  // The file is written as UTF-16 with the low byte first, announced by this byte order mark,
  // because U+0101 does not fit in a single byte.
  std::string bytes = "\xFF\xFE";
  for (wchar_t c : text) {
    bytes.push_back(static_cast<char>(c & 0xFF));
    bytes.push_back(static_cast<char>((c >> 8) & 0xFF));
  }
  path = test::WriteText(folder + "/wide.txt", bytes);
  ImageFont font(&app, path);
  ASSERT_TRUE(font.IsInitialized());
  FontLayer* a = Layer(font, L"A");
  // The skipped pair must not create the page it lacked.
  EXPECT_EQ(a->charPages[1], nullptr);
  EXPECT_EQ(a->GetCharData(L'a')->kerningOffsets.at(L'b'), -2);
  EXPECT_EQ(a->GetCharData(L'b')->kerningOffsets.at(L'a'), 4);
}

// 'bc' is not a single character, so the entry fails, yet its neighbours on both sides are stored.
// A failed load is not rolled back.
TEST_F(FontDescriptorTest, BadEntriesAroundGoodOnesAreAppliedThenReported) {
  auto font = Load("CreateLayer A;\nLayerSetCharWidths A ('a' 'bc' 'd') (1 2 3);");
  EXPECT_FALSE(font->IsInitialized());
  ASSERT_EQ(app.errors.size(), 1u);
  EXPECT_NE(app.errors[0].find("Invalid Paramater Type"), std::string::npos);
  FontLayer* a = Layer(*font, L"A");
  EXPECT_EQ(a->GetCharData(L'a')->width, 1);
  EXPECT_EQ(a->GetCharData(L'd')->width, 3);
}

TEST_F(FontDescriptorTest, LoadingTwiceIsRefused) {
  auto font = Load("CreateLayer A;");
  ASSERT_TRUE(font->IsInitialized());
  // The path still names a valid descriptor, so the refusal comes from the data being loaded
  // already and not from the file.
  EXPECT_FALSE(font->fontData->Load(&app, path));
}

}  // namespace
}  // namespace Quib
