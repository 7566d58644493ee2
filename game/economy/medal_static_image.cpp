/*
 * Turns pointer moves into a hovered flag and, while it is set, paints the hover picture over the
 * medal's own. The control is marked dirty when the flag flips or a new hover picture is set.
 */
#include "game/economy/medal_static_image.h"

#include "framework/graphics/graphics.h"
#include "framework/graphics/memory_image.h"

namespace orvan::velmora {

MedalStaticImage::MedalStaticImage() : tandel::StaticImage(std::string()) {}

MedalStaticImage::~MedalStaticImage() = default;

void MedalStaticImage::set_hover_image(Quib::MemoryImage* image) {
  hover_.set_image(image);
  hover_.set_position(absolute_position());
  hover_.set_dimensions(image_size());
  mark_dirty();
}

void MedalStaticImage::draw(Quib::Graphics& g) {
  tandel::StaticImage::draw(g);
  if (hovered_ && hover_.image()) g.DrawImage(hover_.image(), 0, 0);
}

void MedalStaticImage::on_mouse_move(int x, int y) {
  const math::Point2<int> origin = absolute_position();
  // The hit test gets absolute coordinates: (1, 1) in a control at (30, 40) tests (31, 41).
  const bool over = contains({origin.x() + x, origin.y() + y});
  if (over == hovered_) return;
  hovered_ = over;
  mark_dirty();
}

void MedalStaticImage::on_mouse_leave() {
  if (!hovered_) return;
  hovered_ = false;
  mark_dirty();
}

}  // namespace orvan::velmora
