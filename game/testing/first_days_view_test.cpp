// What a new player sees on the shop, the town and the bouquets screen of
// the first four days, played by the scripted player on the game's own data
// in 3-D and 2-D mode. With VELMORA_FRAME_DIR set, the frames of each step
// land there.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <set>
#include <vector>
#include <memory>
#include <string>

#include "framework/widgets/widget_manager.h"
#include "game/controls/stats_panel.h"
#include "game/economy/ridges_shop_item.h"
#include "game/economy/shop_ridge_node.h"
#include "framework/graphics/image.h"
#include "game/controls/place_balloon.h"
#include "game/objects/bouquet_data.h"
#include "game/objects/bouquet_item.h"
#include "game/objects/bouquet_items.h"
#include "game/objects/inventory_manager.h"
#include "game/objects/product.h"
#include "game/screens/bouquets_screen.h"
#include "game/screens/buy_shop_item_control.h"
#include "game/screens/buy_vegetation_control.h"
#include "game/screens/farm_shop_screen.h"
#include "game/screens/sell_shop_vegetation.h"
#include "game/screens/quest_dialog_screen.h"
#include "game/screens/shop_view_control.h"
#include "game/screens/town_screen.h"
#include "game/screens/front_end_test_support.h"
#include "game/app/app.h"
#include "game/testing/game_driver.h"
#include "game/testing/first_days_fixture.h"
#include "game/testing/program_entry.h"
#include "game/testing/scripted_player.h"
#include "game/world/game.h"
#include "game/world/farm.h"
#include "game/world/game_session.h"
#include "game/world/ridge.h"
#include "tandel/controls/static_text.h"
#include "tandel/controls/tooltip.h"
#include "tandel/skin/skin.h"
#include "tandel/spots/string_spot.h"
#include "tandel/spots/text_spot.h"
#include "tandel/widgets/text_spot_prop.h"
#include "tandel/widgets/string_button.h"

