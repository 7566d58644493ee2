#pragma once

namespace Quib {
class Graphics;
}

namespace orvan::velmora {

// Anything drawn on the farm field. The field sorts its draw list by
// draw_priority (lower first).
class VisualObject {
 public:
  virtual ~VisualObject() = default;
  virtual int draw_priority() const = 0;
  virtual void update(float dt) { (void)dt; }
  virtual void draw(Quib::Graphics& graphics) = 0;
};

}  // namespace orvan::velmora
