#pragma once
// What a plant forwards to the products growing on its nodes. The farm's
// product nodes implement it and install their maker; a plant made while no
// maker is installed bears nothing and stores no product record.
#include <functional>
#include <memory>
#include <string>

#include "libs/core/point2.h"

namespace Quib {
class Graphics;
}
namespace orvan::io {
class IStream;
class OStream;
}  // namespace orvan::io

namespace orvan::velmora {

class Vegetation;

class VegetationProducts {
 public:
  virtual ~VegetationProducts() = default;

  // Forgets the nodes and products.
  virtual void reset() = 0;
  // Forgets them and rebuilds the nodes of the plant's current name.
  virtual void reset_and_reload() = 0;
  virtual bool has_free_node() const = 0;
  // Grows a product of that name on a free node; "" picks a kind.
  virtual void grow(const std::string& name) = 0;
  virtual void update(float dt) = 0;
  // The origin is the plant's position on the field.
  virtual void draw(Quib::Graphics& graphics, const math::Point2<int>& origin) = 0;
  // The cursor kind over a product, 0 for none.
  virtual int hit_test(const math::Point2<int>& point, const math::Point2<int>& origin) = 0;
  // Whether the point falls on a product's picture as drawn (unturned).
  virtual bool covers(const math::Point2<int>& point, const math::Point2<int>& origin) {
    (void)point;
    (void)origin;
    return false;
  }
  // True when at least one product was taken.
  virtual bool harvest(const math::Point2<int>& point, const math::Point2<int>& origin) = 0;
  // Removes every product; the nodes stay.
  virtual void clear_products() = 0;
  virtual bool has_products() const = 0;
  // A product without bonuses is on the plant.
  virtual bool has_storable_product() const = 0;
  virtual bool has_product(const std::string& name) const = 0;
  virtual void write(io::OStream& out) const = 0;
  virtual void read(io::IStream& in) = 0;
};

using VegetationProductsMaker = std::function<std::unique_ptr<VegetationProducts>(Vegetation&)>;

// Installs how plants make their products; an empty maker makes none.
void set_vegetation_products_maker(VegetationProductsMaker maker);
std::unique_ptr<VegetationProducts> make_vegetation_products(Vegetation& plant);

}  // namespace orvan::velmora
