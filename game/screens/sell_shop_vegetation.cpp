/*
 * Lays out and runs the popup that confirms the sale of a plant. The constructor reads places and
 * fonts from the skin, creates the two buttons and derives the popup's size from texts, picture
 * box and buttons, so later text changes would not be measured. The setters hand each action to
 * its button and keep a copy, which on_event runs for the keys. Drawing uses the places the
 * constructor worked out.
 */
#include "game/screens/sell_shop_vegetation.h"

#include <algorithm>

#include "framework/fonts/font.h"
#include "framework/graphics/graphics.h"
#include "framework/graphics/memory_image.h"
#include "game/screens/buy_shop_item_control.h"
#include "tandel/skin/skin.h"
#include "tandel/widgets/string_button.h"

namespace orvan::velmora {
namespace {

constexpr const char* sell_shop_vegetation_box_path = "root/buy_shop_item_screen/";

// A missing font measures as 0, so its line does not widen the popup.
int text_width(Quib::Font* font, const std::wstring& text) {
  return font != nullptr ? font->StringWidth(text) : 0;
}

}  // namespace

// Without a skin the places fall back to zero and the fonts to null, and the layout below still
// works out from the buttons alone.
SellShopVegetation::SellShopVegetation(Quib::MemoryImage* image, const std::wstring& name,
                                       const std::wstring& price_text)
    : image_(image), name_(name), price_text_(price_text) {
  const std::string box = sell_shop_vegetation_box_path;
  tandel::Skin* s = tandel::Skin::instance();
  image_pos_ = s ? s->position(box + "image_rect") : math::Point2<int>(0, 0);
  image_size_ = s ? s->dimensions(box + "image_rect") : math::Dimensions2<int>(0, 0);
  name_font_ = s ? s->find_font("root/shop_large/font") : nullptr;
  price_font_ = s ? s->find_font("root/shop_medium/font") : nullptr;
  name_pos_ = s ? s->position(box + "item_name_text") : math::Point2<int>(0, 0);
  price_pos_ = s ? s->position(box + "item_price_text") : math::Point2<int>(0, 0);
  sell_button_ = make_popup_button(*this, "sell", "root/button/sell");
  cancel_button_ = make_popup_button(*this, "cancel", "root/button/cancel");

  const math::Dimensions2<int> sell = sell_button_->dimensions();
  const math::Dimensions2<int> cancel = cancel_button_->dimensions();
  // The text column starts 20 to the right of the picture's box: a box at 30 that is 100 wide
  // gives 150.
  const int left = image_pos_.x() + image_size_.width() + 20;
  // Wide enough for the two buttons side by side: they must not overlap.
  const int width = std::max({left + text_width(name_font_, name_),
                              left + text_width(price_font_, price_text_),
                              2 * std::max(sell.width(), cancel.width()) + 40});
  // The buttons go below the picture's box as well as below the lines.
  int height = std::max(price_pos_.y() + (price_font_ != nullptr ? price_font_->GetHeight() : 0),
                        image_pos_.y() + image_size_.height());
  // From here x is the middle of the text column, no longer the skin's value: left 150 and width
  // 350 give 250.
  name_pos_ = math::Point2<int>(left + (width - left) / 2, name_pos_.y());
  price_pos_ = math::Point2<int>(left + (width - left) / 2, price_pos_.y());
  // Buttons are centred on the first and third quarter. With width 350, a sell button of 90 starts
  // at 87 - 45 = 42 and a cancel button of 110 at 261 - 55 = 206.
  sell_button_->set_position({width / 4 - sell.width() / 2, height + 10});
  cancel_button_->set_position({width / 4 * 3 - cancel.width() / 2, height + 10});
  height += std::max(sell.height(), cancel.height()) + 20;
  set_dimensions({width, height});
}

// Defined here because the header only declares StringButton, and unique_ptr needs the whole type
// to delete it.
SellShopVegetation::~SellShopVegetation() = default;

void SellShopVegetation::set_sell_action(std::function<void()> action) {
  // The button gets its copy first, since the move on the next line empties the argument.
  sell_button_->set_action(action);
  sell_action_ = std::move(action);
}

void SellShopVegetation::set_cancel_action(std::function<void()> action) {
  cancel_button_->set_action(action);
  cancel_action_ = std::move(action);
}

tandel::EventInterest SellShopVegetation::accepts_event(const tandel::events::Event& event) {
  return is_popup_input(event);
}

tandel::EventTaken SellShopVegetation::on_event(const tandel::events::Event& event) {
  const int key = pressed_key(event);
  if (key == 27) {
    if (cancel_action_) cancel_action_();
  } else if (key == 13) {
    // Enter obeys the sell button's enabled state, so a disabled sale cannot be made from the
    // keyboard.
    if (sell_button_->is_enabled() && sell_action_) sell_action_();
  }
  return true;
}

math::Dimensions2<int> SellShopVegetation::image_draw_size() const {
  // Proportions are not kept: a box of 100 by 80 and a picture of 60 by 120 give 60 by 80.
  if (image_ == nullptr) return {0, 0};
  return {std::min(image_size_.width(), image_->GetWidth()),
          std::min(image_size_.height(), image_->GetHeight())};
}

void SellShopVegetation::draw(Quib::Graphics& g) {
  if (image_ != nullptr) {
    const math::Dimensions2<int> size = image_draw_size();
    g.DrawImage(image_, image_pos_.x() + (image_size_.width() - size.width()) / 2,
                image_pos_.y() + (image_size_.height() - size.height()) / 2, size.width(),
                size.height());
  }
  draw_popup_line(g, name_font_, name_, name_pos_.x(), name_pos_.y());
  draw_popup_line(g, price_font_, price_text_, price_pos_.x(), price_pos_.y());
}

}  // namespace orvan::velmora
