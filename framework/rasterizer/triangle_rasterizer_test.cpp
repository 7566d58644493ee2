#include "framework/rasterizer/triangle_rasterizer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <random>
#include <set>
#include <utility>
#include <vector>

#include "framework/graphics/memory_image.h"
#include "framework/graphics/rasterize_triangles.h"
#include "framework/rasterizer/triangle_routines.h"

namespace Quib {
namespace {

constexpr uint32_t kGuard = 0x5A5A5A5A;

// A 32-bit destination with a guard frame of kFrame pixels round the part the
// rasterizer may draw into.
struct Target {
  static constexpr int kFrame = 3;
  int width, height, stride;
  std::vector<uint32_t> pixels;

  Target(int w, int h, uint32_t fill = 0)
      : width(w),
        height(h),
        stride(w + 2 * kFrame),
        pixels(static_cast<size_t>(stride) * (h + 2 * kFrame), kGuard) {
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) At(x, y) = fill;
  }
  uint32_t& At(int x, int y) { return pixels[(y + kFrame) * stride + x + kFrame]; }
  void* Bits() { return &At(0, 0); }
  int Pitch() const { return stride * 4; }
  bool FrameIntact() const {
    for (int y = 0; y < height + 2 * kFrame; ++y) {
      for (int x = 0; x < stride; ++x) {
        const bool inside = x >= kFrame && x < kFrame + width && y >= kFrame && y < kFrame + height;
        if (!inside && pixels[y * stride + x] != kGuard) return false;
      }
    }
    return true;
  }
};

TexVertex V(float x, float y, float u = 0, float v = 0, uint32_t color = 0xFFFFFFFF) {
  TexVertex t;
  t.x = x;
  t.y = y;
  t.u = u;
  t.v = v;
  t.color = color;
  return t;
}

class TriangleRasterizer : public ::testing::Test {
 protected:
  void SetUp() override { InitTriangleRoutines(); }

