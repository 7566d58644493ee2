#pragma once
// The farm shop's well: the next well the player may buy, drawn where it
// stands with its pail, translucent until hovered; each purchase either
// leaves the well owned or turns the item into the next level's offer.
#include <cstdint>
#include <memory>
#include <string>

#include "game/economy/price_shop_item.h"
#include "game/objects/water.h"
#include "game/world/tween.h"
#include "libs/core/point2.h"

namespace Quib {
class MemoryImage;
}

namespace orvan::velmora {

class ChangeCapacityObject;

class WellShopItem : public PriceShopItem {
 public:
  explicit WellShopItem(Game* game);
  ~WellShopItem() override;

  bool update(float dt) override;
  void draw(Quib::Graphics& graphics) override;
  void buy() override;
  void rebuild_texts() override;
  void create_controls(ShopControl* shop) override;
  bool is_offered(Game* game) override;
  const std::wstring& name() const override { return name_; }
  int price() const override { return price_; }
  Quib::MemoryImage* image() const override { return popup_image_.get(); }
  const std::wstring& description() const override { return description_; }
  bool is_disabled() const override { return owned_; }
  bool hit_test(const math::Point2<int>& point) override;
  std::shared_ptr<ShopItem> clone() const override;
  int cursor_kind() const override;
  void on_hover_in() override;
  void on_hover_out() override;

  // The quest mark of the level after the farm's own is set and wells may be bought.
  bool next_unlocked() const;
  const std::string& well_name() const { return well_name_; }
  const std::string& pail_name() const { return pail_name_; }
  bool owned() const { return owned_; }
  bool has_offer() const { return has_offer_; }
  float alpha() const { return alpha_.value(); }
  float fill() const { return fill_.value(); }
  const math::Point2<int>& position() const { return position_; }
  const math::Point2<int>& pail_position() const { return pail_position_; }

 protected:
  std::string button_label_path() const override;

 private:
  void make_popup_image_();

  WellItem well_item_;
  Quib::MemoryImage* image_ = nullptr;
  math::Point2<int> position_{0, 0};
  math::Point2<int> pail_position_{0, 0};
  Tween alpha_{1.0f};
  Tween fill_{0.0f};
  std::int32_t price_ = 0;
  bool owned_ = false;
  bool has_offer_ = false;
  bool hide_panel_ = false;
  bool rebuild_pending_ = false;
  std::wstring description_;
  std::wstring name_;
  std::string well_name_;
  std::string pail_name_;
  std::unique_ptr<Quib::MemoryImage> popup_image_;
  std::unique_ptr<ChangeCapacityObject> pail_indicator_;
  std::unique_ptr<Quib::MemoryImage> well_mask_;
  std::unique_ptr<Quib::MemoryImage> pail_mask_;
  ShopControl* shop_ = nullptr;
};

}  // namespace orvan::velmora
