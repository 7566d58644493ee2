#pragma once
#include <cstdint>
#include <memory>

#include "animation/a3d/animation.h"

namespace orvan::tandel::a3d {

// An animation with a clock of its own, as a screen background keeps it.
class AnimationRender {
 public:
  void set_animation(std::shared_ptr<Animation> animation) { animation_ = std::move(animation); }
  bool has_animation() const { return animation_ != nullptr; }
  const std::shared_ptr<Animation>& animation() const { return animation_; }

  void add_time(float delta) { time_ += delta; }
  void set_time(float time) { time_ = time; }
  float get_time() const { return time_; }

  // Nothing without an animation.
  void render(Quib::Graphics& g, float x, float y);
  // 0 without an animation.
  std::uint32_t color_at(int x, int y);

 private:
  float time_ = 0.0f;
  std::shared_ptr<Animation> animation_;
};

}  // namespace orvan::tandel::a3d