namespace orvan::velmora::testing {
namespace {

std::shared_ptr<Game> playing() {
  GameSession* session = GameSession::instance();
  return session != nullptr ? session->game() : nullptr;
}

// A player of the whole game, its farm days run out after a few seconds.
PlayerGoals whole_game() {
  PlayerGoals goals;
  goals.campaign = true;
  goals.farm_ticks = 300;
  return goals;
}

// Plays until the farm shop of the day (1 for the first) is on top, its
// hints read and closed; the player has not acted on it yet. `look` sees
// every moment on the way.
bool reach_shop(ScriptedPlayer& player, int day, const std::function<void()>& look = {}) {
  for (int i = 0; i < 8000; ++i) {
    if (look) look();
    std::shared_ptr<Game> game = playing();
    if (player.top_as<ShopScreenFarm>() != nullptr && game != nullptr && game->day() + 1 == day) {
      if (!player.wait(30)) return false;
      if (player.top_as<ShopScreenFarm>() != nullptr) return true;
    }
    if (!player.act()) return false;
  }
  return false;
}

// The shop's node of the bed, null when none.
const ShopRidgeNode* node_of(ShopViewControl& view, const Ridge* bed) {
  if (view.ridges_item() == nullptr) return nullptr;
  for (const auto& node : view.ridges_item()->nodes())
    if (node->ridge() == bed) return node.get();
  return nullptr;
}

// A rectangle of the window.
struct Box {
  int x = 0, y = 0, w = 0, h = 0;
  bool overlaps(const Box& o) const { return x < o.x + o.w && o.x < x + w && y < o.y + o.h && o.y < y + h; }
  std::string str() const {
    return "(" + std::to_string(x) + "," + std::to_string(y) + " " + std::to_string(w) + "x" + std::to_string(h) + ")";
  }
};

Box body_of(const tandel::Tooltip& balloon) {
  const Quib::Rect body = balloon_body(balloon);
  return {body.x, body.y, body.width, body.height};
}

std::string text_of(const tandel::Tooltip& balloon) {
  const auto* text = dynamic_cast<const tandel::StaticText*>(balloon.content().get());
  if (text == nullptr) return "?";
  return std::string(text->text().begin(), text->text().end());
}

// What an order draws: its cone (bouquets of more than three) and the
// flowers it wants.
std::vector<Box> order_parts(const Farm::BouquetData& order, const math::Point2<int>& origin) {
  std::vector<Box> parts;
  const math::Point2<int> at = origin + order.position();
  if (order.flower_count() > 3 && order.image() != nullptr)
    parts.push_back({at.x() + order.image_offset().x(), at.y() + order.image_offset().y(), order.image()->GetWidth(),
                     order.image()->GetHeight()});
  for (int i = 0; i < order.flower_count(); ++i) {
    const BouquetItemPtr flower = order.flower_at(i);
    Quib::Image* picture = flower ? flower->image() : nullptr;
    if (picture == nullptr) continue;
    const math::Point2<int> p = order.flower_point(i);
    parts.push_back({origin.x() + p.x() - picture->GetWidth() / 2, origin.y() + p.y() - picture->GetHeight() / 2,
                     picture->GetWidth(), picture->GetHeight()});
  }
  return parts;
}

// The signs of the first town's houses on its picture, as drawn there.
struct Sign {
  const char* name;
  int x, y, w, h;
};
constexpr Sign first_town_signs[] = {
    {"Town Hall", 40, 185, 130, 28}, {"Florist", 255, 174, 110, 28}, {"Trader", 660, 286, 100, 28}};

// The stats panel drawn uppermost, null when none shows.
ItemStatControl* shown_panel(Quib::WidgetContainer& widget) {
  tandel::Control* control = tandel::control_of(&widget);
  if (control != nullptr && !control->is_visible()) return nullptr;
  ItemStatControl* found = dynamic_cast<ItemStatControl*>(control);
  for (Quib::Widget* child : widget.widgets)
    if (child != nullptr)
      if (ItemStatControl* above = shown_panel(*child)) found = above;
  return found;
}

// One road of a player of the whole game, from the menu to the fourth day's
// shop, read by watchers that each keep their own faults. The road is played
// once for all of them: a played road is most of a test's time.
class FirstDaysViewTest : public FirstDaysFixture {
 protected:
  void SetUp() override {
    driver_ = std::make_unique<GameDriver>(road_options());
    ASSERT_EQ(driver_->app().Is3DMode(), GetParam());
    player_ = std::make_unique<ScriptedPlayer>(*driver_, whole_game());
  }
  void TearDown() override {
    player_.reset();
    driver_.reset();
  }

  // `read` runs at every tick from the next one on, while the road lasts.
  void every_tick(std::function<void()> read) {
    readers_.push_back(std::move(read));
    if (readers_.size() == 1) schedule_();
  }

  std::string where() const { return player_->top_type() + " after " + player_->last_action(); }

  // The bouquets screen of the first three days: the balloons that wait for
  // nothing (where to sell, the way back to the farm) cover no order's
  // flowers or cone, nor a price tag, also when an order arrives under them.
  // Four orders leave no clear place by the Back button: the way back then
  // hides no more than the tops of the flowers under it.
  void watch_bouquets_balloons() {
    every_tick([this] {
      auto* screen = player_->top_as<BouquetsScreen>();
      if (screen == nullptr || screen->farm() == nullptr) return;
      const math::Point2<int> origin = screen->control().absolute_position();
      for (tandel::Tooltip* balloon : {screen->sell_balloon(), screen->back_balloon()}) {
        if (balloon == nullptr || !balloon->is_visible() || balloon->parent() == nullptr) continue;
        const Box body = body_of(*balloon);
        if (++balloons_ % 150 == 30)
          keep_frame(*driver_, frame_name("bouquets_balloon_" + std::to_string(balloons_ / 150)));
        const std::string text = text_of(*balloon);
        for (const auto& order : screen->farm()->bouquets()) {
          if (!order) continue;
          for (const Box& part : order_parts(*order, origin)) {
            const bool top_only = balloon == screen->back_balloon() && part.y > body.y &&
                                  body.y + body.h - part.y <= most_hidden_top;
            if (body.overlaps(part) && top_only) ++tops_hidden_;
            if (body.overlaps(part) && !top_only && faults_.insert(text).second) {
              keep_frame(*driver_, frame_name("bouquets_covered"));
              ADD_FAILURE() << "\"" << text << "\" " << body.str() << " covers an order at " << part.str()
                            << " on day " << playing()->day() + 1;
            }
          }
        }
        for (const auto& tag : screen->price_labels())
          if (tag) {
            const Box box{origin.x() + tag->position().x(), origin.y() + tag->position().y(),
                          tag->dimensions().width(), tag->dimensions().height()};
            if (body.overlaps(box) && faults_.insert(text + " tag").second)
              ADD_FAILURE() << "\"" << text << "\" " << body.str() << " covers a price tag at " << box.str();
          }
      }
    });
  }

