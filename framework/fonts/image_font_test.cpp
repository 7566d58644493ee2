/*
 * Loads small bitmap fonts from descriptor text or width lists written to a scratch folder and
 * compares their widths, metrics, active layers and recorded blits with numbers worked out by
 * hand. ImageFontTest turns a descriptor into a font with Load and a text into blit records with
 * Draw, while WidthListFontTest builds fonts from an image and a list file. Tests that read
 * activeLayers after a change of size, scale or tags first measure or call PrepareLayers, which
 * brings those layers up to date.
 */
#include "framework/fonts/image_font.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>

#include "framework/fonts/font_test_support.h"
#include "framework/graphics/graphics.h"
#include "framework/graphics/memory_image.h"
#include "framework/testing/allocation_counter.h"

namespace Quib {
namespace {

using test::BlitRecord;
using test::CapturingApp;
using test::RecordingImage;

// Two glyphs: 'a' 10 wide, 'b' 12 wide, kerning -2 for "ab", spacing 1.
constexpr const char* kBaseFont =
    "CreateLayer Main;\n"
    "LayerSetImage Main glyphs.png;\n"
    "LayerSetImageMap Main ('a' 'b') ((0 0 10 12) (10 0 12 12));\n"
    "LayerSetCharWidths Main ('a' 'b') (10 12);\n"
    "LayerSetKerningPairs Main ('ab') (-2);\n"
    "LayerSetSpacing Main 1;\n"
    "LayerSetAscent Main 15;\n";

class ImageFontTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder =
        test::MakeScratchFolder(::testing::UnitTest::GetInstance()->current_test_info()->name());
    // The glyph rectangles used with the 64 x 32 image fit into it. The 8 x 8 image is too small
    // for a 10 x 12 glyph, which the drawing-order test relies on.
    test::WriteSolidPng(folder + "/glyphs.png", 64, 32);
    test::WriteSolidPng(folder + "/small.png", 8, 8);
  }
  std::unique_ptr<ImageFont> Load(const std::string& text) {
    const std::string path = test::WriteText(folder + "/font.txt", text);
    auto font = std::make_unique<ImageFont>(&app, path);
    EXPECT_TRUE(font->IsInitialized()) << (app.errors.empty() ? "" : app.errors[0]);
    return font;
  }
  // Draws the text at (x, y) into a recording image and returns the blits.
  std::vector<BlitRecord> Draw(ImageFont& font, const std::wstring& text, int x, int y,
                               const Color& color, std::vector<Rect>* drawn = nullptr,
                               int* widthOut = nullptr) {
    // Wide enough for the longest text drawn here, 2100 glyphs at 11 pixels = 23100, so a missing
    // blit is not caused by the right edge.
    RecordingImage target(30000, 200);
    Graphics g(&target);
    g.SetColor(Color(1, 2, 3, 4));
    font.DrawStringWithColours(&g, x, y, text, color, g.GetClipRect(), drawn, widthOut);
    // The context is left as it was.
    EXPECT_EQ(g.GetColor(), Color(1, 2, 3, 4));
    EXPECT_FALSE(g.GetTintImages());
    EXPECT_EQ(g.GetDrawMode(), DRAWMODE_NORMAL);
    return target.blits;
  }

  CapturingApp app;
  std::string folder;
};

