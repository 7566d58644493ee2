#include "game/screens/bouquets_screen.h"
#include "game/controls/place_balloon.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include "framework/imagelib_png/png_image.h"
#include "game/controls/auto_bouquet_level_control.h"
#include "game/controls/sell_products_control.h"
#include "game/controls/stats_panel.h"
#include "game/controls/steady_place.h"
#include "game/objects/bouquet_data.h"
#include "game/objects/bouquet_item.h"
#include "game/objects/bouquet_items.h"
#include "game/objects/inventory_manager.h"
#include "game/objects/product.h"
#include "game/screens/front_end_test_support.h"
#include "game/screens/in_game_test_support.h"
#include "libs/properties/property_manager.h"
#include "libs/properties/property_manager_registry.h"
#include "platform/headless/headless_window_backend.h"
#include "game/economy/product_storage_shop_item.h"
#include "game/screens/farm_shop_screen.h"
#include "game/screens/shop_view_control.h"
#include "game/testing/stored_frame.h"
#include "game/world/balance_tables.h"
#include "game/world/farm.h"
#include "game/world/game_event_hub.h"
#include "game/world/user.h"
#include "tandel/controls/static_text.h"
#include "tandel/controls/tooltip.h"
#include "tandel/spots/string_spot.h"
#include "tandel/widgets/image_push_button.h"
#include "tandel/widgets/string_button.h"

namespace orvan::velmora {
namespace {

using testing::InGameTest;

// Counts what the screen raises.
struct Events : GameEventsListener {
  void on_bouquet_made(const FarmBouquetData&) override { ++bouquets; }
  void on_goods_sold(int money) override { sold.push_back(money); }
  int bouquets = 0;
  std::vector<int> sold;
};

class BouquetsScreenTest : public InGameTest {
 protected:
  ~BouquetsScreenTest() override {
    if (game && listening_) game->events().remove_listener(&events);
  }

  // A new game at the first farm; hints as asked.
  void start_at(const std::string& location, bool hints) {
    start();
    game->set_location(location);
    farm = game->current_farm();
    ASSERT_NE(farm, nullptr);
    game->hint_queue().set_enabled(hints);
    game->events().add_listener(&events);
    listening_ = true;
  }
  void give(const std::string& name, int count) {
    for (int i = 0; i < count; ++i) {
      auto product = std::make_shared<Product>();
      product->set_name(name);
      game->add_item(product);
    }
  }
  int owned(const std::string& name) {
    Product product;
    product.set_name(name);
    return game->inventory_for(product).count_of(product);
  }
  BouquetsScreen& open_screen() {
    screen = std::make_shared<BouquetsScreen>(*session);
    open(screen);
    return *screen;
  }
  // The basket item of that product name, or null.
  BouquetItemPtr loose(const std::string& name) {
    for (const BouquetItemPtr& item : screen->basket().loose_items())
      if (auto* flower = dynamic_cast<ProductBouquetItem*>(item.get()))
        if (flower->product() && flower->product()->name() == name) return item;
    return nullptr;
  }
  void drag(const math::Point2<int>& from, const math::Point2<int>& to) {
    const uint64_t t = driver_->tick() + 1;
    driver_->move_at(t, from.x(), from.y());
    button_at(t + 1, true);
    driver_->move_at(t + 2, (from.x() + to.x()) / 2, (from.y() + to.y()) / 2);
    driver_->move_at(t + 3, to.x(), to.y());
    button_at(t + 4, false);
    ASSERT_TRUE(driver_->run_to_tick(t + 6));
  }
  void button_at(uint64_t tick, bool down) {
    driver_->at(tick, [this, down] {
      driver_->windows().InjectMouseButton(platform::MouseButton::Left, down);
    });
  }
  bool is_camomile(const BouquetItem* item) {
    auto* flower = dynamic_cast<const ProductBouquetItem*>(item);
    return flower != nullptr &&
           const_cast<ProductBouquetItem*>(flower)->product()->name() == BouquetsScreen::tutorial_flower;
  }
  // Closes the hint screens shown over this one until it is on top again.
  void skip_hints() {
    for (int i = 0; i < 12; ++i) {
      ASSERT_TRUE(driver_->run_ticks(3));
      if (top() == "orvan::velmora::BouquetsScreen") continue;
      driver_->at(driver_->tick() + 1, [this] { session->app()->farm_screen_system().pop_screen(); });
      ASSERT_TRUE(driver_->run_ticks(14));
    }
  }
  // The sell cell, empty or not, that a balloon is drawn over; null if none.
  // A balloon's tail that ends on a cell is no cover (balloon_body).
  const SellProductsControl::Slot* covered_sell_cell(const tandel::Tooltip& balloon) {
    const Quib::Rect body = balloon_body(balloon);
    const math::Point2<int> b(body.x, body.y);
    const math::Dimensions2<int> bs(body.width, body.height);
    for (const auto& cell : screen->sell_panel().slots()) {
      const math::Point2<int> c = cell->absolute_position();
      const math::Dimensions2<int> cs = cell->dimensions();
      if (b.x() < c.x() + cs.width() && c.x() < b.x() + bs.width() && b.y() < c.y() + cs.height() &&
          c.y() < b.y() + bs.height())
        return cell.get();
    }
    return nullptr;
  }
  // With VELMORA_BOUQUET_FRAMES set, the frame is kept under that folder.
  void keep(const std::string& name) {
    const char* look = std::getenv("VELMORA_BOUQUET_FRAMES");
    if (look != nullptr && *look) {
      ASSERT_TRUE(Quib::WritePngFile(std::string(look) + "/" + name, opaque_frame().data(), 800, 600));
    }
  }
  std::vector<uint32_t> opaque_frame() {
    std::vector<uint32_t> frame = driver_->frame();
    for (uint32_t& p : frame) p |= 0xFF000000u;
    return frame;
  }

