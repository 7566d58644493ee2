#include "game/controls/place_balloon.h"

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <utility>

#include "tandel/controls/control.h"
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

// Where place_balloon puts a frame and how it turns it.
struct Spot {
  math::Point2<int> at;
  bool horizontal = false;
  bool vertical = false;
  bool operator==(const Spot&) const = default;
};

Spot spot_for(const tandel::Tooltip& balloon, int x, int y, int tail, bool horizontal, bool vertical) {
  const int w = balloon.dimensions().width();
  const int h = balloon.dimensions().height();
  if (!horizontal && !vertical) {
    // An unflipped frame turns away from the left or the top edge it would
    // cross; past the right or the bottom edge it is pushed back instead.
    const math::Point2<int> p = corner_for(x, y, tail, w, h, false, false);
    horizontal = p.x() < 0;
    vertical = p.y() < 0;
  }
  const math::Point2<int> p = corner_for(x, y, tail, w, h, horizontal, vertical);
  return {{kept_inside(p.x(), w, balloon_window_width), kept_inside(p.y(), h, balloon_window_height)},
          horizontal,
          vertical};
}

// The frame at `at` on the window less the padding on the side the tail
// points out of (the larger of `top` and `bottom`, each past its border).
Quib::Rect body_of(const tandel::Tooltip& balloon, const math::Point2<int>& at, int top,
                   int bottom) {
  Quib::Rect body(at.x(), at.y(), balloon.dimensions().width(), balloon.dimensions().height());
  if (top > bottom) {
    body.y += top - bottom;
    body.height -= top - bottom;
  } else {
    body.height -= bottom - top;
  }
  return body;
}

// The body the balloon would have at the spot (see balloon_body).
Quib::Rect body_at(const tandel::Tooltip& balloon, const Spot& spot) {
  math::Point2<int> at = spot.at;
  if (const tandel::Control* parent = balloon.parent()) at = at + parent->absolute_position();
  int top = balloon.padding_top() - balloon.border_top();
  int bottom = balloon.padding_bottom() - balloon.border_bottom();
  // A vertical turn swaps the frame's top and bottom edges.
  if (spot.vertical != balloon.is_flipped_vertically()) std::swap(top, bottom);
  return body_of(balloon, at, top, bottom);
}

// The first clear spot, in the order place_balloon_clear_of tries them.
std::optional<Spot> clear_spot(const tandel::Tooltip& balloon, int x, int y, int tail, bool horizontal,
                               bool vertical, const BalloonCovers& covers) {
  const int w = balloon.dimensions().width();
  const int h = balloon.dimensions().height();
  const auto clear_at = [&](bool right, bool down, int lift) -> std::optional<Spot> {
    const Spot spot = spot_for(balloon, x, y - lift, tail, right, down);
    const bool inside = spot.at.x() >= 0 && spot.at.y() >= 0 && spot.at.x() + w <= balloon_window_width &&
                        spot.at.y() + h <= balloon_window_height;
    // A raised balloon keeps its tail over the point: not pushed aside by the window's edge.
    const bool tail_over = lift == 0 || spot.at.x() == corner_for(x, y - lift, tail, w, h, right, down).x();
    if (inside && tail_over && spot.vertical == down && !covers(body_at(balloon, spot))) return spot;
    return std::nullopt;
  };
  const Spot first = spot_for(balloon, x, y, tail, horizontal, vertical);
  if (!covers(body_at(balloon, first))) return first;
  for (const auto& [right, down] : {std::pair{!first.horizontal, first.vertical},
                                    std::pair{first.horizontal, !first.vertical},
                                    std::pair{!first.horizontal, !first.vertical}})
    if (std::optional<Spot> spot = clear_at(right, down, 0)) return spot;
  // Every side covers something: above the point, raised a little at a time
  // until it covers nothing, the tail still near the point.
  for (int lift = lift_step; lift <= most_lift; lift += lift_step)
    for (const bool right : {first.horizontal, !first.horizontal})
      if (std::optional<Spot> spot = clear_at(right, false, lift)) return spot;
  return std::nullopt;
}

// Turns and moves the balloon to the spot; a frame without a picture does
// not remember its turns, so they are asked for only where they differ.
void put_at(tandel::Tooltip& balloon, const Spot& spot) {
  if (balloon.is_flipped_horizontally() != spot.horizontal) balloon.flip_horizontally();
  if (balloon.is_flipped_vertically() != spot.vertical) balloon.flip_vertically();
  balloon.set_position(spot.at);
}

}  // namespace

void place_balloon(tandel::Tooltip& balloon, int x, int y, int tail) {
  const bool horizontal = balloon.is_flipped_horizontally();
  const bool vertical = balloon.is_flipped_vertically();
  const Spot spot = spot_for(balloon, x, y, tail, horizontal, vertical);
  // Placed by the turns asked for, not read back.
  if (spot.horizontal != horizontal) balloon.flip_horizontally();
  if (spot.vertical != vertical) balloon.flip_vertically();
  balloon.set_position(spot.at);
}

Quib::Rect balloon_body(const tandel::Tooltip& balloon) {
  return body_of(balloon, balloon.absolute_position(), balloon.padding_top() - balloon.border_top(),
                 balloon.padding_bottom() - balloon.border_bottom());
}

bool place_balloon_clear_of(tandel::Tooltip& balloon, int x, int y, int tail, const BalloonCovers& covers) {
  const std::optional<Spot> spot = clear_spot(balloon, x, y, tail, balloon.is_flipped_horizontally(),
                                              balloon.is_flipped_vertically(), covers);
  if (spot) {
    put_at(balloon, *spot);
    return true;
  }
  place_balloon(balloon, x, y, tail);
  return false;
}

bool keep_balloon_clear(tandel::Tooltip& balloon, int x, int y, int tail, bool right, bool down,
                        const BalloonCovers& covers) {
  const std::optional<Spot> spot = clear_spot(balloon, x, y, tail, right, down, covers);
  if (!spot) {
    // It waits where it stands; the next clear place shows it again.
    if (!balloon.is_visible()) return false;
    balloon.set_visible(false);
    return true;
  }
  const Spot now{balloon.position(), balloon.is_flipped_horizontally(), balloon.is_flipped_vertically()};
  if (now == *spot && balloon.is_visible()) return false;
  put_at(balloon, *spot);
  // A turn alone does not move the frame: its picture changes in place.
  balloon.mark_dirty();
  balloon.set_visible(true);
  return true;
}

}  // namespace orvan::velmora
