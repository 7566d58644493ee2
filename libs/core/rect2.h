/*
 * Integer rectangle that turns a position and size into two corners and tests points against them.
 */
#pragma once

#include "libs/core/dimensions2.h"
#include "libs/core/point2.h"

namespace orvan::math {

// A rectangle by two corners; the second corner is exclusive.
class Rect2 {
 public:
  Rect2() = default;
  Rect2(const Point2<int>& position, const Dimensions2<int>& size)
      : first_(position), second_(position.x() + size.width(), position.y() + size.height()) {}

  const Point2<int>& first() const { return first_; }
  const Point2<int>& second() const { return second_; }
  int top() const { return first_.y(); }

  // Half-open on both axes, so rectangles that share an edge never both contain a point, and a
  // zero size contains nothing.
  bool contains(const Point2<int>& p) const {
    return first_.x() <= p.x() && p.x() < second_.x() && first_.y() <= p.y() && p.y() < second_.y();
  }

 private:
  Point2<int> first_;
  Point2<int> second_;
};

}  // namespace orvan::math
