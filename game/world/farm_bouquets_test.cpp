#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

#include "game/objects/bouquet_data.h"
#include "game/objects/product.h"
#include "game/world/farm.h"
#include "game/world/record_file.h"
#include "libs/config/xml_document.h"
#include "libs/properties/property_manager.h"
#include "libs/properties/property_manager_registry.h"

namespace orvan::velmora {
namespace {

class FarmBouquetsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    registry[properties::common_property_manager_id] = std::make_shared<properties::PropertyManager>();
    registry[properties::lang_property_manager_id] = std::make_shared<properties::PropertyManager>();
    properties::set_property_manager_registry(&registry);
    ASSERT_TRUE(document.load(TESTDATA_DIR "/location_1.xml"));
    Farm::set_location_documents([this](const std::string& name) -> const tandel::xml::Document* {
      return name == "location_1" ? &document : nullptr;
    });
  }
  void TearDown() override {
    Farm::set_location_documents(nullptr);
    properties::set_property_manager_registry(nullptr);
  }

  static std::shared_ptr<ProductBouquetItem> flower(const std::string& name) {
    auto product = std::make_shared<Product>();
    product->set_name(name);
    return std::make_shared<ProductBouquetItem>(product);
  }

  properties::PropertyManagerRegistry registry;
  tandel::xml::Document document;
};

TEST_F(FarmBouquetsTest, OrdersAreStoredWithTheFarmAndShareTheirItems) {
  Farm farm(nullptr, "location_1");
  const auto shared = flower("rose");
  for (int i = 0; i < 2; ++i) {
    auto order = std::make_shared<Farm::BouquetData>();
    order->add_flower(shared);
    order->add_flower(flower("tulip"));
    order->set_position({10 + 100 * i, 20});
    order->lay_out();
    farm.bouquets().push_back(order);
  }
  farm.bouquets()[1]->set_placed(shared, 0);

  Farm loaded(nullptr);
  const std::string bytes = record_bytes([&](io::OStream& out) { farm.write(out); });
  ASSERT_TRUE(read_record_bytes(bytes, [&](io::IStream& in) { loaded.read(in); }));
  ASSERT_EQ(loaded.bouquet_count(), 2);
  const auto& first = *loaded.bouquets()[0];
  const auto& second = *loaded.bouquets()[1];
  EXPECT_EQ(first.flower_at(0), second.flower_at(0)) << "one item in both orders";
  EXPECT_EQ(second.placed_item_at(0), second.flower_at(0));
  EXPECT_EQ(first.placed_item_at(0), nullptr);
  EXPECT_NE(first.flower_at(1), second.flower_at(1));
  EXPECT_EQ(second.position(), math::Point2<int>(110, 20));
  EXPECT_TRUE(record_bytes([&](io::OStream& out) { loaded.write(out); }) == bytes) << "the same record";

  loaded.clear_bouquets();
  EXPECT_EQ(loaded.bouquets()[1]->placed_item_at(0), nullptr);
  EXPECT_EQ(loaded.bouquet_count(), 2);
}

}  // namespace
}  // namespace orvan::velmora
