#pragma once
// Guarded number conversions shared by the font code.
#include <climits>
#include <cmath>

namespace Quib::fontmath {

// Truncation toward zero that saturates instead of overflowing (NaN gives 0).
inline int TruncToInt(double v) {
  if (std::isnan(v)) return 0;
  if (v >= 2147483647.0) return INT_MAX;
  if (v <= -2147483648.0) return INT_MIN;
  return static_cast<int>(v);
}

inline int ClampToInt(long long v) {
  return static_cast<int>(v < INT_MIN ? INT_MIN : (v > INT_MAX ? INT_MAX : v));
}

}  // namespace Quib::fontmath
