/*
 * Shows the player's products in pages of slots and sells them singly or by the whole kind.
 * refresh() takes the product group from the inventory, sorts its non-empty kinds and hands one
 * kind to each slot from first_ on; a slot keeps its own copy of the list, draws it and runs the
 * sale from its buttons. A sale goes back through the inventories and can refresh the panel while
 * the slot's own method is still running. Replaced slots are therefore parked in retired_ until
 * the next draw.
 */
#include "game/controls/sell_products_control.h"

#include <algorithm>
#include <map>

#include "framework/graphics/graphics.h"
#include "framework/graphics/image.h"
#include "framework/graphics/rect.h"
#include "game/app/config_values.h"
#include "game/app/resource_manager.h"
#include "game/economy/shop_item.h"
#include "game/objects/inventory_manager.h"
#include "game/objects/product.h"
#include "game/objects/skills.h"
#include "game/world/game.h"
#include "game/world/game_event_hub.h"
#include "libs/properties/property_manager_registry.h"
#include "libs/properties/tandel_property_holder.h"
#include "tandel/controls/control_property_holder.h"
#include "tandel/controls/tooltip.h"
#include "tandel/skin/named_sound.h"
#include "tandel/skin/skin.h"
#include "tandel/spots/string_spot.h"
#include "tandel/widgets/property_spot_holder.h"
#include "tandel/widgets/string_button.h"
#include "tandel/widgets/text_spot_prop.h"

