/*
 * Runs the fade with one number, alpha_, and the sign of speed_: negative fades out, positive
 * fades in. move_to only records the target and turns the sign, and update does the rest, so it
 * has to be called each frame while it returns true.
 */
#include "game/controls/shop_button_ctrl.h"

#include <algorithm>

#include "framework/graphics/color.h"
#include "framework/graphics/graphics.h"
#include "framework/graphics/memory_image.h"

namespace orvan::velmora {

ShopButtonCtrl::ShopButtonCtrl() = default;
ShopButtonCtrl::~ShopButtonCtrl() = default;

void ShopButtonCtrl::move_to(const math::Point2<int>& point) {
  // Without this a repeated call during the fade in would turn it back into a fade out.
  if (point == target_) return;
  if (speed_ > 0) speed_ = -speed_;
  target_ = point;
  if (!snapshot_) snapshot_pending_ = true;
}

void ShopButtonCtrl::take_snapshot_() {
  set_children_visible(true);
  // draw paints the stored picture while there is one, so the old one must go before the children
  // can be captured.
  snapshot_.reset();
  const math::Dimensions2<int> size = dimensions();
  auto image = std::make_unique<Quib::MemoryImage>();
  image->Create(std::max(1, size.width()), std::max(1, size.height()));
  image->Clear();
  {
    Quib::Graphics g(image.get());
    const bool was_visible = is_visible();
    set_visible(true);
    draw_to(g, 0, 0);
    set_visible(was_visible);
  }
  snapshot_ = std::move(image);
  set_children_visible(false);
}

bool ShopButtonCtrl::update(float dt) {
  if (!snapshot_ && !snapshot_pending_) return false;
  if (snapshot_pending_) {
    snapshot_pending_ = false;
    take_snapshot_();
  }
  alpha_ += speed_ * dt;
  if (alpha_ <= 0.0f) {
    alpha_ = 0.0f;
    speed_ = -speed_;
    set_position(target_);
    // The next update takes a new picture, so the fade in shows the buttons as they are by then.
    snapshot_pending_ = true;
  } else if (alpha_ >= 1.0f) {
    alpha_ = 1.0f;
    snapshot_.reset();
    set_children_visible(true);
  }
  mark_dirty();
  return true;
}

void ShopButtonCtrl::draw(Quib::Graphics& g) {
  if (!snapshot_) {
    ControlsHolder::draw(g);
    return;
  }
  const Quib::Color saved = g.GetColor();
  const bool tint = g.GetTintImages();
  g.SetTintImages(true);
  g.SetColor(Quib::Color(255, 255, 255, static_cast<int>(alpha_ * 255)));
  g.DrawImage(snapshot_.get(), 0, 0);
  g.SetColor(saved);
  g.SetTintImages(tint);
}

}  // namespace orvan::velmora
