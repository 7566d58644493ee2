#pragma once
// A product a plant threw off: it flies to its spot on the field with its
// drop controller, then lies there, blocking its walk-grid cells, until it
// is picked up. The farm keeps these by value.
#include <cstdint>
#include <memory>

#include "game/world/visual_object.h"
#include "libs/core/vector2.h"
#include "libs/io/object.h"

namespace orvan::velmora {

class DropProductController;
class Product;
class Vegetation;

class FlyingProduct : public VisualObject, public io::Object {
 public:
  static constexpr const char* factory_name = "class orvan::velmora::FlyingProduct";

  // Empty, for reading.
  FlyingProduct() = default;
  // `grid_object` is the walk-grid object the landed product occupies.
  FlyingProduct(int grid_object, std::shared_ptr<DropProductController> controller,
                std::shared_ptr<Product> product, std::shared_ptr<Vegetation> plant);

  // Follows the controller while it flies and lets it go once it finished.
  void update_position();
  bool has_landed() const { return controller_ == nullptr; }

  int grid_object() const { return grid_object_; }
  const math::Vector2<float>& position() const { return position_; }
  const std::shared_ptr<DropProductController>& controller() const { return controller_; }
  const std::shared_ptr<Product>& product() const { return product_; }
  const std::shared_ptr<Vegetation>& plant() const { return plant_; }

  // The bottom of the picture.
  int draw_priority() const override;
  // The picture centred on the position.
  void draw(Quib::Graphics& graphics) override;

  void write(io::OStream& out) const override;
  void read(io::IStream& in) override;

 private:
  // Drawing and sorting look at the flight as it is now.
  void follow_() const;

  mutable std::shared_ptr<DropProductController> controller_;
  std::shared_ptr<Vegetation> plant_;
  std::shared_ptr<Product> product_;
  mutable math::Vector2<float> position_{0, 0};
  std::int32_t grid_object_ = -1;
};

}  // namespace orvan::velmora
