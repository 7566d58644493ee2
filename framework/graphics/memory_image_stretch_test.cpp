/*
 * Checks the stretched blits of MemoryImage against three kinds of expectation: numbers worked out
 * by hand, a plain reference routine that must agree bit for bit, and stored golden pictures. Most
 * cases build a source with MakeImage, draw it into a MemoryImage through BlitStretched and
 * compare the pixels read back. The random comparison calls StretchFiltered directly, because it
 * needs fractional and overhanging rectangles. Palettized sources are held to the same results as
 * plain ones.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <utility>
#include <vector>

#include "framework/graphics/memory_image.h"
#include "framework/graphics/memory_image_draw_test_support.h"

namespace Quib {
namespace {

using drawtest::Fill;
using drawtest::MakeImage;
using drawtest::Pixel;
using drawtest::Pixels;

// The nearest routine draws with opaque white and nothing else, so its tests have to pass this
// colour.
const Color kStretchWhite(255, 255, 255, 255);

// An opaque pixel over black through the nearest-pixel blend: (255 c) >> 8.
uint32_t OverBlack(uint32_t s) {
  // White does not survive: 255 * 255 >> 8 is 254, and 0x80 becomes 127. Expectations for the
  // nearest routine must go through this function and not compare with the source directly.
  uint32_t out = 0xFF000000u;
  for (int k = 0; k < 24; k += 8) out |= ((((s >> k) & 0xFF) * 255) >> 8) << k;
  return out;
}

// Each case runs plain and mirrored. Both must agree on success and on the destination, while the
// source rectangles differ when the clip cuts the two sides unequally, as in the second case: 2
// against 4.5.
TEST(MemoryImageStretch, StretchSpansCutsTheSourceWithTheDestination) {
  struct Case {
    Rect src, clip, dest;
    bool ok;
    RectD s, sMirrored;
    Rect c;
  } cases[] = {
      {Rect(0, 0, 10, 10), Rect(5, 5, 10, 10), Rect(0, 0, 20, 20), true, RectD(2.5, 2.5, 5, 5),
       RectD(2.5, 2.5, 5, 5), Rect(5, 5, 10, 10)},
      {Rect(2, 1, 10, 10), Rect(0, 0, 15, 20), Rect(0, 0, 20, 20), true, RectD(2, 1, 7.5, 10),
       RectD(4.5, 1, 7.5, 10), Rect(0, 0, 15, 20)},
      {Rect(0, 0, 10, 10), Rect(30, 0, 5, 5), Rect(0, 0, 20, 20), false, {}, {}, {}},
      {Rect(0, 0, 10, 10), Rect(20, 0, 5, 5), Rect(0, 0, 20, 20), false, {}, {}, {}},
      {Rect(0, 0, 10, 10), Rect(0, 0, 50, 50), Rect(0, 0, 0, 20), false, {}, {}, {}},
      {Rect(0, 0, 10, 10), Rect(0, 0, 50, 50), Rect(9, 0, -5, 20), false, {}, {}, {}},
  };
  for (const Case& c : cases) {
    RectD s, m;
    Rect d, dm;
    EXPECT_EQ(MemoryImage::StretchSpans(c.src, c.clip, c.dest, s, d), c.ok);
    EXPECT_EQ(MemoryImage::StretchSpansMirrored(c.src, c.clip, c.dest, m, dm), c.ok);
    // A refused stretch promises nothing about its outputs, so they are compared on success only.
    if (!c.ok) continue;
    EXPECT_EQ(s, c.s);
    EXPECT_EQ(m, c.sMirrored);
    EXPECT_EQ(d, c.c);
    EXPECT_EQ(dm, c.c);
  }
}

TEST(MemoryImageStretch, NearestDoublingSamplesEveryPixelTwice) {
  std::vector<uint32_t> pixels(100);
  // The largest product, 99 * 0x020305 = 13052655, stays below 0x1000000, so the alpha byte
  // remains 0xFF and all hundred colours differ.
  for (int i = 0; i < 100; ++i) pixels[i] = 0xFF000000u | (i * 0x020305u);
  auto src = MakeImage(pixels, 10, 10);
  MemoryImage dest(nullptr);
  Fill(dest, 20, 20, 0xFF000000);
  dest.BlitStretched(src.get(), Rect(0, 0, 20, 20), Rect(0, 0, 10, 10), Rect(0, 0, 20, 20), kStretchWhite,
                     DRAWMODE_ADDITIVE, true);  // the mode is not consulted
  // The step is 0.5, so destination column 5 samples position 2.5, which truncates to source
  // column 2, the same as x / 2.
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 20; ++x)
      ASSERT_EQ(Pixel(dest, x, y), OverBlack(pixels[(y / 2) * 10 + x / 2])) << x << "," << y;
  EXPECT_TRUE(src->drawn);

  // A tinted nearest stretch draws nothing.
  MemoryImage tinted(nullptr);
  Fill(tinted, 20, 20, 0xFF000000);
  // Alpha 254 is the smallest possible departure from opaque white and already has to stop the
  // draw.
  tinted.BlitStretched(src.get(), Rect(0, 0, 20, 20), Rect(0, 0, 10, 10), Rect(0, 0, 20, 20),
                       Color(255, 255, 255, 254), 0, true);
  EXPECT_EQ(Pixels(tinted), std::vector<uint32_t>(400, 0xFF000000));
}

// The red part's two terms are added before the mask, so their fractions may
// carry: 0x80FFFFFF over 0xFF010101 gives red 0x80 (blue and green 0x80, 0x7F).
TEST(MemoryImageStretch, NearestRedPartCarriesTheTermsFractions) {
  auto src = MakeImage({0x80FFFFFF}, 1, 1);
  // In the second case the background is translucent as well: the alpha becomes 128 + 127 * 128 /
  // 255 = 191 = 0xBF. The source then weighs more than half in the result, hence 0xA9 where the
  // opaque background gave about 0x80.
  for (const auto& [background, expected] :
       {std::pair{0xFF010101u, 0xFF80807Fu}, std::pair{0x80010101u, 0xBFA9A9A9u}}) {
    MemoryImage dest(nullptr);
    Fill(dest, 2, 1, background);
    dest.BlitStretched(src.get(), Rect(0, 0, 2, 1), Rect(0, 0, 1, 1), Rect(0, 0, 2, 1), kStretchWhite, 0,
                       true);
    EXPECT_EQ(Pixels(dest), std::vector<uint32_t>(2, expected)) << std::hex << background;
  }
}

// Each result averages two white and two black pixels, every one weighted 128 across and 128 down:
// 2 * 255 * 128 * 128 >> 16 = 127. Blending at alpha 255 gives 127 * 255 >> 8 = 126, or 0x7E.
TEST(MemoryImageStretch, FilteredHalvingOfACheckerboardGivesGrey126) {
  std::vector<uint32_t> board(16);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) board[y * 4 + x] = ((x + y) % 2) ? 0xFFFFFFFF : 0xFF000000;
  auto src = MakeImage(board, 4, 4);
  for (uint32_t background : {0x00000000u, 0xFF000000u}) {
    MemoryImage dest(nullptr);
    Fill(dest, 2, 2, background);
    // A tint and the additive mode are passed on purpose; the filtered routine must ignore both.
    dest.BlitStretched(src.get(), Rect(0, 0, 2, 2), Rect(0, 0, 4, 4), Rect(0, 0, 2, 2),
                       Color(10, 20, 30, 40), DRAWMODE_ADDITIVE, false);
    EXPECT_EQ(Pixels(dest), std::vector<uint32_t>(4, 0xFF7E7E7E)) << std::hex << background;
  }
}

TEST(MemoryImageStretch, FilteredEnlargingWorkedByHand) {
  // Black and white to four pixels: step 1/3, white weights 0, 86, 172, 257
  // out of 257; vertically one row at weight 256.
  auto src = MakeImage({0xFF000000, 0xFFFFFFFF}, 2, 1);
  MemoryImage dest(nullptr);
  Fill(dest, 4, 1, 0xFF000000);
  dest.BlitStretched(src.get(), Rect(0, 0, 4, 1), Rect(0, 0, 2, 1), Rect(0, 0, 4, 1), kStretchWhite, 0,
                     false);
  // Second pixel: 255 * 86 * 256 >> 16 = 85, then 85 * 255 >> 8 = 84 = 0x54. The last has the full
  // weight 257, which gives 255 and after the blend 254 = 0xFE.
  EXPECT_EQ(Pixels(dest), (std::vector<uint32_t>{0xFF000000, 0xFF545454, 0xFFAAAAAA, 0xFFFEFEFE}));
  // Fully transparent source pixels leave the destination.
  auto clear = MakeImage({0x00FFFFFF, 0x00FFFFFF}, 2, 1);
  dest.BlitStretched(clear.get(), Rect(0, 0, 4, 1), Rect(0, 0, 2, 1), Rect(0, 0, 4, 1), kStretchWhite, 0,
                     false);
  // The value of the first draw must still be there, as a pixel whose summed alpha is zero is
  // skipped and not blended.
  EXPECT_EQ(Pixel(dest, 1, 0), 0xFF545454u);
}

// The filtered stretch as first written, two whole grids of int sums: the
// reference the drawing routine must match bit for bit.
void ReferenceStretchFiltered(std::vector<uint32_t>& dest, int destW, int destH,
                              const std::vector<uint32_t>& src, int W, int H, const Rect& c,
                              const RectD& s) {
  // The cast cuts toward zero, so -0.5 becomes 0. Where the next lower integer is wanted, floor is
  // applied first.
  const auto trunc = [](double v) { return static_cast<int>(v); };
  const int left = std::max(trunc(std::floor(s.x)), 0);
  const int top = std::max(trunc(std::floor(s.y)), 0);
  const int columns = std::min(trunc(std::ceil(s.x - left + s.width)), W - left);
  const int rows = std::min(trunc(std::ceil(s.y - top + s.height)), H - top);
  if (columns < 1 || rows < 1) return;
  // Destination column j lives in cell j + 1. The spare cells on both sides take the shares that
  // fall outside the destination and are never drawn.
  const int cells = c.width + 4, rowInts = cells * 4;
  std::vector<int> first(static_cast<size_t>(rows) * rowInts);
  std::vector<int> second(static_cast<size_t>(c.height + 2) * rowInts);
  const auto addPixel = [](int* cell, uint32_t p, int weight) {
    // Lanes follow the bytes from the lowest up: blue, green, red, alpha. Alpha is therefore
    // cell[3] in the final loop.
    for (int k = 0; k < 4; ++k) cell[k] += static_cast<int>((p >> (8 * k)) & 0xFF) * weight;
  };
  const auto addRow = [rowInts](int* to, const int* from, int weight) {
    for (int k = 0; k < rowInts; ++k) to[k] += from[k] * weight;
  };
  // Shrinking or equal width: every source column is spread over the one or two cells it covers.
  if (c.width <= s.width) {
    const double r = c.width / s.width;
    for (int i = 0; i < columns; ++i) {
      // n is the left edge of the source column in cells, shifted by the spare cell. With s.x =
      // 2.5, s.width = 5 and c.width = 2, r is 0.4 and column 2 runs from 0.8 to 1.2: weight 51
      // goes to spare cell 0 and 51 to cell 1.
      const double n = r * i + (left - s.x) * r + 1;
      const int cellA = trunc(n), cellB = trunc(n + r);
      const bool whole = cellA == cellB;
      const int weightA = whole ? trunc(r * 257) : trunc((cellB - n) * 257);
      const int weightB = whole ? 0 : trunc((n + r - cellB) * 257);
      for (int y = 0; y < rows; ++y) {
        const uint32_t p = src[static_cast<size_t>(top + y) * W + left + i];
        int* row = &first[static_cast<size_t>(y) * rowInts];
        if (cellA >= 0 && cellA < cells) addPixel(row + cellA * 4, p, weightA);
        if (!whole && cellB >= 0 && cellB < cells) addPixel(row + cellB * 4, p, weightB);
      }
    }
  } else {
    // Enlarging pins the first and last destination pixels to the first and last source columns,
    // so 2 to 4 pixels steps by 1/3. A single column would divide by zero and takes the plain
    // ratio.
    const double k = c.width == 1 ? s.width / c.width : (s.width - 1) / (c.width - 1);
    for (int j = 0; j < c.width; ++j) {
      const double pos = j * k + s.x;
      const int col = trunc(std::floor(pos));
      const int weightA = trunc((1 - (pos - std::floor(pos))) * 257);
      // Clamped to the whole image and not to the window, so a neighbour just outside the source
      // rectangle can take part. The rows further down are clamped to the window instead.
      const int colA = std::clamp(col, 0, W - 1), colB = std::clamp(col + 1, 0, W - 1);
      for (int y = 0; y < rows; ++y) {
        int* cell = &first[static_cast<size_t>(y) * rowInts + (j + 1) * 4];
        addPixel(cell, src[static_cast<size_t>(top + y) * W + colA], weightA);
        // The second weight is the remainder, so the pair always totals 257 whatever truncation
        // took from the first.
        addPixel(cell, src[static_cast<size_t>(top + y) * W + colB], 257 - weightA);
      }
    }
  }
  if (c.height <= s.height) {
    const double r = c.height / s.height;
    for (int i = 0; i < rows; ++i) {
      const double n = r * i + (top - s.y) * r + 1;
      const int rowA = trunc(n), rowB = trunc(std::floor(n + r));
      const int* from = &first[static_cast<size_t>(i) * rowInts];
      const auto add = [&](int row, int weight) {
        // Shares that fall outside the grid are dropped.
        if (row >= 0 && row < c.height + 2)
          addRow(&second[static_cast<size_t>(row) * rowInts], from, weight);
      };
      if (rowA == trunc(n + r)) {
        add(rowA, trunc(r * 256));
      } else {
        add(rowA, trunc((rowB - n) * 256));
        add(rowB, trunc((n + r - rowB) * 256));
      }
    }
  } else {
    const double step = c.height == 1 ? s.height / c.height : (s.height - 1) / (c.height - 1);
    for (int i = 0; i < c.height; ++i) {
      // Rows of the first grid count from top, so only the fraction of s.y is added: with s.y =
      // 2.5 the walk begins at 0.5.
      const double t = i * step + (s.y - std::floor(s.y));
      const int weightA = trunc((1 - (t - std::floor(t))) * 256);
      const int rowA = std::clamp(trunc(std::floor(t)), 0, rows - 1);
      const int rowB = std::min(rowA + 1, rows - 1);
      int* to = &second[static_cast<size_t>(i + 1) * rowInts];
      addRow(to, &first[static_cast<size_t>(rowA) * rowInts], weightA);
      addRow(to, &first[static_cast<size_t>(rowB) * rowInts], 256 - weightA);
    }
  }
  for (int i = 0; i < c.height; ++i) {
    const int y = c.y + i;
    if (y < 0 || y >= destH) continue;
    for (int j = 0; j < c.width; ++j) {
      const int x = c.x + j;
      const int* cell = &second[static_cast<size_t>(i + 1) * rowInts + (j + 1) * 4];
      // Weights total up to 257 * 256, so a lane shifted right by 16 is a byte again. An alpha sum
      // of 0xFFFF or less shifts to zero and leaves the destination pixel alone.
      if (x < 0 || x >= destW || cell[3] <= 0xFFFF) continue;
      const uint32_t a = static_cast<uint32_t>(cell[3]) >> 16;
      uint32_t& q = dest[static_cast<size_t>(y) * destW + x];
      uint32_t out = 0;
      for (int k = 0; k < 3; ++k) {
        const uint32_t dc = (q >> (8 * k)) & 0xFF, sc = static_cast<uint32_t>(cell[k]) >> 16;
        // Both terms are shifted before they are added, so each loses its own fraction. The
        // drawing routine has to round in the same places to match.
        out |= ((((dc * (256 - a)) >> 8) + ((sc * a) >> 8)) & 0xFF) << (8 * k);
      }
      const uint32_t dA = q >> 24;
      q = out | ((dA + (255 - dA) * a / 255) << 24);
    }
  }
}

TEST(MemoryImageStretch, FilteredMatchesTheTwoGridReference) {
  // Random sizes each way (shrinking, enlarging, one to one), source
  // rectangles with fractions and partly outside their image, destinations
  // partly outside theirs, translucent and clear pixels, palettized sources.
  std::mt19937 random(125);
  // The generator's sequence is fixed by the standard, but the distribution's is not. A failing
  // round number can therefore mean other values with another standard library.
  const auto real = [&random](double lo, double hi) {
    return std::uniform_real_distribution<double>(lo, hi)(random);
  };
  // Clear, full, half and nearly clear alpha are listed by hand because a uniform choice would
  // seldom hit them.
  const auto pixel = [&random] {
    const uint32_t alphas[] = {0, 0xFF, 0xFF, 0x80, 0x01, static_cast<uint32_t>(random() & 0xFF)};
    return (alphas[random() % 6] << 24) | (static_cast<uint32_t>(random()) & 0xFFFFFFu);
  };
  for (int round = 0; round < 400; ++round) {
    const int W = 1 + static_cast<int>(random() % 40), H = 1 + static_cast<int>(random() % 40);
    std::vector<uint32_t> src(static_cast<size_t>(W) * H);
    // Two alphas times three blues make at most six colours, so Palettize below cannot run out of
    // table entries.
    const bool fewColours = round % 5 == 0;
    for (uint32_t& p : src)
      p = fewColours ? 0xFF000000u * (random() % 2) + (random() % 3) : pixel();
    const int destW = 1 + static_cast<int>(random() % 48),
              destH = 1 + static_cast<int>(random() % 48);
    std::vector<uint32_t> background(static_cast<size_t>(destW) * destH);
    for (uint32_t& p : background) p = pixel();
    // Positions run from -8 to 11 and sizes from 1 to 60 against a destination of at most 48, so
    // overhang occurs on all sides.
    Rect c(static_cast<int>(random() % 20) - 8, static_cast<int>(random() % 20) - 8,
           1 + static_cast<int>(random() % 60), 1 + static_cast<int>(random() % 60));
    // Every seventh round takes a sliver 0.2 to 2 pixels wide, the next round one as flat, to
    // reach windows of one or two source pixels.
    const double sw = round % 7 == 0 ? real(0.2, 2.0) : real(0.5, W + 2.0);
    const double sh = round % 7 == 1 ? real(0.2, 2.0) : real(0.5, H + 2.0);
    RectD s(round % 4 == 0 ? real(-2.0, 1.0) : real(0.0, W - 0.1),
            round % 4 == 1 ? real(-2.0, 1.0) : real(0.0, H - 0.1), sw, sh);
    if (round % 3 == 2) {
      // Whole source pixels at whole ratios, as most draws are.
      const int x = static_cast<int>(random() % W), y = static_cast<int>(random() % H);
      const int w = W - x, h = H - y;
      const double ratios[] = {0.5, 2.0, 1.0, 1.0 / 3, 3.0};
      s = RectD(x, y, w, h);
      // A third of one or two pixels truncates to 0, so the size is held at 1 or more. The
      // position of c stays random.
      c.width = std::max(1, static_cast<int>(w * ratios[random() % 5]));
      c.height = std::max(1, static_cast<int>(h * ratios[random() % 5]));
    }
    auto source = MakeImage(src, W, H);
    if (fewColours) {
      ASSERT_TRUE(source->Palettize());
    }
    auto dest = MakeImage(background, destW, destH);
    // Called directly because BlitStretched takes whole source rectangles and refuses those
    // reaching outside the image.
    dest->StretchFiltered(source.get(), c, s, kStretchWhite, 0);
    std::vector<uint32_t> expected = background;
    // The reference reads the plain pixels even when the source was palettized, so this also
    // checks the way through the colour table.
    ReferenceStretchFiltered(expected, destW, destH, src, W, H, c, s);
    ASSERT_EQ(Pixels(*dest), expected)
        << "round " << round << " source " << W << "x" << H << " s " << s.x << "," << s.y << " "
        << s.width << "x" << s.height << " c " << c.x << "," << c.y << " " << c.width << "x"
        << c.height;
  }
}

TEST(MemoryImageStretch, RefusedSourcesAndPalettizedSources) {
  std::vector<uint32_t> pixels(64);
  // The last pixel gets alpha 252 and 63 * 0x030201 = 12418623, still below 0x1000000, so the
  // colour never spills into the alpha.
  for (int i = 0; i < 64; ++i) pixels[i] = (static_cast<uint32_t>(i * 4) << 24) | (i * 0x030201u);
  auto plain = MakeImage(pixels, 8, 8);
  auto indexed = MakeImage(pixels, 8, 8);
  ASSERT_TRUE(indexed->Palettize());
  for (bool fast : {true, false}) {
    // In turn: enlarged both ways, hanging over the left, top and bottom edges while narrower and
    // taller, and shrunk both ways.
    for (const Rect& dest : {Rect(1, 2, 13, 9), Rect(-3, -2, 5, 17), Rect(2, 2, 3, 3)}) {
      MemoryImage a(nullptr), b(nullptr);
      Fill(a, 12, 12, 0x80402010);
      Fill(b, 12, 12, 0x80402010);
      a.BlitStretched(plain.get(), dest, Rect(1, 1, 6, 7), Rect(0, 0, 12, 12), kStretchWhite, 0, fast);
      b.BlitStretched(indexed.get(), dest, Rect(1, 1, 6, 7), Rect(0, 0, 12, 12), kStretchWhite, 0, fast);
      EXPECT_EQ(Pixels(a), Pixels(b));
      // Without this the comparison above would also pass if neither image had been drawn to.
      EXPECT_NE(Pixels(a), std::vector<uint32_t>(144, 0x80402010));
    }
    // Out to the left, out at the top, right edge 5 + 4 = 9 of 8, bottom edge 6 + 3 = 9 of 8, and
    // no width. Each must leave the background untouched.
    for (const Rect& bad : {Rect(-1, 0, 4, 4), Rect(0, -1, 4, 4), Rect(5, 0, 4, 4),
                            Rect(0, 6, 4, 3), Rect(0, 0, 0, 4)}) {
      MemoryImage a(nullptr);
      Fill(a, 12, 12, 0x80402010);
      a.BlitStretched(plain.get(), Rect(0, 0, 12, 12), bad, Rect(0, 0, 12, 12), kStretchWhite, 0, fast);
      EXPECT_EQ(Pixels(a), std::vector<uint32_t>(144, 0x80402010));
    }
  }
  // Serving as a source must not turn the image back into plain pixels.
  EXPECT_TRUE(indexed->IsPalettized());
}

std::vector<uint32_t> StretchSpritePixels() {
  std::vector<uint32_t> p(12 * 10);
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 12; ++x) {
      // A half-transparent border shows how the edges blend, and the white diagonal over 2 by 2
      // blocks makes a misplaced row or column visible.
      const bool edge = x == 0 || y == 0 || x == 11 || y == 9;
      const uint32_t a = edge ? 0x80 : 0xFF;
      const uint32_t c = ((x / 2 + y / 2) % 2) ? 0xF0C020u : 0x2040E0u;
      p[y * 12 + x] = (a << 24) | (x == y ? 0xFFFFFFu : c);
    }
  p[5 * 12 + 6] = 0;  // a transparent hole
  return p;
}

// Enlarged 2.5 times, halved, stretched unevenly and cut by a clip, over a
// checkerboard with a transparent band.
void DrawStretches(MemoryImage& img, bool fast) {
  std::vector<uint32_t> background(64 * 48);
  for (int y = 0; y < 48; ++y)
    for (int x = 0; x < 64; ++x)
      background[y * 64 + x] = y >= 40 ? 0 : (((x / 4 + y / 4) % 2) ? 0xFF505050 : 0xFF909090);
  img.SetBits(background.data(), 64, 48, true);
  auto sprite = MakeImage(StretchSpritePixels(), 12, 10);
  const Rect all(0, 0, 64, 48);
  img.BlitStretched(sprite.get(), Rect(1, 1, 30, 25), Rect(0, 0, 12, 10), all, kStretchWhite, 0, fast);
  img.BlitStretched(sprite.get(), Rect(34, 2, 6, 5), Rect(0, 0, 12, 10), all, kStretchWhite, 0, fast);
  img.BlitStretched(sprite.get(), Rect(42, 2, 20, 7), Rect(2, 1, 8, 8), all, kStretchWhite, 0, fast);
  // The destination reaches down to row 54 of a 48-row image, and the clip cuts it further on all
  // four sides.
  img.BlitStretched(sprite.get(), Rect(34, 14, 29, 40), Rect(0, 0, 12, 10), Rect(40, 20, 20, 26),
                    kStretchWhite, 0, fast);
  // Rows 30 to 42 cross into the band that starts at 40, so opaque and empty destinations are both
  // blended to.
  img.BlitStretched(sprite.get(), Rect(1, 30, 17, 13), Rect(0, 0, 12, 10), all, kStretchWhite, 0, fast);
}

TEST(MemoryImageStretch, NearestAndFilteredStretchMatchGoldens) {
  MemoryImage nearest(nullptr), filtered(nullptr);
  DrawStretches(nearest, true);
  DrawStretches(filtered, false);
  drawtest::ExpectMatchesGolden(nearest, "stretch_nearest.png");
  drawtest::ExpectMatchesGolden(filtered, "stretch_filtered.png");
  // A stretch that writes beyond the last pixel would overwrite the sentinel word there.
  EXPECT_TRUE(drawtest::SentinelIntact(nearest));
  EXPECT_TRUE(drawtest::SentinelIntact(filtered));
}

}  // namespace
}  // namespace Quib
