#pragma once
// A wide text word-wrapped into the spot's rectangle with one font and one
// colour, with line alignment and placement of the text block. It can reveal
// its text character by character: a number of characters in full colour,
// then a number of characters drawn faded.

#include <functional>
#include <memory>
#include <string>

#include "framework/graphics/color.h"
#include "tandel/spots/basic_spot.h"

namespace Quib {
class Font;
}

namespace orvan::tandel {

class TextSpot : public BasicSpot {
 public:
  TextSpot();
  ~TextSpot() override;

  // Replaces "\" "n" by a line feed, "&quot;" by a double quote and "\" "t"
  // by a space; the shown characters become the length of `text` as given.
  void set_text(const std::wstring& text);
  const std::wstring& text() const;
  // Drops the wrapped lines, even for the same font.
  void set_font(Quib::Font* font);
  Quib::Font* font() const;
  void set_color(const Quib::Color& color);
  const Quib::Color& color() const;
  // 0 left, 1 centred, 2 right.
  void set_align(int align);
  void set_rect_alignment_hor(int align);
  // 0 top, 1 centred, 2 bottom.
  void set_rect_alignment_ver(int align);
  // Neither re-wraps: set them before the text.
  void set_break_words(bool break_words);
  void set_first_line_offset(const math::Point2<int>& offset);  // the program sets none
  // Lines of a wrapped paragraph evened out (see wrap_text); the text of
  // balloons, plates and dialogues asks for it. Re-wraps.
  void set_balanced_lines(bool balanced);
  bool balanced_lines() const;
  void set_shown_chars(int count);
  void set_fading_chars(int count, float factor);
  void set_on_text_changed(std::function<void()> callback);  // the program sets none

  // Wraps when needed, then gives the spot the text block's size.
  void update_layout();
  int line_count();
  // Empty for an index out of range.
  std::wstring line(int index);
  // (0, 0) for an index out of range.
  math::Point2<int> line_offset(int index);
  const math::Dimensions2<int>& text_size() const;

 protected:
  void draw_impl(Quib::Graphics& g) override;
  void on_dimensions_changed() override;

 private:
  struct State;
  void ensure_lines_();
  std::unique_ptr<State> text_state_;
};

}  // namespace orvan::tandel
