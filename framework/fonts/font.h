#pragma once
#include <string>

#include "framework/graphics/color.h"
#include "framework/graphics/rect.h"

namespace Quib {

class Graphics;

// The framework's abstract font (header only, so that the drawing context can
// call it without linking the font library). Text is wide (16-bit characters); y of
// DrawString is the baseline, the clip is the context's (destination
// coordinates).
class Font {
 public:
  int ascent = 0;
  int ascentPadding = 0;
  int height = 0;
  int lineSpacingOffset = 0;

  Font() = default;
  Font(const Font& other) = default;
  Font& operator=(const Font&) = delete;
  virtual ~Font() = default;

  virtual int GetAscent() { return ascent; }
  virtual int GetAscentPadding() { return ascentPadding; }
  virtual int GetDescent() { return height - ascent; }
  virtual int GetHeight() { return height; }
  virtual int GetLineSpacingOffset() { return lineSpacingOffset; }
  virtual int GetLineSpacing() { return height + lineSpacingOffset; }
  virtual int StringWidth(const std::wstring&) { return 0; }
  virtual int CharWidth(wchar_t ch) { return StringWidth(std::wstring(1, ch)); }
  virtual int CharWidthAfter(wchar_t ch, wchar_t /*previous*/) { return CharWidth(ch); }
  virtual void DrawString(Graphics* /*g*/, int /*x*/, int /*y*/, const std::wstring& /*text*/,
                          const Color& /*color*/, const Rect& /*clip*/) {}
  // A new font of the same kind and settings; the caller owns it.
  virtual Font* Clone() = 0;
};

}  // namespace Quib
