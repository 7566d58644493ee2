#pragma once
// The layer's word wrapping: lines broken at the last space that still fits,
// at line feeds, and (when allowed) between the characters of a word wider
// than the limit. The first line, and each line after a line feed, is placed
// by a first-line offset.

#include <string>
#include <vector>

#include "libs/core/dimensions2.h"
#include "libs/core/point2.h"

namespace Quib {
class Font;
}

namespace orvan::tandel {

struct WrappedLine {
  std::wstring text;
  math::Point2<int> offset{0, 0};
  // Index in the wrapped text of the line's first character.
  int start = 0;
};

struct WrappedText {
  std::vector<WrappedLine> lines;
  // Widest line (with its offset) and the lines' heights with their offsets.
  math::Dimensions2<int> size{0, 0};
};

// Without a font the result is empty. `balanced`: each paragraph of more
// than one line is broken at the narrowest width that keeps its number of
// lines, and its last line is not a lone word where the word before it fits
// beside it.
WrappedText wrap_text(Quib::Font* font, const std::wstring& text, int width,
                      const math::Point2<int>& first_line_offset, bool break_long_words,
                      bool balanced = false);

}  // namespace orvan::tandel