namespace orvan::velmora {
namespace {

constexpr const char* lang = properties::lang_property_manager_id;
constexpr const char* sell_products_button_style = "root/button_styles/menu_small";

std::string panel_child(const std::string& name) {
  return std::string(SellProductsControl::panel_path) + "/" + name;
}

std::wstring sell_products_skin_text(const std::string& path) {
  tandel::Skin* skin = tandel::Skin::instance();
  return skin != nullptr ? skin->text(path) : std::wstring();
}

Product* as_product(const std::shared_ptr<InventoryItem>& item) {
  return dynamic_cast<Product*>(item.get());
}

// The spot's font and colour from the holder's "font" and "color".
void style_spot(tandel::StringSpot& spot, tandel::TandelPropertyHolder& holder,
                tandel::UniversalFontLoader& fonts) {
  const std::string font = holder.value("font", "");
  if (!font.empty()) spot.set_font(fonts.load(font));
  spot.set_color(holder.value_color("color", {0, 0, 0, 255}));
}

}  // namespace

// --- a slot ---------------------------------------------------------------------------

SellProductsControl::Slot::SlotPropertyHolder::SlotPropertyHolder(Slot& slot, const std::string& path)
    : tandel::RectanglePropertyHolder(path, {0, 0}, {50, 50}, lang), slot_(&slot) {}

// The property rectangle is relative to the slot: a slot at (100, 200) with a rectangle at (5, 6)
// gives (105, 206) on the screen.
math::Point2<int> SellProductsControl::Slot::SlotPropertyHolder::screen_position() {
  const math::Point2<int> at = slot_->absolute_position();
  const math::Point2<int> own = position();
  return {at.x() + own.x(), at.y() + own.y()};
}

bool SellProductsControl::Slot::SlotPropertyHolder::is_shown() { return slot_->is_on_top_screen(); }

SellProductsControl::Slot::Slot(SellProductsControl& owner, int index)
    : owner_(&owner),
      count_text_(std::make_shared<tandel::StringSpot>()),
      price_text_(std::make_shared<tandel::StringSpot>()),
      count_font_(std::make_shared<tandel::UniversalFontLoader>()),
      price_font_(std::make_shared<tandel::UniversalFontLoader>()) {
  // Only this path depends on the index, counted from 1 in the properties, so index 0 reads
  // "slots/slot_1". The picture, texts and buttons use paths shared by all slots and look alike in
  // each.
  holder_ = std::make_shared<tandel::PropertyControlHolder>(
      *this, panel_child("slots/slot_" + std::to_string(index + 1)), lang);
  image_holder_ = std::make_shared<SlotPropertyHolder>(*this, panel_child("image"));
  read_image_rect_();
  count_holder_ = std::make_shared<tandel::PropertySpotHolder>(count_text_.get(), this,
                                                               panel_child("count_text"), true, lang);
  style_spot(*count_text_, *count_holder_, *count_font_);
  price_holder_ = std::make_shared<tandel::PropertySpotHolder>(price_text_.get(), this,
                                                               panel_child("price_text"), true, lang);
  style_spot(*price_text_, *price_holder_, *price_font_);
  sell_ = std::make_shared<tandel::StringButton>(*this, panel_child("sell"),
                                                 sell_products_button_style, nullptr);
  sell_->set_text(sell_products_skin_text("root/button/shop/sell/@label"));
  sell_->set_action([this] { sell_one(); });
  sell_all_ = std::make_shared<tandel::StringButton>(*this, panel_child("sell_all"),
                                                     sell_products_button_style, nullptr);
  sell_all_->set_text(sell_products_skin_text("root/button/shop/sell_all/@label"));
  sell_all_->set_action([this] { sell_all(); });
  // An invisible control that only carries the tooltip; set_items() lays it over the picture's
  // rectangle.
  tooltip_area_ = std::make_shared<tandel::Control>();
  add_child(*tooltip_area_);
  tooltip_area_->hide();
  sell_->hide();
  sell_all_->hide();
}

// The holders were given bare pointers to the texts and to this slot, so they go first, while both
// still exist.
SellProductsControl::Slot::~Slot() {
  tooltip_area_->set_tooltip(nullptr);
  price_holder_.reset();
  count_holder_.reset();
  image_holder_.reset();
  holder_.reset();
}

// Copies the rectangle for draw() and the tooltip area. It is read again in set_items(), so an
// edited rectangle takes effect when the slot is next filled.
void SellProductsControl::Slot::read_image_rect_() {
  image_position_ = image_holder_->position();
  image_size_ = image_holder_->dimensions();
}

const std::wstring& SellProductsControl::Slot::count_text() const { return count_text_->text(); }
const std::wstring& SellProductsControl::Slot::price_text() const { return price_text_->text(); }

// The count and price texts keep their old content; draw() shows nothing while the list is empty.
void SellProductsControl::Slot::clear() {
  items_.clear();
  sell_->hide();
  sell_all_->hide();
  tooltip_area_->hide();
  tooltip_area_->set_tooltip(nullptr);
  mark_dirty();
}

void SellProductsControl::Slot::set_items(const Items& items) {
  items_ = items;
  if (!items_.empty()) {
    const std::shared_ptr<InventoryItem>& front = items_.front();
    Game* game = owner_->game_;
    const float skill = game != nullptr ? game->skills().skill_factor("sell_goods") : 1.0f;
    // Rounds to the nearest whole: a price of 10 with a factor of 1.25 is 12.5 and shows as 13.
    // This is the displayed price only; the sales ask sell_goods_price(), so a change here does
    // not alter what is paid.
    const int price = static_cast<int>(static_cast<float>(front->sell_price()) * skill + 0.5f);
    tandel::TextReplacements values;
    values[L"%price%"] = format_thousands(price, sell_products_skin_text("root/delimiter/@text"));
    values[L"%money_name%"] = money_name(game);
    if (tandel::Skin* skin = tandel::Skin::instance())
      price_text_->set_text(skin->formatted_text("root/shop_screen_farm/sell_prod/@price", values));
    price_text_->set_dimensions(price_text_->text_size());
    tooltip_area_->set_tooltip(tandel::make_text_tooltip(
        "root/tooltip", sell_products_skin_text("root/item_names/@" + front->name() + "_desc")));
  }
  update_count();
  read_image_rect_();
  tooltip_area_->set_position(image_position_);
  tooltip_area_->set_dimensions(image_size_);
  const bool shown = !items_.empty();
  tooltip_area_->set_visible(shown);
  sell_->set_visible(shown);
  sell_all_->set_visible(shown);
  // A panel that sells nothing now (the bouquet lesson) shows its buttons so.
  sell_->set_enabled(owner_->is_enabled());
  sell_all_->set_enabled(owner_->is_enabled());
  mark_dirty();
}

// The spot is resized with its text, since the number of digits can change.
void SellProductsControl::Slot::update_count() {
  count_text_->set_text(std::to_wstring(items_.size()));
  count_text_->set_dimensions(count_text_->text_size());
}

void SellProductsControl::Slot::sell_one() {
  if (items_.empty()) return;
  Game* game = owner_->game_;
  if (game == nullptr) return;
  tandel::play_named_sound("data/sounds/sell_one", false);
  // A shared pointer of its own keeps the item alive through the callbacks below, which may
  // replace the slot's list.
  const std::shared_ptr<InventoryItem> front = items_.front();
  const int money = sell_goods_price(*front, game->skills());
  game->add_money(money);
  game->events().raise_goods_sold(money);
  if (owner_->on_sold_) owner_->on_sold_(front);
  front->mark_used();
  // The panel may have been refreshed by the inventory's listener.
  if (!items_.empty() && items_.front() == front) items_.pop_front();
  game->refresh_inventories();
  // When the kind is sold out the panel is refilled, so that the following kinds move up;
  // otherwise only the number changes.
  if (items_.empty())
    owner_->refresh();
  else
    update_count();
  mark_dirty();
}

void SellProductsControl::Slot::sell_all() {
  if (items_.empty()) return;
  Game* game = owner_->game_;
  if (game == nullptr) return;
  tandel::play_named_sound("data/sounds/sell_all", false);
  // The loop runs over a copy, because the events and callbacks inside it may refresh the panel
  // and change items_.
  const Items sold = items_;
  const int each = sell_goods_price(*sold.front(), game->skills());
  for (const std::shared_ptr<InventoryItem>& item : sold) {
    game->add_money(sell_goods_price(*item, game->skills()));
    game->events().raise_goods_sold(each);
    if (owner_->on_sold_) owner_->on_sold_(item);
    item->mark_used();
  }
  // The slot is emptied before the inventories are refreshed, so it no longer offers the sold
  // items while that runs.
  clear();
  game->refresh_inventories();
  mark_dirty();
  owner_->refresh();
}

void SellProductsControl::Slot::draw(Quib::Graphics& g) {
  if (items_.empty()) return;
  Product* front = as_product(items_.front());
  if (front != nullptr) {
    if (Quib::Image* picture = front->image_of(front->name())) {
      int w = picture->GetWidth();
      int h = picture->GetHeight();
      const int box_w = image_size_.width();
      const int box_h = image_size_.height();
      // Shrinks the picture to the box in proportion, first by width, then by height, and never
      // enlarges it. A 100 by 200 picture in a 50 by 50 box becomes 50 by 100, then 25 by 50, and
      // is centred 12 pixels from the left.
      if (box_w < w && w > 0) {
        h = static_cast<int>(static_cast<float>(h) * static_cast<float>(box_w) / static_cast<float>(w) + 0.5f);
        w = box_w;
      }
      if (box_h < h && h > 0) {
        w = static_cast<int>(static_cast<float>(w) * static_cast<float>(box_h) / static_cast<float>(h) + 0.5f);
        h = box_h;
      }
      if (w > 0 && h > 0)
        g.DrawImage(picture, image_position_.x() + (box_w - w) / 2, image_position_.y() + (box_h - h) / 2, w, h);
    }
  }
  // With the debug setting on, the count is rewritten at each draw as the slot's number and the
  // inventory's, such as "3/5".
  Game* game = owner_->game_;
  if (static_cast<bool>(config_debug_quests) && game != nullptr && front != nullptr &&
      game->item_creator().has(front->name())) {
    if (const InventoryItemPtr prototype = game->item_creator().create(front->name())) {
      const int held = game->inventory_for(*prototype).count_of(*prototype);
      count_text_->set_text(std::to_wstring(items_.size()) + L"/" + std::to_wstring(held));
      count_text_->set_dimensions(count_text_->text_size());
    }
  }
  count_text_->draw(g);
  price_text_->draw(g);
}

// --- the panel ------------------------------------------------------------------------

SellProductsControl::SellProductsControl(Game* game, OnSold on_sold)
    : game_(game), on_sold_(std::move(on_sold)) {
  holder_ = std::make_unique<tandel::PropertyControlHolder>(*this, panel_path, lang);
  const int count = holder_->value_int(
      "slots_count", 0,
      properties::make_property_value_updater<int>(std::function<void(int)>([this](int n) { make_slots_(n); })));
  // Builds the slots only if the updater has not already done so during value_int().
  if (slots_.empty() && count > 0) make_slots_(count);
}

SellProductsControl::~SellProductsControl() {
  // The holder goes first because its updater calls make_slots_() on this panel. The slots follow
  // while the members they reach through owner_ still exist.
  holder_.reset();
  retired_.clear();
  slots_.clear();
}

// Replaces all slots and returns to the first page. The old ones are detached at once but kept in
// retired_, as one of them may be in the middle of a call.
void SellProductsControl::make_slots_(int count) {
  for (const auto& slot : slots_) slot->detach();
  retired_.insert(retired_.end(), slots_.begin(), slots_.end());
  slots_.clear();
  for (int i = 0; i < count; ++i) {
    auto slot = std::make_shared<Slot>(*this, i);
    add_child(*slot);
    slots_.push_back(std::move(slot));
  }
  first_ = 0;
  refresh();
}

// The temporary product serves only as a key to find the right inventory and group. The result is
// null without a game, and the callers check for it.
InventoryGroup* SellProductsControl::products_group_() const {
  if (game_ == nullptr) return nullptr;
  Product product;
  return game_->inventory_for(product).find_group(product.group());
}

void SellProductsControl::refresh() {
  // Also keeps the current slots alive until the next draw, in case a sale's callback replaces
  // them before the slot's method has returned.
  retired_.insert(retired_.end(), slots_.begin(), slots_.end());
  for (const auto& slot : slots_) slot->clear();
  InventoryGroup* group = products_group_();
  if (group == nullptr) {
    can_next_ = false;
    can_prev_ = first_ > 0;
    return;
  }
  // These are pointers into the group's own lists, valid only while the group is unchanged;
  // set_items() makes the copies.
  std::vector<const Items*> kinds;
  for (const auto& [name, items] : group->items())
    if (!items.empty()) kinds.push_back(&items);
  const auto sort_index = [](const Items* kind) {
    const Product* product = dynamic_cast<const Product*>(kind->front().get());
    return product != nullptr ? product->sort_index() : 0;
  };
  // The sort is stable, so kinds with equal index keep the group's order; an item that is not a
  // product counts as index 0.
  std::stable_sort(kinds.begin(), kinds.end(),
                   [&](const Items* a, const Items* b) { return sort_index(a) < sort_index(b); });
  // If a page held 3 kinds, 7 kinds with first_ at 9 would step back to (7 - 1) / 3 * 3 = 6. With
  // no kinds at all the result is 0.
  const int n = static_cast<int>(kinds.size());
  // A page past the last kind steps back to the last page, never below the first.
  if (n - first_ <= 0) first_ = std::max(0, (n - 1) / page_size * page_size);
  can_next_ = n - first_ - page_size > 0;
  can_prev_ = first_ > 0;
  std::size_t slot = 0;
  for (int k = first_; k < n && slot < slots_.size(); ++k, ++slot)
    slots_[slot]->set_items(*kinds[static_cast<std::size_t>(k)]);
  mark_dirty();
}

// Moves only the start index and the back flag; refresh() has to follow to fill the slots and work
// out can_next_. Empty kinds are counted here but not in refresh(), which steps back if the new
// page turns out to be past the end.
void SellProductsControl::next_page() {
  InventoryGroup* group = products_group_();
  if (group == nullptr) return;
  const int names = static_cast<int>(group->items().size());
  if (names - (first_ + page_size) > 0) {
    first_ += page_size;
    can_prev_ = true;
  }
}

// Like next_page(), this leaves the slots and can_next_ to a later refresh().
void SellProductsControl::prev_page() {
  if (products_group_() == nullptr) return;
  if (first_ > 0) first_ -= page_size;
  first_ = std::max(first_, 0);
  if (first_ <= 0) can_prev_ = false;
}

// The panel paints nothing itself. Clearing the list frees only replaced slots; the current ones
// are still held by slots_.
void SellProductsControl::draw(Quib::Graphics&) { retired_.clear(); }

}  // namespace orvan::velmora
