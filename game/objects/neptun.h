#pragma once
// The neptun: a click while it glows strikes every bug on the field without killing it and raises
// its prize factor.
#include <memory>
#include <string>

#include "game/objects/power_up_item.h"
#include "game/objects/power_up_object.h"
#include "libs/core/vector2.h"

namespace orvan::velmora {

class Neptun : public PowerUpObject {
 public:
  static constexpr const char* kind_name = "neptun";
  explicit Neptun(Farm* farm);
  ~Neptun() override;

  int min_damage() const { return min_damage_; }
  int max_damage() const { return max_damage_; }
  float prize_k() const { return prize_k_; }

 protected:
  void on_level_loaded() override;
  void on_action(const math::Point2<int>& point) override;

 private:
  std::int32_t min_damage_ = 0;
  std::int32_t max_damage_ = 0;
  float prize_k_ = 1.0f;
};

class NeptunItem : public PowerUpItem {
 public:
  static constexpr const char* factory_name = "class orvan::velmora::NeptunItem";
  NeptunItem() = default;
  explicit NeptunItem(std::shared_ptr<GameHolder> holder)
      : PowerUpItem(std::move(holder), Neptun::kind_name) {}
  std::shared_ptr<InventoryItem> clone() const override {
    return std::make_shared<NeptunItem>(game_holder());
  }
  PowerUpObject* field_object() const override;
};

}  // namespace orvan::velmora
