/*
 * Runs the screen on which flowers from the player's inventory are placed into the farm's bouquet
 * orders. The input handler turns pointer events into moves of one held flower in the basket, and
 * a drop that completes an order leads to submit_bouquet. Automatic filling uses the same basket,
 * with flights that update advances through tick. Until its hints are marked as shown, a lesson
 * limits the order, the place and the flower that can be used. An inventory listener keeps the
 * basket and the sell panel in step with the goods.
 */
#include "game/screens/bouquets_screen.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <vector>

#include "framework/graphics/graphics.h"
#include "framework/graphics/memory_image.h"
#include "game/app/app.h"
#include "game/app/farm_screen_system.h"
#include "game/controls/kept_in_view.h"
#include "game/controls/place_balloon.h"
#include "game/controls/stats_panel.h"
#include "game/economy/medal.h"
#include "game/objects/bouquet_data.h"
#include "game/objects/bouquet_item.h"
#include "game/objects/bouquet_items.h"
#include "game/objects/inventory_manager.h"
#include "game/objects/product.h"
#include "game/screens/game_menu_screen.h"
#include "game/screens/medal_gained_screen.h"
#include "game/screens/shop_view_control.h"
#include "game/screens/tutorial_screen.h"
#include "game/world/balance_tables.h"
#include "game/world/game.h"
#include "game/world/game_event_hub.h"
#include "game/world/game_session.h"
#include "game/world/hint_queue.h"
#include "game/world/user.h"
#include "libs/properties/property_manager_registry.h"
#include "libs/properties/tandel_property_holder.h"
#include "tandel/controls/basic_static.h"
#include "tandel/controls/control_property_holder.h"
#include "tandel/controls/static_text.h"
#include "tandel/controls/tooltip.h"
#include "tandel/skin/skin.h"
#include "tandel/spots/string_spot.h"
#include "tandel/widgets/image_push_button.h"
#include "tandel/widgets/string_button.h"
#include "tandel/widgets/text_spot_prop.h"