// A width is summed per character, each adjusted by the one before it: 'a' gives 10, 'b' after 'a'
// gives 12 - 2 + 1 = 11. A single 'a' has no neighbour and so no spacing.
TEST_F(ImageFontTest, WidthsCountKerningAndSpacing) {
  auto font = Load(kBaseFont);
  EXPECT_EQ(font->StringWidth(L""), 0);
  EXPECT_EQ(font->StringWidth(L"a"), font->CharWidth(L'a'));
  EXPECT_EQ(font->StringWidth(L"ab"), 10 + 12 - 2 + 1);
  EXPECT_EQ(font->StringWidth(std::string("ab")), 21);
  EXPECT_EQ(font->CharWidthAfter(L'b', L'a'), 11);
  EXPECT_EQ(font->CharWidthAfter('b', 'a'), 11);
  EXPECT_EQ(font->CharWidth(L'z'), 0);  // no glyph: no advance

  std::vector<Rect> drawn;
  int width = -1;
  // Y is the baseline, so with ascent 15 the glyph tops land at 35. After 'a' the pen moves 10 - 2
  // + 1 = 9, which puts 'b' at 109.
  auto blits = Draw(*font, L"ab", 100, 50, Color(255, 255, 255), &drawn, &width);
  EXPECT_EQ(width, 21);
  ASSERT_EQ(blits.size(), 2u);
  EXPECT_EQ(blits[1].x - blits[0].x, 9);
  EXPECT_EQ(blits[0].y, 50 - 15);
  EXPECT_EQ(blits[1].srcRect, Rect(10, 0, 12, 12));
  ASSERT_EQ(drawn.size(), 2u);
  EXPECT_EQ(drawn[0], Rect(100, 35, 10, 12));
  EXPECT_EQ(drawn[1], Rect(109, 35, 12, 12));
}

// The layer's factor is the font's point size over the layer's own, 12 / 16 = 0.75, and products
// are truncated: ascent 15 gives 11.25, so 11. The scaled glyphs sit side by side in a new image,
// 7 + 9 = 16 wide.
TEST_F(ImageFontTest, LayerMadeForSixteenPointsDrawsAtTwelveWithThreeQuarters) {
  auto font = Load(std::string(kBaseFont) + "LayerSetPointSize Main 16;\nSetDefaultPointSize 16;");
  EXPECT_EQ(font->GetPointSize(), 16);
  EXPECT_EQ(font->CharWidth(L'a'), 10);
  EXPECT_EQ(font->GetAscent(), 15);
  font->SetPointSize(12);
  EXPECT_EQ(font->CharWidth(L'a'), 7);  // 10 * 0.75, truncated
  EXPECT_EQ(font->GetAscent(), 11);
  EXPECT_EQ(font->GetHeight(), 9);
  ASSERT_EQ(font->activeLayers.size(), 1u);
  const ActiveFontLayer& active = font->activeLayers.front();
  EXPECT_TRUE(active.ownsImage);
  EXPECT_EQ(active.GlyphRect(L'a'), Rect(0, 0, 7, 9));
  EXPECT_EQ(active.GlyphRect(L'b'), Rect(7, 0, 9, 9));
  EXPECT_EQ(active.scaledImage->width, 16);
  EXPECT_EQ(active.scaledImage->height, 9);

  int width = 0;
  auto blits = Draw(*font, L"ab", 0, 20, Color(255, 255, 255), nullptr, &width);
  EXPECT_EQ(width, font->StringWidth(L"ab"));
  ASSERT_EQ(blits.size(), 2u);
  EXPECT_EQ(blits[0].y, 20 - 11);
  // Truncation goes toward zero, so -0.75 becomes 0; rounding down would put 'b' at 6.
  EXPECT_EQ(blits[1].x - blits[0].x, 7);  // 7 + trunc((-2 + 1) * 0.75)
}

// The scaled image is 20 + 24 = 44 wide. A copied font must not share it, since two layers would
// then own one image.
TEST_F(ImageFontTest, ScaleTwoDoublesGlyphsAndMetrics) {
  auto font = Load(kBaseFont);
  const int height = font->GetHeight();
  font->SetScale(2.0);
  EXPECT_EQ(font->CharWidth(L'a'), 20);
  EXPECT_EQ(font->GetAscent(), 30);
  EXPECT_EQ(font->GetHeight(), 2 * height);
  EXPECT_EQ(font->activeLayers.front().GlyphRect(L'a'), Rect(0, 0, 20, 24));
  // A copy owns its own scaled image.
  ImageFont copy(*font);
  ASSERT_EQ(copy.activeLayers.size(), 1u);
  EXPECT_NE(copy.activeLayers.front().scaledImage, font->activeLayers.front().scaledImage);
  EXPECT_EQ(copy.activeLayers.front().scaledImage->width, 44);
}