  static void Draw(Target& target, const std::vector<TexVertex>& vertices, MemoryImage* texture,
                   const Rect& clip, const Color& color = Color::White(), bool bilinear = false,
                   bool shaded = false, int format = kPixelFormat888) {
    RasterizeTriangles(vertices.data(), static_cast<int>(vertices.size()), texture, color, 0, clip,
                       target.Bits(), target.Pitch(), format, bilinear, shaded);
  }
};

TEST_F(TriangleRasterizer, TexturedQuadWritesEachPixelItsOwnTexel) {
  std::vector<uint32_t> texels(20 * 10);
  for (int i = 0; i < 200; ++i) texels[i] = 0xFF000000u | static_cast<uint32_t>(i * 0x10305);
  MemoryImage texture(nullptr);
  texture.SetBits(texels.data(), 20, 10);

  Target target(100, 80, 0x00C0C0C0);
  Draw(target,
       {V(39.5f, 44.5f, 0, 0), V(59.5f, 44.5f, 1, 0), V(39.5f, 54.5f, 0, 1), V(59.5f, 54.5f, 1, 1)},
       &texture, Rect(0, 0, 100, 80));
  EXPECT_TRUE(target.FrameIntact());
  for (int y = 0; y < 80; ++y) {
    for (int x = 0; x < 100; ++x) {
      const bool inQuad = x >= 40 && x <= 59 && y >= 45 && y <= 54;
      const uint32_t want = inQuad ? texels[(y - 45) * 20 + (x - 40)] : 0x00C0C0C0u;
      ASSERT_EQ(target.At(x, y), want) << x << "," << y;
    }
  }
}

TEST_F(TriangleRasterizer, StripTakesEveryRunOfThreeVertices) {
  MemoryImage texture(nullptr);
  const uint32_t white = 0xFFFFFFFF;
  texture.SetBits(&white, 1, 1);
  const std::vector<TexVertex> strip = {V(0, 0), V(10, 0), V(0, 10), V(10, 10), V(0, 20)};
  const struct {
    int count;
    int written;
  } cases[] = {{0, 0}, {1, 0}, {2, 0}, {3, 55}, {4, 100}, {5, 155}};
  for (const auto& c : cases) {
    Target target(12, 22);
    RasterizeTriangles(strip.data(), c.count, &texture, Color::White(), 0, Rect(0, 0, 12, 22),
                       target.Bits(), target.Pitch(), kPixelFormat888, false, false);
    int written = 0;
    for (int y = 0; y < 22; ++y)
      for (int x = 0; x < 12; ++x) written += target.At(x, y) != 0;
    EXPECT_EQ(written, c.written) << c.count << " vertices";
  }
}

TEST_F(TriangleRasterizer, ClipKeepsTheLastColumnAndRowUnpainted) {
  MemoryImage texture(nullptr);
  const uint32_t white = 0xFFFFFFFF;
  texture.SetBits(&white, 1, 1);
  Target target(20, 20);
  Draw(target, {V(-5, -5), V(40, -5), V(-5, 40), V(40, 40)}, &texture, Rect(2, 3, 10, 8));
  EXPECT_TRUE(target.FrameIntact());
  for (int y = 0; y < 20; ++y) {
    for (int x = 0; x < 20; ++x) {
      const bool painted = x >= 2 && x <= 10 && y >= 3 && y <= 9;
      EXPECT_EQ(target.At(x, y), painted ? 0xFFFFFFFFu : 0u) << x << "," << y;
    }
  }
}

TEST_F(TriangleRasterizer, ClippedFanTrianglesShareTheirVertexColours) {
  Target target(30, 30);
  const uint32_t colour = 0xFF4080C0;
  // One triangle cut on three sides into a polygon drawn as a fan, tinted.
  Draw(target, {V(-20, 5, 0, 0, colour), V(60, -10, 0, 0, colour), V(10, 60, 0, 0, colour)},
       nullptr, Rect(0, 0, 30, 30), Color(255, 255, 255, 200), false, true);
  const uint32_t first = target.At(15, 15);
  EXPECT_NE(first, 0u);
  for (int y = 0; y < 29; ++y)
    for (int x = 0; x < 29; ++x)
      if (target.At(x, y) != 0) {
        EXPECT_EQ(target.At(x, y), first) << x << "," << y;
      }
}

TEST_F(TriangleRasterizer, BilinearAlwaysBlends) {
  // The flags claim an opaque texture; its right half is clear. Only a blending
  // routine leaves the clear part's pixels alone.
  std::vector<uint32_t> texels(8 * 8, 0xFFFFFFFF);
  for (int y = 0; y < 8; ++y)
    for (int x = 4; x < 8; ++x) texels[y * 8 + x] = 0x00000000;
  MemoryImage texture(nullptr);
  texture.SetBits(texels.data(), 8, 8);
  texture.SetForcedAlphaFlags(false, false);
  Target target(16, 16, 0x00808080);
  Draw(target, {V(0, 0, 0, 0), V(16, 0, 1, 0), V(0, 16, 0, 1), V(16, 16, 1, 1)}, &texture,
       Rect(0, 0, 16, 16), Color::White(), true);
  EXPECT_EQ(target.At(14, 8), 0x00808080u);
  EXPECT_EQ(target.At(2, 8) >> 24, 0xFFu);
}

TEST_F(TriangleRasterizer, DrawModeHasNoEffect) {
  MemoryImage texture(nullptr);
  const uint32_t half = 0x80FF8040;
  texture.SetBits(&half, 1, 1);
  Target normal(10, 10, 0x00204060), additive(10, 10, 0x00204060);
  const std::vector<TexVertex> tri = {V(0, 0), V(10, 0), V(0, 10)};
  RasterizeTriangles(tri.data(), 3, &texture, Color::White(), 0, Rect(0, 0, 10, 10), normal.Bits(),
                     normal.Pitch(), kPixelFormat888, false, false);
  RasterizeTriangles(tri.data(), 3, &texture, Color::White(), 1, Rect(0, 0, 10, 10),
                     additive.Bits(), additive.Pitch(), kPixelFormat888, false, false);
  EXPECT_EQ(normal.pixels, additive.pixels);
}

TEST_F(TriangleRasterizer, AnyColourButOpaqueWhiteTints) {
  MemoryImage texture(nullptr);
  const uint32_t white = 0xFFFFFFFF;
  texture.SetBits(&white, 1, 1);
  const struct {
    Color color;
    uint32_t expected;
  } cases[] = {{Color(255, 255, 255, 255), 0xFFFFFFFF},
               {Color(255, 255, 255, 254), 0xFFFEFEFE},
               {Color(255, 128, 255, 255), 0xFFFE7FFE}};
  for (const auto& c : cases) {
    Target target(10, 10);
    Draw(target, {V(0, 0), V(10, 0), V(0, 10)}, &texture, Rect(0, 0, 10, 10), c.color);
    EXPECT_EQ(target.At(1, 1), c.expected) << std::hex << c.expected;
  }
}

// Texture coordinates convert by saturation: NaN is 0, anything beyond the
// 16.16 range the nearest end of it (which lies outside the texture).
TEST_F(TriangleRasterizer, TextureCoordinatesSaturate) {
  MemoryImage texture(nullptr);
  const uint32_t texels[2] = {0xFFFF0000, 0xFF00FF00};
  texture.SetBits(texels, 2, 1);
  const float inf = std::numeric_limits<float>::infinity();
  const struct {
    float u;
    uint32_t expected;
  } cases[] = {{std::numeric_limits<float>::quiet_NaN(), 0xFFFF0000},
               {0.75f, 0xFF00FF00},
               {inf, 0xFF000000},
               {-inf, 0xFF000000},
               {1e9f, 0xFF000000},
               {-1e9f, 0xFF000000}};
  for (const auto& c : cases) {
    Target target(10, 10);
    Draw(target, {V(0, 0, c.u, 0), V(10, 0, c.u, 0), V(0, 10, c.u, 0)}, &texture,
         Rect(0, 0, 10, 10));
    EXPECT_EQ(target.At(1, 1), c.expected) << c.u;
  }
}

// Unusable input draws nothing: no positive pitch, no destination, a NaN.
TEST_F(TriangleRasterizer, UnusableInputDrawsNothing) {
  MemoryImage texture(nullptr);
  const uint32_t white = 0xFFFFFFFF;
  texture.SetBits(&white, 1, 1);
  const std::vector<TexVertex> tri = {V(0, 0), V(10, 0), V(0, 10)};
  Target target(10, 10);
  const std::vector<uint32_t> before = target.pixels;
  for (int pitch : {0, -target.Pitch()}) {
    RasterizeTriangles(tri.data(), 3, &texture, Color::White(), 0, Rect(0, 0, 10, 10),
                       target.Bits(), pitch, kPixelFormat888, false, false);
  }
  RasterizeTriangles(tri.data(), 3, &texture, Color::White(), 0, Rect(0, 0, 10, 10), nullptr,
                     target.Pitch(), kPixelFormat888, false, false);
  RasterizeTriangles(tri.data(), 3, &texture, Color::White(), 0, Rect(0, 0, 10, 10), target.Bits(),
                     target.Pitch(), 0x1234, false, false);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  Draw(target, {V(nan, 0), V(10, 0), V(0, 10)}, &texture, Rect(0, 0, 10, 10));
  Draw(target, {V(0, 0), V(10, nan), V(0, 10)}, &texture, Rect(0, 0, 10, 10));
  EXPECT_EQ(target.pixels, before);
  // The NaN triangle of a strip is dropped, its neighbour still drawn.
  Draw(target, {V(nan, nan), V(0, 0), V(10, 0), V(0, 10)}, &texture, Rect(0, 0, 10, 10));
  EXPECT_EQ(target.At(1, 1), 0xFFFFFFFFu);
}

// Meshes of triangles sharing their edges, partly outside the clip, drawn with
// a half-transparent white over black: a pixel painted twice would show as a
// brighter grey, a pixel inside the mesh left out as black. Vertices lie 0 to
// 40/65536 px right of and below whole pixels, where a stepped edge can end a
// hair past the outermost vertex of its triangle. At the pixel a vertex lies
// on, the edges that meet there, each stepped from its own end, land a few
// 1/65536 apart: that pixel must be painted but may be painted twice (or, on
// the clip's first column or row, missed).
TEST_F(TriangleRasterizer, SharedEdgeMeshesPaintEachPixelOnce) {
  MemoryImage texture(nullptr);
  const uint32_t half = 0x80FFFFFF;
  texture.SetBits(&half, 1, 1);
  std::mt19937 random(99);
  auto real = [&](float lo, float hi) {
    return std::uniform_real_distribution<float>(lo, hi)(random);
  };
  auto justPast = [&](float v) {
    return std::floor(v) +
           static_cast<float>(std::uniform_int_distribution<int>(0, 40)(random)) / 65536;
  };
  const Rect clip(5, 4, 50, 40);
  int holes = 0;
  for (int mesh = 0; mesh < 400; ++mesh) {
    Target target(60, 50);
    std::vector<TexVertex> triangles;
    // Pixels whose centre lies surely inside the mesh.
    std::function<bool(int, int)> inside;
    if (mesh % 2 == 0) {
      // A jittered grid (too little jitter to fold a cell), offset so that part of it lies outside
      // the clip.
      const float ox = real(-20, 20), oy = real(-20, 20);
      const float cell = real(3, 11);
      constexpr int kN = 8;
      TexVertex grid[kN + 1][kN + 1];
      for (int j = 0; j <= kN; ++j)
        for (int i = 0; i <= kN; ++i)
          grid[j][i] = V(justPast(ox + i * cell + real(-0.2f, 0.2f) * cell),
                         justPast(oy + j * cell + real(-0.2f, 0.2f) * cell));
      for (int j = 0; j < kN; ++j) {
        for (int i = 0; i < kN; ++i) {
          triangles.insert(triangles.end(), {grid[j][i], grid[j][i + 1], grid[j + 1][i]});
          triangles.insert(triangles.end(), {grid[j][i + 1], grid[j + 1][i + 1], grid[j + 1][i]});
        }
      }
      const float lo = 0.2f * cell + 1, hi = kN * cell - 0.2f * cell - 1;
      inside = [=](int x, int y) {
        return x > ox + lo && x < ox + hi && y > oy + lo && y < oy + hi;
      };
    } else {
      // A fan round a centre near the clip, rays reaching outside it; every
      // fourth mesh centred on (32, 32) plus (1, 5)/65536.
      const TexVertex centre = mesh % 4 == 1 ? V(32 + 1.0f / 65536, 32 + 5.0f / 65536)
                                             : V(justPast(real(0, 60)), justPast(real(0, 50)));
      constexpr int kRays = 13;
      std::vector<TexVertex> ring;
      for (int k = 0; k < kRays; ++k) {
        const float angle = 6.2831853f * (k + real(0, 0.6f)) / kRays;
        const float radius = real(5, 60);
        ring.push_back(V(centre.x + radius * std::cos(angle), centre.y + radius * std::sin(angle)));
      }
      for (int k = 0; k < kRays; ++k)
        triangles.insert(triangles.end(), {centre, ring[k], ring[(k + 1) % kRays]});
      // Neighbouring rays are at most 1.6 / 13 turns apart and at least 5 px
      // long, so the fan covers a disc of radius 4.6 round its centre.
      inside = [=](int x, int y) { return std::hypot(x - centre.x, y - centre.y) < 3.5f; };
    }
    for (size_t t = 0; t + 3 <= triangles.size(); t += 3) {
      RasterizeTriangles(&triangles[t], 3, &texture, Color::White(), 0, clip, target.Bits(),
                         target.Pitch(), kPixelFormat888, false, false);
    }
    ASSERT_TRUE(target.FrameIntact());
    std::set<std::pair<int, int>> vertexPixels;
    for (const TexVertex& v : triangles)
      vertexPixels.insert({static_cast<int>(std::floor(v.x)), static_cast<int>(std::floor(v.y))});
    int written = 0;
    for (int y = 0; y < target.height; ++y) {
      for (int x = 0; x < target.width; ++x) {
        const uint32_t p = target.At(x, y);
        const bool inClip =
            x >= clip.x && x < clip.x + clip.width && y >= clip.y && y < clip.y + clip.height;
        const bool atVertex = vertexPixels.count({x, y}) != 0;
        if (!inClip) {
          ASSERT_EQ(p, 0u) << "mesh " << mesh << " wrote outside the clip at " << x << "," << y;
        } else if (p != 0) {
          ++written;
          if (!atVertex) {
            ASSERT_EQ(p, 0xFF7F7F7Fu) << "mesh " << mesh << " at " << x << "," << y;
          }
        } else if (inside(x, y) && x < clip.x + clip.width - 1 && y < clip.y + clip.height - 1 &&
                   !(atVertex && (x == clip.x || y == clip.y))) {
          // The clip's last column and row stay unpainted.
          ++holes;
          ADD_FAILURE() << "mesh " << mesh << " left " << x << "," << y << " unpainted";
        }
      }
    }
    EXPECT_GT(written, 0) << mesh;
  }
  EXPECT_EQ(holes, 0);
}

// Slivers crossing row 20 by a hair have x slopes too steep for the walk's
// 32.32 products; unchecked, their one row lands at columns -17 and 36, outside
// the triangles and, for the first, outside the destination.
TEST_F(TriangleRasterizer, SliversPaintOnlyTheirOwnRow) {
  MemoryImage texture(nullptr);
  const uint32_t white = 0xFFFFFFFF;
  texture.SetBits(&white, 1, 1);
  const struct {
    float topAbove;  // in 1/65536 pixel
    float topX, middleX;
  } cases[] = {{67, 14, 15}, {14, 42, 45}};
  for (const auto& c : cases) {
    Target target(64, 40);
    const float unit = 1.0f / 65536;
    Draw(target, {V(c.topX, 20 - c.topAbove * unit), V(50, 20 + unit), V(c.middleX, 20 - unit)},
         &texture, Rect(0, 0, 64, 40));
    ASSERT_TRUE(target.FrameIntact());
    for (int y = 0; y < 40; ++y) {
      for (int x = 0; x < 64; ++x) {
        if (target.At(x, y) != 0) {
          EXPECT_EQ(y, 20) << c.topAbove;
          EXPECT_GE(x, c.topX) << c.topAbove;
          EXPECT_LE(x, 50) << c.topAbove;  // the right vertex lies on column 50
        }
      }
    }
  }
}

// Random triangles round a 30x25 clip at (6, 5): coordinates of +-1e9, +-inf,
// NaN and 3e38 mixed in, and slivers crossing a whole-number row by under 0.05 px.
class Hostile {
 public:
  explicit Hostile(unsigned seed) : random_(seed) {}
  int Pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(random_); }
  float Real(float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(random_); }

