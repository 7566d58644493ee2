/*
 * Loads a product's definition from the property tree, keeps it current when properties are
 * edited, and saves and restores the product's own state. set_name(), read() and the copy
 * constructor all end in load_definition(), which binds the members to a new property holder.
 * Pictures and node data are looked up on first use and cached until set_name() clears them.
 */
#include "game/objects/product.h"

#include "game/objects/item_resources.h"
#include "game/world/game.h"
#include "game/world/game_utilities.h"
#include "libs/io/factory.h"
#include "libs/io/stream_primitives.h"
#include "libs/properties/tandel_property_holder.h"

namespace orvan::velmora {

namespace {

// write() stores this number first and read() uses it to decide which fields follow: the bouquet
// position from version 1, the sort index from version 2. A new field needs a higher number, a
// place at the end and its own check in read().
constexpr std::int32_t product_version = 2;

// Constructing this static object registers the class under its factory name; nothing else here
// refers to it.
Factory<Product> product_factory{Product::factory_name};


}  // namespace

// holder_ is left out of the list on purpose, since its bindings write into the other product. The
// cached node data is shared with the original through the copied pointers.
Product::Product(const Product& other)
    : InventoryItem(other),
      bouquet_position_(other.bouquet_position_),
      name_(other.name_),
      price_(other.price_),
      exp_(other.exp_),
      bonuses_(other.bonuses_),
      bonus_text_(other.bonus_text_),
      shooting_(other.shooting_),
      gathered_(other.gathered_),
      has_position_(other.has_position_),
      position_(other.position_),
      orientation_min_(other.orientation_min_),
      orientation_max_(other.orientation_max_),
      orientation_to_zero_(other.orientation_to_zero_),
      sort_index_(other.sort_index_),
      images_(other.images_),
      nodes_(other.nodes_) {
  // A product without a name has no property group to bind to, so its copy stays unbound as well.
  if (!name_.empty()) load_definition();
}

Product::~Product() = default;

void Product::set_name(const std::string& name) {
  // Cached node data comes from the group of the old name and would be wrong for the new one.
  images_.clear();
  nodes_.clear();
  price_ = 0;
  exp_ = 1;
  bonuses_.clear();
  bonus_text_.clear();
  shooting_ = false;
  gathered_ = false;
  has_position_ = false;
  name_ = name;
  load_definition();
}

void Product::load_definition() {
  using properties::make_value_updater;
  // A new holder first drops the old one's bindings to this product.
  holder_.reset();
  holder_ = std::make_shared<tandel::TandelPropertyHolder>("root/products/" + name_, true);
  // The call returns the present value and also registers an updater that writes later edits
  // straight into the member, so the binding depends on this object's address.
  price_ = holder_->value_int("price", 1, make_value_updater<int>(&price_));
  exp_ = holder_->value_int("exp", 1, make_value_updater<int>(&exp_));
  bonus_text_ = holder_->value("bonuses", "", make_value_updater<std::string>(&bonus_text_, [this] {
                                 split_list(bonuses_, bonus_text_);
                               }));
  // The callback above serves later edits; the list for the first value is split here.
  split_list(bonuses_, bonus_text_);
  shooting_ = holder_->value_bool("shooting", false, make_value_updater<bool>(&shooting_));
  orientation_to_zero_ = holder_->value_float("orientation_to_zero", 0,
                                              make_value_updater<float>(&orientation_to_zero_));
  orientation_min_ =
      holder_->value_float("orientation_min", 0, make_value_updater<float>(&orientation_min_));
  orientation_max_ =
      holder_->value_float("orientation_max", 0, make_value_updater<float>(&orientation_max_));
  sort_index_ = holder_->value_int("sort_index", 0, make_value_updater<int>(&sort_index_));
}

Quib::Image* Product::image_of(const std::string& name) {
  auto cached = images_.find(name);
  if (cached != images_.end()) return cached->second;
  node_data(name);
  Quib::Image* image = item_image("root/products/" + name);
  // A missing picture is not cached, so the next call looks for it again.
  if (image) images_.emplace(name, image);
  return image;
}

const Product::NodeData& Product::node_data(const std::string& name) {
  // operator[] inserts an empty pointer for a new name, which is filled at once. The returned
  // reference stays valid until set_name() clears the map.
  std::shared_ptr<NodeData>& data = nodes_[name];
  if (!data) {
    data = std::make_shared<NodeData>();
    // Without a loaded definition the group is built from name_; for a product "apple" and a node
    // "ripe" that gives "root/products/apple/ripe".
    const std::string group = holder_ ? holder_->name() : "root/products/" + name_;
    data->holder = std::make_shared<tandel::TandelPropertyHolder>(group + "/" + name, true);
    data->offset = data->holder->value_offset("offset", math::Vector2<int>(0, 0));
    data->radius = data->holder->value_int("radius", 25);
  }
  return *data;
}

void Product::set_position(const math::Point2<int>& position) {
  position_ = position;
  has_position_ = true;
}

void Product::write(io::OStream& out) const {
  io::write_int32(out, product_version);
  InventoryItem::write(out);
  out << name_;
  io::write_bool(out, gathered_);
  io::write_bool(out, has_position_);
  io::write_raw8(out, position_);
  io::write_raw8(out, bouquet_position_);
  io::write_int32(out, static_cast<std::int32_t>(sort_index_));
}

void Product::read(io::IStream& in) {
  std::int32_t version = 0;
  // The fields must be read in the order write() puts them; older records end earlier, and the
  // members they lack keep their present values.
  io::read_int32(in, version);
  InventoryItem::read(in);
  io::read_string(in, name_);
  io::read_bool(in, gathered_);
  io::read_bool(in, has_position_);
  io::read_raw8(in, position_);
  if (version >= 1) io::read_raw8(in, bouquet_position_);
  if (version >= 2) {
    std::int32_t index = sort_index_;
    io::read_int32(in, index);
    sort_index_ = index;
  }
  // After a failed read the name may be incomplete, so no definition is loaded for it.
  if (!in.fail()) load_definition();
}

std::shared_ptr<tandel::AnimationSpot> Product::make_spot() const {
  return item_spot("root/shop_items/" + name_);
}

std::shared_ptr<InventoryItem> Product::clone() const {
  auto product = std::make_shared<Product>();
  // Only the name is carried over: unlike a copy, the clone is neither gathered nor placed.
  product->set_name(name_);
  return product;
}

bool Product::is_full(Game& game) const {
  // An inventory without a product group has nowhere to put the product, which counts as full.
  if (game.inventory_for(*this).find_group("product") == nullptr) return true;
  const FarmServices* farm = game.current_farm_services();
  // Without a current farm the capacity is 0, so even an empty box is full.
  return game.products_in_box() >= (farm ? farm->product_capacity() : 0);
}

}  // namespace orvan::velmora
