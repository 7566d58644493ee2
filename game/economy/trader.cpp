/*
 * Builds a trader from a location's XML document, matches his goods against the catalogue and the
 * inventory, and stores traders in a binary stream. load_trader collects group names first,
 * because load uses them to filter the shop's nodes into buy and sell pairs; the item methods then
 * work from those pairs alone. The document lookup is shared by all traders and must be set before
 * loading, or the trader stays unchanged. Writers and readers must keep the same field order.
 */
#include "game/economy/trader.h"

#include <vector>

#include "game/objects/inventory_manager.h"
#include "game/objects/item_creator.h"
#include "game/world/game_utilities.h"
#include "libs/config/xml_document.h"
#include "libs/core/text_conversion.h"
#include "libs/io/container_io.h"

namespace orvan::velmora {

namespace {

// Leads each trader's record, so read_trader has to consume it before the name.
constexpr std::int32_t trader_version = 0;

// A function-local static is built on first use, so the lookup can be set at any point of
// start-up.
Trader::LocationDocuments& documents() {
  static Trader::LocationDocuments lookup;
  return lookup;
}

std::vector<std::string> split(const std::wstring& value) {
  std::vector<std::string> parts;
  split_list(parts, to_narrow_string(value));
  return parts;
}

struct WritePair {
  void operator()(io::OStream& out, const std::pair<std::string, std::string>& pair) const {
    out << pair.first << pair.second;
  }
};

struct ReadPair {
  void operator()(io::IStream& in, std::pair<std::string, std::string>& pair) const {
    in >> pair.first >> pair.second;
  }
};

}  // namespace

void Trader::set_location_documents(LocationDocuments lookup) { documents() = std::move(lookup); }

const tandel::xml::Document* Trader::location_document(const std::string& location) {
  // Calling an empty std::function would throw, so an unset lookup answers null.
  return documents() ? documents()(location) : nullptr;
}

void Trader::load_trader(Trader& trader, const std::string& town, const std::string& name) {
  const tandel::xml::Document* document = location_document(town);
  if (!document) return;
  const tandel::xml::NodePtr traders = document->find_node("farm/traders");
  if (!traders) return;
  const tandel::xml::Attribute* groups = traders->find_attribute(name);
  if (!groups) return;
  // Groups are added to those he already has, and they stay even if load then finds no shop node.
  for (const std::string& group : split(groups->value())) trader.add_group(group);
  trader.load(name, town);
}

void Trader::load(const std::string& name, const std::string& town) {
  const tandel::xml::Document* document = location_document(town);
  if (!document) return;
  const tandel::xml::NodePtr shop = document->find_node("farm/old_shop");
  if (!shop) return;
  // Changes begin only after both lookups have succeeded; from here the old goods are replaced,
  // not merged.
  name_ = name;
  buy_.clear();
  sell_.clear();
  for (const tandel::xml::NodePtr& group : shop->children()) {
    // A node counts only if its name is one of his groups. With group "product" and buy listing
    // "a", the pair is ("product", "a"); repeated items collapse in the set.
    if (!group || groups_.count(group->name()) == 0) continue;
    if (const tandel::xml::Attribute* items = group->find_attribute("buy")) {
      for (const std::string& item : split(items->value())) buy_.emplace(group->name(), item);
    }
    if (const tandel::xml::Attribute* items = group->find_attribute("sell")) {
      for (const std::string& item : split(items->value())) sell_.emplace(group->name(), item);
    }
  }
}

void Trader::make_buy_items(const ItemCreator& creator, std::list<InventoryItemPtr>& out) const {
  out.clear();
  for (const auto& [group, item] : buy_) out.push_back(creator.create(item));
}

void Trader::collect_sell_items(InventoryManager& inventory, SellItems& out) const {
  out.clear();
  for (const auto& [group_name, item] : sell_) {
    const InventoryGroup* group = inventory.find_group(group_name);
    if (!group) continue;
    const auto found = group->items().find(item);
    if (found == group->items().end() || found->second.empty()) continue;
    // Keyed by item name alone, so ("product", "a") and ("vegetation", "a") share the list for
    // "a". The list is created only after stock was found, so no entry is empty.
    std::list<InventoryItemPtr>& list = out[item];
    list.insert(list.end(), found->second.begin(), found->second.end());
  }
}

void write_trader(io::OStream& out, const Trader& trader) {
  out << trader_version << trader.name_ << trader.groups_;
  io::write_container(out, trader.buy_, WritePair{});
  io::write_container(out, trader.sell_, WritePair{});
}

void read_trader(io::IStream& in, Trader& trader) {
  std::int32_t version = 0;
  in >> version >> trader.name_ >> trader.groups_;
  io::read_set(in, trader.buy_, ReadPair{});
  io::read_set(in, trader.sell_, ReadPair{});
}

void write_traders(io::OStream& out, const std::map<std::string, Trader>& traders) {
  if (!io::container_detail::write_count(out, traders.size())) return;
  for (const auto& [name, trader] : traders) {
    out << name;
    write_trader(out, trader);
    if (out.fail()) return;
  }
}

void read_traders(io::IStream& in, std::map<std::string, Trader>& traders) {
  traders.clear();
  std::uint32_t count = 0;
  if (!io::container_detail::read_count(in, count, false)) return;
  for (std::uint32_t i = 0; i < count; ++i) {
    std::string name;
    // A fresh trader for each entry, stored only after both checks, so a cut stream leaves no
    // half-read one in the map.
    Trader trader;
    in >> name;
    if (in.fail()) return;
    read_trader(in, trader);
    if (in.fail()) return;
    // If a name occurs twice, the later record wins.
    traders.insert_or_assign(std::move(name), std::move(trader));
  }
}

}  // namespace orvan::velmora
