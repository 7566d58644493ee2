/*
 * Checks the font code with real faces: rounding, face choice, metrics, line widths, control
 * characters, clipping, underline and single glyphs. The font tests get their font from Make,
 * measure text with it, and where they draw, do so into a plain vector whose pixels can be
 * compared exactly. Expected numbers come from FreeType itself or from comparing two measurements
 * rather than from a fixed table of widths. DejaVu Sans has to be installed, because its family
 * name is asserted.
 */
#include "platform/system_font.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include <gtest/gtest.h>

#include <algorithm>

#include <vector>

namespace platform {
namespace {

// charSet keeps its default. A null from Create is passed on to the caller.
std::unique_ptr<SystemFont> Make(const std::string& face, int height, int weight = 400,
                                 bool italic = false, bool underline = false) {
  FontDescription d;
  d.face = face;
  d.height = height;
  d.weight = weight;
  d.italic = italic;
  d.underline = underline;
  return SystemFont::Create(d);
}

TEST(MulDiv, RoundsToNearest) {
  EXPECT_EQ(MulDiv(12, 96, 72), 16);
  EXPECT_EQ(MulDiv(10, 96, 72), 13);  // 13.33
  EXPECT_EQ(MulDiv(-5, 1, 2), -3);    // halves away from zero
  // The sign may come from the divisor too: 5 / -2 is -2.5, which goes to -3.
  EXPECT_EQ(MulDiv(5, 1, -2), -3);
  EXPECT_EQ(MulDiv(1, 1, 0), -1);
}

TEST(SystemFont, EmHeightAndMetricsMatchTheFaceAtThatSize) {
  auto font = Make("DejaVu Sans", -16);
  ASSERT_NE(font, nullptr);
  EXPECT_EQ(font->Family(), "DejaVu Sans");
  EXPECT_EQ(font->PixelSize(), 16);

  // A second, independent FreeType face on the same file gives the numbers to compare with.
  FT_Library library;
  ASSERT_EQ(FT_Init_FreeType(&library), 0);
  FT_Face face;
  ASSERT_EQ(FT_New_Face(library, font->FilePath().c_str(), 0, &face), 0);
  FT_Set_Pixel_Sizes(face, 0, 16);
  // FreeType metrics are in 1/64 pixel, so adding 63 before the division rounds up: 961 (just over
  // 15 pixels) gives 1024 / 64 = 16. The descender is negative below the baseline, hence the sign
  // change on the next line.
  const int ascent = static_cast<int>((face->size->metrics.ascender + 63) / 64);
  const int descent = static_cast<int>((-face->size->metrics.descender + 63) / 64);
  EXPECT_EQ(font->Ascent(), ascent);
  EXPECT_EQ(font->Height(), ascent + descent);
  FT_Load_Char(face, 'W', FT_LOAD_DEFAULT);
  // An advance is rounded to the nearest pixel, unlike the metrics above: 32 is half of 64.
  EXPECT_EQ(font->TextWidth(std::string("W")),
            static_cast<int>((face->glyph->advance.x + 32) / 64));
  FT_Done_Face(face);
  FT_Done_FreeType(library);
}

TEST(SystemFont, MissingFaceFallsBack) {
  auto font = Make("No Such Face At All", -12);
  ASSERT_NE(font, nullptr);
  EXPECT_EQ(font->Family(), "DejaVu Sans");
}

TEST(SystemFont, CellHeightRequestFitsTheCell) {
  auto font = Make("DejaVu Sans", 20);
  ASSERT_NE(font, nullptr);
  // The em size is a whole number of pixels, so the cell may miss the 20 asked for by one. The em
  // size itself stays below 20, as this face's ascent and descent together exceed its em.
  EXPECT_LE(font->Height(), 21);
  EXPECT_GE(font->Height(), 19);
  EXPECT_LT(font->PixelSize(), 20);
}

TEST(SystemFont, WidthsOfLinesAndEncodings) {
  auto font = Make("DejaVu Sans", -16);
  ASSERT_NE(font, nullptr);
  EXPECT_EQ(font->TextWidth(std::string()), 0);
  const int ab = font->TextWidth(std::string("ab"));
  EXPECT_EQ(ab, font->TextWidth(std::string("a")) + font->TextWidth(std::string("b")));
  EXPECT_EQ(font->TextWidth(std::wstring(L"ab")), ab);
  // The single byte E9 is read as Latin-1, so it has to measure like U+00E9.
  EXPECT_EQ(font->TextWidth(std::string("\xE9")), font->TextWidth(std::wstring(L"\u00E9")));
  // The lines are "a", "ab" and "b"; the widest one counts, and '\r' adds nothing.
  EXPECT_EQ(font->TextWidth(std::string("a\r\nab\nb")), ab);
  auto bold = Make("DejaVu Sans", -16, 700);
  EXPECT_GT(bold->TextWidth(std::string("abcdef")), font->TextWidth(std::string("abcdef")));
}

TEST(SystemFont, ControlCharactersMeasureNothingAndDrawNothing) {
  auto font = Make("DejaVu Sans", -16);
  ASSERT_NE(font, nullptr);
  const int ab = font->TextWidth(std::string("ab"));
  // Backspace, Tab, Escape, Ctrl+letters, DEL and the C1 range: no box, no width.
  for (char32_t c : {U'\x01', U'\x08', U'\x09', U'\x16', U'\x1B', U'\x7F', U'\x85', U'\x9F'}) {
    SCOPED_TRACE(static_cast<int>(c));
    EXPECT_EQ(font->TextWidth(std::wstring(1, static_cast<wchar_t>(c))), 0);
    // Between two letters the control character must not change the sum either.
    EXPECT_EQ(font->TextWidth(std::wstring(L"a") + static_cast<wchar_t>(c) + L"b"), ab);
    GlyphBitmap glyph;
    // Success with an empty glyph, so a caller can tell this from a face that cannot render.
    EXPECT_TRUE(font->RenderGlyph(c, glyph));
    EXPECT_EQ(glyph.advance, 0);
    EXPECT_TRUE(glyph.coverage.empty());
    std::vector<uint32_t> pixels(40 * 30, 0xFF000000u);
    font->DrawText(TextSurface{pixels.data(), 40, 30, 40}, 2, 2,
                   std::wstring(1, static_cast<wchar_t>(c)), 255, 255, 255,
                   TextClip{0, 0, 40, 30});
    // All 1200 pixels must still hold the opaque black they started with.
    EXPECT_EQ(std::count(pixels.begin(), pixels.end(), 0xFF000000u), 40 * 30);
  }
  EXPECT_GT(font->TextWidth(std::wstring(L"\u00A0")), 0);  // the first character past them
}

TEST(SystemFont, DrawsInsideTheClipOnly) {
  auto font = Make("DejaVu Sans", -16);
  ASSERT_NE(font, nullptr);
  const int w = 60, h = 30;
  std::vector<uint32_t> pixels(w * h, 0xFF000000u);
  const TextSurface surface{pixels.data(), w, h, w};
  const TextClip clip{0, 0, 20, 30};
  // Four capitals from x = 2 run past the clip's right edge at 20, so columns from 20 on would
  // change if clipping failed.
  font->DrawText(surface, 2, 2, std::string("HHHH"), 255, 0, 0, clip);
  int inside = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const uint32_t p = pixels[y * w + x];
      if (x >= 20) {
        EXPECT_EQ(p, 0xFF000000u) << x << "," << y;
      } else if (p != 0xFF000000u) {
        ++inside;
        // The low 16 bits hold green and blue, which stay 0 when red is blended over black.
        EXPECT_EQ(p & 0xFFFFu, 0u);  // only red is drawn
      }
    }
  EXPECT_GT(inside, 20);
  // A clip off the surface draws nothing.
  std::vector<uint32_t> untouched = pixels;
  // This clip spans x from -100 to -50, so nothing of it meets the surface.
  font->DrawText(surface, 2, 2, std::string("HH"), 0, 255, 0, TextClip{-100, 0, 50, 30});
  EXPECT_EQ(pixels, untouched);
}

TEST(SystemFont, UnderlineAndTransparentSurface) {
  auto font = Make("DejaVu Sans", -16, 400, false, true);
  ASSERT_NE(font, nullptr);
  const int w = 40, h = 24;
  // Starting from alpha 0 makes the alpha of each pixel a record of the coverage drawn there.
  std::vector<uint32_t> pixels(w * h, 0u);
  font->DrawText(TextSurface{pixels.data(), w, h, w}, 0, 0, std::string("__ii"), 255, 255, 255,
                 TextClip{0, 0, w, h});
  // Below the baseline a full row is covered across the text.
  bool fullRow = false;
  const int width = font->TextWidth(std::string("__ii"));
  // The text is drawn at y = 0, so the baseline lies at y = Ascent.
  for (int y = font->Ascent(); y < h && !fullRow; ++y) {
    int covered = 0;
    for (int x = 0; x < width; ++x) covered += (pixels[y * w + x] >> 24) == 255;
    // The underscores can fill a row only under their own half; "ii" has nothing below the
    // baseline, so a row covered over the whole width must be the underline.
    fullRow = covered == width;
  }
  EXPECT_TRUE(fullRow);
}

TEST(SystemFont, GlyphsAndKerningForAtlases) {
  auto font = Make("DejaVu Sans", -16);
  ASSERT_NE(font, nullptr);
  GlyphBitmap glyph;
  ASSERT_TRUE(font->RenderGlyph(U'H', glyph));
  EXPECT_GT(glyph.width, 0);
  EXPECT_EQ(glyph.coverage.size(), static_cast<size_t>(glyph.width * glyph.height));
  EXPECT_EQ(glyph.advance, font->TextWidth(std::string("H")));
  // The same object is used again, so the size left by 'H' must be reset for the blank glyph.
  ASSERT_TRUE(font->RenderGlyph(U' ', glyph));
  EXPECT_EQ(glyph.width, 0);
  EXPECT_GT(glyph.advance, 0);
  EXPECT_LT(font->Kerning(U'A', U'V'), 0);
  EXPECT_EQ(font->Kerning(U'H', U'H'), 0);
  EXPECT_TRUE(font->HasGlyph(U'A'));
}

}  // namespace
}  // namespace platform