  // Until the third day's shop: the portrait of whoever has news leaves the
  // first town's signs in view.
  void watch_portraits() {
    every_tick([this] {
      if (portraits_done_) return;
      auto* town = player_->top_as<TownScreen>();
      std::shared_ptr<Game> game = playing();
      if (town == nullptr || town->talker() == nullptr || town->talker()->alpha() <= 0.0f || !game ||
          game->current_location() != "location_1")
        return;
      const math::Point2<int> at = town->talker()->absolute_position();
      const math::Dimensions2<int> size = town->talker()->dimensions();
      if (portraits_++ == 0) keep_frame(*driver_, frame_name("town_portrait"));
      for (const Sign& sign : first_town_signs)
        if (at.x() < sign.x + sign.w && sign.x < at.x() + size.width() && at.y() < sign.y + sign.h &&
            sign.y < at.y() + size.height() && faults_.insert(sign.name).second)
          ADD_FAILURE() << "the portrait of " << town->talker()->name() << " at " << at.x() << "," << at.y()
                        << " " << size.width() << "x" << size.height() << " covers the sign " << sign.name;
    });
  }

  // The flowers on the stats panel of whichever screen is on top, read at
  // every tick: the panel counts the flowers in the box, the player's own
  // (the lesson's lent camomiles are in no box); those are never over its
  // size, and a change of screen (into the bouquets screen, where the
  // florist lends the camomiles, and out of it, where they go back) leaves
  // them as they were. On the bouquets screen the basket shows what the box
  // holds, and while a hint covers that screen nothing leaves the box.
  void watch_flower_box() {
    Quib::WidgetManager* widgets = driver_->app().widgetManager;
    ASSERT_NE(widgets, nullptr);
    every_tick([this, widgets] {
      ItemStatControl* panel = shown_panel(*widgets);
      const std::string screen = player_->top_type();
      std::shared_ptr<Game> game = playing();
      if (panel == nullptr || screen.empty() || game == nullptr) return;
      const std::wstring& text = panel->product_text();
      const std::string count(text.begin(), text.end());
      const std::size_t slash = count.find('/');
      if (count.empty()) return;
      const std::string day = std::to_string(game->day() + 1);
      Product flower;
      const InventoryGroup* group = game->inventory_for(flower).find_group("product");
      const int held = group != nullptr ? group->total_count() : 0;
      const int own = held - game->lent_products_held();
      const auto fault = [&](const std::string& key, const std::string& what) {
        if (!faults_.insert(key).second) return;
        keep_frame(*driver_, frame_name("box_" + key));
        ADD_FAILURE() << screen << " says Flowers " << count << " " << what << " on day " << day;
      };
      if (std::stoi(count) != own)
        fault("held_" + screen, "while " + std::to_string(own) + " of " + std::to_string(held) + " held are the box's");
      if (slash != std::string::npos && own > std::stoi(count.substr(slash + 1)))
        fault("over_" + screen, "with " + std::to_string(own) + " of the player's own");
      // On the bouquets screen the basket shows every flower held and not
      // yet in an order: the loose ones, the one in hand, those on their way.
      if (auto* bouquets = player_->top_as<BouquetsScreen>(); bouquets != nullptr && group != nullptr) {
        int free = 0;
        for (const auto& [name, items] : group->items())
          free += static_cast<int>(std::count_if(items.begin(), items.end(),
                                                 [](const InventoryItemPtr& item) { return item && !item->is_used(); }));
        const BouquetItems& items = bouquets->basket();
        const auto& loose = items.loose_items();
        // The flower in hand lies among the loose ones till it is dropped.
        const bool apart = items.held_item() != nullptr &&
                           std::find(loose.begin(), loose.end(), items.held_item()) == loose.end();
        const int basket = static_cast<int>(loose.size()) + (apart ? 1 : 0);
        if (basket != free)
          fault("basket_" + screen, "while the basket shows " + std::to_string(basket) + " of " +
                                        std::to_string(free) + " free in the box");
      }
      // Under a hint the bouquets screen waits: nothing leaves its box then.
      const std::vector<StackEntry> stack = driver_->stack();
      const bool covered = screen != "BouquetsScreen" &&
                           std::any_of(stack.begin(), stack.end(), [](const StackEntry& entry) {
                             return entry.type.ends_with("::BouquetsScreen");
                           });
      if (covered && covered_held_ >= 0 && held < covered_held_)
        fault("behind_bouquets", "after " + std::to_string(covered_held_) + " under " + screen +
                                     " over the bouquets screen");
      covered_held_ = covered ? held : -1;
      if (screen == "BouquetsScreen" && ++bouquets_reads_ == 30) keep_frame(*driver_, frame_name("box_on_bouquets"));
      if (!last_screen_.empty() && screen != last_screen_ && own != last_own_)
        fault("changed_" + last_screen_ + "_" + screen,
              "of which " + std::to_string(own) + " own, " + std::to_string(last_own_) + " on " + last_screen_);
      last_screen_ = screen;
      last_own_ = own;
    });
  }

