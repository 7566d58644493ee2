/*
 * Plays the farm's shop screen through scripted mouse moves, clicks and key presses, then checks
 * money, storage, popups, balloons and started days. Three fixtures share one pattern: start a
 * game, choose a location, open a ShopScreenFarm over the host, and reach its controls through
 * shop_view(). Input is queued for a coming tick of driver_ and takes effect once ticks are run,
 * so the checks follow a run of ticks. Tests that change plants, storage or marks directly call
 * rebuild_items() before they look at the offers. The two parameterized fixtures compare
 * rectangles in 3-D and 2-D mode to prove that offers, balloons, gauges and plants stay apart.
 */
#include "game/screens/farm_shop_screen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <tuple>
#include <vector>
#include <string>
#include <sstream>

#include "framework/graphics/image.h"
#include "framework/graphics/memory_image.h"
#include "framework/imagelib_png/png_image.h"
#include "game/app/config_values.h"
#include "game/app/data_paths.h"
#include "game/app/resource_manager.h"
#include "game/economy/product_storage_shop_item.h"
#include "game/economy/ridges_shop_item.h"
#include "game/economy/water_storage_shop_item.h"
#include "game/controls/stats_panel.h"
#include "game/controls/whether_time_control.h"
#include "game/economy/shop_item.h"
#include "game/objects/product.h"
#include "game/objects/vegetation.h"
#include "game/objects/water.h"
#include "game/screens/buy_shop_item_control.h"
#include "game/screens/buy_vegetation_control.h"
#include "game/screens/buy_water_control.h"
#include "game/screens/in_game_test_support.h"
#include "game/screens/front_end_test_support.h"
#include "game/screens/sell_shop_vegetation.h"
#include "game/screens/shop_view_control.h"
#include "game/screens/town_screen.h"
#include "game/testing/stored_frame.h"
#include "game/world/change_capacity_object.h"
#include "game/world/farm.h"
#include "game/economy/shop_view.h"
#include "game/app/app.h"
#include "game/world/ridge.h"
#include "game/world/user.h"
#include "game/world/game_utilities.h"
#include "game/world/obstacle.h"
#include "game/world/product_storage.h"
#include "libs/config/xml_document.h"
#include "platform/virtual_keys.h"
#include "tandel/controls/events.h"
#include "tandel/controls/input.h"
#include "tandel/controls/static_text.h"
#include "tandel/controls/tooltip.h"
#include "tandel/skin/skin.h"
#include "tandel/widgets/text_spot_prop.h"
#include "tandel/spots/text_spot.h"
#include "tandel/widgets/string_button.h"


namespace orvan::velmora {
namespace {

using testing::InGameTest;

// Counts the days the shop starts in days_started instead of running one, so a test can tell a
// refused start (0) from a single start (1) and from a repeated one.
class FarmShopTest : public InGameTest {
 protected:
  // The warnings option is read and set through free functions, outside the fixture, so it is put
  // back here. A test that calls start() without open_shop() puts back the initial true of
  // saved_warnings_.
  ~FarmShopTest() override { set_option_game_warnings(saved_warnings_); }

  // The shop of the first farm on day 0 of a new game, over the host.
  void open_shop() {
    // The game must be running before the option, the location and the farm can be read. A failed
    // assertion in here leaves open_shop() only, and the calling test goes on.
    start();
    saved_warnings_ = option_game_warnings();
    game->set_location("location_1");
    farm = game->current_farm();
    ASSERT_NE(farm, nullptr);
    // The screen calls this function when the player's day is to begin. Here it only counts, so
    // the tests see the decision without playing a day.
    shop = std::make_shared<ShopScreenFarm>(*session, [this] { ++days_started; });
    open(shop);
    ASSERT_EQ(top(), std::string("orvan::velmora::ShopScreenFarm"));
  }
  // Needs open_shop() first, as shop is null until then.
  ShopViewControl& view() const { return shop->shop_view(); }
  // The expectation records a missing item but does not stop, so the dereference below still
  // relies on the shop list holding the ridges item.
  RidgesShopItem& ridges() const {
    EXPECT_NE(view().ridges_item(), nullptr);
    return *view().ridges_item();
  }
  // Money is changed by adding the difference: with 150 held and a target of 0 it adds -150.
  void set_money(int money) { game->add_money(money - game->money()); }
  // The plant choice opened on the first empty ridge.
  BuyVegetationControl& open_plant_choice() {
    // Takes the first node that is installed, has a ridge and has no plant on it. The ridge is
    // tested before its vegetation, since a node may come without one.
    for (const auto& node : ridges().nodes())
      if (node->installed() && node->ridge() != nullptr && node->ridge()->vegetation() == nullptr) {
        // Calls the handler of the seed button directly, so no pointer position is involved and
        // the choice opens within this call.
        ridges().on_vegetation_button(node);
        break;
      }
    EXPECT_NE(view().vegetation_balloon(), nullptr);
    // The returned reference belongs to the balloon's content, so it can be used only while that
    // balloon exists.
    auto* choice = dynamic_cast<BuyVegetationControl*>(view().vegetation_balloon()->content().get());
    EXPECT_NE(choice, nullptr);
    return *choice;
  }
  // Clicks an entry of the plant choice with the real pointer. The list must still be open, and
  // at() throws for an index past its end.
  void click_entry(const BuyVegetationControl& choice, size_t index) {
    const auto& entry = choice.entries().at(index);
    const math::Point2<int> at = choice.absolute_position();
    // With the driver at tick 10 the pointer moves at 11, the click comes at 12, and the run ends
    // at 12. The click has then just been handled, which the blink test counts on.
    const uint64_t tick = driver_->tick() + 1;
    // Entry positions are relative to the choice, so its absolute corner is added. The point lies
    // 5 pixels inside the entry's left edge and 5 above the bottom of the whole choice.
    const int x = at.x() + entry.position.x() + 5;
    const int y = at.y() + choice.dimensions().height() - 5;
    driver_->move_at(tick, x, y);
    driver_->click_at(tick + 1, x, y);
    ASSERT_TRUE(driver_->run_to_tick(tick + 1));
  }
  // The click is queued for the next tick and three ticks are run, which leaves time for the
  // button's action to follow.
  void press(const tandel::Control& button) {
    click(driver_->tick() + 1, button);
    ASSERT_TRUE(driver_->run_ticks(3));
  }

