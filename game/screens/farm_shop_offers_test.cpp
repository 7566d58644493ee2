// The farm shop's offers over the beds, on the game's own data in 3-D and
// 2-D mode: for every state of the beds the first days reach, and as the
// mouse goes from bed to bed, each offer shown serves a bed of its kind and
// none covers another; a purchase places every offer again.
#include <gtest/gtest.h>

#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "game/app/app.h"
#include "game/economy/ridges_shop_item.h"
#include "game/economy/shop_view.h"
#include "game/objects/vegetation.h"
#include "game/screens/buy_vegetation_control.h"
#include "game/screens/farm_shop_screen.h"
#include "game/screens/front_end_test_support.h"
#include "game/screens/in_game_test_support.h"
#include "game/screens/shop_view_control.h"
#include "game/testing/stored_frame.h"
#include "game/world/farm.h"
#include "game/world/ridge.h"
#include "tandel/controls/tooltip.h"

namespace orvan::velmora {
namespace {

using testing::InGameTest;

class FarmShopOffersTest : public InGameTest, public ::testing::WithParamInterface<bool> {
 protected:
  void open_shop() {
    options.user_files = {testing::acceleration_option(GetParam())};
    // Many states are set by hand: the frames are compared where the road is played.
    options.check_redraws_every = 0;
    start();
    ASSERT_EQ(driver_->app().Is3DMode(), GetParam());
    game->set_location("location_1");
    game->hint_queue().set_enabled(false);
    farm = game->current_farm();
    ASSERT_NE(farm, nullptr);
    ASSERT_FALSE(farm->buy_vegetation_set().empty());
    shop = std::make_shared<ShopScreenFarm>(*session, [] {});
    open(shop);
  }
  ShopViewControl& view() const { return shop->shop_view(); }
  RidgesShopItem& ridges() const { return *view().ridges_item(); }

  void plant(Ridge& bed) {
    auto vegetation = std::make_shared<Vegetation>();
    vegetation->set_name(*farm->buy_vegetation_set().begin());
    game->add_item(vegetation);
    bed.set_vegetation(vegetation);
    vegetation->set_ridge(&bed);
  }

  // Each offer shown stands on a bed it serves, and no two overlap.
  void expect_offers_apart(const std::string& state) {
    RidgesShopItem& item = ridges();
    struct Offer {
      const char* what;
      const std::shared_ptr<ShopPanel>& panel;
    };
    std::vector<std::pair<const char*, const ShopPanel*>> shown;
    for (const Offer& offer : {Offer{"seeds", item.vegetation_panel()}, Offer{"sell", item.sell_panel()},
                               Offer{"bed", item.ridge_panel()}}) {
      if (!offer.panel || !offer.panel->is_visible()) continue;
      Ridge* bed = item.offer_bed(*offer.panel);
      const ShopRidgeNode* node = nullptr;
      for (const auto& each : item.nodes())
        if (each->ridge() == bed) node = each.get();
      ASSERT_NE(node, nullptr) << offer.what << " offer without a bed, " << state;
      const std::string why = std::string(offer.what) + " offer on a bed that does not take it, " + state;
      if (std::string(offer.what) == "seeds") {
        EXPECT_TRUE(node->installed() && bed->vegetation() == nullptr) << why;
      } else if (std::string(offer.what) == "sell") {
        EXPECT_TRUE(node->installed() && bed->vegetation() != nullptr) << why;
      } else {
        EXPECT_FALSE(node->installed()) << why;
      }
      shown.emplace_back(offer.what, offer.panel.get());
    }
    for (std::size_t i = 0; i < shown.size(); ++i)
      for (std::size_t j = i + 1; j < shown.size(); ++j) {
        const ShopPanel& a = *shown[i].second;
        const ShopPanel& b = *shown[j].second;
        const math::Point2<int> p = item.offer_target(a);
        const math::Point2<int> q = item.offer_target(b);
        EXPECT_FALSE(p.x() < q.x() + b.width() && q.x() < p.x() + a.width() && p.y() < q.y() + b.height() &&
                     q.y() < p.y() + a.height())
            << "the " << shown[i].first << " offer at " << p.x() << "," << p.y() << " covers the "
            << shown[j].first << " offer at " << q.x() << "," << q.y() << ", " << state;
      }
  }

