#include "game/controls/place_balloon.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

#include "tandel/controls/tooltip.h"

namespace orvan::velmora {
namespace {

// How far, and in which steps, a balloon is raised off what it must not cover.
constexpr int lift_step = 4;
constexpr int most_lift = 60;

// The frame's corner for the tail on the point, by the side it points out of.
math::Point2<int> corner_for(int x, int y, int tail, int w, int h, bool horizontal, bool vertical) {
  return {horizontal ? x - tail : x + tail - w, vertical ? y : y - h};
}

// Pushed back inside the window; a frame larger than the window keeps its
// top left corner in it.
int kept_inside(int at, int size, int window) { return std::max(0, std::min(at, window - size)); }

}  // namespace

void place_balloon(tandel::Tooltip& balloon, int x, int y, int tail) {
  const int w = balloon.dimensions().width();
  const int h = balloon.dimensions().height();
  bool horizontal = balloon.is_flipped_horizontally();
  bool vertical = balloon.is_flipped_vertically();
  if (!horizontal && !vertical) {
    // An unflipped frame turns away from the left or the top edge it would
    // cross; past the right or the bottom edge it is pushed back instead.
    const math::Point2<int> p = corner_for(x, y, tail, w, h, false, false);
    const bool flip_h = p.x() < 0;
    const bool flip_v = p.y() < 0;
    if (flip_h) balloon.flip_horizontally();
    if (flip_v) balloon.flip_vertically();
    // Placed by the flips asked for, not read back: a frame without a picture
    // does not remember them.
    horizontal = flip_h;
    vertical = flip_v;
  }
  const math::Point2<int> p = corner_for(x, y, tail, w, h, horizontal, vertical);
  balloon.set_position({kept_inside(p.x(), w, balloon_window_width), kept_inside(p.y(), h, balloon_window_height)});
}

Quib::Rect balloon_body(const tandel::Tooltip& balloon) {
  const math::Point2<int> at = balloon.absolute_position();
  Quib::Rect body(at.x(), at.y(), balloon.dimensions().width(), balloon.dimensions().height());
  const int top = balloon.padding_top() - balloon.border_top();
  const int bottom = balloon.padding_bottom() - balloon.border_bottom();
  if (top > bottom) {
    body.y += top - bottom;
    body.height -= top - bottom;
  } else {
    body.height -= bottom - top;
  }
  return body;
}

void place_balloon_clear_of(tandel::Tooltip& balloon, int x, int y, int tail,
                            const std::function<bool(const tandel::Tooltip&)>& covers) {
  place_balloon(balloon, x, y, tail);
  if (!covers(balloon)) return;
  const bool horizontal = balloon.is_flipped_horizontally();
  const bool vertical = balloon.is_flipped_vertically();
  const auto clear_at = [&](bool h, bool v, int lift) {
    if (balloon.is_flipped_horizontally() != h) balloon.flip_horizontally();
    if (balloon.is_flipped_vertically() != v) balloon.flip_vertically();
    place_balloon(balloon, x, y - lift, tail);
    const math::Point2<int> p = balloon.position();
    const bool inside = p.x() >= 0 && p.y() >= 0 &&
                        p.x() + balloon.dimensions().width() <= balloon_window_width &&
                        p.y() + balloon.dimensions().height() <= balloon_window_height;
    // A raised balloon keeps its tail over the point: not pushed aside by the window's edge.
    const bool tail_over =
        lift == 0 || p.x() == corner_for(x, y - lift, tail, balloon.dimensions().width(),
                                         balloon.dimensions().height(), h, v)
                                  .x();
    return inside && tail_over && balloon.is_flipped_vertically() == v && !covers(balloon);
  };
  for (const auto& [h, v] : {std::pair{!horizontal, vertical}, std::pair{horizontal, !vertical},
                             std::pair{!horizontal, !vertical}})
    if (clear_at(h, v, 0)) return;
  // Every side covers something: above the point, raised a little at a time
  // until it covers nothing, the tail still near the point.
  for (int lift = lift_step; lift <= most_lift; lift += lift_step)
    for (const bool h : {horizontal, !horizontal})
      if (clear_at(h, false, lift)) return;
  clear_at(horizontal, vertical, 0);
}

}  // namespace orvan::velmora
