#pragma once

namespace orvan::math {

// A point or a direction in space; plain floats x, y, z in this order, so a
// vector is stored as its twelve bytes.
template <typename T>
class Vector3 {
 public:
  Vector3() = default;
  Vector3(T x, T y, T z) : x_(x), y_(y), z_(z) {}

  T x() const { return x_; }
  T y() const { return y_; }
  T z() const { return z_; }
  void set(T x, T y, T z) {
    x_ = x;
    y_ = y;
    z_ = z;
  }

  Vector3& operator+=(const Vector3& other) {
    x_ += other.x_;
    y_ += other.y_;
    z_ += other.z_;
    return *this;
  }
  Vector3& operator*=(T factor) {
    x_ *= factor;
    y_ *= factor;
    z_ *= factor;
    return *this;
  }
  // Each component by its own factor.
  void scale(T fx, T fy, T fz) {
    x_ *= fx;
    y_ *= fy;
    z_ *= fz;
  }

  friend bool operator==(const Vector3&, const Vector3&) = default;

 private:
  T x_{};
  T y_{};
  T z_{};
};

using Vector3F = Vector3<float>;

}  // namespace orvan::math
