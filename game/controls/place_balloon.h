#pragma once
// Puts a tutorial balloon next to a point: its tail (bottom right of an
// unflipped frame, `tail` pixels from the edge) on the point, flipped to the
// other side when the frame would leave the top or the left of the window.
// Whatever its flips, the frame ends inside the window (a frame wider or
// higher than the window at its left or top edge); the tail then points
// near the point.

#include <functional>

#include "framework/graphics/rect.h"

namespace orvan::tandel {
class Tooltip;
}

namespace orvan::velmora {

// The window's size the balloon is kept inside.
inline constexpr int balloon_window_width = 800;
inline constexpr int balloon_window_height = 600;

void place_balloon(tandel::Tooltip& balloon, int x, int y, int tail);

// The balloon's body on the window: the frame less the padding on the side
// its tail points out of, so a tail that ends on a thing is no cover.
Quib::Rect balloon_body(const tandel::Tooltip& balloon);

// As place_balloon; when the body then covers what `covers` names, the
// other flips are tried and the first that stays inside the window and
// covers nothing is kept; when each covers something, the balloon goes above
// the point, raised a few pixels at a time (60 at most) until it covers
// nothing; failing that, it stays where place_balloon put it.
void place_balloon_clear_of(tandel::Tooltip& balloon, int x, int y, int tail,
                            const std::function<bool(const tandel::Tooltip&)>& covers);

}  // namespace orvan::velmora
