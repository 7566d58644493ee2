#pragma once
// Items that quests ask for, dropped by bugs once a quest enabled them and
// picked up from the field; and bought farm upgrades, which do nothing by
// themselves but are tested for by name.
#include <string>

#include "game/objects/inventory_item.h"
#include "libs/core/point2.h"

namespace Quib {
class Graphics;
class Image;
}  // namespace Quib

namespace orvan::velmora {

class QuestItem : public InventoryItem {
 public:
  static constexpr const char* factory_name = "class orvan::velmora::QuestItem";

  QuestItem() = default;

  void set_name(const std::string& name) { name_ = name; }
  const math::Point2<int>& position() const { return position_; }
  void set_position(const math::Point2<int>& position) { position_ = position; }
  // A click closer than this to the position picks the item.
  int pick_radius() const { return 20; }
  // Centred on the position; nothing when the skin has no picture for it.
  void draw(Quib::Graphics& graphics);

  void write(io::OStream& out) const override;
  void read(io::IStream& in) override;

  int buy_price() const override { return 0; }
  int sell_price() const override { return 0; }
  std::string name() const override { return name_; }
  std::string group() const override { return "quest_item"; }
  std::shared_ptr<tandel::AnimationSpot> make_spot() const override { return nullptr; }
  std::shared_ptr<InventoryItem> clone() const override;
  bool can_buy(Game& game) const override {
    (void)game;
    return false;
  }

 private:
  std::string name_;
  math::Point2<int> position_{0, 0};
  Quib::Image* image_ = nullptr;
  bool image_looked_up_ = false;
};

class UpgradeFarmItem : public InventoryItem {
 public:
  static constexpr const char* factory_name = "class orvan::velmora::UpgradeFarmItem";

  UpgradeFarmItem() = default;

  // Takes the definition of "items/upgrade_farm_items/<name>"; throws
  // "Can't find product: <name>" without one.
  void load(const std::string& name);

  void write(io::OStream& out) const override;
  void read(io::IStream& in) override;

  int buy_price() const override { return price_; }
  int sell_price() const override { return 0; }
  std::string name() const override { return name_; }
  std::string group() const override { return "upgrade_farm"; }
  std::shared_ptr<tandel::AnimationSpot> make_spot() const override;
  std::shared_ptr<InventoryItem> clone() const override;
  bool kept_on_farm() const override { return true; }

 private:
  std::string name_;
  int price_ = 0;
};

}  // namespace orvan::velmora
