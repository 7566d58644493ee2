#include "game/controls/place_balloon.h"

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <utility>

#include "game/controls/kept_in_view.h"
#include "tandel/controls/control.h"
#include "tandel/controls/static_text.h"
#include "tandel/controls/tooltip.h"

namespace orvan::velmora {
namespace {

// How far off what it names a tooltip may stand.
constexpr int most_apart = 120;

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

// Turns and moves the balloon to the spot; a frame without a picture does
// not remember its turns, so they are asked for only where they differ.
void put_at(tandel::Tooltip& balloon, const Spot& spot) {
  if (balloon.is_flipped_horizontally() != spot.horizontal) balloon.flip_horizontally();
  if (balloon.is_flipped_vertically() != spot.vertical) balloon.flip_vertically();
  balloon.set_position(spot.at);
}

// The window's rectangle.
const Quib::Rect window_rect(0, 0, balloon_window_width, balloon_window_height);


// The spots around `named` (window coordinates) in the order the rule
// tries them, each with its tail's tip inside `named` and not pushed aside
// by the window's edge: the first clear one, or with `hurt` and none clear,
// the one that hurts least.
std::optional<Spot> spot_around(const tandel::Tooltip& balloon, const Quib::Rect& named, int tail,
                                const BalloonCovers& covers, const BalloonHurt& hurt = {},
                                bool* hurting = nullptr) {
  if (hurting != nullptr) *hurting = false;
  std::optional<Spot> least;
  int least_hurt = 0;
  math::Point2<int> origin(0, 0);
  if (const tandel::Control* parent = balloon.parent()) origin = parent->absolute_position();
  const int w = balloon.dimensions().width();
  const int h = balloon.dimensions().height();
  const int inset_y = std::min(3, named.height / 2);
  const int inset_x = std::min(4, named.width / 2);
  const int middle = named.x + named.width / 2;
  constexpr int step = 8;
  for (const bool down : {false, true}) {
    const int y = (down ? named.y + named.height - inset_y : named.y + inset_y) - origin.y();
    for (int shift = 0; shift <= named.width / 2; shift += step)
      for (const int x : {middle - shift, middle + shift}) {
        if (x < named.x + inset_x || x > named.x + named.width - inset_x) continue;
        for (const bool right : {false, true}) {
          const math::Point2<int> corner = corner_for(x - origin.x(), y, tail, w, h, right, down);
          const Spot spot{corner, right, down};
          const Quib::Rect frame(corner.x() + origin.x(), corner.y() + origin.y(), w, h);
          if (!lies_within(frame, window_rect)) continue;
          const Quib::Rect body = body_at(balloon, spot);
          if (!covers(body)) return spot;
          if (!hurt) continue;
          const int h = hurt(body);
          if (h >= never_covered) continue;
          if (!least || h < least_hurt) {
            least = spot;
            least_hurt = h;
          }
        }
        if (shift == 0) break;
      }
  }
  if (least && hurting != nullptr) *hurting = true;
  return least;
}

// A static text wrapped at `width`; the balloon takes its new size.
void rewrap(tandel::Tooltip& balloon, tandel::StaticText& text, int width) {
  text.set_dimensions({width, 0});
  text.fit_to_text();
  balloon.set_dimensions(balloon.preferred_size());
}

}  // namespace

bool lies_within(const Quib::Rect& inner, const Quib::Rect& outer) {
  return inner.x >= outer.x && inner.y >= outer.y && inner.x + inner.width <= outer.x + outer.width &&
         inner.y + inner.height <= outer.y + outer.height;
}

void wrap_to_read(tandel::Tooltip& balloon, int widest) {
  if (reads_well(balloon)) return;
  if (auto* plate = dynamic_cast<tandel::TextTooltip*>(&balloon)) {
    const int from = plate->content() ? plate->content()->dimensions().width() : 0;
    for (int width = from + 10; width <= widest; width += 10) {
      plate->set_wrap_width(width);
      if (reads_well(*plate)) return;
    }
    return;
  }
  auto* text = dynamic_cast<tandel::StaticText*>(balloon.content().get());
  if (text == nullptr) return;
  // Narrower first (more lines, as wide as before at most), then wider.
  const int from = text->dimensions().width();
  for (int width = from - 10; width >= from / 2; width -= 10) {
    rewrap(balloon, *text, width);
    if (reads_well(balloon)) return;
  }
  for (int width = from + 10; width <= widest; width += 10) {
    rewrap(balloon, *text, width);
    if (reads_well(balloon)) return;
  }
  rewrap(balloon, *text, from);
}

bool place_around(tandel::Tooltip& balloon, const Quib::Rect& named, int tail, const BalloonCovers& covers,
                  int widest, const BalloonHurt& hurt, bool* hurting) {
  wrap_to_read(balloon, widest);
  const std::optional<Spot> spot = spot_around(balloon, named, tail, covers, hurt, hurting);
  if (spot) put_at(balloon, *spot);
  return spot.has_value();
}

bool keep_around(tandel::Tooltip& balloon, const Quib::Rect& named, int tail, const BalloonCovers& covers,
                 int widest, const BalloonHurt& hurt) {
  wrap_to_read(balloon, widest);
  const Spot now{balloon.position(), balloon.is_flipped_horizontally(), balloon.is_flipped_vertically()};
  // Where it stands clear, it stays.
  if (balloon.is_visible() && !covers(balloon_body(balloon))) {
    math::Point2<int> origin(0, 0);
    if (const tandel::Control* parent = balloon.parent()) origin = parent->absolute_position();
    const Quib::Rect frame(now.at.x() + origin.x(), now.at.y() + origin.y(), balloon.dimensions().width(),
                           balloon.dimensions().height());
    if (lies_within(frame, window_rect) && !named.Intersect(frame).IsEmpty()) return false;
  }
  const std::optional<Spot> spot = spot_around(balloon, named, tail, covers, hurt);
  if (!spot) {
    if (!balloon.is_visible()) return false;
    balloon.set_visible(false);
    return true;
  }
  if (now == *spot && balloon.is_visible()) return false;
  put_at(balloon, *spot);
  balloon.mark_dirty();
  balloon.set_visible(true);
  return true;
}

int first_clear(const std::vector<Quib::Rect>& places, const Quib::Rect& bounds, const BalloonCovers& covers) {
  for (std::size_t i = 0; i < places.size(); ++i)
    if (lies_within(places[i], bounds) && !covers(places[i])) return static_cast<int>(i);
  return -1;
}

void place_tooltip_clear(tandel::Tooltip& tooltip, math::Point2<int> pointer, const Quib::Rect& named,
                         const BalloonCovers& covers, const std::function<int(const Quib::Rect&)>& cover_area) {
  const math::Point2<int> at = tooltip.absolute_position();
  const math::Point2<int> offset = tooltip.position() - at;
  // Past the pointer's picture below it.
  constexpr int pointer_size = 24;
  constexpr int gap = 2;
  const auto places_for = [&](int w, int h, bool as_shown) {
    const int centred = std::max(0, std::min(pointer.x() - w / 2, balloon_window_width - w));
    const int beside_y = std::max(0, std::min(named.y + named.height / 2 - h / 2, balloon_window_height - h));
    std::vector<Quib::Rect> places;
    if (as_shown) places.emplace_back(at.x(), at.y(), w, h);
    places.insert(places.end(), {{centred, named.y - h - gap, w, h},
                                 {centred, std::max(named.y + named.height, pointer.y() + pointer_size) + gap, w, h},
                                 {named.x - w - gap, beside_y, w, h},
                                 {named.x + named.width + gap, beside_y, w, h}});
    // Along the named control's top and bottom edges, a step at a time,
    // while it still stands over or under the control.
    for (int shift = 16; shift <= 320; shift += 16)
      for (const int x : {centred - shift, centred + shift})
        for (const int y : {named.y - h - gap, named.y + named.height + gap})
          if (x < named.x + named.width && x + w > named.x) places.emplace_back(x, y, w, h);
    return places;
  };
  const auto put = [&](const Quib::Rect& place) { tooltip.set_position({place.x + offset.x(), place.y + offset.y()}); };
  // As shown, then on one line, then narrower: the first wrap that reads
  // well and has a clear place.
  auto* text = dynamic_cast<tandel::TextTooltip*>(&tooltip);
  const std::vector<int> wraps = text != nullptr ? std::vector<int>{0, 400, 200, 160} : std::vector<int>{0};
  for (const int wrap : wraps) {
    if (text != nullptr) text->set_wrap_width(wrap);
    wrap_to_read(tooltip);
    if (!reads_well(tooltip)) continue;
    const std::vector<Quib::Rect> places =
        places_for(tooltip.dimensions().width(), tooltip.dimensions().height(), wrap == 0);
    const int chosen = first_clear(places, window_rect, covers);
    if (chosen >= 0) {
      put(places[static_cast<std::size_t>(chosen)]);
      return;
    }
  }
  // Nothing clear at its edges: the nearest clear place a little further off.
  for (const int wrap : wraps) {
    if (text != nullptr) text->set_wrap_width(wrap);
    wrap_to_read(tooltip);
    if (!reads_well(tooltip)) continue;
    const int w = tooltip.dimensions().width();
    const int h = tooltip.dimensions().height();
    std::vector<std::pair<int, Quib::Rect>> near;
    for (int y = 0; y + h <= balloon_window_height; y += 8)
      for (int x = 0; x + w <= balloon_window_width; x += 8) {
        const int dx = std::max({0, named.x - (x + w), x - (named.x + named.width)});
        const int dy = std::max({0, named.y - (y + h), y - (named.y + named.height)});
        if (dx + dy <= most_apart) near.emplace_back(dx + dy, Quib::Rect(x, y, w, h));
      }
    std::stable_sort(near.begin(), near.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [apart, place] : near)
      if (!covers(place)) {
        put(place);
        return;
      }
  }
  // Nowhere clear: as first shown, where it hurts least.
  if (text != nullptr) text->set_wrap_width(0);
  wrap_to_read(tooltip);
  const std::vector<Quib::Rect> places = places_for(tooltip.dimensions().width(), tooltip.dimensions().height(), true);
  int least = -1;
  std::size_t chosen = 0;
  for (std::size_t i = 0; i < places.size(); ++i) {
    if (!lies_within(places[i], window_rect)) continue;
    const int area = cover_area(places[i]);
    if (least < 0 || area < least) {
      least = area;
      chosen = i;
    }
  }
  put(places[chosen]);
}

void place_balloon(tandel::Tooltip& balloon, int x, int y, int tail) {
  wrap_to_read(balloon);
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

bool keep_steady_around(tandel::Tooltip& balloon, SteadyPlace& steady, float dt, const Quib::Rect& named,
                        int tail, const BalloonCovers& covers, const BalloonCovers& standing, int widest,
                        const BalloonHurt& hurt) {
  if (balloon.is_visible()) {
    const Quib::Rect body = balloon_body(balloon);
    const bool covering = covers(body);
    const bool stays_under = covering && standing && standing(body);
    const math::Point2<int> at = balloon.absolute_position();
    const Quib::Rect frame(at.x(), at.y(), balloon.dimensions().width(), balloon.dimensions().height());
    // Apart from what it names, it follows as soon as its second is up: a
    // place chosen apart (at a panel's edge) must not swing back and forth.
    const bool apart =
        named.Intersect(frame).IsEmpty() && steady.since_move() >= SteadyPlace::least_stay;
    if (!steady.step(dt, covering, stays_under) && !apart) {
      // What stays came under it within its second: it waits hidden, unless
      // the player must see it (it then stands until its second is up).
      if (!stays_under || hurt) return false;
      balloon.set_visible(false);
      steady.moved();
      return true;
    }
  } else {
    // Hidden, it shows elsewhere only a second after it last moved or hid.
    steady.step(dt, false);
    if (steady.since_move() < SteadyPlace::least_stay) return false;
  }
  if (!keep_around(balloon, named, tail, covers, widest, hurt)) return false;
  steady.moved();
  return true;
}

}  // namespace orvan::velmora
