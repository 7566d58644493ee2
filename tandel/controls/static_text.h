#pragma once
// A static that draws a word-wrapped text through a text spot, optionally
// revealed a few characters at a time with the next ones fading in.

#include <memory>
#include <string>

#include "framework/graphics/color.h"
#include "tandel/controls/basic_static.h"

namespace Quib {
class Font;
}

namespace orvan::tandel {

class TextSpot;

// Off at start. When on, a skinned StaticText takes its font, colour and
// place from editable properties instead of the skin, and no text.
void set_static_text_property_mode(bool on);
bool static_text_property_mode();

class StaticText : public BasicStatic {
 public:
  StaticText();
  explicit StaticText(Control& parent);
  explicit StaticText(const std::string& path);
  StaticText(Control& parent, const std::string& path);
  ~StaticText() override;

  // Restarts the typing effect when it is on.
  void set_text(const std::wstring& text);
  const std::wstring& text() const;
  TextSpot& spot() const;
  // Not owned.
  void set_font(Quib::Font* font);
  void set_color(const Quib::Color& color);
  // Lays the text out in the current size (word-wrapping to a width set
  // beforehand) and takes the size the text needs.
  void fit_to_text();

  // Typing is on when the interval is above 0; the program's texts show at once.
  void set_typing(int characters_per_step, float interval);
  void update_typing(float elapsed);
  bool typing_finished() const;
  int revealed_count() const;

  void draw(Quib::Graphics& g) override;
  // The spot takes the proposed size; the proposal stays.
  void adjust_dimensions(math::Dimensions2<int>& d) override;

 private:
  void load_(const std::string& path);
  void restart_typing_();
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace orvan::tandel
