/*
 * Keeps a spot's rectangle and visible flag, and passes the public draw and update calls on to
 * virtual hooks that do nothing here. The rectangle is changed before a hook runs, so an override
 * that reads position() or dimensions() sees the new values.
 */
#include "tandel/spots/basic_spot.h"

namespace orvan::tandel {

using math::Dimensions2;
using math::Point2;
using math::Rect2;

struct BasicSpot::State {
  Rect2 rect{Point2<int>(0, 0), Dimensions2<int>(0, 0)};
  bool visible = true;
};

bool same_rect(const Rect2& a, const Rect2& b) {
  return a.first() == b.first() && a.second() == b.second();
}

// The second corner is the first plus the size, so (0, 5) to (20, 35) is 20 x 30.
Dimensions2<int> rect_size(const Rect2& r) {
  return Dimensions2<int>(r.second().x() - r.first().x(), r.second().y() - r.first().y());
}

BasicSpot::BasicSpot() : state_(std::make_unique<State>()) {}
BasicSpot::~BasicSpot() = default;

void BasicSpot::set_visible(bool visible) { state_->visible = visible; }
bool BasicSpot::is_visible() const { return state_->visible; }

void BasicSpot::set_position(const Point2<int>& position) {
  if (!(position == state_->rect.first())) state_->rect = Rect2(position, rect_size(state_->rect));
  // Outside the if on purpose: AnimationSpot drops its sub-pixel remainder on a move to the same
  // whole pixel.
  on_position_changed();
}

Point2<int> BasicSpot::position() const { return state_->rect.first(); }

void BasicSpot::set_dimensions(const Dimensions2<int>& size) {
  if (size == rect_size(state_->rect)) return;
  state_->rect = Rect2(state_->rect.first(), size);
  on_dimensions_changed();
}

Dimensions2<int> BasicSpot::dimensions() const { return rect_size(state_->rect); }

void BasicSpot::set_rect(const Rect2& rect) {
  if (same_rect(rect, state_->rect)) return;
  // Both flags compare with the old rectangle, so they must be taken before the assignment below;
  // after it they would be false.
  const bool moved = !(rect.first() == state_->rect.first());
  const bool resized = !(rect_size(rect) == rect_size(state_->rect));
  state_->rect = rect;
  if (moved) on_position_changed();
  if (resized) on_dimensions_changed();
}

const Rect2& BasicSpot::rect() const { return state_->rect; }

void BasicSpot::draw(Quib::Graphics& g) {
  if (state_->visible) draw_impl(g);
}

bool BasicSpot::update(float dt) { return update_impl(dt); }

void BasicSpot::draw_impl(Quib::Graphics&) {}
bool BasicSpot::update_impl(float) { return false; }
void BasicSpot::on_position_changed() {}
void BasicSpot::on_dimensions_changed() {}

}  // namespace orvan::tandel
