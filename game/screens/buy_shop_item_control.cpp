/*
 * Builds a purchase popup for one priced item, paints it and turns key presses into its buy and
 * cancel actions. The constructor reads the layout from the skin once, widens the text column to
 * its longest line and puts the buttons below the content, so draw() only has to paint from stored
 * values. The buy button starts hidden and disabled, and set_buy_action() unlocks it. The free
 * functions for input filtering, key codes, buttons and text lines are declared in the header so
 * that other popups can use them too.
 */
#include "game/screens/buy_shop_item_control.h"

#include <algorithm>

#include "framework/fonts/font.h"
#include "framework/graphics/color.h"
#include "framework/graphics/graphics.h"
#include "framework/graphics/memory_image.h"
#include "tandel/controls/events.h"
#include "tandel/skin/skin.h"
#include "tandel/spots/text_spot.h"
#include "tandel/widgets/string_button.h"

namespace orvan::velmora {
namespace {

constexpr const char* box_path = "root/buy_shop_item_screen/";

tandel::Skin* skin() { return tandel::Skin::instance(); }

}  // namespace

bool is_popup_input(const tandel::events::Event& event) {
  return dynamic_cast<const tandel::PositionEvent*>(&event) != nullptr ||
         dynamic_cast<const tandel::SelectPressEvent*>(&event) != nullptr ||
         dynamic_cast<const tandel::KeyPressEvent*>(&event) != nullptr;
}

int pressed_key(const tandel::events::Event& event) {
  const auto* key = dynamic_cast<const tandel::KeyPressEvent*>(&event);
  // -1 matches neither of the codes the popups test for, so callers can compare the result without
  // checking the event's type first.
  return key != nullptr ? key->key() : -1;
}

std::unique_ptr<tandel::StringButton> make_popup_button(tandel::Control& parent,
                                                        const std::string& name,
                                                        const std::string& label_path) {
  // The name is appended to box_path, so "buy" is looked up at root/buy_shop_item_screen/buy. No
  // action is attached here; the caller does that later with set_action().
  auto button = std::make_unique<tandel::StringButton>(parent, std::string(box_path) + name,
                                                       "root/button_styles/normal", nullptr);
  if (tandel::Skin* s = skin()) button->set_text(s->text(label_path + "/@label"));
  return button;
}

void draw_popup_line(Quib::Graphics& g, Quib::Font* font, const std::wstring& text, int centre_x,
                     int top) {
  if (font == nullptr || text.empty()) return;
  // Only the colour is put back at the end; the font set here stays on g after the call.
  const Quib::Color saved = g.GetColor();
  g.SetFont(font);
  g.SetColor(Quib::Color(255, 255, 0));
  // The top is turned into a baseline by adding the ascent. A text 60 wide around centre_x 100
  // starts at x 70.
  g.DrawString(text, centre_x - font->StringWidth(text) / 2, top + font->GetAscent());
  g.SetColor(saved);
}

// The picture is held as a plain pointer and never deleted here, so it has to outlive the control;
// null simply draws no picture. Without a skin the positions and sizes fall back to zero and the
// fonts to null, which draw_popup_line() skips.
BuyShopItemControl::BuyShopItemControl(Quib::MemoryImage* image, const std::wstring& name,
                                       const std::wstring& price_text,
                                       const std::wstring& description)
    : image_(image), name_(name), price_text_(price_text) {
  const std::string box = box_path;
  tandel::Skin* s = skin();
  image_pos_ = s ? s->position(box + "image_rect") : math::Point2<int>(0, 0);
  image_size_ = s ? s->dimensions(box + "image_rect") : math::Dimensions2<int>(0, 0);
  name_font_ = s ? s->find_font("root/font/default") : nullptr;
  price_font_ = name_font_;
  name_pos_ = s ? s->position(box + "item_name_text") : math::Point2<int>(0, 0);
  price_pos_ = s ? s->position(box + "item_price_text") : math::Point2<int>(0, 0);
  const math::Point2<int> desc_pos = s ? s->position(box + "item_desc_text") : math::Point2<int>(0, 0);
  math::Dimensions2<int> desc_size =
      s ? s->dimensions(box + "item_desc_text") : math::Dimensions2<int>(0, 0);

  // The column takes the widest of description box, name and price. A box 200 wide with a name 260
  // wide gives 260, and the description is then laid out in that width as well.
  int width = desc_size.width();
  if (name_font_ != nullptr) width = std::max(width, name_font_->StringWidth(name_));
  if (price_font_ != nullptr) width = std::max(width, price_font_->StringWidth(price_text_));
  desc_size = math::Dimensions2<int>(width, desc_size.height());
  // Only the x from the skin is replaced, because draw_popup_line() expects a centre. With the
  // description at x 20 and a width of 260, both lines centre on 150.
  name_pos_ = math::Point2<int>(desc_pos.x() + width / 2, name_pos_.y());
  price_pos_ = math::Point2<int>(desc_pos.x() + width / 2, price_pos_.y());

  description_ = std::make_unique<tandel::TextSpot>();
  description_->set_position(desc_pos);
  description_->set_dimensions(desc_size);
  if (s != nullptr) description_->set_font(s->find_font("root/font/default_text"));
  description_->set_text(description);
  description_->set_color(Quib::Color(255, 255, 255));
  // The layout has to be done before text_size() is read below, since the height of the set text
  // decides where the buttons go.
  description_->update_layout();

  int w = desc_pos.x() + width;
  // The buttons go below the picture's box as well as below the description.
  int h = std::max(desc_pos.y() + description_->text_size().height(),
                   image_pos_.y() + image_size_.height());
  buy_button_ = make_popup_button(*this, "buy", "root/button/buy");
  cancel_button_ = make_popup_button(*this, "cancel", "root/button/cancel");
  const math::Dimensions2<int> buy = buy_button_->dimensions();
  const math::Dimensions2<int> cancel = cancel_button_->dimensions();
  // The buttons centre on one and three quarters of the width: for w = 280 that is 70 and 210.
  buy_button_->set_position({w / 4 - buy.width() / 2, h + 10});
  cancel_button_->set_position({w / 4 * 3 - cancel.width() / 2, h + 10});
  // The 20 is the gap of 10 above the buttons plus 10 below. With content ending at 150 and
  // buttons 30 high, they span 160 to 190 and the popup is 200 high.
  h += std::max(buy.height(), cancel.height()) + 20;
  set_dimensions({w, h});
  buy_button_->set_enabled(false);
  buy_button_->set_visible(false);
}

BuyShopItemControl::~BuyShopItemControl() = default;

void BuyShopItemControl::set_buy_action(std::function<void()> action) {
  buy_button_->set_visible(true);
  buy_button_->set_enabled(true);
  // The button gets its copy before the member takes the function by move; the other way round, it
  // would copy from a moved-from function. The member is what on_event() runs for the key.
  buy_button_->set_action(action);
  buy_action_ = std::move(action);
}

void BuyShopItemControl::set_cancel_action(std::function<void()> action) {
  cancel_button_->set_action(action);
  cancel_action_ = std::move(action);
}

tandel::EventInterest BuyShopItemControl::accepts_event(const tandel::events::Event& event) {
  return is_popup_input(event);
}

tandel::EventTaken BuyShopItemControl::on_event(const tandel::events::Event& event) {
  const int key = pressed_key(event);
  if (key == 27) {
    if (cancel_action_) cancel_action_();
  } else if (key == 13) {
    // Asking the button keeps the key from buying while the button is disabled.
    if (buy_button_->is_enabled() && buy_action_) buy_action_();
  }
  return true;
}

// Shrinks a picture to its box in proportion, without ever enlarging it. A portrait picture of
// 100x200 in a box of 50x80 first becomes 50x100 by width, then 40x80 by height. The second step
// starts again from the original size, so the rounding of the first is not carried over.
math::Dimensions2<int> BuyShopItemControl::image_draw_size() const {
  if (image_ == nullptr) return {0, 0};
  const int iw = image_->GetWidth();
  const int ih = image_->GetHeight();
  int w = iw;
  int h = ih;
  if (ih > iw && w > image_size_.width() && iw > 0) {
    w = image_size_.width();
    h = ih * image_size_.width() / iw;
  }
  if (h > image_size_.height() && ih > 0) {
    h = image_size_.height();
    w = iw * image_size_.height() / ih;
  }
  return {w, h};
}

math::Point2<int> BuyShopItemControl::image_draw_position() const {
  const math::Dimensions2<int> size = image_draw_size();
  // Half of the unused room goes on each side: a picture 40 wide in a box 50 wide at x 10 is drawn
  // at x 15.
  return {image_pos_.x() + (image_size_.width() - size.width()) / 2,
          image_pos_.y() + (image_size_.height() - size.height()) / 2};
}

void BuyShopItemControl::draw(Quib::Graphics& g) {
  if (image_ != nullptr) {
    const math::Point2<int> at = image_draw_position();
    const math::Dimensions2<int> size = image_draw_size();
    g.DrawImage(image_, at.x(), at.y(), size.width(), size.height());
  }
  draw_popup_line(g, name_font_, name_, name_pos_.x(), name_pos_.y());
  draw_popup_line(g, price_font_, price_text_, price_pos_.x(), price_pos_.y());
  description_->draw(g);
}

}  // namespace orvan::velmora
