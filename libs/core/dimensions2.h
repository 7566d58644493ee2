/*
 * Holds a width and a height of one type as a plain value, equal to another when both fields
 * match.
 */
#pragma once

namespace orvan::math {

// A size. The default constructor leaves the fields unset.
template <typename T>
class Dimensions2 {
 public:
  // `Dimensions2<int> d;` must be set before it is read, while `Dimensions2<int>{}` zeroes both.
  Dimensions2() = default;
  Dimensions2(T width, T height) : width_(width), height_(height) {}

  T width() const { return width_; }
  T height() const { return height_; }
  void set(T width, T height) {
    width_ = width;
    height_ = height;
  }
  void set_width(T width) { width_ = width; }
  void set_height(T height) { height_ = height; }

 private:
  T width_;
  T height_;
};

template <typename T>
bool operator==(const Dimensions2<T>& a, const Dimensions2<T>& b) {
  return a.width() == b.width() && a.height() == b.height();
}

}  // namespace orvan::math
