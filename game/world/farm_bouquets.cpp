// The farm's bouquet orders: ordered recipes first, then random bouquets of
// what the player owns, paying for delivered orders.
#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "game/objects/bouquet_data.h"
#include "game/objects/bouquet_item.h"
#include "game/objects/inventory_item.h"
#include "game/objects/product.h"
#include "game/world/balance_tables.h"
#include "game/world/farm.h"
#include "game/world/game.h"
#include "libs/properties/tandel_property_holder.h"
#include "platform/random.h"
#include "tandel/skin/named_sound.h"

namespace orvan::velmora {

namespace {

// The cap works in two places: arriving recipe texts stop opening orders at four, and an empty
// order list is filled up to four. A list that already holds one to three orders is not extended
// by ensure_bouquet_orders.
constexpr int max_open_orders = 4;

std::string location_group(const std::string& location) { return "root/locations/" + location; }

// Pads the index with zeros to five digits, so 7 gives "bouquet.00007"; a longer number is kept
// whole.
std::string numbered_group(const std::string& set_group, int index) {
  std::string number = std::to_string(index);
  if (number.size() < 5) number.insert(0, 5 - number.size(), '0');
  return set_group + "/bouquet." + number;
}

// ';'-separated names; blanks after a ';' are skipped.
std::vector<std::string> farm_bouquets_split_names(const std::string& text) {
  // "plum; rose" gives "plum" and "rose", while "plum;" gives "plum" and an empty name. Blanks
  // before a ';' stay part of the name.
  std::vector<std::string> names;
  if (text.empty()) return names;
  std::size_t start = 0;
  while (true) {
    const std::size_t end = text.find(';', start);
    names.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) break;
    start = text.find_first_not_of(' ', end + 1);
    // With only blanks left, start moves to the end of the text, where substr yields an empty
    // name; npos would make it throw.
    if (start == std::string::npos) start = text.size();
  }
  return names;
}

float uniform_unit() { return static_cast<float>(platform::rand()) / static_cast<float>(platform::RandMax); }

}  // namespace

// The result shares ownership, so a caller can still use an order after refill_bouquet has put
// another in its slot.
std::shared_ptr<Farm::BouquetData> Farm::bouquet(int index) const {
  if (index < 0 || index >= bouquet_count()) return nullptr;
  return bouquets_[static_cast<std::size_t>(index)];
}

namespace {

// A new order of the named products, where the old order stood.
std::shared_ptr<Farm::BouquetData> make_order(const std::vector<std::string>& names,
                                              const std::shared_ptr<Farm::BouquetData>& old) {
  auto order = std::make_shared<Farm::BouquetData>();
  for (const std::string& name : names) {
    auto product = std::make_shared<Product>();
    product->set_name(name);
    order->add_flower(std::make_shared<ProductBouquetItem>(product));
  }
  if (old) order->set_position(old->position());
  order->lay_out();
  return order;
}

}  // namespace

void Farm::bind_bouquet_set() {
  bouquet_set_holder_ =
      std::make_shared<tandel::TandelPropertyHolder>(location_group(location_name_) + "/bouquet_set", true);
  // The updaters run at once too: that builds the recipes.
  bouquet_set_holder_->value_int(
      "bouquet_count", 0,
      properties::make_property_value_updater<int>(std::function<void(int)>([this](int n) { on_bouquet_count(n); })));
}

void Farm::on_bouquet_count(int count) {
  // The entries' updaters name their index: drop them before the set changes.
  bouquet_entry_holders_.clear();
  bouquet_set_.clear();
  const std::size_t n = static_cast<std::size_t>(std::max(count, 0));
  bouquet_set_.reserve(n);
  const std::string group = location_group(location_name_) + "/bouquet_set";
  for (std::size_t i = 0; i < n; ++i) {
    // The entry must exist before its text is bound: the updater runs during value(), and
    // on_bouquet_text ignores an index beyond the set. Groups count from 1, so entry 0 reads
    // bouquet.00001.
    bouquet_set_.emplace_back();
    auto holder = std::make_shared<tandel::TandelPropertyHolder>(numbered_group(group, static_cast<int>(i + 1)), true);
    holder->value("bouquet", "",
                  properties::make_property_value_updater<std::string>(
                      std::function<void(std::string)>([this, i](std::string t) { on_bouquet_text(t, i); })));
    bouquet_entry_holders_.push_back(std::move(holder));
  }
}

