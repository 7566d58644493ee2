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

// Whether a balloon's body (see balloon_body) would cover something.
using BalloonCovers = std::function<bool(const Quib::Rect& body)>;

// As place_balloon; when the body then covers what `covers` names, the
// other flips are tried and the first that stays inside the window and
// covers nothing is kept; when each covers something, the balloon goes above
// the point, raised a few pixels at a time (60 at most) until it covers
// nothing; failing that, it stays where place_balloon put it. Answers
// whether it found a clear place.
bool place_balloon_clear_of(tandel::Tooltip& balloon, int x, int y, int tail, const BalloonCovers& covers);

// For a balloon that stays while what it must not cover comes and goes: it
// takes the first clear place in the order of place_balloon_clear_of,
// starting from the turn asked for (`right`: flipped horizontally, `down`:
// vertically), and with no clear place it waits hidden. The places are
// weighed without moving it, so it is moved (and its area drawn again) only
// when its place, turn or visibility changes; answers whether one did.
bool keep_balloon_clear(tandel::Tooltip& balloon, int x, int y, int tail, bool right, bool down,
                        const BalloonCovers& covers);

}  // namespace orvan::velmora
