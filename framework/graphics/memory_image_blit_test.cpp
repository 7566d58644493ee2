#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

#include "framework/graphics/memory_image.h"
#include "framework/graphics/memory_image_draw_test_support.h"
#include "framework/graphics/span_kernels.h"
#include "framework/testing/allocation_counter.h"

namespace Quib {
namespace {

using drawtest::Fill;
using drawtest::MakeImage;
using drawtest::Pixel;
using drawtest::Pixels;

const Color kWhite(255, 255, 255, 255);

// A 16 x 16 sprite: colour gradients, an opaque core, a translucent ring and
// transparent corners.
std::vector<uint32_t> SpritePixels() {
  std::vector<uint32_t> p(256);
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 16; ++x) {
      const double d = std::max(std::abs(x - 7.5), std::abs(y - 7.5));
      const uint32_t a = d < 4 ? 255 : (d < 7 ? static_cast<uint32_t>((7 - d) * 80) : 0);
      const uint32_t r = x * 16, g = y * 16, b = 255 - x * 8;
      p[y * 16 + x] = (a << 24) | (r << 16) | (g << 8) | b;
    }
  }
  return p;
}

TEST(MemoryImageBlit, FastPathOnOpaqueDestinationGeneralPathOtherwise) {
  // An opaque white source pixel: copied by the fast path, stored one lower
  // by the general path (w = 255).
  std::unique_ptr<MemoryImage> src(MakeImage({0xFFFFFFFF, 0x80FF0000}, 2, 1));
  MemoryImage fast(nullptr);
  Fill(fast, 2, 1, 0xFF000000);
  fast.SetForcedAlphaFlags(false, false);
  fast.Blit(src.get(), 0, 0, Rect(0, 0, 2, 1), kWhite, DRAWMODE_NORMAL);
  EXPECT_EQ(Pixels(fast), (std::vector<uint32_t>{0xFFFFFFFF, 0xFF7F0000}));
  EXPECT_TRUE(src->drawn);

  MemoryImage created(nullptr);
  created.Create(2, 1);  // both alpha flags set, transparent pixels
  created.Blit(src.get(), 0, 0, Rect(0, 0, 2, 1), kWhite, DRAWMODE_NORMAL);
  // Over transparent the destination alpha becomes the source's: 0x80, w = 255.
  EXPECT_EQ(Pixels(created), (std::vector<uint32_t>{0xFFFEFEFE, 0x80FE0000}));
}

TEST(MemoryImageBlit, FastAndGeneralPathsAgreeOnOpaqueDestinations) {
  // Every translucent and transparent source pixel over every kind of opaque
  // destination gives the same result on both paths; opaque source pixels
  // differ by the general path's weight of 255 out of 256.
  std::vector<uint32_t> source, dest;
  for (uint32_t a = 0; a < 256; a += 5)
    for (uint32_t c : {0x000000u, 0xFFFFFFu, 0x80FF01u, 0x123456u, 0xFEDCBAu}) {
      source.push_back((a << 24) | c);
      dest.push_back(0xFF000000u | (c ^ 0x5A3C96u));
    }
  source.push_back(0xFF102030);
  dest.push_back(0xFF405060);
  const int n = static_cast<int>(source.size());
  std::unique_ptr<MemoryImage> src(MakeImage(source, n, 1));
  MemoryImage fast(nullptr), general(nullptr);
  fast.SetBits(dest.data(), n, 1, true);
  general.SetBits(dest.data(), n, 1, true);
  fast.SetForcedAlphaFlags(false, false);
  general.SetForcedAlphaFlags(false, true);
  fast.Blit(src.get(), 0, 0, Rect(0, 0, n, 1), kWhite, DRAWMODE_NORMAL);
  general.Blit(src.get(), 0, 0, Rect(0, 0, n, 1), kWhite, DRAWMODE_NORMAL);
  for (int i = 0; i < n; ++i) {
    const uint32_t s = source[i];
    if ((s >> 24) == 255) {
      EXPECT_EQ(Pixel(fast, i, 0), s);
      // w = 255: red and green (dC + sC * 255) >> 8, blue (sB * 255) >> 8.
      const uint32_t d = dest[i];
      uint32_t lower = 0xFF000000u | (((s & 0xFF) * 255) >> 8);
      for (int k = 8; k < 24; k += 8)
        lower |= ((((d >> k) & 0xFF) + ((s >> k) & 0xFF) * 255) >> 8) << k;
      EXPECT_EQ(Pixel(general, i, 0), lower);
    } else {
      EXPECT_EQ(Pixel(fast, i, 0), Pixel(general, i, 0)) << std::hex << s << " over " << dest[i];
    }
  }
}

