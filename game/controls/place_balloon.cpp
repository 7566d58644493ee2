#include "game/controls/place_balloon.h"

#include "tandel/controls/tooltip.h"

namespace orvan::velmora {
namespace {

// The three flipped cases: the tail's corner decides the side.
void place_flipped(tandel::Tooltip& balloon, int x, int y, int tail, bool horizontal,
                   bool vertical) {
  const int w = balloon.dimensions().width();
  const int h = balloon.dimensions().height();
  if (horizontal && !vertical) return balloon.set_position({x - tail, y - h});
  if (horizontal && vertical) return balloon.set_position({x - tail, y});
  balloon.set_position({x + tail - w, y});
}

}  // namespace

void place_balloon(tandel::Tooltip& balloon, int x, int y, int tail) {
  const bool horizontal = balloon.is_flipped_horizontally();
  const bool vertical = balloon.is_flipped_vertically();
  if (horizontal || vertical) return place_flipped(balloon, x, y, tail, horizontal, vertical);
  const int w = balloon.dimensions().width();
  const int h = balloon.dimensions().height();
  math::Point2<int> p{x + tail - w, y - h};
  bool clamped = false;
  if (p.x() + w > balloon_window_width) {
    p = {balloon_window_width - w, p.y()};
    clamped = true;
  }
  if (p.y() + h > balloon_window_height) {
    p = {p.x(), balloon_window_height - h};
    clamped = true;
  }
  balloon.set_position(p);
  if (clamped) return;
  const bool flip_h = p.x() < 0;
  const bool flip_v = p.y() < 0;
  if (flip_h) balloon.flip_horizontally();
  if (flip_v) balloon.flip_vertically();
  // Placed by the flips asked for, not read back: a frame without a picture
  // does not remember them.
  if (flip_h || flip_v) place_flipped(balloon, x, y, tail, flip_h, flip_v);
}

}  // namespace orvan::velmora