  std::vector<TexVertex> Triangle(bool sliver) {
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float specials[] = {1e9f, -1e9f, inf, -inf, nan, 3e38f, -3e38f, 0.0f, 20.0f, 39.99f};
    std::vector<TexVertex> tri(3);
    for (TexVertex& v : tri) {
      v = V(Real(-10, 50), Real(-10, 45), Real(-2, 3), Real(-2, 3), 0x80FFFFFF);
      if (Pick(3) == 0) v.x = specials[Pick(10)];
      if (Pick(3) == 0) v.y = specials[Pick(10)];
      if (Pick(4) == 0) v.u = specials[Pick(10)];
      if (Pick(4) == 0) v.v = specials[Pick(10)];
    }
    if (sliver) {
      // Two vertices on either side of a whole-number row, within 0.05 px of it.
      const float row = std::floor(Real(0, 40));
      tri[0].y = row - Real(1.0f / 65536, 0.05f);
      tri[1].y = row + Real(1.0f / 65536, 0.05f);
      tri[2].y = row + Real(-0.05f, 0.05f);
      tri[0].x = Real(-1e6f, 1e6f);
    }
    return tri;
  }

 private:
  std::mt19937 random_;
};

// Slivers, enormous and non-finite coordinates: whatever is drawn stays inside
// the clip rectangle (the sanitizer build also watches every access).
TEST_F(TriangleRasterizer, HostileGeometryStaysInsideTheClip) {
  MemoryImage texture(nullptr);
  std::vector<uint32_t> texels(16, 0xC0FFFFFF);
  texture.SetBits(texels.data(), 4, 4);
  Hostile hostile(7);
  auto pick = [&](int n) { return hostile.Pick(n); };
  // Clips one pixel wide or high put both boundaries of a pair on one line,
  // where rounded cut vertices fall on either side of it.
  for (const Rect& clip :
       {Rect(6, 5, 30, 25), Rect(20, 5, 1, 25), Rect(6, 17, 30, 1), Rect(20, 17, 1, 1)}) {
    Target target(44, 38);
    for (int round = 0; round < 2000; ++round) {
      const std::vector<TexVertex> tri = hostile.Triangle(round % 3 == 0);
      const int format = round % 2 == 0 ? kPixelFormat888 : kPixelFormat8888;
      Draw(target, tri, pick(2) ? &texture : nullptr, clip, Color(255, 255, 255, 128 + pick(128)),
           pick(2) == 0, pick(2) == 0, format);
    }
    ASSERT_TRUE(target.FrameIntact());
    for (int y = 0; y < target.height; ++y) {
      for (int x = 0; x < target.width; ++x) {
        const bool inClip =
            x >= clip.x && x < clip.x + clip.width && y >= clip.y && y < clip.y + clip.height;
        if (!inClip) {
          ASSERT_EQ(target.At(x, y), 0u)
              << clip.width << "x" << clip.height << " at " << x << "," << y;
        }
      }
    }
  }
}

