// Random drawing, directly and through a drawing context: random clips,
// positions, angles, source rectangles (some leaving their image) and sizes
// down to 1 x 1. Meant to run under AddressSanitizer and UBSan; here it checks
// that nothing is written outside the images and that sources stay unchanged.
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <vector>

#include "framework/graphics/graphics.h"
#include "framework/graphics/memory_image.h"
#include "framework/graphics/memory_image_draw_test_support.h"
#include "framework/graphics/rasterize_triangles.h"

namespace Quib {
namespace {

// Throws a repeatable series of random drawing calls at small images and checks after each one
// that nothing spilled over. Each round builds a fresh destination and source and runs twelve
// calls on the pair, so later calls draw over the results of earlier ones. One generator with a
// fixed seed supplies every size, colour and choice, so adding or removing a single random draw
// changes the cases after it. The checks compare a snapshot of the source and look at a guard
// value behind the pixels.
class RandomDraw {
 public:
  explicit RandomDraw(unsigned seed) : rng_(seed) {}

  int Int(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }
  double Real(double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(rng_); }
  float Float(float lo, float hi) { return static_cast<float>(Real(lo, hi)); }
  bool Chance(int percent) { return Int(0, 99) < percent; }

  // About 60 % of the pixels take their alpha from the table, where 0xFF stands twice, so clear,
  // opaque and nearly clear or opaque pixels come up far more often than with even chances. The
  // colour bits are drawn separately, so a pixel of alpha 0 can still carry colour.
  uint32_t PixelValue() {
    static const uint32_t alphas[] = {0x00, 0xFF, 0xFF, 0x80, 0x01, 0xFE};
    const uint32_t a = Chance(60) ? alphas[Int(0, 5)] : static_cast<uint32_t>(Int(0, 255));
    return (a << 24) | (static_cast<uint32_t>(Int(0, 0xFFFFFF)));
  }

  // Opaque white gets at least a quarter of the draws because BlitRotated takes its untinted path
  // for it; four independent channels would almost never hit it.
  Color AnyColor() {
    switch (Int(0, 3)) {
      case 0:
        return Color(255, 255, 255, 255);
      case 1: {
        const int k = Int(0, 255);
        return Color(k, k, k, Int(0, 255));
      }
      default:
        return Color(Int(0, 255), Int(0, 255), Int(0, 255), Int(0, 255));
    }
  }

  // Sizes down to 1 x 1, with a few colours so that palettizing succeeds.
  void MakeImage(MemoryImage& img, int maxSize) {
    const int w = Int(1, maxSize), h = Int(1, maxSize);
    std::vector<uint32_t> pixels(static_cast<size_t>(w) * h);
    const bool fewColours = Chance(30);
    uint32_t palette[5];
    for (uint32_t& p : palette) p = PixelValue();
    for (uint32_t& p : pixels) p = fewColours ? palette[Int(0, 4)] : PixelValue();
    img.SetBits(pixels.data(), w, h, Chance(80));
    // At most five distinct values are in play here, so about 15 % of the images are offered for
    // palettizing, destinations as well as sources.
    if (fewColours && Chance(50)) img.Palettize();
    if (Chance(20)) img.SetForcedAlphaFlags(Chance(50), Chance(50));
  }

  // Mostly inside the image, sometimes past any edge or negative.
  Rect AnyRect(int w, int h) {
    // The size is limited by what is left beyond the corner: with w = 10 and x = 7 the width is 0
    // to 3, so the rectangle can be empty but can't cross the edge.
    if (Chance(75)) {
      const int x = Int(0, w - 1), y = Int(0, h - 1);
      return Rect(x, y, Int(0, w - x), Int(0, h - y));
    }
    return Rect(Int(-5, w + 3), Int(-5, h + 3), Int(-3, w + 6), Int(-3, h + 6));
  }

  std::mt19937& Engine() { return rng_; }

