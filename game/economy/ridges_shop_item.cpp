/*
 * Turns the current farm's ridges into shop nodes, hangs up to three offer panels (seeds, sale,
 * new bed) on them and carries out the purchase of a bed. rebuild_texts makes the nodes and prices
 * and has to run before create_controls, which does nothing without nodes. From then on hit_test
 * picks the hovered node and binds the fitting panel to it, the hover methods show and hide
 * panels, and a click or a panel button opens a popup. Rebuilding replaces the nodes, so panels
 * remember their bed by its Ridge pointer and their actions hold nodes weakly. Overlaps are judged
 * by where panels were last sent, not by where they are drawn while moving.
 */
#include "game/economy/ridges_shop_item.h"

#include <algorithm>
#include <vector>

#include "game/economy/shop_view.h"
#include "game/objects/item_resources.h"
#include "game/objects/vegetation.h"
#include "game/world/balance_tables.h"
#include "game/world/cursor_manager.h"
#include "game/world/farm.h"
#include "game/world/game.h"
#include "game/world/ridge.h"
#include "libs/properties/tandel_property_holder.h"

namespace orvan::velmora {
namespace {

bool is_planted(const ShopRidgeNode& node) {
  return node.ridge() != nullptr && node.ridge()->vegetation() != nullptr;
}

// Independent of is_planted: a bed can have a name and no plant. Such a bed gets no seed or sale
// offer on hovering.
bool has_veg_name(const ShopRidgeNode& node) {
  return node.ridge() != nullptr && !node.ridge()->veg_name().empty();
}

int vegetation_sell_price(Game& game, const Ridge& ridge) {
  return ridge.vegetation() ? sell_goods_price(*ridge.vegetation(), game.skills()) : 0;
}

// These three split the nodes without overlap, so each bed is served by one kind of offer. They
// are passed as plain function pointers to the searches below.
bool is_empty_bed(const ShopRidgeNode& node) { return node.installed() && !is_planted(node); }
bool is_planted_bed(const ShopRidgeNode& node) { return node.installed() && is_planted(node); }
bool is_bed_for_sale(const ShopRidgeNode& node) { return !node.installed(); }

}  // namespace

// Starting from the current money keeps update from choosing backgrounds again until the amount
// really changes.
RidgesShopItem::RidgesShopItem(Game* game)
    : game_(game), cached_money_(game != nullptr ? game->money() : 0) {}

RidgesShopItem::~RidgesShopItem() = default;

// The base price comes from the entry named after the farm's location and stays 0 without a farm
// or such an entry. The buying skill and the difficulty then scale it; without difficulty settings
// the factor is 1.
int bed_price(Game& game) {
  std::shared_ptr<Farm> farm = game.current_farm();
  int base_price = 0;
  if (farm)
    if (tandel::xml::NodePtr node =
            items_document().find_node("items/ridges/" + farm->location_name()))
      node_attribute(*node, "price", base_price);
  const DifficultParams* difficulty = difficult_params();
  return goods_price(base_price, game.skills().skill_factor("buy_goods"),
                     difficulty != nullptr ? difficulty->buy_price_k() : 1.0f);
}

// The copy shares only the game. It has no nodes or panels until rebuild_texts and create_controls
// are called on it.
std::shared_ptr<ShopItem> RidgesShopItem::clone() const {
  return std::make_shared<RidgesShopItem>(game_);
}

std::string RidgesShopItem::panels_path_() const {
  return game_ != nullptr ? click_panel_path(*game_, "ridges") : std::string();
}

bool RidgesShopItem::vegetation_on_offer_() const {
  if (game_ == nullptr) return false;
  std::shared_ptr<Farm> farm = game_->current_farm();
  return farm && !farm->buy_vegetation_set().empty();
}

// Makes all nodes anew, installed beds first and then those for sale, and ties existing panels to
// the new nodes. Without a farm the name, price and image are still set but the list stays empty.
void RidgesShopItem::rebuild_texts() {
  // Both raw pointers point into nodes_, so they are dropped before the list is cleared.
  hovered_node_ = nullptr;
  ridge_node_to_buy_ = nullptr;
  nodes_.clear();
  if (game_ == nullptr) return;
  std::shared_ptr<Farm> farm = game_->current_farm();
  name_ = shop_text("root/item_names/@ridge");
  description_ = shop_text("root/shop_screen_farm/desc/@ridge");
  // Set before the loops, since the nodes and bind_ridge_ take the price from here.
  ridge_price_ = bed_price(*game_);
  image_ = shop_image("root/obstacles/ridge_00");
  if (!farm) return;
  // A planted bed is priced at what its plant sells for, an empty one at the price of a bed.
  for (const std::shared_ptr<Ridge>& ridge : farm->ridges()) {
    const int price =
        ridge->vegetation() ? vegetation_sell_price(*game_, *ridge) : ridge_price_;
    auto node = std::make_shared<ShopRidgeNode>(ridge.get(), true, price);
    nodes_.push_back(node);
    // The panel's action holds the old node weakly, and that node went with the clear above.
    // Without binding again the button would do nothing.
    if (vegetation_panel_ridge_ == ridge.get()) bind_vegetation_(node);
    if (sell_panel_ridge_ == ridge.get()) bind_sell_(node);
  }
  // Beds for sale, and the hint about them, appear only once the game has this mark.
  if (!game_->has_mark("shop_ridges")) return;
  const std::string& location = game_->current_location();
  const ShopRidgeNode* pointed = nullptr;
  for (const std::shared_ptr<Ridge>& ridge : farm->uninstalled_ridges()) {
    auto node = std::make_shared<ShopRidgeNode>(ridge.get(), false, ridge_price_);
    nodes_.push_back(node);
    // The hint points at the bed for sale at the top right: its balloon opens
    // up and to the left, over the fence, clear of the offers, which take the
    // first beds.
    const math::Point2<int>& at = node->anchor();
    // The smallest y wins and, on a tie, the largest x: of anchors (100, 50), (300, 50) and (200,
    // 80) the hint takes (300, 50).
    if (pointed == nullptr || at.y() < pointed->anchor().y() ||
        (at.y() == pointed->anchor().y() && at.x() > pointed->anchor().x()))
      pointed = node.get();
    if (ridge_panel_ridge_ == ridge.get()) {
      ridge_node_to_buy_ = node.get();
      bind_ridge_(node);
    }
  }
  // The hint tells of the beds for sale now shown.
  if (pointed != nullptr && !location.empty()) {
    const std::string key = "shop_" + location;
    game_->hint_queue().enqueue(key, "new_ridge");
    game_->hint_queue().set_hint_position(key, "new_ridge", pointed->anchor());
  }
}

// The order matters: the seed offer takes its bed first, and the later ones look for beds clear of
// what is already shown.
void RidgesShopItem::create_controls(ShopControl* shop) {
  if (nodes_.empty() || shop == nullptr) return;
  shop_ = shop;
  create_vegetation_panel();
  create_sell_panel();
  create_ridge_panel();
}

// Finds the shared owner of a raw node pointer; a node no longer in the list gives null.
std::shared_ptr<ShopRidgeNode> RidgesShopItem::node_ptr_(const ShopRidgeNode* node) const {
  for (const auto& each : nodes_)
    if (each.get() == node) return each;
  return nullptr;
}

std::shared_ptr<ShopRidgeNode> RidgesShopItem::first_empty_node_() const {
  for (const auto& node : nodes_)
    if (node->installed() && !is_planted(*node)) return node;
  return nullptr;
}

// Returns null without a shop, and the panel's creator then gives up for that call. `created` is
// true only for a panel made here; callers pass it on as `at_once`, so a new panel is put straight
// on its bed.
std::shared_ptr<ShopPanel> RidgesShopItem::make_panel_(const std::string& button,
                                                       const std::string& label,
                                                       const std::string& price_line,
                                                       bool& created) {
  created = false;
  if (shop_ == nullptr) return nullptr;
  std::shared_ptr<ShopPanel> panel = shop_->create_panel("", true);
  if (!panel) return nullptr;
  created = true;
  const std::string path = panels_path_();
  panel->add_button(path + "/" + button, shop_text("root/button/" + label + "/@label"));
  if (!price_line.empty()) panel->add_price_line(path + "/" + price_line);
  return panel;
}

// With an anchor at (400, 300), a panel 120 wide and the default offset, the result is (400 - 60 +
// 0, 300 + 20) = (340, 320).
math::Point2<int> RidgesShopItem::panel_target_(const ShopPanel& panel, const ShopRidgeNode& node) const {
  // Centred on the bed; the skin moves it off the bed and the plants around
  // it ("panel_offset" from the bed's centre), else it hangs 20 px below.
  math::Point2<int> offset{0, 20};
  const std::string path = panels_path_();
  if (!path.empty()) offset = tandel::TandelPropertyHolder(path, false).value_position("panel_offset", offset);
  // A bed with a plant name takes no panel, so the target is a fixed point away from the beds,
  // whatever the offset.
  if (has_veg_name(node)) return math::Point2<int>(-100, -100);
  return math::Point2<int>(node.anchor().x() - panel.width() / 2 + offset.x(), node.anchor().y() + offset.y());
}

// The target is noted for the overlap tests, which must not depend on how far the panel has moved.
// The map is mutable so that this can stay const.
void RidgesShopItem::place_panel_(ShopPanel& panel, const ShopRidgeNode& node, bool at_once) const {
  const math::Point2<int> target = panel_target_(panel, node);
  panel_targets_[&panel] = target;
  panel.move_to(target, at_once);
}

math::Point2<int> RidgesShopItem::panel_target_of_(const ShopPanel& panel) const {
  const auto sent = panel_targets_.find(&panel);
  return sent != panel_targets_.end() ? sent->second : panel.position();
}

// Tests two rectangles, `panel` at `a` and `other` at its target. Touching edges do not count: a
// panel 100 wide at x 0 is clear of one at x 100 but can cover one at x 99.
bool RidgesShopItem::panel_covers_(const ShopPanel& panel, const math::Point2<int>& a,
                                   const ShopPanel& other) const {
  const math::Point2<int> b = panel_target_of_(other);
  return !(a.x() + panel.width() <= b.x() || b.x() + other.width() <= a.x() ||
           a.y() + panel.height() <= b.y() || b.y() + other.height() <= a.y());
}

// Hidden panels are passed over, so an offer must be hidden first if it is not to block a place.
bool RidgesShopItem::covers_other_panel_(const ShopPanel& panel, const math::Point2<int>& a) const {
  for (const ShopPanel* other : {vegetation_panel_.get(), sell_panel_.get(), ridge_panel_.get()})
    if (other != nullptr && other != &panel && other->is_visible() && panel_covers_(panel, a, *other))
      return true;
  return false;
}

// Goes through the nodes in list order. Without a panel there is no size to test, and the first
// bed served is returned.
std::shared_ptr<ShopRidgeNode> RidgesShopItem::node_clear_of_panels_(
    const std::shared_ptr<ShopPanel>& panel, bool (*serves)(const ShopRidgeNode&)) const {
  for (const auto& node : nodes_) {
    if (!serves(*node)) continue;
    if (!panel) return node;
    // Beds side by side are closer than a panel is wide.
    if (!covers_other_panel_(*panel, panel_target_(*panel, *node))) return node;
  }
  return nullptr;
}

// Settles the visible offers one by one, each giving way to those before it. With panels 100 wide
// in one row on anchors x 200 and 260, the first spans 150 to 250 and the second 210 to 310, so
// the second looks for another bed or hides.
void RidgesShopItem::settle_offers_(const ShopPanel* first) {
  // Panel and ridge are references to the members, so a bind call made during the loop is seen
  // through the table at once.
  const struct Offer {
    const std::shared_ptr<ShopPanel>& panel;
    Ridge* const& ridge;
    bool (*serves)(const ShopRidgeNode&);
    void (RidgesShopItem::*bind)(const std::shared_ptr<ShopRidgeNode>&);
  } offers[] = {{vegetation_panel_, vegetation_panel_ridge_, is_empty_bed, &RidgesShopItem::bind_vegetation_},
                {sell_panel_, sell_panel_ridge_, is_planted_bed, &RidgesShopItem::bind_sell_},
                {ridge_panel_, ridge_panel_ridge_, is_bed_for_sale, &RidgesShopItem::bind_ridge_}};
  // The offer kept goes first, then the seeds, the sale and the bed for sale.
  std::vector<const Offer*> order;
  for (const Offer& offer : offers)
    if (offer.panel.get() == first) order.push_back(&offer);
  for (const Offer& offer : offers)
    if (offer.panel.get() != first) order.push_back(&offer);
  std::vector<const ShopPanel*> settled;
  const auto clear_at = [&](const ShopPanel& panel, const math::Point2<int>& at) {
    for (const ShopPanel* other : settled)
      if (panel_covers_(panel, at, *other)) return false;
    return true;
  };
  for (const Offer* offer : order) {
    if (!offer->panel || !offer->panel->is_visible()) continue;
    ShopPanel& panel = *offer->panel;
    std::shared_ptr<ShopRidgeNode> node;
    // The bed is looked up by ridge, because the panel keeps no node pointer of its own. No match
    // leaves `node` null and starts the search below.
    for (const auto& each : nodes_)
      if (each->ridge() == offer->ridge) node = each;
    // An offer stays on its bed while the bed still takes it and no offer
    // settled before covers it; else the first bed of its kind clear of
    // them, else it hides: a dead or covered offer is never drawn.
    if (!node || !offer->serves(*node) || !clear_at(panel, panel_target_(panel, *node))) {
      node = nullptr;
      for (const auto& each : nodes_)
        if (offer->serves(*each) && clear_at(panel, panel_target_(panel, *each))) {
          node = each;
          break;
        }
      if (!node) {
        panel.set_visible(false);
        continue;
      }
      (this->*offer->bind)(node);
      // The bed to buy follows the panel, or the purchase would concern the bed the offer has just
      // left.
      if (offer->panel == ridge_panel_) ridge_node_to_buy_ = node.get();
    }
    // An offer already sent to the right point is left alone and not moved anew.
    if (!(panel_target_of_(panel) == panel_target_(panel, *node))) place_panel_(panel, *node, false);
    settled.push_back(&panel);
  }
}

void RidgesShopItem::place_offers_() {
  if (shop_ == nullptr) return;
  // Each offer finds its bed again after a purchase, the seeds first.
  if (sell_panel_) sell_panel_->set_visible(false);
  if (ridge_panel_) ridge_panel_->set_visible(false);
  create_vegetation_panel();
  create_sell_panel();
  create_ridge_panel();
}

// A null node only clears the remembered ridge; the action set earlier stays on the panel.
void RidgesShopItem::bind_vegetation_(const std::shared_ptr<ShopRidgeNode>& node) {
  vegetation_panel_ridge_ = node ? node->ridge() : nullptr;
  if (!vegetation_panel_ || !node) return;
  // Held weakly, since a rebuild drops the nodes while the panel lives on; a press then does
  // nothing. The lock in the action keeps the node alive while its handler runs.
  std::weak_ptr<ShopRidgeNode> weak = node;
  vegetation_panel_->set_action([this, weak](const math::Point2<int>&) {
    if (auto bound = weak.lock()) on_vegetation_button(bound);
  });
}

void RidgesShopItem::bind_sell_(const std::shared_ptr<ShopRidgeNode>& node) {
  sell_panel_ridge_ = node ? node->ridge() : nullptr;
  if (!sell_panel_ || !node) return;
  std::weak_ptr<ShopRidgeNode> weak = node;
  sell_panel_->set_action([this, weak](const math::Point2<int>&) {
    if (auto bound = weak.lock()) on_sell_button(bound);
  });
  // The price is worked out from the plant now on the bed, so each binding renews the line.
  if (game_ != nullptr && node->ridge() != nullptr)
    sell_panel_->set_price_line(price_text("root/shop_screen_farm/price/@text",
                                           vegetation_sell_price(*game_, *node->ridge()), true,
                                           game_));
}

// Works like the other two bindings, but the price line shows price(), which is the same for all
// beds for sale.
void RidgesShopItem::bind_ridge_(const std::shared_ptr<ShopRidgeNode>& node) {
  ridge_panel_ridge_ = node ? node->ridge() : nullptr;
  if (!ridge_panel_ || !node) return;
  std::weak_ptr<ShopRidgeNode> weak = node;
  ridge_panel_->set_action([this, weak](const math::Point2<int>&) {
    if (auto bound = weak.lock()) on_ridge_button(bound);
  });
  ridge_panel_->set_price_line(
      price_text("root/shop_screen_farm/price/@text", price(), true, game_));
}

void RidgesShopItem::create_vegetation_panel() {
  bool created = false;
  if (!vegetation_panel_) {
    vegetation_panel_ = make_panel_("buy_veg", "buy_veg", "", created);
    if (!vegetation_panel_) return;
    // Chosen here for a new panel only; later changes of money are handled by choose_backgrounds_.
    vegetation_panel_->set_background(shop_property(
        panels_path_(), can_afford_any_vegetation(game_) ? "buy_veg_img" : "cant_buy_veg_img"));
  }
  // Takes the first empty bed without testing for overlaps, because the other offers are moved out
  // of its way at the end.
  std::shared_ptr<ShopRidgeNode> node = first_empty_node_();
  vegetation_panel_ridge_ = nullptr;
  if (node) {
    bind_vegetation_(node);
    place_panel_(*vegetation_panel_, *node, created);
  }
  vegetation_panel_->set_visible(node != nullptr && vegetation_on_offer_());
  // The seed offer keeps its bed; the other offers give way to it.
  if (vegetation_panel_->is_visible()) settle_offers_(vegetation_panel_.get());
}

void RidgesShopItem::create_sell_panel() {
  bool created = false;
  if (!sell_panel_) {
    sell_panel_ = make_panel_("sell_veg", "sell_veg", "sell_veg_price", created);
    if (!sell_panel_) return;
    sell_panel_->set_background(shop_property(panels_path_(), "sell_veg_img"));
  }
  // It rests on no bed: it shows while a planted bed is pointed at (on
  // hovering), and a plant left alone keeps its sign and its neighbours'
  // offers in view.
  std::shared_ptr<ShopRidgeNode> node = node_clear_of_panels_(sell_panel_, is_planted_bed);
  sell_panel_ridge_ = nullptr;
  if (node) {
    bind_sell_(node);
    place_panel_(*sell_panel_, *node, created);
  }
  // The panel is bound and placed while hidden, ready for on_hover_in to show it.
  sell_panel_->set_visible(false);
}

void RidgesShopItem::create_ridge_panel() {
  bool created = false;
  if (!ridge_panel_) {
    ridge_panel_ = make_panel_("buy_ridge", "buy_ridge", "buy_ridge_price", created);
    if (!ridge_panel_) return;
    ridge_panel_->set_background(shop_property(
        panels_path_(), game_->money() >= ridge_price_ ? "buy_rig_img" : "cant_buy_rig_img"));
  }
  // The search passes over beds where this panel would cover a visible offer. If none is left,
  // there is no bed to buy and the panel hides.
  std::shared_ptr<ShopRidgeNode> node = node_clear_of_panels_(ridge_panel_, is_bed_for_sale);
  ridge_node_to_buy_ = node.get();
  ridge_panel_ridge_ = nullptr;
  if (node) {
    bind_ridge_(node);
    place_panel_(*ridge_panel_, *node, created);
  }
  ridge_panel_->set_visible(node != nullptr);
}

Ridge* RidgesShopItem::offer_bed(const ShopPanel& panel) const {
  if (&panel == vegetation_panel_.get()) return vegetation_panel_ridge_;
  if (&panel == sell_panel_.get()) return sell_panel_ridge_;
  if (&panel == ridge_panel_.get()) return ridge_panel_ridge_;
  return nullptr;
}

// Gives the position of the ridge, not of the panel. `out` is left untouched when no bed is
// served.
bool RidgesShopItem::vegetation_panel_position(math::Point2<int>& out) const {
  if (vegetation_panel_ridge_ == nullptr) return false;
  out = vegetation_panel_ridge_->position();
  return true;
}

bool RidgesShopItem::on_offer_of_hovered_bed_(const math::Point2<int>& position) const {
  if (hovered_node_ == nullptr) return false;
  // The offer and the way down from it to its bed, as wide as the offer: the
  // pointer on its way to the offer's button has not left the bed.
  for (const ShopPanel* panel : {vegetation_panel_.get(), sell_panel_.get(), ridge_panel_.get()}) {
    if (panel == nullptr || !panel->is_visible() || offer_bed(*panel) != hovered_node_->ridge()) continue;
    const math::Point2<int> at = panel_target_of_(*panel);
    const int bed_y = hovered_node_->anchor().y();
    // The band joins the panel and the bed's anchor on either side. A panel at y 320 and 60 high
    // with its bed at y 300 gives 300 to 380; one at y 200 above the same bed gives 200 to 300.
    const int top = std::min(at.y(), bed_y);
    const int bottom = std::max(at.y() + panel->height(), bed_y);
    if (position.x() >= at.x() && position.x() < at.x() + panel->width() && position.y() >= top &&
        position.y() < bottom)
      return true;
  }
  return false;
}

// More than a test: it changes the hovered node and moves and binds the panel that serves it. The
// first node hit wins. Off the beds it changes nothing, and clearing the hover is left to
// on_hover_out.
bool RidgesShopItem::hit_test(const math::Point2<int>& position) {
  for (const std::shared_ptr<ShopRidgeNode>& node : nodes_) {
    if (!node->hit(position)) continue;
    const bool moved_on = node.get() != hovered_node_;
    if (moved_on) {
      // on_hover_out clears hovered_node_ and may put panels back on other beds, so the new node
      // is stored, and its panel bound, only afterwards.
      on_hover_out();
      hovered_node_ = node.get();
    }
    if (node->installed() && !is_planted(*node)) {
      if (vegetation_panel_) place_panel_(*vegetation_panel_, *node, false);
      bind_vegetation_(node);
    } else if (node->installed()) {
      if (sell_panel_) place_panel_(*sell_panel_, *node, false);
      bind_sell_(node);
    } else {
      ridge_node_to_buy_ = node.get();
      if (ridge_panel_) place_panel_(*ridge_panel_, *node, false);
      bind_ridge_(node);
    }
    // From bed to bed the item stays hovered: the new bed's offer shows and
    // the others give way to it as on entering.
    if (moved_on && is_hovered()) on_hover_in();
    return true;
  }
  return on_offer_of_hovered_bed_(position);
}

// Needs hovered_node_ from hit_test. A bed for sale shows the purchase panel and leaves the
// visibility of the others to settle_offers_; an installed bed sets both the sale and the seed
// panel.
void RidgesShopItem::on_hover_in() {
  if (hovered_node_ == nullptr) return;
  hovered_node_->highlight();
  if (!hovered_node_->installed()) {
    if (ridge_panel_) {
      ridge_panel_->set_visible(true);
      settle_offers_(ridge_panel_.get());
    }
    return;
  }
  const bool named = has_veg_name(*hovered_node_);
  const bool planted = is_planted(*hovered_node_);
  if (sell_panel_)
    sell_panel_->set_visible(game_->has_mark("shop_vegetation") && !named && planted);
  // Kept hidden on a farm that sells no plants, as it is when created.
  if (vegetation_panel_) vegetation_panel_->set_visible(!named && !planted && vegetation_on_offer_());
  // The offer that fits the hovered bed is settled first, so it keeps this bed and the others move
  // or hide.
  const std::shared_ptr<ShopPanel>& shown = planted ? sell_panel_ : vegetation_panel_;
  if (shown && shown->is_visible()) settle_offers_(shown.get());
}

void RidgesShopItem::on_hover_out() {
  if (hovered_node_ != nullptr) hovered_node_->unhighlight();
  hovered_node_ = nullptr;
  // The pointer left the bed: its Sell offer goes, and the offers that gave
  // way to it come back to the beds they rest on.
  if (!sell_panel_ || !sell_panel_->is_visible()) return;
  sell_panel_->set_visible(false);
  // Only hidden offers are created again; one still in view keeps the bed it has.
  if (vegetation_panel_ && !vegetation_panel_->is_visible()) create_vegetation_panel();
  if (ridge_panel_ && !ridge_panel_->is_visible()) create_ridge_panel();
}

// A named bed shows the normal cursor whether planted or not. Selling also needs the
// "shop_vegetation" mark, and buying a plant needs a farm that offers some.
int RidgesShopItem::cursor_kind() const {
  if (hovered_node_ == nullptr) return cursor_normal;
  if (!hovered_node_->installed()) return cursor_buy;
  const bool named = has_veg_name(*hovered_node_);
  if (!is_planted(*hovered_node_))
    return vegetation_on_offer_() && !named ? cursor_buy : cursor_normal;
  return game_->has_mark("shop_vegetation") && !named ? cursor_sell : cursor_normal;
}

// Reports the click as handled in each case, even with no bed hovered or nothing on offer.
bool RidgesShopItem::on_click(ShopControl*) {
  if (hovered_node_ == nullptr) return true;
  ShopRidgeNode* node = hovered_node_;
  if (!node->installed())
    show_ridge_popup(node, cursor_position());
  else if (is_planted(*node))
    show_sell_popup(node, cursor_position());
  else if (vegetation_on_offer_())
    show_vegetation_balloon(cursor_position());
  node->unhighlight();
  return true;
}

math::Point2<int> RidgesShopItem::cursor_position() const {
  return shop_ != nullptr ? shop_->cursor_position() : math::Point2<int>(0, 0);
}

void RidgesShopItem::on_ridge_button(const std::shared_ptr<ShopRidgeNode>& node) {
  show_ridge_popup(node.get(), cursor_position());
}

// Does nothing for an installed bed. The node is stored because buy() takes no argument and reads
// it from there.
void RidgesShopItem::show_ridge_popup(ShopRidgeNode* node, const math::Point2<int>& point) {
  if (shop_ == nullptr || node == nullptr || node->installed()) return;
  ridge_node_to_buy_ = node;
  BuyItemPopupContent content;
  content.image = image_;
  content.name = name_;
  content.description = description_;
  content.price_line =
      price_text("root/shop_screen_farm/buy_item_price/@text", price(), true, game_);
  // Without enough money the buy action stays unset. Having exactly the price is enough.
  if (game_->money() >= price()) content.buy = [this] { buy(); };
  content.close = [this] { close_ridge_popup(); };
  popup_ = shop_->open_buy_item_popup(content, point);
  // Kept so that close_ridge_popup can hand the popup the point it was opened at.
  popup_origin_ = point;
}

void RidgesShopItem::close_ridge_popup() {
  if (!popup_) return;
  // Moving the pointer out empties popup_ first, so a second call made during close() returns at
  // once, while the local pointer keeps the popup alive.
  std::shared_ptr<ShopPopup> closing = std::move(popup_);
  closing->close(popup_origin_);
}

// Works because both kinds of popup share popup_ and popup_origin_.
void RidgesShopItem::close_sell_popup() { close_ridge_popup(); }

// Checks everything before changing anything, then installs, charges and rebuilds. With 500 in
// hand and a bed at 300, 200 remain; a price of 0 is allowed, a negative one is refused.
void RidgesShopItem::buy() {
  if (game_ == nullptr || ridge_node_to_buy_ == nullptr) return;
  std::shared_ptr<Farm> farm = game_->current_farm();
  const int cost = ridge_node_to_buy_->price();
  if (!farm || cost < 0 || game_->money() < cost) return;
  bool installed = false;
  // The ridge is looked for among those still uninstalled, by address. The loop ends right after
  // the installation, as that may change the list it walks.
  for (const std::shared_ptr<Ridge>& ridge : farm->uninstalled_ridges())
    if (ridge.get() == ridge_node_to_buy_->ridge()) {
      farm->install_ridge(ridge);
      installed = true;
      break;
    }
  // Nothing is charged for a ridge that is no longer for sale.
  if (!installed) return;
  game_->add_money(-cost);
  // Must come before the rebuild: it takes the highlight off the hovered node, which the rebuild
  // then drops. The offers are placed last because they need the new nodes.
  on_hover_out();
  rebuild_texts();
  place_offers_();
  close_ridge_popup();
}

// The result speaks for the balloon alone. The panels are updated only when all three exist, and
// the backgrounds are chosen again only when the money differs from the last amount seen.
bool RidgesShopItem::update(float dt) {
  bool redraw = false;
  if (vegetation_balloon_ && vegetation_balloon_->update(dt)) redraw = true;
  if (vegetation_panel_ && sell_panel_ && ridge_panel_) {
    vegetation_panel_->update(dt);
    sell_panel_->update(dt);
    ridge_panel_->update(dt);
  }
  if (game_ != nullptr && game_->money() != cached_money_) {
    choose_backgrounds_();
    cached_money_ = game_->money();
  }
  return redraw;
}

// The sale panel is left out, as its background does not depend on the player's money.
void RidgesShopItem::choose_backgrounds_() {
  if (vegetation_panel_)
    vegetation_panel_->set_background(shop_property(
        panels_path_(), can_afford_any_vegetation(game_) ? "buy_veg_img" : "cant_buy_veg_img"));
  if (ridge_panel_)
    ridge_panel_->set_background(shop_property(
        panels_path_(), game_->money() >= ridge_price_ ? "buy_rig_img" : "cant_buy_rig_img"));
}

// Two passes, so that no bed is drawn over a neighbour's plant.
void RidgesShopItem::draw(Quib::Graphics& graphics) {
  for (const auto& node : nodes_) node->draw_ridge(graphics);
  for (const auto& node : nodes_) node->draw_vegetation(graphics);
}

}  // namespace orvan::velmora
