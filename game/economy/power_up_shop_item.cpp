/*
 * Sells the next level of a farm power-up from the spot where it stands. rebuild_texts() decides
 * which level to show and loads its animation, place, texts and picture; draw() and hit_test()
 * then work on that animation. Level and price are read from the current farm's object at each
 * call, through the overrides the macro at the end defines, so the item keeps no copy of them.
 * buy() pays and hands over the inventory item, then either marks the texts stale for the next
 * update() or marks the offer sold out.
 */
#include "game/economy/power_up_shop_item.h"

#include "framework/graphics/graphics.h"
#include "framework/graphics/memory_image.h"
#include "game/objects/altar.h"
#include "game/objects/clock.h"
#include "game/objects/horn.h"
#include "game/objects/neptun.h"
#include "game/objects/owl.h"
#include "game/objects/power_up_object.h"
#include "game/world/farm.h"
#include "game/world/game.h"
#include "libs/properties/tandel_property_holder.h"
#include "tandel/spots/animation_spot.h"

namespace orvan::velmora {

namespace {

constexpr int normal_cursor = 1;
constexpr int buy_cursor = 7;
constexpr float half_alpha = 0.5f;

// The pointer is borrowed and takes no share in the farm, so use it within the call and don't
// store it.
Farm* current_farm(Game* game) { return game ? game->current_farm().get() : nullptr; }

}  // namespace

PowerUpShopItem::PowerUpShopItem(Game* game, const std::string& kind) : PriceShopItem(game, kind) {}

PowerUpShopItem::~PowerUpShopItem() = default;

// The mark asked for is that of the level just above the owned one: for an altar at level 0 it is
// shop_altar_1, so a mark for level 3 opens nothing until level 2 is owned.
bool PowerUpShopItem::is_next_level_open() const {
  return game_ && has_next_level_() &&
         game_->has_mark("shop_" + kind() + "_" + std::to_string(level_() + 1));
}

// Not a pure question: a call with an open or sold-out offer also queues a shop hint, and
// rebuild_texts() calls it too. An owned power-up with nothing left to buy still answers true, so
// it stays on show.
bool PowerUpShopItem::is_offered(Game* game) {
  if (!game) return false;
  const std::string& location = game->current_location();
  if ((sold_out_ || is_next_level_open()) && !location.empty())
    game->hint_queue().enqueue("shop_" + location, kind());
  return level_() > 0 || is_next_level_open();
}

void PowerUpShopItem::rebuild_texts() {
  preview_.reset();
  // A null game ends here as well, so game_ can be used below. The preview is already gone, so an
  // item not on offer draws nothing.
  if (!is_offered(game_)) return;
  const bool open = is_next_level_open();
  // Owning level 1 with level 2 open shows 2; owning 2 without the mark for 3 shows 2 as well.
  shown_level_ = level_() + (open ? 1 : 0);
  preview_ = load_stand_animation_(shown_level_);
  const std::string location = game_->current_location();
  tandel::TandelPropertyHolder kind_node(power_up_kind_node(location, kind()), true);
  position_ = kind_node.value_position("position", math::Point2<int>(0, 0));
  dimensions_ = kind_node.value_dimensions("dimensions", math::Dimensions2<int>(0, 0));
  if (preview_) {
    tandel::TandelPropertyHolder level_node(power_up_level_node(location, kind(), shown_level_),
                                            true);
    const math::Vector2<int> offset =
        level_node.value_offset("image_offset", math::Vector2<int>(0, 0));
    preview_->set_position({position_.x() + offset.x(), position_.y() + offset.y()});
  }
  fade_.reset(!sold_out_ && open ? half_alpha : 1.0f);
  const std::string suffix = text_kind_() + std::to_string(shown_level_);
  description_ = shop_text("root/desc/@" + suffix);
  item_name_ = shop_text("root/item_names/@" + suffix);
  // The picture copies the preview's frame and the panel's hover text joins name and description,
  // so both steps come after those are set.
  build_image();
  refresh_panel_texts();
}

std::wstring PowerUpShopItem::hover_text() const {
  if (item_name_.empty() || description_.empty()) return item_name_;
  return item_name_ + L": " + description_;
}

// Replaces the old picture, so a pointer got from image() must not be kept across a rebuild.
void PowerUpShopItem::build_image() {
  image_ = std::make_unique<Quib::MemoryImage>();
  if (preview_) {
    const math::Dimensions2<int> size = spot_frame_size(*preview_);
    image_->Create(size.width(), size.height());
  }
  image_->Clear();
  if (preview_ && preview_->image()) {
    Quib::Graphics graphics(image_.get());
    graphics.DrawImage(preview_->image(), 0, 0);
  }
}

void PowerUpShopItem::create_controls(ShopControl* shop) {
  PriceShopItem::create_controls(shop);
  if (!is_next_level_open()) hide_panel();
}

bool PowerUpShopItem::update(float dt) {
  // True only where the picture changed: the shop is drawn again for it.
  bool moved = PriceShopItem::update(dt);
  if (preview_ && preview_->update(dt)) moved = true;
  // After the last sale the fade stands still at the full alpha buy() set.
  if (!sold_out_ && fade_.step(dt)) moved = true;
  if (texts_stale_) {
    texts_stale_ = false;
    rebuild_texts();
    moved = true;
  }
  return moved;
}

void PowerUpShopItem::draw(Quib::Graphics& graphics) {
  if (!preview_) return;
  // The spot's own colour carries the fade: the same pixels as drawing its
  // frame into a picture first and that picture with the alpha.
  preview_->set_alpha(fade_.value());
  preview_->draw(graphics);
}

bool PowerUpShopItem::hit_test(const math::Point2<int>& point) {
  // Right and bottom edges are outside: with x 100 and width 4, 100 to 103 hit and 104 misses.
  const auto inside = [&point](const math::Point2<int>& at, const math::Dimensions2<int>& size) {
    return point.x() >= at.x() && point.x() < at.x() + size.width() && point.y() >= at.y() &&
           point.y() < at.y() + size.height();
  };
  // The place the data gives, and the preview drawn over it (the owl's head stands above it).
  return inside(position_, dimensions_) ||
         (preview_ && inside(preview_->position(), preview_->dimensions()));
}

int PowerUpShopItem::cursor_kind() const {
  return sold_out_ || !is_next_level_open() ? normal_cursor : buy_cursor;
}

void PowerUpShopItem::on_hover_in() {
  if (sold_out_ || !is_next_level_open()) return;
  // The shown alpha is read before the running fade is ended and then put back, so nothing jumps.
  // The time shrinks with the distance left: 0.1 from alpha 0.5, 0.05 from 0.75.
  const float v = fade_.value();
  fade_.finish();
  fade_.set(v);
  fade_.start(1.0f, (1.0f - v) * 0.1f / (1.0f - half_alpha));
}

void PowerUpShopItem::on_hover_out() {
  if (sold_out_ || !is_next_level_open()) return;
  const float v = fade_.value();
  fade_.finish();
  fade_.set(v);
  // Five times slower than fading in: 0.5 from full alpha, 0.25 from 0.75.
  fade_.start(half_alpha, (v - half_alpha) * 0.5f / (1.0f - half_alpha));
}

void PowerUpShopItem::buy() {
  if (!game_ || sold_out_ || !is_next_level_open()) return;
  // The caller offered the purchase; the purse is checked here all the same.
  const int cost = price();
  // The cost is read before the item is added, since price() follows the level and would then name
  // the next one's price. A negative price is refused because paying it would add money.
  if (cost < 0 || game_->money() < cost) return;
  game_->add_money(-cost);
  if (std::shared_ptr<InventoryItem> item = make_inventory_item()) game_->add_item(item);
  // The item has been applied by now, so this asks about the level after the one bought: after
  // level 1 it looks for the mark of level 2.
  if (is_next_level_open()) {
    texts_stale_ = true;
  } else {
    sold_out_ = true;
  }
  fade_.reset(1.0f);
  if (!is_next_level_open()) hide_panel();
}

// --- the kinds -------------------------------------------------------------------------

#define VELMORA_POWER_UP_SHOP_ITEM(Shop, Item, Object, Accessor)                          \
  Shop::Shop(Game* game) : PowerUpShopItem(game, Object::kind_name) {}                    \
  std::shared_ptr<ShopItem> Shop::clone() const { return std::make_shared<Shop>(game_); } \
  int Shop::level_() const {                                                              \
    Farm* farm = current_farm(game_);                                                     \
    return farm ? farm->Accessor().level() : 0;                                           \
  }                                                                                       \
  bool Shop::has_next_level_() const {                                                    \
    Farm* farm = current_farm(game_);                                                     \
    return farm && farm->Accessor().has_next_level();                                     \
  }                                                                                       \
  int Shop::next_level_price_() const {                                                   \
    Farm* farm = current_farm(game_);                                                     \
    return farm ? farm->Accessor().next_level_price() : 0;                                \
  }                                                                                       \
  std::shared_ptr<tandel::AnimationSpot> Shop::load_stand_animation_(int level) const {   \
    Farm* farm = current_farm(game_);                                                     \
    return farm ? farm->Accessor().load_stand_animation(level) : nullptr;                 \
  }                                                                                       \
  std::shared_ptr<InventoryItem> Shop::make_inventory_item() const {                      \
    return game_ ? std::make_shared<Item>(game_->holder()) : nullptr;                     \
  }

// Each line names the shop class, its inventory item, the farm object's class and the Farm
// accessor that returns the object. Without a farm the overrides give 0, false or null. clone()
// passes on only the game, so a copy starts unsold and empty until rebuild_texts() runs.
VELMORA_POWER_UP_SHOP_ITEM(AltarShopItem, AltarItem, Altar, altar)
VELMORA_POWER_UP_SHOP_ITEM(NeptunShopItem, NeptunItem, Neptun, neptun)
VELMORA_POWER_UP_SHOP_ITEM(HornShopItem, HornItem, Horn, horn)
VELMORA_POWER_UP_SHOP_ITEM(ClockShopItem, ClockItem, Clock, clock)
VELMORA_POWER_UP_SHOP_ITEM(OwlShopItem, OwlItem, Owl, owl)

#undef VELMORA_POWER_UP_SHOP_ITEM

}  // namespace orvan::velmora