TEST(MemoryImageBlit, FastPathFollowsSourceRunsAcrossTheRectangle) {
  // Runs that continue past the source rectangle's right edge are cut there.
  std::vector<uint32_t> row = {0xFF0000FF, 0xFF0000FF, 0,          0,
                               0x8000FF00, 0x8000FF00, 0xFFFF0000, 0xFFFF0000};
  std::unique_ptr<MemoryImage> src(MakeImage(row, 8, 1));
  MemoryImage dest(nullptr);
  Fill(dest, 8, 1, 0xFF000000);
  dest.SetForcedAlphaFlags(false, false);
  dest.Blit(src.get(), 2, 0, Rect(1, 0, 5, 1), kWhite, DRAWMODE_NORMAL);
  // Source 1..5: opaque blue, two transparent, two translucent green (a = 128).
  EXPECT_EQ(Pixels(dest), (std::vector<uint32_t>{0xFF000000, 0xFF000000, 0xFF0000FF, 0xFF000000,
                                                 0xFF000000, 0xFF007F00, 0xFF007F00, 0xFF000000}));
}

TEST(MemoryImageBlit, FastPathFollowsThePixelsWhateverTheSourceFlagsSay) {
  // Whole images of one width (one copy of the block when the source is known
  // opaque), a part into a wider image, and a source whose forced flags call it
  // opaque though it holds clear and translucent pixels. The reference is the
  // scalar opaque-destination blend of each row: clear pixels leave the
  // destination, opaque ones are copied.
  struct Case {
    const char* name;
    int srcW, srcH, destW, destH;
    Rect from;
    int x, y;
    bool opaqueSource, forceOpaqueFlags;
  };
  const Case cases[] = {
      {"opaque, whole block", 9, 5, 9, 5, Rect(0, 0, 9, 5), 0, 0, true, false},
      {"opaque, rows of a wider image", 9, 5, 13, 7, Rect(1, 1, 7, 3), 4, 2, true, false},
      {"opaque, same width but a part", 9, 5, 9, 5, Rect(2, 0, 7, 5), 0, 0, true, false},
      {"mixed, whole block", 9, 5, 9, 5, Rect(0, 0, 9, 5), 0, 0, false, false},
      {"mixed under forced opaque flags", 9, 5, 9, 5, Rect(0, 0, 9, 5), 0, 0, false, true},
      {"mixed rows, forced flags", 9, 5, 12, 6, Rect(0, 1, 9, 4), 3, 2, false, true},
  };
  const SpanKernels::Table& scalar = *SpanKernels::ForForm(SpanKernels::Form::kScalar);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint32_t> source(static_cast<size_t>(c.srcW) * c.srcH);
    for (size_t i = 0; i < source.size(); ++i) {
      const uint32_t alphas[] = {0xFF, 0x00, 0x80, 0xFF, 0x01, 0xFE, 0xFF};
      const uint32_t a = c.opaqueSource ? 0xFF : alphas[i % 7];
      source[i] = (a << 24) | static_cast<uint32_t>((i * 0x9E3779u) & 0xFFFFFF);
    }
    std::vector<uint32_t> dest(static_cast<size_t>(c.destW) * c.destH);
    for (size_t i = 0; i < dest.size(); ++i)
      dest[i] = 0xFF000000u | static_cast<uint32_t>((i * 0x3C6EF3u + 0x1234) & 0xFFFFFF);
    std::unique_ptr<MemoryImage> src(MakeImage(source, c.srcW, c.srcH));
    if (c.forceOpaqueFlags) src->SetForcedAlphaFlags(false, false);
    MemoryImage img(nullptr);
    img.SetBits(dest.data(), c.destW, c.destH, true);
    img.SetForcedAlphaFlags(false, false);
    img.Blit(src.get(), c.x, c.y, c.from, kWhite, DRAWMODE_NORMAL);

    std::vector<uint32_t> expected = dest;
    for (int row = 0; row < c.from.height; ++row)
      scalar.blendOpaque(&expected[static_cast<size_t>(c.y + row) * c.destW + c.x],
                         &source[static_cast<size_t>(c.from.y + row) * c.srcW + c.from.x],
                         static_cast<size_t>(c.from.width));
    EXPECT_EQ(Pixels(img), expected);
    EXPECT_TRUE(drawtest::SentinelIntact(img));
  }
}