  std::shared_ptr<Farm> farm;
  std::shared_ptr<ShopScreenFarm> shop;
  int days_started = 0;
  bool saved_warnings_ = true;
};

// Without a first plant the start button must do nothing but draw the eye to the balloon. The same
// balloon object has to survive the blinking.
TEST_F(FarmShopTest, StartingTheDayBeforeThePlantBlinksTheBalloonAndKeepsTheShop) {
  open_shop();
  ASSERT_FALSE(view().first_vegetation_done());
  tandel::Tooltip* balloon = view().first_vegetation_balloon();
  ASSERT_NE(balloon, nullptr);
  math::Point2<int> anchor;
  // Proves that the ridges item can give a position for the seed offer in this state; the point
  // itself is not used further.
  ASSERT_TRUE(ridges().vegetation_panel_position(anchor));
  press(shop->start_day_button());
  EXPECT_EQ(days_started, 0);
  EXPECT_EQ(top(), std::string("orvan::velmora::ShopScreenFarm"));
  // Five toggles of 0.1 s from hidden: it ends visible, and stays.
  int toggles = 0;
  // The state after press() is the starting value, so a toggle is counted when a later tick shows
  // something different.
  bool visible = balloon->is_visible();
  // Forty ticks are run whatever happens, so a balloon that went on blinking after the fifth
  // toggle would push the count over 5.
  for (int i = 0; i < 40; ++i) {
    ASSERT_TRUE(driver_->run_ticks(1));
    ASSERT_EQ(view().first_vegetation_balloon(), balloon);
    // The comma keeps both steps under the if: the count rises and the new state becomes the one
    // to compare with.
    if (balloon->is_visible() != visible) ++toggles, visible = balloon->is_visible();
  }
  EXPECT_EQ(toggles, 5);
  EXPECT_TRUE(balloon->is_visible());
}

TEST_F(FarmShopTest, APlantFromTheChoiceIsBoughtOnceThenTheDayStartsOnce) {
  open_shop();
  // The start-day hint the plant queues would cover the shop.
  game->hint_queue().set_enabled(false);
  // With warnings on, the start button could ask a question first; off, the press below leads
  // straight to the day.
  set_option_game_warnings(false);
  BuyVegetationControl& choice = open_plant_choice();
  ASSERT_FALSE(choice.entries().empty());
  // The exact price is not checked, only that money falls once. The amount after the click is kept
  // and compared again three ticks later, which would reveal a second purchase from the same
  // click.
  const int before = game->money();
  ASSERT_TRUE(choice.entries()[0].affordable);
  click_entry(choice, 0);
  EXPECT_LT(game->money(), before);
  const int after = game->money();
  EXPECT_TRUE(view().first_vegetation_done());
  // The first plant also takes the balloon away, so the pointer the view returns turns null.
  EXPECT_EQ(view().first_vegetation_balloon(), nullptr);
  ASSERT_TRUE(driver_->run_ticks(3));
  EXPECT_EQ(game->money(), after);
  press(shop->start_day_button());
  ASSERT_TRUE(driver_->run_ticks(12));
  EXPECT_EQ(days_started, 1);
  EXPECT_NE(top(), std::string("orvan::velmora::ShopScreenFarm"));
  // The screen has already gone, and a direct second call must still leave the count at 1.
  shop->start_day();
  EXPECT_EQ(days_started, 1);
}

TEST_F(FarmShopTest, AnUnaffordablePlantBlinksThePriceLinesOnceForAThirdOfASecond) {
  open_shop();
  // Money goes to 0 before the choice opens, since the entries carry an affordable flag that is
  // checked right after.
  set_money(0);
  BuyVegetationControl& choice = open_plant_choice();
  ASSERT_FALSE(choice.entries().empty());
  EXPECT_FALSE(choice.entries()[0].affordable);
  click_entry(choice, 0);
  // The refused click shows itself in the blinking alone; no plant is counted as bought.
  EXPECT_TRUE(choice.is_blinking());
  EXPECT_FALSE(view().first_vegetation_done());
  // A second click during the run does not restart it: about 0.3 s in all.
  click_entry(choice, 0);
  // The blink began on the last tick of the first click_entry(), and the second one ran two more,
  // so the count starts at 2.
  int ticks = 2;
  // The limit of 40 ends the loop if the blinking never stops, and the time check then fails
  // unless a tick is very short.
  while (choice.is_blinking() && ticks < 40) {
    ASSERT_TRUE(driver_->run_ticks(1));
    ++ticks;
  }
  const float step = static_cast<float>(session->app()->update_step_ms()) / 1000.0f;
  // Ticks are turned into seconds, so the check holds for other update steps. With a step of 20
  // ms, 15 ticks make 0.3 s and 13 to 17 would pass, give or take rounding.
  EXPECT_NEAR(ticks * step, 0.3f, 2 * step);
  EXPECT_FALSE(view().first_vegetation_done());
}

TEST_F(FarmShopTest, TheWarningsDecideWhetherTheDayStarts) {
  open_shop();
  // The mark stands in for a bought plant; without it the start would be refused as long as no
  // first plant is recorded.
  game->set_mark("first_vegetation");
  // Option off: at once, whatever the water.
  set_option_game_warnings(false);
  // Calls the handler directly, so the result depends on the mark and the option and not on a
  // click.
  shop->on_start_day();
  ASSERT_TRUE(driver_->run_ticks(3));
  EXPECT_EQ(days_started, 1);
}

TEST_F(FarmShopTest, ANoKeepsTheShopAndAYesStartsTheDayOnce) {
  open_shop();
  game->hint_queue().set_enabled(false);
  set_option_game_warnings(true);
  // A real purchase, not just the mark, since the farm must also count a planted ridge below.
  click_entry(open_plant_choice(), 0);
  ASSERT_TRUE(view().first_vegetation_done());
  ASSERT_GT(farm->planted_ridge_count(), 0);
  // A full flower box: low and full at once give the full-storage text.
  for (int i = 0; i < farm->product_capacity(); ++i) {
    auto product = std::make_shared<Product>();
    product->set_name("daisy");
    game->add_item(product);
  }
  // Both conditions have to hold together, or the text compared later would not prove which of the
  // two warnings comes first.
  ASSERT_TRUE(shop->is_storage_full());
  ASSERT_TRUE(shop->is_storage_low());
  shop->on_start_day();
  // Twelve ticks let the message screen come up before it is fetched.
  ASSERT_TRUE(driver_->run_ticks(12));
  auto* message = dynamic_cast<MessageScreen*>(shop->warning_screen());
  ASSERT_NE(message, nullptr);
  // Closing with the no button gives the answer directly. The shop must be on top again with no
  // day counted.
  message->close_with(MessageScreen::no_button);
  ASSERT_TRUE(driver_->run_ticks(12));
  EXPECT_EQ(top(), std::string("orvan::velmora::ShopScreenFarm"));
  EXPECT_EQ(days_started, 0);
  shop->on_start_day();
  ASSERT_TRUE(driver_->run_ticks(12));
  // The second start brings up its own message, so the pointer is fetched again and the one
  // already closed is not used.
  message = dynamic_cast<MessageScreen*>(shop->warning_screen());
  ASSERT_NE(message, nullptr);
  // Compared with the skin's own entry, so the test follows a change of wording and fails only if
  // another warning is chosen.
  EXPECT_EQ(message->text().spot().text(), tandel::Skin::instance()->text("root/farm_warning/@full_storage"));
  message->close_with(MessageScreen::yes_button);
  ASSERT_TRUE(driver_->run_ticks(12));
  EXPECT_EQ(days_started, 1);
  EXPECT_NE(top(), std::string("orvan::velmora::ShopScreenFarm"));
}

TEST_F(FarmShopTest, ABuyPopupWithoutMoneyOffersNoPurchaseAndEscapeShrinksIt) {
  open_shop();
  set_money(0);
  // The buy action of the content is left unset, and that alone hides the buy button.
  BuyItemPopupContent content;
  int bought = 0;
  content.name = L"Bed";
  content.price_line = L"Price: 90 coins";
  content.description = L"One more bed for your plants.";
  std::shared_ptr<ShopPopup> handle;
  // The lambda takes handle by reference because the popup is opened one line later. A copy would
  // hold the null pointer of this moment.
  content.close = [&] { handle->close({400, 300}); };
  handle = view().open_buy_item_popup(content, {100, 100});
  auto* popup = dynamic_cast<BuyShopItemControl*>(view().popup()->content().get());
  ASSERT_NE(popup, nullptr);
  EXPECT_FALSE(popup->buy_button().is_visible());
  // Lets the opening animation run, after which the popup must be both open and drawn.
  ASSERT_TRUE(driver_->run_ticks(8));
  EXPECT_TRUE(view().is_popup_open());
  EXPECT_TRUE(view().popup()->is_visible());
  // Enter would normally buy. With nothing to buy it must not close the popup either.
  driver_->key_at(driver_->tick() + 1, platform::vk::Return);
  ASSERT_TRUE(driver_->run_ticks(3));
  EXPECT_TRUE(view().is_popup_open());
  EXPECT_EQ(bought, 0);
  driver_->key_at(driver_->tick() + 1, platform::vk::Escape);
  ASSERT_TRUE(driver_->run_ticks(2));
  // Closed and still animating is a valid state: the popup stops counting as open at once, while
  // its shrinking goes on for some ticks and ends within the next eight.
  EXPECT_FALSE(view().is_popup_open());
  EXPECT_TRUE(view().is_animating());
  // Escape went to the popup, not to the screen.
  EXPECT_EQ(top(), std::string("orvan::velmora::ShopScreenFarm"));
  ASSERT_TRUE(driver_->run_ticks(8));
  EXPECT_FALSE(view().is_animating());
}

TEST_F(FarmShopTest, TheSellPopupCancelsOnEscapeSellsOnEnterAndSqueezesEachSideAlone) {
  open_shop();
  Quib::MemoryImage wide;
  wide.Create(300, 50);
  int sold = 0, cancelled = 0;
  // Built without the view, so its key handling and layout are tested alone. The image is a local
  // that must outlive the popup using it.
  SellShopVegetation popup(&wide, L"Daisy", L"12");
  popup.set_sell_action([&] { ++sold; });
  popup.set_cancel_action([&] { ++cancelled; });
  // Only the width is squeezed into the 120 by 120 box.
  EXPECT_EQ(popup.image_draw_size(), math::Dimensions2<int>(120, 50));
  tandel::Input input;
  // The expected numbers are running totals. Escape gives 0 sold and 1 cancelled, Enter raises
  // sold to 1, and Space changes neither.
  for (const auto& [key, want_sold, want_cancelled] :
       {std::tuple{platform::vk::Escape, 0, 1}, std::tuple{platform::vk::Return, 1, 1},
        std::tuple{platform::vk::Space, 1, 1}}) {
    const tandel::KeyPressEvent press(input, key, false);
    // The popup reports the event as taken in all three cases, including Space, which has no
    // action of its own.
    EXPECT_TRUE(popup.on_event(press));
    EXPECT_EQ(sold, want_sold);
    EXPECT_EQ(cancelled, want_cancelled);
  }
  // A long price line widens it and the buttons move with the width.
  SellShopVegetation wider(&wide, L"Daisy", L"A price line far longer than any name would be");
  EXPECT_GT(wider.dimensions().width(), popup.dimensions().width());
  EXPECT_GT(wider.cancel_button().position().x(), popup.cancel_button().position().x());
  // The cancel button begins at or after the right edge of the sell button, so the two can touch
  // but not overlap.
  EXPECT_GE(popup.cancel_button().position().x(),
            popup.sell_button().position().x() + popup.sell_button().dimensions().width());
}

// Scaling in the buy popup follows the height: 400 is brought down to 120, a factor of 0.3, which
// turns a width of 200 into 60. A picture 60 high already fits and keeps its width of 300.
TEST_F(FarmShopTest, TheBuyPopupScalesATallPictureAndLetsAWideOneOverflow) {
  open_shop();
  Quib::MemoryImage tall, wide;
  tall.Create(200, 400);
  wide.Create(300, 60);
  BuyShopItemControl tall_popup(&tall, L"Well", L"Price: 90 coins", L"Water for free.");
  BuyShopItemControl wide_popup(&wide, L"Well", L"Price: 90 coins", L"Water for free.");
  EXPECT_EQ(tall_popup.image_draw_size(), math::Dimensions2<int>(60, 120));
  EXPECT_EQ(wide_popup.image_draw_size(), math::Dimensions2<int>(300, 60));
  // Sixty wide letters force the name past the normal width, and the cancel button has to move
  // right with the new edge.
  BuyShopItemControl long_name(&tall, std::wstring(60, L'W'), L"Price: 90 coins", L"Water.");
  EXPECT_GT(long_name.dimensions().width(), tall_popup.dimensions().width());
  EXPECT_GT(long_name.cancel_button().position().x(), tall_popup.cancel_button().position().x());
}

TEST_F(FarmShopTest, TheLastLocationsWaterSellerUsesItsOwnTextsAndPurse) {
  open_shop();
  tandel::Skin& skin = *tandel::Skin::instance();
  // Built while the first location is current, as the control picks its texts by the location at
  // that time.
  BuyWaterControl first(*game, [] {});
  EXPECT_EQ(first.title().spot().text(), skin.text("root/buy_water/@title"));
  game->set_location("location_5");
  // Read after the change of location, so the amount is the one the control built next will show.
  const int crystals = game->money();
  BuyWaterControl last(*game, [] {});
  EXPECT_EQ(last.title().spot().text(), skin.text("root/buy_water_loc5/@title"));
  tandel::TextReplacements money;
  // The expected line is put together the way a player sees it: the amount grouped with the skin's
  // delimiter and placed into the skin's text.
  money.set(L"%money%", format_thousands(crystals, skin.text("root/delimiter/@text")));
  EXPECT_EQ(last.money_line().spot().text(), skin.formatted_text("root/buy_water_loc5/@money", money));
  // The shop on the screen still belongs to the first farm, so the game returns to that location
  // before the test ends.
  game->set_location("location_1");
}

// An item whose answers the test sets.
class FakeItem : public ShopItem {
 public:
  bool on_click(ShopControl*) override {
    // Counted even when the click is not taken, so a test can prove the item was asked exactly
    // once.
    ++clicks;
    // True means the item dealt with the click itself, and the view then opens no popup.
    return takes_click;
  }
  void buy() override { ++bought; }
  const std::wstring& name() const override { return name_; }
  int price() const override { return price_; }
  Quib::MemoryImage* image() const override { return image_; }
  const std::wstring& description() const override { return name_; }
  bool is_disabled() const override { return disabled; }
  // Gives a fresh item with default values; the settings and counts of this one are not carried
  // over.
  std::shared_ptr<ShopItem> clone() const override { return std::make_shared<FakeItem>(); }
  int cursor_kind() const override { return 1; }

