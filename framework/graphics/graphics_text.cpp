// Text through the context's font: one string, a line with inline colour
// codes and a justification, and word wrapping into a rectangle.
#include <climits>

#include "framework/fonts/font.h"
#include "framework/graphics/graphics.h"
#include "framework/graphics/memory_image_pixels.h"

namespace Quib {

using pixels::TruncToInt;

namespace {

// Any other character counts as 0, so a colour code with bad digits still gives a colour: "zz"
// reads as 0.
int HexDigit(wchar_t c) {
  if (c >= L'0' && c <= L'9') return c - L'0';
  if (c >= L'A' && c <= L'F') return c - L'A' + 10;
  if (c >= L'a' && c <= L'f') return c - L'a' + 10;
  return 0;
}

// The leading 0LL makes the sum long long, so it can't overflow before it is clamped.
int AddClamped(int a, int b) { return pixels::ClampToInt(0LL + a + b); }

}  // namespace

void Graphics::DrawString(const std::wstring& text, int x, int y) {
  if (font != nullptr) font->DrawString(this, x, y, text, color, clipRect);
}

// Splits the range into runs at the colour codes, draws each run after the last, and returns the
// total width. With draw false it measures and leaves the context's colour alone.
int Graphics::DrawTextLine(const std::wstring& text, int x, int y, int width, int justification,
                           bool draw, int start, int count, int packedColor) {
  if (packedColor == -1) packedColor = static_cast<int>(color.ToARGB());
  if (draw && (justification == 0 || justification == 1)) {
    // The measuring pass has draw false, so it can't recurse again. For 30 pixels of text in a
    // width of 51, room is 21: justification 0 shifts x by 10, 1 by 21, and other values leave it.
    const int w = DrawTextLine(text, x, y, width, justification, false, start, count, packedColor);
    const long long room = 0LL + width - w;
    x = AddClamped(x, pixels::ClampToInt(justification == 0 ? room / 2 : room));
  }

  const int length = static_cast<int>(text.size());
  if (start < 0) start = 0;
  int end = length;
  // A count that runs past the text is ignored: start 4 with count 10 in six characters reads to
  // the end.
  if (count >= 0 && 0LL + start + count <= length) end = start + count;

  auto widthOf = [this](const std::wstring& s) {
    return font != nullptr && !s.empty() ? font->StringWidth(s) : 0;
  };

  std::wstring pending;
  int advance = 0;
  for (int p = start; p < end;) {
    const wchar_t c = text[p];
    if (c != L'^' || !colorCodes) {
      pending.push_back(c);
      ++p;
      continue;
    }
    if (p + 1 < end && text[p + 1] == L'^') {
      pending.push_back(L'^');
      p += 2;
      continue;
    }
    // A code takes eight characters: a caret, six digits and a caret. One cut short by the range
    // ends the line, and the text before it is still drawn.
    if (p + 8 > end) break;
    Color code;
    // The letter o is no hex digit, so it can mark a named colour; names other than "oldclr" give
    // black.
    if (text[p + 1] == L'o') {
      code = text.compare(p + 1, 6, L"oldclr") == 0 ? Color(packedColor) : Color(0, 0, 0);
    } else {
      code = Color(HexDigit(text[p + 1]) * 16 + HexDigit(text[p + 2]),
                   HexDigit(text[p + 3]) * 16 + HexDigit(text[p + 4]),
                   HexDigit(text[p + 5]) * 16 + HexDigit(text[p + 6]));
    }
    if (draw) {
      // The pending run belongs to the old colour, so it must be drawn before the switch. Alpha
      // stays the context's own, and the last colour remains set after the call.
      DrawString(pending, AddClamped(x, advance), y);
      color = Color(code.red, code.green, code.blue, color.alpha);
    }
    advance = AddClamped(advance, widthOf(pending));
    pending.clear();
    p += 8;
  }
  if (draw) DrawString(pending, AddClamped(x, advance), y);
  return AddClamped(advance, widthOf(pending));
}

int Graphics::DrawTextLineClipped(const std::wstring& text, int x, int y, int width,
                                  int justification, bool draw, int start, int count,
                                  int packedColor, int maxChars) {
  // maxChars is a position in the text, not a length: start 3, count 4 and limit 5 leave two
  // characters. A start at or past the limit returns -1, which no measured line should be confused
  // with.
  if (0LL + start + count > maxChars) {
    const long long left = 0LL + maxChars - start;
    if (left <= 0) return -1;
    count = static_cast<int>(left);
  }
  return DrawTextLine(text, x, y, width, justification, draw, start, count, packedColor);
}

// Adds up character widths and remembers the latest space or newline. When the width passes the
// rectangle, the line is drawn up to that break, or up to the current character if there is none.
// Returns the descent plus the last line's offset.
int Graphics::DrawWordWrapped(const Rect& rect, const std::wstring& text, int lineSpacing,
                              int justification, int* maxWidth, int maxChars, int* lastLineWidth) {
  const Color entryColor = color;
  uint32_t packed = entryColor.ToARGB();
  // Keeps the packed colour from reading as -1 ("the current colour").
  if ((packed & 0xFF000000u) == 0xFF000000u) packed &= 0x00FFFFFFu;
  // Dropping the alpha loses nothing, since DrawTextLine takes just red, green and blue from this
  // value.
  const int entryPacked = static_cast<int>(packed);

  const int length = static_cast<int>(text.size());
  if (maxChars < 0) maxChars = length;
  if (font == nullptr) {
    if (maxWidth != nullptr) *maxWidth = 0;
    return 0;
  }

  int yOffset = font->GetAscent() - font->GetAscentPadding();
  if (lineSpacing == -1) lineSpacing = font->GetLineSpacing();

  int indent = 0;
  int curWidth = 0;
  if (lastLineWidth != nullptr) {
    // lastLineWidth works both ways: it indents the first line on entry and receives the final
    // line's width.
    indent = *lastLineWidth;
    curWidth = indent;
  }

  int pos = 0;
  int lineStart = 0;
  int breakPos = -1;
  int breakWidth = 0;  // the line's width (with its indent) up to the break
  int widest = 0;
  wchar_t ch = 0;
  wchar_t previous = 0;
  while (pos < length) {
    ch = text[pos];
    if (ch == L'^' && colorCodes) {
      if (pos + 1 < length) {
        if (text[pos + 1] != L'^') {
          pos += 8;  // a colour code has no width
          continue;
        }
        ++pos;  // "^^": the second caret is the character
      }
    } else if (ch == L' ') {
      breakPos = pos;
      // Stored before the space's own width is added, so the space doesn't count towards the line.
      breakWidth = curWidth;
    } else if (ch == L'\n') {
      breakPos = pos;
      breakWidth = curWidth;
      // One more than the rectangle makes the line too wide, which sends a newline through the
      // same break code as a space. INT_MAX has no larger int, so it is not increased.
      curWidth = rect.width == INT_MAX ? INT_MAX : rect.width + 1;
      ++pos;
    }

    curWidth = AddClamped(curWidth, font->CharWidthAfter(ch, previous));
    previous = ch;

    if (curWidth <= rect.width) {
      ++pos;
      continue;
    }

    int written;
    if (breakPos != -1) {
      const int baseline = TruncToInt(static_cast<double>(rect.y) + yOffset + transY);
      // Lines outside the clip are not drawn but still count for width and height. The extra
      // lineSpacing keeps a line whose baseline is below the clip while its top may reach in.
      if (baseline >= clipRect.y &&
          0LL + baseline < 0LL + clipRect.y + clipRect.height + lineSpacing) {
        DrawTextLineClipped(text, AddClamped(rect.x, indent), AddClamped(rect.y, yOffset),
                            rect.width, justification, true, lineStart, breakPos - lineStart,
                            entryPacked, maxChars);
      }
      // The widest line is the widest drawn: the text before the break, its
      // indent counted once (the width already starts at the indent).
      written = breakWidth;
      if (written < 0) break;
      pos = breakPos + 1;
      // Further spaces are skipped after a break at a space; after a newline they stay as the next
      // line's start.
      if (ch != L'\n') {
        while (pos < length && text[pos] == L' ') ++pos;
      }
    } else {
      if (pos < lineStart + 1) ++pos;  // at least one character per line
      written = DrawTextLineClipped(text, AddClamped(rect.x, indent), AddClamped(rect.y, yOffset),
                                    rect.width, justification, true, lineStart, pos - lineStart,
                                    entryPacked, maxChars);
      // The line began at or past maxChars, so the scan ends here.
      if (written < 0) break;
      if (lastLineWidth != nullptr) *lastLineWidth = written;
    }
    if (written > widest) widest = written;
    lineStart = pos;
    breakPos = -1;
    curWidth = 0;
    previous = 0;
    indent = 0;
    yOffset = AddClamped(yOffset, lineSpacing);
  }

  if (lineStart < length) {
    const int written = DrawTextLineClipped(
        text, AddClamped(rect.x, indent), AddClamped(rect.y, yOffset), rect.width, justification,
        true, lineStart, length - lineStart, entryPacked, maxChars);
    if (written >= 0) {
      if (written > widest) widest = written;
      if (lastLineWidth != nullptr) *lastLineWidth = written;
      yOffset = AddClamped(yOffset, lineSpacing);
    }
  } else if (ch == L'\n') {
    // A closing newline adds an empty line to the height.
    yOffset = AddClamped(yOffset, lineSpacing);
    if (lastLineWidth != nullptr) *lastLineWidth = 0;
  }

  // Colour codes in the drawn lines changed the context's colour.
  color = entryColor;
  if (maxWidth != nullptr) *maxWidth = widest;
  // yOffset is already one line ahead, so one lineSpacing is taken back.
  return AddClamped(font->GetDescent(), yOffset - lineSpacing);
}

int Graphics::GetWordWrappedHeight(int width, const std::wstring& text, int lineSpacing,
                                   int* maxWidth) {
  // The layout runs on a separate context, so the caller's colour is untouched. The font is the
  // one setting copied, and the rectangle's height of 0 is not read.
  Graphics scratch;
  scratch.font = font;
  return scratch.DrawWordWrapped(Rect(0, 0, width, 0), text, lineSpacing, -1, maxWidth, -1,
                                 nullptr);
}

}  // namespace Quib