// The second LayerSetKerningPairs adds "ba" and keeps "ab", as both widths show. When drawing "ba"
// the pen moves 24 - 4 = 20 after 'b'.
TEST_F(ImageFontTest, KerningAndSpacingFollowTheScale) {
  auto font = Load(std::string(kBaseFont) + "LayerSetKerningPairs Main ('ba') (-3);\n");
  font->SetScale(2.0);
  // 20 + 24 + 2 * (-2 + 1), and "ba" is 24 + 20 + 2 * (-3 + 1).
  EXPECT_EQ(font->StringWidth(L"ab"), 42);
  EXPECT_EQ(font->StringWidth(L"ba"), 40);
  int width = 0;
  auto blits = Draw(*font, L"ba", 0, 40, Color(255, 255, 255), nullptr, &width);
  EXPECT_EQ(width, 40);
  ASSERT_EQ(blits.size(), 2u);
  EXPECT_EQ(blits[1].x - blits[0].x, 20);
}

// Measuring and drawing pick the widest layer at different moments. StringWidth adjusts a
// character by the one before it: 14, then max(11, 10), total 25. Drawing adjusts it by the one
// after it: max(9, 12), then 12 for the last character, total 24. With layers of unequal spacing
// the two totals can differ.
TEST_F(ImageFontTest, TheWidestLayerAdvancesThePen) {
  auto font = Load(std::string(kBaseFont) +
                   "CreateLayerFrom Wide Main;\nLayerSetCharWidths Wide ('a') (14);\n"
                   "LayerSetSpacing Wide 0;\n");
  EXPECT_EQ(font->CharWidth(L'a'), 14);
  EXPECT_EQ(font->CharWidth(L'b'), 12);
  // After 'a': Main gives 12 - 2 + 1, Wide 12 - 2.
  EXPECT_EQ(font->StringWidth(L"ab"), 14 + 11);
  int width = 0;
  auto blits = Draw(*font, L"ab", 0, 20, Color(255, 255, 255), nullptr, &width);
  ASSERT_EQ(blits.size(), 4u);
  // Main's 'a' advances 10 - 2 + 1, Wide's 14 - 2: the second character starts at 12.
  EXPECT_EQ(blits[2].x, 12);
  EXPECT_EQ(blits[3].x, 12);
  EXPECT_EQ(width, 12 + 12);
}

TEST_F(ImageFontTest, PointRangeDecidesWhichLayersTakePart) {
  auto font = Load(std::string(kBaseFont) +
                   "CreateLayer Ranged;\nLayerPointRange Ranged 10 14;\n"
                   "CreateLayer Open;\nLayerPointRange Open 12 -1;\n");
  // Both ends of a range count, so 10 and 14 include Ranged, and an upper end of -1 leaves Open
  // unbounded, as at 400. Main has no range, so size 9 still gives one layer.
  const struct {
    int size;
    size_t layers;
  } cases[] = {{9, 1}, {10, 2}, {12, 3}, {14, 3}, {15, 2}, {400, 2}};
  for (const auto& c : cases) {
    font->SetPointSize(c.size);
    font->PrepareLayers();
    EXPECT_EQ(font->activeLayers.size(), c.layers) << "point size " << c.size;
  }
}