  // Where the sell balloon shows on the bouquets screen, the player stays
  // till the way back is shown.
  void stay_on_bouquets() {
    for (int i = 0; i < 8000; ++i) {
      auto* screen = player_->top_as<BouquetsScreen>();
      if (screen != nullptr && screen->sell_balloon() != nullptr) break;
      ASSERT_TRUE(player_->act()) << where();
    }
    auto* screen = player_->top_as<BouquetsScreen>();
    ASSERT_NE(screen, nullptr) << "no sell balloon; " << where();
    for (int i = 0; i < 600 && screen->back_balloon() == nullptr; ++i) ASSERT_TRUE(player_->wait(1));
    ASSERT_NE(screen->back_balloon(), nullptr) << "no balloon shows the way back";
    ASSERT_TRUE(player_->wait(10));
    keep_frame(*driver_, frame_name("bouquets_back"));
  }

  // On the third day's shop: the florist took the five daisies (bed buying
  // opened with her answer), and her words then, as the language file has
  // them, name the control that opens bouquets ("click Bouquets").
  void florist_names_bouquets() {
    portraits_done_ = true;
    EXPECT_GT(portraits_, 0) << "no one had news in town";
    std::shared_ptr<Game> game = playing();
    ASSERT_TRUE(game != nullptr && game->has_mark("shop_ridges")) << "the florist's order is not done";
    const std::wstring label = tandel::Skin::instance()->text("root/button/shop_button_sell_prod/@label");
    ASSERT_FALSE(label.empty());
    const std::wstring words = tandel::Skin::instance()->text(
        "root/quests/location_1/quests/first_bouquets/sub_quests/order_daisies/dialog/question/answer_1/phrase_1/@text");
    EXPECT_NE(words.find(L"click " + label), std::wstring::npos)
        << "the florist's words on bouquets name no control: " << std::string(words.begin(), words.end());
  }

  // Day 3: the top right bed bought, a seed planted on it, the pointer moved
  // off to the field's right margin. The Sell offer of the new plant has gone
  // and the seeds offer of the empty beds is in view; on the planted bed the
  // Sell offer shows and stays while the pointer goes up to its button, whose
  // click opens the sale.
  void sell_offer_follows_the_pointer();

