#pragma once
// A merchant of a town: the goods he offers and the goods he buys, each as
// pairs of a goods group and an item name. The town's location file says
// which groups he deals in ("farm/traders") and what each group holds
// ("farm/old_shop").

#include <functional>
#include <list>
#include <map>
#include <set>
#include <string>
#include <utility>

#include "game/objects/inventory_item.h"

namespace orvan::io {
class IStream;
class OStream;
}  // namespace orvan::io
namespace orvan::tandel::xml {
class Document;
}  // namespace orvan::tandel::xml

namespace orvan::velmora {

class InventoryManager;
class ItemCreator;

class Trader {
 public:
  // Group name, then item name.
  using Goods = std::set<std::pair<std::string, std::string>>;
  using SellItems = std::map<std::string, std::list<InventoryItemPtr>>;
  // The location documents (cached by the application); null when the file
  // cannot be read.
  using LocationDocuments =
      std::function<const tandel::xml::Document*(const std::string& location)>;
  static void set_location_documents(LocationDocuments documents);
  static const tandel::xml::Document* location_document(const std::string& location);

  // A trader of the town made from the location file: the groups named by
  // his attribute of "farm/traders", then `load`. Missing data leaves him
  // as he was.
  static void load_trader(Trader& trader, const std::string& town, const std::string& name);

  const std::string& name() const { return name_; }
  const std::set<std::string>& groups() const { return groups_; }
  const Goods& buy() const { return buy_; }
  const Goods& sell() const { return sell_; }

  void add_group(const std::string& group) { groups_.insert(group); }
  // The goods of his groups from "farm/old_shop"; nothing changes when the
  // file or the node is missing.
  void load(const std::string& name, const std::string& town);

  // One new item per offered pair, in order; empty for a name the
  // catalogue does not know.
  void make_buy_items(const ItemCreator& creator, std::list<InventoryItemPtr>& out) const;
  // The inventory's items he would buy, by item name.
  void collect_sell_items(InventoryManager& inventory, SellItems& out) const;
  bool has_buy_items() const { return !buy_.empty(); }
  bool has_sell_items() const { return !sell_.empty(); }

  bool operator==(const Trader&) const = default;

 private:
  friend void write_trader(io::OStream& out, const Trader& trader);
  friend void read_trader(io::IStream& in, Trader& trader);

  std::string name_;
  std::set<std::string> groups_;
  Goods buy_;
  Goods sell_;
};

void write_trader(io::OStream& out, const Trader& trader);
// Each set is emptied first and read up to its first failed element.
void read_trader(io::IStream& in, Trader& trader);
void write_traders(io::OStream& out, const std::map<std::string, Trader>& traders);
// Empties the map; stops at the first entry that fails to read.
void read_traders(io::IStream& in, std::map<std::string, Trader>& traders);

}  // namespace orvan::velmora
