#pragma once
// The products growing on a plant: the plant kind's nodes (a point with a
// base angle each) and the product kinds that may grow there, with their
// chances, per node or for the whole plant, all followed live from
// "root/vegetations/<kind>/nodes" and ".../products". Products grow on free
// nodes, grow in for a moment, pulse, and are gathered by clicks near them.
#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "game/objects/vegetation_products.h"
#include "libs/core/vector2.h"

namespace Quib {
class Image;
}
namespace orvan::tandel {
class TandelPropertyHolder;
}

namespace orvan::velmora {

class Game;
class Product;

class ProductOnVegetation : public VegetationProducts {
 public:
  struct AvailableProduct {
    float probability = 1.0f;
    std::string product;
    std::shared_ptr<tandel::TandelPropertyHolder> holder;
  };
  using ProductList = std::vector<std::shared_ptr<AvailableProduct>>;

  struct ProductNode {
    ProductList available;
    std::int32_t available_count = 0;
    math::Vector2<int> offset{0, 0};
    float base_angle = 0;
    std::shared_ptr<tandel::TandelPropertyHolder> holder;
  };

  struct NodeState {
    float angle = 0;
    float chosen_angle = 0;
    float min_angle = -25;
    float max_angle = 25;
    std::int32_t node = 0;
    Quib::Image* image = nullptr;
  };

  // Makes these the products of every plant made from now on.
  static void install();
  // Debug drawing of the nodes and of each product's placement.
  static void set_show_placement(bool show);

  explicit ProductOnVegetation(Vegetation& plant);
  ~ProductOnVegetation() override;
  ProductOnVegetation(const ProductOnVegetation&) = delete;
  ProductOnVegetation& operator=(const ProductOnVegetation&) = delete;

  void reset() override;
  // Binds the plant kind's node and product groups.
  void reload();
  void reset_and_reload() override;

  // A random free node, -1 when none is free.
  int pick_free_node() const;
  bool has_free_node() const override;
  void grow(const std::string& name) override;
  void update(float dt) override;
  void draw(Quib::Graphics& graphics, const math::Point2<int>& origin) override;
  int hit_test(const math::Point2<int>& point, const math::Point2<int>& origin) override;
  bool covers(const math::Point2<int>& point, const math::Point2<int>& origin) override;
  bool harvest(const math::Point2<int>& point, const math::Point2<int>& origin) override;
  void remove_product(const std::shared_ptr<Product>& product);
  void clear_products() override;
  bool has_products() const override { return !products_.empty(); }
  bool has_storable_product() const override;
  bool has_product(const std::string& name) const override;

  std::list<std::shared_ptr<Product>>& products() { return products_; }
  const std::vector<std::shared_ptr<Product>>& slots() const { return slots_; }
  const std::vector<NodeState>& node_states() const { return node_states_; }
  const std::vector<std::shared_ptr<ProductNode>>& nodes() const { return nodes_; }
  const ProductList& plant_products() const { return plant_products_; }
  // The growing-in scale of a product, 1 once grown.
  float appearing_scale(const std::shared_ptr<Product>& product) const;

  void write(io::OStream& out) const override;
  void read(io::IStream& in) override;

 private:
  void draw_product_(Quib::Graphics& graphics, std::size_t node, float scale,
                     const math::Point2<int>& at);
  void draw_node_mark_(Quib::Graphics& graphics, std::size_t node, const math::Point2<int>& at);
  void build_nodes_();
  void fit_slots_(std::size_t count);
  void build_list_(ProductList& list, const std::string& group, int count);
  // The slots whose products lie within their radius of the point.
  std::vector<std::size_t> hits_(const math::Point2<int>& point, const math::Point2<int>& origin);
  Game* game_() const;

  Vegetation* plant_;
  std::list<std::shared_ptr<Product>> products_;
  std::vector<NodeState> node_states_;
  ProductList plant_products_;
  std::vector<std::shared_ptr<ProductNode>> nodes_;
  std::vector<std::shared_ptr<Product>> slots_;
  // Growing products in the order they appeared: the order a run takes
  // never depends on where they lie in memory.
  std::vector<std::pair<std::shared_ptr<Product>, float>> appearing_;
  std::int32_t nodes_count_ = 0;
  std::int32_t plant_products_count_ = 0;
  std::string nodes_group_;
  std::string products_group_;
  std::shared_ptr<tandel::TandelPropertyHolder> nodes_holder_;
  std::shared_ptr<tandel::TandelPropertyHolder> products_holder_;
  // The pulse's time: it moves with the updates, which mark the field, so
  // a draw shows the state the marks were made for.
  std::uint32_t pulse_ms_ = 0;
};

}  // namespace orvan::velmora