 private:
  std::mt19937 rng_;
};

// One random call of a drawing routine on dest from src.
void DrawOnce(RandomDraw& r, MemoryImage& dest, MemoryImage& src) {
  const int W = dest.width, H = dest.height;
  const Color color = r.AnyColor();
  // Mode 2 stands for a value that is neither normal nor additive; BlitRotated, for one, must
  // return without drawing.
  const int mode = r.Chance(90) ? r.Int(0, 1) : 2;
  // Clips from the context lie inside the image; direct callers may pass any.
  const Rect clip = r.Chance(70) ? r.AnyRect(W, H)
                                 : Rect(r.Int(-20, 20), r.Int(-20, 20), r.Int(0, 90), r.Int(0, 90));
  const Rect srcRect = r.AnyRect(src.width, src.height);
  switch (r.Int(0, 11)) {
    case 0:
      dest.FillRect(r.AnyRect(W, H), color, mode);
      break;
    case 1:
      dest.ClearRect(r.AnyRect(W, H));
      break;
    case 2:
    case 3: {
      const double x1 = r.Real(-10, W + 10), y1 = r.Real(-10, H + 10);
      double x2 = r.Real(-10, W + 10), y2 = r.Real(-10, H + 10);
      // Random reals practically never coincide, so exactly vertical and horizontal lines are
      // forced; in about 1 % of the cases both apply and the line is a single point.
      if (r.Chance(10)) x2 = x1;
      if (r.Chance(10)) y2 = y1;
      if (r.Chance(50))
        dest.DrawLine(x1, y1, x2, y2, color, mode);
      else
        dest.DrawLineAA(x1, y1, x2, y2, color, mode);
      break;
    }
    case 4: {
      std::vector<uint8_t> coverage(static_cast<size_t>(W) * H);
      for (uint8_t& c : coverage) c = static_cast<uint8_t>(r.Int(0, 255));
      // There may be no spans, and then data() can be null while the count passed is 0.
      std::vector<Span> spans(r.Int(0, 6));
      for (Span& s : spans) s = {r.Int(-2, H + 1), r.Int(-4, W), r.Int(-2, W + 4)};
      dest.FillSpansWithCoverage(spans.data(), static_cast<int>(spans.size()), color, mode,
                                 coverage.data(), 0, 0, W);
      break;
    }
    case 5:
    case 6:
      dest.Blit(&src, r.Int(-src.width, W), r.Int(-src.height, H), srcRect, color, mode);
      break;
    case 7: {
      const Rect to(r.Int(-10, W + 5), r.Int(-10, H + 5), r.Int(-3, 3 * W), r.Int(-3, 3 * H));
      dest.BlitStretched(&src, to, srcRect, clip, color, mode, r.Chance(50));
      break;
    }
    case 8:
      dest.BlitAtFloat(&src, r.Float(-20, W + 5), r.Float(-20, H + 5), srcRect, clip, color, mode);
      break;
    case 9:
      // Angles from -7 to 7 cover more than a full turn either way, and the centre may lie outside
      // the source rectangle.
      dest.BlitRotated(&src, r.Float(-20, W + 5), r.Float(-20, H + 5), srcRect, clip, color, mode,
                       r.Real(-7, 7), r.Float(-5, 20), r.Float(-5, 20));
      break;
    case 10: {
      Matrix3x3 m;
      m.Rotate(r.Float(-4, 4));
      m.Scale(r.Float(0.1f, 3), r.Float(0.1f, 3));
      dest.BlitTransformed(&src, r.Float(0, W), r.Float(0, H), m, clip, color, mode, srcRect,
                           r.Chance(50));
      TexVertex tri[3];
      for (TexVertex& v : tri)
        v = {r.Float(-5, W + 5), r.Float(-5, H + 5), r.Float(0, 1), r.Float(0, 1),
             r.Chance(50) ? 0u : 0xFF00FF00u};
      dest.BlitTexturedTriangles(&src, tri, 1, clip, color, mode, 0.5f, -0.5f, r.Chance(50));
      break;
    }
    default: {
      // Through a drawing context, which clips and translates.
      Graphics g(&dest);
      g.Translate(r.Int(-8, 8), r.Int(-8, 8));
      g.IntersectClip(r.Int(-5, W), r.Int(-5, H), r.Int(0, W + 5), r.Int(0, H + 5));
      g.SetColor(color);
      g.SetDrawMode(mode);
      g.SetTintImages(r.Chance(50));
      g.SetFastScaling(r.Chance(50));
      if (r.Chance(30)) g.SetScale(r.Float(0.3f, 3), r.Float(0.3f, 3), r.Float(0, 5), 0);
      const int x = r.Int(-10, W + 5), y = r.Int(-10, H + 5);
      switch (r.Int(0, 5)) {
        case 0:
          g.DrawImage(&src, x, y, srcRect);
          break;
        case 1:
          g.DrawImage(&src, Rect(x, y, r.Int(1, 3 * W), r.Int(1, 3 * H)), srcRect);
          break;
        case 2:
          g.DrawImageRotatedAtFloat(&src, x + 0.5f, y, r.Real(-4, 4), 2, 2, &srcRect);
          break;
        case 3:
          g.DrawLine(x, y, r.Int(-10, W + 10), r.Int(-10, H + 10));
          break;
        case 4:
          g.FillRect(x, y, r.Int(-2, W), r.Int(-2, H));
          break;
        default:
          g.DrawImageAtFloat(&src, x + 0.25f, y - 0.75f, srcRect);
          break;
      }
      break;
    }
  }
}

// The pixels as they are, without turning a palettized image back into bits.
std::vector<uint32_t> Snapshot(const MemoryImage& img) {
  std::vector<uint32_t> out(static_cast<size_t>(img.PixelCount()));
  // A palettized image is read through its table, so the result depends on pixel values alone: a
  // source that changed from indices to bits during a call would still compare equal.
  for (size_t i = 0; i < out.size(); ++i)
    out[i] = img.IsPalettized() ? img.colorTable[img.colorIndices[i]] : img.bits[i];
  return out;
}

bool Intact(const MemoryImage& img) {
  // The buffer holds one word more than the pixels: a 10 x 10 image has its guard at bits[100]. An
  // image without bits has no such guard and passes.
  return img.bits == nullptr || img.bits[img.PixelCount()] == MemoryImage::kSentinel;
}

TEST(MemoryImageRandomDraw, StaysInsideTheImagesAndLeavesSourcesAlone) {
  RandomDraw r(20240611);
  for (int round = 0; round < 1500; ++round) {
    MemoryImage dest(nullptr), src(nullptr);
    r.MakeImage(dest, 40);
    r.MakeImage(src, 24);
    // In a self draw the destination is its own source, so its pixels may change and the
    // comparison below is left out; the guards are still checked.
    const bool self = r.Chance(5);
    MemoryImage& source = self ? dest : src;
    for (int k = 0; k < 12; ++k) {
      // Taken anew before each call, so a difference points at the call that caused it.
      const std::vector<uint32_t> before = Snapshot(src);
      DrawOnce(r, dest, source);
      ASSERT_TRUE(Intact(dest)) << "round " << round << " step " << k;
      ASSERT_TRUE(Intact(src)) << "round " << round << " step " << k;
      if (!self) {
        ASSERT_EQ(Snapshot(src), before) << "round " << round << " step " << k;
      }
    }
    ClearRecordedTriangleCalls();
  }
}

}  // namespace
}  // namespace Quib
