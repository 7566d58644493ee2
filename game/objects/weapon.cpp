/*
 * Looks up weapons in the items document, keeps one filled copy per name, and saves and restores
 * them. A clone goes back to its definition by name, and applying a weapon makes the one held in
 * the inventory current.
 */
#include "game/objects/weapon.h"

#include <map>

#include "game/objects/item_resources.h"
#include "game/world/game.h"
#include "libs/core/exception.h"
#include "libs/io/factory.h"
#include "libs/io/stream_primitives.h"

namespace orvan::velmora {

namespace {

constexpr std::int32_t weapon_version = 1;

Factory<Weapon> weapon_factory{Weapon::factory_name};

// Loaded definitions by name, for the whole run.
std::map<std::string, Weapon>& definitions() {
  // Built on the first call, so it is ready whenever set_name first runs, even during the
  // construction of other globals.
  static std::map<std::string, Weapon> cache;
  return cache;
}

}  // namespace

void Weapon::set_name(const std::string& name) {
  auto cached = definitions().find(name);
  if (cached != definitions().end()) {
    *this = cached->second;
    return;
  }
  tandel::xml::NodePtr node = items_document().find_node("weapons/" + name);
  if (!node) throw Exception("Can't find product: " + name);
  name_ = name;
  node_attribute(*node, "attack", attack_);
  node_attribute(*node, "cursor", cursor_);
  node_attribute(*node, "price", price_);
  // Stored after all attributes are read, because a later hit copies the whole object.
  definitions().insert_or_assign(name, *this);
}

void Weapon::write(io::OStream& out) const {
  io::write_int32(out, weapon_version);
  InventoryItem::write(out);
  out << name_;
  io::write_int32(out, attack_);
  io::write_int32(out, static_cast<std::int32_t>(price_));
  out << cursor_;
}

void Weapon::read(io::IStream& in) {
  std::int32_t version = 0;
  io::read_int32(in, version);
  InventoryItem::read(in);
  // The order matches write: name, attack, price, cursor.
  io::read_string(in, name_);
  io::read_int32(in, attack_);
  std::int32_t price = price_;
  io::read_int32(in, price);
  price_ = price;
  io::read_string(in, cursor_);
}

std::shared_ptr<tandel::AnimationSpot> Weapon::make_spot() const {
  return item_spot("root/shop_items/" + name_);
}

std::shared_ptr<InventoryItem> Weapon::clone() const {
  auto weapon = std::make_shared<Weapon>();
  // Takes the definition's values, not those a save may have given this object.
  weapon->set_name(name_);
  return weapon;
}

void Weapon::apply(Game& game) {
  // The game gets the inventory's own object, and without a match the current weapon stays.
  InventoryItemPtr held = game.inventory_for(*this).find_same(*this);
  if (held) game.set_weapon(std::static_pointer_cast<Weapon>(held));
}

}  // namespace orvan::velmora