// A 16-bit destination of width x height pixels, rows pitch bytes apart (an odd
// pitch loses its last byte), with guard pixels round it and in the row padding.
struct Target16 {
  static constexpr uint16_t kGuard16 = 0x5A5A;
  static constexpr int kFrameRows = 2;
  int width, height, pitch, rowPixels;
  std::vector<uint16_t> pixels;

  Target16(int w, int h, int pitchBytes, uint16_t fill)
      : width(w),
        height(h),
        pitch(pitchBytes),
        rowPixels(pitchBytes / 2),
        pixels(static_cast<size_t>(rowPixels) * (h + 2 * kFrameRows), kGuard16) {
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) At(x, y) = fill;
  }
  uint16_t& At(int x, int y) { return pixels[(y + kFrameRows) * rowPixels + x]; }
  void* Bits() { return &At(0, 0); }
  bool GuardsIntact() const {
    for (size_t i = 0; i < pixels.size(); ++i) {
      const int row = static_cast<int>(i) / rowPixels - kFrameRows;
      const int column = static_cast<int>(i) % rowPixels;
      const bool inside = row >= 0 && row < height && column < width;
      if (!inside && pixels[i] != kGuard16) return false;
    }
    return true;
  }
};

// One opaque, untinted, nearest-sampled scene drawn into 0x888, 0x565 and 0x555
// agrees at every pixel: the 16-bit pixels are the packed 32-bit ones. Over a
// 5-5-5 destination filled with 0xFFFF, bit 15 is clear exactly where the 32-bit
// scene wrote a pixel (top byte 0xFF over a destination of 0).
TEST_F(TriangleRasterizer, OpaqueSceneAgreesAcrossFormats) {
  std::mt19937 random(99);
  auto real = [&](float lo, float hi) {
    return std::uniform_real_distribution<float>(lo, hi)(random);
  };
  std::vector<uint32_t> texels(13 * 7);
  for (uint32_t& t : texels) t = 0xFF000000u | (random() & 0xFFFFFFu);
  MemoryImage texture(nullptr);
  texture.SetBits(texels.data(), 13, 7);

  constexpr int kW = 61, kH = 47;
  Target wide(kW, kH, 0);
  Target16 rgb565(kW, kH, kW * 2 + 9, 0xFFFF);  // odd pitch with padding
  Target16 rgb555(kW, kH, kW * 2 + 6, 0xFFFF);
  const Rect clip(2, 3, kW - 5, kH - 4);
  for (int strip = 0; strip < 40; ++strip) {
    std::vector<TexVertex> vertices;
    const int count = 3 + static_cast<int>(random() % 4);
    for (int i = 0; i < count; ++i) {
      vertices.push_back(
          V(real(-8, kW + 8), real(-8, kH + 8), real(-0.2f, 1.2f), real(-0.2f, 1.2f)));
    }
    Draw(wide, vertices, &texture, clip);
    RasterizeTriangles(vertices.data(), count, &texture, Color::White(), 0, clip, rgb565.Bits(),
                       rgb565.pitch, kPixelFormat565, false, false);
    RasterizeTriangles(vertices.data(), count, &texture, Color::White(), 0, clip, rgb555.Bits(),
                       rgb555.pitch, kPixelFormat555, false, false);
  }
  ASSERT_TRUE(wide.FrameIntact());
  ASSERT_TRUE(rgb565.GuardsIntact());
  ASSERT_TRUE(rgb555.GuardsIntact());
  int written = 0;
  for (int y = 0; y < kH; ++y) {
    for (int x = 0; x < kW; ++x) {
      const uint32_t p = wide.At(x, y);
      const bool wasWritten = (p >> 24) == 0xFF;
      written += wasWritten;
      ASSERT_TRUE(wasWritten || p == 0) << x << "," << y;
      const uint32_t want565 = ((p >> 8) & 0xF800) | ((p >> 5) & 0x7E0) | ((p >> 3) & 0x1F);
      const uint32_t want555 = ((p >> 9) & 0x7C00) | ((p >> 6) & 0x3E0) | ((p >> 3) & 0x1F);
      ASSERT_EQ(rgb565.At(x, y), wasWritten ? want565 : 0xFFFFu) << x << "," << y;
      ASSERT_EQ(rgb555.At(x, y), wasWritten ? want555 : 0xFFFFu) << x << "," << y;
      ASSERT_EQ((rgb555.At(x, y) & 0x8000) == 0, wasWritten) << x << "," << y;
    }
  }
  EXPECT_GT(written, kW * kH / 3) << "the scene covers a good part of the target";
}

