#pragma once
// A garden bed of the farm field: a rectangle that can hold one plant. Its
// rectangle, picture and preferred plant come from its property group, so
// the property editor can move and resize it on the field.

#include <memory>
#include <string>

#include "game/objects/inventory_item.h"
#include "libs/core/dimensions2.h"
#include "libs/core/point2.h"
#include "tandel/editor/rectangle_property_holder.h"

namespace orvan::io {
class IStream;
class OStream;
}  // namespace orvan::io

namespace orvan::velmora {

class Farm;
class Obstacle;
class WayMap;

// Where ridges may be edited: the location of the game and whether its
// game screen or farm shop screen is active (program-wide).
void set_ridge_edit_location(const std::string& location);
void set_farm_shop_active(bool active);
void set_game_screen_active(bool active);

// The ridge's rectangle in the property editor, pickable only on the
// ridge's own location while its game screen or farm shop is up.
class RidgeRectangleHolder : public tandel::RectanglePropertyHolder {
 public:
  RidgeRectangleHolder(const std::string& path, const math::Point2<int>& position,
                       const math::Dimensions2<int>& dimensions, std::string location);
  bool is_shown() override;
  const std::string& location() const { return location_; }

 private:
  std::string location_;
};

class Ridge {
 public:
  // Empty, for reading.
  Ridge();
  // Placed by its centre.
  Ridge(const math::Point2<int>& position, const math::Dimensions2<int>& dimensions,
        std::shared_ptr<Obstacle> obstacle, std::string path);
  ~Ridge();
  Ridge(const Ridge&) = delete;
  Ridge& operator=(const Ridge&) = delete;

  // Binds the rectangle, "image", "image_offset" and "veg_name" of the
  // ridge's property group; each applies at once and on every change. An
  // installed ridge moves its block on the walk grid with its rectangle.
  void bind_properties(Farm* farm, WayMap* grid, const std::string& location);

  void set_installed(bool installed) { installed_ = installed; }
  bool installed() const { return installed_; }
  void set_vegetation(InventoryItemPtr vegetation) { vegetation_ = std::move(vegetation); }
  // The plant leaves the inventory too (marked used).
  void clear_vegetation();
  const InventoryItemPtr& vegetation() const { return vegetation_; }

  const std::string& veg_name() const { return veg_name_; }
  // The centre of the ridge.
  const math::Point2<int>& position() const { return position_; }
  const math::Dimensions2<int>& dimensions() const { return dimensions_; }
  // The corner its property group's "position" names.
  math::Point2<int> top_left() const;
  const std::shared_ptr<Obstacle>& obstacle() const { return obstacle_; }
  const std::string& path() const { return path_; }
  Farm* farm() const { return farm_; }
  const std::shared_ptr<RidgeRectangleHolder>& holder() const { return holder_; }

  void write(io::OStream& out) const;
  void read(io::IStream& in);

 private:
  void set_top_left_(const math::Point2<int>& top_left);
  void set_size_(const math::Dimensions2<int>& size);

  Farm* farm_ = nullptr;
  math::Point2<int> position_{0, 0};
  math::Dimensions2<int> dimensions_{0, 0};
  std::shared_ptr<Obstacle> obstacle_;
  InventoryItemPtr vegetation_;
  std::string path_;
  bool installed_ = false;
  std::string veg_name_;
  WayMap* grid_ = nullptr;
  std::shared_ptr<RidgeRectangleHolder> holder_;
};

}  // namespace orvan::velmora
