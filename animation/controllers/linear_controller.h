#pragma once
#include "animation/controllers/controller.h"
#include "animation/interpolators/linear_interpolator.h"
#include "libs/core/ref_handle.h"

namespace orvan::g {

// Feeds a float interpolator's value at the local time (or a constant when
// there is no interpolator) into the target through apply.
class LinearController : public Controller {
 public:
  using Interpolator = LinearFloatInterpolator;

  LinearController() = default;
  LinearController(const LinearController&) = default;
  LinearController& operator=(const LinearController&) = default;

  // Shared with every copy of the controller.
  RefHandle<Interpolator> interpolator;
  float constant = 0.0f;
  float key_range_start = 0.0f;
  float key_range_end = 1.0f;

  void update(float time) override;
  virtual void apply(const float& value) = 0;

  void write(io::OStream& out) const override;
  // The stored range is replaced by the interpolator's key range.
  void read(io::IStream& in) override;

  // The key range from the interpolator (none: the largest float and 0),
  // copied into the time range.
  void take_key_range();
};

// A linear controller that calls a member setter of its target; a target of
// another class is left alone.
template <class Target, void (Target::*Setter)(float)>
class MethodLinearController : public LinearController {
 public:
  void apply(const float& value) override {
    if (auto* object = dynamic_cast<Target*>(target)) (object->*Setter)(value);
  }
};

}  // namespace orvan::g