// Bold joins once its required tag is set, and Main leaves once its excluded tag is. Tags are kept
// in upper case, so "bold", "BOLD" and "BoLd" are one tag.
TEST_F(ImageFontTest, TagsSwitchLayers) {
  auto font = Load(std::string(kBaseFont) +
                   "CreateLayerFrom Bold Main;\nLayerRequireTags Bold ('bold');\n"
                   "LayerExcludeTags Main ('Plain');\n");
  auto bases = [&] {
    font->PrepareLayers();
    std::vector<FontLayer*> out;
    for (const ActiveFontLayer& a : font->activeLayers) out.push_back(a.baseLayer);
    return out;
  };
  FontLayer* main = font->fontData->layerMap.at(L"MAIN");
  FontLayer* bold = font->fontData->layerMap.at(L"BOLD");
  EXPECT_EQ(bases(), std::vector<FontLayer*>{main});
  EXPECT_TRUE(font->AddTag("bold"));
  EXPECT_FALSE(font->AddTag("BOLD"));
  EXPECT_EQ(font->tags, std::vector<std::wstring>{L"BOLD"});
  EXPECT_TRUE(font->HasTag("Bold"));
  EXPECT_EQ(bases(), (std::vector<FontLayer*>{main, bold}));
  EXPECT_TRUE(font->AddTag("plain"));
  EXPECT_EQ(bases(), std::vector<FontLayer*>{bold});
  EXPECT_TRUE(font->RemoveTag("BoLd"));
  EXPECT_FALSE(font->RemoveTag("bold"));
  // "plain" is still set and keeps Main out, while Bold has lost its required tag. With no layer
  // left, metrics and widths are 0 although the font is loaded.
  EXPECT_TRUE(bases().empty());
  EXPECT_EQ(font->GetAscent(), 0);
  EXPECT_EQ(font->GetHeight(), 0);
  EXPECT_EQ(font->StringWidth(L"ab"), 0);
}

// Each metric has its own rule: the smaller ascent padding (1 of 3 and 1), the larger line spacing
// offset (5 of 2 and 5) and the larger ascent (10 of 10 and 4).
TEST_F(ImageFontTest, MetricsFoldOverLayers) {
  auto font = Load(
      "CreateLayer A;\nLayerSetAscentPadding A 3;\nLayerSetLineSpacingOffset A 2;\n"
      "LayerSetAscent A 10;\n"
      "CreateLayer B;\nLayerSetAscentPadding B 1;\nLayerSetLineSpacingOffset B 5;\n"
      "LayerSetAscent B 4;\n");
  EXPECT_EQ(font->GetAscentPadding(), 1);
  EXPECT_EQ(font->GetLineSpacingOffset(), 5);
  EXPECT_EQ(font->GetAscent(), 10);
}

// The point size belongs to each font, while the FontData is shared and reference counted. Size 8
// gives the copy a factor of 8 / 16 = 0.5. Destroying the original lowers the count to 1, so the
// copy can still measure and draw.
TEST_F(ImageFontTest, CopiesShareDataButNotSettings) {
  auto font = Load(std::string(kBaseFont) + "LayerSetPointSize Main 16;\nSetDefaultPointSize 16;");
  auto copy = std::unique_ptr<Font>(font->Clone());
  auto* imageCopy = static_cast<ImageFont*>(copy.get());
  EXPECT_EQ(font->fontData->refCount, 2);
  imageCopy->SetPointSize(8);
  EXPECT_EQ(imageCopy->CharWidth(L'a'), 5);
  EXPECT_EQ(font->CharWidth(L'a'), 10);
  EXPECT_EQ(font->GetAscent(), 15);
  font.reset();
  EXPECT_EQ(imageCopy->fontData->refCount, 1);
  EXPECT_EQ(imageCopy->StringWidth(L"ab"), 5 + 6 + 0);  // trunc(-1 * 0.5) is 0
  EXPECT_EQ(Draw(*imageCopy, L"ab", 0, 10, Color(255, 255, 255)).size(), 2u);
}

