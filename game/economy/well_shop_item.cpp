/*
 * Sells the farm's wells one level at a time. rebuild_texts() derives the offer from the farm's
 * level, the quest marks and the location's well_object node; is_offered() and create_controls()
 * read the flags it leaves, so it has to run before them. buy() takes the money and hands over a
 * copy of the well, but leaves the next level's offer to update(), which rebuilds item and panel
 * on the following tick. Two tweens, alpha_ for translucency and fill_ for the pail's water, are
 * started by the hover handlers and advanced by update().
 */
#include "game/economy/well_shop_item.h"

#include <algorithm>
#include <exception>

#include "framework/graphics/graphics.h"
#include "framework/graphics/memory_image.h"
#include "game/economy/shop_view.h"
#include "game/economy/trader.h"
#include "game/objects/item_resources.h"
#include "game/world/change_capacity_object.h"
#include "game/world/cursor_manager.h"
#include "game/world/farm.h"
#include "game/world/game.h"
#include "game/world/obstacle.h"
#include "libs/config/xml_document.h"
#include "tandel/skin/skin.h"

namespace orvan::velmora {
namespace {

// For level 1, "well" becomes "well_2" with next and "well_1" without; level 0 gives the bare
// "well" either way.
std::string level_attribute(const char* base, int level, bool next) {
  if (level <= 0) return base;
  return std::string(base) + "_" + std::to_string(next ? level + 1 : level);
}

// The attribute for (level, next), else the one of the level before; false
// when the fallback was taken.
bool attribute_for(const tandel::xml::Node* node, const char* base, int level, bool next,
                   std::string& out) {
  out.clear();
  if (node != nullptr && node_attribute(*node, level_attribute(base, level, next), out)) return true;
  // With level 2 and next, a missing "well_3" falls back to "well_2"; the caller still gets false
  // and hides the panel.
  if (node != nullptr) node_attribute(*node, level_attribute(base, level - 1, next), out);
  return false;
}

bool opaque_at(Quib::MemoryImage* image, const math::Point2<int>& point) {
  if (image == nullptr || point.x() < 0 || point.y() < 0 || point.x() >= image->GetWidth() ||
      point.y() >= image->GetHeight())
    return false;
  const std::uint32_t* bits = image->GetBits();
  // Only alpha 255 counts, so translucent pixels do not catch the mouse.
  return bits != nullptr && (bits[point.y() * image->GetWidth() + point.x()] >> 24) == 255;
}

std::unique_ptr<Quib::MemoryImage> copy_of(Quib::Image* image) {
  auto* memory = dynamic_cast<Quib::MemoryImage*>(image);
  return memory != nullptr ? std::make_unique<Quib::MemoryImage>(*memory) : nullptr;
}

}  // namespace

WellShopItem::WellShopItem(Game* game) : PriceShopItem(game, "well") {}

WellShopItem::~WellShopItem() = default;

std::shared_ptr<ShopItem> WellShopItem::clone() const {
  return std::make_shared<WellShopItem>(game_);
}

bool WellShopItem::next_unlocked() const {
  if (game_ == nullptr) return false;
  std::shared_ptr<Farm> farm = game_->current_farm();
  if (!farm) return false;
  const int level = farm->well_level();
  // Level 0 asks for "shop_well" and level 1 for "shop_well_2"; the first well's mark carries no
  // number.
  const std::string mark = level == 0 ? "shop_well" : "shop_well_" + std::to_string(level + 1);
  return game_->has_mark(mark) && farm->is_buy_well_enabled();
}

std::string WellShopItem::button_label_path() const {
  std::shared_ptr<Farm> farm = game_ != nullptr ? game_->current_farm() : nullptr;
  const int level = farm ? farm->well_level() : 0;
  return "root/button/buy_well_" + std::to_string(level + 1) + "/@label";
}

void WellShopItem::rebuild_texts() {
  has_offer_ = false;
  hide_panel_ = false;
  image_ = nullptr;
  popup_image_.reset();
  pail_indicator_.reset();
  if (game_ == nullptr) return;
  std::shared_ptr<Farm> farm = game_->current_farm();
  if (!farm) return;
  const tandel::xml::Document* document = Trader::location_document(farm->location_name());
  tandel::xml::NodePtr node = document != nullptr ? document->find_node("farm/well_object") : nullptr;
  const bool next = next_unlocked();
  const int level = farm->well_level();
  // A level the location names no well for shows the one before, unsold.
  if (!attribute_for(node.get(), "well", level, next, well_name_)) hide_panel_ = true;
  if (!attribute_for(node.get(), "pail", level, next, pail_name_)) hide_panel_ = true;
  description_ = shop_text("root/shop_screen_farm/desc/@" + well_name_);
  name_ = shop_text("root/item_names/@" + well_name_);
  try {
    well_item_.load(well_name_);
  } catch (const std::exception&) {
    // No such well in the item definitions: nothing to show or sell.
    owned_ = true;
    return;
  }
  has_offer_ = true;
  price_ = buy_goods_price(well_item_, game_->skills());
  // Ownership comes from the inventory, not from the farm's level, so a well just bought counts
  // even if the level has not risen yet.
  owned_ = game_->inventory_for(well_item_).count_of(well_item_) > 0;
  image_ = shop_image("root/obstacles/" + well_name_);
  position_ = math::Point2<int>(0, 0);
  if (farm->has_dynamic_obstacle(well_name_)) {
    const Obstacle& obstacle = *farm->dynamic_obstacle(well_name_);
    position_ = math::Point2<int>(obstacle.position().x() + obstacle.image_offset().x(),
                                  obstacle.position().y() + obstacle.image_offset().y());
  }
  if (!owned_) alpha_.reset(0.5f);
  const std::string pail_root = "root/" + pail_name_;
  // The pail height comes from the loaded well, so this has to follow load().
  pail_indicator_ = std::make_unique<ChangeCapacityObject>(
      shop_image(pail_root + "/pail"), shop_image(pail_root + "/water"),
      shop_image(pail_root + "/mask"), well_item_.pail_height());
  pail_position_ = math::Point2<int>(0, 0);
  if (tandel::Skin* skin = tandel::Skin::instance())
    pail_position_ = skin->position("root/game_screen/well_ctrl/" + pail_name_);
  pail_indicator_->set_position(pail_position_);
  // Comes last, since it draws with the picture, the positions and the pail set above.
  make_popup_image_();
}

// Draws well and pail into one picture with the well at its origin, by shifting the members draw()
// uses and putting them back afterwards. With a 20 x 30 well at (100, 50) and a pail of the same
// size at (130, 60), the width is max(20, 130 + 20 - 100) = 50 and the height max(30, 60 + 30 -
// 50) = 40.
void WellShopItem::make_popup_image_() {
  const int image_w = image_ != nullptr ? image_->GetWidth() : 0;
  const int image_h = image_ != nullptr ? image_->GetHeight() : 0;
  const int width = std::max(image_w, pail_position_.x() + pail_indicator_->size().width() - position_.x());
  const int height =
      std::max(image_h, pail_position_.y() + pail_indicator_->size().height() - position_.y());
  if (width <= 0 || height <= 0) return;
  const math::Point2<int> at = position_, pail_at = pail_position_;
  const float alpha = alpha_.value(), progress = pail_indicator_->progress();
  position_ = math::Point2<int>(0, 0);
  pail_position_ = math::Point2<int>(pail_at.x() - at.x(), pail_at.y() - at.y());
  pail_indicator_->set_position(pail_position_);
  alpha_.reset(1.0f);
  pail_indicator_->set_progress(1.0f);
  popup_image_ = std::make_unique<Quib::MemoryImage>();
  popup_image_->Create(width, height);
  popup_image_->Clear();
  {
    Quib::Graphics graphics(popup_image_.get());
    draw(graphics);
  }
  position_ = at;
  pail_position_ = pail_at;
  pail_indicator_->set_position(pail_position_);
  alpha_.reset(alpha);
  pail_indicator_->set_progress(progress);
}

bool WellShopItem::is_offered(Game*) {
  // An owned well stays on show without the next mark; one that is not owned needs it.
  const bool offered = has_offer_ && (owned_ || next_unlocked());
  if (offered && game_ != nullptr && !game_->current_location().empty())
    game_->hint_queue().enqueue("shop_" + game_->current_location(), "well");
  return offered;
}

void WellShopItem::create_controls(ShopControl* shop) {
  // Kept for update(), which builds the controls again after a purchase.
  shop_ = shop;
  if (owned_) {
    hide_panel();  // a panel of the level just bought
    return;
  }
  PriceShopItem::create_controls(shop);
  if (hide_panel_) hide_panel();
}

void WellShopItem::buy() {
  if (game_ == nullptr || owned_ || !has_offer_ || game_->money() < price_) return;
  play_shop_sound("data/sounds/well_buy");
  game_->add_money(-price_);
  game_->add_item(well_item_.clone());
  // Asked after add_item(), so it sees the level as that call left it. While the mark is set the
  // item stays for sale and update() rebuilds it; otherwise it is owned at once.
  owned_ = !next_unlocked();
  alpha_.reset(1.0f);
  rebuild_pending_ = !owned_;
  if (owned_) hide_panel();
}

bool WellShopItem::update(float dt) {
  PriceShopItem::update(dt);
  if (pail_indicator_) pail_indicator_->set_progress(fill_.value());
  bool moved = fill_.step(dt);
  // step() stands first so that the short circuit cannot skip it when the pail has moved.
  if (!owned_) moved = alpha_.step(dt) || moved;
  if (rebuild_pending_) {
    rebuild_pending_ = false;
    // create_controls() reads owned_ and hide_panel_, so the rebuild goes first.
    rebuild_texts();
    create_controls(shop_);
  }
  return moved;
}

void WellShopItem::on_hover_in() {
  if (!owned_) {
    const float a = alpha_.value();
    alpha_.reset(a);
    // The time shrinks with the distance left, which keeps the speed constant: from 0.5 it takes
    // 0.1 s, from 0.75 only 0.05 s.
    alpha_.start(1.0f, (1.0f - a) * 0.1f / (1.0f - 0.5f));
  }
  const float v = fill_.value();
  fill_.reset(v);
  fill_.start(1.0f, (1.0f - v) * 0.1f);
}

void WellShopItem::on_hover_out() {
  if (!owned_) {
    const float a = alpha_.value();
    alpha_.reset(a);
    // The way back is five times slower: 0.5 s from 1.0, 0.25 s from 0.75.
    alpha_.start(0.5f, (a - 0.5f) * 0.5f / (1.0f - 0.5f));
  }
  const float v = fill_.value();
  fill_.reset(v);
  fill_.start(0.0f, v * 0.5f);
}

int WellShopItem::cursor_kind() const { return owned_ ? cursor_normal : cursor_buy; }

void WellShopItem::draw(Quib::Graphics& graphics) {
  const bool faded = alpha_.value() != 1.0f;
  const Quib::Color saved = graphics.GetColor();
  const bool tint = graphics.GetTintImages();
  if (faded) {
    // Adding 0.5 rounds to the nearest step: alpha 0.5 gives 128.
    graphics.SetColor(Quib::Color(255, 255, 255, static_cast<int>(alpha_.value() * 255 + 0.5f)));
    graphics.SetTintImages(true);
  }
  if (image_ != nullptr) graphics.DrawImage(image_, position_.x(), position_.y());
  if (pail_indicator_) pail_indicator_->draw(graphics);
  graphics.SetTintImages(tint);
  graphics.SetColor(saved);
}

// The point is shifted by each picture's own place before its pixel is looked up, and the pail is
// tried only when the well was missed.
bool WellShopItem::hit_test(const math::Point2<int>& point) {
  if (image_ != nullptr && !well_mask_) well_mask_ = copy_of(image_);
  if (well_mask_ &&
      opaque_at(well_mask_.get(), math::Point2<int>(point.x() - position_.x(), point.y() - position_.y())))
    return true;
  if (pail_indicator_ && pail_indicator_->background() != nullptr) {
    if (!pail_mask_) pail_mask_ = copy_of(pail_indicator_->background());
    return opaque_at(pail_mask_.get(), math::Point2<int>(point.x() - pail_position_.x(),
                                                         point.y() - pail_position_.y()));
  }
  return false;
}

}  // namespace orvan::velmora
