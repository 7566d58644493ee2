#include "platform/d3d/span_rasterizer.h"

#include <algorithm>
#include <cmath>

namespace platform::d3d {

namespace {

constexpr int kSubBits = 4;
constexpr int64_t kSub = 1 << kSubBits;
// Positions beyond this many pixels are not drawn (keeps the edge sums in range).
constexpr double kMaxCoordinate = 1 << 24;

bool Snap(float value, int64_t& out) {
  if (!std::isfinite(value) || std::fabs(value) > kMaxCoordinate) return false;
  out = std::llround(static_cast<double>(value) * kSub);
  return true;
}

int64_t FloorDiv(int64_t n, int64_t d) {  // d > 0
  int64_t q = n / d;
  if ((n % d != 0) && (n < 0)) --q;
  return q;
}

int64_t CeilDiv(int64_t n, int64_t d) { return -FloorDiv(-n, d); }

int32_t Fixed(double value) {
  const double scaled = value * 65536.0;
  if (!(scaled > -2147483648.0)) return INT32_MIN;  // also NaN
  if (scaled >= 2147483647.0) return INT32_MAX;
  // Half away from zero, without a library call per value.
  auto whole = static_cast<int64_t>(scaled);
  const double fraction = scaled - static_cast<double>(whole);
  if (fraction >= 0.5)
    ++whole;
  else if (fraction <= -0.5)
    --whole;
  return static_cast<int32_t>(whole);
}

// A linear function of the screen position.
struct Plane {
  double at0 = 0, dx = 0, dy = 0;  // value at (x0, y0) and gradients
  double x0 = 0, y0 = 0;
  double At(double x, double y) const { return at0 + dx * (x - x0) + dy * (y - y0); }
};

struct Attributes {
  bool gouraud = false;
  uint32_t color = 0;
  Plane u, v, a, r, g, b;
};

Plane MakePlane(double xa, double ya, double xb, double yb, double xc, double yc, double fa,
                double fb, double fc) {
  const double det = (xb - xa) * (yc - ya) - (xc - xa) * (yb - ya);
  Plane p;
  p.x0 = xa;
  p.y0 = ya;
  p.at0 = fa;
  p.dx = ((fb - fa) * (yc - ya) - (fc - fa) * (yb - ya)) / det;
  p.dy = ((fc - fa) * (xb - xa) - (fb - fa) * (xc - xa)) / det;
  return p;
}

double Channel(uint32_t color, int shift) { return static_cast<double>((color >> shift) & 0xFF); }

uint8_t* PixelAt(const RasterTarget& t, int px, int py) {
  return t.base + static_cast<ptrdiff_t>(py) * t.pitch +
         static_cast<ptrdiff_t>(px) * t.bytesPerPixel;
}

// The span of count pixels from (px, py), stepping (stepX, stepY) per pixel.
Span MakeSpan(const RasterJob& job, const Attributes& at, int px, int py, int count, double stepX,
              double stepY) {
  Span span;
  // A span of no pixels only carries values (its first pixel may lie off the target).
  span.dest = count > 0 ? PixelAt(job.target, px, py) : nullptr;
  span.count = count;
  const double x = px, y = py;
  if (job.setup.texels != nullptr) {
    const double w = job.setup.texWidth, h = job.setup.texHeight;
    span.u = Fixed(at.u.At(x, y) * w);
    span.v = Fixed(at.v.At(x, y) * h);
    span.du = Fixed((at.u.dx * stepX + at.u.dy * stepY) * w);
    span.dv = Fixed((at.v.dx * stepX + at.v.dy * stepY) * h);
  }
  span.gouraud = at.gouraud;
  span.color = at.color;
  if (at.gouraud) {
    auto start = [&](const Plane& p) { return Fixed(std::clamp(p.At(x, y), 0.0, 255.0)); };
    auto step = [&](const Plane& p) { return Fixed(p.dx * stepX + p.dy * stepY); };
    span.a = start(at.a);
    span.r = start(at.r);
    span.g = start(at.g);
    span.b = start(at.b);
    span.da = step(at.a);
    span.dr = step(at.r);
    span.dg = step(at.g);
    span.db = step(at.b);
  }
  return span;
}

void EmitSpan(const RasterJob& job, const Attributes& at, int px, int py, int count, double stepX,
              double stepY) {
  job.pipeline->DrawSpan(job.setup, MakeSpan(job, at, px, py, count, stepX, stepY));
}

int32_t Advanced(int32_t start, int32_t step, int pixels) {
  return static_cast<int32_t>(std::clamp<int64_t>(start + int64_t{step} * pixels, INT32_MIN, INT32_MAX));
}

// Moves a span's values `pixels` to the right, stepped as the pipeline
// steps them along a span; the caller sets where it lands.
void SkipPixels(Span& span, int pixels) {
  if (pixels <= 0) return;
  span.u = Advanced(span.u, span.du, pixels);
  span.v = Advanced(span.v, span.dv, pixels);
  if (span.gouraud) {
    span.a = Advanced(span.a, span.da, pixels);
    span.r = Advanced(span.r, span.dr, pixels);
    span.g = Advanced(span.g, span.dg, pixels);
    span.b = Advanced(span.b, span.db, pixels);
  }
}

// The row's pixels [lo, hi] of a primitive, cut to the target's columns. The
// span's values start at the primitive's own first pixel of the row and are
// stepped to the cut, so a pixel gets the same values wherever the target
// (a viewport narrowed to a clip) cuts the row.
void EmitCutSpan(const RasterJob& job, const Attributes& at, int64_t lo, int64_t hi, int row) {
  const RasterTarget& t = job.target;
  const int64_t from = std::max<int64_t>(lo, t.left), to = std::min<int64_t>(hi, t.right - 1);
  if (from > to) return;
  Span span = MakeSpan(job, at, static_cast<int>(from), row, static_cast<int>(to - from + 1), 1.0, 0.0);
  if (from != lo) {
    // The values at the row's own first pixel, stepped to the cut.
    const Span own = MakeSpan(job, at, static_cast<int>(lo), row, 0, 1.0, 0.0);
    Span stepped = own;
    SkipPixels(stepped, static_cast<int>(from - lo));
    stepped.dest = span.dest;
    stepped.count = span.count;
    span = stepped;
  }
  job.pipeline->DrawSpan(job.setup, span);
}

}  // namespace

void RasterizeTriangle(const RasterJob& job, const Vertex& va, const Vertex& vb, const Vertex& vc) {
  int64_t xs[3], ys[3];
  const Vertex* v[3] = {&va, &vb, &vc};
  for (int i = 0; i < 3; ++i)
    if (!Snap(v[i]->x, xs[i]) || !Snap(v[i]->y, ys[i])) return;
  int64_t area = (xs[1] - xs[0]) * (ys[2] - ys[0]) - (ys[1] - ys[0]) * (xs[2] - xs[0]);
  if (area == 0) return;
  // Positive area is clockwise on the screen (y grows downwards).
  if ((job.cull == kCullCw && area > 0) || (job.cull == kCullCcw && area < 0)) return;
  if (area < 0) {
    std::swap(xs[1], xs[2]);
    std::swap(ys[1], ys[2]);
    std::swap(v[1], v[2]);
    area = -area;
  }

  struct Edge {
    int64_t a, b0, bias;  // E(X, Y) = a X + (dx (Y - Py) + dy Px), inside when >= bias
    int64_t dx, py;
  };
  Edge edges[3];
  for (int i = 0; i < 3; ++i) {
    const int j = (i + 1) % 3;
    const int64_t dx = xs[j] - xs[i], dy = ys[j] - ys[i];
    Edge& e = edges[i];
    e.a = -dy;
    e.dx = dx;
    e.py = ys[i];
    e.b0 = dy * xs[i];
    // Top edges (horizontal, inside below) and left edges keep their pixels.
    e.bias = (dy < 0 || (dy == 0 && dx > 0)) ? 0 : 1;
  }

  const RasterTarget& t = job.target;
  const int64_t minY = std::min({ys[0], ys[1], ys[2]}), maxY = std::max({ys[0], ys[1], ys[2]});
  const int64_t minX = std::min({xs[0], xs[1], xs[2]}), maxX = std::max({xs[0], xs[1], xs[2]});
  const int rowFirst = static_cast<int>(std::max<int64_t>(CeilDiv(minY, kSub), t.top));
  const int rowLast = static_cast<int>(std::min<int64_t>(FloorDiv(maxY, kSub), t.bottom - 1));
  if (rowFirst > rowLast || std::max<int64_t>(CeilDiv(minX, kSub), t.left) >
                                std::min<int64_t>(FloorDiv(maxX, kSub), t.right - 1))
    return;
  // The rows' pixels as the edges give them; the target cuts them after.
  const int64_t colFirst = CeilDiv(minX, kSub), colLast = FloorDiv(maxX, kSub);

  Attributes at;
  double px[3], py[3];
  for (int i = 0; i < 3; ++i) {
    px[i] = static_cast<double>(xs[i]) / kSub;
    py[i] = static_cast<double>(ys[i]) / kSub;
  }
  uint32_t colors[3];
  for (int i = 0; i < 3; ++i) colors[i] = v[i]->diffuse | job.diffuseOr;
  at.color = colors[0];
  at.gouraud = colors[1] != colors[0] || colors[2] != colors[0];
  auto plane = [&](double fa, double fb, double fc) {
    return MakePlane(px[0], py[0], px[1], py[1], px[2], py[2], fa, fb, fc);
  };
  if (job.setup.texels != nullptr) {
    at.u = plane(v[0]->u, v[1]->u, v[2]->u);
    at.v = plane(v[0]->v, v[1]->v, v[2]->v);
  }
  if (at.gouraud) {
    at.a = plane(Channel(colors[0], 24), Channel(colors[1], 24), Channel(colors[2], 24));
    at.r = plane(Channel(colors[0], 16), Channel(colors[1], 16), Channel(colors[2], 16));
    at.g = plane(Channel(colors[0], 8), Channel(colors[1], 8), Channel(colors[2], 8));
    at.b = plane(Channel(colors[0], 0), Channel(colors[1], 0), Channel(colors[2], 0));
  }

  for (int row = rowFirst; row <= rowLast; ++row) {
    const int64_t y = static_cast<int64_t>(row) * kSub;
    int64_t lo = colFirst, hi = colLast;
    for (const Edge& e : edges) {
      const int64_t b = e.dx * (y - e.py) + e.b0;
      if (e.a > 0)
        lo = std::max(lo, CeilDiv(e.bias - b, e.a * kSub));
      else if (e.a < 0)
        hi = std::min(hi, FloorDiv(b - e.bias, -e.a * kSub));
      else if (b < e.bias)
        hi = lo - 1;
    }
    if (lo <= hi) EmitCutSpan(job, at, lo, hi, row);
  }
}

bool RasterizeRectangle(const RasterJob& job, const Vertex& v0, const Vertex& v1, const Vertex& v2,
                        const Vertex& v3) {
  if (job.cull != kCullNone) return false;
  int64_t x[4], y[4];
  const Vertex* v[4] = {&v0, &v1, &v2, &v3};
  for (int i = 0; i < 4; ++i)
    if (!Snap(v[i]->x, x[i]) || !Snap(v[i]->y, y[i])) return false;
  // Corners left or right in pairs, u following x and v following y alone, one colour.
  if (x[0] != x[1] || x[2] != x[3] || y[0] != y[2] || y[1] != y[3] || x[0] == x[2] ||
      y[0] == y[1] || v0.u != v1.u || v2.u != v3.u || v0.v != v2.v || v1.v != v3.v ||
      v0.diffuse != v1.diffuse || v0.diffuse != v2.diffuse || v0.diffuse != v3.diffuse)
    return false;
  const RasterTarget& t = job.target;
  const int64_t left = std::min(x[0], x[2]), right = std::max(x[0], x[2]);
  const int64_t top = std::min(y[0], y[1]), bottom = std::max(y[0], y[1]);
  // Pixel centres from the left and top edges (kept) up to the right and bottom ones (not).
  const int64_t ownFirst = CeilDiv(left, kSub);
  const int colFirst = static_cast<int>(std::max<int64_t>(ownFirst, t.left));
  const int colLast = static_cast<int>(std::min<int64_t>(CeilDiv(right, kSub) - 1, t.right - 1));
  const int rowFirst = static_cast<int>(std::max<int64_t>(CeilDiv(top, kSub), t.top));
  const int rowLast = static_cast<int>(std::min<int64_t>(CeilDiv(bottom, kSub) - 1, t.bottom - 1));
  if (colFirst > colLast || rowFirst > rowLast) return true;
  Attributes at;
  at.color = v0.diffuse | job.diffuseOr;
  if (job.setup.texels != nullptr) {
    const double px[3] = {static_cast<double>(x[0]) / kSub, static_cast<double>(x[1]) / kSub,
                          static_cast<double>(x[2]) / kSub};
    const double py[3] = {static_cast<double>(y[0]) / kSub, static_cast<double>(y[1]) / kSub,
                          static_cast<double>(y[2]) / kSub};
    at.u = MakePlane(px[0], py[0], px[1], py[1], px[2], py[2], v0.u, v1.u, v2.u);
    at.v = MakePlane(px[0], py[0], px[1], py[1], px[2], py[2], v0.v, v1.v, v2.v);
  }
  // Only the row and v change from row to row: u does not depend on y (its
  // plane's dy is 0, the left corners sharing x and u) and the steps are those
  // along a row.
  // The span starts at the rectangle's own left column and is stepped to
  // the target's cut, as a triangle's rows are.
  Span span = MakeSpan(job, at, colFirst, rowFirst, colLast - colFirst + 1, 1.0, 0.0);
  if (colFirst != ownFirst) {
    Span own = MakeSpan(job, at, static_cast<int>(ownFirst), rowFirst, 0, 1.0, 0.0);
    SkipPixels(own, static_cast<int>(colFirst - ownFirst));
    own.dest = span.dest;
    own.count = span.count;
    span = own;
  }
  const double column = colFirst, h = job.setup.texHeight;
  for (int row = rowFirst; row <= rowLast; ++row) {
    span.dest = PixelAt(t, colFirst, row);
    if (job.setup.texels != nullptr) span.v = Fixed(at.v.At(column, row) * h);
    job.pipeline->DrawSpan(job.setup, span);
  }
  return true;
}

void RasterizeLine(const RasterJob& job, const Vertex& a, const Vertex& b) {
  if (!std::isfinite(a.x) || !std::isfinite(a.y) || !std::isfinite(b.x) || !std::isfinite(b.y))
    return;
  const double ax = a.x, ay = a.y, bx = b.x, by = b.y;
  if (std::fabs(ax) > kMaxCoordinate || std::fabs(ay) > kMaxCoordinate ||
      std::fabs(bx) > kMaxCoordinate || std::fabs(by) > kMaxCoordinate)
    return;
  const double dx = bx - ax, dy = by - ay;
  if (dx == 0 && dy == 0) return;
  const bool xMajor = std::fabs(dx) >= std::fabs(dy);
  const double major0 = xMajor ? ax : ay, major1 = xMajor ? bx : by;
  const double minor0 = xMajor ? ay : ax;
  const double slope = xMajor ? dy / dx : dx / dy;
  const double span = xMajor ? dx : dy;
  int64_t first = static_cast<int64_t>(std::floor(major0 + 0.5));
  int64_t end = static_cast<int64_t>(std::floor(major1 + 0.5));
  const int dir = end >= first ? 1 : -1;
  if (first == end) return;

  const RasterTarget& t = job.target;
  const uint32_t c0 = a.diffuse | job.diffuseOr, c1 = b.diffuse | job.diffuseOr;
  Attributes at;
  at.color = c0;
  at.gouraud = c0 != c1;
  // Attributes as planes in the major coordinate only.
  auto linePlane = [&](double f0, double f1) {
    Plane p;
    p.at0 = f0;
    const double d = (f1 - f0) / span;
    p.x0 = ax;
    p.y0 = ay;
    if (xMajor)
      p.dx = d;
    else
      p.dy = d;
    return p;
  };
  if (job.setup.texels != nullptr) {
    at.u = linePlane(a.u, b.u);
    at.v = linePlane(a.v, b.v);
  }
  if (at.gouraud) {
    at.a = linePlane(Channel(c0, 24), Channel(c1, 24));
    at.r = linePlane(Channel(c0, 16), Channel(c1, 16));
    at.g = linePlane(Channel(c0, 8), Channel(c1, 8));
    at.b = linePlane(Channel(c0, 0), Channel(c1, 0));
  }

  // The pixels of the major range that can land inside the target.
  const int64_t majorLo = xMajor ? t.left : t.top, majorHi = (xMajor ? t.right : t.bottom) - 1;
  int64_t last = end - dir;
  if (dir > 0) {
    first = std::max(first, majorLo);
    last = std::min(last, majorHi);
    if (first > last) return;
  } else {
    first = std::min(first, majorHi);
    last = std::max(last, majorLo);
    if (first < last) return;
  }
  const int64_t minorLo = xMajor ? t.top : t.left, minorHi = (xMajor ? t.bottom : t.right) - 1;
  auto minorAt = [&](int64_t m) {
    return static_cast<int64_t>(
        std::floor(minor0 + (static_cast<double>(m) - major0) * slope + 0.5));
  };
  // x-major lines give runs along a row, drawn left to right; y-major lines one pixel a row.
  int64_t runStart = first, runMinor = minorAt(first);
  for (int64_t m = first;; m += dir) {
    const bool done = m == last;
    const int64_t next = done ? 0 : m + dir;
    const int64_t nextMinor = done ? 0 : minorAt(next);
    if (done || !xMajor || nextMinor != runMinor) {
      if (runMinor >= minorLo && runMinor <= minorHi) {
        if (xMajor) {
          const int64_t left = std::min(runStart, m), count = std::abs(m - runStart) + 1;
          EmitSpan(job, at, static_cast<int>(left), static_cast<int>(runMinor),
                   static_cast<int>(count), 1.0, 0.0);
        } else {
          EmitSpan(job, at, static_cast<int>(runMinor), static_cast<int>(m), 1, 1.0, 0.0);
        }
      }
      runStart = next;
      runMinor = nextMinor;
    }
    if (done) break;
  }
}

void RasterizePoint(const RasterJob& job, const Vertex& a) {
  if (!std::isfinite(a.x) || !std::isfinite(a.y)) return;
  const double x = std::floor(static_cast<double>(a.x) + 0.5);
  const double y = std::floor(static_cast<double>(a.y) + 0.5);
  const RasterTarget& t = job.target;
  if (x < t.left || x >= t.right || y < t.top || y >= t.bottom) return;
  Attributes at;
  at.color = a.diffuse | job.diffuseOr;
  at.u.at0 = a.u;
  at.u.x0 = x;
  at.u.y0 = y;
  at.v.at0 = a.v;
  at.v.x0 = x;
  at.v.y0 = y;
  EmitSpan(job, at, static_cast<int>(x), static_cast<int>(y), 1, 1.0, 0.0);
}

}  // namespace platform::d3d