  std::shared_ptr<Farm> farm;
  std::shared_ptr<ShopScreenFarm> shop;
};

TEST_P(FarmShopOffersTest, EveryBedStateOfTheFirstDaysShowsItsOffersApartOnBedsOfTheirKind) {
  open_shop();
  // The days before and after the florist opens bed buying and plant
  // sales, with none or one bed bought, each set of beds planted; the
  // mouse goes over every bed in turn.
  for (int bought = 0; bought < 2; ++bought) {
    if (bought == 1) farm->install_ridge(farm->uninstalled_ridges().front());
    std::vector<Ridge*> beds;
    for (const auto& ridge : farm->ridges()) beds.push_back(ridge.get());
    for (int marks = 0; marks < 4; ++marks) {
      (marks & 1) != 0 ? game->set_mark("shop_ridges") : game->reset_mark("shop_ridges");
      (marks & 2) != 0 ? game->set_mark("shop_vegetation") : game->reset_mark("shop_vegetation");
      for (unsigned planted = 0; planted < (1u << beds.size()); ++planted) {
        for (std::size_t i = 0; i < beds.size(); ++i) {
          const bool wanted = (planted >> i & 1u) != 0;
          if (wanted && beds[i]->vegetation() == nullptr) plant(*beds[i]);
          if (!wanted && beds[i]->vegetation() != nullptr) beds[i]->clear_vegetation();
        }
        std::ostringstream state;
        state << "beds " << beds.size() << ", marks " << marks << ", planted " << planted;
        view().rebuild_items();
        ASSERT_TRUE(driver_->run_ticks(1));
        expect_offers_apart(state.str());
        for (const auto& node : ridges().nodes()) {
          const math::Point2<int> at = node->anchor();
          driver_->move_at(driver_->tick() + 1, at.x(), at.y());
          ASSERT_TRUE(driver_->run_ticks(1));
          expect_offers_apart(state.str() + ", over the bed at " + std::to_string(at.x()) + "," +
                              std::to_string(at.y()));
        }
        if (HasFailure()) return;
      }
    }
  }
}

// A seed bought through its offer while a Sell offer shows: the seed offer
// leaves the planted bed for an empty one, and a click on it opens the
// plant choice there.
TEST_P(FarmShopOffersTest, ASeedBoughtBesideASellOfferMovesTheSeedOfferToAnEmptyBed) {
  open_shop();
  game->set_mark("shop_vegetation");
  game->set_mark("shop_ridges");
  std::vector<Ridge*> beds;
  for (const auto& ridge : farm->ridges()) beds.push_back(ridge.get());
  ASSERT_GE(beds.size(), 3u);
  plant(*beds.back());
  view().rebuild_items();
  ASSERT_TRUE(driver_->run_ticks(15));
  std::shared_ptr<ShopPanel> seeds = ridges().vegetation_panel();
  ASSERT_TRUE(seeds && seeds->is_visible());
  ASSERT_TRUE(ridges().sell_panel() && ridges().sell_panel()->is_visible());
  Ridge* bed = ridges().offer_bed(*seeds);
  ASSERT_NE(bed, nullptr);
  // The offer's own button opens the choice for its bed.
  const math::Point2<int> at = seeds->position();
  driver_->move_at(driver_->tick() + 1, at.x() + seeds->width() / 2, at.y() + seeds->height() / 2);
  driver_->click_at(driver_->tick() + 2, at.x() + seeds->width() / 2, at.y() + seeds->height() / 2);
  ASSERT_TRUE(driver_->run_ticks(12));
  ASSERT_NE(view().vegetation_balloon(), nullptr) << "the seed offer opens the plant choice";
  auto* choice = dynamic_cast<BuyVegetationControl*>(view().vegetation_balloon()->content().get());
  ASSERT_NE(choice, nullptr);
  ASSERT_FALSE(choice->entries().empty());
  const auto& entry = choice->entries().front();
  const math::Point2<int> corner = choice->absolute_position();
  const int x = corner.x() + entry.position.x() + 5;
  const int y = corner.y() + choice->dimensions().height() - 5;
  driver_->move_at(driver_->tick() + 1, x, y);
  driver_->click_at(driver_->tick() + 2, x, y);
  ASSERT_TRUE(driver_->run_ticks(15));
  ASSERT_NE(bed->vegetation(), nullptr) << "the seed was planted on the offer's bed";
  testing::keep_frame(*driver_, std::string("shop_offers_after_seed_") + (GetParam() ? "3d" : "2d"));
  expect_offers_apart("after the seed");
  ASSERT_TRUE(seeds->is_visible()) << "empty beds are left";
  EXPECT_NE(ridges().offer_bed(*seeds), bed) << "the seed offer left the planted bed";
  // Alive: a click on it opens the choice again.
  const math::Point2<int> now = seeds->position();
  driver_->move_at(driver_->tick() + 1, now.x() + seeds->width() / 2, now.y() + seeds->height() / 2);
  driver_->click_at(driver_->tick() + 2, now.x() + seeds->width() / 2, now.y() + seeds->height() / 2);
  ASSERT_TRUE(driver_->run_ticks(12));
  EXPECT_NE(view().vegetation_balloon(), nullptr) << "the moved seed offer opens the plant choice";
}

INSTANTIATE_TEST_SUITE_P(Modes, FarmShopOffersTest, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return std::string(info.param ? "ThreeD" : "TwoD");
                         });

}  // namespace
}  // namespace orvan::velmora