TEST(MemoryImageBlit, TintsWorkedByHand) {
  std::unique_ptr<MemoryImage> white(MakeImage({0xFFFFFFFF}, 1, 1));
  struct Case {
    Color color;
    uint32_t expected;
  } cases[] = {
      // Grey 128: red and blue through the pair, 126; green 127.
      {Color(128, 128, 128, 255), 0xFF7E7F7E},
      // Colour tint red: ((255 << 16) * 255 >> 8) * 255 >> 8 keeps 253.
      {Color(255, 0, 0, 255), 0xFFFD0000},
      // Half-transparent grey 255 over black: a = 127, w = 127.
      {Color(255, 255, 255, 127), 0xFF7E7E7E},
  };
  for (const Case& c : cases) {
    MemoryImage dest(nullptr);
    Fill(dest, 1, 1, 0xFF000000);
    dest.Blit(white.get(), 0, 0, Rect(0, 0, 1, 1), c.color, DRAWMODE_NORMAL);
    EXPECT_EQ(Pixel(dest, 0, 0), c.expected) << std::hex << c.color.ToARGB();
  }
  // A tint whose alpha makes a = 0 leaves the pixel.
  std::unique_ptr<MemoryImage> faint(MakeImage({0x01FFFFFF}, 1, 1));
  MemoryImage dest(nullptr);
  Fill(dest, 1, 1, 0x00000000);
  dest.Blit(faint.get(), 0, 0, Rect(0, 0, 1, 1), Color(10, 20, 30, 200), DRAWMODE_NORMAL);
  EXPECT_EQ(Pixel(dest, 0, 0), 0u);
}

