#pragma once

namespace orvan::velmora {

// A float that glides linearly to a target over a duration.
class Tween {
 public:
  explicit Tween(float value = 0) { reset(value); }

  // Value, start and target all at `value`, not running.
  void reset(float value);
  // Ignored when the duration is 0 or less.
  void start(float target, float duration);
  // Advances by dt seconds; false when not running.
  bool step(float dt);
  // Jumps to the target when running.
  void finish();
  // The value alone: a running glide goes on from its start.
  void set(float value) { value_ = value; }

  float value() const { return value_; }
  bool running() const { return running_; }
  float target() const { return target_; }

 private:
  float value_ = 0;
  bool running_ = false;
  float start_ = 0;
  float target_ = 0;
  float duration_ = 0;
  float elapsed_ = 0;
};

}  // namespace orvan::velmora
