#pragma once
#include <algorithm>
#include <cmath>
#include <utility>

#include "framework/graphics/memory_image_pixels.h"

namespace Quib {

// Walks the pixels of a slanted line by integer error terms and hands each
// to plot(x, y). It steps along the major axis a and moves along the minor
// axis b on a diagonal step; x-major and y-major lines differ only in which
// axis is which. With fractionalStart the error starts with the start point's
// fraction across the minor axis (the normal line); the additive line starts
// without it. Stepping stops once the line can no longer reach the image.
template <typename Plot>
void StepLine(double x1, double y1, double x2, double y2, bool fractionalStart, int width,
              int height, Plot plot) {
  const bool xMajor = std::fabs(x2 - x1) > std::fabs(y2 - y1);
  double a1 = xMajor ? x1 : y1, b1 = xMajor ? y1 : x1;
  double a2 = xMajor ? x2 : y2, b2 = xMajor ? y2 : x2;
  const long long limitA = xMajor ? width : height, limitB = xMajor ? height : width;
  auto put = [&](long long a, long long b) {
    if (xMajor)
      plot(a, b);
    else
      plot(b, a);
  };
  const double minA = std::min(a1, a2), maxA = std::max(a1, a2);
  const double minB = std::min(b1, b2), maxB = std::max(b1, b2);
  double da = a2 - a1, db = b2 - b1;
  if (da < 0) {
    std::swap(a1, a2);
    std::swap(b1, b2);
    da = -da;
    db = -db;
  }
  int step = 1;
  if (db < 0) {
    step = -1;
    db = -db;
  }
  const long long straight = pixels::TruncToInt(2 * db);
  const long long diagonal = pixels::TruncToInt((db - da) * 2);
  long long error = fractionalStart
                        ? pixels::TruncToInt(static_cast<double>(straight) * (b1 - std::trunc(b1)) +
                                             pixels::TruncToInt(2 * db - da))
                        : pixels::TruncToInt(2 * db - da);
  long long b = pixels::TruncToInt(b1);
  put(pixels::TruncToInt(a1), b);
  for (long long a = pixels::TruncToInt(a1 + 1); a <= a2; ++a) {
    if (error <= 0) {
      error += straight;
    } else {
      b += step;
      if (a < minA || b < minB || a > maxA || b > maxB) return;
      error += diagonal;
    }
    if (a >= limitA || (step > 0 ? b >= limitB : b < 0)) return;
    put(a, b);
  }
}

}  // namespace Quib
