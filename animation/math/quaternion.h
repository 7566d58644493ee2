#pragma once
#include <cmath>

namespace orvan::math {

// A rotation as x, y, z and the scalar part w last; stored as those four
// values in this order.
template <typename T>
class Quaternion {
 public:
  Quaternion() = default;
  Quaternion(T x, T y, T z, T w) : x_(x), y_(y), z_(z), w_(w) {}

  static Quaternion identity() { return Quaternion(0, 0, 0, 1); }

  T x() const { return x_; }
  T y() const { return y_; }
  T z() const { return z_; }
  T w() const { return w_; }
  void set(T x, T y, T z, T w) {
    x_ = x;
    y_ = y;
    z_ = z;
    w_ = w;
  }

  T norm_squared() const { return x_ * x_ + y_ * y_ + z_ * z_ + w_ * w_; }

  // Each component divided by the length. A quaternion of length 0 (or one
  // that is not finite) has no direction: it becomes the identity rotation,
  // so no non-number reaches the matrices built from it. Answers whether the
  // division took place.
  bool normalize() {
    const T length = std::sqrt(norm_squared());
    if (!(length > 0) || !std::isfinite(length)) {
      *this = identity();
      return false;
    }
    x_ /= length;
    y_ /= length;
    z_ /= length;
    w_ /= length;
    return true;
  }

  Quaternion conjugate() const { return Quaternion(-x_, -y_, -z_, w_); }
  Quaternion operator-() const { return Quaternion(-x_, -y_, -z_, -w_); }

  friend bool operator==(const Quaternion&, const Quaternion&) = default;

 private:
  T x_{};
  T y_{};
  T z_{};
  T w_{};
};

using QuaternionF = Quaternion<float>;

}  // namespace orvan::math
