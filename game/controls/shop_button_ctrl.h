#pragma once
// A shop item's button panel that moves with a short cross-fade: it fades
// out where it stands, jumps to the new place and fades in there. While a
// fade runs a snapshot is drawn and the buttons are hidden, so they take no
// clicks during the move.
#include <memory>

#include "game/controls/controls_holder.h"
#include "libs/core/point2.h"

namespace Quib {
class MemoryImage;
}

namespace orvan::velmora {

class ShopButtonCtrl : public ControlsHolder {
 public:
  static constexpr float fade_speed = 8.0f;

  ShopButtonCtrl();
  ~ShopButtonCtrl() override;

  void move_to(const math::Point2<int>& point);
  // True while a fade runs (the caller redraws).
  bool update(float dt);
  void draw(Quib::Graphics& g) override;

  const math::Point2<int>& target() const { return target_; }
  float alpha() const { return alpha_; }
  bool is_fading() const { return snapshot_ != nullptr || snapshot_pending_; }

 private:
  void take_snapshot_();

  math::Point2<int> target_{0, 0};
  float alpha_ = 1.0f;
  float speed_ = fade_speed;
  bool snapshot_pending_ = false;
  std::unique_ptr<Quib::MemoryImage> snapshot_;
};

}  // namespace orvan::velmora
