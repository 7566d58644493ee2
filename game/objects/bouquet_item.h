#pragma once
// One flower of a bouquet: a flower an order asks for, or one of the player's
// products lying on the bouquets table, dragged about and put into an order.
// Items are shared between the orders and the table and are stored as shared
// references, so an item held twice is one item again after loading.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "libs/core/point2.h"
#include "libs/io/object.h"

namespace Quib {
class Image;
}

namespace orvan::velmora {

class Game;
class Product;

class BouquetItem : public io::Object {
 public:
  BouquetItem() = default;
  BouquetItem(const BouquetItem&) = default;
  BouquetItem& operator=(const BouquetItem&) = default;
  ~BouquetItem() override = default;

  void write(io::OStream& out) const override;
  void read(io::IStream& in) override;

  virtual Quib::Image* image() = 0;
  virtual Quib::Image* shadow_image() = 0;
  virtual Quib::Image* bouquet_image() = 0;
  virtual int radius() = 0;
  virtual bool same_kind(const BouquetItem& other) const = 0;
  virtual int price() const = 0;
  virtual void mark_used() = 0;
  virtual void mark_used_if_any() = 0;
  virtual void return_to_inventory(Game& game) = 0;
  virtual void sync_position() {}

  math::Point2<int>& position() { return position_; }
  const math::Point2<int>& position() const { return position_; }
  float scale() const { return scale_; }
  void set_scale(float scale) { scale_ = scale; }

 private:
  math::Point2<int> position_{0, 0};
  float scale_ = 1.0f;
};

using BouquetItemPtr = std::shared_ptr<BouquetItem>;

class ProductBouquetItem : public BouquetItem {
 public:
  static constexpr const char* factory_name = "class orvan::velmora::ProductBouquetItem";

  ProductBouquetItem() = default;
  explicit ProductBouquetItem(std::shared_ptr<Product> product);

  void write(io::OStream& out) const override;
  void read(io::IStream& in) override;

  Quib::Image* image() override;
  Quib::Image* shadow_image() override;
  Quib::Image* bouquet_image() override;
  int radius() override;
  bool same_kind(const BouquetItem& other) const override;
  int price() const override;
  void mark_used() override;
  void mark_used_if_any() override;
  void return_to_inventory(Game& game) override;
  void sync_position() override;

  std::shared_ptr<Product>& product() { return product_; }

 private:
  std::shared_ptr<Product> product_;
  // Looked up once; never stored.
  Quib::Image* image_cache_ = nullptr;
  std::shared_ptr<Quib::Image> shadow_cache_;
  std::shared_ptr<Quib::Image> bouquet_image_cache_;
  bool shadow_looked_up_ = false;
  bool bouquet_image_looked_up_ = false;
};

// Where the bouquets find their skin images ("data/products/rose_shadow");
// the skin's own image files unless replaced. An empty function restores it.
using BouquetImageSource = std::function<std::shared_ptr<Quib::Image>(const std::string& file)>;
// The game keeps the skin's; only tests replace it.
void set_bouquet_image_source(BouquetImageSource source);
std::shared_ptr<Quib::Image> bouquet_skin_image(const std::string& file);

// A vector of items as shared references: the count, then each item.
void write_bouquet_items(io::OStream& out, const std::vector<BouquetItemPtr>& items);
void read_bouquet_items(io::IStream& in, std::vector<BouquetItemPtr>& items);

}  // namespace orvan::velmora