void Farm::on_bouquet_text(const std::string& text, std::size_t entry) {
  if (entry >= bouquet_set_.size()) return;
  bouquet_set_[entry].flowers = farm_bouquets_split_names(text);
  if (text.empty() || bouquet_count() >= max_open_orders) return;
  // The text just stored triggers the order but need not supply it, since refill_bouquet takes the
  // recipe at next_bouquet_. With "r1", "" and "r3", the third text opens an order from the empty
  // second recipe.
  bouquets_.push_back(std::make_shared<BouquetData>());
  refill_bouquet(bouquet_count() - 1);
}

void Farm::bind_random_bouquet_set() {
  const std::string group = location_group(location_name_) + "/bouquet_random_set";
  random_bouquet_set_holder_ = std::make_shared<tandel::TandelPropertyHolder>(group, true);
  // The products come first because on_random_bouquet_count, run at once by the binding below,
  // looks up one weight per name in this list.
  random_bouquet_products_ =
      farm_bouquets_split_names(random_bouquet_set_holder_->value("products", ""));
  random_bouquet_set_holder_->value_int(
      "bouquet_count", 0,
      properties::make_property_value_updater<int>(
          std::function<void(int)>([this](int n) { on_random_bouquet_count(n); })));
}

void Farm::on_random_bouquet_count(int count) {
  random_bouquet_holders_.clear();
  random_bouquets_.clear();
  const std::string group = location_group(location_name_) + "/bouquet_random_set";
  for (int i = 1; i <= count; ++i) {
    auto holder = std::make_shared<tandel::TandelPropertyHolder>(numbered_group(group, i), true);
    RandomBouqetData recipe;
    recipe.first_day = holder->value_int("day", 0);
    recipe.p3 = holder->value_float("p_size3", 0.0f);
    recipe.p4 = holder->value_float("p_size4", 0.0f);
    recipe.p5 = holder->value_float("p_size5", 0.0f);
    for (const std::string& product : random_bouquet_products_)
      recipe.weights.emplace_back(product, holder->value_float(product, 0.0f));
    random_bouquets_.push_back(std::move(recipe));
    random_bouquet_holders_.push_back(std::move(holder));
  }
}

// Fills a slot with next_bouquet_ as the cursor. The ordered recipes run through once, then a
// random bouquet is tried, and if none can be composed the second half of the ordered ones
// repeats. With six recipes the cursor goes 0 to 5, then 3, 4, 5, 3.
void Farm::refill_bouquet(int index) {
  if (index < 0 || index >= bouquet_count()) return;
  const auto n = static_cast<std::int32_t>(bouquet_set_.size());
  if (next_bouquet_ >= n || next_bouquet_ < 0) {
    // On success the cursor stays past the end, so the next refill tries a random bouquet again.
    // After a failure the ordered half has to run out first.
    if (!random_bouquets_.empty() && compose_random_bouquet(index)) return;
    next_bouquet_ = n / 2;
  }
  if (n == 0) return;
  const BouquetSetEntry& entry = bouquet_set_[static_cast<std::size_t>(next_bouquet_)];
  ++next_bouquet_;
  auto& slot = bouquets_[static_cast<std::size_t>(index)];
  slot = make_order(entry.flowers, slot);
}

