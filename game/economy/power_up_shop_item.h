#pragma once
// The farm shop's offer of a power-up's next level: drawn where the power-up
// stands, at half alpha (full while hovered) once a quest mark opened the
// level; a purchase adds the kind's item, which raises the level, and the
// offer moves on to the following level or is sold out. The owl's offer
// works the same way on the owl.
#include <cstdint>
#include <memory>
#include <string>

#include "game/economy/price_shop_item.h"
#include "game/world/tween.h"
#include "libs/core/dimensions2.h"
#include "libs/core/point2.h"

namespace Quib {
class MemoryImage;
}
namespace orvan::tandel {
class AnimationSpot;
}

namespace orvan::velmora {

class InventoryItem;

class PowerUpShopItem : public PriceShopItem {
 public:
  PowerUpShopItem(Game* game, const std::string& kind);
  ~PowerUpShopItem() override;

  bool update(float dt) override;
  void draw(Quib::Graphics& graphics) override;
  void buy() override;
  void rebuild_texts() override;
  void create_controls(ShopControl* shop) override;
  bool is_offered(Game* game) override;
  const std::wstring& name() const override { return item_name_; }
  int price() const override { return next_level_price_(); }
  Quib::MemoryImage* image() const override { return image_.get(); }
  const std::wstring& description() const override { return description_; }
  // "<name>: <what it does>".
  std::wstring hover_text() const override;
  bool is_disabled() const override { return sold_out_ || !is_next_level_open(); }
  bool hit_test(const math::Point2<int>& point) override;
  int cursor_kind() const override;
  void on_hover_in() override;
  void on_hover_out() override;

  bool is_next_level_open() const;
  void build_image();
  Game* game() const { return game_; }
  bool sold_out() const { return sold_out_; }
  float fade() const { return fade_.value(); }
  const std::shared_ptr<tandel::AnimationSpot>& preview() const { return preview_; }
  // The level the item shows: the next one when open, else the owned one.
  int shown_level() const { return shown_level_; }

 protected:
  // The kind's power-up on the current farm (null without a farm).
  virtual int level_() const = 0;
  virtual bool has_next_level_() const = 0;
  virtual int next_level_price_() const = 0;
  virtual std::shared_ptr<tandel::AnimationSpot> load_stand_animation_(int level) const = 0;
  // A new item of the kind for the game.
  virtual std::shared_ptr<InventoryItem> make_inventory_item() const = 0;
  // The text key's kind part: the kind name ("owl_level" for the owl).
  virtual std::string text_kind_() const { return kind(); }
  // The figure alone: the sign's picture shows the money beside it.
  std::string price_text_path() const override { return "root/shop_screen_farm/power_price/@text"; }

 private:
  std::wstring item_name_;
  std::wstring description_;
  std::unique_ptr<Quib::MemoryImage> image_;
  Tween fade_{1.0f};
  bool sold_out_ = false;
  std::shared_ptr<tandel::AnimationSpot> preview_;
  math::Point2<int> position_{0, 0};
  math::Dimensions2<int> dimensions_{0, 0};
  bool texts_stale_ = false;
  int shown_level_ = 0;
};

// The kinds: altar, neptun, horn, clock and the owl.

class AltarShopItem : public PowerUpShopItem {
 public:
  explicit AltarShopItem(Game* game);
  std::shared_ptr<ShopItem> clone() const override;

 protected:
  int level_() const override;
  bool has_next_level_() const override;
  int next_level_price_() const override;
  std::shared_ptr<tandel::AnimationSpot> load_stand_animation_(int level) const override;
  std::shared_ptr<InventoryItem> make_inventory_item() const override;
};

class NeptunShopItem : public PowerUpShopItem {
 public:
  explicit NeptunShopItem(Game* game);
  std::shared_ptr<ShopItem> clone() const override;

 protected:
  int level_() const override;
  bool has_next_level_() const override;
  int next_level_price_() const override;
  std::shared_ptr<tandel::AnimationSpot> load_stand_animation_(int level) const override;
  std::shared_ptr<InventoryItem> make_inventory_item() const override;
};

class HornShopItem : public PowerUpShopItem {
 public:
  explicit HornShopItem(Game* game);
  std::shared_ptr<ShopItem> clone() const override;

 protected:
  int level_() const override;
  bool has_next_level_() const override;
  int next_level_price_() const override;
  std::shared_ptr<tandel::AnimationSpot> load_stand_animation_(int level) const override;
  std::shared_ptr<InventoryItem> make_inventory_item() const override;
};

class ClockShopItem : public PowerUpShopItem {
 public:
  explicit ClockShopItem(Game* game);
  std::shared_ptr<ShopItem> clone() const override;

 protected:
  int level_() const override;
  bool has_next_level_() const override;
  int next_level_price_() const override;
  std::shared_ptr<tandel::AnimationSpot> load_stand_animation_(int level) const override;
  std::shared_ptr<InventoryItem> make_inventory_item() const override;
};

class OwlShopItem : public PowerUpShopItem {
 public:
  explicit OwlShopItem(Game* game);
  std::shared_ptr<ShopItem> clone() const override;

 protected:
  int level_() const override;
  bool has_next_level_() const override;
  int next_level_price_() const override;
  std::shared_ptr<tandel::AnimationSpot> load_stand_animation_(int level) const override;
  std::shared_ptr<InventoryItem> make_inventory_item() const override;
  std::string text_kind_() const override { return "owl_level"; }
};

}  // namespace orvan::velmora
