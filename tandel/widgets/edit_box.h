#pragma once
// A one-line text field of the framework with its look from the skin.

#include <functional>
#include <memory>
#include <string>

#include "framework/graphics/color.h"

namespace Quib {
class Font;
class WidgetContainer;
}  // namespace Quib

namespace orvan::tandel {

class EditBox {
 public:
  EditBox(Quib::WidgetContainer& parent, const std::string& skin_path);
  virtual ~EditBox();
  EditBox(const EditBox&) = delete;
  EditBox& operator=(const EditBox&) = delete;

  std::wstring text() const;
  void set_text(const std::wstring& text);
  void set_focus();
  // A copy of the font becomes the field's; null changes nothing.
  void set_font(Quib::Font* font);
  void set_max_chars(int count);  // the program limits a name by its width instead
  // The text's pixel width limit, -1 for none.
  void set_max_width(int pixels);
  // The field's colours by the framework's index; the skin sets them first.
  enum ColorIndex {
    background_color = 0,
    outline_color = 1,
    text_color = 2,
    selection_color = 3,
    selected_text_color = 4,
  };
  void set_color(ColorIndex index, const Quib::Color& color);
  Quib::Color color(ColorIndex index) const;
  // Called at the next update after the text changed, once per update.
  void set_on_change(std::function<void()> on_change);
  // Whether a key may reach the field; every key by default.
  virtual bool allow_key(int key_code);
  // The letters the field takes, typed or pasted: one refused is left out,
  // never changed into another, and told to `refused`. Every letter by default.
  void set_letter_rule(std::function<bool(wchar_t)> takes, std::function<void(wchar_t)> refused = {});
  bool allow_char(wchar_t ch);

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace orvan::tandel
