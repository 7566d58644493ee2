#pragma once
// A light drawable: a rectangle with a visible flag that its owner places in
// its own coordinates, advances with the game tick and draws into the context
// it is given. Spots receive no input.

#include <memory>

#include "libs/core/dimensions2.h"
#include "libs/core/point2.h"
#include "libs/core/rect2.h"
#include "tandel/spots/vitality_informer.h"

namespace Quib {
class Graphics;
}

namespace orvan::tandel {

class BasicSpot : public VitalityInformer {
 public:
  BasicSpot();
  BasicSpot(const BasicSpot&) = delete;
  BasicSpot& operator=(const BasicSpot&) = delete;
  virtual ~BasicSpot();

  void set_visible(bool visible);
  void hide() { set_visible(false); }
  bool is_visible() const;

  // Moves the rectangle keeping its size; on_position_changed runs on every
  // call, also when the position stays.
  void set_position(const math::Point2<int>& position);
  math::Point2<int> position() const;
  // An unchanged size does nothing.
  void set_dimensions(const math::Dimensions2<int>& size);
  math::Dimensions2<int> dimensions() const;
  void set_rect(const math::Rect2& rect);
  const math::Rect2& rect() const;

  // Draws only when visible.
  void draw(Quib::Graphics& g);
  // Advances whether visible or not; true when a redraw is needed.
  bool update(float dt);

 protected:
  virtual void draw_impl(Quib::Graphics& g);
  virtual bool update_impl(float dt);
  virtual void on_position_changed();
  virtual void on_dimensions_changed();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// Rectangle helpers the spots share.
bool same_rect(const math::Rect2& a, const math::Rect2& b);
math::Dimensions2<int> rect_size(const math::Rect2& r);

}  // namespace orvan::tandel
