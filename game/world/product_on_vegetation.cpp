/*
 * Grows products on the nodes of a plant, draws them, answers clicks on them and saves them.
 * reload binds the groups of the plant's kind, so the plant needs its name first; later property
 * changes rebuild the lists through the same helpers. grow seats a product in products_, slots_
 * and appearing_, update raises its scale until it leaves appearing_, and remove_product takes it
 * out of the three together. One index addresses nodes_, slots_ and node_states_ alike, which is
 * why build_nodes_ and fit_slots_ keep their lengths equal.
 */
#include "game/world/product_on_vegetation.h"

#include <algorithm>
#include <cmath>

#include "framework/graphics/affine_transform.h"
#include "framework/graphics/graphics.h"
#include "game/objects/bug_arriver.h"
#include "game/objects/product.h"
#include "game/objects/product_bonus.h"
#include "game/objects/vegetation.h"
#include "game/world/farm.h"
#include "game/world/game.h"
#include "game/world/game_utilities.h"
#include "game/world/ridge.h"
#include "game/world/user.h"
#include "libs/io/container_io.h"
#include "libs/io/refs_io.h"
#include "libs/io/stream_primitives.h"
#include "libs/properties/tandel_property_holder.h"
#include "platform/random.h"

namespace orvan::velmora {

namespace {

// read compares both versions with zero: the record version decides whether node states follow the
// slots, the state version whether a node index follows the angles.
constexpr std::int32_t product_on_vegetation_record_version = 1;
constexpr std::int32_t product_on_vegetation_state_version = 1;
constexpr float first_scale = 0.2f;
constexpr float growing_speed = 5.0f;
constexpr int product_on_vegetation_gather_cursor = 2;

math::Point2<int> operator+(const math::Point2<int>& p, const math::Vector2<int>& v) {
  return math::Point2<int>(p.x() + v.x(), p.y() + v.y());
}

bool show_placement = false;

}  // namespace

void ProductOnVegetation::set_show_placement(bool show) { show_placement = show; }

void ProductOnVegetation::install() {
  set_vegetation_products_maker(
      [](Vegetation& plant) { return std::make_unique<ProductOnVegetation>(plant); });
}

ProductOnVegetation::ProductOnVegetation(Vegetation& plant) : plant_(&plant) {}

ProductOnVegetation::~ProductOnVegetation() = default;

// Gives null as soon as the ridge or the farm is absent. grow and update then carry on without
// game events and hints, while harvest gives up.
Game* ProductOnVegetation::game_() const {
  Ridge* ridge = plant_->ridge();
  Farm* farm = ridge ? ridge->farm() : nullptr;
  return farm ? farm->game() : nullptr;
}

// Leaves node_states_ for build_nodes_ to resize. Until reload runs there are no nodes, so grow
// does nothing.
void ProductOnVegetation::reset() {
  // The bindings go first: their updaters write into what is cleared here.
  nodes_holder_.reset();
  products_holder_.reset();
  plant_products_.clear();
  nodes_.clear();
  products_.clear();
  slots_.clear();
  appearing_.clear();
}

// Reads each count for the first build and registers an updater that repeats the build when the
// property changes. The updaters keep this and addresses of members, so they must not outlive the
// object. Products on nodes that still exist keep their place, because slots are not emptied here.
void ProductOnVegetation::reload() {
  using properties::make_value_updater;
  const std::string root = std::string(Vegetation::definitions_group) + plant_->name();
  nodes_group_ = root + "/nodes";
  products_group_ = root + "/products";
  nodes_holder_ = std::make_shared<tandel::TandelPropertyHolder>(nodes_group_, true);
  nodes_count_ = nodes_holder_->value_int(
      "nodes_count", 0, make_value_updater<std::int32_t>(&nodes_count_, [this] { build_nodes_(); }));
  build_nodes_();
  products_holder_ = std::make_shared<tandel::TandelPropertyHolder>(products_group_, true);
  plant_products_count_ = products_holder_->value_int(
      "available_products", 0, make_value_updater<std::int32_t>(&plant_products_count_, [this] {
        build_list_(plant_products_, products_group_, plant_products_count_);
      }));
  build_list_(plant_products_, products_group_, plant_products_count_);
}

void ProductOnVegetation::reset_and_reload() {
  reset();
  reload();
}

// Makes the nodes anew from groups numbered from 1, so node_1 gets index 0; a negative count is
// taken as 0. States and slots are resized, not cleared: after a live change from 3 nodes to 2,
// the first two keep their products and fit_slots_ removes the third one.
void ProductOnVegetation::build_nodes_() {
  using properties::make_value_updater;
  const std::size_t count = static_cast<std::size_t>(std::max(nodes_count_, 0));
  node_states_.resize(count);
  nodes_.clear();
  for (std::size_t i = 1; i <= count; ++i) {
    auto node = std::make_shared<ProductNode>();
    const std::string group = nodes_group_ + "/node_" + std::to_string(i);
    node->holder = std::make_shared<tandel::TandelPropertyHolder>(group, true);
    // The node owns the holder, and the holder's updater needs the node. A shared pointer in the
    // lambda would let the two keep each other alive. group is copied because the loop's string is
    // gone when the updater runs.
    ProductNode* raw = node.get();
    node->available_count = node->holder->value_int(
        "available_products", 0,
        make_value_updater<std::int32_t>(&node->available_count, [this, raw, group] {
          build_list_(raw->available, group, raw->available_count);
        }));
    build_list_(node->available, group, node->available_count);
    node->offset = node->holder->value_offset("offset", {0, 0},
                                              make_value_updater<math::Vector2<int>>(&node->offset));
    node->base_angle =
        node->holder->value_float("base_angle", 0, make_value_updater<float>(&node->base_angle));
    nodes_.push_back(std::move(node));
  }
  fit_slots_(count);
}

void ProductOnVegetation::fit_slots_(std::size_t count) {
  for (std::size_t i = count; i < slots_.size(); ++i) {
    // Passes a copy because remove_product clears the slots equal to its argument. Given the slot
    // itself, the argument would turn null halfway and the entry in appearing_ would not be found.
    if (slots_[i]) remove_product(std::shared_ptr<Product>(slots_[i]));
  }
  slots_.resize(count);
  node_states_.resize(count);
}

void ProductOnVegetation::build_list_(ProductList& list, const std::string& group, int count) {
  using properties::make_value_updater;
  list.clear();
  for (int j = 1; j <= count; ++j) {
    // Entries live behind a pointer because the updaters keep the addresses of their fields, which
    // have to stay valid when the vector reallocates.
    auto entry = std::make_shared<AvailableProduct>();
    entry->holder =
        std::make_shared<tandel::TandelPropertyHolder>(group + "/product_" + std::to_string(j), true);
    entry->probability = entry->holder->value_float(
        "probability", 1.0f, make_value_updater<float>(&entry->probability));
    entry->product =
        entry->holder->value("product", "", make_value_updater<std::string>(&entry->product));
    list.push_back(std::move(entry));
  }
}

// Tries nodes in random order, striking off an occupied one before drawing again, so there is at
// most one try per node. The count of random numbers used depends on the occupied nodes met, which
// shifts later draws under a fixed seed.
int ProductOnVegetation::pick_free_node() const {
  std::vector<int> candidates;
  for (int i = 0; i < static_cast<int>(nodes_.size()); ++i) candidates.push_back(i);
  while (!candidates.empty()) {
    const std::size_t k = static_cast<std::size_t>(platform::rand()) % candidates.size();
    const int node = candidates[k];
    if (static_cast<std::size_t>(node) < slots_.size() && !slots_[node]) return node;
    candidates.erase(candidates.begin() + static_cast<std::ptrdiff_t>(k));
  }
  return -1;
}

bool ProductOnVegetation::has_free_node() const {
  return std::any_of(slots_.begin(), slots_.end(), [](const auto& slot) { return !slot; });
}

// Picks a node, then a kind by weight, then shoots the product off or seats it. A given name
// replaces the kind after the draw, so the random sequence advances the same way with or without
// one. Without a free node or a kind, no product is made.
void ProductOnVegetation::grow(const std::string& name) {
  const int i = pick_free_node();
  if (i < 0) return;
  const ProductNode& node = *nodes_[static_cast<std::size_t>(i)];
  const ProductList& list = node.available.empty() ? plant_products_ : node.available;
  float total = 0;
  for (const auto& entry : list) total += entry->probability;
  // Weights need not add up to 1. Weights 1, 1 and 2 give a total of 4 and the ranges [0, 1), [1,
  // 2) and [2, 4); a unit draw of 0.56 makes r = 2.24 and picks the third.
  const float r = random_unit() * total;
  std::string kind;
  float sum = 0;
  for (const auto& entry : list) {
    if (sum <= r && r < sum + entry->probability) {
      kind = entry->product;
      break;
    }
    sum += entry->probability;
  }
  // When the weights are all zero, or r equals the total, no half-open range holds r, and the last
  // entry is taken.
  if (kind.empty() && !list.empty()) kind = list.back()->product;
  if (!name.empty()) kind = name;
  if (kind.empty()) return;

  auto product = std::make_shared<Product>();
  product->set_name(kind);
  Game* game = game_();
  if (game && !game->item_creator().has(kind)) game->item_creator().add_prototype(*product);
  const Product::NodeData& data = product->node_data(kind);
  const math::Point2<int> at = plant_->position() + data.offset + node.offset;
  // A shooting product goes to the plant and takes no slot, so the node stays free; the
  // notifications further down are still sent for it.
  if (product->is_shooting()) {
    plant_->shoot_product(at, product);
  } else {
    slots_[static_cast<std::size_t>(i)] = product;
    appearing_.emplace_back(product, first_scale);
    products_.push_back(product);
    Quib::Image* picture = product->image_of(kind);
    const int half_w = picture ? picture->GetWidth() / 2 : 0;
    const int half_h = picture ? picture->GetHeight() / 2 : 0;
    // Stores the middle of the picture, while at is its corner: a 10 by 20 picture adds (5, 10).
    // update passes this point on as the hint's position.
    product->set_position(math::Point2<int>(at.x() + half_w, at.y() + half_h));
  }
  if (game) game->events().raise_product_appeared(plant_, product.get());
  // The farm's bug waves may send a thief after it.
  Ridge* ridge = plant_->ridge();
  if (ridge && ridge->farm() && ridge->farm()->bug_arriver())
    ridge->farm()->bug_arriver()->on_product_appeared(plant_, product.get());
  NodeState& state = node_states_[static_cast<std::size_t>(i)];
  // Drops the picture of the node's previous product, so that draw_product_ looks up the new one.
  state.image = nullptr;
  state.min_angle = product->orientation_min();
  state.max_angle = product->orientation_max();
  // With a base angle of 90, limits of -25 and 25 and a unit draw of 0.5, the result is 90 - 25 +
  // 25 = 90.
  state.chosen_angle =
      node.base_angle + state.min_angle + random_unit() * (state.max_angle - state.min_angle);
  state.node = i;
}

// Advances the pulse counter in rounded milliseconds and the scale of growing products. Reaching 1
// removes a product from appearing_, so its flower hint is handled once per growth.
void ProductOnVegetation::update(float dt) {
  pulse_ms_ = (pulse_ms_ + static_cast<std::uint32_t>(dt * 1000.0f + 0.5f)) % 10000;
  Game* game = game_();
  for (auto it = appearing_.begin(); it != appearing_.end();) {
    it->second += growing_speed * dt;
    if (it->second < 1.0f) {
      ++it;
      continue;
    }
    if (game) {
      Ridge* ridge = plant_->ridge();
      const std::string key = "farm_" + (ridge && ridge->farm() ? ridge->farm()->location_name() : "");
      const bool added = game->hint_queue().enqueue(key, "flower");
      game->hint_queue().set_hint_position(key, "flower", it->first->position());
      if (User* user = Farm::profile())
        user->add_shown_hint("first_flower");
      // The plant becomes the hint's target just when enqueue returned true; the hint position and
      // the profile's record are set either way.
      if (added && ridge) game->set_hint_vegetation(plant_);
    }
    it = appearing_.erase(it);
  }
  for (NodeState& state : node_states_) state.angle = state.chosen_angle;
}

float ProductOnVegetation::appearing_scale(const std::shared_ptr<Product>& product) const {
  auto found = std::find_if(appearing_.begin(), appearing_.end(),
                            [&](const auto& entry) { return entry.first == product; });
  return found == appearing_.end() ? 1.0f : found->second;
}

void ProductOnVegetation::draw(Quib::Graphics& graphics, const math::Point2<int>& origin) {
  // Swings the scale by at most 0.025 either way, a full cycle taking about 2 pi * 200 = 1257
  // milliseconds. The nodes share one value and pulse in step.
  const double pulse =
      0.025 * std::sin(static_cast<double>(pulse_ms_) / 200.0);
  for (std::size_t i = 0; i < slots_.size() && i < nodes_.size(); ++i) {
    const math::Point2<int> at = origin + nodes_[i]->offset;
    if (show_placement) draw_node_mark_(graphics, i, at);
    const std::shared_ptr<Product>& product = slots_[i];
    if (!product) continue;
    draw_product_(graphics, i, appearing_scale(product) + static_cast<float>(pulse), at);
  }
}

void ProductOnVegetation::draw_product_(Quib::Graphics& graphics, std::size_t i, float scale,
                                        const math::Point2<int>& p) {
  const std::shared_ptr<Product>& product = slots_[i];
  NodeState& state = node_states_[i];
  if (!state.image) state.image = product->image_of(product->name());
  Quib::Image* picture = state.image;
  if (!picture) return;
  const math::Vector2<int>& offset = product->node_data(product->name()).offset;
  const math::Point2<int> a = p + offset;
  const int w = picture->GetWidth();
  const int h = picture->GetHeight();
  if (!graphics.is3D) {
    if (scale == 1.0f) {
      graphics.DrawImage(picture, a.x(), a.y());
    } else {
      // Rounds the size, then shifts by half the difference to keep the centre in place: 40 pixels
      // at scale 0.2 become 8, drawn 16 further right and down.
      const int sw = static_cast<int>(scale * static_cast<float>(w) + 0.5f);
      const int sh = static_cast<int>(scale * static_cast<float>(h) + 0.5f);
      graphics.DrawImage(picture, a.x() + (w - sw) / 2, a.y() + (h - sh) / 2, sw, sh);
    }
    return;
  }
  // Turns and scales about the node point.
  const auto transform = [&](bool scaled, float degrees) {
    // The opposite offset translations enclose the scale and the turn, so both act about one
    // point. These steps do not commute, so their order matters.
    Quib::AffineTransform turn;
    turn.Translate(static_cast<float>(w) / 2, static_cast<float>(h) / 2);
    turn.Translate(static_cast<float>(offset.x()), static_cast<float>(offset.y()));
    if (scaled) turn.Scale(scale, scale);
    turn.RotateDegrees(degrees);
    turn.Translate(-static_cast<float>(offset.x()), -static_cast<float>(offset.y()));
    return turn;
  };
  const float turned = product->orientation_to_zero() + nodes_[i]->base_angle;
  const Quib::Rect whole(0, 0, w, h);
  // Adds a translucent copy in place and another 100 pixels higher, at its own size and without
  // the node's base angle. The plain 2D path has returned before this. Colour and tint are put
  // back so that the normal draw does not inherit them.
  if (show_placement) {
    const Quib::Color colour = graphics.GetColor();
    const bool tint = graphics.GetTintImages();
    graphics.SetColor(Quib::Color(255, 255, 255, 220));
    graphics.SetTintImages(true);
    graphics.DrawImageTransformed(picture, transform(true, turned), whole, static_cast<float>(a.x()),
                                  static_cast<float>(a.y()), true);
    graphics.SetTintImages(false);
    graphics.SetColor(Quib::Color(0, 0, 0, 255));
    graphics.DrawImageTransformed(picture, transform(false, product->orientation_to_zero()), whole,
                                  static_cast<float>(a.x()), static_cast<float>(a.y() - 100), true);
    graphics.SetColor(colour);
    graphics.SetTintImages(tint);
  }
  graphics.DrawImageTransformed(picture, transform(true, turned), whole, static_cast<float>(a.x()),
                                static_cast<float>(a.y()), true);
}

void ProductOnVegetation::draw_node_mark_(Quib::Graphics& graphics, std::size_t i,
                                          const math::Point2<int>& p) {
  const Quib::Color colour = graphics.GetColor();
  graphics.SetColor(Quib::Color(0, 0, 255, 255));
  graphics.DrawLine(p.x() - 5, p.y() - 5, p.x() + 5, p.y() + 5);
  graphics.DrawLine(p.x() + 5, p.y() - 5, p.x() - 5, p.y() + 5);
  // (0, -20) turned by -base_angle.
  const double radians = -static_cast<double>(nodes_[i]->base_angle) * 3.14159265358979323846 / 180.0;
  // A base angle of 0 gives (0, -20), straight up; 90 gives sin(-90) = -1 and so (-20, 0), to the
  // left.
  const double dx = 20.0 * std::sin(radians);
  const double dy = -20.0 * std::cos(radians);
  graphics.SetColor(Quib::Color(255, 0, 0, 255));
  graphics.DrawLine(p.x(), p.y(), static_cast<int>(p.x() + dx), static_cast<int>(p.y() + dy));
  graphics.SetColor(colour);
}

// Measures from the node point, leaving out the product's own offset and its current scale. A
// point exactly at the radius misses. Indexes come back in rising order, which is the order
// harvest gathers in.
std::vector<std::size_t> ProductOnVegetation::hits_(const math::Point2<int>& point,
                                                    const math::Point2<int>& origin) {
  std::vector<std::size_t> hit;
  for (std::size_t i = 0; i < slots_.size() && i < nodes_.size(); ++i) {
    const std::shared_ptr<Product>& product = slots_[i];
    if (product && pixel_distance(point, origin + nodes_[i]->offset) < product->radius_of(product->name()))
      hit.push_back(i);
  }
  return hit;
}

int ProductOnVegetation::hit_test(const math::Point2<int>& point, const math::Point2<int>& origin) {
  return hits_(point, origin).empty() ? 0 : product_on_vegetation_gather_cursor;
}

// Goes by the picture at its full-size corner, whereas hit_test goes by the radius, so the two can
// answer differently for one point.
bool ProductOnVegetation::covers(const math::Point2<int>& point, const math::Point2<int>& origin) {
  for (std::size_t i = 0; i < slots_.size() && i < nodes_.size(); ++i) {
    const std::shared_ptr<Product>& product = slots_[i];
    if (!product) continue;
    const math::Point2<int> corner =
        origin + nodes_[i]->offset + product->node_data(product->name()).offset;
    if (picture_covers(product->image_of(product->name()), corner, point)) return true;
  }
  return false;
}

// Returns whether at least one product was taken. A full storage ends the loop: with room for one
// of two products, the first goes, the second stays and the result is still true.
bool ProductOnVegetation::harvest(const math::Point2<int>& point, const math::Point2<int>& origin) {
  Game* game = game_();
  if (!game) return false;
  Ridge* ridge = plant_->ridge();
  Farm* farm = ridge ? ridge->farm() : nullptr;
  bool gathered = false;
  for (std::size_t i : hits_(point, origin)) {
    // Keeps its own reference, since remove_product empties the slot while the product is in use.
    // The null check covers a slot emptied after hits_ ran.
    const std::shared_ptr<Product> product = slots_[i];
    if (!product) continue;
    apply_bonuses(*game, game->bonuses(), product->bonuses());
    if (product->bonuses().empty() && product->is_full(*game)) {
      game->events().raise_no_room(plant_, product.get());
      return gathered;
    }
    game->events().raise_product_gathered(plant_, product.get());
    if (plant_->name() == "idol_tree") {
      game->set_mark("mega_fruit");
      remove_product(product);
      return true;
    }
    game->add_item(product);
    if (farm) farm->product_storage().update_fill();
    remove_product(product);
    gathered = true;
  }
  return gathered;
}

// Frees the node for the next grow, which also overwrites the old node state left here. Pass a
// separate pointer, not a reference into slots_.
void ProductOnVegetation::remove_product(const std::shared_ptr<Product>& product) {
  products_.remove(product);
  for (std::shared_ptr<Product>& slot : slots_) {
    if (slot == product) slot.reset();
  }
  std::erase_if(appearing_, [&](const auto& entry) { return entry.first == product; });
}

// Slots are nulled rather than erased, because their number has to match nodes_ and has_free_node
// reports false for an empty vector.
void ProductOnVegetation::clear_products() {
  products_.clear();
  appearing_.clear();
  for (std::shared_ptr<Product>& slot : slots_) slot.reset();
}

bool ProductOnVegetation::has_storable_product() const {
  return std::any_of(products_.begin(), products_.end(),
                     [](const auto& product) { return product && product->bonuses().empty(); });
}

bool ProductOnVegetation::has_product(const std::string& name) const {
  return std::any_of(products_.begin(), products_.end(),
                     [&name](const auto& product) { return product && product->name() == name; });
}

// read takes the fields in this same order, so the two must change together. Growing scales and
// the pulse are not stored.
void ProductOnVegetation::write(io::OStream& out) const {
  io::write_int32(out, product_on_vegetation_record_version);
  io::write_container(out, products_);
  io::write_container(out, slots_);
  io::write_container(out, node_states_, [](io::OStream& o, const NodeState& state) {
    io::write_int32(o, product_on_vegetation_state_version);
    io::write_int32(o, state.chosen_angle);
    io::write_int32(o, state.min_angle);
    io::write_int32(o, state.max_angle);
    io::write_int32(o, state.node);
  });
}

// Returns before changing anything if the version cannot be read. Restored products count as fully
// grown, because appearing_ is emptied.
void ProductOnVegetation::read(io::IStream& in) {
  std::int32_t version = 0;
  if (io::read_int32(in, version).fail()) return;
  io::read_sequence(in, products_);
  products_.remove(nullptr);
  io::read_sequence(in, slots_);
  if (version > 0) {
    io::read_sequence(in, node_states_, [](io::IStream& i, NodeState& state) {
      std::int32_t own_version = 0;
      io::read_int32(i, own_version);
      io::read_int32(i, state.chosen_angle);
      io::read_int32(i, state.min_angle);
      io::read_int32(i, state.max_angle);
      if (own_version > 0) io::read_int32(i, state.node);
      state.angle = state.chosen_angle;
    });
  }
  appearing_.clear();
  // The nodes come from the plant kind's groups again; slots follow them.
  const std::vector<std::shared_ptr<Product>> slots = slots_;
  const std::vector<NodeState> states = node_states_;
  nodes_holder_.reset();
  products_holder_.reset();
  reload();
  // The present node count wins over the record. With 3 stored slots and 2 nodes, reload has
  // already taken the third product out of products_; with more nodes than stored slots, the extra
  // ones stay free.
  for (std::size_t i = 0; i < slots_.size() && i < slots.size(); ++i) slots_[i] = slots[i];
  for (std::size_t i = 0; i < node_states_.size() && i < states.size(); ++i) node_states_[i] = states[i];
  fit_slots_(nodes_.size());
}

}  // namespace orvan::velmora
