#pragma once
// The game's table of prototype shop items by kind name; the shop view
// makes its items as fresh clones of them.
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace orvan::velmora {

class Game;
class ShopControl;
class ShopItem;

class ShopItemPrototypes {
 public:
  // Keeps a clone of the item under the kind (a kind given again is replaced).
  void add(const std::string& kind, const ShopItem& prototype);
  bool has(const std::string& kind) const { return prototypes_.count(kind) != 0; }
  // A fresh clone of the kind with its texts read; null for an unknown kind.
  std::shared_ptr<ShopItem> create_shop_item(const std::string& kind) const;

 private:
  std::map<std::string, std::shared_ptr<ShopItem>> prototypes_;
};

// The items of a location's shop list ("farm/shop/buy", attribute "items":
// kind names separated by ';'), in order: unknown kinds are skipped, items
// not offered are dropped, the rest get their controls on the shop.
std::vector<std::shared_ptr<ShopItem>> create_offered_shop_items(Game& game,
                                                                 const std::string& items,
                                                                 ShopControl* shop);

// The farm shop's kinds on the game: well, storages and ridges.
std::shared_ptr<ShopItemPrototypes> build_shop_item_prototypes(Game* game);

}  // namespace orvan::velmora
