/*
 * Moves a float evenly to its target: start() notes where it begins, step() adds up the time, and
 * the last step lands on the target exactly.
 */
#include "game/world/tween.h"

namespace orvan::velmora {

void Tween::reset(float value) {
  value_ = start_ = target_ = value;
  running_ = false;
  duration_ = elapsed_ = 0;
}

void Tween::start(float target, float duration) {
  // Negated so that a NaN duration is ignored too.
  if (!(duration > 0)) return;
  running_ = true;
  start_ = value_;
  target_ = target;
  duration_ = duration;
  elapsed_ = 0;
}

bool Tween::step(float dt) {
  if (!running_) return false;
  elapsed_ += dt;
  if (elapsed_ >= duration_) {
    running_ = false;
    value_ = target_;
  } else {
    value_ = start_ + (target_ - start_) * (elapsed_ / duration_);
  }
  return true;
}

void Tween::finish() {
  if (!running_) return;
  running_ = false;
  value_ = target_;
}

}  // namespace orvan::velmora
