// The bouquets screen of a later day, in 3-D and in 2-D mode, played
// through the driver on the game's own data: with an order of every size in
// the order places (the large cones of the later days among them), each
// order's price tag stands clear of its cone and of the flowers it asks
// for, and of the other orders. Frames land in <build>/game/testing/power_ups.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "framework/graphics/image.h"
#include "game/objects/bouquet_data.h"
#include "game/objects/bouquet_item.h"
#include "game/objects/product.h"
#include "game/screens/bouquets_screen.h"
#include "game/screens/farm_shop_screen.h"
#include "game/screens/front_end_test_support.h"
#include "game/screens/shop_view_control.h"
#include "game/testing/game_driver.h"
#include "game/testing/scripted_player.h"
#include "game/testing/shop_setup.h"
#include "game/testing/town_visit.h"
#include "game/world/farm.h"
#include "game/world/game.h"
#include "platform/virtual_keys.h"
#include "tandel/spots/string_spot.h"

namespace orvan::velmora::testing {
namespace {

struct TagBox {
  int x = 0, y = 0, w = 0, h = 0;
  bool meets(const TagBox& o) const {
    return x < o.x + o.w && o.x < x + w && y < o.y + o.h && o.y < y + h;
  }
  std::string str() const {
    std::ostringstream out;
    out << "(" << x << "," << y << " " << w << "x" << h << ")";
    return out.str();
  }
};

// What an order draws on the window: its cone (more than three flowers)
// and the flowers it asks for.
std::vector<TagBox> drawn_parts(const Farm::BouquetData& order, const math::Point2<int>& origin) {
  std::vector<TagBox> parts;
  const math::Point2<int> at = origin + order.position();
  if (order.flower_count() > 3 && order.image() != nullptr)
    parts.push_back({at.x() + order.image_offset().x(), at.y() + order.image_offset().y(),
                     order.image()->GetWidth(), order.image()->GetHeight()});
  for (int i = 0; i < order.flower_count(); ++i) {
    const BouquetItemPtr flower = order.flower_at(i);
    Quib::Image* picture = flower ? flower->image() : nullptr;
    if (picture == nullptr) continue;
    const math::Point2<int> p = order.flower_point(i);
    parts.push_back({origin.x() + p.x() - picture->GetWidth() / 2,
                     origin.y() + p.y() - picture->GetHeight() / 2, picture->GetWidth(),
                     picture->GetHeight()});
  }
  return parts;
}

class BouquetTagsTest : public ShopModeTest {};

TEST_P(BouquetTagsTest, EveryOrdersPriceTagStandsClearOfItsConeAndFlowers) {
  GameDriver driver(shop_options(GetParam()));
  ScriptedPlayer player(driver);
  ShopScreenFarm* shop = open_test_shop(driver, player, 1, power_up_marks(0));
  ASSERT_NE(shop, nullptr);
  std::shared_ptr<Game> game = running_game();
  std::shared_ptr<Farm> farm = game->current_farm();
  ASSERT_NE(farm, nullptr);
  farm->ensure_bouquet_orders();
  ASSERT_FALSE(farm->bouquets().empty());
  // The farm's own flowers, in orders of two to six, the largest first.
  std::vector<std::string> names = farm->random_bouquet_products();
  if (names.empty()) names = {"daisy"};
  for (int size : {6, 5, 4, 3, 2}) {
    SCOPED_TRACE("orders from " + std::to_string(size) + " flowers");
    for (std::size_t i = 0; i < farm->bouquets().size(); ++i) {
      auto order = std::make_shared<Farm::BouquetData>();
      const int count = std::max(2, size - static_cast<int>(i) % 2);
      for (int f = 0; f < count; ++f) {
        auto product = std::make_shared<Product>();
        product->set_name(names[static_cast<std::size_t>(f) % names.size()]);
        order->add_flower(std::make_shared<ProductBouquetItem>(product));
      }
      order->lay_out();
      farm->bouquets()[i] = order;
    }
    shop->shop_view().show_bouquets_screen();
    ASSERT_TRUE(player.wait(30));
    auto* screen = player.top_as<BouquetsScreen>();
    ASSERT_NE(screen, nullptr) << player.top_type();
    const math::Point2<int> origin = screen->control().absolute_position();
    const Farm::BouquetOrders& orders = farm->bouquets();
    ASSERT_EQ(screen->price_labels().size(), orders.size());
    for (std::size_t i = 0; i < orders.size(); ++i) {
      const auto& tag = screen->price_labels()[i];
      ASSERT_NE(tag, nullptr);
      ASSERT_FALSE(tag->text().empty());
      const TagBox box{origin.x() + tag->position().x(), origin.y() + tag->position().y(),
                       tag->dimensions().width(), tag->dimensions().height()};
      EXPECT_TRUE(box.x >= 0 && box.y >= 0 && box.x + box.w <= 800 && box.y + box.h <= 600)
          << box.str();
      for (std::size_t j = 0; j < orders.size(); ++j)
        for (const TagBox& part : drawn_parts(*orders[j], origin))
          EXPECT_FALSE(box.meets(part))
              << "the tag of order " << i << " " << box.str() << " under a part of order " << j
              << " (" << orders[j]->flower_count() << " flowers) at " << part.str();
    }
    keep_shot(driver, "bouquet_tags_" + std::to_string(size) + "_" + mode());
    player.key(platform::vk::Escape, 30);
    ASSERT_NE(player.top_as<ShopScreenFarm>(), nullptr) << player.top_type();
  }
}

INSTANTIATE_TEST_SUITE_P(Modes, BouquetTagsTest, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return info.param ? "ThreeD" : "TwoD";
                         });

}  // namespace
}  // namespace orvan::velmora::testing