  // Day 4: with the pointer on Start the Day no Sell offer shows.
  void no_sell_offer_on_start_the_day() {
    auto* shop = player_->top_as<ShopScreenFarm>();
    ASSERT_NE(shop, nullptr);
    ShopViewControl* view = &shop->shop_view();
    ASSERT_NE(view->ridges_item(), nullptr);
    const tandel::StringButton& start = shop->start_day_button();
    const math::Point2<int> at = start.absolute_position();
    driver_->move_at(driver_->tick() + 1, at.x() + start.dimensions().width() / 2,
                     at.y() + start.dimensions().height() / 2);
    ASSERT_TRUE(player_->wait(20));
    keep_frame(*driver_, frame_name("sell_4_day_4"));
    EXPECT_FALSE(view->ridges_item()->sell_panel()->is_visible()) << "a Sell offer shows on day 4";
  }

  std::unique_ptr<GameDriver> driver_;
  std::unique_ptr<ScriptedPlayer> player_;
  std::set<std::string> faults_;
  int balloons_ = 0;
  // Steps at which the way back hid the tops of flowers under it.
  int tops_hidden_ = 0;
  static constexpr int most_hidden_top = 20;
  int portraits_ = 0;
  bool portraits_done_ = false;
  int bouquets_reads_ = 0;
  std::string last_screen_;
  int last_own_ = 0;
  // The flowers held while a screen covers the bouquets screen, -1 when none does.
  int covered_held_ = -1;

 private:
  void schedule_() {
    driver_->at(driver_->tick() + 1, [this] {
      schedule_();
      for (const auto& read : readers_) read();
    });
  }

