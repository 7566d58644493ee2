#pragma once
// The clock: a click while it glows slows the bugs down for a while, then lets them run at full
// speed again.
#include <memory>
#include <string>

#include "game/objects/power_up_item.h"
#include "game/objects/power_up_object.h"
#include "libs/core/vector2.h"

namespace orvan::velmora {

class Clock : public PowerUpObject {
 public:
  static constexpr const char* kind_name = "clock";
  explicit Clock(Farm* farm);
  ~Clock() override;

  float slow_k() const { return slow_k_; }
  float slow_time() const { return slow_time_; }
  float slow_time_left() const { return slow_time_left_; }

 protected:
  void on_tick(float dt) override;
  void on_level_loaded() override;
  void on_action(const math::Point2<int>& point) override;

 private:
  float slow_k_ = 1.0f;
  float slow_time_left_ = 0;
  float slow_time_ = 1.0f;
};

class ClockItem : public PowerUpItem {
 public:
  static constexpr const char* factory_name = "class orvan::velmora::ClockItem";
  ClockItem() = default;
  explicit ClockItem(std::shared_ptr<GameHolder> holder)
      : PowerUpItem(std::move(holder), Clock::kind_name) {}
  std::shared_ptr<InventoryItem> clone() const override {
    return std::make_shared<ClockItem>(game_holder());
  }
  PowerUpObject* field_object() const override;
};

}  // namespace orvan::velmora
