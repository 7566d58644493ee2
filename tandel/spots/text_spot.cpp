/*
 * Wraps a text on demand and draws it line by line, with alignment and a character-by-character
 * reveal. The wrapped lines are a cache in the shared State: an empty list means that wrapping is
 * due, and ensure_lines_ refills it from the font, the text and the spot's current width. Setters
 * that must force a new wrap clear the list, while colour, alignment and reveal counts are read
 * only when drawing. Drawing and the line queries wrap first, so callers need not ask for a layout
 * beforehand.
 */
#include "tandel/spots/text_spot.h"

#include <algorithm>
#include <vector>

#include "framework/fonts/font.h"
#include "framework/graphics/graphics.h"
#include "tandel/spots/word_wrap.h"

namespace orvan::tandel {

using math::Dimensions2;
using math::Point2;

struct TextSpot::State {
  TextSpot* owner = nullptr;
  std::wstring text;
  // Not owned: the font must live for as long as the spot may wrap or draw with it.
  Quib::Font* font = nullptr;
  Quib::Color color{0, 0, 0, 255};
  int align = 0;
  // Places the block as a whole, and only for left-aligned lines; centred and right-aligned lines
  // ignore it.
  int hor = 0;
  int ver = 0;
  int shown = 0;
  int fading = 0;
  float fade_factor = 0.5f;
  // Belongs to the last wrap. Clearing the lines leaves it as it was until ensure_lines_ runs
  // again.
  Dimensions2<int> text_size{0, 0};
  bool break_words = true;
  bool balanced = false;
  Point2<int> first_line_offset{0, 0};
  std::function<void()> on_text_changed;
  std::vector<WrappedLine> lines;
};

namespace {

// Replaces every `from` by `to`, searching again from the start each time, so
// that a replacement that forms a new sequence is replaced as well.
void replace_all_from_start(std::wstring& text, const std::wstring& from, const std::wstring& to) {
  // The loop ends only if `to` does not contain `from`. The pairs used below each shrink the text,
  // so it does end.
  for (std::size_t at = text.find(from); at != std::wstring::npos; at = text.find(from))
    text.replace(at, from.size(), to);
}

}  // namespace

TextSpot::TextSpot() : text_state_(std::make_unique<State>()) { text_state_->owner = this; }
TextSpot::~TextSpot() = default;

void TextSpot::set_text(const std::wstring& text) {
  State& s = *text_state_;
  s.text = text;
  replace_all_from_start(s.text, L"\\n", L"\n");
  replace_all_from_start(s.text, L"&quot;", L"\"");
  replace_all_from_start(s.text, L"\\t", L" ");
  s.lines.clear();
  // Overrides an earlier set_shown_chars, so a partial reveal has to be set after the text. The
  // given length is never below the stored one: "a\\nb" counts 4 while 3 characters are kept,
  // which still shows everything.
  s.shown = static_cast<int>(text.size());
  // Called last, so the callback finds the new text, the reset count and no stale lines.
  if (s.on_text_changed) s.on_text_changed();
}

const std::wstring& TextSpot::text() const { return text_state_->text; }

void TextSpot::set_font(Quib::Font* font) {
  text_state_->font = font;
  text_state_->lines.clear();
}

Quib::Font* TextSpot::font() const { return text_state_->font; }
void TextSpot::set_color(const Quib::Color& color) { text_state_->color = color; }
const Quib::Color& TextSpot::color() const { return text_state_->color; }
void TextSpot::set_align(int align) { text_state_->align = align; }
void TextSpot::set_rect_alignment_hor(int align) { text_state_->hor = align; }
void TextSpot::set_rect_alignment_ver(int align) { text_state_->ver = align; }
void TextSpot::set_break_words(bool break_words) { text_state_->break_words = break_words; }
void TextSpot::set_balanced_lines(bool balanced) {
  if (text_state_->balanced == balanced) return;
  text_state_->balanced = balanced;
  text_state_->lines.clear();
}
bool TextSpot::balanced_lines() const { return text_state_->balanced; }
void TextSpot::set_first_line_offset(const Point2<int>& offset) {
  text_state_->first_line_offset = offset;
}
void TextSpot::set_shown_chars(int count) { text_state_->shown = count; }
void TextSpot::set_fading_chars(int count, float factor) {
  text_state_->fading = count;
  text_state_->fade_factor = factor;
}
void TextSpot::set_on_text_changed(std::function<void()> callback) {
  text_state_->on_text_changed = std::move(callback);
}

void TextSpot::ensure_lines_() {
  State& s = *text_state_;
  // Without a font, or with an empty text, the list stays empty and the next call simply tries
  // again.
  if (!s.lines.empty()) return;
  s.lines.clear();
  s.text_size = Dimensions2<int>(0, 0);
  if (s.font == nullptr) return;
  WrappedText wrapped =
      wrap_text(s.font, s.text, dimensions().width(), s.first_line_offset, s.break_words, s.balanced);
  s.lines = std::move(wrapped.lines);
  s.text_size = wrapped.size;
}

void TextSpot::update_layout() {
  ensure_lines_();
  State& s = *text_state_;
  // The spot takes the block's size and keeps the lines that made it:
  // wrapping again at the block's width could join lines that an unbroken
  // word had pushed apart, and draw a layout other than the one measured.
  std::vector<WrappedLine> lines = s.lines;
  const Dimensions2<int> size = s.text_size;
  // From here on the block's width is also the wrap width for any later text; a caller that wants
  // the former width has to set it again.
  set_dimensions(size);
  s.lines = std::move(lines);
  s.text_size = size;
}

int TextSpot::line_count() {
  if (!text_state_->text.empty()) ensure_lines_();
  return static_cast<int>(text_state_->lines.size());
}

std::wstring TextSpot::line(int index) {
  if (!text_state_->text.empty()) ensure_lines_();
  const auto& lines = text_state_->lines;
  if (index < 0 || index >= static_cast<int>(lines.size())) return std::wstring();
  return lines[static_cast<std::size_t>(index)].text;
}

Point2<int> TextSpot::line_offset(int index) {
  if (!text_state_->text.empty()) ensure_lines_();
  const auto& lines = text_state_->lines;
  if (index < 0 || index >= static_cast<int>(lines.size())) return Point2<int>(0, 0);
  return lines[static_cast<std::size_t>(index)].offset;
}

// Does not wrap by itself, so it reports the size found by the latest wrap.
const Dimensions2<int>& TextSpot::text_size() const { return text_state_->text_size; }

void TextSpot::on_dimensions_changed() { text_state_->lines.clear(); }

void TextSpot::draw_impl(Quib::Graphics& g) {
  State& s = *text_state_;
  if (s.text.empty() || s.font == nullptr) return;
  ensure_lines_();
  Quib::Font& font = *s.font;
  const Point2<int> origin = position();
  const int w = dimensions().width();
  const int h = dimensions().height();
  const int block_w = s.text_size.width();
  const int block_h = s.text_size.height();

  // DrawString takes the baseline, hence the ascent. For a block 17 high in a spot of 30, centring
  // adds 13 / 2 = 6 and bottom placement adds 13.
  int y = origin.y() + font.GetAscent();
  if (s.ver == 1) y += (h - block_h) / 2;
  if (s.ver == 2) y += h - block_h;
  int shown = s.shown;
  int fading = s.fading;
  Quib::Color faded = s.color;
  // Only alpha is scaled, and the fraction is dropped: 255 * 0.5 gives 127.
  faded.alpha = static_cast<int>(static_cast<float>(s.color.alpha) * s.fade_factor);
  const Quib::Rect clip(static_cast<int>(g.transX), static_cast<int>(g.transY), w, h);

  for (const WrappedLine& line : s.lines) {
    // Both counts are budgets spent across the lines. The space or line feed dropped at a break
    // costs nothing: with "one two" over "three", 8 shown characters are the 7 of the first line
    // and the "t".
    if (shown <= 0 && fading <= 0) break;
    std::wstring text = line.text;
    text.erase(std::remove(text.begin(), text.end(), L'\n'), text.end());
    const int length = static_cast<int>(text.size());
    int x;
    if (s.align == 1) {
      // Measured on the whole line, not on its shown part, so the text does not shift while it is
      // being revealed.
      x = origin.x() + (w - font.StringWidth(text)) / 2;
    } else if (s.align == 2) {
      x = origin.x() + w - font.StringWidth(text);
    } else {
      x = origin.x();
      if (s.hor == 1) x += (w - block_w) / 2;
      if (s.hor == 2) x += w - block_w;
    }
    x += line.offset.x();
    // y runs on through the loop, so a line's offset pushes down the lines after it too.
    y += line.offset.y();

    int done = 0;  // characters of this line already drawn
    if (shown > 0 && shown < length) {
      const std::wstring part = text.substr(0, static_cast<std::size_t>(shown));
      font.DrawString(&g, x, y, part, s.color, clip);
      const wchar_t next = text[static_cast<std::size_t>(shown)];
      // Adds only the spacing between the two characters, since the next one is still to be drawn.
      // If the part is 17 wide and the next character is 6 wide alone but 5 after this one, x
      // moves by 17 + 5 - 6 = 16.
      x += font.StringWidth(part) + font.CharWidthAfter(next, part.back()) - font.CharWidth(next);
      done = shown;
      shown = 0;
    } else if (shown > 0) {
      font.DrawString(&g, x, y, text, s.color, clip);
      shown -= length;
      done = length;
    }
    // Fading starts where the full colour stopped, in this line or at the start of the next.
    // "Hello world" with 5 shown and 3 fading gives min(3, 11 - 5) = 3, the faded " wo"; what a
    // line cannot take passes to the following one.
    if (shown <= 0 && fading > 0 && done < length) {
      const int count = std::min(fading, length - done);
      font.DrawString(&g, x, y, text.substr(static_cast<std::size_t>(done), count), faded, clip);
      fading -= count;
    }
    // The same step that wrap_text sums into the block height, so vertical placement fits the
    // lines drawn.
    y += font.GetHeight() + font.GetLineSpacingOffset();
  }
}

}  // namespace orvan::tandel
