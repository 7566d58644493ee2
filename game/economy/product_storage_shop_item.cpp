/*
 * Shows the storage levels standing on the farm as gauges and sells the next one. rebuild_texts()
 * makes a box for each installed level and, when a further one is open, a preview; whether
 * preview_ is set then decides if there is anything to draw faded, hover, put a panel on or buy.
 * buy() only pays, adds the level and asks for a rebuild, which the next update() carries out.
 * Button presses raise flags that on_click() reads to choose between screens.
 * ProductStorageShopItem supplies counts, fill and price from the farm's product storage.
 */
#include "game/economy/product_storage_shop_item.h"

#include <algorithm>
#include <cstdio>

#include "framework/graphics/graphics.h"
#include "framework/graphics/memory_image.h"
#include "game/economy/shop_view.h"
#include "game/objects/product.h"
#include "game/world/balance_tables.h"
#include "game/world/change_capacity_object.h"
#include "game/world/cursor_manager.h"
#include "game/world/farm.h"
#include "game/world/game.h"
#include "game/world/game_utilities.h"
#include "game/world/obstacle.h"
#include "game/world/product_storage.h"

namespace orvan::velmora {
namespace {

bool contains(const ChangeCapacityObject& box, const math::Point2<int>& point) {
  const int x = point.x() - box.position().x();
  const int y = point.y() - box.position().y();
  return x >= 0 && y >= 0 && x < box.size().width() && y < box.size().height();
}

// "x; y" of a property, (0, 0) when absent or unreadable.
math::Point2<int> property_point(const std::string& group, const std::string& name) {
  const std::string text = shop_property(group, name, "0; 0");
  int x = 0, y = 0;
  // The blanks in the format match any run of spaces or none, so "12;5" and "12 ; 5" both give
  // (12, 5). A text with a single number has already set x, hence the literal zeros.
  if (std::sscanf(text.c_str(), "%d ; %d", &x, &y) != 2) return {0, 0};
  return {x, y};
}

}  // namespace

StorageShopItem::StorageShopItem(Game* game, Kind kind)
    : game_(game), kind_(std::move(kind)), shown_money_(game != nullptr ? game->money() : 0) {}

StorageShopItem::~StorageShopItem() = default;

std::string StorageShopItem::panels_path() const {
  return game_ != nullptr ? click_panel_path(*game_, kind_.kind) : std::string();
}

// Levels count from 0. The storage is used unchecked, so call this only with a non-null storage()
// and a level below its level_count(), as rebuild_texts() does.
std::unique_ptr<ChangeCapacityObject> StorageShopItem::make_indicator_(int level) const {
  LevelStorage* store = storage();
  const std::string root = kind_.skin_root + store->level(level).object;
  auto indicator = std::make_unique<ChangeCapacityObject>(
      shop_image(root + "/" + kind_.frame), shop_image(root + "/" + kind_.fill),
      shop_image(root + "/mask"), store->level_progress_height(level));
  indicator->set_position(store->level_position(level));
  return indicator;
}

// Null when there is no farm or storage, when the level is out of range, or when the farm has no
// obstacle under the level's name; the callers treat that as a normal answer.
std::shared_ptr<Obstacle> StorageShopItem::level_obstacle_(int level) const {
  LevelStorage* store = storage();
  const std::shared_ptr<Farm> farm = game_ != nullptr ? game_->current_farm() : nullptr;
  if (store == nullptr || !farm || level < 0 || level >= store->level_count()) return nullptr;
  const std::string& name = store->level(level).object;
  if (!farm->has_dynamic_obstacle(name)) return nullptr;
  return farm->dynamic_obstacle(name);
}

// The picture belongs to the obstacle and is only lent, which is why rebuild_texts() copies it for
// the popup.
Quib::Image* StorageShopItem::level_picture_(int level) const {
  const std::shared_ptr<Obstacle> obstacle = level_obstacle_(level);
  return obstacle ? obstacle->image() : nullptr;
}

void StorageShopItem::rebuild_texts() {
  preview_.reset();
  popup_image_.reset();
  // This points at one of the boxes cleared next, so it must not survive them.
  hovered_box_ = nullptr;
  boxes_.clear();
  if (game_ == nullptr) return;
  name_ = shop_text("root/item_names/@" + kind_.item_name);
  description_ = shop_text("root/shop_screen_farm/desc/@" + kind_.item_name);
  const DifficultParams* difficulty = difficult_params();
  // Worked out once per rebuild: the panel and buy() share this figure until the next one. Without
  // difficulty data that factor is 1.
  price_ = goods_price(next_price(), game_->skills().skill_factor("buy_goods"),
                       difficulty != nullptr ? difficulty->buy_price_k() : 1.0f);
  LevelStorage* store = storage();
  if (store == nullptr) return;
  const int count = std::min(installed(), limit());
  for (int i = 0; i < count && i < store->level_count(); ++i) {
    std::shared_ptr<ChangeCapacityObject> box = make_indicator_(i);
    box->set_progress(box_fill(i));
    boxes_.push_back(box);
  }
  // count is also the index of the next level: with 2 installed, levels 0 and 1 have gauges and
  // level 2 is offered. Leaving here without a preview means nothing is for sale.
  if (count >= limit() || count >= store->level_count() || !game_->has_mark(kind_.mark)) return;
  const std::string& location = game_->current_location();
  if (!location.empty()) game_->hint_queue().enqueue("shop_" + location, kind_.hint);
  preview_ = make_indicator_(count);
  preview_->set_progress(0);
  fade_.reset(kind_.low);
  // The buy popup shows the storage bought as it will stand on the farm;
  // without a picture of it there, the next gauge full.
  if (Quib::Image* picture = level_picture_(count)) {
    popup_image_ = std::make_unique<Quib::MemoryImage>();
    popup_image_->Create(picture->GetWidth(), picture->GetHeight());
    popup_image_->Clear();
    Quib::Graphics graphics(popup_image_.get());
    graphics.DrawImage(picture, 0, 0);
    return;
  }
  // The gauge draws at its own position, so it is moved to the corner of the new picture and
  // filled for the drawing, then put back empty where it stood.
  const math::Point2<int> at = preview_->position();
  preview_->set_position(math::Point2<int>(0, 0));
  preview_->set_progress(1);
  popup_image_ = std::make_unique<Quib::MemoryImage>();
  popup_image_->Create(preview_->size().width(), preview_->size().height());
  popup_image_->Clear();
  {
    Quib::Graphics graphics(popup_image_.get());
    preview_->draw(graphics);
  }
  preview_->set_position(at);
  preview_->set_progress(0);
}

void StorageShopItem::create_controls(ShopControl* shop) {
  shop_ = shop;
  update_buy_panel();
  update_second_panel();
}

// Builds the panel once and refreshes it on later calls; create_controls() and the rebuild in
// update() both come through here. Until a shop is known there is nothing to build it with.
void StorageShopItem::update_buy_panel() {
  if (!preview_) {
    if (buy_panel_) buy_panel_->set_visible(false);
    return;
  }
  const std::string path = panels_path() + "/" + kind_.buy_node;
  if (!buy_panel_) {
    if (shop_ == nullptr) return;
    buy_panel_ = shop_->create_panel("", false);
    if (!buy_panel_) return;
    buy_panel_->add_button(path + "/button",
                           shop_text("root/button/" + kind_.buy_node + "/@label"));
    buy_panel_->add_price_line(path + "/price");
    buy_panel_->set_action([this](const math::Point2<int>& centre) {
      // Raised only while the popup call runs, so that an on_click() reached from it can tell this
      // press from a click on a box.
      buy_button_pressed_ = true;
      if (shop_ != nullptr) shop_->show_buy_popup(this, centre);
      buy_button_pressed_ = false;
    });
  }
  buy_panel_->set_background(
      shop_property(path, game_->money() >= price_ ? "buy_img" : "cant_buy_img"));
  buy_panel_->set_price_line(price_text("root/shop_screen_farm/price/@text", price_, true, game_));
  const math::Point2<int> offset = property_point(path, "offset");
  buy_panel_->move_to(math::Point2<int>(preview_->position().x() + offset.x(),
                                        preview_->position().y() + offset.y()),
                      true);
  buy_panel_->set_visible(!is_disabled());
}

void StorageShopItem::make_second_panel(const std::string& background_key,
                                        std::function<void()> action) {
  // Once the panel exists a later call ends here and its key and action are ignored, so
  // update_second_panel() may call this again and again.
  if (second_panel_ || shop_ == nullptr) return;
  const std::string path = panels_path() + "/" + kind_.second_node;
  second_panel_ = shop_->create_panel(path, false);
  if (!second_panel_) return;
  second_panel_->set_background(shop_property(path, background_key));
  second_panel_->add_button(path + "/button",
                            shop_text("root/button/" + kind_.second_label + "/@label"));
  second_panel_->set_action([this, action](const math::Point2<int>& centre) {
    second_button_pressed_ = true;
    if (action) action();
    if (shop_ != nullptr) shop_->show_buy_popup(this, centre);
    second_button_pressed_ = false;
  });
}

void StorageShopItem::refresh_box_fill() {
  for (std::size_t i = 0; i < boxes_.size(); ++i) boxes_[i]->set_progress(box_fill(static_cast<int>(i)));
}

bool StorageShopItem::update(float dt) {
  // Done first, since the fade, the gauges and the panels below must work on the new boxes and
  // preview.
  if (rebuild_pending_) {
    rebuild_pending_ = false;
    rebuild_texts();
    update_buy_panel();
  }
  const bool moved = fade_.step(dt);
  // Spreads the fade over the whole gauge: with low at 0.75, alpha 0.75 gives 0, 0.875 gives half
  // and 1 gives full. low must stay below 1, or the divisor is zero.
  if (preview_) preview_->set_progress((fade_.value() - kind_.low) / (1.0f - kind_.low));
  refresh_box_fill();
  if (second_panel_ && shop_ != nullptr) update_second_panel();
  if (game_ != nullptr && game_->money() != shown_money_) {
    if (buy_panel_ && preview_)
      buy_panel_->set_background(shop_property(panels_path() + "/" + kind_.buy_node,
                                                game_->money() >= price_ ? "buy_img" : "cant_buy_img"));
    recolour_second_panel();
    shown_money_ = game_->money();
  }
  return moved;
}

void StorageShopItem::draw(Quib::Graphics& graphics) {
  for (const auto& box : boxes_) box->draw(graphics);
  if (!preview_) return;
  if (fade_.value() == 1.0f) {
    preview_->draw(graphics);
    return;
  }
  const Quib::Color saved = graphics.GetColor();
  const bool tint = graphics.GetTintImages();
  // White keeps the picture's own colours, so only the alpha acts; alpha 0.75 comes to 191.75 and
  // is cut to 191.
  graphics.SetColor(Quib::Color(255, 255, 255, static_cast<int>(fade_.value() * 255 + 0.5f)));
  graphics.SetTintImages(true);
  preview_->draw(graphics);
  graphics.SetTintImages(tint);
  graphics.SetColor(saved);
}

ChangeCapacityObject* StorageShopItem::last_box_containing(const math::Point2<int>& point,
                                                           bool skip_full) const {
  // Goes from the last box backwards, because later boxes are drawn over earlier ones and the one
  // on top should answer.
  for (int i = static_cast<int>(boxes_.size()) - 1; i >= 0; --i) {
    ChangeCapacityObject& box = *boxes_[static_cast<std::size_t>(i)];
    if (skip_full && box.progress() >= 1.0f) continue;
    // The storage as the farm shows it answers as its gauge does.
    if (contains(box, point) || level_picture_covers_(i, point)) return &box;
  }
  return nullptr;
}

bool StorageShopItem::level_picture_covers_(int level, const math::Point2<int>& point) const {
  const std::shared_ptr<Obstacle> obstacle = level_obstacle_(level);
  return obstacle &&
         picture_covers(obstacle->image(), obstacle->position() + obstacle->image_offset(), point);
}

void StorageShopItem::on_mouse_move(const math::Point2<int>& point) {
  hovered_box_ = box_at(point);
  const bool now = preview_ && contains(*preview_, point);
  const bool was = preview_hovered_;
  preview_hovered_ = now;
  // Fades start only when the mouse crosses the preview's edge, not at each move inside it.
  if (now && !was) fade_in();
  if (!now && was) fade_out();
}

void StorageShopItem::fade_in() {
  const float v = fade_.value();
  // Starting again from the shown alpha avoids a jump, and the time shrinks with the way left:
  // with low at 0.75 a full fade-in takes 0.1 and one from 0.875 takes 0.05.
  fade_.reset(v);
  fade_.start(1.0f, (1.0f - v) * 0.1f / (1.0f - kind_.low));
}

void StorageShopItem::fade_out() {
  const float v = fade_.value();
  fade_.reset(v);
  // Five times as long as fading in: 0.5 from full alpha down to low, half of that from midway.
  fade_.start(kind_.low, (v - kind_.low) * 0.5f / (1.0f - kind_.low));
}

void StorageShopItem::on_hover_out() {
  // Leaving from a box has no fade to undo; only a hovered preview does.
  if (preview_hovered_) fade_out();
  preview_hovered_ = false;
  hovered_box_ = nullptr;
}

bool StorageShopItem::hit_test(const math::Point2<int>& point) {
  return box_at(point) != nullptr || (preview_ && contains(*preview_, point));
}

void StorageShopItem::buy() {
  // Only while a further level is on offer and the player can pay it.
  if (game_ == nullptr || !preview_ || game_->money() < price_) return;
  play_shop_sound(kind_.sound);
  game_->add_money(-price_);
  add_level();
  // The rebuild waits for update(), so until then boxes_, preview_ and price_ describe the state
  // before the purchase.
  rebuild_pending_ = true;
}

// --- product storage ------------------------------------------------------------

ProductStorageShopItem::ProductStorageShopItem(Game* game)
    : StorageShopItem(game, Kind{"product_storage", "root/product_storage/", "storage", "content",
                                 "box", "shop_box", "box", "data/sounds/box_buy", "buy_box",
                                 "sell_prod", "shop_button_sell_prod", 0.75f}) {}

std::shared_ptr<ShopItem> ProductStorageShopItem::clone() const {
  return std::make_shared<ProductStorageShopItem>(game_);
}

LevelStorage* ProductStorageShopItem::storage() const {
  std::shared_ptr<Farm> farm = game_ != nullptr ? game_->current_farm() : nullptr;
  // Points into the farm without a share in it, so fetch it anew for each use instead of storing
  // it.
  return farm ? &farm->product_storage() : nullptr;
}

int ProductStorageShopItem::installed() const {
  // The cast holds because storage() in this class returns nothing but the farm's ProductStorage
  // or null.
  auto* store = static_cast<ProductStorage*>(storage());
  return store != nullptr ? store->box_count() : 0;
}

int ProductStorageShopItem::limit() const {
  auto* store = static_cast<ProductStorage*>(storage());
  return store != nullptr ? store->box_limit() : 0;
}

float ProductStorageShopItem::box_fill(int i) const {
  auto* store = static_cast<ProductStorage*>(storage());
  return store != nullptr ? store->box_fill(i) : 0;
}

int ProductStorageShopItem::next_price() const {
  auto* store = static_cast<ProductStorage*>(storage());
  return store != nullptr ? store->next_box_price() : 0;
}

void ProductStorageShopItem::add_level() {
  if (auto* store = static_cast<ProductStorage*>(storage())) store->add_box();
}

ChangeCapacityObject* ProductStorageShopItem::box_at(const math::Point2<int>& point) const {
  // The boxes are not for sale on the first day.
  if (game_ == nullptr || game_->day() == 0) return nullptr;
  return last_box_containing(point, false);
}

bool ProductStorageShopItem::owns_products_() const {
  if (game_ == nullptr) return false;
  // A default Product serves only as the key to its inventory and group; a group that is present
  // but empty counts as owning nothing.
  Product product;
  const auto& groups = game_->inventory_for(product).groups();
  auto found = groups.find(product.group());
  return found != groups.end() && !found->second.items().empty();
}

void ProductStorageShopItem::update_second_panel() {
  // No extra action is given: the press goes straight to show_buy_popup(), and
  // second_button_pressed_ tells on_click() where it came from.
  make_second_panel("buy_img", nullptr);
  if (second_panel_) second_panel_->set_visible(owns_products_());
}

int ProductStorageShopItem::cursor_kind() const {
  return preview_hovered_ || hovered_box_ != nullptr ? cursor_buy : cursor_normal;
}

bool ProductStorageShopItem::on_click(ShopControl* shop) {
  // Reached for anything but the second button or a plain click on a box. With a preview it
  // returns false and leaves the click to the buy popup; without one it takes the click and
  // nothing opens. buy_button_pressed_ matters because hovered_box_ may still be set when the buy
  // button is pressed.
  if (!second_button_pressed_ && (hovered_box_ == nullptr || buy_button_pressed_))
    return !has_preview();
  if (shop != nullptr) shop->show_bouquets_screen();
  return true;
}

}  // namespace orvan::velmora
