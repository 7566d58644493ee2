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

// Breaks at the last space that fits; `first` places the text's first line
// and `after_feed` each line that follows a line feed.
std::vector<WrappedLine> greedy_lines_(Quib::Font* font, const std::wstring& text, int width,
                                       const Point2<int>& first, const Point2<int>& after_feed,
                                       bool break_long_words) {
  std::vector<WrappedLine> lines;
  const int n = static_cast<int>(text.size());
  Point2<int> f = first;
  int s = -1;
  int b = -1;
  int c = 0;
  auto add = [&](int from, int to_exclusive, const Point2<int>& offset) {
    lines.push_back({text.substr(from, to_exclusive - from), offset, from});
    return to_exclusive - from;
  };
  LineMeasure measure(font, text);
  for (int i = 0; i < n; ++i) {
    const wchar_t ch = text[i];
    if (ch == L' ') s = i;
    if (ch == L'\n') {
      c += add(b + 1, i, f) + 1;
      f = after_feed;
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
  return lines;
}

int widest_(Quib::Font* font, const std::vector<WrappedLine>& lines) {
  int widest = 0;
  for (const WrappedLine& line : lines) widest = std::max(widest, line.offset.x() + font->StringWidth(line.text));
  return widest;
}

// A paragraph's lines (the text between line feeds, from `from` to `to`)
// broken again at the narrowest width that keeps their number; then a last
// line of one word takes the word before it, when that still fits.
void balance_paragraph_(Quib::Font* font, const std::wstring& text, int from, int to, int width,
                        bool break_long_words, std::vector<WrappedLine>& lines) {
  if (lines.size() < 2 || width < 1) return;
  const std::wstring paragraph = text.substr(from, to - from);
  const Point2<int> first = lines.front().offset;
  const std::size_t count = lines.size();
  const auto at = [&](int w) { return greedy_lines_(font, paragraph, w, first, first, break_long_words); };
  int low = 1;
  int high = width;
  while (low < high) {
    const int mid = low + (high - low) / 2;
    if (at(mid).size() <= count)
      high = mid;
    else
      low = mid + 1;
  }
  std::vector<WrappedLine> even = at(low);
  // A narrower break that drops the paragraph's last space is not the same text.
  const bool whole = !even.empty() && even.back().start + static_cast<int>(even.back().text.size()) == to - from;
  if (even.size() != count || !whole || widest_(font, even) > widest_(font, lines)) even = lines;
  else
    for (WrappedLine& line : even) line.start += from;

  WrappedLine& before = even[count - 2];
  WrappedLine& last = even[count - 1];
  const std::size_t space = before.text.rfind(L' ');
  const bool one_word = last.text.find(L' ') == std::wstring::npos && !last.text.empty();
  const bool parted_by_space =
      last.start == before.start + static_cast<int>(before.text.size()) + 1 && text[last.start - 1] == L' ';
  if (one_word && parted_by_space && space != std::wstring::npos && space > 0 && before.text[space - 1] != L' ') {
    const std::wstring moved = before.text.substr(space + 1) + L" " + last.text;
    if (moved.front() != L' ' && last.offset.x() + font->StringWidth(moved) <= width) {
      last.text = moved;
      last.start = before.start + static_cast<int>(space) + 1;
      before.text.resize(space);
    }
  }
  lines = std::move(even);
}

}  // namespace

WrappedText wrap_text(Quib::Font* font, const std::wstring& text, int width,
                      const Point2<int>& first_line_offset, bool break_long_words, bool balanced) {
  WrappedText out;
  if (font == nullptr) return out;
  out.lines = greedy_lines_(font, text, width, Point2<int>(first_line_offset.x(), 0), first_line_offset,
                            break_long_words);
  if (balanced) {
    std::vector<WrappedLine> even;
    for (std::size_t i = 0; i < out.lines.size();) {
      // The lines up to the next line feed make one paragraph.
      const int from = out.lines[i].start;
      const std::size_t feed = text.find(L'\n', static_cast<std::size_t>(from));
      const int to = feed == std::wstring::npos ? static_cast<int>(text.size()) : static_cast<int>(feed);
      std::vector<WrappedLine> paragraph{out.lines[i++]};
      for (; i < out.lines.size() && (out.lines[i].start == 0 || text[static_cast<std::size_t>(out.lines[i].start - 1)] != L'\n'); ++i)
        paragraph.push_back(out.lines[i]);
      balance_paragraph_(font, text, from, to, width, break_long_words, paragraph);
      even.insert(even.end(), paragraph.begin(), paragraph.end());
    }
    out.lines = std::move(even);
  }

  int block_height = 0;
  const int spacing = font->GetLineSpacingOffset();
  for (const WrappedLine& line : out.lines) block_height += line.offset.y() + font->GetHeight() + spacing;
  if (!out.lines.empty()) block_height -= spacing;
  out.size = Dimensions2<int>(widest_(font, out.lines), block_height);
  return out;
}

}  // namespace orvan::tandel
