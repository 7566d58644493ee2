#pragma once
// The popup confirming the sale of the plant standing on a ridge of the
// farm shop: its picture, name and price line with a sell and a cancel
// button. Escape cancels, Enter sells.
#include <functional>
#include <memory>
#include <string>

#include "libs/core/dimensions2.h"
#include "libs/core/point2.h"
#include "tandel/controls/control.h"

namespace Quib {
class Font;
class MemoryImage;
}  // namespace Quib

namespace orvan::tandel {
class StringButton;
}

namespace orvan::velmora {

class SellShopVegetation : public tandel::Control {
 public:
  SellShopVegetation(Quib::MemoryImage* image, const std::wstring& name,
                     const std::wstring& price_text);
  ~SellShopVegetation() override;

  void set_sell_action(std::function<void()> action);
  void set_cancel_action(std::function<void()> action);

  tandel::EventInterest accepts_event(const tandel::events::Event& event) override;
  tandel::EventTaken on_event(const tandel::events::Event& event) override;
  void draw(Quib::Graphics& g) override;

  tandel::StringButton& sell_button() const { return *sell_button_; }
  tandel::StringButton& cancel_button() const { return *cancel_button_; }
  const std::wstring& name() const { return name_; }
  const std::wstring& price_text() const { return price_text_; }
  // Each side on its own: the smaller of the box's and the picture's.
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
  std::unique_ptr<tandel::StringButton> sell_button_;
  std::unique_ptr<tandel::StringButton> cancel_button_;
  std::function<void()> sell_action_;
  std::function<void()> cancel_action_;
};

}  // namespace orvan::velmora
