/*
 * Holds a list of records and shows one of them by its index, where 0 means that nothing is shown.
 * Both update_from_marks and refresh go through show, which fetches the picture from the skin and
 * blocks the record's rectangle on the walk grid. A flag kept beside each record stops a second
 * blocking. A save holds indices only, so read fills the list again from the location's document
 * before it applies them.
 */
#include "game/world/marks_obstacle_object.h"

#include "framework/graphics/graphics.h"
#include "framework/graphics/image.h"
#include "game/world/game_utilities.h"
#include "game/world/way_map.h"
#include "libs/config/xml_document.h"
#include "libs/core/text_conversion.h"
#include "libs/io/istream.h"
#include "libs/io/ostream.h"
#include "libs/io/stream_primitives.h"
#include "tandel/skin/skin.h"

namespace orvan::velmora {

MarksObstacleObject::MarksObstacleObject(Field field, std::string name)
    : field_(std::move(field)), name_(std::move(name)) {}

MarksObstacleObject::~MarksObstacleObject() = default;

int MarksObstacleObject::draw_priority() const {
  if (!image_ || !valid_(current_)) return 0;
  // Sorts by the position's y plus half the picture's height: y 300 with a picture 80 high gives
  // 340.
  return records_[current_].position.y() + image_->GetHeight() / 2;
}

void MarksObstacleObject::draw(Quib::Graphics& graphics) {
  if (records_.empty() || !image_ || !valid_(current_)) return;
  const math::Point2<int>& at = records_[current_].position;
  graphics.DrawImage(image_.get(), at.x(), at.y());
}

// Forgets the flags but doesn't touch the walk grid: cells blocked earlier stay blocked there.
void MarksObstacleObject::clear() {
  current_ = 0;
  records_.clear();
  marked_.clear();
  image_.reset();
}

void MarksObstacleObject::add_record(const std::string& mark, const math::Point2<int>& position,
                                     const math::Dimensions2<int>& dimensions,
                                     const std::string& image) {
  records_.push_back({mark, position, dimensions, image});
  // Grows together with records_, so one index serves both lists.
  marked_.push_back(false);
}

void MarksObstacleObject::load_records(const tandel::xml::Document& location) {
  const tandel::xml::NodePtr node = location.find_node("farm/marks_obstacle");
  if (!node) return;
  for (const tandel::xml::NodePtr& child : node->children()) {
    const auto* mark = child->find_attribute("mark");
    const auto* position = child->find_attribute("position");
    const auto* dimensions = child->find_attribute("dimensions");
    // A skipped child takes no index. Saved indices therefore count accepted children only, in
    // document order.
    if (!mark || !position || !dimensions) continue;
    std::vector<int> p, d;
    parse_int_words(p, to_narrow_string(position->value()));
    parse_int_words(d, to_narrow_string(dimensions->value()));
    if (p.size() < 2 || d.size() < 2) continue;
    const auto* image = child->find_attribute("image");
    add_record(to_narrow_string(mark->value()), math::Point2<int>(p[0], p[1]),
               math::Dimensions2<int>(d[0], d[1]),
               image ? to_narrow_string(image->value()) : std::string());
  }
}

void MarksObstacleObject::show(int index) {
  current_ = index;
  if (index <= 0) {
    image_.reset();
    return;
  }
  if (!valid_(index)) {
    // No such record (a damaged save): nothing is shown.
    current_ = 0;
    image_.reset();
    return;
  }
  const MarkRecord& record = records_[index];
  tandel::Skin* skin = tandel::Skin::instance();
  // Without a skin or an image name there is no picture, yet the record is still current and its
  // rectangle is still blocked.
  image_ = skin && !record.image.empty() ? skin->image_file(record.image) : nullptr;
  if (!marked_[index] && field_.grid) {
    field_.grid->mark_rect(record.position, record.dimensions);
    marked_[index] = true;
  }
}

bool MarksObstacleObject::is_marked(int index) const {
  return index >= 0 && static_cast<std::size_t>(index) < marked_.size() && marked_[index];
}

void MarksObstacleObject::refresh() {
  if (!records_.empty()) show(current_);
  on_refreshed();
}

// Matching records are shown in turn, so the earlier ones get their rectangles blocked too, not
// just the last. With marks for records 1 and 2, both are blocked and 2 stays current. With no
// match the current record stays as it was.
void MarksObstacleObject::update_from_marks(float dt) {
  for (std::size_t i = 0; i < records_.size(); ++i) {
    if (field_.has_mark && field_.has_mark(records_[i].mark)) show(static_cast<int>(i));
  }
  on_updated_from_marks(dt);
}

void MarksObstacleObject::write(io::OStream& out) const {
  // The blocked records go with the walk grid's record, which holds their
  // cells already: a loaded object must not block them a second time.
  std::vector<std::int32_t> marked;
  for (std::size_t i = 0; i < marked_.size(); ++i)
    if (marked_[i]) marked.push_back(static_cast<std::int32_t>(i));
  out << record_version << current_ << static_cast<std::int32_t>(marked.size());
  for (std::int32_t index : marked) out << index;
}

void MarksObstacleObject::read(io::IStream& in) {
  // Emptied before anything is read, so a refused record leaves the object with no records and
  // nothing shown.
  current_ = 0;
  records_.clear();
  marked_.clear();
  image_.reset();
  std::int32_t version = 0;
  std::int32_t current = 0;
  in >> version >> current;
  if (in.fail()) return;
  if (version < 0 || version > record_version || current < 0)
    return in.setstate(std::ios_base::failbit);
  std::vector<std::int32_t> marked;
  if (version > 0) {
    std::int32_t count = 0;
    in >> count;
    // Checked before the resize, where a negative count would turn into a huge size. An index
    // takes 4 bytes.
    if (in.fail() || count < 0 || in.refuse_excess(std::uint64_t(count) * 4))
      return in.setstate(std::ios_base::failbit);
    marked.resize(static_cast<std::size_t>(count));
    for (std::int32_t& index : marked) {
      in >> index;
      if (in.fail() || index <= 0) return in.setstate(std::ios_base::failbit);
    }
  } else if (current > 0) {
    // Older records kept no list: the shown record is the one sure to be on the grid.
    marked.push_back(current);
  }
  // Must come before the flags are applied: loading adds one false flag per record, and that sets
  // the size of marked_.
  if (field_.location_document) {
    if (const tandel::xml::Document* location = field_.location_document())
      load_records(*location);
  }
  // Indices beyond the records the document now has are ignored.
  for (std::int32_t index : marked)
    if (static_cast<std::size_t>(index) < marked_.size()) marked_[index] = true;
  // Comes after the flags, so a record listed as blocked isn't blocked again, while a shown but
  // unlisted one is blocked now.
  show(current);
  // Shows the same record once more, which blocks nothing new, and runs the on_refreshed hook.
  refresh();
}

}  // namespace orvan::velmora
