/*
 * Lets a bouquet flower stand for a product: price, radius, kind and use are asked of the shared
 * product, and an item without one is worth zero and ignores the calls. Pictures are fetched on
 * first use and kept, so read has to forget them along with the old product. Records nest, the
 * base item's inside the product item's, each led by its own version number.
 */
#include "game/objects/bouquet_item.h"

#include <utility>

#include "game/objects/product.h"
#include "game/world/game.h"
#include "libs/io/container_io.h"
#include "libs/io/factory.h"
#include "libs/io/istream.h"
#include "libs/io/ostream.h"
#include "libs/io/refs_io.h"
#include "libs/io/stream_primitives.h"
#include "tandel/skin/skin.h"

namespace orvan::velmora {

namespace {

constexpr std::int32_t bouquet_item_version = 0;
constexpr std::int32_t product_bouquet_item_version = 0;

Factory<ProductBouquetItem> product_bouquet_item_factory{ProductBouquetItem::factory_name};

// A static inside the function is built on the first call, so the source can be used whatever
// order the statics of other files are set up in.
BouquetImageSource& bouquet_item_image_source() {
  static BouquetImageSource source;
  return source;
}

}  // namespace

void set_bouquet_image_source(BouquetImageSource source) {
  bouquet_item_image_source() = std::move(source);
}

// A replaced source is asked before the skin, and its exceptions pass through; only the skin's own
// lookup is caught. Callers must expect null.
std::shared_ptr<Quib::Image> bouquet_skin_image(const std::string& file) {
  if (file.empty()) return nullptr;
  if (bouquet_item_image_source()) return bouquet_item_image_source()(file);
  tandel::Skin* skin = tandel::Skin::instance();
  if (!skin) return nullptr;
  try {
    return skin->image_file(file);
  } catch (...) {
    // A missing picture leaves the item without it.
    return nullptr;
  }
}

void BouquetItem::write(io::OStream& out) const {
  io::write_int32(out, bouquet_item_version);
  io::write_raw8(out, position_);
}

void BouquetItem::read(io::IStream& in) {
  std::int32_t version = 0;
  io::read_int32(in, version);
  io::read_raw8(in, position_);
}

// A null product leaves the position at (0, 0), which the bouquets table takes as not yet placed.
ProductBouquetItem::ProductBouquetItem(std::shared_ptr<Product> product)
    : product_(std::move(product)) {
  if (product_) position() = product_->bouquet_position();
}

void ProductBouquetItem::write(io::OStream& out) const {
  io::write_int32(out, product_bouquet_item_version);
  BouquetItem::write(out);
  io::write_shared(out, product_);
}

void ProductBouquetItem::read(io::IStream& in) {
  std::int32_t version = 0;
  io::read_int32(in, version);
  BouquetItem::read(in);
  io::read_shared(in, product_);
  // The base's read leaves the scale alone, so it is reset here. The flags below must be cleared
  // with the caches: a flag left true beside an empty cache would keep the new product's picture
  // from ever being looked up.
  set_scale(1.0f);
  image_cache_ = nullptr;
  shadow_cache_.reset();
  bouquet_image_cache_.reset();
  shadow_looked_up_ = false;
  bouquet_image_looked_up_ = false;
}

Quib::Image* ProductBouquetItem::image() {
  if (!image_cache_ && product_) image_cache_ = product_->image_of(product_->name());
  return image_cache_;
}

// The flag, not the pointer, records the lookup, so a shadow that does not exist is searched for
// once and not at each drawing.
Quib::Image* ProductBouquetItem::shadow_image() {
  if (!shadow_looked_up_ && product_) {
    shadow_looked_up_ = true;
    shadow_cache_ = bouquet_skin_image("data/products/" + product_->name() + "_shadow");
  }
  return shadow_cache_.get();
}

Quib::Image* ProductBouquetItem::bouquet_image() {
  if (!bouquet_image_looked_up_ && product_) {
    bouquet_image_looked_up_ = true;
    bouquet_image_cache_ = bouquet_skin_image("data/bouquet_products/" + product_->name());
  }
  return bouquet_image_cache_.get();
}

int ProductBouquetItem::radius() { return product_ ? product_->radius_of(product_->name()) : 0; }

bool ProductBouquetItem::same_kind(const BouquetItem& other) const {
  const auto* item = dynamic_cast<const ProductBouquetItem*>(&other);
  if (!item) return false;
  // Identity comes first: an item without a product matches itself, but not another empty one.
  if (item == this) return true;
  return product_ && item->product_ && product_->name() == item->product_->name();
}

int ProductBouquetItem::price() const { return product_ ? product_->sell_price() : 0; }

void ProductBouquetItem::mark_used() {
  if (product_) product_->mark_used();
}

void ProductBouquetItem::mark_used_if_any() {
  if (product_) product_->mark_used();
}

void ProductBouquetItem::return_to_inventory(Game& game) {
  if (product_) game.add_item(product_);
}

// The way back from the constructor: an item made later from the same product starts where this
// one was left.
void ProductBouquetItem::sync_position() {
  if (product_) product_->set_bouquet_position(position());
}

void write_bouquet_items(io::OStream& out, const std::vector<BouquetItemPtr>& items) {
  io::write_container(out, items,
                      [](io::OStream& s, const BouquetItemPtr& item) { io::write_shared(s, item); });
}

void read_bouquet_items(io::IStream& in, std::vector<BouquetItemPtr>& items) {
  io::read_sequence(in, items, [](io::IStream& s, BouquetItemPtr& item) { io::read_shared(s, item); });
}

}  // namespace orvan::velmora
