#include "game/controls/field_marks.h"

#include <algorithm>
#include <utility>

#include "framework/graphics/graphics.h"
#include "tandel/controls/static_text.h"
#include "tandel/controls/tooltip.h"

namespace orvan::velmora {

namespace {

// The tooltips' own frame and font: a plate that reads over soil and grass.
constexpr const char* plate_path = "root/tooltip";
// Narrow enough that the plates of two neighbouring beds stay apart.
constexpr int wrap_width = 120;
// A plate hangs this far below its bed's centre, leaving what stands on the
// bed in view: a plant set back, the creature still at it.
constexpr int plate_drop = 14;

}  // namespace

FieldMarks::FieldMarks(std::function<void(const Quib::Rect&)> mark_area, Quib::Rect bounds)
    : mark_area_(std::move(mark_area)), bounds_(bounds) {}

FieldMarks::~FieldMarks() = default;

void FieldMarks::add_(math::Point2<int> bed, const std::wstring& text, const Quib::Color& color,
                      bool warning) {
  Mark mark;
  mark.bed = bed;
  mark.text = text;
  mark.color = color;
  mark.warning = warning;
  mark.seconds_left = warning ? 0.0f : loss_seconds;
  mark.plate = std::make_shared<tandel::TextTooltip>(plate_path, text);
  mark.plate->set_wrap_width(wrap_width);
  if (auto* words = dynamic_cast<tandel::StaticText*>(mark.plate->content().get()))
    words->set_color(color);
  const math::Dimensions2<int> size = mark.plate->dimensions();
  int x = bed.x() - size.width() / 2;
  int y = bed.y() + plate_drop;
  x = std::max(bounds_.x, std::min(x, bounds_.x + bounds_.width - size.width()));
  y = std::max(bounds_.y, std::min(y, bounds_.y + bounds_.height - size.height()));
  mark.area = Quib::Rect(x, y, size.width(), size.height());
  mark_area_(mark.area);
  marks_.push_back(std::move(mark));
}

void FieldMarks::erase_(std::vector<Mark>::iterator at) {
  mark_area_(at->area);
  marks_.erase(at);
}

void FieldMarks::show_loss(math::Point2<int> bed, const std::wstring& text,
                           const Quib::Color& color) {
  if (text.empty()) return;
  auto same_bed =
      std::find_if(marks_.begin(), marks_.end(), [&](const Mark& m) { return m.bed == bed; });
  if (same_bed != marks_.end()) erase_(same_bed);
  add_(bed, text, color, false);
}

void FieldMarks::show_warning(math::Point2<int> bed, const std::wstring& text,
                              const Quib::Color& color) {
  if (text.empty()) return;
  if (std::any_of(marks_.begin(), marks_.end(), [&](const Mark& m) { return m.bed == bed; }))
    return;
  add_(bed, text, color, true);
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
    if (it->warning) {
      ++it;
      continue;
    }
    it->seconds_left -= dt;
    if (it->seconds_left <= 0) {
      mark_area_(it->area);
      it = marks_.erase(it);
    } else {
      ++it;
    }
  }
}

void FieldMarks::clear() {
  for (const Mark& mark : marks_) mark_area_(mark.area);
  marks_.clear();
}

void FieldMarks::draw(Quib::Graphics& g) {
  for (Mark& mark : marks_) {
    // A copy each: a plate clips its drawing to itself.
    Quib::Graphics plate(g);
    mark.plate->draw_to(plate, static_cast<int>(g.transX) + mark.area.x,
                        static_cast<int>(g.transY) + mark.area.y);
  }
}

std::vector<FieldMarks::View> FieldMarks::views() const {
  std::vector<View> out;
  for (const Mark& mark : marks_)
    out.push_back({mark.text, mark.color, mark.bed, mark.area, mark.seconds_left, mark.warning});
  return out;
}

}  // namespace orvan::velmora
