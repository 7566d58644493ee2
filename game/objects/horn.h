/*
 * Pairs the object on the farm with the inventory item of the same kind name. The item holds no
 * horn itself: it asks its farm for one and yields null when there is no farm.
 */
#pragma once
// The horn: a click while it glows calls a few bugs of its level's kinds, one a second, each worth
// more prizes.
#include <memory>
#include <string>

#include "game/objects/power_up_item.h"
#include "game/objects/power_up_object.h"
#include "libs/core/vector2.h"

namespace orvan::velmora {

class Horn : public PowerUpObject {
 public:
  static constexpr const char* kind_name = "horn";
  explicit Horn(Farm* farm);
  ~Horn() override;

  int bugs_to_call() const { return bugs_to_call_; }
  float call_timer() const { return call_timer_; }

 protected:
  void on_finish_day() override;
  void on_tick(float dt) override;
  void on_level_loaded() override;
  void on_action(const math::Point2<int>& point) override;

 private:
  std::string bugs_;
  std::int32_t min_bugs_ = 0;
  std::int32_t max_bugs_ = 0;
  float prize_k_ = 0;
  std::int32_t bugs_to_call_ = 0;
  // Starts at a full interval, so the first bug comes a second after the action. It runs only
  // while bugs are owed.
  float call_timer_ = 1.0f;
};

class HornItem : public PowerUpItem {
 public:
  static constexpr const char* factory_name = "class orvan::velmora::HornItem";
  HornItem() = default;
  explicit HornItem(std::shared_ptr<GameHolder> holder)
      : PowerUpItem(std::move(holder), Horn::kind_name) {}
  std::shared_ptr<InventoryItem> clone() const override {
    return std::make_shared<HornItem>(game_holder());
  }
  PowerUpObject* field_object() const override;
};

}  // namespace orvan::velmora