// The two terms of each red-blue pair and green part are added before the
// mask, so their fraction bits may carry one into the channel: 0x80FFFFFF over
// 0xFF010101 gives red 0x7F807F + 0x008000 = 0x80007F, not 0x7F007F.
TEST(MemoryImageBlit, SplitFormsCarryTheTermsFractions) {
  struct Case {
    uint32_t dest, source;
    Color color;
    bool opaqueFlags;  // forced (false, false): the fast path for untinted draws
    uint32_t expected;
  } cases[] = {
      {0xFF010101, 0x80FFFFFF, kWhite, true, 0xFF80807F},
      {0xFF010101, 0x80FFFFFF, kWhite, false, 0xFF80807F},
      {0x80010101, 0x80FFFFFF, kWhite, false, 0xBFA9A9A9},
      {0xFF3366CC, 0x40FF8001, kWhite, true, 0xFF666C99},
      {0xFF3366CC, 0x40FF8001, kWhite, false, 0xFF666C99},
      // Grey tint 128 at alpha 128: a = 128, w = 128.
      {0xFF010101, 0xFFFFFFFF, Color(128, 128, 128, 128), false, 0xFF40403F},
      {0xFF3366CC, 0x40FF8001, Color(192, 192, 192, 255), false, 0xFF566499},
      // Colour tints: red and green carry, blue is taken as a byte.
      {0xFF010101, 0xFFFFFFFF, Color(128, 128, 129, 128), false, 0xFF404040},
      {0xFF3366CC, 0x80FF8001, Color(192, 64, 32, 255), false, 0xFF794366},
  };
  for (const Case& c : cases) {
    std::unique_ptr<MemoryImage> src(MakeImage({c.source}, 1, 1));
    MemoryImage dest(nullptr);
    Fill(dest, 1, 1, c.dest);
    if (!c.opaqueFlags) dest.SetForcedAlphaFlags(false, true);
    dest.Blit(src.get(), 0, 0, Rect(0, 0, 1, 1), c.color, DRAWMODE_NORMAL);
    EXPECT_EQ(Pixel(dest, 0, 0), c.expected)
        << std::hex << c.source << " over " << c.dest << " tint " << c.color.ToARGB();
  }
}

TEST(MemoryImageBlit, AdditiveBlitWorkedByHand) {
  // Opaque source (no translucent pixels): plain add, even of transparent
  // pixels' colour; the destination's alpha stays.
  std::unique_ptr<MemoryImage> opaque(MakeImage({0xFF64640A, 0x00102030}, 2, 1));
  EXPECT_FALSE(opaque->hasTranslucency);
  MemoryImage dest(nullptr);
  Fill(dest, 2, 1, 0x4064C8FA);  // (100, 200, 250) at alpha 0x40
  dest.Blit(opaque.get(), 0, 0, Rect(0, 0, 2, 1), kWhite, DRAWMODE_ADDITIVE);
  EXPECT_EQ(Pixels(dest), (std::vector<uint32_t>{0x40C8FFFF, 0x4074E8FF}));

  // Translucent source: the colour is weighted by its alpha, c * a / 256.
  std::unique_ptr<MemoryImage> translucent(MakeImage({0x80C86432}, 1, 1));
  MemoryImage dest2(nullptr);
  Fill(dest2, 1, 1, 0xFF000000);
  dest2.Blit(translucent.get(), 0, 0, Rect(0, 0, 1, 1), kWhite, DRAWMODE_ADDITIVE);
  EXPECT_EQ(Pixel(dest2, 0, 0), 0xFF643219u);

  // Tinted (255, 128, 0): k = (255, 128, 0); opaque source (200, 200, 200)
  // adds k * c / 256 = (199, 100, 0).
  std::unique_ptr<MemoryImage> grey(MakeImage({0xFFC8C8C8}, 1, 1));
  MemoryImage dest3(nullptr);
  Fill(dest3, 1, 1, 0xFF010101);
  dest3.Blit(grey.get(), 0, 0, Rect(0, 0, 1, 1), Color(255, 128, 0, 255), DRAWMODE_ADDITIVE);
  EXPECT_EQ(Pixel(dest3, 0, 0), 0xFFC86501u);

  // Tinted over a translucent source: red (200 * 255 * 128) >> 16 = 99,
  // green (128 * 100 * 128) / 65536 = 25, blue (128 * ((0 * 50) / 256)) >> 8 = 0.
  MemoryImage dest4(nullptr);
  Fill(dest4, 1, 1, 0xFF000000);
  dest4.Blit(translucent.get(), 0, 0, Rect(0, 0, 1, 1), Color(255, 128, 0, 255), DRAWMODE_ADDITIVE);
  EXPECT_EQ(Pixel(dest4, 0, 0), 0xFF631900u);
}