bool Farm::compose_random_bouquet(int index) {
  if (index < 0 || index >= bouquet_count() || random_bouquets_.empty()) return false;
  random_bouquets_.sort(
      [](const RandomBouqetData& a, const RandomBouqetData& b) { return a.first_day < b.first_day; });

  // Adds what is in stock now. Nothing is removed here, so a product sold out since an earlier
  // call still counts as owned until clear_bouquets.
  if (game_) {
    for (const std::string& name : random_bouquet_products_) {
      if (!game_->item_creator().has(name)) continue;
      const InventoryItemPtr item = game_->item_creator().create(name);
      if (!item) continue;
      // Farm goods are held by this farm, the rest by the game.
      const InventoryManager& holder = item->kept_on_farm() ? inventory_ : game_->inventory();
      if (holder.count_of(*item) > 0) owned_products_.insert(name);
    }
  }

  const RandomBouqetData* recipe = &random_bouquets_.back();
  for (const RandomBouqetData& candidate : random_bouquets_) {
    if (candidate.first_day <= days_finished_) {
      recipe = &candidate;
      break;
    }
  }

  // Scaling the draw by the sum means the three chances need not add up to 1. With 0.5, 0.3 and
  // 0.2 and a draw of 0.6, x is 0.6: above 0.5 but within 0.8, so the bouquet gets 4 flowers.
  const float x = (recipe->p3 + recipe->p4 + recipe->p5) * uniform_unit();
  const int size = recipe->p3 >= x ? 3 : (x <= recipe->p3 + recipe->p4 ? 4 : 5);

  // The check for an empty name matters because a trailing ';' leaves one in the product list.
  const auto owned = [this](const std::pair<std::string, float>& pair) {
    return !pair.first.empty() && owned_products_.count(pair.first) != 0;
  };
  std::vector<std::string> names;
  // Places are drawn independently, so one product may fill several of them.
  for (int place = 0; place < size; ++place) {
    float sum = 0.0f;
    for (const auto& pair : recipe->weights)
      if (owned(pair)) sum += pair.second;
    // With owned weights 2 and 3 and a draw of 0.7, target is 3.5: the first weight is too small
    // and leaves 1.5, which the second covers.
    float target = uniform_unit() * sum;
    const std::string* chosen = nullptr;
    for (const auto& pair : recipe->weights) {
      if (!owned(pair)) continue;
      if (pair.second >= target) {
        chosen = &pair.first;
        break;
      }
      target -= pair.second;
    }
    // A zero weight is never a product the player is asked for.
    if (!chosen || sum <= 0.0f) return false;
    names.push_back(*chosen);
  }
  // The slot is written after the last place is drawn, so a failed draw leaves the old order
  // standing.
  auto& slot = bouquets_[static_cast<std::size_t>(index)];
  slot = make_order(names, slot);
  return true;
}

// Orders that have flowers are kept, so a repeated call fills just the blank ones.
void Farm::ensure_bouquet_orders() {
  if (bouquets_.empty())
    for (int i = 0; i < max_open_orders; ++i) bouquets_.push_back(std::make_shared<BouquetData>());
  for (int i = 0; i < bouquet_count(); ++i) {
    auto& order = bouquets_[static_cast<std::size_t>(i)];
    if (!order) order = std::make_shared<BouquetData>();
    if (order->flower_count() == 0) refill_bouquet(i);
  }
}

void Farm::submit_bouquet(const std::shared_ptr<BouquetData>& order) {
  if (!order) return;
  // Counted before the lookup: an order that is not open here still adds its flowers but earns no
  // money.
  auto_bouquet_->add_flowers(order->flower_count());
  const auto found = std::find(bouquets_.begin(), bouquets_.end(), order);
  if (found == bouquets_.end()) return;
  tandel::play_named_sound("data/sounds/bouquet_submited", false);
  const DifficultParams* params = difficult_params();
  const float difficulty = params ? params->sell_price_k() : 1.0f;
  const float skill = game_ ? game_->skills().skill_factor("sell_goods") : 1.0f;
  const int money = goods_price(order->price(), skill, difficulty);
  if (game_) {
    game_->add_money(money);
    game_->events().raise_goods_sold(money);
  }
  // The parameter may refer to this very slot, so the price has to be read before the slot is
  // overwritten.
  refill_bouquet(static_cast<int>(found - bouquets_.begin()));
}

void Farm::clear_bouquets() {
  owned_products_.clear();
  next_bouquet_ = 0;
  for (const auto& order : bouquets_) {
    if (!order) continue;
    for (int slot = 0; slot < order->flower_count(); ++slot) {
      const BouquetItemPtr placed = order->placed_item_at(slot);
      if (!placed) continue;
      order->clear_placed(slot);
      // Placing took the product out of the inventory; it is not lost.
      if (game_) placed->return_to_inventory(*game_);
    }
  }
  // Refilling comes after the returns, so a random bouquet can count the returned products as
  // stock.
  for (int i = 0; i < bouquet_count(); ++i) refill_bouquet(i);
}

}  // namespace orvan::velmora