  std::vector<std::function<void()>> readers_;
};

void FirstDaysViewTest::sell_offer_follows_the_pointer() {
  GameDriver& driver = *driver_;
  ScriptedPlayer& player = *player_;
  auto* shop = player.top_as<ShopScreenFarm>();
  ASSERT_NE(shop, nullptr);
  ShopViewControl* view = &shop->shop_view();
  Farm& farm = view->farm();

  // The bed for sale at the top right, bought with a click on it and Buy.
  const auto top_right = [&]() -> const ShopRidgeNode* {
    const ShopRidgeNode* found = nullptr;
    for (const auto& node : view->ridges_item()->nodes())
      if (!node->installed() && (found == nullptr || node->anchor().y() < found->anchor().y() ||
                                 (node->anchor().y() == found->anchor().y() && node->anchor().x() > found->anchor().x())))
        found = node.get();
    return found;
  };
  ASSERT_NE(view->ridges_item(), nullptr);
  const ShopRidgeNode* for_sale = top_right();
  ASSERT_NE(for_sale, nullptr);
  Ridge* bed = for_sale->ridge();
  player.click_point(for_sale->anchor().x(), for_sale->anchor().y(), 20);
  ASSERT_NE(view->popup(), nullptr) << "a click on a pale bed opens its popup; " << where();
  auto* buy = find_control<BuyShopItemControl>(*view->popup());
  ASSERT_NE(buy, nullptr);
  player.click(buy->buy_button(), 30);
  const ShopRidgeNode* bought = node_of(*view, bed);
  ASSERT_TRUE(bought != nullptr && bought->installed()) << "the bed was bought; " << where();

  // A seed on it: a click on the bed, then the first plant of the choice.
  player.click_point(bought->anchor().x(), bought->anchor().y(), 20);
  ASSERT_NE(view->vegetation_balloon(), nullptr) << "a click on the new bed opens the plant choice; " << where();
  auto* choice = dynamic_cast<BuyVegetationControl*>(view->vegetation_balloon()->content().get());
  ASSERT_TRUE(choice != nullptr && !choice->entries().empty());
  const math::Point2<int> corner = choice->absolute_position();
  player.click_point(corner.x() + choice->entries().front().position.x() + 5,
                     corner.y() + choice->dimensions().height() - 5, 30);
  ASSERT_NE(bed->vegetation(), nullptr) << "the seed was planted; " << where();

  RidgesShopItem& offers = *view->ridges_item();
  const auto seeds_due = [&] {
    for (const auto& node : offers.nodes())
      if (node->installed() && node->ridge()->vegetation() == nullptr) return !farm.buy_vegetation_set().empty();
    return false;
  };
  // Off to the field's right margin.
  driver.move_at(driver.tick() + 1, 785, 380);
  ASSERT_TRUE(player.wait(20));
  keep_frame(driver, frame_name("sell_1_pointer_off"));
  EXPECT_FALSE(offers.sell_panel()->is_visible()) << "the Sell offer stays after the pointer left its bed";
  if (seeds_due()) {
    EXPECT_TRUE(offers.vegetation_panel()->is_visible()) << "the seeds offer of the empty beds is hidden";
  }

  // Back on the plant's bed, then up to its offer's button.
  bought = node_of(*view, bed);
  ASSERT_NE(bought, nullptr);
  driver.move_at(driver.tick() + 1, bought->anchor().x(), bought->anchor().y());
  ASSERT_TRUE(player.wait(20));
  ASSERT_TRUE(offers.sell_panel()->is_visible()) << "no Sell offer on the pointed plant";
  EXPECT_EQ(offers.offer_bed(*offers.sell_panel()), bed);
  keep_frame(driver, frame_name("sell_2_on_the_bed"));
  const math::Point2<int> button = view->absolute_position() + offers.offer_target(*offers.sell_panel()) +
                                   math::Point2<int>(offers.sell_panel()->width() / 2, offers.sell_panel()->height() / 2);
  for (int step = 1; step <= 4; ++step)
    driver.move_at(driver.tick() + static_cast<uint64_t>(step),
                   bought->anchor().x() + view->absolute_position().x() + (button.x() - bought->anchor().x() - view->absolute_position().x()) * step / 4,
                   bought->anchor().y() + view->absolute_position().y() + (button.y() - bought->anchor().y() - view->absolute_position().y()) * step / 4);
  ASSERT_TRUE(player.wait(20));
  EXPECT_TRUE(offers.sell_panel()->is_visible()) << "the Sell offer went on the way to its button";
  // Pressed where the pointer came to rest.
  driver.click_at(driver.tick() + 1, button.x(), button.y());
  ASSERT_TRUE(player.wait(30));
  ASSERT_NE(view->popup(), nullptr) << "the Sell offer's button opens the sale";
  auto* sale = dynamic_cast<SellShopVegetation*>(view->popup()->content().get());
  ASSERT_NE(sale, nullptr);
  keep_frame(driver, frame_name("sell_3_sale_popup"));
  const math::Point2<int> cancel = sale->cancel_button().absolute_position();
  driver.move_at(driver.tick() + 1, cancel.x() + 10, cancel.y() + 10);
  driver.click_at(driver.tick() + 8, cancel.x() + 10, cancel.y() + 10);
  ASSERT_TRUE(player.wait(40));
  ASSERT_TRUE(view->popup() == nullptr || view->popup()->parent() == nullptr) << "Cancel closes the sale";
  ASSERT_NE(bed->vegetation(), nullptr) << "nothing was sold";
}

// What a new player sees on the shop, the town and the bouquets screen from
// the menu to the fourth day's shop, each watcher above on the one road.
TEST_P(FirstDaysViewTest, TheOffersBalloonsPortraitsAndCountsOfTheFirstFourDays) {
  watch_bouquets_balloons();
  watch_portraits();
  ASSERT_NO_FATAL_FAILURE(watch_flower_box());
  ASSERT_NO_FATAL_FAILURE(stay_on_bouquets());
  ASSERT_TRUE(reach_shop(*player_, 3)) << where();
  ASSERT_NO_FATAL_FAILURE(florist_names_bouquets());
  ASSERT_NO_FATAL_FAILURE(sell_offer_follows_the_pointer());
  ASSERT_TRUE(reach_shop(*player_, 4)) << where();
  no_sell_offer_on_start_the_day();
  EXPECT_GT(balloons_, 0) << "no balloon showed on the bouquets screen";
  EXPECT_GT(bouquets_reads_, 0) << "the bouquets screen never showed";
}

INSTANTIATE_TEST_SUITE_P(Modes, FirstDaysViewTest, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return std::string(info.param ? "ThreeD" : "TwoD");
                         });

}  // namespace
}  // namespace orvan::velmora::testing