TEST(MemoryImageBlit, PalettizedSourceDrawsTheSame) {
  const std::vector<uint32_t> sprite = SpritePixels();
  std::unique_ptr<MemoryImage> plain(MakeImage(sprite, 16, 16));
  std::unique_ptr<MemoryImage> indexed(MakeImage(sprite, 16, 16));
  ASSERT_TRUE(indexed->Palettize());
  for (int mode : {DRAWMODE_NORMAL, DRAWMODE_ADDITIVE}) {
    for (const Color& color : {kWhite, Color(90, 90, 90, 200), Color(255, 100, 0, 255)}) {
      for (bool forced : {false, true}) {
        MemoryImage a(nullptr), b(nullptr);
        Fill(a, 20, 20, 0xFF304050);
        Fill(b, 20, 20, 0xFF304050);
        if (forced) {
          a.SetForcedAlphaFlags(false, false);
          b.SetForcedAlphaFlags(false, false);
        }
        a.Blit(plain.get(), 3, 2, Rect(1, 2, 14, 13), color, mode);
        b.Blit(indexed.get(), 3, 2, Rect(1, 2, 14, 13), color, mode);
        EXPECT_EQ(Pixels(a), Pixels(b)) << mode;
      }
    }
  }
  EXPECT_TRUE(indexed->IsPalettized());  // read through its table, not unpalettized
}

TEST(MemoryImageBlit, RefusedAndCutBlits) {
  std::unique_ptr<MemoryImage> src(MakeImage(std::vector<uint32_t>(16, 0xFFFFFFFF), 4, 4));
  const std::vector<uint32_t> black(25, 0xFF000000);
  // Source rectangles leaving the source, other draw modes, other image kinds.
  const Rect bad[] = {Rect(-1, 0, 2, 2),        Rect(0, -1, 2, 2), Rect(3, 0, 2, 2),
                      Rect(0, 3, 2, 2),         Rect(0, 0, -1, 2), Rect(0, 0, 5, 1),
                      Rect(2147483647, 0, 2, 2)};
  for (const Rect& r : bad) {
    for (int mode : {DRAWMODE_NORMAL, DRAWMODE_ADDITIVE}) {
      MemoryImage dest(nullptr);
      Fill(dest, 5, 5, 0xFF000000);
      src->drawn = false;
      dest.Blit(src.get(), 1, 1, r, kWhite, mode);
      EXPECT_EQ(Pixels(dest), black) << r.x << "," << r.y << "," << r.width;
      EXPECT_TRUE(src->drawn);
    }
  }
  MemoryImage dest(nullptr);
  Fill(dest, 5, 5, 0xFF000000);
  dest.Blit(src.get(), 0, 0, Rect(0, 0, 4, 4), kWhite, 2);
  Image plainImage;
  plainImage.width = plainImage.height = 4;
  dest.Blit(&plainImage, 0, 0, Rect(0, 0, 4, 4), kWhite, DRAWMODE_NORMAL);
  EXPECT_TRUE(plainImage.drawn);
  dest.Blit(nullptr, 0, 0, Rect(0, 0, 4, 4), kWhite, DRAWMODE_NORMAL);
  EXPECT_EQ(Pixels(dest), black);

  // Placed across the destination's edges, the copy is cut at all four.
  for (int mode : {DRAWMODE_NORMAL, DRAWMODE_ADDITIVE}) {
    MemoryImage cut(nullptr);
    Fill(cut, 5, 5, 0xFF000000);
    cut.Blit(src.get(), 3, -2, Rect(0, 0, 4, 4), kWhite, mode);
    cut.Blit(src.get(), -3, 4, Rect(0, 0, 4, 4), kWhite, mode);
    std::vector<uint32_t> expected = black;
    for (int y = 0; y < 2; ++y)
      for (int x = 3; x < 5; ++x) expected[y * 5 + x] = 0xFFFFFFFF;
    expected[20] = 0xFFFFFFFF;
    EXPECT_EQ(Pixels(cut), expected);
    EXPECT_TRUE(drawtest::SentinelIntact(cut));
  }
}