namespace orvan::velmora {
namespace {

constexpr const char* lang = properties::lang_property_manager_id;
constexpr const char* balloon_frame = "root/tutorial/baloon";
// How far the tip of the tail lies in from the balloon's side edge; flower_balloon_tip counts with
// the same number to find where the tail points.
constexpr int balloon_tail = 20;
// From a place of an order to the top of the flower drawn on it.
constexpr int balloon_clearance = 20;
// In pixels and compared with a strict less-than: 29 snaps, 30 does not.
constexpr int snap_distance = 30;

std::wstring skin_text(const std::string& path) {
  tandel::Skin* skin = tandel::Skin::instance();
  return skin != nullptr ? skin->text(path) : std::wstring();
}

int pixel_length(const math::Point2<int>& a, const math::Point2<int>& b) {
  const double dx = a.x() - b.x();
  const double dy = a.y() - b.y();
  return static_cast<int>(std::sqrt(dx * dx + dy * dy));
}

math::Point2<int> rounded(const math::Vector2<float>& v) {
  return {static_cast<int>(v.x() + 0.5f), static_cast<int>(v.y() + 0.5f)};
}

// A null item, another kind of item and a flower without a product all answer false, so callers
// can pass what an order's place returns without checking it.
bool is_tutorial_flower(const BouquetItem* item) {
  const auto* flower = dynamic_cast<const ProductBouquetItem*>(item);
  if (flower == nullptr) return false;
  const std::shared_ptr<Product>& product = const_cast<ProductBouquetItem*>(flower)->product();
  return product && product->name() == BouquetsScreen::tutorial_flower;
}

// The empty places of an order that want the tutorial's flower.
int wanted_tutorial_flowers(const Farm::BouquetData& order) {
  // Places that are already filled do not count: an order of three tutorial flowers with one
  // placed wants 2.
  int wanted = 0;
  for (int j = 0; j < order.flower_count(); ++j)
    if (is_tutorial_flower(order.flower_at(j).get()) && order.placed_item_at(j) == nullptr) ++wanted;
  return wanted;
}

// The hub passes the order through to its listeners untouched.
const FarmBouquetData& as_event_data(const Farm::BouquetData& order) {
  // The same object under another type, not a copy, so the order has to live until the listeners
  // are done; submit_bouquet holds it for that long.
  return *reinterpret_cast<const FarmBouquetData*>(&order);
}

}  // namespace

// Registers an opener that looks the session up when it is called, not at install time. It answers
// null without a session, app, game or current farm, because the screen's constructor uses the app
// and the game without checking them.
void install_bouquets_screen() {
  set_bouquets_screen_opener([](Game&) -> std::shared_ptr<tandel::BasicScreen> {
    GameSession* session = GameSession::instance();
    if (session == nullptr || session->app() == nullptr || !session->game() ||
        !session->game()->current_farm())
      return nullptr;
    // Held by the shop view that opened it: screens kept for later release
    // die at the next update of a screen over it, while it is still stacked.
    std::shared_ptr<tandel::BasicScreen> screen = std::make_shared<BouquetsScreen>(*session);
    session->app()->farm_screen_system().push_modal_screen(*screen);
    return screen;
  });
}

// --- the input handler ---------------------------------------------------------------------

BouquetsScreen::InputHandler::InputHandler(BouquetsScreen& screen, BouquetItems& basket)
    : screen_(&screen), basket_(&basket) {}

tandel::EventInterest BouquetsScreen::InputHandler::accepts_event(const tandel::events::Event& event) {
  return dynamic_cast<const tandel::SelectPressEvent*>(&event) != nullptr ||
         dynamic_cast<const tandel::SelectReleaseEvent*>(&event) != nullptr ||
         dynamic_cast<const tandel::PositionEvent*>(&event) != nullptr;
}

// Does nothing while a flight is under way: the flying flower is the basket's held one, and a
// pointer move or release would drag or drop it halfway. The answer is false on all paths, also
// when the event has been acted on.
tandel::EventTaken BouquetsScreen::InputHandler::on_event(const tandel::events::Event& event) {
  if (event.taken_by() != nullptr || !flights_.empty()) return false;
  const auto* cursor = dynamic_cast<const tandel::CursorEvent*>(&event);
  if (cursor == nullptr) return false;
  const math::Point2<int> at = cursor->position();
  const bool inside = contains(at);
  // The basket and the orders' flower points count from the handler's corner. auto_fill is the
  // exception: it gets the absolute point and subtracts the origin itself.
  const math::Point2<int> origin = absolute_position();
  const math::Point2<int> local(at.x() - origin.x(), at.y() - origin.y());
  if (dynamic_cast<const tandel::PositionEvent*>(&event) != nullptr) {
    if (inside) {
      // Only the held flower follows the pointer: its old and new places are drawn again.
      const Quib::Rect before = basket_->held_area();
      on_position_(local);
      mark_held_moved_(before);
    } else if (basket_->held_item()) {
      // Leaving the screen lets go of the flower like a release: an order
      // it completes is submitted as well, never left full on the shelf.
      on_release_(at);
      mark_dirty();
    }
  } else if (dynamic_cast<const tandel::SelectPressEvent*>(&event) != nullptr) {
    // A press anywhere, inside or not, takes the back balloon away and starts its wait again from
    // zero.
    screen_->back_timer_ = 0.0f;
    screen_->drop_balloon_(screen_->back_balloon_);
    if (inside) {
      // The three answers to a press exclude each other. Automatic filling gets its turn only
      // where no flower was lifted and the lesson had nothing to refuse.
      if (basket_->pick_at(local)) {
        screen_->show_flower_balloon(true);
      } else if (screen_->lesson_refuses_(local)) {
        // The lesson lifts only its own flowers: the balloon says why.
        screen_->show_flower_balloon(false, true);
      } else {
        auto_fill(at);
      }
    }
  } else if (inside) {
    on_release_(local);
  }
  return false;
}

// Moves the held flower, then searches the orders for the nearest place that wants its kind and is
// free. That place becomes the target, and the flower snaps to it once it is close enough. Without
// a held flower or a farm it ends after the drag.
void BouquetsScreen::InputHandler::on_position_(const math::Point2<int>& at) {
  basket_->drag_to(at);
  const BouquetItemPtr& held = basket_->held_item();
  Farm* farm = screen_->farm();
  if (!held || farm == nullptr) return;
  int best = INT_MAX;
  Farm::BouquetData* best_order = nullptr;
  int best_slot = -1;
  const Farm::BouquetOrders& orders = farm->bouquets();
  for (int i = 0; i < static_cast<int>(orders.size()); ++i) {
    // During the lesson one order and one place are open; -1 in either field means no such limit.
    if (screen_->tutorial_order_ != -1 && i != screen_->tutorial_order_) continue;
    Farm::BouquetData* order = orders[static_cast<std::size_t>(i)].get();
    if (order == nullptr) continue;
    for (int j = 0; j < order->flower_count(); ++j) {
      if (screen_->tutorial_slot_ != -1 && j != screen_->tutorial_slot_) continue;
      const BouquetItemPtr wanted = order->flower_at(j);
      if (!wanted || !wanted->same_kind(*held)) continue;
      const BouquetItemPtr placed = order->placed_item_at(j);
      // The place the held flower itself has taken still counts as free, so a snapped flower keeps
      // its own place among the candidates.
      if (placed && placed != held) continue;
      const int d = pixel_length(order->flower_point(j), at);
      // On equal distances the place found first stays.
      if (d >= best) continue;
      best = d;
      best_order = order;
      best_slot = j;
    }
  }
  if (best_order == nullptr) return;
  basket_->set_target(best_order->flower_at(best_slot).get(), best_order->flower_point(best_slot));
  // The target is set at any distance, the snap needs less than 30 pixels. A flower that is
  // already snapped is not snapped again on each further move.
  if (best < snap_distance && !basket_->is_snapped()) basket_->snap(best_order, best_slot);
}

// Marks the old and the new area separately, so the space between them is not drawn again. With
// the origin at 0, an area at x 10 that is 32 wide is marked from x 9 with a width of 34.
void BouquetsScreen::InputHandler::mark_held_moved_(const Quib::Rect& before) {
  const Quib::Rect after = basket_->held_area();
  if (before == after) return;
  const math::Point2<int> origin = absolute_position();
  // A pixel around for the filtering of a scaled picture.
  for (const Quib::Rect& area : {before, after})
    if (!area.IsEmpty())
      mark_dirty_area(Quib::Rect(area.x + origin.x() - 1, area.y + origin.y() - 1,
                                 area.width + 2, area.height + 2));
}

void BouquetsScreen::InputHandler::on_release_(const math::Point2<int>& at) {
  // Asked before the drop, which ends the hold; the steps after it still need to know how the
  // flower was held.
  const bool snapped = basket_->is_snapped();
  // A release with nothing held leaves the balloon as it is: it may be
  // telling why a flower was not lifted.
  const bool held = basket_->held_item() != nullptr;
  Farm::BouquetData* completed = basket_->drop(at);
  if (completed != nullptr) {
    // The first full bouquet waits for its hint: the order is kept in pending_order_, and
    // on_enter_top submits it when this screen is on top again. Once the hint counts as shown,
    // orders are submitted straight from the release.
    if (!screen_->shown_("full_bouquet")) {
      screen_->game_->hint_queue().enqueue(hint_key, "full_bouquet");
      screen_->pending_order_ = completed;
    } else {
      screen_->submit_bouquet(completed);
    }
  }
  // A flower dropped away from its place has filled nothing, so the lesson stays at its step.
  if (snapped) screen_->advance_tutorial();
  if (held || snapped || completed != nullptr) screen_->show_flower_balloon(false);
}

// Takes an absolute point and works on the first place found within auto_fill_radius, in the order
// of the shelf, not on the nearest one. Level 1 sends one flower to that place. Level 2 starts
// there too, but falls back to other empty places of the same order, and tick keeps it going.
void BouquetsScreen::InputHandler::auto_fill(const math::Point2<int>& click) {
  Farm* farm = screen_->farm();
  if (farm == nullptr) return;
  // A table longer than two levels keeps the whole-order fill at the top.
  const int level = std::min(farm->auto_bouquet_level().level(), 2);
  if (level <= 0) return;
  const math::Point2<int> origin = absolute_position();
  const math::Point2<int> local(click.x() - origin.x(), click.y() - origin.y());
  for (const auto& shared : farm->bouquets()) {
    Farm::BouquetData* order = shared.get();
    if (order == nullptr) continue;
    for (int j = 0; j < order->flower_count(); ++j) {
      if (pixel_length(order->flower_point(j), local) >= auto_fill_radius) continue;
      const bool empty = order->placed_item_at(j) == nullptr;
      // The search ends at the place that was hit, even when it is already filled or no flower
      // fits it.
      if (level == 1) {
        if (empty) (void)fill_slot(order, j);
        return;
      }
      if (level == 2) {
        // Reached when the clicked place is filled or the basket has no flower for it. With place
        // 0 filled, a click on it starts a flight to place 1 if that is empty and a matching
        // flower lies loose.
        if (!(empty && fill_slot(order, j))) (void)fill_bouquet(order);
        return;
      }
    }
  }
}

// Lifts the first loose flower of the wanted kind and queues its flight. True means that a flight
// has begun, not that the place is filled: that happens when tick lands it. A null order, a place
// that wants nothing and a basket without the kind answer false.
bool BouquetsScreen::InputHandler::fill_slot(Farm::BouquetData* order, int slot) {
  const BouquetItemPtr wanted = order != nullptr ? order->flower_at(slot) : nullptr;
  if (!wanted) return false;
  for (const BouquetItemPtr& item : basket_->loose_items()) {
    if (!wanted->same_kind(*item)) continue;
    FlyingFlower flight;
    flight.start = {static_cast<float>(item->position().x()), static_cast<float>(item->position().y())};
    const math::Point2<int> end = order->flower_point(slot);
    flight.end = {static_cast<float>(end.x()), static_cast<float>(end.y())};
    flight.order = order;
    flight.slot = slot;
    const BouquetItemPtr picked = item;  // picking reorders the basket
    (void)basket_->pick(picked);
    // One flight at a time is queued by the calls here: on_event ignores input while one is
    // waiting, and tick removes the landed one before it starts another.
    flights_.push_back(flight);
    return true;
  }
  return false;
}

// Starts at most one flight, for the first empty place the basket can serve. The rest of the order
// follows because tick calls this again after each landing: with place 1 of three filled, the
// flights go to 0 and then to 2.
bool BouquetsScreen::InputHandler::fill_bouquet(Farm::BouquetData* order) {
  if (order == nullptr) return false;
  for (int j = 0; j < order->flower_count(); ++j)
    if (order->placed_item_at(j) == nullptr && fill_slot(order, j)) return true;
  return false;
}

// Serves the stats panel first, then moves the flight at the front of the queue. At its end the
// flower is snapped to its place and dropped, just as a hand would do it, so completion is found
// by the same basket code.
void BouquetsScreen::InputHandler::tick(float dt) {
  if (screen_->stats_panel_) {
    screen_->stats_panel_->update_quest_button(dt);
    if (screen_->stats_panel_->menu_requested()) {
      // Cleared before the menu opens, so that one request opens one menu. A flight under way
      // waits for a later tick.
      screen_->stats_panel_->clear_menu_request();
      screen_->open_game_menu_();
      return;
    }
  }
  if (flights_.empty()) return;
  FlyingFlower& flight = flights_.front();
  flight.elapsed += dt;
  // The share of the way covered, held at 1 so that a long step ends on the place and not beyond
  // it. Half of flight_time gives 0.5, the middle between start and end.
  const float k = std::min(flight.elapsed / flight_time, 1.0f);
  const math::Vector2<float> at(flight.start.x() + (flight.end.x() - flight.start.x()) * k,
                                flight.start.y() + (flight.end.y() - flight.start.y()) * k);
  basket_->drag_to(rounded(at));
  mark_dirty();
  if (k < 1.0f) return;
  // Copied out now, because flight refers to the queue's front element, which pop_front destroys.
  Farm::BouquetData* order = flight.order;
  basket_->snap(order, flight.slot);
  Farm::BouquetData* completed = basket_->drop(rounded(flight.end));
  flights_.pop_front();
  // A flight that completes the order submits it without waiting for the full_bouquet hint. It
  // must also return here: the farm has put another order in the place, and the pointer no longer
  // stands for one on the shelf.
  if (completed != nullptr) {
    screen_->submit_bouquet(completed);
    return;
  }
  Farm* farm = screen_->farm();
  // Below level 2 the click was worth one flower, so nothing follows its landing.
  if (farm != nullptr && farm->auto_bouquet_level().level() >= 2) (void)fill_bouquet(order);
}

// --- the screen ----------------------------------------------------------------------------

BouquetsScreen::BouquetsScreen(GameSession& session)
    : tandel::BasicScreen(session.app()->farm_screen_system(), root_path),
      session_(&session),
      game_(session.game()),
      farm_(game_ ? game_->current_farm() : nullptr),
      step_(static_cast<float>(session.app()->update_step_ms()) / 1000.0f),
      sell_panel_(game_.get(),
                  [this](const std::shared_ptr<InventoryItem>& item) {
                    drop_balloon_(sell_balloon_);
                    // The panel is constructed before the basket, hence the check. An item that is
                    // no product casts to null.
                    if (basket_) basket_->remove_product(dynamic_cast<const Product*>(item.get()));
                  }),
      fade_(*this, *session.app(), 0.25f) {
  const std::string root = root_path;
  stats_panel_ = std::make_unique<ItemStatControl>(control(), *game_);
  // Every order place holds an order with flowers.
  if (farm_) farm_->ensure_bouquet_orders();
  // The background, and no shade over the shop below.
  if (tandel::Skin* skin = tandel::Skin::instance())
    background_ = skin->find_image(game_->current_location() == "location_5"
                                       ? "root/bouquets_screen_loc5/background"
                                       : "root/bouquets_screen/background");
  set_shade(0.0f);
  // Buttons.
  next_ = std::make_unique<tandel::ImagePushButton>(control(), root + "/next");
  prev_ = std::make_unique<tandel::ImagePushButton>(control(), root + "/prev");
  next_holder_ = std::make_unique<tandel::PropertyControlHolder>(*next_, root + "/next", lang);
  prev_holder_ = std::make_unique<tandel::PropertyControlHolder>(*prev_, root + "/prev", lang);
  exit_ = std::make_unique<tandel::StringButton>(control(), root + "/exit", "root/button_styles/normal", nullptr);
  exit_->set_text(skin_text("root/button/back/@label"));
  exit_->set_action([this] { close(); });
  next_->set_action([this] { next_page(); });
  prev_->set_action([this] { prev_page(); });
  // Only the first location with hints on teaches bouquets.
  if (game_->current_location() != "location_1" || !hints_on_()) {
    // Marking the hints as shown is what switches the lesson off: lending flowers, the tutorial
    // steps and the balloons all ask shown_ first.
    mark_shown_("bouquets");
    mark_shown_("full_bouquet");
  }
  // The tutorial's camomiles: as many as its order's empty places want, lent
  // by the florist, so the box keeps its count (they are in no box) and its
  // bouquet takes them all; those not used go back when the screen closes,
  // and coming back lends them again.
  if (!shown_("bouquets")) {
    Product camomile;
    camomile.set_name(tutorial_flower);
    const int owned = game_->inventory_for(camomile).count_of(camomile);
    const std::shared_ptr<Farm::BouquetData> order = farm_ && farm_->bouquet_count() > 0 ? farm_->bouquet(0) : nullptr;
    const int wanted = order ? wanted_tutorial_flowers(*order) : 0;
    // Makes up the difference only: with 3 wanted and 1 owned, 2 are lent and added. With enough
    // owned, nothing is lent and lent_ is not set here.
    if (owned < wanted) {
      game_->lend_products(tutorial_flower, wanted - owned);
      lent_ = true;
      for (int i = owned; i < wanted; ++i) {
        auto gift = std::make_shared<Product>();
        gift->set_name(tutorial_flower);
        game_->add_item(gift);
      }
    }
  }
  // Without the lesson nobody gives camomiles: an order that needs more of
  // them than the player has could never be filled, so it makes room.
  if (farm_ && shown_("bouquets")) {
    Product camomile;
    camomile.set_name(tutorial_flower);
    const int owned = game_->inventory_for(camomile).count_of(camomile);
    for (int i = 0; i < farm_->bouquet_count(); ++i) {
      const std::shared_ptr<Farm::BouquetData> order = farm_->bouquet(i);
      if (!order) continue;
      const int wanted = wanted_tutorial_flowers(*order);
      // Each order is compared with the whole count by itself: with 2 owned, two orders that want
      // 2 each both stay, while one that wants 3 is replaced.
      if (wanted == 0 || wanted <= owned) continue;
      for (int j = 0; j < order->flower_count(); ++j)
        if (const BouquetItemPtr placed = order->placed_item_at(j)) {
          // Flowers already placed go back to the inventory before the refill, so the player does
          // not lose them with the old order.
          order->clear_placed(j);
          placed->return_to_inventory(*game_);
        }
      farm_->refill_bouquet(i);
    }
  }
  // The basket under the sell panel.
  build_basket_();
  // The handler keeps a plain pointer to the basket, so the basket has to be built by now and must
  // not be replaced while the handler is in use.
  input_handler_ = std::make_shared<InputHandler>(*this, *basket_);
  input_handler_->set_position({0, 0});
  input_handler_->set_dimensions({size().x(), size().y()});
  control().add_child(*input_handler_);
  control().add_child(sell_panel_);
  // Captions.
  for (const char* name : {"screen_caption", "bouquet_shop_caption", "own_basket_caption", "bouquet_orders_caption"}) {
    // The screen's caption has its text under another key; the other captions use their own name.
    const std::string text_key = name == std::string("screen_caption") ? "flower_shop_caption" : name;
    captions_.push_back(std::make_unique<tandel::TextSpotProp>(&control(), root + "/" + name,
                                                                root + "/@" + text_key, lang));
  }
  // Order places.
  if (farm_) {
    tandel::Skin* skin = tandel::Skin::instance();
    const Farm::BouquetOrders& orders = farm_->bouquets();
    for (std::size_t j = 0; j < orders.size(); ++j) {
      // Skin points count from 1, orders from 0: the first order stands at bp1. An order without a
      // point in the skin keeps the position it has.
      const std::string point = root + "/bouquet_points/bp" + std::to_string(j + 1);
      if (orders[j] && skin != nullptr && skin->value_exist(point, "position"))
        orders[j]->set_position(skin->position(point));
    }
  }
  // The hints of this screen.
  for (const char* hint : {"bouquets_1", "bouquets_2", "bouquets_3", "bouquets_4", "auto_fill_bouquet"})
    game_->hint_queue().enqueue(hint_key, hint);
  // Comes after the basket is built, since the lesson picks its flower from the loose ones there.
  advance_tutorial();
  update_page_buttons_();
  if (farm_) {
    auto_bouquet_ = std::make_unique<AutoBouquetLevelControl>(farm_->auto_bouquet_level());
    control().add_child(*auto_bouquet_);
  }
  // Sold, gathered or placed products change the panel.
  Product product;
  // Registered after the lent flowers were added, so that adding them does not call into a screen
  // still being built. The callback holds this, and the destructor has to remove it.
  listener_id_ = game_->inventory_for(product).add_listener(
      [this](InventoryManager&) { refresh_after_inventory_change_(); });
  sell_panel_.refresh();
}

// Order matters here. The listener goes first, because giving back the lent flowers changes the
// inventory and would otherwise call into a screen that is being taken apart.
BouquetsScreen::~BouquetsScreen() {
  if (game_ && listener_id_ != -1) {
    Product product;
    game_->inventory_for(product).remove_listener(listener_id_);
  }
  // However the screen went (a quit from its game menu), the lent flowers go back.
  give_back_lent_();
  drop_balloon_(back_balloon_);
  drop_balloon_(sell_balloon_);
  drop_balloon_(flower_balloon_);
  tutorial_holder_.reset();
  auto_bouquet_.reset();
  input_handler_.reset();
  captions_.clear();
  price_labels_.clear();
  exit_.reset();
  // The property holders were made on the buttons, so they go before them.
  prev_holder_.reset();
  next_holder_.reset();
  prev_.reset();
  next_.reset();
  stats_panel_.reset();
}

// Without a user everything counts as shown, so no lesson starts that could not be recorded as
// finished.
bool BouquetsScreen::shown_(const std::string& hint) const {
  const std::shared_ptr<User>& user = session_->user();
  return user == nullptr || user->has_shown_hint(hint);
}

void BouquetsScreen::mark_shown_(const std::string& hint) const {
  if (const std::shared_ptr<User>& user = session_->user()) user->add_shown_hint(hint);
}

bool BouquetsScreen::hints_on_() const { return game_->hint_queue().enabled(); }

bool BouquetsScreen::is_top_() const { return screen_system().top_screen() == this; }

// Fills a new basket with the products in the inventory that are not used. The blank product
// serves to find the right inventory and group; without that group the basket stays empty.
void BouquetsScreen::build_basket_() {
  basket_ = std::make_shared<BouquetItems>(game_.get());
  Product product;
  InventoryGroup* group = game_->inventory_for(product).find_group(product.group());
  if (group == nullptr) return;
  for (const auto& [name, items] : group->items())
    for (const InventoryItemPtr& item : items)
      if (auto flower = std::dynamic_pointer_cast<Product>(item); flower && !flower->is_used())
        basket_->add(std::make_shared<ProductBouquetItem>(flower));
}

// Has to run after whatever changes the page or the goods, since the answers of can_next and
// can_prev depend on both.
void BouquetsScreen::update_page_buttons_() {
  next_->set_visible(sell_panel_.can_next());
  prev_->set_visible(sell_panel_.can_prev());
}

void BouquetsScreen::refresh_after_inventory_change_() {
  // A flower that left the box (taken, sold, given back) leaves the basket
  // too: the basket never shows a flower the box no longer holds.
  if (basket_) {
    // Collected first and removed afterwards, because removing a product changes the list that is
    // being walked. The held flower is left out: it is marked as used while it is carried but
    // still belongs to the basket.
    std::vector<const Product*> gone;
    for (const BouquetItemPtr& item : basket_->loose_items())
      if (auto* flower = dynamic_cast<ProductBouquetItem*>(item.get());
          flower != nullptr && flower->product() && flower->product()->is_used() && item != basket_->held_item())
        gone.push_back(flower->product().get());
    for (const Product* product : gone) basket_->remove_product(product);
    if (!gone.empty()) control().mark_dirty();
  }
  sell_panel_.refresh();
  update_page_buttons_();
}

void BouquetsScreen::next_page() {
  sell_panel_.next_page();
  sell_panel_.refresh();
  update_page_buttons_();
}

void BouquetsScreen::prev_page() {
  sell_panel_.prev_page();
  sell_panel_.refresh();
  update_page_buttons_();
}

void BouquetsScreen::give_back_lent_() {
  // close and the destructor both come here; clearing lent_ makes the second call do nothing.
  if (game_ && lent_) game_->take_back_lent_products();
  lent_ = false;
}

void BouquetsScreen::close() {
  // Keeps a second request from popping another screen off the stack. The flag is also set when
  // the end of the game takes over the leaving.
  if (closed_) return;
  closed_ = true;
  give_back_lent_();
  // Going back once the way back is taught shows the player knows it.
  if (shown_("bouquet_sell_showed")) mark_shown_("bouquet_show_back");
  screen_system().pop_screen();
}

void BouquetsScreen::on_escape() { close(); }

// Finds the order by its address. Null, no farm and an order that has left the shelf all give -1,
// by which submit_bouquet knows to do nothing.
int BouquetsScreen::order_index_(const Farm::BouquetData* order) const {
  if (!farm_ || order == nullptr) return -1;
  const Farm::BouquetOrders& orders = farm_->bouquets();
  for (std::size_t i = 0; i < orders.size(); ++i)
    if (orders[i].get() == order) return static_cast<int>(i);
  return -1;
}

// The index is looked up before the farm acts, because afterwards the pointer no longer leads to
// its place. The same index then serves to write the price of the new order there.
void BouquetsScreen::submit_bouquet(Farm::BouquetData* order) {
  const int index = order_index_(order);
  if (index < 0) return;
  // The farm replaces the order in its place: keep it for the event.
  const std::shared_ptr<Farm::BouquetData> submitted = farm_->bouquets()[static_cast<std::size_t>(index)];
  game_->refresh_inventories();
  farm_->submit_bouquet(submitted);
  game_->events().raise_bouquet_made(as_event_data(*submitted));
  // A plain pointer that must not outlast its order; on_enter_top would otherwise submit it again.
  if (pending_order_ == order) pending_order_ = nullptr;
  update_price_label(index);
  sell_panel_.refresh();
  update_page_buttons_();
  if (auto_bouquet_) auto_bouquet_->update_tooltip();
  control().mark_dirty();
}

// Makes the label on first use, with its font and color, and afterwards changes just text, size
// and position. An index outside the shelf is ignored.
void BouquetsScreen::update_price_label(int index) {
  if (!farm_ || index < 0 || index >= farm_->bouquet_count()) return;
  if (price_labels_.size() <= static_cast<std::size_t>(index)) price_labels_.resize(static_cast<std::size_t>(index) + 1);
  std::shared_ptr<tandel::StringSpot>& label = price_labels_[static_cast<std::size_t>(index)];
  tandel::Skin* skin = tandel::Skin::instance();
  if (!label) {
    label = std::make_shared<tandel::StringSpot>();
    if (skin != nullptr) {
      std::string font_name;
      Quib::Font* font = nullptr;
      // Two ways to the font: through the name stored under the path, and if that gives none,
      // through the path itself.
      if (skin->try_string_value("root/bouquets_shop/font", "font_name", font_name) && !font_name.empty())
        font = skin->find_font(font_name);
      if (font == nullptr) font = skin->find_font("root/bouquets_shop/font");
      label->set_font(font);
      label->set_color(skin->color("root/bouquets_shop/color"));
    }
  }
  const std::shared_ptr<Farm::BouquetData>& order = farm_->bouquets()[static_cast<std::size_t>(index)];
  if (!order) return;
  const float skill = game_->skills().skill_factor("sell_goods");
  // Adding a half before the cut rounds to the nearest whole number: a price of 25 with a factor
  // of 1.5 is 37.5 and shows as 38.
  const int price = static_cast<int>(static_cast<float>(order->price()) * skill + 0.5f);
  tandel::TextReplacements values;
  values[L"%price%"] = std::to_wstring(price);
  label->set_text(skin != nullptr ? skin->formatted_text("root/bouquet/@price", values) : values[L"%price%"]);
  // The size follows the new text, because kept_areas uses it to keep balloons off the price.
  label->set_dimensions(label->text_size());
  label->set_position({order->position().x(), order->position().y() - 8});
}

// Returns a reference, so a missing label answers with a static empty string that outlives the
// call.
const std::wstring& BouquetsScreen::price_label_text(int index) const {
  static const std::wstring none;
  if (index < 0 || static_cast<std::size_t>(index) >= price_labels_.size() || !price_labels_[static_cast<std::size_t>(index)])
    return none;
  return price_labels_[static_cast<std::size_t>(index)]->text();
}

// Moves the lesson to the next empty place of the first order and chooses the flower that may be
// lifted for it. It runs once when the screen is built and then after each drop of a snapped
// flower. When the places are done, it marks the lesson as shown and lifts all its limits.
void BouquetsScreen::advance_tutorial() {
  if (shown_("bouquets") || !farm_ || farm_->bouquet_count() == 0) return;
  Farm::BouquetData* order = farm_->bouquets().front().get();
  if (order == nullptr) return;
  // Checked before anything is locked: one empty place that wants another flower is enough to end
  // the lesson, and its follow-up hints with it.
  for (int i = 0; i < order->flower_count(); ++i) {
    if (order->placed_item_at(i) != nullptr) continue;
    if (!is_tutorial_flower(order->flower_at(i).get())) {
      // An order of other flowers: the tutorial cannot be followed.
      mark_shown_("bouquets");
      mark_shown_("bouquet_sell_showed");
      mark_shown_("full_bouquet");
      return;
    }
  }
  // Stays off for as long as the lesson runs; the branch that ends the lesson turns it on again.
  sell_panel_.disable();
  sell_panel_.refresh();
  tutorial_order_ = 0;
  do {
    // Steps before it tests, so the current place is always left behind. From place 0 with place 1
    // filled and 2 empty it goes to 2; with all three filled it reaches 3, which ends the lesson.
    ++tutorial_slot_;
  } while (tutorial_slot_ < order->flower_count() && order->placed_item_at(tutorial_slot_) != nullptr);
  if (tutorial_slot_ >= 3) {
    mark_shown_("bouquets");
    tutorial_order_ = -1;
    tutorial_slot_ = -1;
    basket_->set_only_item(nullptr);
    sell_panel_.set_enabled(true);
    sell_panel_.refresh();
    drop_balloon_(flower_balloon_);
    return;
  }
  if (!basket_) return;
  // The first loose tutorial flower is a preliminary choice: show_take_balloon_ may pass the role
  // to another of its kind that the balloon can point at.
  for (const BouquetItemPtr& item : basket_->loose_items())
    if (is_tutorial_flower(item.get())) {
      basket_->set_only_item(item.get());
      break;
    }
}

// Builds a balloon that is neither placed nor attached; the caller does both. Without a size from
// the caller the style's text_dim applies, or 300 by 200. Text and frame let the mouse through, so
// flowers under them can still be lifted.
std::shared_ptr<tandel::Tooltip> BouquetsScreen::make_balloon_(const std::string& text_key,
                                                               std::optional<math::Dimensions2<int>> text_size) {
  tandel::Skin* skin = tandel::Skin::instance();
  tandel::TandelPropertyHolder style("root/tutorial", lang);
  auto text = std::make_shared<tandel::StaticText>();
  text->set_position({0, 0});
  text->set_dimensions(text_size.value_or(style.value_dimensions("text_dim", {300, 200})));
  if (skin != nullptr) text->set_font(skin->find_font(style.value("text_font", "")));
  text->set_color(style.value_color("text_color", {255, 255, 255, 255}));
  text->set_text(skin_text(text_key));
  // Comes after the font, the dimensions and the text, since the fitted size depends on them.
  text->fit_to_text();
  tandel::set_mouse_transparent(*text, true);
  auto balloon = std::make_shared<tandel::Tooltip>(balloon_frame, text);
  tandel::set_mouse_transparent(*balloon, true);
  return balloon;
}

// Clears the caller's own pointer, because the rest of the screen reads a set pointer as a balloon
// on show. An empty one is accepted.
void BouquetsScreen::drop_balloon_(std::shared_ptr<tandel::Tooltip>& balloon) {
  if (!balloon) return;
  balloon->detach();
  balloon.reset();
  control().mark_dirty();
}

// Takes down the present flower balloon first, so repeated calls leave a single one. After the
// lesson that is all it does. While dragging it points at the place to fill, otherwise at the
// flower to take.
void BouquetsScreen::show_flower_balloon(bool dragging, bool refused) {
  drop_balloon_(flower_balloon_);
  if (shown_("bouquets")) return;
  // The balloon stands clear of what it points at, with its tail onto it,
  // so the flowers of the basket, the places of the orders and their price
  // tags stay in view. It opens toward the window's middle.
  if (!dragging) return show_take_balloon_(refused);
  std::optional<math::Point2<int>> at;
  if (farm_ && tutorial_order_ >= 0 && tutorial_order_ < farm_->bouquet_count()) {
    const Farm::BouquetData* order = farm_->bouquets()[static_cast<std::size_t>(tutorial_order_)].get();
    if (order != nullptr && tutorial_slot_ >= 0 && tutorial_slot_ < order->flower_count()) {
      // Above the order's topmost place: its other places stay in view.
      int top = order->flower_point(tutorial_slot_).y();
      for (int j = 0; j < order->flower_count(); ++j) top = std::min(top, order->flower_point(j).y());
      // With places at heights 200, 180 and 220 and the wanted one at x 150, the tail points at
      // 150, 160: over the wanted column, 20 above the topmost place.
      at = math::Point2<int>(order->flower_point(tutorial_slot_).x(), top - balloon_clearance);
    }
  }
  flower_balloon_ = make_balloon_("root/tutorial/@bouquet_drag_to_target");
  // Unflipped, the tail is at the right end and the balloon reaches to the left. In the left half
  // of the window it is turned to reach to the right.
  if (at && at->x() < tandel::screen_size().x() / 2) flower_balloon_->flip_horizontally();
  const math::Point2<int> point = at.value_or(math::Point2<int>(0, 0));
  place_balloon(*flower_balloon_, point.x(), point.y(), balloon_tail);
  control().add_child(*flower_balloon_);
}

// Works the tip out from the placed balloon. One of 200 by 80 at 100, 50 points at 280, 130;
// flipped horizontally at 120, 130; flipped vertically the tip is at its top edge, 50. Without a
// balloon the answer is -1, -1.
math::Point2<int> BouquetsScreen::flower_balloon_tip() const {
  if (!flower_balloon_) return {-1, -1};
  const tandel::Tooltip& balloon = *flower_balloon_;
  const math::Point2<int> at = balloon.position();
  const int x = balloon.is_flipped_horizontally() ? at.x() + balloon_tail
                                                  : at.x() + balloon.dimensions().width() - balloon_tail;
  const int y = balloon.is_flipped_vertically() ? at.y() : at.y() + balloon.dimensions().height();
  return {x, y};
}

// The point is absolute while the flowers count from the handler, so its origin is added. On a tie
// the first flower stays, and an empty basket gives null.
BouquetItem* BouquetsScreen::flower_nearest_(const math::Point2<int>& point) const {
  BouquetItem* nearest = nullptr;
  int best = INT_MAX;
  const math::Point2<int> origin = input_handler_->absolute_position();
  for (const BouquetItemPtr& item : basket_->loose_items()) {
    const int d = pixel_length({origin.x() + item->position().x(), origin.y() + item->position().y()}, point);
    if (d < best) {
      best = d;
      nearest = item.get();
    }
  }
  return nearest;
}

void BouquetsScreen::show_take_balloon_(bool refused) {
  // Hanging below the basket's lowest flower: above them it would cover the
  // orders' price tags. Between the sell cells and the panel's buttons it
  // may not reach every column, so its tail ends on the first flower of the
  // lesson's kind that it can point at, and that one is the lesson's.
  flower_balloon_ = make_balloon_(refused ? "root/tutorial/@bouquet_take_lesson_flower"
                                          : "root/tutorial/@bouquet_take_flower");
  flower_balloon_->flip_vertically();
  control().add_child(*flower_balloon_);
  // With no lesson flower chosen there is nothing to point at, so the balloon goes to the corner.
  if (!basket_ || basket_->only_item() == nullptr) {
    place_balloon(*flower_balloon_, 0, 0, balloon_tail);
    return;
  }
  const math::Point2<int> origin = input_handler_->absolute_position();
  int bottom = 0;
  for (const BouquetItemPtr& item : basket_->loose_items()) {
    Quib::Image* picture = item->image();
    // Positions are the middles of the pictures: a flower at height 300 with a picture 40 high
    // reaches down to 320. Without a picture 16 is taken for the half height.
    bottom = std::max(bottom, item->position().y() + (picture != nullptr ? picture->GetHeight() / 2 : 16));
  }
  const int first = sell_panel_.absolute_position().x() + sell_panel_.dimensions().width();
  const int buttons = std::min(stats_panel_->menu_button().absolute_position().x(),
                               stats_panel_->quest_button().absolute_position().x());
  const int width = flower_balloon_->dimensions().width();
  // With the sell panel ending at 200, the nearer button at 700 and a balloon 180 wide, the left
  // edge may lie between 200 and 520. The max keeps last from falling below first, which
  // std::clamp requires.
  const int last = std::max(first, buttons - width);
  // Over the panel's counts it would hide their headings: it ends above them.
  int headings = balloon_window_height;
  for (const math::Rect2& title : stats_panel_->title_rects()) headings = std::min(headings, title.top());
  // How far a left edge would have to be pushed to get into that range: 150 against a range from
  // 200 to 520 gives 50.
  const auto shift = [&](int left) { return std::abs(std::clamp(left, first, last) - left); };
  const auto place_under = [&](const BouquetItem& flower) {
    const math::Point2<int> at(origin.x() + flower.position().x(), origin.y() + bottom);
    // It opens to the side that keeps its tail nearer the flower.
    const bool rightward = shift(at.x() - balloon_tail) < shift(at.x() + balloon_tail - width);
    // Flipping toggles, so it is done only when the present side is the wrong one. For a flower at
    // 210, a width of 180 and the range above, opening rightward needs a push of 10 and leftward
    // one of 150, so it opens to the right.
    if (rightward != flower_balloon_->is_flipped_horizontally()) flower_balloon_->flip_horizontally();
    place_balloon(*flower_balloon_, at.x(), at.y(), balloon_tail);
    const math::Point2<int> placed = flower_balloon_->position();
    // Pushing the balloon into its range can carry the tail away from the flower, which is why the
    // loop below asks where the tip ended up.
    flower_balloon_->set_position({std::clamp(placed.x(), first, last),
                                   std::min(placed.y(), headings - flower_balloon_->dimensions().height())});
  };
  BouquetItem* lesson = basket_->only_item();
  const auto takes = [&](const BouquetItem& item) { return &item == lesson || lesson->same_kind(item); };
  // The one the lesson names first, then the others of its kind.
  std::vector<BouquetItem*> candidates{lesson};
  for (const BouquetItemPtr& item : basket_->loose_items())
    if (item.get() != lesson && takes(*item)) candidates.push_back(item.get());
  for (BouquetItem* candidate : candidates) {
    place_under(*candidate);
    if (BouquetItem* pointed = flower_nearest_(flower_balloon_tip()); pointed != nullptr && takes(*pointed)) {
      // The flower under the tail takes over the lesson, so the one pointed at is also the one
      // that can be lifted.
      basket_->set_only_item(pointed);
      return;
    }
  }
  // Every column ends in another flower: the lesson's flower trades places
  // with the one the tail would end on.
  place_under(*lesson);
  if (BouquetItem* pointed = flower_nearest_(flower_balloon_tip()); pointed != nullptr && !takes(*pointed)) {
    // The swap writes through the references that position returns. Both flowers are then synced,
    // and the balloon is placed anew because the lesson's flower has moved.
    std::swap(lesson->position(), pointed->position());
    lesson->sync_position();
    pointed->sync_position();
    place_under(*lesson);
  }
}

// True when the point lies within the radius of a loose flower that is neither the lesson's nor of
// its kind. With no lesson flower set, nothing is refused.
bool BouquetsScreen::lesson_refuses_(const math::Point2<int>& local) const {
  BouquetItem* lesson = basket_ ? basket_->only_item() : nullptr;
  if (lesson == nullptr) return false;
  for (const BouquetItemPtr& item : basket_->loose_items())
    if (pixel_length(item->position(), local) <= item->radius() && item.get() != lesson && !lesson->same_kind(*item))
      return true;
  return false;
}

void BouquetsScreen::show_back_balloon() {
  // One balloon at a time: not while the lesson's own shows; the sell
  // balloon has made its point by then and gives way.
  if (back_balloon_ || flower_balloon_ || !shown_("bouquet_sell_showed") || shown_("bouquet_show_back")) return;
  back_timer_ += step_;
  // The wait grows by one step per update that passes the check above, so time spent with another
  // balloon on show does not count.
  if (back_timer_ < back_balloon_delay) return;
  // Also restarts the wait for a balloon that finds no place below, so the next try comes after
  // another full delay.
  back_timer_ = 0.0f;
  drop_balloon_(sell_balloon_);
  if (!tutorial_holder_)
    tutorial_holder_ = std::make_unique<tandel::TandelPropertyHolder>("root/tutorial/bouquet_screen", lang);
  // Narrow, so that it fits between the orders.
  back_balloon_ = make_balloon_("root/tutorial/@bouquet_show_back",
                                tutorial_holder_->value_dimensions("sell_flower_tt_dim", {300, 200}));
  control().add_child(*back_balloon_);
  // Where it would cover an order it waits for another moment.
  if (!place_back_balloon_(false)) drop_balloon_(back_balloon_);
}

// The back and sell balloons each have a SteadyPlace of their own, so placing one does not disturb
// what is remembered of the other.
bool BouquetsScreen::place_back_balloon_(bool keeping) {
  return place_near_(*back_balloon_, *exit_, back_steady_, keeping);
}

bool BouquetsScreen::place_sell_balloon_(bool keeping) {
  return place_near_(*sell_balloon_, sell_panel_, sell_steady_, keeping);
}

// Places a balloon beside the control it speaks of, in absolute coordinates. With keeping unset it
// searches anew and answers whether a place was found; the callers drop the balloon if not. With
// keeping set it passes the remembered place on, to be held steady from update to update.
bool BouquetsScreen::place_near_(tandel::Tooltip& balloon, const tandel::Control& named, SteadyPlace& steady,
                                 bool keeping) {
  const math::Point2<int> at = named.absolute_position();
  const Quib::Rect rect(at.x(), at.y(), named.dimensions().width(), named.dimensions().height());
  // A lesson the player must see: with no clear place, where it hides
  // least of the orders' pictures, never over a control or a price.
  const std::vector<KeptArea> kept = kept_in_view(*this, &balloon);
  std::vector<KeptArea> titles;
  const math::Point2<int> origin = control().absolute_position();
  // Caption areas count from the screen's control, so its origin is added to match the absolute
  // rectangle above.
  for (Quib::Rect area : caption_areas())
    titles.push_back({"a title", {area.x + origin.x(), area.y + origin.y(), area.width, area.height}, nullptr});
  const BalloonCovers covers = [&](const Quib::Rect& body) { return covers_any(body, kept); };
  const BalloonHurt hurt = [&](const Quib::Rect& body) {
    // The worse of the two counts, not their sum: 40 over the kept areas and 25 over the titles
    // make 40.
    return std::max(covered_area(body, kept, picture_first), covered_area(body, titles, picture_first));
  };
  // Shown, it keeps its place: what comes under it (an order) stays.
  if (keeping) return keep_steady_around(balloon, steady, step_, rect, balloon_tail, covers, covers, 360, hurt);
  // Forgets the place of an earlier balloon; moved is called only after a new place has been
  // found.
  steady = SteadyPlace();
  if (!place_around(balloon, rect, balloon_tail, covers, 360, hurt)) return false;
  steady.moved();
  return true;
}

std::vector<Quib::Rect> BouquetsScreen::caption_areas() const {
  std::vector<Quib::Rect> areas;
  for (const auto& caption : captions_) {
    const tandel::TextSpot& spot = caption->spot();
    areas.emplace_back(spot.position().x(), spot.position().y(), spot.dimensions().width(),
                       spot.dimensions().height());
  }
  return areas;
}

std::vector<Quib::Rect> BouquetsScreen::kept_areas() const {
  // The titles, every order's cone and flowers, the price tags and the
  // basket's loose flowers: drawn with the screen's own picture.
  std::vector<Quib::Rect> kept = caption_areas();
  if (farm_)
    for (const auto& order : farm_->bouquets()) {
      if (!order) continue;
      const math::Point2<int> at = order->position();
      // The order's own picture is counted for orders of more than three flowers; smaller ones are
      // covered by their flowers alone.
      if (order->flower_count() > 3 && order->image() != nullptr)
        kept.emplace_back(at.x() + order->image_offset().x(), at.y() + order->image_offset().y(),
                          order->image()->GetWidth(), order->image()->GetHeight());
      for (int i = 0; i < order->flower_count(); ++i) {
        const BouquetItemPtr flower = order->flower_at(i);
        Quib::Image* picture = flower ? flower->image() : nullptr;
        if (picture == nullptr) continue;
        const math::Point2<int> p = order->flower_point(i);
        // Flower points are the middles of the pictures: at 100, 80 a picture of 40 by 30 takes
        // the area from 80, 65.
        kept.emplace_back(p.x() - picture->GetWidth() / 2, p.y() - picture->GetHeight() / 2, picture->GetWidth(),
                          picture->GetHeight());
      }
    }
  for (const auto& tag : price_labels_)
    if (tag) kept.emplace_back(tag->position().x(), tag->position().y(), tag->dimensions().width(),
                               tag->dimensions().height());
  if (basket_ && input_handler_) {
    // Turns the handler's coordinates into the control's, in which the other areas here are given.
    const math::Point2<int> origin = input_handler_->absolute_position() - control().absolute_position();
    for (const BouquetItemPtr& item : basket_->loose_items()) {
      Quib::Image* picture = item ? item->image() : nullptr;
      if (picture == nullptr) continue;
      kept.emplace_back(origin.x() + item->position().x() - picture->GetWidth() / 2,
                        origin.y() + item->position().y() - picture->GetHeight() / 2, picture->GetWidth(),
                        picture->GetHeight());
    }
  }
  return kept;
}

void BouquetsScreen::keep_balloons_clear_() {
  // Orders come and go while a balloon shows.
  if (sell_balloon_) place_sell_balloon_(true);
  if (back_balloon_) place_back_balloon_(true);
}

void BouquetsScreen::open_game_menu_() {
  // The stack gets a reference to the menu, so this member keeps it alive until on_enter_top lets
  // it go.
  game_menu_ = std::make_shared<GameMenuScreen>(*session_);
  screen_system().push_modal_screen(*game_menu_);
}

void BouquetsScreen::update() {
  tandel::BasicScreen::update();
  // From here on each early return holds back the balloons and the flights for this update: when
  // the game's end takes the screen away, a medal is showing, another screen is on top, or a hint
  // has just opened.
  if (end_game_leave_.update(*this)) return;
  if (medal_screen_) return;
  if (announce_queued_medal(*session_, *this, medal_screen_)) return;
  if (!is_top_()) return;
  if (show_pending_hints(*session_, *this, hint_key)) return;
  // Brings the lesson's balloon back when it is missing; after the lesson the call shows nothing.
  if (!flower_balloon_) show_flower_balloon(false);
  if (!flower_balloon_ && !shown_("bouquet_sell_showed") && shown_("full_bouquet")) {
    // Marked before the balloon is tried, so it gets one chance, and marked with hints off as
    // well, since show_back_balloon waits for this mark.
    mark_shown_("bouquet_sell_showed");
    if (hints_on_()) {
      tutorial_holder_ = std::make_unique<tandel::TandelPropertyHolder>("root/tutorial/bouquet_screen", lang);
      // Its lines are narrower than other balloons'.
      sell_balloon_ = make_balloon_("root/tutorial/@bouquet_show_sell_button",
                                    tutorial_holder_->value_dimensions("sell_flower_tt_dim", {300, 200}));
      control().add_child(*sell_balloon_);
      // With no place between the orders it says nothing.
      if (!place_sell_balloon_(false)) drop_balloon_(sell_balloon_);
    }
  }
  show_back_balloon();
  keep_balloons_clear_();
  input_handler_->tick(step_);
}

void BouquetsScreen::on_enter_top() {
  tandel::BasicScreen::on_enter_top();
  mark_shown_("can_buy_water");
  mark_shown_("sell_prod");
  // With a load pending, nothing below runs: no order is submitted and the screens held here stay.
  if (session_->pending_load() != -1) return;
  if (pending_order_ != nullptr) {
    Farm::BouquetData* order = pending_order_;
    // Cleared before the call, so the waiting order is submitted once.
    pending_order_ = nullptr;
    submit_bouquet(order);
  }
  // The screens that lay over this one are done when it is on top again. update does nothing
  // further while medal_screen_ is set, so it has to be released here.
  medal_screen_.reset();
  game_menu_.reset();
  end_game_leave_.cancel();
  if (session_->end_game_requested() && !closed_) {
    // Set by hand, so that the back button and escape do not pop the screen a second time while it
    // is leaving.
    closed_ = true;
    end_game_leave_.request();
  }
}

void BouquetsScreen::draw_overlay(Quib::Graphics& g) {
  if (background_ != nullptr) g.DrawImage(background_, 0, 0);
  if (farm_) {
    const Farm::BouquetOrders& orders = farm_->bouquets();
    // Asked once before the loop: the first update_price_label makes the list non-empty, and
    // asking again for the second order would leave it without a price. Later changes of a price
    // come from submit_bouquet.
    const bool first_draw = price_labels_.empty();
    for (std::size_t i = 0; i < orders.size(); ++i) {
      if (!orders[i]) continue;
      if (first_draw) update_price_label(static_cast<int>(i));
      orders[i]->draw(g);
    }
  }
  for (const auto& caption : captions_) caption->spot().draw(g);
  if (basket_) basket_->draw(g);
  // Drawn last, so the prices stay readable over orders, captions and a flower being dragged.
  for (const auto& label : price_labels_)
    if (label) label->draw(g);
}

}  // namespace orvan::velmora
