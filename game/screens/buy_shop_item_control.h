#pragma once
// The farm shop's popups of one priced thing: its picture, name, price line
// and description with a buy and a cancel button; and the base of the
// popups a shop item opens itself, which keeps the action closing them.
#include <functional>
#include <memory>
#include <string>

#include "game/economy/shop_view.h"
#include "libs/core/dimensions2.h"
#include "libs/core/point2.h"
#include "tandel/controls/control.h"

namespace Quib {
class Font;
class MemoryImage;
}  // namespace Quib

namespace orvan::tandel {
class StringButton;
class TextSpot;
}  // namespace orvan::tandel

namespace orvan::velmora {

// A shop item's own popup as the view shows it.
class OnClickPopupControl : public tandel::Control, public ShopItemOnClickControl {
 public:
  OnClickPopupControl() = default;
  void set_close_action(std::function<void()> action) { close_action_ = std::move(action); }
  void close() {
    if (close_action_) close_action_();
  }

 private:
  std::function<void()> close_action_;
};

class BuyShopItemControl : public tandel::Control {
 public:
  BuyShopItemControl(Quib::MemoryImage* image, const std::wstring& name,
                     const std::wstring& price_text, const std::wstring& description);
  ~BuyShopItemControl() override;

  // Only while the player can pay: shows and enables the buy button.
  void set_buy_action(std::function<void()> action);
  void set_cancel_action(std::function<void()> action);

  tandel::EventInterest accepts_event(const tandel::events::Event& event) override;
  tandel::EventTaken on_event(const tandel::events::Event& event) override;
  void draw(Quib::Graphics& g) override;

  tandel::StringButton& buy_button() const { return *buy_button_; }
  tandel::StringButton& cancel_button() const { return *cancel_button_; }
  const std::wstring& name() const { return name_; }
  const std::wstring& price_text() const { return price_text_; }
  // The picture's drawn rectangle: position and size.
  math::Point2<int> image_draw_position() const;
  math::Dimensions2<int> image_draw_size() const;

 private:
  Quib::MemoryImage* image_;
  math::Point2<int> image_pos_;
  math::Dimensions2<int> image_size_;
  Quib::Font* name_font_;
  std::wstring name_;
  math::Point2<int> name_pos_;
  Quib::Font* price_font_;
  std::wstring price_text_;
  math::Point2<int> price_pos_;
  std::unique_ptr<tandel::TextSpot> description_;
  std::unique_ptr<tandel::StringButton> buy_button_;
  std::unique_ptr<tandel::StringButton> cancel_button_;
  std::function<void()> cancel_action_;
  std::function<void()> buy_action_;
};

// Draws a centred yellow line whose top is at `top`.
void draw_popup_line(Quib::Graphics& g, Quib::Font* font, const std::wstring& text, int centre_x,
                     int top);
bool is_popup_input(const tandel::events::Event& event);
// A popup's button: the shop's small button picture with the label at the path.
std::unique_ptr<tandel::StringButton> make_popup_button(tandel::Control& parent,
                                                        const std::string& name,
                                                        const std::string& label_path);
// The key code of a key press, or -1.
int pressed_key(const tandel::events::Event& event);

}  // namespace orvan::velmora
