#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform {

// Vertical resolution of the screen in dots per inch. There is no display
// query behind it: text is laid out at the customary 96.
int ScreenDpiY();

// (a * b) / c rounded to the nearest integer, halves away from zero; -1 when
// c is 0.
int MulDiv(int a, int b, int c);

// What a system font is made from. A negative height asks for the em height
// (character height without internal leading); a positive one for the cell
// height (ascent + descent).
struct FontDescription {
  std::string face;
  int height = 0;
  int weight = 400;  // 100..900; 600 and above is bold
  bool italic = false;
  bool underline = false;
  int charSet = 0;  // kept with the description; faces are chosen by name only
};

// A 32-bit 0xAARRGGBB pixel buffer that text is drawn into.
struct TextSurface {
  uint32_t* pixels = nullptr;
  int width = 0;
  int height = 0;
  int pitch = 0;  // in pixels
};

// A clip rectangle in surface pixels.
struct TextClip {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
};

// One rendered glyph: 8-bit coverage, `left`/`top` from the pen position on
// the baseline (top grows upward), advance in whole pixels.
struct GlyphBitmap {
  int width = 0;
  int height = 0;
  int left = 0;
  int top = 0;
  int advance = 0;
  std::vector<uint8_t> coverage;  // width * height, rows top to bottom
};

// A face of the system's fonts at one pixel size, found by family name with
// DejaVu Sans as the fallback. Text is measured and drawn anti-aliased; lines
// end at '\n' ('\r' is ignored). Not safe to use from two threads at once.
class SystemFont {
 public:
  // Null when no face could be found or loaded.
  static std::unique_ptr<SystemFont> Create(const FontDescription& description);
  ~SystemFont();
  SystemFont(const SystemFont&) = delete;
  SystemFont& operator=(const SystemFont&) = delete;

  // Control characters (C0, DEL and C1) have no glyph here: they measure 0
  // and draw nothing, as text layout expects of characters that show nothing.
  static bool IsControl(char32_t codePoint);

  const FontDescription& Description() const { return description_; }
  // The file and family the face was loaded from.
  const std::string& FilePath() const { return filePath_; }
  const std::string& Family() const { return family_; }
  // The em size in pixels the face was set to.
  int PixelSize() const { return pixelSize_; }

  int Ascent() const { return ascent_; }
  int Descent() const { return descent_; }
  int Height() const { return ascent_ + descent_; }

  // Widest line of the text, in pixels. Narrow text is Latin-1, wide text
  // UTF-16.
  int TextWidth(const std::string& text);
  int TextWidth(const std::wstring& text);

  // Draws the text with the top of its first line at (x, y) in the colour,
  // blended by coverage; the alpha of a touched pixel rises to the coverage.
  // Nothing outside the clip (met with the surface) changes.
  void DrawText(const TextSurface& surface, int x, int y, const std::string& text, uint8_t red,
                uint8_t green, uint8_t blue, const TextClip& clip);
  void DrawText(const TextSurface& surface, int x, int y, const std::wstring& text, uint8_t red,
                uint8_t green, uint8_t blue, const TextClip& clip);

  // The glyph of a code point; false when the face cannot render it.
  bool RenderGlyph(char32_t codePoint, GlyphBitmap& out);
  // Extra advance in whole pixels when `second` follows `first`.
  int Kerning(char32_t first, char32_t second);
  bool HasGlyph(char32_t codePoint);

 private:
  struct Impl;
  explicit SystemFont(std::unique_ptr<Impl> impl);
  int LinesWidth(const std::u32string& text);
  void DrawLines(const TextSurface& surface, int x, int y, const std::u32string& text, uint8_t red,
                 uint8_t green, uint8_t blue, const TextClip& clip);

  std::unique_ptr<Impl> impl_;
  FontDescription description_;
  std::string filePath_;
  std::string family_;
  int pixelSize_ = 0;
  int ascent_ = 0;
  int descent_ = 0;
};

}  // namespace platform
