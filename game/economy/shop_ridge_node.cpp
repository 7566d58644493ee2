/*
 * Draws a ridge for the farm shop and tests points against it. The anchor is worked out once on
 * construction and hit measures from it, while drawing reads the obstacle's position afresh. A
 * ridge for sale gets two translucent passes unless it is highlighted, and the graphics colour and
 * tint flag are put back afterwards. The ridge is not owned, so it must outlive the node; a null
 * ridge draws nothing.
 */
#include "game/world/game_utilities.h"
#include "game/economy/shop_ridge_node.h"

#include <cmath>

#include "framework/graphics/graphics.h"
#include "framework/graphics/image.h"
#include "framework/graphics/memory_image.h"
#include "game/objects/vegetation.h"
#include "game/world/obstacle.h"
#include "game/world/ridge.h"

namespace orvan::velmora {

ShopRidgeNode::ShopRidgeNode(Ridge* ridge, bool installed, std::int32_t price)
    : ridge_(ridge), installed_(installed), price_(price) {
  const Obstacle* obstacle = ridge != nullptr ? ridge->obstacle().get() : nullptr;
  if (obstacle != nullptr && obstacle->image() != nullptr) {
    Quib::Image* image = obstacle->image();
    anchor_ = math::Point2<int>(
        obstacle->position().x() + obstacle->image_offset().x() + image->GetWidth() / 2,
        obstacle->position().y() + obstacle->image_offset().y() + image->GetHeight() / 2);
  } else if (ridge != nullptr) {
    // Without a picture every ridge would sit at the corner of the view.
    anchor_ = ridge->position();
  }
}

bool ShopRidgeNode::hit(const math::Point2<int>& point) const {
  const double dx = point.x() - anchor_.x();
  const double dy = point.y() - anchor_.y();
  // The limit is exclusive: an offset of 9 by 12 gives 15 and misses, while 14.9 is cut to 14 and
  // hits.
  return static_cast<int>(std::sqrt(dx * dx + dy * dy)) < 15;
}

bool ShopRidgeNode::has_vegetation() const {
  return ridge_ != nullptr && ridge_->vegetation() != nullptr;
}

void ShopRidgeNode::draw_ridge(Quib::Graphics& graphics) const {
  Obstacle* obstacle = ridge_ != nullptr ? ridge_->obstacle().get() : nullptr;
  if (obstacle == nullptr) return;
  // A highlighted ridge for sale is drawn just like an installed one, so the pale wash goes away.
  if (installed_ || highlighted_) {
    obstacle->draw(graphics);
    return;
  }
  Quib::Image* image = obstacle->image();
  if (image == nullptr) return;
  const Quib::Color saved = graphics.GetColor();
  const bool tint = graphics.GetTintImages();
  const int x = obstacle->position().x() + obstacle->image_offset().x();
  const int y = obstacle->position().y() + obstacle->image_offset().y();
  // Alpha 153 of 255 draws the picture at 60 percent.
  graphics.SetColor(Quib::Color(255, 255, 255, 153));
  graphics.SetTintImages(true);
  graphics.DrawImage(image, x, y);
  // Soil shows through soil: the bed is washed white so that it looks pale,
  // as the lesson on beds for sale says.
  if (!pale_ || pale_->GetWidth() != image->GetWidth() || pale_->GetHeight() != image->GetHeight()) {
    // The white copy is kept between draws and remade only when the picture's size differs.
    pale_ = solid_colour_copy(image, 0xFFFFFF);
  }
  // Washed, not blanked: the bed's soil and rim still show through.
  graphics.SetColor(Quib::Color(255, 255, 255, 160));
  graphics.DrawImage(pale_.get(), x, y);
  graphics.SetTintImages(tint);
  graphics.SetColor(saved);
}

void ShopRidgeNode::draw_vegetation(Quib::Graphics& graphics) const {
  if (ridge_ == nullptr) return;
  // The cast gives null for an empty ridge as well as for anything that is not a Vegetation;
  // neither draws.
  if (auto* plant = dynamic_cast<Vegetation*>(ridge_->vegetation().get())) plant->draw(graphics);
}

}  // namespace orvan::velmora
