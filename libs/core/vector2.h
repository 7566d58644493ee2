#pragma once
#include <cmath>

#include "libs/core/point2.h"

namespace orvan::math {

// An offset or a movement. The default constructor leaves the fields unset.
template <typename T>
class Vector2 {
 public:
  Vector2() = default;
  Vector2(T x, T y) : x_(x), y_(y) {}

  T x() const { return x_; }
  T y() const { return y_; }
  void set(T x, T y) {
    x_ = x;
    y_ = y;
  }
  void set_x(T x) { x_ = x; }
  void set_y(T y) { y_ = y; }

  Vector2& operator+=(const Vector2& other) {
    x_ += other.x_;
    y_ += other.y_;
    return *this;
  }

  // The vector from one point to another.
  template <typename P>
  static Vector2 between(const P& from, const P& to) {
    return Vector2(to.x() - from.x(), to.y() - from.y());
  }

  // Integer vectors measure their length in double and truncate it.
  T length() const {
    const double dx = x_;
    const double dy = y_;
    return static_cast<T>(std::sqrt(dx * dx + dy * dy));
  }

  Vector2 scaled(T factor) const { return Vector2(x_ * factor, y_ * factor); }

 private:
  T x_;
  T y_;
};

template <typename T>
Vector2<T> add(const Vector2<T>& p, const Vector2<T>& q) {
  return Vector2<T>(p.x() + q.x(), p.y() + q.y());
}
template <typename T>
Vector2<T> operator+(const Vector2<T>& p, const Vector2<T>& q) {
  return add(p, q);
}
template <typename T>
Vector2<T> operator-(const Vector2<T>& p, const Vector2<T>& q) {
  return Vector2<T>(p.x() - q.x(), p.y() - q.y());
}
template <typename T>
bool operator==(const Vector2<T>& p, const Vector2<T>& q) {
  return p.x() == q.x() && p.y() == q.y();
}

// A point moved by an offset.
template <typename T>
Point2<T>& operator+=(Point2<T>& p, const Vector2<T>& v) {
  p.set(p.x() + v.x(), p.y() + v.y());
  return p;
}
template <typename T>
Point2<T> operator+(const Point2<T>& p, const Vector2<T>& v) {
  return Point2<T>(p.x() + v.x(), p.y() + v.y());
}

inline Vector2<float> to_vector2f(const Point2<int>& p) {
  return Vector2<float>(static_cast<float>(p.x()), static_cast<float>(p.y()));
}

// Adds one half and truncates toward zero, so negative values move toward zero.
inline Point2<int> round_to_point(const Vector2<float>& v) {
  return Point2<int>(static_cast<int>(v.x() + 0.5f), static_cast<int>(v.y() + 0.5f));
}

}  // namespace orvan::math