  bool takes_click = false;
  bool disabled = false;
  int clicks = 0;
  int bought = 0;
  int price_ = 40;
  std::wstring name_ = L"Barrel";
  // Not owned. Null stands for an item without a picture, for which the view opens no buy popup.
  Quib::MemoryImage* image_ = nullptr;
};

TEST_F(FarmShopTest, AClickOpensTheBuyPopupOnlyForAnEnabledItemWithAPicture) {
  open_shop();
  Quib::MemoryImage picture;
  picture.Create(40, 60);
  // Each of the first three cases breaks a single condition, and the last one meets them all, so
  // only it expects a popup.
  struct Case {
    bool takes_click, disabled, with_image;
    bool popup;
  };
  for (const Case& c : {Case{true, false, true, false}, Case{false, true, true, false},
                        Case{false, false, false, false}, Case{false, false, true, true}}) {
    // A new item for each case lets its click count start at 0.
    FakeItem item;
    item.takes_click = c.takes_click;
    item.disabled = c.disabled;
    item.image_ = c.with_image ? &picture : nullptr;
    view().show_buy_popup(&item, {300, 300});
    // The item is asked first in every case, even when it is disabled or has no picture.
    EXPECT_EQ(item.clicks, 1);
    EXPECT_EQ(view().is_popup_open(), c.popup);
    // The rest presses the buy button, which exists only where a popup opened.
    if (!c.popup) continue;
    auto* popup = dynamic_cast<BuyShopItemControl*>(view().popup()->content().get());
    ASSERT_NE(popup, nullptr);
    ASSERT_TRUE(popup->buy_button().is_visible());
    ASSERT_TRUE(driver_->run_ticks(8));
    press(popup->buy_button());
    EXPECT_EQ(item.bought, 1);
    // One press buys once and closes the popup. The ticks after it let the closing animation end
    // before another popup is opened.
    EXPECT_FALSE(view().is_popup_open());
    ASSERT_TRUE(driver_->run_ticks(8));
  }
  // A rebuild drops the items, and with them a popup still open.
  FakeItem item;
  item.image_ = &picture;
  // The popup's content may refer to the item, so rebuild_items() must not leave it open over
  // items that are gone.
  view().show_buy_popup(&item, {300, 300});
  ASSERT_TRUE(view().is_popup_open());
  view().rebuild_items();
  EXPECT_FALSE(view().is_popup_open());
}

TEST_F(FarmShopTest, BuyAllWaterStopsAtTheMoneyOrTheRoom) {
  open_shop();
  const int capacity = farm->water_capacity();
  ASSERT_GE(capacity, 3);
  const Water water(game->current_location());
  // Reads the inventory anew at each call, so the same name gives the amount before and after a
  // purchase.
  auto held = [&] { return game->inventory_for(water).count_of(water); };
  int bought = 0;
  BuyWaterControl control(*game, [&] { ++bought; });
  const int price = control.water_price();
  // A barrel with room for three more at least (a new game's is full).
  if (held() > capacity - 3) game->take_items(water, held() - (capacity - 3));
  // Water and money are changed behind the control's back in this test, so it is refreshed before
  // each purchase.
  control.update_buttons();
  const int start = held();
  ASSERT_LE(start + 3, capacity);
  // Two and a half prices: at a price of 10 that is 25, enough for two units and not for a third.
  set_money(price * 2 + price / 2);
  control.update_buttons();
  control.on_buy_all();
  EXPECT_EQ(held(), start + 2);
  // The purchase action runs once for the whole press, not once per unit.
  EXPECT_EQ(bought, 1);
  // Enough for a hundred units. Together with a barrel one short of full, this makes the room the
  // limit.
  set_money(price * 100);
  while (held() < capacity - 1) game->add_item(std::make_shared<Water>(game->current_location()));
  int closed = 0;
  control.set_close_action([&] { ++closed; });
  control.update_buttons();
  control.on_buy_all();
  EXPECT_EQ(held(), capacity);
  // The control asks to be closed once the barrel is full, and its buy button is disabled as well.
  EXPECT_EQ(closed, 1);
  EXPECT_FALSE(control.buy_button().is_enabled());
  EXPECT_EQ(bought, 2);
}

// The water balloon says what works whatever the barrel holds: over a
// barrel with water in it and room for more it says nothing of an empty
// barrel, and a click on the barrel's picture opens Buy Water.
TEST_F(FarmShopTest, TheWaterBalloonHoldsForABarrelThatIsNotEmpty) {
  open_shop();
  game->set_mark("first_vegetation");
  const Water water(game->current_location());
  const int held = game->inventory_for(water).count_of(water);
  ASSERT_GE(held, 2) << "a new game's barrel is full";
  // Half is taken, rounded down: of 7 held, 3 go and 4 stay. Since at least 2 were there, the
  // barrel is neither empty nor as full as before.
  game->take_items(water, held / 2);
  // The balloon is made again for the new amount, so its text and presence can be judged.
  view().rebuild_items();
  ASSERT_TRUE(driver_->run_ticks(3));
  const tandel::Tooltip* balloon = view().buy_water_balloon();
  ASSERT_NE(balloon, nullptr);
  const auto* text = dynamic_cast<const tandel::StaticText*>(balloon->content().get());
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->text().find(L"empty"), std::wstring::npos) << "the barrel holds " << held - held / 2;
  // The storage level gives the name under which the farm keeps the barrel as an obstacle. Level 0
  // is the first barrel.
  const std::string& name = farm->water_storage().level(0).object;
  ASSERT_TRUE(farm->has_dynamic_obstacle(name)) << name;
  const Obstacle& barrel = *farm->dynamic_obstacle(name);
  ASSERT_NE(barrel.image(), nullptr);
  // The picture is drawn at the obstacle's position plus its image offset, so the middle has to be
  // worked out from that corner.
  const math::Point2<int> corner = barrel.position() + barrel.image_offset();
  const math::Point2<int> middle(corner.x() + barrel.image()->GetWidth() / 2,
                                 corner.y() + barrel.image()->GetHeight() / 2);
  // The middle of the rectangle could fall on an empty part of the picture. This check makes sure
  // the click lands on the barrel itself.
  ASSERT_TRUE(picture_covers(barrel.image(), corner, middle));
  const uint64_t at = driver_->tick() + 1;
  driver_->move_at(at, middle.x(), middle.y());
  driver_->click_at(at + 1, middle.x(), middle.y());
  // The click happens at at + 1, which leaves eleven ticks for the popup to open.
  ASSERT_TRUE(driver_->run_to_tick(at + 12));
  ASSERT_NE(view().popup(), nullptr) << "a click on the barrel's picture opens a popup";
  EXPECT_NE(dynamic_cast<BuyWaterControl*>(view().popup()->content().get()), nullptr) << "Buy Water";
}

TEST_F(FarmShopTest, TheTownOpensThisShopAndHearsWhetherThePlayerWentBack) {
  open_shop();
  // Puts the farm shop's functions into the town's hooks, which the test then calls the way the
  // town would.
  install_farm_shop_screen();
  const TownScreenHooks& hooks = town_screen_hooks();
  ASSERT_TRUE(hooks.farm_shop && hooks.to_town_pressed);
  int started = 0;
  // The hook builds a second shop with its own start function; it is not opened, so the shop from
  // open_shop() stays on top.
  std::shared_ptr<tandel::BasicScreen> opened_shop = hooks.farm_shop(*session, [&] { ++started; });
  ASSERT_NE(dynamic_cast<ShopScreenFarm*>(opened_shop.get()), nullptr);
  // False for a shop whose button was not pressed, and false too for a screen that is not a farm
  // shop.
  EXPECT_FALSE(hooks.to_town_pressed(*opened_shop));
  EXPECT_FALSE(hooks.to_town_pressed(*host));
  press(shop->to_town_button());
  EXPECT_TRUE(hooks.to_town_pressed(*shop));
  EXPECT_NE(top(), std::string("orvan::velmora::ShopScreenFarm"));
  // Going back to town is not a start, so neither of the two counters moves.
  EXPECT_EQ(days_started, 0);
  EXPECT_EQ(started, 0);
  // The hooks live outside the fixture, so they are emptied and do not carry over into another
  // test.
  set_town_screen_hooks({});
}

// The town's farm button opens this shop; its start-day button brings the
// town's farm day, the to-town button brings the town back.
TEST_F(FarmShopTest, TheTownsFarmButtonOpensTheShopWhoseButtonsLeadOn) {
  // Only the game is started here: the town has to open the shop itself, so open_shop() is not
  // used.
  start();
  install_farm_shop_screen();
  game->set_location("location_1");
  ASSERT_NE(game->enter_current_town(), nullptr);
  // A new location would send the town back to the map.
  game->clear_new_location();
  game->set_mark("first_vegetation");
  game->hint_queue().set_enabled(false);
  set_option_game_warnings(false);
  int days = 0;
  auto town = std::make_shared<TownScreen>(*session, [&] { ++days; }, [] {});
  // The town is pushed from inside the next tick of the driver, as screens are changed while the
  // game runs. The shared pointer keeps it alive, since the screen system is given only a
  // reference.
  driver_->at(driver_->tick() + 1, [&] { session->app()->farm_screen_system().push_screen(*town); });
  ASSERT_TRUE(driver_->run_ticks(14));
  ASSERT_EQ(top(), std::string("orvan::velmora::TownScreen"));
  press(town->shop_screen_farm());
  ASSERT_TRUE(driver_->run_ticks(12));
  auto* opened_shop = dynamic_cast<ShopScreenFarm*>(town->farm_shop());
  ASSERT_NE(opened_shop, nullptr);
  EXPECT_EQ(top(), std::string("orvan::velmora::ShopScreenFarm"));
  press(opened_shop->to_town_button());
  ASSERT_TRUE(driver_->run_ticks(12));
  EXPECT_EQ(top(), std::string("orvan::velmora::TownScreen"));
  EXPECT_EQ(days, 0);
  press(town->shop_screen_farm());
  ASSERT_TRUE(driver_->run_ticks(12));
  // Fetched again after the second opening, because the shop that led back to town need not be the
  // one now shown.
  opened_shop = dynamic_cast<ShopScreenFarm*>(town->farm_shop());
  ASSERT_NE(opened_shop, nullptr);
  press(opened_shop->start_day_button());
  ASSERT_TRUE(driver_->run_ticks(12));
  EXPECT_EQ(days, 1);
  // Emptied before the town is released, so the hooks do not outlast this test.
  set_town_screen_hooks({});
  opened.reset();
  town.reset();
}

// The shop list of the location file, edited for one view and put back.
TEST_F(FarmShopTest, TheShopListDecidesTheItemsAndAMissingListLeavesPanelAndDial) {
  open_shop();
  tandel::xml::NodePtr buy = location_xml("location_1").find_node("farm/shop/buy");
  ASSERT_TRUE(buy);
  // A full copy, because the node belongs to the location's data and the loop changes it in place.
  const auto saved = buy->attributes();
  struct Case {
    const wchar_t* items;  // null: no attribute
    size_t count;
  };
  // An unknown word and empty parts are skipped and spaces around a name are ignored, so the
  // second list gives one item. A repeated name is kept and gives two.
  for (const Case& c : {Case{nullptr, 0}, Case{L"nonsense; ridges; ;", 1}, Case{L"ridges;ridges", 2}}) {
    buy->attributes().clear();
    if (c.items != nullptr) buy->attributes().insert(tandel::xml::Attribute("items", c.items));
    // This local view hides the fixture's view() and lives for one case. It reads the list when it
    // is built, so the attribute must be set first.
    ShopViewControl view(host->control(), *farm);
    EXPECT_EQ(view.items().size(), c.count) << (c.items ? "list" : "none");
    EXPECT_EQ(view.ridges_item() != nullptr, c.count > 0);
    // The stats panel and the weather dial hang on the view even when the list gives no items.
    EXPECT_EQ(view.stats_panel().parent(), &view);
    EXPECT_EQ(view.weather_dial().parent(), &view);
    EXPECT_NE(view.background(), nullptr);
  }
  // Reached even after a failed check, as the loop holds only expectations that do not leave the
  // test.
  buy->attributes() = saved;
}

// The shop over the first farm on day 0, compared with the stored picture;
// VELMORA_UPDATE_GOLDEN=1 stores a new one after a deliberate change.
TEST_F(FarmShopTest, TheShopLooksAsStored) {
  open_shop();
  // Parks the pointer near the lower right corner, so the stored picture does not depend on where
  // it was before.
  driver_->move_at(driver_->tick() + 1, 790, 590);
  ASSERT_TRUE(driver_->run_ticks(10));
  const std::vector<uint32_t> frame = driver_->frame();
  ASSERT_EQ(frame.size(), 800u * 600u);
  const std::string golden = std::string(TESTDATA_DIR) + "/farm_shop.png";
  // With this variable set to a folder, the test writes pictures of the shop and its popups there
  // and returns without comparing anything.
  if (const char* look = std::getenv("VELMORA_SHOP_FRAMES"); look != nullptr && *look) {
    std::vector<uint32_t> opaque = frame;
    // Sets the alpha byte to full and leaves the colour alone: 0x00123456 becomes 0xFF123456. The
    // written picture is then not see-through.
    for (uint32_t& p : opaque) p |= 0xFF000000u;
    ASSERT_TRUE(Quib::WritePngFile(std::string(look) + "/shop.png", opaque.data(), 800, 600));
    math::Point2<int> anchor;
    ASSERT_TRUE(ridges().vegetation_panel_position(anchor));
    // Moves the pointer onto the seed offer, 40 pixels right and 10 down from its position, before
    // the choice is opened.
    driver_->move_at(driver_->tick() + 1, anchor.x() + 40, anchor.y() + 10);
    ASSERT_TRUE(driver_->run_ticks(2));
    open_plant_choice();
    ASSERT_TRUE(driver_->run_ticks(4));
    opaque = driver_->frame();
    for (uint32_t& p : opaque) p |= 0xFF000000u;
    ASSERT_TRUE(Quib::WritePngFile(std::string(look) + "/plant_choice.png", opaque.data(), 800, 600));
    // The plant choice is closed so that it does not appear in the picture of the next popup.
    view().close_vegetation_balloon();
    BuyItemPopupContent content;
    content.image = ridges().image();
    content.name = ridges().name();
    content.description = ridges().description();
    content.price_line =
        price_text("root/shop_screen_farm/buy_item_price/@text", ridges().price(), true, nullptr);
    // An empty action is enough to make the buy button appear; left unset, the popup would offer
    // no purchase.
    content.buy = [] {};
    view().open_buy_item_popup(content, {150, 380});
    ASSERT_TRUE(driver_->run_ticks(10));
    opaque = driver_->frame();
    for (uint32_t& p : opaque) p |= 0xFF000000u;
    ASSERT_TRUE(Quib::WritePngFile(std::string(look) + "/buy_popup.png", opaque.data(), 800, 600));
    auto water = std::dynamic_pointer_cast<BuyWaterControl>(view().create_buy_water_control(*game, [] {}));
    view().open_popup(water, {90, 200});
    ASSERT_TRUE(driver_->run_ticks(10));
    opaque = driver_->frame();
    for (uint32_t& p : opaque) p |= 0xFF000000u;
    ASSERT_TRUE(Quib::WritePngFile(std::string(look) + "/water_popup.png", opaque.data(), 800, 600));
    SellVegetationPopupContent sell;
    auto plant = std::make_shared<Vegetation>();
    plant->set_name("daisy_3");
    sell.image = dynamic_cast<Quib::MemoryImage*>(plant->image());
    sell.title = L"Daisy";
    sell.price_line = L"12";
    view().open_sell_vegetation_popup(sell, {300, 380});
    ASSERT_TRUE(driver_->run_ticks(10));
    opaque = driver_->frame();
    for (uint32_t& p : opaque) p |= 0xFF000000u;
    ASSERT_TRUE(Quib::WritePngFile(std::string(look) + "/sell_popup.png", opaque.data(), 800, 600));
    return;
  }
  const testing::FrameDifference difference = testing::compare_with_stored_frame(frame, golden);
  // Stops when there is no stored picture to compare with, before a count of differing pixels is
  // judged.
  ASSERT_TRUE(difference.stored) << golden;
  EXPECT_EQ(difference.count, 0) << "first at " << difference.first_x << "," << difference.first_y;
}

// The farm shop's offers over the beds, on the game's own data in 3-D and
// 2-D mode: for every state of the beds the first days reach, and as the
// mouse goes from bed to bed, each offer shown serves a bed of its kind and
// none covers another; a purchase places every offer again.
class FarmShopOffersTest : public InGameTest, public ::testing::WithParamInterface<bool> {
 protected:
  void open_shop() {
    // Options take effect in start(), so the mode is chosen before it.
    options.user_files = {testing::acceleration_option(GetParam())};
    // Many states are set by hand: the frames are compared where the road is played.
    options.check_redraws_every = 0;
    start();
    // Makes sure the requested mode was really reached; otherwise both runs could test the same
    // one.
    ASSERT_EQ(driver_->app().Is3DMode(), GetParam());
    game->set_location("location_1");
    game->hint_queue().set_enabled(false);
    farm = game->current_farm();
    ASSERT_NE(farm, nullptr);
    // The plants of the first days: those on sale from the start and the
    // one the florist's first order adds.
    farm->enable_buy_vegetation("bellflower_0");
    ASSERT_GE(farm->buy_vegetation_set().size(), 3u);
    shop = std::make_shared<ShopScreenFarm>(*session, [] {});
    open(shop);
  }
  ShopViewControl& view() const { return shop->shop_view(); }
  RidgesShopItem& ridges() const { return *view().ridges_item(); }

