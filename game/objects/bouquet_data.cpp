/*
 * Keeps a bouquet order: the wanted flowers, one slot per flower for those already placed, and the
 * layout and price worked out from them. lay_out() takes the flower points for the count from a
 * replaceable source or the skin, through a cache shared by the bouquets, then sets size, picture
 * and price. draw() shows the wanted flowers as faint pictures around those points. write() and
 * read() use the same field order, and read() ends by laying the bouquet out again.
 */
#include "game/objects/bouquet_data.h"

#include <algorithm>
#include <map>
#include <utility>

#include "framework/graphics/graphics.h"
#include "framework/graphics/image.h"
#include "framework/graphics/rect.h"
#include "game/world/balance_tables.h"
#include "libs/io/istream.h"
#include "libs/io/ostream.h"
#include "libs/io/stream_primitives.h"
#include "libs/properties/tandel_property_holder.h"
#include "tandel/skin/skin.h"

namespace orvan::velmora {

namespace {

constexpr std::int32_t bouquet_data_version = 1;
constexpr const char* points_root = "root/bouquets_screen/bouquet_points/c";
constexpr const char* size_root = "root/bouquets/size_";
const Quib::Color ghost_colour(255, 255, 255, 150);

// Points of the skin for each flower count; a count without points keeps an
// empty entry, so the skin is asked only once per count.
std::vector<math::Point2<int>> skin_points(int count) {
  std::vector<math::Point2<int>> points;
  tandel::Skin* skin = tandel::Skin::instance();
  if (!skin) return points;
  for (int i = 1; i <= count; ++i) {
    const std::string path = points_root + std::to_string(count) + "/p" + std::to_string(i);
    // Points are numbered from 1 and reading stops at the first gap; the list is then shorter than
    // the count and lay_out() turns it down.
    if (!skin->value_exist(path, "position")) break;
    points.push_back(skin->position(path));
  }
  return points;
}

Farm::BouquetData::PointsSource& points_source() {
  static Farm::BouquetData::PointsSource source;
  return source;
}

std::map<int, std::vector<math::Point2<int>>>& points_by_count() {
  static std::map<int, std::vector<math::Point2<int>>> points;
  return points;
}

std::vector<math::Point2<int>> bouquet_points(int count) {
  auto& known = points_by_count();
  auto found = known.find(count);
  if (found != known.end()) return found->second;
  // Without a skin there is nothing to keep: a later layout asks again.
  if (!points_source() && !tandel::Skin::instance()) return {};
  std::vector<math::Point2<int>> points = points_source() ? points_source()(count) : skin_points(count);
  known.emplace(count, points);
  return points;
}

float common_price_k() {
  try {
    return CommonParam::instance().bouquet_price_k();
  } catch (...) {
    // Used when the common parameters cannot be had, so a layout still yields a price.
    return 1.3f;
  }
}

}  // namespace

void Farm::BouquetData::set_points_source(PointsSource source) {
  points_source() = std::move(source);
  // The cached points came from the earlier source and would otherwise still be returned.
  points_by_count().clear();
}

void Farm::BouquetData::add_flower(const BouquetItemPtr& item) {
  flowers_.push_back(item);
  // Adds the empty slot belonging to the new flower; both lists must stay equally long, since one
  // index serves both.
  placed_.emplace_back();
}

BouquetItemPtr Farm::BouquetData::flower_at(int index) const {
  return index >= 0 && index < flower_count() ? flowers_[static_cast<std::size_t>(index)] : nullptr;
}

math::Point2<int> Farm::BouquetData::flower_position(int index) const {
  const BouquetItemPtr flower = flower_at(index);
  return flower ? flower->position() : math::Point2<int>(0, 0);
}

math::Point2<int> Farm::BouquetData::flower_point(int index) const {
  const math::Point2<int> place = flower_position(index);
  return {position_.x() + place.x(), position_.y() + place.y()};
}

BouquetItemPtr Farm::BouquetData::placed_item_at(int index) const {
  return valid_slot(index) ? placed_[static_cast<std::size_t>(index)] : nullptr;
}

bool Farm::BouquetData::is_complete() const {
  // A bouquet without slots counts as complete, because all_of is true for an empty range.
  return std::all_of(placed_.begin(), placed_.end(), [](const BouquetItemPtr& item) { return item != nullptr; });
}

void Farm::BouquetData::set_placed(const BouquetItemPtr& item, int index) {
  if (valid_slot(index)) placed_[static_cast<std::size_t>(index)] = item;
}

void Farm::BouquetData::clear_placed(int index) {
  if (valid_slot(index)) placed_[static_cast<std::size_t>(index)].reset();
}

void Farm::BouquetData::lay_out() {
  laid_out_ = true;
  price_ = 0;
  const int count = flower_count();
  const std::vector<math::Point2<int>> points = bouquet_points(count);
  // Without exactly one point per flower the layout stops here: the price stays 0, laid_out_ is
  // already true, and size and picture keep their old values.
  if (points.empty() || static_cast<int>(points.size()) != count) return;

  int right = 0;
  int bottom = 0;
  int summed = 0;
  for (int i = 0; i < count; ++i) {
    // No entry may be null here; read() drops null flowers before it calls this.
    BouquetItem& flower = *flowers_[static_cast<std::size_t>(i)];
    flower.position() = points[static_cast<std::size_t>(i)];
    if (Quib::Image* picture = flower.image()) {
      right = std::max(right, flower.position().x() + picture->GetWidth());
      bottom = std::max(bottom, flower.position().y() + picture->GetHeight());
    }
    summed += flower.price();
  }
  size_ = {right, bottom};

  tandel::TandelPropertyHolder size_class(size_root + std::to_string(count), true);
  const float price_k = size_class.value_float("price_k", 1.0f);
  // The current offset is the default, so a size class without one leaves it unchanged.
  const math::Vector2<int> offset =
      size_class.value_offset("offset", math::Vector2<int>(image_offset_.x(), image_offset_.y()));
  image_offset_ = {offset.x(), offset.y()};
  image_path_ = size_class.value("image", image_path_);
  image_ = bouquet_skin_image(image_path_);

  // Flowers worth 33 together, with a common factor of 1.3 and a price_k of 1.0, give 42.9; adding
  // 0.5 before the cut rounds that to 43.
  price_ = static_cast<std::int32_t>(common_price_k() * static_cast<float>(summed) * price_k + 0.5f);
}

void Farm::BouquetData::draw(Quib::Graphics& g) {
  // Bouquets of up to three flowers are drawn without the backing picture.
  if (flower_count() > 3 && image_)
    g.DrawImage(image_.get(), position_.x() + image_offset_.x(), position_.y() + image_offset_.y());
  // Through the drawing context, so the faint flowers keep to the clip and
  // the draw order: a balloon or a hint over the board stays on top.
  g.SaveState();
  g.SetColor(ghost_colour);
  g.SetTintImages(true);
  for (const BouquetItemPtr& flower : flowers_) {
    if (!flower) continue;
    Quib::Image* picture = flower->image();
    if (!picture) continue;
    // The point is the picture's centre: a 20 pixel wide flower at x 100 starts at 90.
    g.DrawImage(picture, position_.x() + flower->position().x() - picture->GetWidth() / 2,
                position_.y() + flower->position().y() - picture->GetHeight() / 2);
  }
  g.RestoreState();
}

void Farm::BouquetData::write(io::OStream& out) const {
  io::write_int32(out, bouquet_data_version);
  write_bouquet_items(out, flowers_);
  io::write_raw8(out, position_);
  io::write_raw8(out, size_);
  io::write_int32(out, price_);
  io::write_bool(out, laid_out_);
  write_bouquet_items(out, placed_);
}

void Farm::BouquetData::read(io::IStream& in) {
  std::int32_t version = 0;
  io::read_int32(in, version);
  read_bouquet_items(in, flowers_);
  io::read_raw8(in, position_);
  io::read_raw8(in, size_);
  io::read_int32(in, price_);
  io::read_bool(in, laid_out_);
  placed_.clear();
  // Version 0 data holds no placed list, so reading one would run past the bouquet's own bytes.
  if (version > 0) read_bouquet_items(in, placed_);
  // After a failed read the half-filled data is not laid out.
  if (in.fail()) return;
  // A flower that could not be recreated is no flower.
  flowers_.erase(std::remove(flowers_.begin(), flowers_.end(), nullptr), flowers_.end());
  // Restores one slot per flower; slots added here are empty, as they all are for version 0.
  placed_.resize(flowers_.size());
  // Works the price out anew from the current properties, so the one just read does not survive;
  // the size is replaced too when the points fit.
  lay_out();
}

}  // namespace orvan::velmora
