#pragma once
// The farm shop's storages: a row of boxes (or barrels) with their fill,
// a translucent preview of the next one that lights up under the cursor,
// a buy panel beside the preview and a second panel (sell products, buy
// water). StorageShopItem holds what both kinds share.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "game/economy/shop_item.h"
#include "game/world/tween.h"

namespace Quib {
class Image;
class MemoryImage;
}

namespace orvan::velmora {

class ChangeCapacityObject;
class LevelStorage;
class Obstacle;
class ShopPanel;

class StorageShopItem : public ShopItem {
 public:
  // What tells the two storages apart.
  struct Kind {
    std::string kind;          // "product_storage"
    std::string skin_root;     // "root/product_storage/"
    std::string frame, fill;   // "storage", "content"
    std::string item_name;     // "box"
    std::string mark;          // "shop_box"
    std::string hint;          // "box"
    std::string sound;         // "data/sounds/box_buy"
    std::string buy_node;      // "buy_box"
    std::string second_node;   // "sell_prod"
    std::string second_label;  // "shop_button_sell_prod"
    float low = 0.75f;         // resting opacity of the preview
  };

  StorageShopItem(Game* game, Kind kind);
  ~StorageShopItem() override;

  bool update(float dt) override;
  void draw(Quib::Graphics& graphics) override;
  void on_mouse_move(const math::Point2<int>& point) override;
  void buy() override;
  void rebuild_texts() override;
  void create_controls(ShopControl* shop) override;
  const std::wstring& name() const override { return name_; }
  int price() const override { return price_; }
  Quib::MemoryImage* image() const override { return popup_image_.get(); }
  const std::wstring& description() const override { return description_; }
  bool is_disabled() const override { return false; }
  bool hit_test(const math::Point2<int>& point) override;
  void on_hover_out() override;

  bool has_preview() const { return preview_ != nullptr; }
  // The next level's gauge, where it will stand; null when none is offered.
  const ChangeCapacityObject* preview() const { return preview_.get(); }
  bool preview_hovered() const { return preview_hovered_; }
  float fade() const { return fade_.value(); }
  const std::vector<std::shared_ptr<ChangeCapacityObject>>& boxes() const { return boxes_; }
  ChangeCapacityObject* hovered_box() const { return hovered_box_; }
  const std::shared_ptr<ShopPanel>& buy_panel() const { return buy_panel_; }
  const std::shared_ptr<ShopPanel>& second_panel() const { return second_panel_; }

 protected:
  // The current farm's storage, null without a farm.
  virtual LevelStorage* storage() const = 0;
  virtual int installed() const = 0;
  virtual int limit() const = 0;
  virtual float box_fill(int i) const = 0;
  virtual int next_price() const = 0;
  virtual void add_level() = 0;
  // The box under the point, or null.
  virtual ChangeCapacityObject* box_at(const math::Point2<int>& point) const = 0;
  // Makes, shows or hides the second panel.
  virtual void update_second_panel() = 0;
  // The second panel's background on a change of money; nothing by default.
  virtual void recolour_second_panel() {}

  ChangeCapacityObject* last_box_containing(const math::Point2<int>& point, bool skip_full) const;
  // Creates the second panel on first use with the background and action.
  void make_second_panel(const std::string& background_key, std::function<void()> action);
  void refresh_box_fill();
  std::string panels_path() const;
  void update_buy_panel();
  void fade_in();
  void fade_out();

  Game* game_;
  Kind kind_;
  ShopControl* shop_ = nullptr;
  ChangeCapacityObject* hovered_box_ = nullptr;
  bool preview_hovered_ = false;
  bool buy_button_pressed_ = false;
  bool second_button_pressed_ = false;
  std::shared_ptr<ShopPanel> second_panel_;

 private:
  std::unique_ptr<ChangeCapacityObject> make_indicator_(int level) const;
  // The farm's picture of a level's storage (its box or barrel on the
  // field) and what draws it; null when the farm shows none.
  std::shared_ptr<Obstacle> level_obstacle_(int level) const;
  Quib::Image* level_picture_(int level) const;
  bool level_picture_covers_(int level, const math::Point2<int>& point) const;

  std::wstring name_;
  std::wstring description_;
  std::int32_t price_ = 0;
  bool rebuild_pending_ = false;
  std::unique_ptr<ChangeCapacityObject> preview_;
  std::vector<std::shared_ptr<ChangeCapacityObject>> boxes_;
  std::unique_ptr<Quib::MemoryImage> popup_image_;
  Tween fade_{1.0f};
  std::shared_ptr<ShopPanel> buy_panel_;
  std::int32_t shown_money_ = 0;
};

class ProductStorageShopItem : public StorageShopItem {
 public:
  explicit ProductStorageShopItem(Game* game);

  bool on_click(ShopControl* shop) override;
  std::shared_ptr<ShopItem> clone() const override;
  int cursor_kind() const override;

 protected:
  LevelStorage* storage() const override;
  int installed() const override;
  int limit() const override;
  float box_fill(int i) const override;
  int next_price() const override;
  void add_level() override;
  ChangeCapacityObject* box_at(const math::Point2<int>& point) const override;
  void update_second_panel() override;

 private:
  bool owns_products_() const;
};

}  // namespace orvan::velmora
