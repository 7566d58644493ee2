#pragma once
#include <algorithm>

namespace Quib {

struct Point {
  int x = 0;
  int y = 0;
  Point() = default;
  Point(int px, int py) : x(px), y(py) {}
  bool operator==(const Point& o) const { return x == o.x && y == o.y; }
};

// Covers x <= px < x + width and y <= py < y + height.
class Rect {
 public:
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;

  Rect() = default;
  Rect(int rx, int ry, int rw, int rh) : x(rx), y(ry), width(rw), height(rh) {}

  // Rectangles that only touch keep their position with a zero extent;
  // a gap between them gives all zeros.
  Rect Intersect(const Rect& o) const {
    // Edges in 64 bits so that far-off rectangles cannot overflow.
    const long long left = std::max(x, o.x);
    const long long right = std::min<long long>(0LL + x + width, 0LL + o.x + o.width);
    const long long top = std::max(y, o.y);
    const long long bottom = std::min<long long>(0LL + y + height, 0LL + o.y + o.height);
    if (right - left < 0 || bottom - top < 0) return Rect();
    return Rect(static_cast<int>(left), static_cast<int>(top), static_cast<int>(right - left),
                static_cast<int>(bottom - top));
  }

  bool IsEmpty() const { return width <= 0 || height <= 0; }

  // The smallest rectangle holding both; an empty one adds nothing.
  Rect Union(const Rect& o) const {
    if (o.IsEmpty()) return *this;
    if (IsEmpty()) return o;
    const int left = std::min(x, o.x);
    const int top = std::min(y, o.y);
    const long long right = std::max<long long>(0LL + x + width, 0LL + o.x + o.width);
    const long long bottom = std::max<long long>(0LL + y + height, 0LL + o.y + o.height);
    return Rect(left, top, static_cast<int>(right - left), static_cast<int>(bottom - top));
  }

  bool operator==(const Rect& o) const {
    return x == o.x && y == o.y && width == o.width && height == o.height;
  }
  bool operator!=(const Rect& o) const { return !(*this == o); }
};

class RectD {
 public:
  double x = 0;
  double y = 0;
  double width = 0;
  double height = 0;

  RectD() = default;
  RectD(double rx, double ry, double rw, double rh) : x(rx), y(ry), width(rw), height(rh) {}

  RectD Intersect(const RectD& o) const {
    const double left = std::max(x, o.x);
    const double right = std::min(x + width, o.x + o.width);
    const double top = std::max(y, o.y);
    const double bottom = std::min(y + height, o.y + o.height);
    if (right - left < 0 || bottom - top < 0) return RectD();
    return RectD(left, top, right - left, bottom - top);
  }

  bool operator==(const RectD& o) const {
    return x == o.x && y == o.y && width == o.width && height == o.height;
  }
};

}  // namespace Quib
