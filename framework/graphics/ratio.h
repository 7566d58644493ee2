#pragma once

namespace Quib {

// A reduced fraction (aspect ratios of the window and the screen).
class Ratio {
 public:
  int numerator = 1;
  int denominator = 1;

  Ratio() = default;
  Ratio(int a, int b) { Set(a, b); }
  // Reduces by the greatest common divisor; (0, 0) has none and keeps 1:1.
  void Set(int a, int b);

  bool operator==(const Ratio& o) const {
    return numerator == o.numerator && denominator == o.denominator;
  }
};

}  // namespace Quib