  // A plant of the kind on sale at that place in the list (the first by default).
  void plant(Ridge& bed, std::size_t kind = 0) {
    auto vegetation = std::make_shared<Vegetation>();
    // The place wraps around the set: with 3 kinds on sale, place 4 gives the second kind. The set
    // must not be empty, which open_shop() checks.
    vegetation->set_name(*std::next(farm->buy_vegetation_set().begin(),
                                    static_cast<long>(kind % farm->buy_vegetation_set().size())));
    game->add_item(vegetation);
    // The link goes both ways: the bed holds the plant, and the plant points back to its bed.
    // Setting just one side would leave the two in disagreement.
    bed.set_vegetation(vegetation);
    vegetation->set_ridge(&bed);
  }

  struct Box {
    int x = 0, y = 0, w = 0, h = 0;
    // Edges that touch do not count as overlap. A box from 0 with width 10 and another starting at
    // 10 are apart, because 10 < 10 is false.
    bool overlaps(const Box& o) const { return x < o.x + o.w && o.x < x + w && y < o.y + o.h && o.y < y + h; }
    std::string str() const {
      return std::to_string(x) + "," + std::to_string(y) + " " + std::to_string(w) + "x" + std::to_string(h);
    }
  };
  // Where the bed's plant is drawn at one stage or another as it grows, up
  // to its tallest.
  static Box grown_picture(const Ridge& bed) {
    // Joins the picture rectangles of the stages from the current one on. A bed without a plant
    // leaves the name empty, skips the loop and gives a box of zero size.
    int left = 0, top = 0, right = 0, bottom = 0;
    bool any = false;
    auto* standing = dynamic_cast<Vegetation*>(bed.vegetation().get());
    std::string name = standing != nullptr ? standing->name() : std::string();
    // Follows the chain of names given by upgrade_to() until it is empty. The limit of 16 ends the
    // loop even if the chain runs in a circle.
    for (int stage = 0; stage < 16 && !name.empty(); ++stage) {
      Vegetation grown;
      grown.set_name(name);
      if (Quib::Image* picture = grown.image()) {
        // Each stage has its own image offset, so the place is worked out again for each picture.
        const math::Point2<int> at = bed.position() + grown.image_offset();
        // The first picture sets the edge outright. Without this, the starting 0 would stretch
        // every box to the window's corner.
        left = any ? std::min(left, at.x()) : at.x();
        top = any ? std::min(top, at.y()) : at.y();
        right = any ? std::max(right, at.x() + picture->GetWidth()) : at.x() + picture->GetWidth();
        bottom = any ? std::max(bottom, at.y() + picture->GetHeight()) : at.y() + picture->GetHeight();
        any = true;
      }
      name = grown.upgrade_to();
    }
    return {left, top, right - left, bottom - top};
  }