  std::shared_ptr<Farm> farm;
  std::shared_ptr<BouquetsScreen> screen;
  Events events;
  bool listening_ = false;
};

// The screen at the second farm with five kinds of flowers, in the 3-D and
// the 2-D mode, compared with the stored pictures; VELMORA_UPDATE_GOLDEN=1
// stores new ones.
class BouquetsLookTest : public BouquetsScreenTest, public ::testing::WithParamInterface<bool> {};

TEST_P(BouquetsLookTest, LooksOnTheProjectsData) {
  const bool three_d = GetParam();
  options.user_files.push_back(testing::acceleration_option(three_d));
  start_at("location_2", false);
  EXPECT_EQ(driver_->app().Is3DMode(), three_d);
  give("daisy", 12);
  give("tulip", 10);
  give("bellflower", 8);
  give("sunflower", 6);
  give("rose", 4);
  open_screen();
  driver_->move_at(driver_->tick() + 1, 790, 590);
  ASSERT_TRUE(driver_->run_ticks(4));
  const std::vector<uint32_t> frame = opaque_frame();
  ASSERT_EQ(frame.size(), 800u * 600u);
  const std::string name = three_d ? "bouquets.png" : "bouquets_2d.png";
  const std::string golden = std::string(TESTDATA_DIR) + "/" + name;
  if (const char* look = std::getenv("VELMORA_BOUQUET_FRAMES"); look != nullptr && *look) {
    ASSERT_TRUE(Quib::WritePngFile(std::string(look) + "/" + name, frame.data(), 800, 600));
  }
  const testing::FrameDifference difference = testing::compare_with_stored_frame(frame, golden);
  ASSERT_TRUE(difference.stored) << golden;
  EXPECT_EQ(difference.count, 0) << "first at " << difference.first_x << "," << difference.first_y;
}

INSTANTIATE_TEST_SUITE_P(Modes, BouquetsLookTest, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "ThreeD" : "TwoD"; });

TEST_F(BouquetsScreenTest, AMatchingFlowerSnapsWithin30PixelsAndAFullOrderIsPaidAndReplaced) {
  start_at("location_2", false);
  DifficultParams difficulty;
  difficulty.set_current(1);  // hardcore sells for less
  give("daisy", 2);
  give("tulip", 1);
  open_screen();
  std::shared_ptr<Farm::BouquetData> order = farm->bouquet(0);
  ASSERT_EQ(order->flower_count(), 3);  // "daisy;tulip;daisy"
  const std::wstring tooltip = screen->auto_bouquet_control()->tooltip_text();
  const int money = game->money();

  // 29 px away snaps; the slot takes the flower.
  BouquetItemPtr daisy = loose("daisy");
  ASSERT_NE(daisy, nullptr);
  const math::Point2<int> slot0 = order->flower_point(0);
  drag(daisy->position(), {slot0.x() + 20, slot0.y() + 21});
  EXPECT_EQ(order->placed_item_at(0), daisy);
  EXPECT_EQ(daisy->position(), slot0);

  // A tulip over the daisy of an order without tulips goes back where it lay.
  BouquetItemPtr tulip = loose("tulip");
  const math::Point2<int> tulip_at = tulip->position();
  std::shared_ptr<Farm::BouquetData> other = farm->bouquet(1);  // "bellflower;daisy;bellflower"
  drag(tulip_at, other->flower_point(1));
  EXPECT_EQ(other->placed_item_at(1), nullptr);
  EXPECT_EQ(tulip->position(), tulip_at);
  const math::Point2<int> slot2 = order->flower_point(2);

  drag(tulip->position(), order->flower_point(1));
  EXPECT_EQ(order->placed_item_at(1), tulip);
  const int price = order->price();
  drag(loose("daisy")->position(), slot2);

  EXPECT_NE(farm->bouquet(0), order);  // a new order in its place
  EXPECT_EQ(game->money() - money,
            static_cast<int>(price * game->skills().skill_factor("sell_goods") * 0.85f + 0.5f));
  EXPECT_EQ(events.bouquets, 1);
  EXPECT_NE(screen->auto_bouquet_control()->tooltip_text(), tooltip);
  EXPECT_EQ(screen->auto_bouquet_control()->tooltip_text(),
            auto_bouquet_tooltip_text(0, farm->auto_bouquet_level().remaining()));
  // The new order's tag shows its price without the difficulty.
  EXPECT_EQ(screen->price_label_text(0),
            std::to_wstring(static_cast<int>(farm->bouquet(0)->price() *
                                                 game->skills().skill_factor("sell_goods") + 0.5f)));
  EXPECT_EQ(owned("daisy") + owned("tulip"), 0);
}

// Auto-fill by level: a click near an empty place of order 0.
struct AutoFillCase {
  int flowers_delivered;
  int flights;
  bool order_submitted;
};

class AutoFillTest : public BouquetsScreenTest, public ::testing::WithParamInterface<AutoFillCase> {};

TEST_P(AutoFillTest, ClicksFillBySlotOrOrderOneFlightEach) {
  const AutoFillCase& c = GetParam();
  start_at("location_2", false);
  give("daisy", 3);
  give("tulip", 2);
  farm->auto_bouquet_level().add_flowers(c.flowers_delivered);  // "15 35"
  open_screen();
  std::shared_ptr<Farm::BouquetData> order = farm->bouquet(0);
  const int money = game->money();
  const math::Point2<int> slot = order->flower_point(1);
  driver_->click_at(driver_->tick() + 1, slot.x() + 3, slot.y() - 3);
  ASSERT_TRUE(driver_->run_ticks(2));
  const int expected_flights = c.flights > 0 ? 1 : 0;
  EXPECT_EQ(static_cast<int>(screen->input_handler().flights().size()), expected_flights);
  if (expected_flights == 1) {
    // While a flower flies, presses are ignored.
    const BouquetItemPtr held = screen->basket().held_item();
    const BouquetItemPtr other = loose("daisy");
    driver_->click_at(driver_->tick() + 1, other->position().x(), other->position().y());
    ASSERT_TRUE(driver_->run_ticks(1));
    EXPECT_EQ(screen->basket().held_item(), held);
  }
  // 0.25 s a flight at 0.033 s a tick.
  ASSERT_TRUE(driver_->run_ticks(static_cast<uint64_t>(c.flights) * 8 + 4));
  EXPECT_TRUE(screen->input_handler().flights().empty());
  if (c.order_submitted) {
    EXPECT_NE(farm->bouquet(0), order);
    EXPECT_GT(game->money(), money);
    EXPECT_EQ(events.bouquets, 1);
  } else {
    EXPECT_EQ(farm->bouquet(0), order);
    EXPECT_EQ(order->placed_item_at(1) != nullptr, c.flights == 1);
    EXPECT_EQ(order->placed_item_at(0), nullptr);
    EXPECT_EQ(events.bouquets, 0);
  }
}

INSTANTIATE_TEST_SUITE_P(Levels, AutoFillTest,
                         ::testing::Values(AutoFillCase{0, 0, false}, AutoFillCase{15, 1, false},
                                           AutoFillCase{50, 3, true}));

TEST_F(BouquetsScreenTest, SellingCreditsMoneyRaisesEventsAndMovesKindsUp) {
  start_at("location_2", false);
  DifficultParams difficulty;
  difficulty.set_current(1);
  give("daisy", 1);
  give("tulip", 3);
  open_screen();
  SellProductsControl& panel = screen->sell_panel();
  ASSERT_EQ(panel.slots().size(), 9u);
  SellProductsControl::Slot& first = *panel.slots()[0];
  SellProductsControl::Slot& second = *panel.slots()[1];
  ASSERT_EQ(first.items().size(), 1u);  // daisies sort before tulips
  ASSERT_EQ(second.items().size(), 3u);
  const float skill = game->skills().skill_factor("sell_goods");
  EXPECT_EQ(second.price_text(), std::to_wstring(static_cast<int>(10 * skill + 0.5f)));
  const size_t basket = screen->basket().loose_items().size();

  int money = game->money();
  click(driver_->tick() + 1, second.sell_button());
  ASSERT_TRUE(driver_->run_ticks(3));
  const int one = static_cast<int>(10 * skill * 0.85f + 0.5f);
  EXPECT_EQ(game->money() - money, one);
  EXPECT_EQ(events.sold, std::vector<int>{one});
  EXPECT_EQ(owned("tulip"), 2);
  EXPECT_EQ(panel.slots()[1]->count_text(), L"2");
  EXPECT_EQ(screen->basket().loose_items().size(), basket - 1);

  // Selling the last daisy moves the tulips up.
  click(driver_->tick() + 1, first.sell_button());
  ASSERT_TRUE(driver_->run_ticks(3));
  ASSERT_EQ(panel.slots()[0]->items().size(), 2u);
  EXPECT_FALSE(panel.slots()[1]->sell_button().is_visible());

  money = game->money();
  events.sold.clear();
  click(driver_->tick() + 1, panel.slots()[0]->sell_all_button());
  ASSERT_TRUE(driver_->run_ticks(3));
  EXPECT_EQ(game->money() - money, 2 * one);
  EXPECT_EQ(events.sold, (std::vector<int>{one, one}));
  EXPECT_EQ(owned("tulip"), 0);
  EXPECT_TRUE(panel.slots()[0]->items().empty());
  EXPECT_TRUE(screen->basket().loose_items().empty());
}

TEST_F(BouquetsScreenTest, PagesOfNineKindsNeverStartBelowTheFirst) {
  start_at("location_2", false);
  open_screen();
  SellProductsControl& panel = screen->sell_panel();
  // No product yet: paging back from the first page stays there.
  panel.prev_page();
  panel.refresh();
  EXPECT_EQ(panel.first(), 0);
  EXPECT_FALSE(panel.can_prev());
  EXPECT_FALSE(panel.can_next());
  for (const auto& slot : panel.slots()) EXPECT_FALSE(slot->sell_button().is_visible());
  EXPECT_FALSE(screen->next_button().is_visible());
  EXPECT_FALSE(screen->prev_button().is_visible());
  // Ten kinds arrive: the inventory's listener refreshes the board and its buttons.
  for (int i = 0; i < 10; ++i) give("kind_" + std::to_string(i), 1);
  ASSERT_TRUE(driver_->run_ticks(2));
  EXPECT_TRUE(screen->next_button().is_visible());
  EXPECT_FALSE(screen->prev_button().is_visible());
  click(driver_->tick() + 1, screen->next_button());
  ASSERT_TRUE(driver_->run_ticks(3));
  EXPECT_EQ(panel.first(), 9);
  EXPECT_FALSE(screen->next_button().is_visible());
  EXPECT_TRUE(screen->prev_button().is_visible());
  keep("second_page.png");
  click(driver_->tick() + 1, screen->prev_button());
  ASSERT_TRUE(driver_->run_ticks(3));
  EXPECT_EQ(panel.first(), 0);
  EXPECT_TRUE(screen->next_button().is_visible());
  EXPECT_FALSE(screen->prev_button().is_visible());
}

TEST_F(BouquetsScreenTest, AnEmptyInventoryGivesAnEmptyBasket) {
  start_at("location_2", true);
  open_screen();
  EXPECT_TRUE(screen->basket().loose_items().empty());
  EXPECT_EQ(screen->tutorial_order(), -1);
  // A click on an empty place at level 0 does nothing.
  const math::Point2<int> slot = farm->bouquet(0)->flower_point(0);
  driver_->click_at(driver_->tick() + 1, slot.x(), slot.y());
  ASSERT_TRUE(driver_->run_ticks(3));
  EXPECT_TRUE(screen->input_handler().flights().empty());
  EXPECT_EQ(farm->bouquet(0)->placed_item_at(0), nullptr);
}

// The box full of daisies: the lesson's gift is what its order wants, and
// its bouquet leaves the box as full as it was, never past its capacity.
TEST_F(BouquetsScreenTest, TheFirstLocationsLessonKeepsToItsCamomiles) {
  start_at("location_1", true);
  game->hint_queue().set_enabled(true);
  const int capacity = farm->product_capacity();
  ASSERT_GT(capacity, 2);
  give("daisy", capacity);
  open_screen();
  EXPECT_EQ(owned(BouquetsScreen::tutorial_flower), 3);
  ASSERT_EQ(screen->tutorial_order(), 0);
  EXPECT_EQ(screen->tutorial_slot(), 0);
  // Only a camomile can be taken, and only into the lesson's place.
  BouquetItem* only = screen->basket().only_item();
  ASSERT_NE(only, nullptr);
  EXPECT_TRUE(is_camomile(only));
  EXPECT_FALSE(screen->sell_panel().is_enabled());
  keep("lesson_hint.png");
  // The hints queued by the screen come first: close them as they show.
  skip_hints();
  keep("lesson_take.png");
  // The sell board sleeps through the lesson.
  click(driver_->tick() + 1, screen->sell_panel().slots()[0]->sell_all_button());
  ASSERT_TRUE(driver_->run_ticks(3));
  EXPECT_EQ(owned(BouquetsScreen::tutorial_flower), 3);
  std::shared_ptr<Farm::BouquetData> order = farm->bouquet(0);
  // A daisy cannot be taken while the camomile is shown.
  const BouquetItemPtr daisy = loose("daisy");
  const math::Point2<int> daisy_at = daisy->position();
  drag(daisy_at, farm->bouquet(1)->flower_point(0));
  EXPECT_EQ(daisy->position(), daisy_at);
  for (int slot = 0; slot < 3; ++slot) {
    skip_hints();
    EXPECT_EQ(screen->tutorial_slot(), slot);
    BouquetItem* next = screen->basket().only_item();
    ASSERT_NE(next, nullptr);
    // Any camomile of the basket does: the last one, not the one pointed at.
    BouquetItem* taken = nullptr;
    for (const BouquetItemPtr& item : screen->basket().loose_items())
      if (is_camomile(item.get())) taken = item.get();
    ASSERT_NE(taken, nullptr);
    if (slot < 2) {
      EXPECT_NE(taken, next) << "slot " << slot;
    }
    // The balloon stands below the basket's flowers (clear of the orders'
    // price tags above them), its tail onto the column of the one to take,
    // and above the headings of the panel's counts: every flower and every
    // heading stays in view.
    const tandel::Tooltip* balloon = screen->flower_balloon();
    ASSERT_NE(balloon, nullptr);
    ASSERT_NE(next->image(), nullptr);
    const math::Point2<int> corner = balloon->absolute_position();
    const math::Dimensions2<int> size = balloon->dimensions();
    // The foot of the basket's lowest flower.
    int bottom_row = next->position().y() + next->image()->GetHeight() / 2;
    for (const BouquetItemPtr& item : screen->basket().loose_items())
      if (item->image() != nullptr)
        bottom_row = std::max(bottom_row, item->position().y() + item->image()->GetHeight() / 2);
    // The tail is the frame's top padding beyond its bottom one.
    const int tail = (balloon->padding_top() - balloon->border_top()) -
                     (balloon->padding_bottom() - balloon->border_bottom());
    EXPECT_GE(corner.y() + tail, bottom_row) << "slot " << slot;
    for (const math::Rect2& heading : screen->stats_panel().title_rects())
      EXPECT_LE(corner.y() + size.height(), heading.top()) << "slot " << slot;
    EXPECT_LE(corner.x(), next->position().x()) << "slot " << slot;
    EXPECT_GE(corner.x() + size.width(), next->position().x()) << "slot " << slot;
    EXPECT_GE(corner.x(), 0);
    EXPECT_LE(corner.x() + size.width(), 800);
    EXPECT_EQ(covered_sell_cell(*balloon), nullptr) << "slot " << slot;
    drag(taken->position(), order->flower_point(slot));
    EXPECT_EQ(order->placed_item_at(slot).get(), taken) << "slot " << slot;
  }
  // The lesson is over; the full bouquet waits for its hint.
  EXPECT_TRUE(session->user()->has_shown_hint("bouquets"));
  EXPECT_EQ(screen->tutorial_order(), -1);
  EXPECT_TRUE(screen->sell_panel().is_enabled());
  EXPECT_EQ(screen->pending_order(), order.get());
  ASSERT_TRUE(driver_->run_ticks(4));
  keep("lesson_full_bouquet.png");
  skip_hints();
  keep("lesson_sell_balloon.png");
  // The balloon that points at the sell cells covers none of them.
  ASSERT_NE(screen->sell_balloon(), nullptr);
  EXPECT_EQ(covered_sell_cell(*screen->sell_balloon()), nullptr);
  EXPECT_LE(screen->sell_balloon()->absolute_position().y() + screen->sell_balloon()->dimensions().height(), 600);
  EXPECT_EQ(screen->pending_order(), nullptr);
  EXPECT_EQ(events.bouquets, 1);
  EXPECT_EQ(owned(BouquetsScreen::tutorial_flower), 0);
  EXPECT_EQ(screen->stats_panel().product_text(), std::to_wstring(capacity) + L"/" + std::to_wstring(capacity));
}

// During the lesson the basket and the sell board count the same flowers:
// the player's own and the camomiles the florist put in the basket, as a
// flower goes into the order and after the screen has closed. The stats
// panel counts the box, which holds the player's own only.
TEST_F(BouquetsScreenTest, DuringTheLessonTheBasketAndTheSellBoardCountTheSameFlowers) {
  start_at("location_1", true);
  give("daisy", 2);
  open_screen();
  skip_hints();
  ASSERT_EQ(screen->tutorial_order(), 0);
  const auto hud = [&] {
    const std::wstring& text = screen->stats_panel().product_text();
    return std::stoi(text.substr(0, text.find(L'/')));
  };
  const auto on_board = [&] {
    int count = 0;
    for (const auto& cell : screen->sell_panel().slots())
      if (!cell->count_text().empty()) count += std::stoi(cell->count_text());
    return count;
  };
  const auto in_basket = [&] { return static_cast<int>(screen->basket().loose_items().size()); };
  EXPECT_EQ(in_basket(), 5) << "two daisies and the lesson's three camomiles";
  EXPECT_EQ(hud(), 2) << "the box holds the two daisies";
  EXPECT_EQ(on_board(), in_basket());
  keep("lesson_counts.png");
  BouquetItem* taken = screen->basket().only_item();
  ASSERT_NE(taken, nullptr);
  drag(taken->position(), farm->bouquet(0)->flower_point(screen->tutorial_slot()));
  skip_hints();
  ASSERT_TRUE(driver_->run_ticks(2));
  EXPECT_EQ(in_basket(), 4);
  EXPECT_EQ(hud(), 2);
  EXPECT_EQ(on_board(), in_basket());
  // A flower that leaves the box by other hands than the screen's (a daisy
  // taken, the camomile the lesson points at used) leaves the basket as
  // well; the lesson points at the camomile left.
  Product daisy;
  daisy.set_name("daisy");
  ASSERT_EQ(game->take_items(daisy, 1), 1);
  auto* pointed = dynamic_cast<ProductBouquetItem*>(screen->basket().only_item());
  ASSERT_TRUE(pointed != nullptr && is_camomile(pointed));
  pointed->product()->mark_used();
  game->refresh_inventories();
  ASSERT_TRUE(driver_->run_ticks(2));
  EXPECT_EQ(in_basket(), 2);
  EXPECT_EQ(hud(), 1);
  EXPECT_EQ(on_board(), in_basket());
  const BouquetItemPtr left = loose(BouquetsScreen::tutorial_flower);
  ASSERT_NE(left, nullptr);
  EXPECT_EQ(screen->basket().only_item(), left.get());
  // Closed, the camomiles not used go back: the box holds the player's own.
  screen->close();
  ASSERT_TRUE(driver_->run_ticks(3));
  EXPECT_EQ(owned("daisy") + owned(BouquetsScreen::tutorial_flower), 1);
}

// The florist's camomiles are in no box: the flower count of the HUD is the
// box's on the farm shop and on the bouquets screen over it, through the
// lesson and after it, with a full box, a nearly empty one and an empty one.
class LentFlowersCountTest : public BouquetsScreenTest, public ::testing::WithParamInterface<int> {};

TEST_P(LentFlowersCountTest, TheHudCountsTheSameFlowersOnTheShopAndOnTheBouquets) {
  start_at("location_1", true);
  const int capacity = farm->product_capacity();
  const int held = GetParam() < 0 ? capacity : GetParam();
  give("daisy", held);
  auto shop = std::make_shared<ShopScreenFarm>(*session, [] {});
  open(shop);
  ASSERT_TRUE(driver_->run_ticks(4));
  const std::wstring box = std::to_wstring(held) + L"/" + std::to_wstring(capacity);
  const auto on_shop = [&] { return shop->shop_view().stats_panel().product_text(); };
  EXPECT_EQ(on_shop(), box);
  open_screen();
  ASSERT_EQ(owned(BouquetsScreen::tutorial_flower), 3) << "the lesson's camomiles are lent";
  EXPECT_EQ(screen->stats_panel().product_text(), box);
  EXPECT_EQ(on_shop(), box);
  skip_hints();
  ASSERT_EQ(screen->tutorial_order(), 0);
  // A lent camomile into the order: the box is as it was.
  BouquetItem* taken = screen->basket().only_item();
  ASSERT_NE(taken, nullptr);
  drag(taken->position(), farm->bouquet(0)->flower_point(screen->tutorial_slot()));
  skip_hints();
  EXPECT_EQ(screen->stats_panel().product_text(), box);
  EXPECT_EQ(on_shop(), box);
  screen->close();
  ASSERT_TRUE(driver_->run_ticks(14));
  EXPECT_EQ(top(), "orvan::velmora::ShopScreenFarm");
  EXPECT_EQ(owned(BouquetsScreen::tutorial_flower), 0) << "what was left of the loan went back";
  EXPECT_EQ(on_shop(), box);
}

// -1: a full box.
INSTANTIATE_TEST_SUITE_P(Boxes, LentFlowersCountTest, ::testing::Values(-1, 1, 0));

// Wherever the flower to take lies across the basket, the take-a-flower
// balloon stays in the window, off the sell cells and left of the panel's
// buttons, over the flower's column.
TEST_F(BouquetsScreenTest, TheTakeAFlowerBalloonFitsWhereverTheFlowerLies) {
  start_at("location_1", true);
  open_screen();
  skip_hints();
  BouquetItem* only = screen->basket().only_item();
  ASSERT_NE(only, nullptr);
  const math::Point2<int> basket = screen->input_handler().absolute_position();
  for (int x = 340; x <= 580; x += 20) {
    only->position().set_x(x - basket.x());
    screen->show_flower_balloon(false);
    const tandel::Tooltip* balloon = screen->flower_balloon();
    ASSERT_NE(balloon, nullptr);
    const math::Point2<int> corner = balloon->absolute_position();
    EXPECT_GE(corner.x(), 0) << x;
    EXPECT_LE(corner.x() + balloon->dimensions().width(), 800) << x;
    EXPECT_EQ(covered_sell_cell(*balloon), nullptr) << x;
    for (const tandel::Control* button : {static_cast<const tandel::Control*>(&screen->stats_panel().menu_button()),
                                          static_cast<const tandel::Control*>(&screen->stats_panel().quest_button())})
      EXPECT_LE(corner.x() + balloon->dimensions().width(), button->absolute_position().x()) << x;
    EXPECT_LE(corner.x(), x) << x;
    EXPECT_GE(corner.x() + balloon->dimensions().width(), x) << x;
  }
}

// The lesson's take-a-flower balloon ends its tail nearest a camomile, the
// flower the lesson takes; a daisy tried instead is refused and the balloon
// says why. In both display modes, with the basket full of daisies.
class BouquetLessonTest : public BouquetsScreenTest, public ::testing::WithParamInterface<bool> {
 protected:
  std::wstring balloon_text() const {
    const tandel::Tooltip* balloon = screen->flower_balloon();
    const auto* text = balloon != nullptr ? dynamic_cast<const tandel::StaticText*>(balloon->content().get()) : nullptr;
    return text != nullptr ? text->text() : std::wstring();
  }
};

TEST_P(BouquetLessonTest, TheTailPointsAtAFlowerTheLessonTakesAndADaisyTriedSaysWhy) {
  options.user_files.push_back(testing::acceleration_option(GetParam()));
  start_at("location_1", true);
  ASSERT_EQ(driver_->app().Is3DMode(), GetParam());
  give("daisy", farm->product_capacity());
  open_screen();
  std::shared_ptr<Farm::BouquetData> order = farm->bouquet(0);
  const math::Point2<int> basket = screen->input_handler().absolute_position();
  for (int slot = 0; slot < 3; ++slot) {
    skip_hints();
    ASSERT_EQ(screen->tutorial_slot(), slot);
    ASSERT_NE(screen->flower_balloon(), nullptr);
    const std::wstring take = balloon_text();
    // The loose flower nearest the tail's end is one the lesson lifts.
    const math::Point2<int> tip = screen->flower_balloon_tip();
    const BouquetItem* nearest = nullptr;
    double best = 1e9;
    for (const BouquetItemPtr& item : screen->basket().loose_items()) {
      const double dx = basket.x() + item->position().x() - tip.x();
      const double dy = basket.y() + item->position().y() - tip.y();
      if (dx * dx + dy * dy < best) best = dx * dx + dy * dy, nearest = item.get();
    }
    ASSERT_NE(nearest, nullptr);
    EXPECT_TRUE(is_camomile(nearest)) << "slot " << slot << ": the tail at " << tip.x() << "," << tip.y();
    EXPECT_EQ(nearest, screen->basket().only_item()) << "slot " << slot;
    keep(std::string("lesson_tail_") + (GetParam() ? "3d_" : "2d_") + std::to_string(slot) + ".png");
    // A daisy tried: it stays, and the balloon tells why.
    const BouquetItemPtr daisy = loose("daisy");
    ASSERT_NE(daisy, nullptr);
    const math::Point2<int> daisy_at = daisy->position();
    drag({basket.x() + daisy_at.x(), basket.y() + daisy_at.y()}, order->flower_point(slot));
    EXPECT_EQ(daisy->position(), daisy_at);
    const std::wstring why = balloon_text();
    EXPECT_NE(why, take) << "slot " << slot;
    EXPECT_NE(why.find(L"camomile"), std::wstring::npos) << "slot " << slot;
    keep(std::string("lesson_why_") + (GetParam() ? "3d_" : "2d_") + std::to_string(slot) + ".png");
    // The flower pointed at goes where the lesson asks.
    BouquetItem* taken = screen->basket().only_item();
    drag({basket.x() + taken->position().x(), basket.y() + taken->position().y()}, order->flower_point(slot));
    EXPECT_EQ(order->placed_item_at(slot).get(), taken) << "slot " << slot;
  }
  // The full bouquet's hint, then the balloon that shows where flowers are
  // sold: its tail towards the sell cells, and it covers none of them, nor
  // the panel's level and experience bar (one click zone with the
  // portrait), its headings or the orders' price tags.
  ASSERT_TRUE(driver_->run_ticks(4));
  skip_hints();
  const tandel::Tooltip* sell = screen->sell_balloon();
  ASSERT_NE(sell, nullptr);
  keep(std::string("lesson_sell_balloon_") + (GetParam() ? "3d" : "2d") + ".png");
  const Quib::Rect body = balloon_body(*sell);
  const math::Rect2 box(math::Point2<int>(body.x, body.y), math::Dimensions2<int>(body.width, body.height));
  const auto str = [](const math::Rect2& r) {
    return std::to_string(r.first().x()) + "," + std::to_string(r.first().y()) + "-" +
           std::to_string(r.second().x()) + "," + std::to_string(r.second().y());
  };
  const auto clear_of = [&](const math::Rect2& other, const std::string& what) {
    EXPECT_FALSE(box.first().x() < other.second().x() && other.first().x() < box.second().x() &&
                 box.first().y() < other.second().y() && other.first().y() < box.second().y())
        << "the balloon " << str(box) << " covers " << what << " " << str(other);
  };
  // Round the board every place covers an order, a tag, a cell or a count
  // but one: below it, over the panel's experience bar (a click zone with
  // the portrait), where it hurts least.
  for (const math::Rect2& heading : screen->stats_panel().title_rects()) clear_of(heading, "a heading");
  const math::Point2<int> origin = screen->control().absolute_position();
  for (const auto& tag : screen->price_labels())
    if (tag) clear_of(math::Rect2(origin + tag->position(), tag->dimensions()), "a price tag");
  EXPECT_EQ(covered_sell_cell(*sell), nullptr);
  EXPECT_GE(box.first().x(), 0);
  EXPECT_GE(box.first().y(), 0);
  EXPECT_LE(box.second().x(), 800);
  EXPECT_LE(box.second().y(), 600);
  // The tail ends inside the cells' panel: it points at the board it names.
  const math::Point2<int> panel = screen->sell_panel().absolute_position();
  const math::Dimensions2<int> panel_size = screen->sell_panel().dimensions();
  const math::Point2<int> frame = sell->absolute_position();
  const int tip_x = sell->is_flipped_horizontally() ? frame.x() + 20 : frame.x() + sell->dimensions().width() - 20;
  const int tip_y = sell->is_flipped_vertically() ? frame.y() : frame.y() + sell->dimensions().height();
  EXPECT_GE(tip_x, panel.x());
  EXPECT_LT(tip_x, panel.x() + panel_size.width());
  EXPECT_GE(tip_y, panel.y());
  EXPECT_LT(tip_y, panel.y() + panel_size.height());
}

INSTANTIATE_TEST_SUITE_P(Modes, BouquetLessonTest, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "ThreeD" : "TwoD"; });

