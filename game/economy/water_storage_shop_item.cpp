/*
 * Connects the current farm's water storage to the shop's storage item and adds a second panel for
 * buying water. The small overrides look the storage up on each call and answer zero without a
 * game or farm. may_buy_water governs the second panel, the purchase control and the cursor, and
 * it depends on a hint that create_controls may record. After a purchase, on_water_bought brings
 * the barrel fill and the panel up to date.
 */
#include "game/economy/water_storage_shop_item.h"

#include "game/economy/shop_view.h"
#include "game/objects/water.h"
#include "game/world/change_capacity_object.h"
#include "game/world/cursor_manager.h"
#include "game/world/farm.h"
#include "game/world/game.h"
#include "game/world/product_storage.h"
#include "game/world/user.h"

namespace orvan::velmora {

// The strings are matched to Kind's fields by position, and several are alike, so a swapped pair
// would still compile.
WaterStorageShopItem::WaterStorageShopItem(Game* game)
    : StorageShopItem(game, Kind{"water_storage", "root/water_storage/", "barrel", "water",
                                 "barrel", "shop_barrel", "barrel", "data/sounds/bochka_buy",
                                 "buy_barrel", "buy_water", "shop_button_buy_water", 0.5f}) {}

// Only the game is passed on; the copy starts without controls or hover state.
std::shared_ptr<ShopItem> WaterStorageShopItem::clone() const {
  return std::make_shared<WaterStorageShopItem>(game_);
}

// Points into the farm, while the local shared_ptr ends on return, so callers use the result at
// once and do not store it.
LevelStorage* WaterStorageShopItem::storage() const {
  std::shared_ptr<Farm> farm = game_ != nullptr ? game_->current_farm() : nullptr;
  return farm ? &farm->water_storage() : nullptr;
}

int WaterStorageShopItem::installed() const {
  // The cast relies on storage() giving the farm's water storage or null, as do the same casts
  // below.
  auto* store = static_cast<WaterStorage*>(storage());
  return store != nullptr ? store->barrel_count() : 0;
}

int WaterStorageShopItem::limit() const {
  auto* store = static_cast<WaterStorage*>(storage());
  return store != nullptr ? store->barrel_limit() : 0;
}

float WaterStorageShopItem::box_fill(int i) const {
  auto* store = static_cast<WaterStorage*>(storage());
  return store != nullptr ? store->barrel_fill(i) : 0;
}

int WaterStorageShopItem::next_price() const {
  auto* store = static_cast<WaterStorage*>(storage());
  return store != nullptr ? store->next_barrel_price() : 0;
}

void WaterStorageShopItem::add_level() {
  if (auto* store = static_cast<WaterStorage*>(storage())) store->add_barrel();
}

// Without a game the storage counts as full, so no water is offered.
bool WaterStorageShopItem::storage_full_() const {
  return game_ == nullptr || Water().is_full(*game_);
}

bool WaterStorageShopItem::may_buy_water() const {
  if (game_ == nullptr) return false;
  std::shared_ptr<Farm> farm = game_->current_farm();
  User* user = Farm::profile();
  return farm && farm->is_buy_water_enabled() && user != nullptr &&
         user->has_shown_hint("can_buy_water");
}

bool WaterStorageShopItem::can_afford_water() const {
  return game_ != nullptr && game_->money() >= buy_goods_price(Water(), game_->skills());
}

ChangeCapacityObject* WaterStorageShopItem::box_at(const math::Point2<int>& point) const {
  if (storage_full_()) return nullptr;
  return last_box_containing(point, true);
}

void WaterStorageShopItem::create_controls(ShopControl* shop) {
  shop_ = shop;
  // Water is offered once the barrels can take some: where it is first
  // needed, whichever screens the player has seen.
  const std::shared_ptr<Farm> farm = game_ != nullptr ? game_->current_farm() : nullptr;
  // Has to come before may_buy_water below, which requires this hint. With hints switched off it
  // is recorded regardless of farm or fill; otherwise the farm must sell water and the barrels
  // must have room.
  if (game_ != nullptr && (!game_->hint_queue().enabled() ||
                           (farm && farm->is_buy_water_enabled() && !storage_full_())))
    if (User* user = Farm::profile()) user->add_shown_hint("can_buy_water");
  update_buy_panel();
  if (may_buy_water()) update_second_panel();
}

void WaterStorageShopItem::update_second_panel() {
  make_second_panel(can_afford_water() ? "buy_img" : "cant_buy_img", nullptr);
  // A full storage hides the panel instead of removing it.
  if (second_panel_) second_panel_->set_visible(!storage_full_());
}

// Changes only the background; the panel and its visibility stay as they are.
void WaterStorageShopItem::recolour_second_panel() {
  if (second_panel_)
    second_panel_->set_background(shop_property(panels_path() + "/" + kind_.second_node,
                                                can_afford_water() ? "buy_img" : "cant_buy_img"));
}

ShopItemOnClickControl* WaterStorageShopItem::buy_water_control() {
  if (shop_ == nullptr || !may_buy_water()) return nullptr;
  // A pressed second button is enough. Otherwise a barrel must be hovered, with neither the
  // preview hovered nor the buy button pressed.
  if (!second_button_pressed_ &&
      (hovered_box_ == nullptr || preview_hovered_ || buy_button_pressed_))
    return nullptr;
  // The caller gets a raw pointer; water_control_ holds the control until the next one replaces
  // it.
  water_control_ = shop_->create_buy_water_control(*game_, [this] { on_water_bought(); });
  return water_control_.get();
}

void WaterStorageShopItem::on_water_bought() {
  refresh_box_fill();
  // A purchase can fill the barrels or use up the money, so both visibility and background are set
  // again.
  if (shop_ != nullptr) update_second_panel();
}

int WaterStorageShopItem::cursor_kind() const {
  return may_buy_water() && (preview_hovered_ || hovered_box_ != nullptr) ? cursor_buy
                                                                          : cursor_normal;
}

}  // namespace orvan::velmora