  // Each offer shown stands on a bed it serves inside the window, no two
  // overlap, and none covers the plant of another bed, grown to its tallest.
  void expect_offers_apart(const std::string& state) {
    RidgesShopItem& item = ridges();
    struct Offer {
      const char* what;
      const std::shared_ptr<ShopPanel>& panel;
    };
    std::vector<std::pair<const char*, const ShopPanel*>> shown;
    for (const Offer& offer : {Offer{"seeds", item.vegetation_panel()}, Offer{"sell", item.sell_panel()},
                               Offer{"bed", item.ridge_panel()}}) {
      // An offer may be absent or hidden in a given state, and that is not a failure.
      if (!offer.panel || !offer.panel->is_visible()) continue;
      Ridge* bed = item.offer_bed(*offer.panel);
      const ShopRidgeNode* node = nullptr;
      for (const auto& each : item.nodes())
        if (each->ridge() == bed) node = each.get();
      ASSERT_NE(node, nullptr) << offer.what << " offer without a bed, " << state;
      const std::string why = std::string(offer.what) + " offer on a bed that does not take it, " + state;
      // Compared as strings so that the characters count and not the pointers. Seeds need an
      // installed empty bed, Sell an installed planted one, and the last kind a bed not yet
      // installed.
      if (std::string(offer.what) == "seeds") {
        EXPECT_TRUE(node->installed() && bed->vegetation() == nullptr) << why;
      } else if (std::string(offer.what) == "sell") {
        EXPECT_TRUE(node->installed() && bed->vegetation() != nullptr) << why;
      } else {
        EXPECT_FALSE(node->installed()) << why;
      }
      // Offer targets are relative to the view, while plants and the window's limits are absolute,
      // so the view's corner is added.
      const math::Point2<int> origin = view().absolute_position();
      const math::Point2<int> at = item.offer_target(*offer.panel);
      const Box box{origin.x() + at.x(), origin.y() + at.y(), offer.panel->width(), offer.panel->height()};
      EXPECT_TRUE(box.x >= 0 && box.y >= 0 && box.x + box.w <= 800 && box.y + box.h <= 600)
          << "the " << offer.what << " offer at " << box.str() << " leaves the window, " << state;
      for (const auto& other : farm->ridges()) {
        // The offer's own bed is left out, since a Sell offer may lie over the plant it sells.
        if (other.get() == bed || other->vegetation() == nullptr) continue;
        const Box plant = grown_picture(*other);
        EXPECT_FALSE(box.overlaps(plant)) << "the " << offer.what << " offer at " << box.str()
                                          << " covers the plant at " << plant.str() << ", " << state;
      }
      shown.emplace_back(offer.what, offer.panel.get());
    }
    for (std::size_t i = 0; i < shown.size(); ++i)
      for (std::size_t j = i + 1; j < shown.size(); ++j) {
        const ShopPanel& a = *shown[i].second;
        const ShopPanel& b = *shown[j].second;
        // Both places are relative to the same view, so they can be compared without adding its
        // corner.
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
    // The second round installs one more bed, which stays for the rest of the test. The list of
    // beds is therefore made again in each round.
    if (bought == 1) farm->install_ridge(farm->uninstalled_ridges().front());
    std::vector<Ridge*> beds;
    for (const auto& ridge : farm->ridges()) beds.push_back(ridge.get());
    // Two bits for the two marks: 0 sets neither, 1 sets shop_ridges, 2 sets shop_vegetation, 3
    // sets both. Marks not wanted are reset, as they last from one round to the next.
    for (int marks = 0; marks < 4; ++marks) {
      (marks & 1) != 0 ? game->set_mark("shop_ridges") : game->reset_mark("shop_ridges");
      (marks & 2) != 0 ? game->set_mark("shop_vegetation") : game->reset_mark("shop_vegetation");
      // One bit per bed: three beds give 8 values, and planted 5, binary 101, puts plants on the
      // first and third.
      for (unsigned planted = 0; planted < (1u << beds.size()); ++planted) {
        for (std::size_t i = 0; i < beds.size(); ++i) {
          const bool wanted = (planted >> i & 1u) != 0;
          // Only beds whose state differs from the wanted one are touched. The bed's index picks
          // the kind, so neighbouring plants can differ in size.
          if (wanted && beds[i]->vegetation() == nullptr) plant(*beds[i], i);
          if (!wanted && beds[i]->vegetation() != nullptr) beds[i]->clear_vegetation();
        }
        std::ostringstream state;
        state << "beds " << beds.size() << ", marks " << marks << ", planted " << planted;
        // Plants and marks were set directly, so the items are built again before the offers are
        // judged.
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
        // A failed assertion inside the helper leaves only the helper, so the test stops here at
        // the first bad state.
        if (HasFailure()) return;
      }
    }
  }
}

// Every bed bought and planted, each plant grown to its last stage: the
// offers keep to the rules wherever the mouse goes, and a frame of each bed's
// Sell offer is kept for a look.
TEST_P(FarmShopOffersTest, SellOffersOverAFullSetOfGrownPlantsKeepClearOfTheOtherPlants) {
  open_shop();
  game->set_mark("shop_ridges");
  game->set_mark("shop_vegetation");
  while (!farm->uninstalled_ridges().empty()) farm->install_ridge(farm->uninstalled_ridges().front());
  std::size_t kind = 0;
  for (const auto& bed : farm->ridges()) {
    plant(*bed, kind++);
    auto* grown = dynamic_cast<Vegetation*>(bed->vegetation().get());
    ASSERT_NE(grown, nullptr);
    for (int stage = 0; stage < 16 && !grown->upgrade_to().empty(); ++stage) {
      // The next name is copied before the plant is renamed, so the argument cannot change under
      // set_name().
      const std::string next = grown->upgrade_to();
      grown->set_name(next);
    }
  }
  view().rebuild_items();
  ASSERT_TRUE(driver_->run_ticks(15));
  expect_offers_apart("all beds planted");
  int kept = 0;
  for (const auto& node : ridges().nodes()) {
    const math::Point2<int> at = node->anchor();
    driver_->move_at(driver_->tick() + 1, at.x(), at.y());
    ASSERT_TRUE(driver_->run_ticks(15));
    const std::string where = "over the bed at " + std::to_string(at.x()) + "," + std::to_string(at.y());
    ASSERT_TRUE(ridges().sell_panel() && ridges().sell_panel()->is_visible()) << where;
    // The Sell offer has to follow the pointer to the bed it is over, not stay on an earlier one.
    EXPECT_EQ(ridges().offer_bed(*ridges().sell_panel()), node->ridge()) << where;
    expect_offers_apart("all beds planted, " + where);
    // The number rises with each bed and the mode is added, as in shop_sell_offer_1_3d, so no
    // frame replaces another.
    testing::keep_frame(*driver_, "shop_sell_offer_" + std::to_string(++kept) + (GetParam() ? "_3d" : "_2d"));
    if (HasFailure()) return;
  }
}

// A seed bought through its offer after a Sell offer showed: the seed offer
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
  // A shared pointer keeps this panel alive through the purchase. The later checks are made on the
  // same panel, which has to move.
  std::shared_ptr<ShopPanel> seeds = ridges().vegetation_panel();
  ASSERT_TRUE(seeds && seeds->is_visible());
  // The Sell offer shows while the planted bed is pointed at.
  for (const auto& node : ridges().nodes())
    if (node->ridge() == beds.back()) driver_->move_at(driver_->tick() + 1, node->anchor().x(), node->anchor().y());
  ASSERT_TRUE(driver_->run_ticks(15));
  ASSERT_TRUE(ridges().sell_panel() && ridges().sell_panel()->is_visible());
  // Remembered before the purchase: the seed must be planted here, and the offer must then be
  // somewhere else.
  Ridge* bed = ridges().offer_bed(*seeds);
  ASSERT_NE(bed, nullptr);
  // The offer's own button, at the sign's right, opens the choice for its bed.
  const math::Point2<int> at = seeds->position();
  // Three quarters across and half way down: on a panel 80 wide and 20 high that is 60 to the
  // right and 10 down.
  driver_->move_at(driver_->tick() + 1, at.x() + seeds->width() * 3 / 4,
                   at.y() + seeds->height() / 2);
  driver_->click_at(driver_->tick() + 2, at.x() + seeds->width() * 3 / 4,
                    at.y() + seeds->height() / 2);
  ASSERT_TRUE(driver_->run_ticks(12));
  ASSERT_NE(view().vegetation_balloon(), nullptr) << "the seed offer opens the plant choice";
  auto* choice = dynamic_cast<BuyVegetationControl*>(view().vegetation_balloon()->content().get());
  ASSERT_NE(choice, nullptr);
  ASSERT_FALSE(choice->entries().empty());
  const auto& entry = choice->entries().front();
  const math::Point2<int> corner = choice->absolute_position();
  // Aimed as in click_entry(): 5 pixels inside the entry's left edge and 5 above the bottom of the
  // choice.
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
  driver_->move_at(driver_->tick() + 1, now.x() + seeds->width() * 3 / 4,
                   now.y() + seeds->height() / 2);
  driver_->click_at(driver_->tick() + 2, now.x() + seeds->width() * 3 / 4,
                    now.y() + seeds->height() / 2);
  ASSERT_TRUE(driver_->run_ticks(12));
  EXPECT_NE(view().vegetation_balloon(), nullptr) << "the moved seed offer opens the plant choice";
}

// Day 2 with bed buying open: the balloon that points at the barrel
// leaves every offer in view, whichever bed the mouse is over.
TEST_P(FarmShopOffersTest, TheWaterBalloonLeavesEveryOfferInView) {
  open_shop();
  User& user = *session->user();
  // The hint queue stays on in this test, so these hints are marked as already seen and do not
  // come up over the shop.
  for (const char* seen : {"can_buy_water", "new_ridge", "start_day", "sell_prod"}) user.add_shown_hint(seen);
  game->hint_queue().set_enabled(true);
  game->set_mark("first_vegetation");
  game->set_mark("shop_ridges");
  game->set_mark("shop_vegetation");
  std::vector<Ridge*> beds;
  for (const auto& ridge : farm->ridges()) beds.push_back(ridge.get());
  // Chosen sets of beds, one bit each: none, the first, the first two, the first and fourth, the
  // first four. Bits beyond the number of beds are not read.
  for (unsigned planted : {0u, 1u, 3u, 9u, 15u}) {
    for (std::size_t i = 0; i < beds.size(); ++i) {
      const bool wanted = (planted >> i & 1u) != 0;
      if (wanted && beds[i]->vegetation() == nullptr) plant(*beds[i]);
      if (!wanted && beds[i]->vegetation() != nullptr) beds[i]->clear_vegetation();
    }
    view().rebuild_items();
    ASSERT_TRUE(driver_->run_ticks(2));
    // Shows that no hint screen covers the shop, so the balloon and the offers are the ones on
    // top.
    ASSERT_EQ(top(), std::string("orvan::velmora::ShopScreenFarm"));
    const auto expect_clear = [&](const std::string& moment) {
      // Fetched at every call, so a balloon that was moved or made again is measured as it is now.
      const tandel::Tooltip* balloon = view().buy_water_balloon();
      ASSERT_NE(balloon, nullptr) << moment;
      const math::Point2<int> b = balloon->absolute_position();
      const int bw = balloon->dimensions().width();
      const int bh = balloon->dimensions().height();
      for (const std::shared_ptr<ShopPanel>& panel :
           {ridges().vegetation_panel(), ridges().sell_panel(), ridges().ridge_panel()}) {
        if (!panel || !panel->is_visible()) continue;
        const math::Point2<int> p = ridges().offer_target(*panel);
        EXPECT_FALSE(b.x() < p.x() + panel->width() && p.x() < b.x() + bw && b.y() < p.y() + panel->height() &&
                     p.y() < b.y() + bh)
            << "the water balloon at " << b.x() << "," << b.y() << " " << bw << "x" << bh << " covers the offer at "
            << p.x() << "," << p.y() << ", planted " << planted << moment;
      }
    };
    expect_clear("");
    for (const auto& node : ridges().nodes()) {
      driver_->move_at(driver_->tick() + 1, node->anchor().x(), node->anchor().y());
      ASSERT_TRUE(driver_->run_ticks(1));
      expect_clear(", over the bed at " + std::to_string(node->anchor().x()) + "," + std::to_string(node->anchor().y()));
    }
    if (planted == 1u) testing::keep_frame(*driver_, std::string("shop_water_balloon_") + (GetParam() ? "3d" : "2d"));
    // An assertion that fails in the lambda leaves only the lambda, so failures are looked at here
    // before the next set.
    if (HasFailure()) return;
  }
}

// Runs each test of the fixture twice. The names end in ThreeD or TwoD in place of the index of
// the parameter.
INSTANTIATE_TEST_SUITE_P(Modes, FarmShopOffersTest, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return std::string(info.param ? "ThreeD" : "TwoD");
                         });

