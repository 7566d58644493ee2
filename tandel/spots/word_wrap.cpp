#include "tandel/spots/word_wrap.h"

#include <algorithm>
#include <typeinfo>

#include "framework/fonts/font.h"
#include "framework/fonts/image_font.h"

namespace orvan::tandel {

using math::Dimensions2;
using math::Point2;

namespace {

// The width of the line being grown, text[from .. i]. An image font's
// width is the sum of each character's advance after the one before it, so
// the width grows by one advance per character; other fonts are measured
// whole each time.
class LineMeasure {
 public:
  LineMeasure(Quib::Font* font, const std::wstring& text)
      : font_(font), text_(text), additive_(typeid(*font) == typeid(Quib::ImageFont)) {}

  int width(int from, int i) {
    if (!additive_) return font_->StringWidth(text_.substr(from, i - from + 1));
    if (from != from_ || i != last_ + 1) {
      from_ = from;
      last_ = from - 1;
      width_ = 0;
      while (last_ < i) grow_();
    } else {
      grow_();
    }
    return width_;
  }

 private:
  void grow_() {
    ++last_;
    const wchar_t previous = last_ > from_ ? text_[last_ - 1] : L'\0';
    width_ += font_->CharWidthAfter(text_[last_], previous);
  }

  Quib::Font* font_;
  const std::wstring& text_;
  bool additive_;
  int from_ = -1;
  int last_ = -2;
  int width_ = 0;
};

}  // namespace

WrappedText wrap_text(Quib::Font* font, const std::wstring& text, int width,
                      const Point2<int>& first_line_offset, bool break_long_words) {
  WrappedText out;
  if (font == nullptr) return out;
  const int n = static_cast<int>(text.size());
  Point2<int> f(first_line_offset.x(), 0);
  int s = -1;
  int b = -1;
  int c = 0;
  auto add = [&](int from, int to_exclusive, const Point2<int>& offset) {
    out.lines.push_back({text.substr(from, to_exclusive - from), offset, from});
    return to_exclusive - from;
  };
  LineMeasure measure(font, text);
  for (int i = 0; i < n; ++i) {
    const wchar_t ch = text[i];
    if (ch == L' ') s = i;
    if (ch == L'\n') {
      c += add(b + 1, i, f) + 1;
      f = first_line_offset;
      b = i;
      s = -1;
      continue;
    }
    const int m = f.x() + measure.width(b + 1, i);
    if (m > width) {
      if (s != -1) {
        c += add(b + 1, s, f) + 1;
        const bool carried = s < i;
        b = s;
        s = -1;
        f = Point2<int>(0, 0);
        // The characters carried to the new line may already be too wide
        // for it: measure this one again against the new line.
        if (carried) --i;
      } else if (break_long_words) {
        c += add(b + 1, i, f);
        b = i - 1;
        f = Point2<int>(0, 0);
      }
    } else if (i == n - 1) {
      c += add(b + 1, i + 1, f);
      f = Point2<int>(0, 0);
    }
  }
  if (c < n) add(c, n, f);

  int block_width = 0;
  int block_height = 0;
  const int spacing = font->GetLineSpacingOffset();
  for (const WrappedLine& line : out.lines) {
    block_width = std::max(block_width, line.offset.x() + font->StringWidth(line.text));
    block_height += line.offset.y() + font->GetHeight() + spacing;
  }
  if (!out.lines.empty()) block_height -= spacing;
  out.size = Dimensions2<int>(block_width, block_height);
  return out;
}

}  // namespace orvan::tandel