TEST_F(BouquetsScreenTest, TheLessonIsLeftWhenTheFirstOrderWantsAnotherFlower) {
  start_at("location_1", true);
  farm->bouquet_set()[0].flowers = {"daisy", "daisy", "daisy"};
  farm->bouquets().clear();
  farm->bouquet_set().resize(1);
  farm->ensure_bouquet_orders();
  open_screen();
  EXPECT_EQ(screen->tutorial_order(), -1);
  for (const char* hint : {"bouquets", "bouquet_sell_showed", "full_bouquet"})
    EXPECT_TRUE(session->user()->has_shown_hint(hint)) << hint;
  EXPECT_EQ(screen->basket().only_item(), nullptr);
}

// Opened again while the screen it replaces still lives: the screen that
// goes last gives back only its own loan, so the new screen's camomiles stay
// in store as long as it shows them in the basket.
TEST_F(BouquetsScreenTest, AScreenThatGoesAfterTheNextOneOpenedLeavesTheNewLoan) {
  start_at("location_1", true);
  give("daisy", farm->product_capacity());
  open_screen();
  ASSERT_EQ(owned(BouquetsScreen::tutorial_flower), 3);
  std::shared_ptr<BouquetsScreen> first = screen;
  first->close();
  ASSERT_TRUE(driver_->run_ticks(3));
  EXPECT_EQ(owned(BouquetsScreen::tutorial_flower), 0) << "the first screen gave its loan back";
  open_screen();
  ASSERT_NE(screen, first);
  EXPECT_EQ(owned(BouquetsScreen::tutorial_flower), 3) << "the new screen lent again";
  first.reset();
  EXPECT_EQ(owned(BouquetsScreen::tutorial_flower), 3) << "the first screen, gone last, took the new loan";
  screen->close();
  ASSERT_TRUE(driver_->run_ticks(3));
  EXPECT_EQ(owned(BouquetsScreen::tutorial_flower), 0);
}