// A channel is the text colour times the layer's factor, plus the added part times 255. Main's red
// is 200 * 0.502 = 100.4, cut to 100, and its blue 50 + 0.3922 * 255 = 150. Negative's red is -200
// and its green 100 - 510 before clamping.
TEST_F(ImageFontTest, LayerColoursAreMultipliedAddedAndClamped) {
  auto font =
      Load(std::string(kBaseFont) +
           "LayerSetColorMult Main (0.502 1 1 1);\nLayerSetColorAdd Main (0 0 0.3922 0);\n"
           "CreateLayer Hot;\nLayerSetImage Hot glyphs.png;\n"
           "LayerSetImageMap Hot ('a') ((0 0 4 4));\n"
           "LayerSetColorAdd Hot (0.5 0 0 0);\n"
           "CreateLayer Negative;\nLayerSetImage Negative glyphs.png;\n"
           "LayerSetImageMap Negative ('a') ((0 0 4 4));\n"
           "LayerSetColorMult Negative (-1 1 1 1);\nLayerSetColorAdd Negative (0 -2 0 0);\n");
  auto blits = Draw(*font, L"a", 0, 20, Color(200, 100, 50, 255));
  ASSERT_EQ(blits.size(), 3u);
  EXPECT_EQ(blits[0].color, Color(100, 100, 150, 255));
  EXPECT_EQ(blits[1].color, Color(255, 100, 50, 255));  // 200 + 127 stops at 255
  EXPECT_EQ(blits[2].color, Color(0, 0, 50, 255));      // negative channels stop at 0
}

// Glyphs are sorted by the layer's base order plus the character's order, so Top's 'a' gets 100 +
// 200 = 300 and its 'b' 100. Equal sums keep text order, which is what the last check on x
// compares.
TEST_F(ImageFontTest, GlyphsDrawInOrderOfLayerAndCharacterOrder) {
  auto font = Load(std::string(kBaseFont) +
                   "LayerSetBaseOrder Main 5;\n"
                   "CreateLayerFrom Under Main;\nLayerSetBaseOrder Under -5;\n"
                   "LayerSetImage Under small.png;\n"
                   "CreateLayer Top;\nLayerSetImage Top glyphs.png;\n"
                   "LayerSetImageMap Top ('a' 'b') ((0 20 1 1) (1 20 1 1));\n"
                   "LayerSetCharOrders Top ('a') (200);\nLayerSetBaseOrder Top 100;\n");
  FontLayer* under = font->fontData->layerMap.at(L"UNDER");
  Image* small = under->image.GetImage();
  Image* glyphs = font->fontData->layerMap.at(L"MAIN")->image.GetImage();
  // Under's glyph rectangles do not fit its 8 x 8 image: nothing of it reaches a blit.
  auto blits = Draw(*font, L"abab", 0, 20, Color(255, 255, 255));
  for (const BlitRecord& b : blits) EXPECT_NE(b.source, small);
  // Scaled, such glyphs get no room in the layer's own image.
  font->SetScale(2.0);
  font->PrepareLayers();
  for (const ActiveFontLayer& active : font->activeLayers) {
    if (active.baseLayer == under) {
      EXPECT_TRUE(active.ownsImage);
      EXPECT_EQ(active.GlyphRect(L'a'), Rect());
    }
  }

  // The image is replaced directly in the shared description, so the active layers are rebuilt
  // explicitly to pick it up.
  font->fontData->layerMap.at(L"UNDER")->image = font->fontData->layerMap.at(L"MAIN")->image;
  font->SetScale(1.0);
  font->RebuildActiveLayers();
  blits = Draw(*font, L"abab", 0, 20, Color(255, 255, 255));
  ASSERT_EQ(blits.size(), 12u);
  // Under (-5) glyphs first in text order, then Main (5), then Top's 'b' (100), then Top's 'a'
  // (300 goes to the last bucket).
  std::vector<Rect> srcs;
  for (const BlitRecord& b : blits) {
    EXPECT_EQ(b.source, glyphs);
    srcs.push_back(b.srcRect);
  }
  const Rect a(0, 0, 10, 12), b(10, 0, 12, 12), ta(0, 20, 1, 1), tb(1, 20, 1, 1);
  EXPECT_EQ(srcs, (std::vector<Rect>{a, b, a, b, a, b, a, b, tb, tb, ta, ta}));
  EXPECT_LT(blits[0].x, blits[2].x);
}

