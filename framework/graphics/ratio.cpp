#include "framework/graphics/ratio.h"

namespace Quib {

void Ratio::Set(int a, int b) {
  // Euclid in 64 bits: INT_MIN % -1 would overflow in int.
  long long d = a;
  long long e = b;
  while (e != 0) {
    const long long next = d % e;
    d = e;
    e = next;
  }
  if (d == 0) {  // only (0, 0): no divisor, keep 1:1
    numerator = 1;
    denominator = 1;
    return;
  }
  numerator = static_cast<int>(a / d);
  denominator = static_cast<int>(b / d);
}

}  // namespace Quib
