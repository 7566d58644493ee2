#pragma once
// The plant choice of the farm shop: every plant the farm sells side by
// side, each with its picture and a line with its name and price. The plant
// under the cursor is framed; a click buys an affordable plant, a click on
// one the player cannot pay flashes every price line red twice.
#include <functional>
#include <memory>
#include <vector>

#include "libs/core/point2.h"
#include "tandel/controls/control.h"

namespace Quib {
class Image;
}

namespace orvan::tandel {
class TextSpot;
}

namespace orvan::velmora {

class Farm;
class Vegetation;

class BuyVegetationControl : public tandel::Control {
 public:
  using BuyAction = std::function<void(const std::shared_ptr<Vegetation>&)>;

  struct Entry {
    std::shared_ptr<Vegetation> plant;
    math::Point2<int> position{0, 0};
    std::shared_ptr<tandel::TextSpot> text;
    bool affordable = false;
    Quib::Image* image = nullptr;
  };

  static constexpr float blink_interval = 0.075f;
  static constexpr int blink_steps = 3;

  BuyVegetationControl(Farm& farm, BuyAction on_buy, std::function<void()> on_close);
  ~BuyVegetationControl() override;

  // True while a blink run goes on.
  bool update_blink(float dt);
  // A press outside the choice, on nothing that took it: the choice keeps
  // it, and this says why where it fell.
  void set_press_outside(std::function<void(math::Point2<int>)> told) { press_outside_ = std::move(told); }

  tandel::EventInterest accepts_event(const tandel::events::Event& event) override;
  tandel::EventTaken on_event(const tandel::events::Event& event) override;
  void draw(Quib::Graphics& g) override;

  const std::vector<Entry>& entries() const { return entries_; }
  const Entry* hovered() const { return hovered_; }
  bool is_blinking() const { return blinking_; }
  int blink_left() const { return blink_left_; }

 private:
  int image_x_(const Entry& entry) const;

  std::vector<Entry> entries_;
  std::function<void(math::Point2<int>)> press_outside_;
  const Entry* hovered_ = nullptr;
  float blink_timer_ = 0.0f;
  int blink_left_ = 0;
  bool blinking_ = false;
  BuyAction on_buy_;
  std::function<void()> on_close_;
};

}  // namespace orvan::velmora