// The real road: the farm shop's flower box opens the screen, flowers from
// the farm make a bouquet, the rest is sold, and Back leads to the shop.
TEST_F(BouquetsScreenTest, TheFarmShopsFlowerBoxOpensItAndBackReturnsToTheShop) {
  start_at("location_1", false);
  install_bouquets_screen();
  give("daisy", 3);
  give("tulip", 2);
  auto shop = std::make_shared<ShopScreenFarm>(*session, [] {});
  open(shop);
  ASSERT_TRUE(driver_->run_ticks(4));
  ProductStorageShopItem* box = nullptr;
  for (const auto& item : shop->shop_view().items())
    if (auto* storage = dynamic_cast<ProductStorageShopItem*>(item.get())) box = storage;
  ASSERT_NE(box, nullptr);
  ASSERT_TRUE(box->second_panel() && box->second_panel()->is_visible());
  const math::Point2<int> panel = box->second_panel()->position();
  const int x = panel.x() + box->second_panel()->width() / 2;
  const char* look = std::getenv("VELMORA_BOUQUET_FRAMES");
  const auto keep = [&](const char* name) {
    if (look != nullptr && *look) {
      ASSERT_TRUE(Quib::WritePngFile(std::string(look) + "/" + name, opaque_frame().data(), 800, 600));
    }
  };
  keep("road_shop.png");
  for (int dy = 10; dy < 60 && top() != "orvan::velmora::BouquetsScreen"; dy += 8) {
    driver_->move_at(driver_->tick() + 1, x, panel.y() + dy);
    driver_->click_at(driver_->tick() + 2, x, panel.y() + dy);
    ASSERT_TRUE(driver_->run_ticks(14));
  }
  ASSERT_EQ(top(), "orvan::velmora::BouquetsScreen");
  keep("road_bouquets.png");
  auto* bouquets = dynamic_cast<BouquetsScreen*>(session->app()->farm_screen_system().top_screen());
  ASSERT_NE(bouquets, nullptr);
  screen = std::shared_ptr<BouquetsScreen>(shop, bouquets);  // borrowed for the helpers
  // The second order of the first farm wants three daisies.
  std::shared_ptr<Farm::BouquetData> order = farm->bouquet(1);
  ASSERT_EQ(order->flower_count(), 3);
  const int money = game->money();
  for (int slot = 0; slot < 3; ++slot) drag(loose("daisy")->position(), order->flower_point(slot));
  EXPECT_NE(farm->bouquet(1), order);
  EXPECT_GT(game->money(), money);
  EXPECT_EQ(events.bouquets, 1);
  keep("road_bouquet_made.png");
  if (std::getenv("VELMORA_BOUQUET_FRAMES") != nullptr) {
    const math::Point2<int> plate = centre(*bouquets->auto_bouquet_control());
    driver_->move_at(driver_->tick() + 1, plate.x(), plate.y());
    ASSERT_TRUE(driver_->run_ticks(40));
    keep("road_helper_tooltip.png");
    const math::Point2<int> card = centre(bouquets->sell_panel().slots()[0]->tooltip_area());
    driver_->move_at(driver_->tick() + 1, card.x(), card.y());
    ASSERT_TRUE(driver_->run_ticks(40));
    keep("road_card_tooltip.png");
  }
  click(driver_->tick() + 1, bouquets->sell_panel().slots()[0]->sell_all_button());
  ASSERT_TRUE(driver_->run_ticks(3));
  EXPECT_EQ(owned("tulip"), 0);
  keep("road_sold.png");
  click(driver_->tick() + 1, bouquets->exit_button());
  ASSERT_TRUE(driver_->run_ticks(14));
  screen.reset();
  EXPECT_EQ(top(), "orvan::velmora::ShopScreenFarm");
}

