/*
 * Passes drawing and colour queries on to the animation held, if any, at the clock's current time.
 */
#include "animation/a3d/animation_render.h"

namespace orvan::tandel::a3d {

void AnimationRender::render(Quib::Graphics& g, float x, float y) {
  if (animation_) animation_->render(g, x, y, time_);
}

std::uint32_t AnimationRender::color_at(int x, int y) {
  return animation_ ? animation_->color_at(x, y, time_) : 0;
}

}  // namespace orvan::tandel::a3d
