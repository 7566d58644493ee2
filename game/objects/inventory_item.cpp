/*
 * Stores the state common to all items and computes shop prices. Buying and selling differ only in
 * the base price and the two factors they pass to the shared rounding.
 */
#include "game/objects/inventory_item.h"

#include "game/objects/skills.h"
#include "game/world/balance_tables.h"
#include "libs/io/stream_primitives.h"

namespace orvan::velmora {

namespace {
constexpr std::int32_t inventory_item_version = 0;
}

void InventoryItem::write(io::OStream& out) const {
  io::write_int32(out, inventory_item_version);
  io::write_bool(out, used_);
}

void InventoryItem::read(io::IStream& in) {
  std::int32_t version = 0;
  // Read to reach the flag behind it; its value is not checked.
  io::read_int32(in, version);
  io::read_bool(in, used_);
}

int goods_price(int price, float skill_factor, float difficulty_factor) {
  // For example, 10 × 1.25 × 1 = 12.5, plus 0.5 gives 13. Truncation goes toward zero, so this
  // rounds half up only for prices that are not negative.
  return static_cast<int>(static_cast<float>(price) * skill_factor * difficulty_factor + 0.5f);
}


namespace {

float difficulty_buy_factor() {
  const DifficultParams* params = difficult_params();
  return params ? params->buy_price_k() : 1.0f;
}

float difficulty_sell_factor() {
  const DifficultParams* params = difficult_params();
  return params ? params->sell_price_k() : 1.0f;
}

}  // namespace

int buy_goods_price(const InventoryItem& item, const Skills& skills) {
  return goods_price(item.buy_price(), skills.skill_factor("buy_goods"), difficulty_buy_factor());
}

int sell_goods_price(const InventoryItem& item, const Skills& skills) {
  return goods_price(item.sell_price(), skills.skill_factor("sell_goods"), difficulty_sell_factor());
}

}  // namespace orvan::velmora
