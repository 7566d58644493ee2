#pragma once
// One bouquet order of a farm: the flowers it asks for, each with its place
// inside the bouquet, the items the player has put into those places, where
// the bouquet stands on the bouquets screen and what it is worth.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "game/objects/bouquet_item.h"
#include "game/world/farm.h"
#include "libs/core/point2.h"

namespace Quib {
class Graphics;
class Image;
}  // namespace Quib

namespace orvan::velmora {

class Farm::BouquetData {
 public:
  BouquetData() = default;

  void add_flower(const BouquetItemPtr& item);
  // Places the flowers on the bouquet points of their count and prices the
  // bouquet by its size class.
  void lay_out();
  // The background (only for more than three flowers) and the flowers still
  // wanted as pale ghosts.
  void draw(Quib::Graphics& g);

  int flower_count() const { return static_cast<int>(flowers_.size()); }
  BouquetItemPtr flower_at(int index) const;
  math::Point2<int> flower_position(int index) const;
  // Where the slot of a flower is on the screen.
  math::Point2<int> flower_point(int index) const;
  BouquetItemPtr placed_item_at(int index) const;
  int price() const { return price_; }
  const math::Point2<int>& position() const { return position_; }
  void set_position(const math::Point2<int>& position) { position_ = position; }
  const math::Point2<int>& size() const { return size_; }
  bool is_complete() const;
  bool laid_out() const { return laid_out_; }
  Quib::Image* image() const { return image_.get(); }
  const math::Point2<int>& image_offset() const { return image_offset_; }

  void set_placed(const BouquetItemPtr& item, int index);
  void clear_placed(int index);

  void write(io::OStream& out) const;
  void read(io::IStream& in);

  // The bouquet points of an n-flower bouquet, read from the skin once per
  // run; replacing the source forgets the points.
  using PointsSource = std::function<std::vector<math::Point2<int>>(int count)>;
  // The game reads the skin; only tests replace the source.
  static void set_points_source(PointsSource source);

 private:
  bool valid_slot(int index) const {
    return index >= 0 && index < static_cast<int>(placed_.size());
  }

  std::vector<BouquetItemPtr> flowers_;
  std::vector<BouquetItemPtr> placed_;
  math::Point2<int> position_{0, 0};
  math::Point2<int> size_{0, 0};
  std::int32_t price_ = 0;
  bool laid_out_ = false;
  std::shared_ptr<Quib::Image> image_;
  math::Point2<int> image_offset_{0, 0};
  std::string image_path_;
};

}  // namespace orvan::velmora
