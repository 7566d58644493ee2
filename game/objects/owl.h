/*
 * Holds the owl's level, state and timing, together with the inventory item that buys its levels.
 * Time enters through step for the state and through update for the animation, so both have to be
 * called. The shop side reads next_level_price and has_next_level, then calls level_up through
 * OwlItem::apply.
 */
#pragma once
// The owl: a power-up of its own that gives experience. It stands and glows
// at random like the others; a click while it glows drops experience at the
// click point, more the sooner the click comes in the glowing period.
#include <cstdint>
#include <memory>
#include <string>

#include "game/objects/inventory_item.h"
#include "game/world/visual_object.h"
#include "libs/core/point2.h"

namespace orvan::io {
class IStream;
class OStream;
}  // namespace orvan::io
namespace orvan::tandel {
class AnimationSpot;
class TandelPropertyHolder;
}  // namespace orvan::tandel

namespace orvan::velmora {

class Farm;
class GameHolder;

class Owl : public VisualObject {
 public:
  static constexpr const char* kind_name = "owl";
  explicit Owl(Farm* farm);
  ~Owl() override;
  // Not copyable: load_level passes addresses of this object's fields to the value updaters, which
  // ties the holders below to this one instance.
  Owl(const Owl&) = delete;
  Owl& operator=(const Owl&) = delete;

  // Uses the base position, not the animation's, so a state's image offset does not change the
  // drawing order.
  int draw_priority() const override { return position_.y(); }
  void update(float dt) override;
  void draw(Quib::Graphics& graphics) override;

  void load_level();
  std::int32_t level() const { return level_; }
  // Sets only the number. Call load_level afterwards, or the price, times and animation still
  // belong to the former level.
  void set_level(std::int32_t level) { level_ = level; }
  void level_up();
  // level_count_ is 0 until load_level has read it, so this is false for a fresh owl.
  bool has_next_level() const { return level_ < level_count_; }
  std::int32_t level_count() const { return level_count_; }
  std::int32_t next_level_price() const { return next_level_price_; }
  std::int32_t exp() const { return exp_; }
  // The share of the glowing period still left.
  float active_fraction() const;
  // What a catch gives now: the whole part of the share left times "exp", plus 1.
  int dropped_experience() const;
  const std::string& state() const { return state_; }
  float timer() const { return timer_; }
  float active_length() const { return active_length_; }
  const math::Point2<int>& position() const { return position_; }
  const std::shared_ptr<tandel::AnimationSpot>& animation() const { return animation_; }

  void step(float dt);
  bool hit_test(const math::Point2<int>& point) const;
  // Returns true only when the click was taken in the "active" state. It does not test the point
  // itself; hit_test does that.
  bool on_click(const math::Point2<int>& point);
  int cursor_kind() const;

  std::shared_ptr<tandel::AnimationSpot> load_stand_animation(int level) const;
  std::shared_ptr<tandel::AnimationSpot> load_active_animation(int level) const;
  std::shared_ptr<tandel::AnimationSpot> load_action_animation(int level) const;
  std::string level_node(int level) const;
  std::string kind_node() const;

  void write(io::OStream& out) const;
  void read(io::IStream& in);

 private:
  void change_animation_();
  void stand_();

  // Not owned and may be null; the node paths then have an empty location and no obstacle is set.
  Farm* farm_;
  // One of "stand", "active" or "action". The word is also part of the animation's property path,
  // so it must match the data.
  std::string state_ = "stand";
  std::int32_t level_ = 0;
  std::int32_t level_count_ = 0;
  std::int32_t next_level_price_ = 0;
  std::int32_t exp_ = 0;
  float min_stand_time_ = 0;
  float max_stand_time_ = 0;
  float min_active_time_ = 0;
  float max_active_time_ = 0;
  // Time left in the current state, in the units of step's dt.
  float timer_ = 0;
  // Length drawn for the latest active period, the divisor in active_fraction.
  float active_length_ = 1.0f;
  std::unique_ptr<tandel::TandelPropertyHolder> next_level_properties_;
  std::unique_ptr<tandel::TandelPropertyHolder> level_properties_;
  math::Point2<int> position_{0, 0};
  std::shared_ptr<tandel::AnimationSpot> animation_;
};

io::OStream& write_owl(io::OStream& out, const Owl& owl);
io::IStream& read_owl(io::IStream& in, Owl& owl);

// One level of the owl as an inventory item. It stores no level itself: price, fullness and effect
// all come from the owl on the current farm.
class OwlItem : public InventoryItem {
 public:
  static constexpr const char* factory_name = "class orvan::velmora::OwlItem";
  OwlItem() = default;
  explicit OwlItem(std::shared_ptr<GameHolder> holder) : holder_(std::move(holder)) {}

  void write(io::OStream& out) const override;
  void read(io::IStream& in) override;
  int buy_price() const override;
  int sell_price() const override { return 0; }
  std::string name() const override { return "owl"; }
  std::string group() const override { return "owl_inventory"; }
  std::shared_ptr<tandel::AnimationSpot> make_spot() const override { return nullptr; }
  std::shared_ptr<InventoryItem> clone() const override;
  void apply(Game& game) override;
  bool kept_on_farm() const override { return true; }
  bool is_full(Game& game) const override;
  bool can_buy(Game& game) const override;
  bool counts_as_level() const override { return true; }
  const std::shared_ptr<GameHolder>& game_holder() const { return holder_; }

 private:
  std::shared_ptr<GameHolder> holder_;
};

}  // namespace orvan::velmora
