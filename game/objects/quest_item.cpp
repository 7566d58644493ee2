/*
 * Implements two inventory items: one lying on the field with a position and a picture, and one
 * whose price comes from the items document. Both save a version, the base class's part and then
 * their own fields, and their read takes the same order. Their clones differ: one copies the name,
 * the other loads its definition again by name.
 */
#include "game/objects/quest_item.h"

#include "framework/graphics/graphics.h"
#include "framework/graphics/image.h"
#include "game/objects/item_resources.h"
#include "libs/core/exception.h"
#include "libs/io/factory.h"
#include "libs/io/stream_primitives.h"

namespace orvan::velmora {

namespace {

constexpr std::int32_t quest_item_version = 0;
constexpr std::int32_t upgrade_version = 0;

Factory<QuestItem> quest_item_factory{QuestItem::factory_name};
Factory<UpgradeFarmItem> upgrade_factory{UpgradeFarmItem::factory_name};

}  // namespace

// --- QuestItem -------------------------------------------------------------------

void QuestItem::draw(Quib::Graphics& graphics) {
  // A null image_ can't tell "not looked up" from "no picture", so the flag keeps a missing
  // picture from being searched for on each draw. The name has to be set before the first draw.
  if (!image_looked_up_) {
    image_ = item_image("root/quest_items/" + name_);
    image_looked_up_ = true;
  }
  if (!image_) return;
  graphics.DrawImage(image_, position_.x() - image_->GetWidth() / 2,
                     position_.y() - image_->GetHeight() / 2);
}

void QuestItem::write(io::OStream& out) const {
  io::write_int32(out, quest_item_version);
  InventoryItem::write(out);
  out << name_;
  io::write_raw8(out, position_);
}

void QuestItem::read(io::IStream& in) {
  std::int32_t version = 0;
  io::read_int32(in, version);
  InventoryItem::read(in);
  io::read_string(in, name_);
  io::read_raw8(in, position_);
}

// Only the name is carried over; the clone starts at position (0, 0) and looks up its own picture.
std::shared_ptr<InventoryItem> QuestItem::clone() const {
  auto item = std::make_shared<QuestItem>();
  item->set_name(name_);
  return item;
}

// --- UpgradeFarmItem ---------------------------------------------------------------

void UpgradeFarmItem::load(const std::string& name) {
  // Cleared before the lookup, so a failed load leaves no old name or price behind.
  name_.clear();
  price_ = 0;
  tandel::xml::NodePtr node = items_document().find_node("items/upgrade_farm_items/" + name);
  if (!node) throw Exception("Can't find product: " + name);
  name_ = name;
  node_attribute(*node, "price", price_);
}

void UpgradeFarmItem::write(io::OStream& out) const {
  io::write_int32(out, upgrade_version);
  InventoryItem::write(out);
  out << name_;
  io::write_int32(out, static_cast<std::int32_t>(price_));
}

void UpgradeFarmItem::read(io::IStream& in) {
  std::int32_t version = 0;
  io::read_int32(in, version);
  InventoryItem::read(in);
  io::read_string(in, name_);
  std::int32_t price = price_;
  io::read_int32(in, price);
  price_ = price;
}

std::shared_ptr<tandel::AnimationSpot> UpgradeFarmItem::make_spot() const {
  return item_spot("root/shop_items/upgrade_farm");
}

// The price is taken from the document again, not from this item, and load throws if the name has
// no definition there.
std::shared_ptr<InventoryItem> UpgradeFarmItem::clone() const {
  auto item = std::make_shared<UpgradeFarmItem>();
  item->load(name_);
  return item;
}

}  // namespace orvan::velmora