// The character map sees the full code before a page is chosen. That is why 0x0141 is not mapped,
// although the fallback to page 0 then looks at its low byte 0x41.
TEST_F(ImageFontTest, CharacterMapAppliesBelow256AndMissingPagesUsePageZero) {
  auto font = Load(std::string(kBaseFont) + "SetCharMap ('A') ('a');\n");
  EXPECT_EQ(font->CharWidth(L'A'), 10);
  // U+0161 has no page: the record of 0x61 ('a') in page 0 stands in.
  EXPECT_EQ(font->CharWidth(static_cast<wchar_t>(0x0161)), 10);
  // U+0141 has no page either and its low byte 'A' is not mapped there.
  EXPECT_EQ(font->CharWidth(static_cast<wchar_t>(0x0141)), 0);
  auto blits = Draw(*font, L"A", 0, 20, Color(255, 255, 255));
  ASSERT_EQ(blits.size(), 1u);
  EXPECT_EQ(blits[0].srcRect, Rect(0, 0, 10, 12));
}

// Each character queues one glyph per layer, so the 4096 commands of the pool are used up after
// 2048 of the 2100 characters. The width reported covers the drawn part, 2048 * (10 + 1) = 22528.
TEST_F(ImageFontTest, FullGlyphPoolStopsTheText) {
  auto font = Load(std::string(kBaseFont) + "CreateLayerFrom Second Main;\n");
  const std::wstring text(2100, L'a');
  int width = 0;
  auto blits = Draw(*font, text, 0, 20, Color(255, 255, 255), nullptr, &width);
  EXPECT_EQ(blits.size(), 4096u);
  EXPECT_EQ(width, 2048 * 11);  // the last glyph queued still has a character after it
  // The pool is reused: the next call draws its own text in full.
  EXPECT_EQ(Draw(*font, L"ab", 0, 20, Color(255, 255, 255)).size(), 4u);
}

// The first draw may allocate while it prepares the layers; the ten after it must not. The target
// is a MemoryImage because a RecordingImage grows its list of blits, which would be counted too.
TEST_F(ImageFontTest, DrawingAllocatesNothing) {
  auto font = Load(std::string(kBaseFont) +
                   "CreateLayerFrom Shadow Main;\n"
                   "LayerSetOffset Shadow (1 1);\nLayerSetBaseOrder Shadow -1;\n");
  MemoryImage target(&app);
  target.Create(300, 40);
  Graphics g(&target);
  const std::wstring text = L"abababababababababab";
  font->DrawString(&g, 0, 20, text, Color(200, 100, 50), g.GetClipRect());  // warm up
  const long long before = testing::AllocationCount();
  for (int i = 0; i < 10; ++i)
    font->DrawString(&g, i, 20, text, Color(200, 100, 50), g.GetClipRect());
  EXPECT_EQ(testing::AllocationCount(), before);
}

// The threads' texts differ in length and glyph, so a mixed-up queue shows as a wrong count or a
// foreign rectangle. Each thread writes its own flag, and the flags are read after both joins.
TEST_F(ImageFontTest, ThreadsDrawingAtOnceGetTheirOwnGlyphs) {
  auto font = Load(kBaseFont);
  // Each thread has its own copy of the font; the glyph queue is shared and
  // guarded by the font lock.
  auto run = [](ImageFont& copy, const std::wstring& text, const Rect& glyph, bool& ok) {
    for (int round = 0; round < 200 && ok; ++round) {
      RecordingImage target(4000, 40);
      Graphics g(&target);
      copy.DrawString(&g, 0, 20, text, Color(255, 255, 255), g.GetClipRect());
      ok = target.blits.size() == text.size();
      for (const BlitRecord& b : target.blits) ok = ok && b.srcRect == glyph;
    }
  };
  ImageFont firstFont(*font);
  ImageFont secondFont(*font);
  bool aOk = true;
  bool bOk = true;
  std::thread first(run, std::ref(firstFont), std::wstring(300, L'a'), Rect(0, 0, 10, 12),
                    std::ref(aOk));
  std::thread second(run, std::ref(secondFont), std::wstring(200, L'b'), Rect(10, 0, 12, 12),
                     std::ref(bOk));
  first.join();
  second.join();
  EXPECT_TRUE(aOk);
  EXPECT_TRUE(bOk);
}

