#pragma once
// A one-line text field of the framework with its look from the skin.

#include <functional>
#include <memory>
#include <string>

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
  void set_max_chars(int count);
  // The text's pixel width limit, -1 for none.
  void set_max_width(int pixels);
  // Called at the next update after the text changed, once per update.
  void set_on_change(std::function<void()> on_change);
  // Whether a key may reach the field; every key by default.
  virtual bool allow_key(int key_code);

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace orvan::tandel
