#pragma once
// A button showing a one-line label rendered with skin fonts and colours into
// one image per state; the button takes the label's size.

#include <memory>
#include <string>

#include "framework/graphics/color.h"
#include "tandel/widgets/basic_button.h"

namespace Quib {
class Font;
}

namespace orvan::tandel {

class StringPushButton : public BasicButton {
 public:
  // Draws nothing until configured through the setters.
  explicit StringPushButton(Control& parent);
  // Fonts, colours and scale read with the path as the style; the label is
  // the text of the path.
  StringPushButton(Control& parent, const std::string& path);
  // Position from the path, fonts, colours and scale from the style, the
  // label from path + "/@label". A missing style + "/font" raises.
  StringPushButton(Control& parent, const std::string& path, const std::string& style);
  // Then the label from label_path + "/@label".
  StringPushButton(Control& parent, const std::string& path, const std::string& style,
                   const std::string& label_path);
  ~StringPushButton() override;

  bool is_editable() const override { return true; }
  void draw(Quib::Graphics& g) override;
  void on_selected() override;
  void on_deselected() override;
  void on_activated() override;
  void on_deactivated() override;

  // Each renders again at once.
  void set_normal_font(Quib::Font* font);
  void set_active_font(Quib::Font* font);
  void set_disabled_font(Quib::Font* font);
  void set_normal_color(const Quib::Color& color);
  void set_active_color(const Quib::Color& color);
  void set_disabled_color(const Quib::Color& color);
  void set_pressed_scale(float scale);
  void set_label(const std::wstring& label);

  const std::wstring& label() const;
  // The images by state (0 normal, 1 active, 2 pressed, 3 disabled), null
  // until rendered, and the one shown.
  Quib::MemoryImage* image(int look) const;
  Quib::MemoryImage* current_image() const;

 private:
  struct Record_;
  void configure_(const std::string& path, const std::string& style);
  void read_style_(const std::string& style, bool font_required);
  void render_();
  void show_(int look);
  std::unique_ptr<Record_> record_;
};

}  // namespace orvan::tandel
