#pragma once
// One line of wide text without wrapping, rendered once into an image of its
// own (with a 10-pixel margin on each side) and drawn from that image, which
// also lets it rotate. OrientedString is the always-rotated variant.

#include <memory>
#include <string>

#include "framework/graphics/color.h"
#include "tandel/spots/basic_spot.h"

namespace Quib {
class Font;
class MemoryImage;
}  // namespace Quib

namespace orvan::tandel {

class StringSpot : public BasicSpot {
 public:
  StringSpot();
  ~StringSpot() override;

  // An equal value does nothing; a new one drops the rendered image.
  void set_text(const std::wstring& text);
  void set_font(Quib::Font* font);
  // Drops the rendered image on every call.
  void set_color(const Quib::Color& color);
  void set_angle(float angle);
  void set_centered();
  bool is_centered() const;
  const std::wstring& text() const;
  Quib::Font* font() const;
  // Text width + 20 by the font's height; (0, 0) without font or text. The
  // spot's own size is the caller's: its width limits what is drawn.
  math::Dimensions2<int> text_size() const;

 protected:
  void draw_impl(Quib::Graphics& g) override;

 private:
  struct State;
  std::unique_ptr<State> string_state_;
};

class OrientedString : public BasicSpot {
 public:
  OrientedString();
  ~OrientedString() override;

  void set_text(const std::wstring& text);
  void set_font(Quib::Font* font);
  void set_angle(float angle);
  void set_color(const Quib::Color& color);
  // With a font, also for an empty text.
  math::Dimensions2<int> size() const;

 protected:
  void draw_impl(Quib::Graphics& g) override;

 private:
  struct State;
  std::unique_ptr<State> string_state_;
};

}  // namespace orvan::tandel
