/*
 * Turns a bought item into a level of its power-up. Price, fullness and effect are asked of
 * field_object at each call, so they follow the current farm and nothing is cached here. Without
 * such an object the price is 0, apply does nothing and the item cannot be bought.
 */
#include "game/objects/power_up_item.h"

#include "game/objects/power_up_object.h"
#include "game/world/farm.h"
#include "game/world/game.h"
#include "libs/io/istream.h"
#include "libs/io/ostream.h"
#include "libs/io/refs_io.h"
#include "libs/io/stream_primitives.h"

namespace orvan::velmora {

namespace {

constexpr std::int32_t power_up_item_version = 0;

}  // namespace

Farm* game_current_farm(Game& game) { return game.current_farm().get(); }

// Passes null on at each step: no holder, no game or no current farm all give null.
Farm* holder_current_farm(const std::shared_ptr<GameHolder>& holder) {
  Game* game = holder ? holder->game() : nullptr;
  return game ? game_current_farm(*game) : nullptr;
}

// The kind "neptun" gives the group "neptun_inventory".
PowerUpItem::PowerUpItem(std::shared_ptr<GameHolder> holder, const std::string& kind)
    : holder_(std::move(holder)), name_(kind), group_(kind + "_inventory") {}

void PowerUpItem::write(io::OStream& out) const {
  io::write_int32(out, power_up_item_version);
  InventoryItem::write(out);
  io::write_shared(out, holder_);
  out << name_ << group_;
}

// Reads in the order of write; name and group come from the stream, replacing those set at
// construction.
void PowerUpItem::read(io::IStream& in) {
  std::int32_t version = 0;
  io::read_int32(in, version);
  InventoryItem::read(in);
  io::read_shared(in, holder_);
  in >> name_ >> group_;
}

int PowerUpItem::buy_price() const {
  const PowerUpObject* object = field_object();
  return object ? object->next_level_price() : 0;
}

void PowerUpItem::apply(Game&) {
  if (PowerUpObject* object = field_object()) object->level_up();
}

bool PowerUpItem::is_full(Game&) const {
  const PowerUpObject* object = field_object();
  return !object || !object->has_next_level();
}

bool PowerUpItem::can_buy(Game&) const {
  const PowerUpObject* object = field_object();
  return object && object->has_next_level();
}

}  // namespace orvan::velmora