// The shop's offer of the next barrel and box on every farm, in 3-D and 2-D
// mode, with one and with two levels standing: the offered gauge stands where
// the next level will, inside the window and clear of every gauge and picture
// standing, so it never reads as a second tube drawn over the first.
class FarmShopStorageTest : public InGameTest,
                            public ::testing::WithParamInterface<std::tuple<bool, int>> {
 protected:
  struct Box {
    std::string what;
    int x = 0, y = 0, w = 0, h = 0;
    bool overlaps(const Box& o) const { return x < o.x + o.w && o.x < x + w && y < o.y + o.h && o.y < y + h; }
    // The right edge may equal 800 and the lower edge 600, since both are one past the last pixel.
    bool inside_window() const { return x >= 0 && y >= 0 && x + w <= 800 && y + h <= 600; }
    std::string str() const {
      return what + " at " + std::to_string(x) + "," + std::to_string(y) + " " + std::to_string(w) + "x" +
             std::to_string(h);
    }
  };
  static Box gauge(const std::string& what, const ChangeCapacityObject& tube) {
    return {what, tube.position().x(), tube.position().y(), tube.size().width(), tube.size().height()};
  }
  // The pixels the farm's picture of an object covers.
  static Box picture(const std::string& what, const Obstacle& object) {
    const math::Point2<int> at = object.position() + object.image_offset();
    Quib::Image* image = object.image();
    // A right edge of -1 means nothing was found yet. If that stays so, as with a null image, the
    // box has width and height 0.
    int left = 0, top = 0, right = -1, bottom = -1;
    for (int y = 0; image != nullptr && y < image->GetHeight(); ++y)
      for (int x = 0; x < image->GetWidth(); ++x)
        if (picture_covers(image, at, {at.x() + x, at.y() + y})) {
          // left and top look at right before it is updated below, so the first covered pixel sets
          // them outright. Updating right first would break that.
          left = right < 0 ? x : std::min(left, x);
          top = right < 0 ? y : std::min(top, y);
          right = std::max(right, x);
          bottom = std::max(bottom, y);
        }
    // The edges found are the first and last covered pixels, hence the + 1: from 3 to 7 is a width
    // of 5.
    return {what, at.x() + left, at.y() + top, right - left + 1, bottom - top + 1};
  }
};

