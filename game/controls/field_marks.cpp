#include "game/controls/field_marks.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "framework/graphics/graphics.h"
#include "game/controls/kept_in_view.h"
#include "game/controls/place_balloon.h"
#include "tandel/controls/static_text.h"
#include "tandel/controls/tooltip.h"

namespace orvan::velmora {

namespace {

// The tooltips' own frame and font: a plate that reads over soil and grass.
constexpr const char* plate_path = "root/tooltip";
// The narrowest wrap tried; a plate that reads badly there grows wider.
constexpr int narrow_wrap = 120;
// Wide enough for one line of any mark.
constexpr int one_line_wrap = 400;
// Below its bed a plate hangs this far under the bed's centre, leaving
// what stands on the bed in view.
constexpr int plate_drop = 14;
// A bed with nothing standing on it: the square around its centre.
constexpr int bare_bed = 20;

}  // namespace

FieldMarks::FieldMarks(std::function<void(const Quib::Rect&)> mark_area, Quib::Rect bounds, GroundAt ground)
    : mark_area_(std::move(mark_area)), bounds_(bounds), ground_(std::move(ground)) {}

FieldMarks::~FieldMarks() = default;

bool FieldMarks::clear_(const Mark& mark, const Quib::Rect& area, const Ground& ground) const {
  if (!lies_within(area, bounds_)) return false;
  if (!ground.region.IsEmpty() && !lies_within(area, ground.region)) return false;
  if (mark.keeps_own && !area.Intersect(ground.own).IsEmpty()) return false;
  for (const auto* rects : {&ground.kept, &ground.walking})
    for (const Quib::Rect& kept : *rects)
      if (!area.Intersect(kept).IsEmpty()) return false;
  for (const Mark& other : marks_)
    if (&other != &mark && !other.hidden && !area.Intersect(other.area).IsEmpty()) return false;
  return true;
}

int FieldMarks::hurt_(const Mark& mark, const Quib::Rect& area, const Ground& ground) const {
  int covered = 0;
  const auto add = [&](const Quib::Rect& other, int weight) {
    const Quib::Rect common = area.Intersect(other);
    if (!common.IsEmpty()) covered += common.width * common.height * weight;
  };
  // A plant or a plate hidden weighs far more than a creature passing by.
  constexpr int standing = 100;
  for (const Quib::Rect& kept : ground.kept) add(kept, standing);
  // Its own plant before another bed's, where nothing is clear.
  if (mark.keeps_own) add(ground.own, 1);
  for (const Quib::Rect& walker : ground.walking) add(walker, 1);
  for (const Mark& other : marks_)
    if (&other != &mark && !other.hidden) add(other.area, standing);
  return covered;
}

void FieldMarks::shape_(Mark& mark, bool briefly, int wrap) const {
  if (mark.briefly != briefly) {
    mark.plate->set_text(briefly ? mark.brief : mark.text);
    mark.briefly = briefly;
  }
  mark.plate->set_wrap_width(wrap);
  if (wrap == narrow_wrap) wrap_to_read(*mark.plate, one_line_wrap);
}

void FieldMarks::place_(Mark& mark) {
  const Ground ground = ground_ ? ground_(mark.bed) : Ground{};
  if (!mark.hidden && (mark.hurting ? hurt_(mark, mark.area, ground) == 0 : clear_(mark, mark.area, ground))) {
    mark.hurting = false;
    return;
  }
  // Where it hurts, it looks for a clear place again.
  Quib::Rect own = ground.own;
  if (own.IsEmpty()) own = Quib::Rect(mark.bed.x() - bare_bed, mark.bed.y() - bare_bed, 2 * bare_bed, 2 * bare_bed);
  const int bed_x = mark.bed.x();
  const int bed_y = mark.bed.y();
  Quib::Rect region = bounds_;
  if (!ground.region.IsEmpty()) region = region.Intersect(ground.region);
  struct Try {
    bool briefly;
    int wrap;
    bool over_own;
  };
  std::vector<Try> tries = {{false, narrow_wrap, false}, {false, one_line_wrap, false}};
  if (!mark.brief.empty())
    tries.insert(tries.end(), {{true, narrow_wrap, false}, {true, one_line_wrap, false}, {true, one_line_wrap, true}});
  else
    tries.push_back({false, narrow_wrap, true});
  std::optional<Quib::Rect> found;
  std::optional<Try> found_try;
  std::optional<Quib::Rect> least;
  std::optional<Try> least_try;
  int least_hurt = 0;
  for (const Try& each : tries) {
    shape_(mark, each.briefly, each.wrap);
    const int w = mark.plate->dimensions().width();
    const int h = mark.plate->dimensions().height();
    std::vector<Quib::Rect> places;
    if (each.over_own) {
      // Over its own plant, clear of the rows above and below.
      const int middle = own.y + own.height / 2;
      for (const int y : {middle - h / 2, bed_y - h / 2, own.y, own.y + own.height - h, middle - h, middle})
        places.emplace_back(bed_x - w / 2, y, w, h);
    } else {
      places = {
          {bed_x - w / 2, bed_y + plate_drop, w, h},
          {bed_x - w / 2, own.y - h, w, h},
          {own.x - w, bed_y - h / 2, w, h},
          {own.x + own.width, bed_y - h / 2, w, h},
          {own.x - w, own.y - h / 2, w, h},
          {own.x + own.width, own.y - h / 2, w, h},
          {own.x - w + own.width / 2, bed_y + plate_drop, w, h},
          {own.x + own.width / 2, bed_y + plate_drop, w, h},
          {own.x - w + own.width / 2, own.y - h, w, h},
          {own.x + own.width / 2, own.y - h, w, h},
      };
    }
    // A place past the edge of the beds' ground slides back inside it, as
    // long as it still touches its bed.
    for (Quib::Rect& place : places) {
      Quib::Rect slid = place;
      slid.x = std::max(region.x, std::min(slid.x, region.x + region.width - slid.width));
      const Quib::Rect near(own.x - 2, own.y - 2, own.width + 4, own.height + 4);
      if (!slid.Intersect(near).IsEmpty()) place = slid;
    }
    for (const Quib::Rect& place : places) {
      if (clear_(mark, place, ground)) {
        found = place;
        found_try = each;
        break;
      }
      // Where nothing is clear it stays on its own bed, over what walks there.
      if (!each.over_own || !lies_within(place, region)) continue;
      const int hurt = hurt_(mark, place, ground);
      if (!least || hurt < least_hurt) {
        least = place;
        least_try = each;
        least_hurt = hurt;
      }
    }
    if (found) break;
  }
  bool hurting = false;
  if (!found && least) {
    // Never left unseen: with no clear place it stands where it hurts
    // least, and moves once a clear one comes.
    found = least;
    found_try = least_try;
    hurting = true;
  }
  if (!found) {
    // Nowhere on the field at all (a plate wider than the beds' ground): a
    // shown one stays where it stands, a new one waits hidden.
    if (!mark.hidden) mark.hurting = true;
    return;
  }
  shape_(mark, found_try->briefly, found_try->wrap);
  if (!mark.hidden && mark.area == *found) {
    mark.hurting = hurting;
    return;
  }
  if (!mark.hidden) mark_area_(mark.area);
  mark.area = *found;
  mark.hidden = false;
  mark.hurting = hurting;
  mark_area_(mark.area);
}

void FieldMarks::add_(math::Point2<int> bed, const std::wstring& text, const std::wstring& brief,
                      const Quib::Color& color, bool warning, bool keeps_own) {
  Mark mark;
  mark.bed = bed;
  mark.text = text;
  mark.brief = brief;
  mark.color = color;
  mark.warning = warning;
  mark.keeps_own = keeps_own;
  mark.seconds_left = warning ? 0.0f : loss_seconds;
  mark.plate = std::make_shared<tandel::TextTooltip>(plate_path, text);
  if (auto* words = dynamic_cast<tandel::StaticText*>(mark.plate->content().get()))
    words->set_color(color);
  marks_.push_back(std::move(mark));
  place_(marks_.back());
  // One that waits hidden shows as soon as it finds a place.
  if (!marks_.back().hidden) marks_.back().steady.moved();
  marks_.back().showing_now = true;
}

void FieldMarks::erase_(std::vector<Mark>::iterator at) {
  if (!at->hidden) mark_area_(at->area);
  marks_.erase(at);
}

void FieldMarks::show_loss(math::Point2<int> bed, const std::wstring& text, const Quib::Color& color,
                           const std::wstring& brief, bool plant_stays) {
  if (text.empty()) return;
  auto same_bed =
      std::find_if(marks_.begin(), marks_.end(), [&](const Mark& m) { return m.bed == bed; });
  if (same_bed != marks_.end()) erase_(same_bed);
  add_(bed, text, brief, color, false, plant_stays);
}

void FieldMarks::show_warning(math::Point2<int> bed, const std::wstring& text, const Quib::Color& color,
                              const std::wstring& brief) {
  if (text.empty()) return;
  if (std::any_of(marks_.begin(), marks_.end(), [&](const Mark& m) { return m.bed == bed; }))
    return;
  add_(bed, text, brief, color, true, true);
}

bool FieldMarks::has_warning(math::Point2<int> bed) const {
  return std::any_of(marks_.begin(), marks_.end(),
                     [&](const Mark& m) { return m.warning && m.bed == bed; });
}

void FieldMarks::drop_warning(math::Point2<int> bed) {
  auto found = std::find_if(marks_.begin(), marks_.end(),
                            [&](const Mark& m) { return m.warning && m.bed == bed; });
  if (found != marks_.end()) erase_(found);
}

void FieldMarks::update(float dt) {
  for (auto it = marks_.begin(); it != marks_.end();) {
    // A loss counts its seconds while it shows: none is lost unseen.
    if (!it->warning && !it->hidden) {
      it->seconds_left -= dt;
      if (it->seconds_left <= 0) {
        mark_area_(it->area);
        it = marks_.erase(it);
        continue;
      }
    }
    ++it;
  }
  // What walks and grows about a plate may come under it: a hidden one
  // shows as soon as it can, but never within a second of its last move;
  // a shown one moves only when its place has been covered for longer than
  // a moment, and at most once a second.
  for (Mark& mark : marks_) {
    if (std::exchange(mark.showing_now, false) && !mark.hidden) continue;
    if (mark.hidden) {
      if (mark.steady.step(dt, false); mark.steady.since_move() < SteadyPlace::least_stay) continue;
      place_(mark);
      if (!mark.hidden) mark.steady.moved();
      continue;
    }
    const Ground ground = ground_ ? ground_(mark.bed) : Ground{};
    const bool covering = mark.hurting ? hurt_(mark, mark.area, ground) > 0 : !clear_(mark, mark.area, ground);
    // What stands (a plant, a plate) does not pass: only a creature is waited out.
    Ground standing = ground;
    standing.walking.clear();
    const bool over_standing =
        mark.hurting ? hurt_(mark, mark.area, standing) > 0 : !clear_(mark, mark.area, standing);
    if (!mark.steady.step(dt, covering, over_standing)) continue;
    const Quib::Rect before = mark.area;
    place_(mark);
    if (mark.hidden || mark.area != before) mark.steady.moved();
  }
}

void FieldMarks::clear() {
  for (const Mark& mark : marks_)
    if (!mark.hidden) mark_area_(mark.area);
  marks_.clear();
}

void FieldMarks::draw(Quib::Graphics& g) {
  for (Mark& mark : marks_) {
    if (mark.hidden) continue;
    // A copy each: a plate clips its drawing to itself.
    Quib::Graphics plate(g);
    mark.plate->draw_to(plate, static_cast<int>(g.transX) + mark.area.x,
                        static_cast<int>(g.transY) + mark.area.y);
  }
}

std::vector<FieldMarks::View> FieldMarks::views() const {
  std::vector<View> out;
  for (const Mark& mark : marks_) {
    int fewest = 0;
    if (auto* words = dynamic_cast<tandel::StaticText*>(mark.plate->content().get()))
      fewest = fewest_words_a_line(*words);
    out.push_back({mark.text, mark.briefly ? mark.brief : mark.text, mark.color, mark.bed, mark.area,
                   mark.hidden, mark.hurting, fewest, mark.seconds_left, mark.warning});
  }
  return out;
}

}  // namespace orvan::velmora
