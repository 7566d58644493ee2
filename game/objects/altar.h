#pragma once
// The altar: a click while it glows drops one prize, chosen from its level's list, near it.
#include <memory>
#include <string>

#include "game/objects/power_up_item.h"
#include "game/objects/power_up_object.h"
#include "libs/core/vector2.h"

namespace orvan::velmora {

class Altar : public PowerUpObject {
 public:
  static constexpr const char* kind_name = "altar";
  explicit Altar(Farm* farm);
  ~Altar() override;

  // The name of the item to give, empty at level 0 or with an empty list.
  std::string choose_item() const;
  const std::string& items() const { return items_; }
  const math::Vector2<int>& drop_offset() const { return drop_offset_; }
  const math::Point2<int>& drop_position() const { return drop_position_; }

 protected:
  void on_level_loaded() override;
  void on_action(const math::Point2<int>& point) override;

 private:
  math::Vector2<int> drop_offset_{0, 0};
  std::string items_;
  math::Point2<int> drop_position_{0, 0};
};

class AltarItem : public PowerUpItem {
 public:
  static constexpr const char* factory_name = "class orvan::velmora::AltarItem";
  AltarItem() = default;
  explicit AltarItem(std::shared_ptr<GameHolder> holder)
      : PowerUpItem(std::move(holder), Altar::kind_name) {}
  std::shared_ptr<InventoryItem> clone() const override {
    return std::make_shared<AltarItem>(game_holder());
  }
  PowerUpObject* field_object() const override;
};

}  // namespace orvan::velmora
