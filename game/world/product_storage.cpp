/*
 * Keeps a stack of levels, of which the first current_ + 1 are installed, and one picture per
 * installed level in indicators_. Installing, lowering or reading changes current_ and then goes
 * through rebuild_(), which makes the pictures anew and spreads the stored fill_ over them.
 * capacity() counts pictures, so its result follows a change of current_ only after rebuild_() has
 * run. The farm is reached through the callbacks of field_, and the two concrete storages differ
 * only in skin names and two flags.
 */
#include "game/world/product_storage.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "framework/graphics/memory_image.h"
#include "game/world/game_utilities.h"
#include "game/world/record_checks.h"
#include "libs/config/xml_document.h"
#include "libs/core/text_conversion.h"
#include "libs/io/container_io.h"
#include "libs/io/istream.h"
#include "libs/io/ostream.h"
#include "libs/io/stream_primitives.h"
#include "tandel/skin/skin.h"

namespace orvan::velmora {

namespace {

// Yields null while there is no skin instance, so a storage can be built up before one exists.
Quib::MemoryImage* skin_image(const std::string& id) {
  tandel::Skin* skin = tandel::Skin::instance();
  return skin ? skin->image(id) : nullptr;
}

}  // namespace

// The two names are kept as bare pointers and must outlive the storage; both subclasses pass
// string literals.
LevelStorage::LevelStorage(StorageField field, std::string element, const char* background_name,
                           const char* content_name, bool clamp_fill, bool read_applies_max)
    : field_(std::move(field)),
      skin_root_(std::move(element)),
      background_name_(background_name),
      content_name_(content_name),
      clamp_fill_(clamp_fill),
      read_applies_max_(read_applies_max) {
  // rebuild_() calls field_.image without testing it, so it must be set here. The other callbacks
  // may stay empty and are tested before each call.
  if (!field_.image) field_.image = skin_image;
}

// The priority is the bottom edge of the last installed picture, or 0 with nothing installed.
int LevelStorage::draw_priority() const {
  if (indicators_.empty()) return 0;
  const auto& last = indicators_.back();
  return last->position().y() + last->size().height();
}

void LevelStorage::draw(Quib::Graphics& graphics) {
  for (const auto& indicator : indicators_) indicator->draw(graphics);
}

// Levels are installed in the order they are added here.
void LevelStorage::add_level(const std::string& object, const math::Point2<int>& position,
                             int progress_height, int capacity, int price) {
  levels_.push_back({object, position, progress_height, capacity, price});
}

void LevelStorage::clear() {
  current_ = -1;
  levels_.clear();
  indicators_.clear();
}

// Appends to the levels already there, so a caller that wants only the element's levels clears
// first, as read() does.
void LevelStorage::load_levels(const tandel::xml::Node& element, bool all_five) {
  for (const tandel::xml::NodePtr& child : element.children()) {
    const auto* object = child->find_attribute("object");
    const auto* position = child->find_attribute("position");
    const auto* progress_height = child->find_attribute("progress_height");
    const auto* capacity = child->find_attribute("capacity");
    const auto* price = child->find_attribute("price");
    if (!object || !position || !progress_height) continue;
    if (all_five && (!capacity || !price)) continue;
    std::vector<int> numbers;
    parse_int_words(numbers, to_narrow_string(position->value()));
    // A position that does not parse to exactly two numbers puts the level at (0, 0) instead of
    // skipping it.
    const math::Point2<int> at =
        numbers.size() == 2 ? math::Point2<int>(numbers[0], numbers[1]) : math::Point2<int>(0, 0);
    add_level(to_narrow_string(object->value()), at, progress_height->to_int(),
              capacity ? capacity->to_int() : 0, price ? price->to_int() : 0);
  }
}

// Sums the levels that have a picture, which are the installed ones. The sum is taken in 64 bits
// and cut to the int range, so large capacities cannot overflow.
int LevelStorage::capacity() const {
  long long sum = 0;
  const std::size_t n = std::min(indicators_.size(), levels_.size());
  for (std::size_t i = 0; i < n; ++i) sum += levels_[i].capacity;
  return static_cast<int>(std::clamp<long long>(sum, INT_MIN, INT_MAX));
}

void LevelStorage::update_fill() {
  const int items = field_.item_count ? field_.item_count() : 0;
  const int room = capacity();
  // Nothing to divide by: an empty-looking storage rather than 0 / 0.
  fill_ = room > 0 ? static_cast<float>(items) / static_cast<float>(room) : 0.0f;
  // Without the clamp, fill_ may pass 1: 15 units in a capacity of 5 give 3.
  if (clamp_fill_) fill_ = std::clamp(fill_, 0.0f, 1.0f);
  apply_fill(fill_);
}

// Every indicator stands for an equal share of the fill, whatever its level's capacity. With three
// indicators and a fill of 0.5 the share is 1/3: the first shows 1, the second (0.5 - 1/3) / (1/3)
// = 0.5, the third 0.
void LevelStorage::apply_fill(float fill) {
  if (indicators_.empty()) return;
  const float share = 1.0f / static_cast<float>(indicators_.size());
  for (const auto& indicator : indicators_) {
    indicator->set_progress(fill > share ? 1.0f : fill / share);
    fill = std::max(0.0f, fill - share);
  }
}

// Counts the items again first, so the answer fits what is held now. That refresh happens even
// when the index is out of range and the result is 0.
float LevelStorage::indicator_fill_(int i) {
  update_fill();
  if (i < 0 || static_cast<std::size_t>(i) >= indicators_.size()) return 0;
  return indicators_[i]->progress();
}

int LevelStorage::next_price_() const { return has_next_() ? levels_[current_ + 1].price : 0; }

int LevelStorage::limit_() const { return std::min(max_levels_, level_count()); }

// With current_ at -1 nothing is installed yet and there is no obstacle to take away. The
// inventory is told last, when capacity() already includes the new level.
void LevelStorage::install_next_() {
  if (!has_next_()) return;
  if (current_ >= 0 && field_.remove_obstacle) field_.remove_obstacle(levels_[current_].object);
  ++current_;
  rebuild_();
  if (field_.notify_inventory) field_.notify_inventory();
}

// Makes all pictures from scratch and adds the obstacle of each installed level again. It shows
// the stored fill_ without counting items; update_fill() does that.
void LevelStorage::rebuild_() {
  if (current_ >= level_count()) return;
  indicators_.clear();
  for (int i = 0; i <= current_; ++i) {
    const StorageLevel& level = levels_[i];
    const std::string base = skin_root_ + "/" + level.object + "/";
    Quib::MemoryImage* background = field_.image(base + background_name_);
    Quib::MemoryImage* content = field_.image(base + content_name_);
    Quib::MemoryImage* mask = field_.image(base + "mask");
    auto indicator =
        std::make_shared<ChangeCapacityObject>(background, content, mask, level.progress_height);
    indicator->set_position(level.position);
    if (field_.add_obstacle) field_.add_obstacle(level.object);
    indicators_.push_back(indicator);
  }
  apply_fill(fill_);
}

// Lowering the limit below the installed count removes levels; raising it installs none.
void LevelStorage::set_max_(int m) {
  max_levels_ = m;
  if (m < current_ + 1) set_installed_(m);
}

// Takes a count, not an index, and cuts it to the levels on offer: with three levels, 9 installs
// three and -5 none.
void LevelStorage::set_installed_(int n) {
  const int before = current_;
  current_ = std::clamp(n - 1, -1, std::max(-1, level_count() - 1));
  // The pictures of the levels taken away leave the field with them.
  for (int i = std::min(before, level_count() - 1); i > current_; --i) {
    if (field_.remove_obstacle) field_.remove_obstacle(levels_[i].object);
  }
  if (current_ < 0) indicators_.clear();
  rebuild_();
  const int items = field_.item_count ? field_.item_count() : 0;
  // Must follow rebuild_(), or the capacity would still include the removed levels and too few
  // items would be discarded.
  const int room = std::max(0, capacity());
  if (items > room && field_.discard) field_.discard(items - room);
  if (field_.notify_inventory) field_.notify_inventory();
}

// The levels themselves are not saved, since read() takes them from the location. The leading 2 is
// the version that tells read() a level limit follows the fill.
void LevelStorage::write(io::OStream& out) const {
  out << std::int32_t{2} << current_ << fill_ << max_levels_;
}

// Values go into locals and are checked before any member changes, so a record that fails leaves
// the storage as it was.
void LevelStorage::read(io::IStream& in) {
  std::int32_t version = 0;
  std::int32_t current = -1;
  in >> version >> current;
  if (version == 0) {
    // Version 0 stored its levels between the index and the fill. They are not used, but must be
    // read to reach the fill behind them.
    std::vector<StorageLevel> discarded;
    io::read_sequence(in, discarded, [](io::IStream& s, StorageLevel& level) {
      std::int32_t level_version = 0;
      s >> level_version >> level.object;
      io::read_raw8(s, level.position);
      s >> level.progress_height >> level.capacity >> level.price;
    });
  }
  float fill = 0;
  in >> fill;
  std::int32_t max_levels = max_levels_;
  if (version > 1) in >> max_levels;
  if (in.fail()) return;
  // The game has at most a few levels; a limit is never negative (unset it
  // is the largest number).
  constexpr std::int32_t most_levels = 1000;
  if (!check_range(in, "storage", "version", version, 0, 2) ||
      !check_range(in, "storage", "installed level", current, -1, most_levels) ||
      !check_range(in, "storage", "level limit", max_levels, 0, INT32_MAX))
    return;
  if (!check_float(in, "storage", "fill", fill, 0.0f, 1.0e6f)) return;
  fill_ = fill;
  max_levels_ = max_levels;

  levels_.clear();
  indicators_.clear();
  if (field_.location_document) {
    if (const tandel::xml::Document* location = field_.location_document()) {
      // Drops the part up to the first slash: "root/water_storage" becomes "water_storage", looked
      // up as "farm/water_storage".
      const std::string element = skin_root_.substr(skin_root_.find('/') + 1);
      if (const tandel::xml::NodePtr node = location->find_node("farm/" + element))
        load_levels(*node, true);
    }
  }
  // A saved index beyond the levels the location offers now is cut down.
  current_ = std::clamp(current, -1, level_count() - 1);
  // This may lower current_ and discard items, so it has to wait until the levels are loaded and
  // the index is cut.
  if (read_applies_max_) set_max_(max_levels_);
  rebuild_();
}

// The fill stops at 1, and a saved limit is kept on reading without removing boxes above it.
ProductStorage::ProductStorage(StorageField field)
    : LevelStorage(std::move(field), "root/product_storage", "storage", "content", true, false) {}

// The fill may exceed 1, and a saved limit removes barrels above it on reading.
WaterStorage::WaterStorage(StorageField field)
    : LevelStorage(std::move(field), "root/water_storage", "barrel", "water", false, true) {}

// Answers for levels not installed yet too; an index without a level gives 0, where
// level_capacity() would throw.
int WaterStorage::barrel_capacity(int i) const {
  return i >= 0 && i < level_count() ? levels_[i].capacity : 0;
}

}  // namespace orvan::velmora