// Built directly, since Load expects an initialized font. The width starts at 5 to show that
// drawing nothing still writes 0 to it.
TEST_F(ImageFontTest, FailedFontMeasuresAndDrawsNothing) {
  ImageFont font(&app, folder + "/missing.txt");
  int width = 5;
  EXPECT_TRUE(Draw(font, L"ab", 0, 0, Color(255, 255, 255), nullptr, &width).empty());
  EXPECT_EQ(width, 0);
  EXPECT_EQ(font.CharWidth(L'a'), 0);
  font.SetScale(3.0);
  EXPECT_EQ(font.StringWidth(L"ab"), 0);
}

// The font does not own the image it is given, so the fixture holds it and outlives the fonts in
// the test bodies.
class WidthListFontTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder =
        test::MakeScratchFolder(::testing::UnitTest::GetInstance()->current_test_info()->name());
    image.Create(30, 10);
  }
  std::string folder;
  MemoryImage image{nullptr};
};

// The first line gives the width of a space, 4, and the ascent, 8. Each further line cuts the next
// glyph from the strip, so the left edges are 0, 5 and 5 + 6 = 11. 'a' is mapped to 'A', but 'c'
// stays itself because the list has no 'C'.
TEST_F(WidthListFontTest, GlyphsSideBySideWithCaseFolding) {
  const std::string list = test::WriteText(folder + "/widths.txt", "4 8\nA 5\nB 6\n! 3\n");
  ImageFont font(&image, list);
  ASSERT_TRUE(font.IsInitialized());
  FontLayer& layer = font.fontData->layerList.front();
  EXPECT_EQ(layer.ascent, 8);
  EXPECT_EQ(layer.defaultHeight, 10);
  EXPECT_EQ(layer.GetCharData(L' ')->width, 4);
  EXPECT_EQ(layer.GetCharData(L'A')->imageRect, Rect(0, 0, 5, 10));
  EXPECT_EQ(layer.GetCharData(L'B')->imageRect, Rect(5, 0, 6, 10));
  EXPECT_EQ(layer.GetCharData(L'!')->imageRect, Rect(11, 0, 3, 10));
  // Lower case shows the upper-case glyphs.
  EXPECT_EQ(font.StringWidth(L"ab"), 11);
  EXPECT_EQ(font.fontData->charMap[int{'a'}], 'A');
  EXPECT_EQ(font.fontData->charMap[int{'c'}], 'c');
  EXPECT_EQ(font.GetAscent(), 8);
}

// 'b' ends at 20 + 9 = 29, inside the 30 pixel image, but 'c' would end at 34 and gets an empty
// rectangle. It keeps its width, yet three characters give two blits.
TEST_F(WidthListFontTest, WidthsPastTheImageLeaveGlyphsWithoutRectangles) {
  const std::string list = test::WriteText(folder + "/widths.txt", "4\na 20\nb 9\nc 5\n");
  ImageFont font(&image, list);
  ASSERT_TRUE(font.IsInitialized());
  FontLayer& layer = font.fontData->layerList.front();
  EXPECT_EQ(layer.ascent, 10);  // no ascent in the list: the image height
  EXPECT_EQ(layer.GetCharData(L'b')->imageRect, Rect(20, 0, 9, 10));
  EXPECT_EQ(layer.GetCharData(L'c')->imageRect, Rect());
  EXPECT_EQ(layer.GetCharData(L'c')->width, 5);
  RecordingImage target(100, 40);
  Graphics g(&target);
  font.DrawString(&g, 0, 20, std::string("abc"), Color(255, 255, 255), g.GetClipRect());
  ASSERT_EQ(target.blits.size(), 2u);
  EXPECT_EQ(target.blits[1].srcRect, Rect(20, 0, 9, 10));
}

TEST_F(WidthListFontTest, MissingListLeavesTheFontUnloaded) {
  ImageFont font(&image, folder + "/none.txt");
  EXPECT_FALSE(font.IsInitialized());
  EXPECT_EQ(font.StringWidth(L"a"), 0);
}

}  // namespace
}  // namespace Quib
