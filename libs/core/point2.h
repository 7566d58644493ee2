#pragma once

namespace orvan::math {

// A position. Plain value: the default constructor leaves the fields unset, and
// Point2<int> is written to object streams as its raw bytes.
template <typename T>
class Point2 {
 public:
  Point2() = default;
  Point2(T x, T y) : x_(x), y_(y) {}

  T x() const { return x_; }
  T y() const { return y_; }
  void set(T x, T y) {
    x_ = x;
    y_ = y;
  }
  void set_x(T x) { x_ = x; }
  void set_y(T y) { y_ = y; }

  Point2& operator+=(const Point2& other) {
    x_ += other.x_;
    y_ += other.y_;
    return *this;
  }

 private:
  T x_;
  T y_;
};

template <typename T>
Point2<T> add(const Point2<T>& p, const Point2<T>& q) {
  return Point2<T>(p.x() + q.x(), p.y() + q.y());
}
template <typename T>
Point2<T> operator+(const Point2<T>& p, const Point2<T>& q) {
  return add(p, q);
}
template <typename T>
Point2<T> operator-(const Point2<T>& p, const Point2<T>& q) {
  return Point2<T>(p.x() - q.x(), p.y() - q.y());
}
template <typename T>
bool operator==(const Point2<T>& p, const Point2<T>& q) {
  return p.x() == q.x() && p.y() == q.y();
}

}  // namespace orvan::math