TEST_P(FarmShopStorageTest, TheNextBarrelAndBoxStandClearOfTheLevelsStanding) {
  const auto [three_d, location_number] = GetParam();
  options.user_files = {testing::acceleration_option(three_d)};
  // Storage levels are set by hand here too, so the check of redrawn frames is switched off.
  options.check_redraws_every = 0;
  start();
  const std::string location = "location_" + std::to_string(location_number);
  game->set_location(location);
  game->hint_queue().set_enabled(false);
  // From the second day the shop offers both.
  game->set_mark("shop_box");
  game->set_mark("shop_barrel");
  const std::shared_ptr<Farm> farm = game->current_farm();
  ASSERT_NE(farm, nullptr);
  auto shop = std::make_shared<ShopScreenFarm>(*session, [] {});
  open(shop);
  ShopViewControl& view = shop->shop_view();
  // With one level standing the second is offered, and with two the third.
  for (const int standing : {1, 2}) {
    farm->water_storage().set_barrels(standing);
    farm->product_storage().set_boxes(standing);
    view.rebuild_items();
    ASSERT_TRUE(driver_->run_ticks(4));
    // The items are looked up in every round, because rebuild_items() replaces them and older
    // pointers would no longer hold.
    StorageShopItem* items[2] = {nullptr, nullptr};
    for (const auto& item : view.items()) {
      if (auto* barrel = dynamic_cast<WaterStorageShopItem*>(item.get())) items[0] = barrel;
      if (auto* box = dynamic_cast<ProductStorageShopItem*>(item.get())) items[1] = box;
    }
    // In the same order as items: place 0 is the barrel, place 1 the box, so one index serves
    // items, stores and names.
    LevelStorage* stores[2] = {&farm->water_storage(), &farm->product_storage()};
    const char* names[2] = {"barrel", "box"};
    std::vector<Box> shown;
    std::vector<Box> offered;
    for (int s = 0; s < 2; ++s) {
      ASSERT_NE(items[s], nullptr) << names[s];
      // A null preview means that nothing is offered, and the comparison would have no gauge to
      // check.
      ASSERT_NE(items[s]->preview(), nullptr) << "no " << names[s] << " offered, " << location;
      const std::string level = " " + std::string(names[s]) + " ";
      for (int i = 0; i < standing; ++i) {
        // Both the gauge in the shop and the picture on the farm are collected, as the offered
        // gauge could cover either.
        shown.push_back(gauge("the" + level + std::to_string(i + 1) + "'s gauge", *items[s]->boxes().at(i)));
        const std::string& object = stores[s]->level(i).object;
        ASSERT_TRUE(farm->has_dynamic_obstacle(object)) << object;
        shown.push_back(picture("the" + level + std::to_string(i + 1), *farm->dynamic_obstacle(object)));
      }
      offered.push_back(gauge("the offered" + level + std::to_string(standing + 1) + "'s gauge",
                              *items[s]->preview()));
    }
    const std::string state = location + " with " + std::to_string(standing) + " of each standing";
    for (const Box& next : offered) {
      EXPECT_TRUE(next.inside_window()) << next.str() << " leaves the window, " << state;
      // An offered gauge is compared with what stands of both kinds, so a new barrel must stay
      // clear of the boxes too. The two offers are not compared with each other.
      for (const Box& other : shown)
        EXPECT_FALSE(next.overlaps(other)) << next.str() << " covers " << other.str() << ", " << state;
    }
    if (const char* look = std::getenv("VELMORA_SHOP_FRAMES"); look != nullptr && *look) {
      // The barrel's offer lit under the pointer.
      const Box& next = offered.front();
      driver_->move_at(driver_->tick() + 1, next.x + next.w / 2, next.y + next.h / 2);
      ASSERT_TRUE(driver_->run_ticks(20));
      std::vector<uint32_t> opaque = driver_->frame();
      for (uint32_t& p : opaque) p |= 0xFF000000u;
      // Mode, location and number of levels make the name unique, as in
      // storage_3d_location_1_2.png.
      const std::string file = std::string(look) + "/storage_" + (three_d ? "3d_" : "2d_") + location + "_" +
                               std::to_string(standing) + ".png";
      ASSERT_TRUE(Quib::WritePngFile(file, opaque.data(), 800, 600));
    }
  }
}

INSTANTIATE_TEST_SUITE_P(ModesAndFarms, FarmShopStorageTest,
                         ::testing::Combine(::testing::Values(true, false), ::testing::Range(1, 6)),
                         [](const ::testing::TestParamInfo<std::tuple<bool, int>>& info) {
                           // Builds names such as ThreeDLocation1, made of letters and digits
                           // because the test library does not accept other signs such as spaces
                           // or dashes.
                           return std::string(std::get<0>(info.param) ? "ThreeD" : "TwoD") + "Location" +
                                  std::to_string(std::get<1>(info.param));
                         });

}  // namespace
}  // namespace orvan::velmora
