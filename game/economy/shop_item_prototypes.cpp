/*
 * Keeps one prototype item per kind name and turns a location's list of kinds into items for the
 * shop. The game builds its table on the first request; after that each listed kind is cloned from
 * it, asked whether it is offered, and only then given its controls. The prototypes themselves get
 * no controls here.
 */
#include "game/economy/shop_item_prototypes.h"

#include "game/economy/power_up_shop_item.h"
#include "game/economy/product_storage_shop_item.h"
#include "game/economy/ridges_shop_item.h"
#include "game/economy/shop_item.h"
#include "game/economy/water_storage_shop_item.h"
#include "game/economy/well_shop_item.h"
#include "game/world/game.h"

namespace orvan::velmora {

void ShopItemPrototypes::add(const std::string& kind, const ShopItem& prototype) {
  prototypes_[kind] = prototype.clone();
}

std::shared_ptr<ShopItem> ShopItemPrototypes::create_shop_item(const std::string& kind) const {
  auto found = prototypes_.find(kind);
  // An entry is null when the prototype's clone returned null; that case and an unknown kind both
  // end here.
  if (found == prototypes_.end() || !found->second) return nullptr;
  std::shared_ptr<ShopItem> item = found->second->clone();
  if (item) item->rebuild_texts();
  return item;
}

std::vector<std::shared_ptr<ShopItem>> create_offered_shop_items(Game& game,
                                                                 const std::string& items,
                                                                 ShopControl* shop) {
  std::vector<std::shared_ptr<ShopItem>> offered;
  std::size_t start = 0;
  // With <= an empty list or a trailing ';' gives one empty kind, which is skipped below. For
  // "well; ridges" (12 characters) end is 4, then 12, and start becomes 5, then 13, which ends the
  // loop.
  while (start <= items.size()) {
    std::size_t end = items.find(';', start);
    if (end == std::string::npos) end = items.size();
    std::string kind = items.substr(start, end - start);
    // For a blank kind the search gives npos and everything is erased; the next line then erases
    // from npos + 1, which is 0, so the empty string stays as it is.
    kind.erase(0, kind.find_first_not_of(" \t\r\n"));
    kind.erase(kind.find_last_not_of(" \t\r\n") + 1);
    start = end + 1;
    if (kind.empty()) continue;
    std::shared_ptr<ShopItem> item = game.shop_item_prototypes().create_shop_item(kind);
    if (!item || !item->is_offered(&game)) continue;
    offered.push_back(item);
    item->create_controls(shop);
  }
  return offered;
}

std::shared_ptr<ShopItemPrototypes> build_shop_item_prototypes(Game* game) {
  auto prototypes = std::make_shared<ShopItemPrototypes>();
  prototypes->add("well", WellShopItem(game));
  prototypes->add("water_storage", WaterStorageShopItem(game));
  prototypes->add("product_storage", ProductStorageShopItem(game));
  prototypes->add("ridges", RidgesShopItem(game));
  prototypes->add("owl", OwlShopItem(game));
  prototypes->add("altar", AltarShopItem(game));
  prototypes->add("neptun", NeptunShopItem(game));
  prototypes->add("horn", HornShopItem(game));
  prototypes->add("clock", ClockShopItem(game));
  return prototypes;
}

ShopItemPrototypes& Game::shop_item_prototypes() {
  if (!shop_item_prototypes_) shop_item_prototypes_ = build_shop_item_prototypes(this);
  return *shop_item_prototypes_;
}

}  // namespace orvan::velmora