// The hostile geometry of the 32-bit test stays inside the clip rectangle of
// 16-bit destinations too, through every 16-bit routine.
TEST_F(TriangleRasterizer, HostileGeometryStaysInsideA16BitClip) {
  MemoryImage texture(nullptr);
  std::vector<uint32_t> texels(16, 0xC0FFFFFF);
  texture.SetBits(texels.data(), 4, 4);
  Hostile hostile(11);
  auto pick = [&](int n) { return hostile.Pick(n); };
  const Rect clip(6, 5, 30, 25);
  for (int32_t format : {kPixelFormat565, kPixelFormat555}) {
    Target16 target(44, 38, 44 * 2 + 5, 0);
    for (int round = 0; round < 2000; ++round) {
      const std::vector<TexVertex> tri = hostile.Triangle(round % 3 == 0);
      RasterizeTriangles(tri.data(), 3, pick(2) ? &texture : nullptr,
                         Color(255, 255, 255, 128 + pick(128)), 0, clip, target.Bits(),
                         target.pitch, format, pick(2) == 0, pick(2) == 0);
    }
    ASSERT_TRUE(target.GuardsIntact());
    for (int y = 0; y < target.height; ++y) {
      for (int x = 0; x < target.width; ++x) {
        const bool inClip =
            x >= clip.x && x < clip.x + clip.width && y >= clip.y && y < clip.y + clip.height;
        if (!inClip) {
          ASSERT_EQ(target.At(x, y), 0u) << x << "," << y;
        }
      }
    }
  }
}

}  // namespace
}  // namespace Quib