// Nobody gives camomiles without the lesson: their order makes room.
TEST_F(BouquetsScreenTest, WithoutTheLessonAnOrderOfCamomilesIsReplaced) {
  start_at("location_1", false);
  auto* first = dynamic_cast<ProductBouquetItem*>(farm->bouquet(0)->flower_at(0).get());
  ASSERT_NE(first, nullptr);
  ASSERT_EQ(first->product()->name(), BouquetsScreen::tutorial_flower);  // the lesson's order
  open_screen();
  EXPECT_EQ(owned(BouquetsScreen::tutorial_flower), 0);
  for (const auto& order : farm->bouquets())
    for (int j = 0; j < order->flower_count(); ++j) {
      auto* flower = dynamic_cast<ProductBouquetItem*>(order->flower_at(j).get());
      ASSERT_NE(flower, nullptr);
      EXPECT_NE(flower->product()->name(), BouquetsScreen::tutorial_flower);
    }
}

// With hints off the sell balloon is only marked; the back balloon comes
// after 10 s without a click, only where it covers no order: under the Back
// button four orders' flowers and tags leave it no clear place, so it
// waits (and says nothing over them), also after a click.
// Over four orders no place by the Back button is clear: the way back is
// pointed at where it hides least of the orders' pictures, never over a
// title, a price or a control, its tail in the button.
TEST_F(BouquetsScreenTest, TheBackBalloonWaitsTenQuietSecondsAndHidesNoTitleNorPrice) {
  start_at("location_2", false);
  open_screen();
  ASSERT_TRUE(driver_->run_ticks(2));
  EXPECT_TRUE(session->user()->has_shown_hint("bouquet_sell_showed"));
  EXPECT_EQ(screen->sell_balloon(), nullptr);
  ASSERT_TRUE(driver_->run_ticks(280));
  EXPECT_EQ(screen->back_balloon(), nullptr);
  ASSERT_TRUE(driver_->run_ticks(40));
  const tandel::Tooltip* balloon = screen->back_balloon();
  ASSERT_NE(balloon, nullptr);
  const Quib::Rect body = balloon_body(*balloon);
  for (const Quib::Rect& title : screen->caption_areas())
    EXPECT_TRUE(body.Intersect(title).IsEmpty()) << "over a title";
  const math::Point2<int> exit = screen->exit_button().absolute_position();
  const Quib::Rect button(exit.x(), exit.y(), screen->exit_button().dimensions().width(),
                          screen->exit_button().dimensions().height());
  EXPECT_TRUE(body.Intersect(button).IsEmpty()) << "over the button";
  const math::Point2<int> frame = balloon->absolute_position();
  const int tip_x = balloon->is_flipped_horizontally() ? frame.x() + 20 : frame.x() + balloon->dimensions().width() - 20;
  const int tip_y = balloon->is_flipped_vertically() ? frame.y() : frame.y() + balloon->dimensions().height();
  EXPECT_TRUE(tip_x >= button.x && tip_x < button.x + button.width && tip_y >= button.y &&
              tip_y < button.y + button.height)
      << "the tail ends at " << tip_x << "," << tip_y;
  // A click goes on with the work: the balloon goes.
  driver_->click_at(driver_->tick() + 1, 460, 380);
  ASSERT_TRUE(driver_->run_ticks(2));
  EXPECT_EQ(screen->back_balloon(), nullptr);
}

