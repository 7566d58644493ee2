/*
 * Reads the water price and the well definitions from the items document, saves and restores
 * wells, and puts a bought well on the current farm. Water has one price for the whole class, so
 * setting it for a location changes what all water items cost. A well goes by its name: load fills
 * its fields, write and read carry them through a save, and apply passes them to the farm.
 */
#include "game/objects/water.h"

#include "game/objects/item_resources.h"
#include "game/world/game.h"
#include "libs/core/exception.h"
#include "libs/io/factory.h"
#include "libs/io/stream_primitives.h"

namespace orvan::velmora {

namespace {

constexpr std::int32_t well_version = 0;

Factory<Water> water_factory{Water::factory_name};
Factory<WellItem> well_factory{WellItem::factory_name};

}  // namespace

// --- Water ---------------------------------------------------------------------

Water::Water(const std::string& location) { set_location_price(location); }

int Water::set_location_price(const std::string& location) {
  // Cleared first, so that without an "items/water" node the price is 0 and not the previous
  // location's.
  price_ = 0;
  tandel::xml::NodePtr node = items_document().find_node("items/water");
  if (!node) return price_;
  int price = 0;
  // A location price of 0 counts as missing: with 0 there and a plain "price" of 5, water costs 5.
  if (!node_attribute(*node, location + "_price", price) || price == 0) {
    price = 0;
    node_attribute(*node, "price", price);
  }
  price_ = price;
  return price_;
}

std::shared_ptr<tandel::AnimationSpot> Water::make_spot() const {
  return item_spot("root/shop_items/water");
}

std::shared_ptr<InventoryItem> Water::clone() const { return std::make_shared<Water>(); }

bool Water::is_full(Game& game) const {
  const FarmServices* farm = game.current_farm_services();
  // Without a current farm the capacity is 0, so a count of 0 already answers full.
  const int capacity = farm ? farm->water_capacity() : 0;
  return game.inventory_for(*this).count_of(*this) >= capacity;
}

// --- WellItem --------------------------------------------------------------------

void WellItem::load(const std::string& name) {
  tandel::xml::NodePtr node = items_document().find_node("items/wells/" + name);
  // Thrown before the reset below, so a failed load leaves the old fields as they were.
  if (!node) throw Exception("Can't find WellItem: " + name);
  *this = WellItem();
  name_ = name;
  node_attribute(*node, "price", price_);
  node_attribute(*node, "delay", delay_);
  node_attribute(*node, "fill_time", fill_time_);
  node_attribute(*node, "water_capacity", water_capacity_);
  node_attribute(*node, "pail_height", pail_height_);
  node_attribute(*node, "pail", pail_);
}

void WellItem::write(io::OStream& out) const {
  io::write_int32(out, well_version);
  InventoryItem::write(out);
  // read takes the fields back in exactly this order, so both lists must change together.
  out << name_ << pail_;
  for (int value : {pail_height_, price_, delay_, fill_time_, water_capacity_})
    io::write_int32(out, static_cast<std::int32_t>(value));
}

void WellItem::read(io::IStream& in) {
  std::int32_t version = 0;
  io::read_int32(in, version);
  InventoryItem::read(in);
  io::read_string(in, name_);
  io::read_string(in, pail_);
  for (int* value : {&pail_height_, &price_, &delay_, &fill_time_, &water_capacity_}) {
    std::int32_t stored = *value;
    io::read_int32(in, stored);
    *value = stored;
  }
}

std::shared_ptr<tandel::AnimationSpot> WellItem::make_spot() const {
  return item_spot("root/shop_items/" + name_);
}

std::shared_ptr<InventoryItem> WellItem::clone() const {
  auto well = std::make_shared<WellItem>();
  // Built from the definition and not from this object's fields, so a name without a definition
  // throws here.
  well->load(name_);
  return well;
}

void WellItem::apply(Game& game) {
  FarmServices* farm = game.current_farm_services();
  if (!farm) return;
  farm->add_obstacle(name_);
  // A well without a pail is just an obstacle and gets no control.
  if (pail_.empty()) return;
  farm->add_obstacle(pail_);
  farm->add_well_control(pail_, delay_, fill_time_, water_capacity_, pail_height_);
}

}  // namespace orvan::velmora
