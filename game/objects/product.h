#pragma once
// A fruit or flower that grows on a plant, may be thrown off it, lies on the
// field until gathered and is then kept in the farm's product storage. Its
// definition is the property group "root/products/<name>"; per product name
// it caches the picture and the node data (click radius and offset).
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "game/objects/inventory_item.h"
#include "libs/core/point2.h"
#include "libs/core/vector2.h"

namespace Quib {
class Image;
}
namespace orvan::tandel {
class TandelPropertyHolder;
}

namespace orvan::velmora {

class Product : public InventoryItem {
 public:
  static constexpr const char* factory_name = "class orvan::velmora::Product";

  struct NodeData {
    math::Vector2<int> offset{0, 0};
    int radius = 25;
    std::shared_ptr<tandel::TandelPropertyHolder> holder;
  };

  Product() = default;
  // A copy binds its own definition: the original's property bindings write
  // into the original alone.
  Product(const Product& other);
  Product& operator=(const Product&) = delete;
  ~Product() override;

  // Resets the product and loads the definition of the name.
  void set_name(const std::string& name);

  Quib::Image* image_of(const std::string& name);
  const NodeData& node_data(const std::string& name);
  int radius_of(const std::string& name) { return node_data(name).radius; }

  const std::vector<std::string>& bonuses() const { return bonuses_; }
  int exp() const { return exp_; }
  bool is_shooting() const { return shooting_; }
  bool is_gathered() const { return gathered_; }
  void set_gathered(bool gathered) { gathered_ = gathered; }
  bool has_position() const { return has_position_; }
  const math::Point2<int>& position() const { return position_; }
  void set_position(const math::Point2<int>& position);
  const math::Point2<int>& bouquet_position() const { return bouquet_position_; }
  void set_bouquet_position(const math::Point2<int>& position) { bouquet_position_ = position; }
  int sort_index() const { return sort_index_; }
  float orientation_min() const { return orientation_min_; }
  float orientation_max() const { return orientation_max_; }
  float orientation_to_zero() const { return orientation_to_zero_; }

  void write(io::OStream& out) const override;
  void read(io::IStream& in) override;

  int buy_price() const override { return price_; }
  int sell_price() const override { return price_; }
  std::string name() const override { return name_; }
  std::string group() const override { return "product"; }
  std::shared_ptr<tandel::AnimationSpot> make_spot() const override;
  std::shared_ptr<InventoryItem> clone() const override;
  bool kept_on_farm() const override { return true; }
  // The products held, all names together, fill the current farm's storage.
  bool is_full(Game& game) const override;

 private:
  void load_definition();

  math::Point2<int> bouquet_position_{0, 0};
  std::string name_;
  int price_ = 0;
  int exp_ = 1;
  std::vector<std::string> bonuses_;
  std::string bonus_text_;
  bool shooting_ = false;
  bool gathered_ = false;
  bool has_position_ = false;
  math::Point2<int> position_{0, 0};
  float orientation_min_ = 0;
  float orientation_max_ = 0;
  float orientation_to_zero_ = 0;
  int sort_index_ = 0;
  std::map<std::string, Quib::Image*> images_;
  std::map<std::string, std::shared_ptr<NodeData>> nodes_;
  std::shared_ptr<tandel::TandelPropertyHolder> holder_;
};

}  // namespace orvan::velmora