// The selling lesson's balloon, then the way back's, while an order comes
// under the balloon and goes again every half second: each keeps off the
// titles, price tags, sell cells and the Back button, and keeps its place,
// moving (or hiding and showing elsewhere) at most once a second.
class SteadyBouquetBalloonsTest : public BouquetsScreenTest, public ::testing::WithParamInterface<bool> {};

TEST_P(SteadyBouquetBalloonsTest, AnOrderComingAndGoingMovesTheSellAndBackBalloonsOnceASecondAtMost) {
  options.user_files.push_back(testing::acceleration_option(GetParam()));
  start_at("location_2", true);
  ASSERT_EQ(driver_->app().Is3DMode(), GetParam());
  for (const char* done : {"bouquets", "full_bouquet"}) session->user()->add_shown_hint(done);
  open_screen();
  skip_hints();
  const float step = static_cast<float>(driver_->app().update_step_ms()) / 1000.0f;
  // A balloon's place: where it stands and how it turns, or hidden.
  struct Place {
    math::Point2<int> at{0, 0};
    bool right = false, down = false, shown = false;
    bool operator==(const Place&) const = default;
  };
  const auto place_of = [](const tandel::Tooltip& balloon) {
    return Place{balloon.position(), balloon.is_flipped_horizontally(), balloon.is_flipped_vertically(),
                 balloon.is_visible()};
  };
  const auto keeps_clear = [&](const tandel::Tooltip& balloon, const std::string& what) {
    if (!balloon.is_visible()) return;
    const Quib::Rect body = balloon_body(balloon);
    const math::Point2<int> origin = screen->control().absolute_position();
    for (const auto& tag : screen->price_labels()) {
      if (!tag) continue;
      EXPECT_TRUE(body.Intersect({origin.x() + tag->position().x(), origin.y() + tag->position().y(),
                                  tag->dimensions().width(), tag->dimensions().height()})
                      .IsEmpty())
          << what << " over a price tag";
    }
    for (Quib::Rect title : screen->caption_areas())
      EXPECT_TRUE(body.Intersect({origin.x() + title.x, origin.y() + title.y, title.width, title.height}).IsEmpty())
          << what << " over a title";
    const math::Point2<int> exit = screen->exit_button().absolute_position();
    EXPECT_TRUE(body.Intersect({exit.x(), exit.y(), screen->exit_button().dimensions().width(),
                                screen->exit_button().dimensions().height()})
                    .IsEmpty())
        << what << " over the Back button";
    EXPECT_EQ(covered_sell_cell(balloon), nullptr) << what << " over a sell cell";
  };
  const auto comes_and_goes = [&](const std::function<tandel::Tooltip*()>& balloon, const std::string& what) {
    tandel::Tooltip* shown = balloon();
    ASSERT_NE(shown, nullptr) << what;
    ASSERT_TRUE(shown->is_visible()) << what;
    std::shared_ptr<Farm::BouquetData> order = farm->bouquet(0);
    ASSERT_NE(order, nullptr);
    const math::Point2<int> home = order->position();
    Place was = place_of(*shown);
    float since = SteadyPlace::least_stay;
    int moves = 0;
    driver_->after_each_tick([&] {
      since += step;
      if (balloon() != shown) return;
      const Place now = place_of(*shown);
      if (now == was) return;
      // Hiding counts as a move; showing again where it hid does not.
      if (now.shown || was.shown) {
        EXPECT_GE(since, SteadyPlace::least_stay - 0.01f)
            << what << " moved twice within a second: to " << now.at.x() << "," << now.at.y() << " shown "
            << now.shown << " at tick " << driver_->tick();
        since = 0.0f;
        ++moves;
      }
      was = now;
    });
    const uint64_t half_second = 500 / driver_->app().update_step_ms();
    for (int i = 0; i < 8 && balloon() == shown; ++i) {
      driver_->at(driver_->tick() + 1, [&, i] {
        // The order's first flower under the balloon's middle, then home.
        const Quib::Rect body = balloon_body(*shown);
        const math::Point2<int> first = order->flower_point(0) - order->position();
        const math::Point2<int> origin = screen->control().absolute_position();
        order->set_position(i % 2 == 0 && shown->is_visible()
                                ? math::Point2<int>(body.x + body.width / 2 - origin.x() - first.x(),
                                                    body.y + body.height / 2 - origin.y() - first.y())
                                : home);
        // Drawn again where it stood and where it stands.
        screen->control().mark_dirty();
      });
      ASSERT_TRUE(driver_->run_ticks(half_second));
      keeps_clear(*shown, what);
    }
    driver_->after_each_tick({});
    order->set_position(home);
    EXPECT_GT(moves, 0) << what << ": the order came under it";
  };
  ASSERT_NE(screen->sell_balloon(), nullptr);
  comes_and_goes([&] { return screen->sell_balloon(); }, "the sell balloon");
  // Ten quiet seconds: the way back is pointed at.
  for (int i = 0; i < 1200 && screen->back_balloon() == nullptr; ++i) ASSERT_TRUE(driver_->run_ticks(1));
  ASSERT_TRUE(driver_->run_ticks(20));
  comes_and_goes([&] { return screen->back_balloon(); }, "the back balloon");
}

INSTANTIATE_TEST_SUITE_P(Modes, SteadyBouquetBalloonsTest, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "ThreeD" : "TwoD"; });

// A longer table: past level 2 a click still fills the whole order.
TEST_F(BouquetsScreenTest, BeyondTheSecondLevelTheWholeOrderStillFills) {
  start_at("location_2", false);
  properties::PropertyManager* common = properties::common_property_manager();
  ASSERT_NE(common, nullptr);
  common->find_group("root/auto_bouquet_level/location_2")->find_own_property("levels_array")->set_value("1 1 1 1");
  farm->auto_bouquet_level().add_flowers(3);
  ASSERT_EQ(farm->auto_bouquet_level().level(), 3);
  give("daisy", 2);
  give("tulip", 1);
  open_screen();
  std::shared_ptr<Farm::BouquetData> order = farm->bouquet(0);
  const math::Point2<int> slot = order->flower_point(0);
  driver_->click_at(driver_->tick() + 1, slot.x(), slot.y());
  ASSERT_TRUE(driver_->run_ticks(3 * 8 + 6));
  EXPECT_NE(farm->bouquet(0), order);
  EXPECT_EQ(events.bouquets, 1);
}

}  // namespace
}  // namespace orvan::velmora
