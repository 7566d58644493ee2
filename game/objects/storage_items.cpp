/*
 * Two shop items that upgrade the farm's storages: applying one adds the next box or barrel to the
 * game's current farm. The items keep no level themselves and ask the farm each time. buy_price()
 * finds that farm through the stored holder, while apply() and is_full() take it from the game
 * passed in. Without a farm the price is 0, apply() does nothing and is_full() returns true.
 */
#include "game/objects/storage_items.h"

#include "game/objects/item_resources.h"
#include "game/world/game.h"
#include "libs/io/factory.h"
#include "libs/io/refs_io.h"
#include "libs/io/stream_primitives.h"

namespace orvan::velmora {

namespace {

constexpr std::int32_t storage_version = 0;

Factory<WaterStorageItem> water_storage_factory{WaterStorageItem::factory_name};
Factory<ProductStorageItem> product_storage_factory{ProductStorageItem::factory_name};

}  // namespace

void StorageItem::write(io::OStream& out) const {
  io::write_int32(out, storage_version);
  InventoryItem::write(out);
  io::write_shared(out, holder_);
}

// Takes the fields in the order write() put them: version, base item, holder. The version selects
// nothing here but must be read to step past it.
void StorageItem::read(io::IStream& in) {
  std::int32_t version = 0;
  io::read_int32(in, version);
  InventoryItem::read(in);
  io::read_shared(in, holder_);
}

// Looked up on each call, so the price follows a change of the current farm. A missing holder,
// game or farm gives null.
FarmServices* StorageItem::holder_farm() const {
  Game* game = holder_ ? holder_->game() : nullptr;
  return game ? game->current_farm_services() : nullptr;
}

// --- ProductStorageItem --------------------------------------------------------------

int ProductStorageItem::buy_price() const {
  const FarmServices* farm = holder_farm();
  return farm ? farm->next_box_price() : 0;
}

std::shared_ptr<tandel::AnimationSpot> ProductStorageItem::make_spot() const {
  return item_spot("root/shop_items/product_storage");
}

// The copy shares this item's holder, so both price against the same game.
std::shared_ptr<InventoryItem> ProductStorageItem::clone() const {
  return std::make_shared<ProductStorageItem>(game_holder());
}

void ProductStorageItem::apply(Game& game) {
  if (FarmServices* farm = game.current_farm_services()) farm->add_box();
}

bool ProductStorageItem::is_full(Game& game) const {
  const FarmServices* farm = game.current_farm_services();
  return !farm || !farm->has_next_box();
}

// --- WaterStorageItem ----------------------------------------------------------------

int WaterStorageItem::buy_price() const {
  const FarmServices* farm = holder_farm();
  return farm ? farm->next_barrel_price() : 0;
}

std::shared_ptr<tandel::AnimationSpot> WaterStorageItem::make_spot() const {
  return item_spot("root/shop_items/water_storage");
}

std::shared_ptr<InventoryItem> WaterStorageItem::clone() const {
  return std::make_shared<WaterStorageItem>(game_holder());
}

void WaterStorageItem::apply(Game& game) {
  if (FarmServices* farm = game.current_farm_services()) farm->add_barrel();
}

bool WaterStorageItem::is_full(Game& game) const {
  const FarmServices* farm = game.current_farm_services();
  return !farm || !farm->has_next_barrel();
}

}  // namespace orvan::velmora
