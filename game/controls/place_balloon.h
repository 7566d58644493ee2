#pragma once
// Every placement first wraps the balloon's text to read well (wrap_to_read).
// Puts a tutorial balloon next to a point: its tail (bottom right of an
// unflipped frame, `tail` pixels from the edge) on the point, flipped to the
// other side when the frame would leave the top or the left of the window.
// Whatever its flips, the frame ends inside the window (a frame wider or
// higher than the window at its left or top edge); the tail then points
// near the point.

#include <functional>
#include <vector>

#include "framework/graphics/rect.h"
#include "game/controls/steady_place.h"
#include "libs/core/point2.h"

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

// The one rule for a balloon that speaks of `named` (a rectangle on the
// window): its text is first wrapped to read well (see reads_well), no wider
// than `widest`; then the places around `named` are tried in turn, the
// tail's tip inside it: above, from the middle of its top edge outward, then
// below from the middle of its bottom edge, each opening either way. The
// first whose body stays inside the window and covers nothing `covers` names
// is taken; answers whether one was (else the balloon stays where it was).
//
// How much a body would hide, weighed by what it covers (see covered_area);
// never_covered: a place not to take.
using BalloonHurt = std::function<int(const Quib::Rect& body)>;
// With `hurt` given and no clear place, a balloon the player must see takes
// the place around `named` that hurts least and answers true; `hurting`, if
// given, says whether it did.
bool place_around(tandel::Tooltip& balloon, const Quib::Rect& named, int tail, const BalloonCovers& covers,
                  int widest = 360, const BalloonHurt& hurt = {}, bool* hurting = nullptr);
// As place_around for a balloon that stays while what it must not cover
// comes and goes: moved only when its place changes; with no clear place it
// waits hidden. Answers whether it was moved, shown or hidden.
// With `hurt` given it never waits hidden: with no clear place it stands
// where it hurts least until one comes.
bool keep_around(tandel::Tooltip& balloon, const Quib::Rect& named, int tail, const BalloonCovers& covers,
                 int widest = 360, const BalloonHurt& hurt = {});

// keep_around for a shown balloon that keeps its place (see SteadyPlace):
// it gives way to what stays under it for longer than a moment (`standing`
// says what stays at once; none: everything is waited out), at most once a
// second. What stays that comes under it within its second hides it (with
// `hurt` given it stands instead); hidden, it shows again a second after it
// last moved or hid. Answers whether it was moved, shown or hidden.
bool keep_steady_around(tandel::Tooltip& balloon, SteadyPlace& steady, float dt, const Quib::Rect& named,
                        int tail, const BalloonCovers& covers, const BalloonCovers& standing = {},
                        int widest = 360, const BalloonHurt& hurt = {});

// Wraps a balloon's text (a static text's, or a text tooltip's) at the
// narrowest width from its own up to `widest` that reads well.
void wrap_to_read(tandel::Tooltip& balloon, int widest = 360);

// The rule for a hover tooltip that names the control at `named`, the
// pointer at `pointer`: where it stands (over the pointer) if that covers
// nothing, else above, below, left or right of the named control; with none
// clear, the place that covers least.
void place_tooltip_clear(tandel::Tooltip& tooltip, math::Point2<int> pointer, const Quib::Rect& named,
                         const BalloonCovers& covers, const std::function<int(const Quib::Rect&)>& cover_area);

// Whether `inner` lies wholly inside `outer`.
bool lies_within(const Quib::Rect& inner, const Quib::Rect& outer);

// Of the rectangles proposed in order, the first that stays inside `bounds`
// and covers nothing; none: -1.
int first_clear(const std::vector<Quib::Rect>& places, const Quib::Rect& bounds, const BalloonCovers& covers);

}  // namespace orvan::velmora
