#pragma once
// The farm's well: a pail over the field that fills with water over time
// and, when it or the well is clicked, puts the water it holds into the player's stock, each
// unit flying off as a water effect. Drawn among the farm's objects (a
// visual object), clicked on the game screen (a control), kept and saved
// by the farm (a farm well).

#include <cstdint>
#include <memory>
#include <string>

#include "game/world/farm_host.h"
#include "game/world/visual_object.h"
#include "tandel/controls/control.h"

namespace orvan::velmora {

class ChangeCapacityObject;
class Farm;

class WellControl : public VisualObject, public tandel::Control, public FarmWell {
 public:
  WellControl(Farm& farm, const std::string& name, int delay, int fill_time, int water_capacity,
              int pail_height);
  // Empty, for reading a saved farm: no indicator until `read`.
  explicit WellControl(Farm& farm);
  ~WellControl() override;

  // --- the farm's side --------------------------------------------------------
  // Waits out the delay after a use, else fills, at most to the fill time.
  void update(float dt) override;
  // Full, no delay: every new day.
  void refill();
  void start_new_day() override { refill(); }
  void write(io::OStream& out) const override;
  // A stream that fails part way leaves the well without an indicator and
  // the stream failed, so the farm's load fails as a whole.
  void read(io::IStream& in) override;

  const std::string& name() const { return name_; }
  // Units a click would give now (before the storage's room).
  int available_units() const;
  int capacity() const { return water_capacity_; }
  int delay() const { return delay_; }
  int fill_time() const { return fill_time_; }
  int pail_height() const { return pail_height_; }
  float delay_left() const { return delay_left_; }
  float filled() const { return filled_; }
  bool is_hovered() const { return hovered_; }
  ChangeCapacityObject* indicator() const { return indicator_.get(); }

  // --- drawn with the farm ------------------------------------------------------
  int draw_priority() const override;
  void draw(Quib::Graphics& g) override;

  // --- the player's cursor -------------------------------------------------------
  tandel::EventInterest accepts_event(const tandel::events::Event& event) override;
  tandel::EventTaken on_event(const tandel::events::Event& event) override;
  // What a click on the pail does; the units given.
  int use();

 private:
  void build_indicator_();
  void update_indicator_();
  void set_hovered_(bool hovered);
  // Whether the point falls on the well's own picture beside the pail.
  bool on_well_(const math::Point2<int>& point) const;

  Farm* farm_;
  std::string name_;
  std::int32_t delay_ = 10;
  std::int32_t fill_time_ = 10;
  std::int32_t water_capacity_ = 0;
  std::int32_t pail_height_ = 0;
  float delay_left_ = 0.0f;
  float filled_ = 0.0f;
  bool hovered_ = false;
  std::shared_ptr<ChangeCapacityObject> indicator_;
};

}  // namespace orvan::velmora
