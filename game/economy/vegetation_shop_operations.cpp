// Buying a plant onto an empty ridge through the plant choice balloon, and
// selling the plant standing on a ridge through its popup.
#include "framework/graphics/memory_image.h"
#include "game/economy/ridges_shop_item.h"
#include "game/economy/shop_view.h"
#include "game/objects/vegetation.h"
#include "game/world/farm.h"
#include "game/world/game.h"
#include "game/world/ridge.h"

namespace orvan::velmora {

// The farm's buy set holds names only, so a temporary plant is given each name to get its price
// with the player's skills. One affordable kind is enough, and a price equal to the money counts.
// An empty set gives false.
bool can_afford_any_vegetation(Game* game) {
  if (game == nullptr) return false;
  std::shared_ptr<Farm> farm = game->current_farm();
  if (!farm) return false;
  for (const std::string& name : farm->buy_vegetation_set()) {
    Vegetation plant;
    plant.set_name(name);
    if (buy_goods_price(plant, game->skills()) <= game->money()) return true;
  }
  return false;
}

// True when the player has nothing more to sow: either no ridge is free, or one is free but no
// plant is affordable. The first free ridge settles it, because affordability does not depend on
// the ridge. Without a game or farm the answer is also true.
bool affordable_beds_sown(Game* game) {
  std::shared_ptr<Farm> farm = game != nullptr ? game->current_farm() : nullptr;
  if (!farm) return true;
  for (const std::shared_ptr<Ridge>& ridge : farm->ridges())
    if (ridge && !ridge->vegetation() && ridge->veg_name().empty())
      return !can_afford_any_vegetation(game);
  return true;
}

bool RidgesShopItem::is_vegetation_balloon_open() const {
  return vegetation_balloon_ && vegetation_balloon_->is_open();
}

void RidgesShopItem::on_vegetation_button(const std::shared_ptr<ShopRidgeNode>& node) {
  // Set first, because show_vegetation_balloon takes its ridge from hovered_node_.
  hovered_node_ = node.get();
  show_vegetation_balloon(cursor_position());
}

void RidgesShopItem::on_sell_button(const std::shared_ptr<ShopRidgeNode>& node) {
  hovered_node_ = node.get();
  show_sell_popup(node.get(), cursor_position());
}

void RidgesShopItem::show_vegetation_balloon(const math::Point2<int>& point) {
  if (shop_ == nullptr || hovered_node_ == nullptr || game_ == nullptr) return;
  Ridge* ridge = hovered_node_->ridge();
  if (ridge == nullptr || !hovered_node_->installed() || ridge->vegetation() != nullptr) return;
  if (!ridge->veg_name().empty()) return;
  std::shared_ptr<Farm> farm = game_->current_farm();
  if (!farm) return;
  shop_->hide_tutorial_balloon();
  vegetation_balloon_.reset();
  // The callback carries the node itself, so the purchase goes to the ridge the balloon was opened
  // for even if the hover has moved on. Being weak, it does not keep the node alive;
  // buy_vegetation does nothing once the node is gone.
  std::weak_ptr<ShopRidgeNode> node = node_ptr_(hovered_node_);
  vegetation_balloon_ = shop_->open_vegetation_balloon(
      *farm,
      [this, node](const std::shared_ptr<Vegetation>& vegetation) {
        buy_vegetation(vegetation, node);
      },
      [this] { close_balloon(); }, math::Point2<int>(point.x(), point.y() + 3));
}

// Closes without dropping the pointer, so the balloon object remains while buy_vegetation, run
// from its callback, finishes.
void RidgesShopItem::close_balloon() {
  if (vegetation_balloon_) vegetation_balloon_->close();
}

void RidgesShopItem::buy_vegetation(const std::shared_ptr<Vegetation>& vegetation,
                                    const std::weak_ptr<ShopRidgeNode>& node) {
  std::shared_ptr<ShopRidgeNode> target = node.lock();
  if (!vegetation || !target || game_ == nullptr) return;
  Ridge* ridge = target->ridge();
  // The ridge may have been planted since the balloon opened, and the
  // player must be able to pay whatever the balloon offered.
  if (ridge == nullptr || !target->installed() || ridge->vegetation() != nullptr) return;
  // Worked out anew at the moment of purchase; having exactly the cost is enough.
  const int cost = buy_goods_price(*vegetation, game_->skills());
  if (game_->money() < cost) return;
  game_->set_mark("first_vegetation");
  game_->hint_queue().enqueue("shop_location_1", "start_day");
  play_shop_sound("data/sounds/vegetation_buy");
  close_balloon();
  game_->add_item(vegetation);
  // Both directions are linked, ridge to plant and plant to ridge. sell_vegetation refuses a plant
  // whose two links do not agree.
  ridge->set_vegetation(vegetation);
  vegetation->set_ridge(ridge);
  game_->add_money(-cost);
  on_hover_out();
  rebuild_texts();
  place_offers_();
}

void RidgesShopItem::show_sell_popup(ShopRidgeNode* node, const math::Point2<int>& point) {
  if (shop_ == nullptr || node == nullptr || node->ridge() == nullptr || game_ == nullptr) return;
  Ridge* ridge = node->ridge();
  // Null both for an empty ridge and for anything on it that is not a Vegetation, so either case
  // opens no popup.
  auto* plant = dynamic_cast<Vegetation*>(ridge->vegetation().get());
  if (plant == nullptr || !game_->has_mark("shop_vegetation") || !ridge->veg_name().empty())
    return;
  // sell_vegetation later checks the plant against this node's ridge and takes the price from it.
  hovered_node_ = node;
  SellVegetationPopupContent content;
  content.image = dynamic_cast<Quib::MemoryImage*>(plant->image());
  content.title = shop_text("root/item_names/@" + plant->name());
  content.price_line =
      price_text("root/shop_screen_farm/sell_item_price/@text", node->price(), false, game_);
  content.sell = [this, plant] { sell_vegetation(plant); };
  content.close = [this] { close_sell_popup(); };
  popup_ = shop_->open_sell_vegetation_popup(content, point);
  popup_origin_ = point;
}

void RidgesShopItem::sell_vegetation(Vegetation* vegetation) {
  if (vegetation == nullptr || game_ == nullptr || hovered_node_ == nullptr) return;
  Ridge* ridge = vegetation->ridge();
  // Only the plant the popup was opened for, still standing on its ridge.
  if (ridge == nullptr || ridge != hovered_node_->ridge() || ridge->vegetation().get() != vegetation)
    return;
  play_shop_sound("data/sounds/vegetation_sell");
  if (popup_) {
    // Moved out first, so popup_ is already empty while close runs and the local pointer keeps the
    // popup alive through the call.
    std::shared_ptr<ShopPopup> closing = std::move(popup_);
    closing->close(cursor_position());
  }
  // Paid while the plant still stands on the ridge and the hovered node is the one just checked.
  game_->add_money(hovered_node_->price());
  // The plant's link is cut first, since clear_vegetation may release the last reference and the
  // raw pointer must not be used after it.
  vegetation->set_ridge(nullptr);
  ridge->clear_vegetation();
  game_->refresh_inventories();
  on_hover_out();
  // Texts and offers are rebuilt last, when money and ridge have their new state.
  rebuild_texts();
  place_offers_();
}

}  // namespace orvan::velmora