TEST(MemoryImageBlit, TintedBlitsMatchGolden) {
  // Columns: untinted, grey tint, colour tint, translucent colour tint,
  // additive, additive tinted. Top row over an opaque checkerboard, bottom
  // row over stripes of transparent and half-transparent pixels.
  std::unique_ptr<MemoryImage> sprite(MakeImage(SpritePixels(), 16, 16));
  MemoryImage img(nullptr);
  std::vector<uint32_t> background(6 * 18 * 2 * 18, 0);
  for (int y = 0; y < 18; ++y)
    for (int x = 0; x < 6 * 18; ++x) {
      background[y * 108 + x] = ((x / 3 + y / 3) % 2) ? 0xFF606060 : 0xFFA0A0A0;
      background[(y + 18) * 108 + x] = ((x + y) / 4 % 2) ? 0x80306090 : 0x00000000;
    }
  img.SetBits(background.data(), 108, 36, true);
  const struct {
    Color color;
    int mode;
  } draws[] = {{kWhite, 0},
               {Color(128, 128, 128, 255), 0},
               {Color(255, 160, 40, 255), 0},
               {Color(40, 160, 255, 128), 0},
               {kWhite, 1},
               {Color(255, 64, 64, 200), 1}};
  for (int i = 0; i < 6; ++i)
    for (int row = 0; row < 2; ++row)
      img.Blit(sprite.get(), i * 18 + 1, row * 18 + 1, Rect(0, 0, 16, 16), draws[i].color,
               draws[i].mode);
  drawtest::ExpectMatchesGolden(img, "blit_tinted.png");
}

TEST(MemoryImageBlit, DrawingDoesNotAllocateOnceTablesExist) {
  std::unique_ptr<MemoryImage> sprite(MakeImage(SpritePixels(), 16, 16));
  MemoryImage opaqueDest(nullptr), dest(nullptr);
  Fill(opaqueDest, 64, 64, 0xFF000000);
  opaqueDest.SetForcedAlphaFlags(false, false);
  Fill(dest, 64, 64, 0x80000000);
  auto drawAll = [&] {
    opaqueDest.Blit(sprite.get(), 3, 4, Rect(0, 0, 16, 16), kWhite, DRAWMODE_NORMAL);
    dest.Blit(sprite.get(), 3, 4, Rect(0, 0, 16, 16), Color(90, 90, 90, 200), DRAWMODE_NORMAL);
    dest.Blit(sprite.get(), 3, 4, Rect(0, 0, 16, 16), Color(200, 90, 9, 200), DRAWMODE_NORMAL);
    dest.Blit(sprite.get(), 3, 4, Rect(0, 0, 16, 16), kWhite, DRAWMODE_ADDITIVE);
    dest.FillRect(Rect(0, 0, 30, 30), Color(1, 2, 3, 100), 0);
    dest.DrawLine(0, 0, 40, 13, Color(1, 2, 3, 100), 0);
    dest.DrawLineAA(0, 0, 40, 13, Color(1, 2, 3, 100), 0);
    dest.BlitRotated(sprite.get(), 20, 20, Rect(0, 0, 16, 16), Rect(0, 0, 64, 64), kWhite, 0, 0.7,
                     8, 8);
    dest.BlitStretched(sprite.get(), Rect(2, 2, 40, 30), Rect(0, 0, 16, 16), Rect(0, 0, 64, 64),
                       kWhite, 0, true);
    dest.BlitStretched(sprite.get(), Rect(2, 2, 40, 30), Rect(0, 0, 16, 16), Rect(0, 0, 64, 64),
                       kWhite, 0, false);
  };
  drawAll();  // builds the source's run table and the stretch's scratch grids
  // Once the lazily built tables exist, drawing allocates nothing.
  const long long before = testing::AllocationCount();
  drawAll();
  EXPECT_EQ(testing::AllocationCount() - before, 0);
}

}  // namespace
}  // namespace Quib
