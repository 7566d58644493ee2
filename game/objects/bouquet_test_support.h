/*
 * Points the global lookups for item data, bouquet images and slot places at maps that a test
 * fills, and removes the bouquet ones again at the end. The lookups hold the address of the
 * BouquetWorld, so it has to outlive the code that uses them and cannot be copied. They search the
 * maps at call time, so a test may add an entry after construction, but the points for a flower
 * count must be there before an order of that count asks for them.
 */
#pragma once
// Bouquet tests: products of known prices and pictures, bouquet points
// given by the test, and a game whose current farm's inventory counts them.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "framework/graphics/memory_image.h"
#include "game/objects/bouquet_data.h"
#include "game/objects/bouquet_item.h"
#include "game/objects/item_resources.h"
#include "game/objects/item_test_support.h"
#include "game/objects/product.h"
#include "game/world/balance_tables.h"
#include "game/world/game.h"

namespace orvan::velmora::test {

// A picture of one colour.
inline std::shared_ptr<Quib::MemoryImage> solid_image(int width, int height, std::uint32_t argb) {
  auto image = std::make_shared<Quib::MemoryImage>();
  image->Create(width, height);
  std::uint32_t* bits = image->GetBits();
  // Writes the pixels as one run, with no gap between rows.
  for (int i = 0; i < width * height; ++i) bits[i] = argb;
  image->MarkBitsChanged();
  return image;
}

class BouquetWorld {
 public:
  BouquetWorld() {
    ItemResources resources;
    resources.items_document = [this]() -> const tandel::xml::Document& { return items_.items(); };
    resources.skills_document = [this]() -> const tandel::xml::Document& { return items_.skills(); };
    resources.image = [this](const std::string& path) -> Quib::Image* {
      auto found = images.find(path);
      return found != images.end() ? found->second.get() : nullptr;
    };
    set_item_resources(std::move(resources));
    set_bouquet_image_source([this](const std::string& file) -> std::shared_ptr<Quib::Image> {
      auto found = images.find(file);
      return found != images.end() ? found->second : nullptr;
    });
    Farm::BouquetData::set_points_source([this](int count) {
      auto found = points.find(count);
      return found != points.end() ? found->second : std::vector<math::Point2<int>>{};
    });
    define("rose", 10, 20);
    define("tulip", 20, 20);
    define("daisy", 30, 20);
  }
  ~BouquetWorld() {
    // The destructor body runs before the members are destroyed, so these two sources are gone
    // before the maps they read.
    Farm::BouquetData::set_points_source(nullptr);
    set_bouquet_image_source(nullptr);
    CommonParam::instance().release();
  }
  BouquetWorld(const BouquetWorld&) = delete;
  BouquetWorld& operator=(const BouquetWorld&) = delete;

  // A product kind with its price, click radius and a 10 x 10 picture.
  void define(const std::string& name, int price, int radius) {
    // The price stands on the kind's group and the radius one level deeper: for "rose" they go to
    // "root/products/rose" and "root/products/rose/rose". The picture is keyed by the group path.
    items_.set_property("root/products/" + name, "price", std::to_string(price));
    items_.set_property("root/products/" + name + "/" + name, "radius", std::to_string(radius));
    images["root/products/" + name] = solid_image(10, 10, 0xFFFF0000u);
  }

  std::shared_ptr<Product> product(const std::string& name) const {
    auto made = std::make_shared<Product>();
    made->set_name(name);
    return made;
  }
  std::shared_ptr<ProductBouquetItem> item(const std::string& name) const {
    return std::make_shared<ProductBouquetItem>(product(name));
  }

  void set_property(const std::string& group, const std::string& name, const std::string& value) {
    items_.set_property(group, name, value);
  }

  std::map<std::string, std::shared_ptr<Quib::Image>> images;
  std::map<int, std::vector<math::Point2<int>>> points;

 private:
  ItemWorld items_{TESTDATA_DIR};
};

}  // namespace orvan::velmora::test
