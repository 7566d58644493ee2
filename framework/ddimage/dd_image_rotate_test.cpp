// Rotated, sub-pixel, stretched and transformed blits and the anti-aliased
// line of the surface image.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "framework/ddimage/dd_image.h"
#include "framework/ddimage/dd_interface.h"
#include "framework/graphics/image_host.h"
#include "framework/graphics/matrix3x3.h"
#include "framework/graphics/rasterize_triangles.h"
#include "framework/rasterizer/triangle_rasterizer.h"
#include "framework/rasterizer/triangle_routines.h"
#include "platform/headless/headless_display_window.h"

namespace Quib {
namespace {

using namespace platform;

// Fixture that runs the surface image against the headless display. A test calls Open with a pixel
// format, builds images through Make or Dest, draws, and then reads the surface back with Raw, so
// the expected values are stated in the layout of that format and not as ARGB.
class SurfaceDrawTest : public ::testing::Test {
 protected:
  // May be called several times in one test, which the format loops rely on. The images go before
  // the display because each was built with a pointer to it, and the display goes before the
  // machine underneath is reset. Image pointers handed out earlier dangle after this call.
  void Open(const PixelFormat& format) {
    images.clear();
    display.reset();
    DisplayMachine machine;
    machine.desktopFormat = format;
    DisplaySystem::Get().Reset(machine);
    settings.width = 32;
    settings.height = 24;
    display = std::make_unique<DDInterface>(&host, &settings);
    ASSERT_EQ(display->Init(&window, true), DDInterface::RESULT_OK);
  }
  // Same order as in Open: images, then display, then the machine, which is put back to its
  // default so that a format or fault set by one test does not reach the next.
  void TearDown() override {
    images.clear();
    display.reset();
    DisplaySystem::Get().Reset();
  }
  // The fixture keeps ownership; the returned pointer is good until the next Open or until images
  // is cleared. No surface is requested here, which lets a test check that a draw stayed in
  // software.
  DDImage* Make(const std::vector<uint32_t>& pixels, int w, int h) {
    images.push_back(std::make_unique<DDImage>(display.get()));
    images.back()->SetBits(pixels.data(), w, h, true);
    return images.back().get();
  }
  // An opaque destination of one colour whose pixels live only in its surface.
  DDImage* Dest(uint32_t argb, int w = 24, int h = 16) {
    DDImage* d = Make(std::vector<uint32_t>(static_cast<size_t>(w) * h, argb), w, h);
    // The surface has to exist before the software copies are dropped, since from then on it is
    // the only holder of the pixels. Tests later check that bits is still null to prove that a
    // draw went straight to the surface.
    EXPECT_NE(d->EnsureSurface(), nullptr);
    d->DropSoftwareCopies();
    return d;
  }
  // The raw surface values, row by row.
  std::vector<uint32_t> Raw(DDImage* image) {
    // Lock fills lockedDesc, so the description is read only after it, and the Unlock below pairs
    // with it before any further drawing.
    EXPECT_TRUE(image->Lock());
    std::vector<uint32_t> out;
    const auto& d = image->lockedDesc;
    for (int y = 0; y < d.height; ++y)
      for (int x = 0; x < d.width; ++x) {
        // Rows are stepped by the pitch in bytes, which need not equal width times pixel size. The
        // result is packed without gaps, so tests index it as y * width + x; 16-bit values are
        // widened unchanged.
        const uint8_t* row = static_cast<uint8_t*>(d.pixels) + y * d.pitch;
        out.push_back(d.format.bitCount == 32 ? reinterpret_cast<const uint32_t*>(row)[x]
                                              : reinterpret_cast<const uint16_t*>(row)[x]);
      }
    image->Unlock();
    return out;
  }

  ImageHost host;
  DisplaySettings settings;
  HeadlessDisplayWindow window{32, 24};
  std::unique_ptr<DDInterface> display;
  std::vector<std::unique_ptr<DDImage>> images;
};

const Color kWhite(255, 255, 255);

// At angle 0 and an integer position the sample block of the last column and
// row would leave the source: they stay, and every other pixel shows its
// source pixel at coverage 254.
TEST_F(SurfaceDrawTest, RotatedAtAngleZeroWritesTheInnerColumnsAndRows) {
  // Expected values are raw surface values. White at coverage 254 gives 255 x 254 >> 8 = 253 =
  // 0xFD per channel in the 32-bit layouts.
  struct Case {
    PixelFormat format;
    uint32_t expected;  // white at coverage 254 over black
  };
  for (const Case& c : {Case{kFormatRgb32, 0x00FDFDFD}, Case{kFormat565, 0xFFFF},
                        Case{kFormat555, 0x7FFF}, Case{kFormatBgr32, 0x00FDFDFD}}) {
    SCOPED_TRACE(c.format.redMask);
    Open(c.format);
    MemoryImage source(&host);
    const std::vector<uint32_t> white(12, 0xFFFFFFFF);
    source.SetBits(white.data(), 4, 3, true);
    DDImage* dest = Dest(0xFF000000);
    dest->BlitAtFloat(&source, 5, 2, Rect(0, 0, 4, 3), Rect(0, 0, 24, 16), kWhite, 0);
    EXPECT_TRUE(source.drawn);
    // Still null, so the blit wrote to the surface and did not bring back a software copy.
    EXPECT_EQ(dest->bits, nullptr);
    const std::vector<uint32_t> raw = Raw(dest);
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 24; ++x) {
        // The 4 x 3 source placed at (5, 2) spans columns 5 to 8 and rows 2 to 4. Columns 5 and 8
        // and row 4 keep the black destination, which leaves a block of 2 x 2 pixels.
        const bool inside = x >= 6 && x <= 7 && y >= 2 && y <= 3;
        ASSERT_EQ(raw[y * 24 + x], inside ? c.expected : 0u) << x << "," << y;
      }
  }
}

TEST_F(SurfaceDrawTest, RotatedSubPixelWeightsAndAdditiveMode) {
  Open(kFormatRgb32);
  MemoryImage source(&host);
  // Column 0 white, the others black, all opaque.
  std::vector<uint32_t> pixels(4 * 3, 0xFF000000);
  // A single white column next to black ones makes the horizontal weight readable directly from
  // the grey level of the result.
  for (int y = 0; y < 3; ++y) pixels[y * 4] = 0xFFFFFFFF;
  source.SetBits(pixels.data(), 4, 3, true);
  DDImage* dest = Dest(0xFF000000);
  // With x at 10.25, destination column 11 samples source position 0.75: a quarter of white column
  // 0 and three quarters of black column 1. 255 x 63 >> 8 = 62, the 0x3E expected below.
  dest->BlitAtFloat(&source, 10.25f, 1, Rect(0, 0, 4, 3), Rect(0, 0, 24, 16), kWhite, 0);
  std::vector<uint32_t> raw = Raw(dest);
  EXPECT_EQ(raw[1 * 24 + 10], 0u);  // source position -0.25: skipped
  // Weights 16382 and 49152: coverage 63 of white, 191 of black.
  EXPECT_EQ(raw[1 * 24 + 11], 0x003E3E3Eu);

  // Additive (every mode but 0): 255/256 of an opaque grey at coverage 254.
  MemoryImage grey(&host);
  const std::vector<uint32_t> greys(9, 0xFF808080);
  grey.SetBits(greys.data(), 3, 3, true);
  // Both modes must give the same sum. The channels start at 16, 32 and 48 and end at 142, 158 and
  // 174, below 255, so clamping plays no part here.
  for (int mode : {1, 2}) {
    DDImage* sum = Dest(0xFF102030);
    sum->BlitAtFloat(&grey, 4, 4, Rect(0, 0, 3, 3), Rect(0, 0, 24, 16), kWhite, mode);
    raw = Raw(sum);
    // 128 x 254 = 32512; x 255 >> 16 = 126 added to each channel.
    EXPECT_EQ(raw[4 * 24 + 4], 0x102030u);  // column x stays
    EXPECT_EQ(raw[4 * 24 + 5], ((0x10u + 126) << 16) | ((0x20u + 126) << 8) | (0x30u + 126));
  }
}

// At a quarter turn the step across a row is 0: a row is drawn whole or skipped.
TEST_F(SurfaceDrawTest, RotatedQuarterTurnRowsAreAllOrNothing) {
  Open(kFormatRgb32);
  MemoryImage source(&host);
  const std::vector<uint32_t> white(6 * 4, 0xFFFFFFFF);
  source.SetBits(white.data(), 6, 4, true);
  DDImage* dest = Dest(0xFF000000);
  // The turn is about the point (3, 2), the middle of the 6 x 4 source, so the turned image stays
  // well inside the destination and clipping cannot shorten a row.
  dest->BlitRotated(&source, 8, 4, Rect(0, 0, 6, 4), Rect(0, 0, 24, 16), kWhite, 0,
                    3.14159265358979 / 2, 3, 2);
  const std::vector<uint32_t> raw = Raw(dest);
  int firstRow = -1;
  std::vector<int> columns;
  for (int y = 0; y < 16; ++y) {
    std::vector<int> written;
    for (int x = 0; x < 24; ++x)
      if (raw[y * 24 + x] != 0) written.push_back(x);
    if (written.empty()) continue;
    // The first row with any pixel sets the pattern that the later drawn rows are compared with;
    // empty rows are passed over because a skipped row is a valid outcome.
    if (firstRow < 0) {
      firstRow = y;
      columns = written;
    }
    EXPECT_EQ(written, columns) << y;
  }
  // Without this check an entirely empty result would pass, as the loop would have compared
  // nothing.
  EXPECT_GE(firstRow, 0);
}

// The 32-bit source goes through the shared sampling kernel, a palettized one
// through the scalar sampler: every routine on every format gives the same
// pixels from both, at an angle that uses every weight.
TEST_F(SurfaceDrawTest, EveryRotatedRoutineOnEveryFormat) {
  std::vector<uint32_t> pixels;
  for (int i = 0; i < 64; ++i) {
    // Cycles through transparent, partly transparent and opaque pixels, one, one and three in
    // every five, so that the skip, blend and plain cases of a routine all meet in neighbouring
    // samples.
    const uint32_t alpha = i % 5 == 0 ? 0 : i % 5 == 1 ? 0x70 : 0xFF;
    pixels.push_back((alpha << 24) | ((i * 37) % 256) << 16 | ((i * 91) % 256) << 8 |
                     (i * 13) % 256);
  }
  for (const PixelFormat& format : {kFormat565, kFormat555, kFormatRgb32, kFormatBgr32}) {
    Open(format);
    for (const Color& color : {kWhite, Color(200, 100, 50, 180)})
      for (int mode : {0, 1}) {
        SCOPED_TRACE(testing::Message() << format.redMask << " " << color.red << " " << mode);
        MemoryImage straight(&host);
        straight.SetBits(pixels.data(), 8, 8, true);
        MemoryImage palettized(&host);
        palettized.SetBits(pixels.data(), 8, 8, true);
        // 64 pixels hold at most 64 different values, so the conversion is expected to succeed; if
        // it did not, both sources would be of the same kind and the comparison would prove
        // nothing.
        ASSERT_TRUE(palettized.Palettize());
        DDImage* a = Dest(0xFF406080);
        DDImage* b = Dest(0xFF406080);
        // The fractional position and the angle of 0.6 are the same for both draws, so any
        // difference can come only from how the source is stored. White and a tinted, translucent
        // colour are each tried in normal and additive mode.
        a->BlitRotated(&straight, 6.4f, 3.7f, Rect(0, 0, 8, 8), Rect(0, 0, 24, 16), color, mode,
                       0.6, 4, 4);
        b->BlitRotated(&palettized, 6.4f, 3.7f, Rect(0, 0, 8, 8), Rect(0, 0, 24, 16), color, mode,
                       0.6, 4, 4);
        const std::vector<uint32_t> ra = Raw(a), rb = Raw(b);
        EXPECT_EQ(ra, rb);
        // Pixel 0 is a corner that the rotated image does not reach, so it holds the plain
        // background. More than 10 pixels differing from it shows that something was drawn; two
        // untouched surfaces would also be equal.
        int changed = 0;
        for (uint32_t v : ra) changed += v != ra[0];
        EXPECT_GT(changed, 10);
      }
  }
}

TEST_F(SurfaceDrawTest, StretchNearestColumnsForwardAndMirrored) {
  Open(kFormatRgb32);
  std::vector<uint32_t> pixels(100);
  // Blue carries the source column plus one. The one is taken off again in columnsOf, so an
  // untouched black pixel reads as -1 and cannot be mistaken for source column 0.
  for (int i = 0; i < 100; ++i) pixels[i] = 0xFF000000u | static_cast<uint32_t>(i % 10 + 1);
  MemoryImage source(&host);
  source.SetBits(pixels.data(), 10, 10, true);
  const auto columnsOf = [&](DDImage* dest) {
    const std::vector<uint32_t> raw = Raw(dest);
    std::vector<int> out;
    // Row 3 stands for the whole picture, since the columns are what is tested and the source rows
    // are all alike.
    for (int x = 0; x < 24; ++x) out.push_back(static_cast<int>(raw[3 * 24 + x] & 0xFF) - 1);
    return out;
  };
  DDImage* whole = Dest(0xFF000000);
  // A stretch from 10 to 20 columns shows each source column twice, hence x / 2. The clip is 24
  // rows high while the image has only 16, so the clip must also be cut to the image.
  whole->BlitStretched(&source, Rect(0, 0, 20, 20), Rect(0, 0, 10, 10), Rect(0, 0, 24, 24), kWhite,
                       0, true);
  std::vector<int> expected;
  for (int x = 0; x < 24; ++x) expected.push_back(x < 20 ? x / 2 : -1);
  EXPECT_EQ(columnsOf(whole), expected);

  // The clip starts at destination column 5, which is source position 5 / 2 = 2.5, and each column
  // adds 0.5: 2.5, 3.0, 3.5 and so on up to 7.0, cut to whole columns. Starting from a rounded 2
  // or 3 would shift the pairs.
  const std::vector<int> clipped = {2, 3, 3, 4, 4, 5, 5, 6, 6, 7};
  DDImage* forward = Dest(0xFF000000);
  forward->BlitStretched(&source, Rect(0, 0, 20, 20), Rect(0, 0, 10, 10), Rect(5, 0, 10, 20),
                         kWhite, 0, true);
  DDImage* mirrored = Dest(0xFF000000);
  // The same source span is laid down from right to left: column 14 shows source column 2 and
  // column 5 shows 7. Filtering is not wanted here even though fast is false, because mirrored
  // stretches go through the nearest-neighbour loops either way.
  mirrored->BlitStretchedMirrored(&source, Rect(0, 0, 20, 20), Rect(0, 0, 10, 10),
                                  Rect(5, 0, 10, 20), kWhite, 0, false);
  const std::vector<int> f = columnsOf(forward), m = columnsOf(mirrored);
  for (int k = 0; k < 10; ++k) {
    EXPECT_EQ(f[5 + k], clipped[k]) << k;
    EXPECT_EQ(m[14 - k], clipped[k]) << k;
  }
  // The columns directly beside the clip, 4 and 15, must be untouched in both directions; the
  // mirrored loop starts from the right edge and would show an error of one there.
  EXPECT_EQ(f[4], -1);
  EXPECT_EQ(f[15], -1);
  EXPECT_EQ(m[4], -1);
  EXPECT_EQ(m[15], -1);
}

TEST_F(SurfaceDrawTest, StretchPathsAndColours) {
  Open(kFormatRgb32);
  // A fast opaque surface source is one scaled copy, keyed when it has
  // transparent pixels.
  DDImage* keyed = Make({0xFF112233, 0x00000000, 0xFF445566, 0xFF778899}, 2, 2);
  // Giving the source its own surface up front means that the call count taken below covers the
  // stretch alone.
  ASSERT_NE(keyed->EnsureSurface(), nullptr);
  DDImage* dest = Dest(0xFF000000);
  // Read after the destination is prepared and compared as a difference, so earlier copies do not
  // matter. A rise of exactly one rules out the pixel loops.
  const int blts = DisplaySystem::Get().CallCount("Blt");
  dest->BlitStretched(keyed, Rect(0, 0, 4, 4), Rect(0, 0, 2, 2), Rect(0, 0, 24, 16), kWhite, 0,
                      true);
  EXPECT_EQ(DisplaySystem::Get().CallCount("Blt"), blts + 1);
  // Each source pixel becomes a 2 x 2 block: (0, 0) shows the first, (3, 0) lies in the
  // transparent second and (3, 3) in the fourth. The top byte is masked off because it holds no
  // colour in this layout.
  std::vector<uint32_t> raw = Raw(dest);
  EXPECT_EQ(raw[0] & 0xFFFFFF, 0x112233u);
  EXPECT_EQ(raw[3] & 0xFFFFFF, 0u);  // the transparent quarter kept the destination
  EXPECT_EQ(raw[3 * 24 + 3] & 0xFFFFFF, 0x778899u);

  // Colour alpha 0 leaves the destination; a filtered stretch of an opaque
  // image lands in the surface through a temporary image.
  MemoryImage source(&host);
  const std::vector<uint32_t> red(4, 0xFFFF0000);
  source.SetBits(red.data(), 2, 2, true);
  DDImage* kept = Dest(0xFF204060);
  // Scaling the source alpha gives 255 x 0 / 255 = 0, which the normal formula treats as nothing
  // to write.
  kept->BlitStretched(&source, Rect(0, 0, 8, 8), Rect(0, 0, 2, 2), Rect(0, 0, 24, 16),
                      Color(255, 255, 255, 0), 0, true);
  raw = Raw(kept);
  EXPECT_EQ(raw[0] & 0xFFFFFF, 0x204060u);
  DDImage* filtered = Dest(0xFF000000);
  // The stretch covers pixels 2 to 9, so (5, 5) is well inside and (1, 1) just outside. The red
  // bound of 0xF0 leaves room for filter rounding, while green and blue must be exactly 0.
  filtered->BlitStretched(&source, Rect(2, 2, 8, 8), Rect(0, 0, 2, 2), Rect(0, 0, 24, 16), kWhite,
                          0, false);
  EXPECT_EQ(filtered->bits, nullptr);
  raw = Raw(filtered);
  EXPECT_GE((raw[5 * 24 + 5] >> 16) & 0xFF, 0xF0u);
  EXPECT_EQ(raw[5 * 24 + 5] & 0xFFFF, 0u);
  EXPECT_EQ(raw[1 * 24 + 1], 0u);

  // A destination with a transparent pixel takes the software stretch.
  std::vector<uint32_t> holes(24 * 16, 0xFF000000);
  // One transparent pixel is enough to send the whole draw to software. The image comes from Make,
  // not Dest, so the null surface checked below shows that none was created along the way.
  holes[0] = 0;
  DDImage* soft = Make(holes, 24, 16);
  soft->BlitStretched(&source, Rect(2, 2, 8, 8), Rect(0, 0, 2, 2), Rect(0, 0, 24, 16), kWhite, 0,
                      false);
  EXPECT_EQ(soft->surface, nullptr);
  EXPECT_GE((soft->GetBits()[5 * 24 + 5] >> 16) & 0xFF, 0xF0u);
}

// The four stretch formulas on 16-bit layouts, draw mode 2 adding like 1.
TEST_F(SurfaceDrawTest, StretchFormulasOn16Bits) {
  // The source and dest fields are ARGB; expected is the raw 16-bit value. For example, 0x8410 is
  // 16, 32 and 16 in the 5, 6 and 5 bit channels, about half of white.
  struct Case {
    const char* name;
    PixelFormat format;
    int mode;
    Color color;
    uint32_t source, dest, expected;
  };
  // A white source tinted red gives 31 x 255 >> 8 = 30, not 31. Adding 0xA0 to 0xA0 is 20 + 20 =
  // 40 in five bits and clamps to 31, while 0x28 plus 0x50 is 5 + 10 = 15. The last row keeps its
  // destination: 2, 4 and 6 pack to 0x0886.
  const Case cases[] = {
      {"565 normal white half", kFormat565, 0, kWhite, 0x80FFFFFF, 0xFF000000, 0x8410},
      {"565 normal colour", kFormat565, 0, Color(255, 0, 0), 0xFFFFFFFF, 0xFF000000, 30u << 11},
      {"565 add white", kFormat565, 1, kWhite, 0xFFA00000, 0xFFA00000, 31u << 11},
      {"565 mode 2 adds", kFormat565, 2, kWhite, 0xFF280000, 0xFF500000, 15u << 11},
      {"555 add colour", kFormat555, 1, Color(255, 0, 0), 0xFFFFFFFF, 0xFF000000, 30u << 10},
      {"555 colour alpha 0", kFormat555, 0, Color(10, 20, 30, 0), 0xFFFFFFFF, 0xFF102030, 0x0886},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Open(c.format);
    MemoryImage source(&host);
    const std::vector<uint32_t> pixels(4, c.source);
    source.SetBits(pixels.data(), 2, 2, true);
    DDImage* dest = Dest(c.dest, 8, 8);
    dest->BlitStretched(&source, Rect(2, 2, 4, 4), Rect(0, 0, 2, 2), Rect(0, 0, 8, 8), c.color,
                        c.mode, true);
    const std::vector<uint32_t> raw = Raw(dest);
    // (3, 3) lies inside the stretched square of pixels 2 to 5 and (1, 1) outside it, where the
    // value must equal the untouched corner.
    EXPECT_EQ(raw[3 * 8 + 3], c.expected);
    EXPECT_EQ(raw[1 * 8 + 1], raw[0]);
  }
}

TEST_F(SurfaceDrawTest, AntiAliasedLineWeights) {
  Open(kFormatRgb32);
  DDImage* dest = Dest(0xFF000000, 8, 8);
  dest->DrawLineAA(0, 0, 4, 2, kWhite, 0);
  std::vector<uint32_t> raw = Raw(dest);
  // White is 254 per channel in the line's colour form; weight w over black
  // gives (254 x w) >> 8.
  const auto grey = [](uint32_t w) { return ((254 * w) >> 8) * 0x010101u; };
  // The line drops half a row per column. At column 1 it runs between rows 0 and 1, which share
  // 127 + 128 = 255; at column 2 it sits on row 1, which takes 255 and leaves 0 for the row below.
  EXPECT_EQ(raw[0 * 8 + 0], grey(255));
  EXPECT_EQ(raw[0 * 8 + 1], grey(127));
  EXPECT_EQ(raw[1 * 8 + 1], grey(128));
  EXPECT_EQ(raw[1 * 8 + 2], grey(255));
  EXPECT_EQ(raw[2 * 8 + 2], grey(0));
  EXPECT_EQ(raw[1 * 8 + 3], grey(127));
  EXPECT_EQ(raw[2 * 8 + 3], grey(128));
  EXPECT_EQ(raw[2 * 8 + 4], grey(127));
  EXPECT_EQ(dest->bits, nullptr);

  // Colour alpha 128 scales each weight by 129/256.
  DDImage* half = Dest(0xFF000000, 8, 8);
  half->DrawLineAA(0, 0, 4, 2, Color(255, 255, 255, 128), 0);
  raw = Raw(half);
  // 255 x 129 >> 8 = 128 and 127 x 129 >> 8 = 63, so the scaling is applied to the weight first
  // and the colour is multiplied afterwards.
  EXPECT_EQ(raw[0], grey((255 * 129) >> 8));
  EXPECT_EQ(raw[1], grey((127 * 129) >> 8));

  // A steep line walking left puts its side pixels on the left: it is the
  // mirror image of the same line walking right.
  DDImage* steep = Dest(0xFF000000, 8, 8);
  steep->DrawLineAA(5, 0, 3, 6, kWhite, 0);
  DDImage* mirror = Dest(0xFF000000, 8, 8);
  // Mirroring an 8-pixel row maps x to 7 - x, so the ends 5 and 3 become 2 and 4.
  mirror->DrawLineAA(2, 0, 4, 6, kWhite, 0);
  const std::vector<uint32_t> a = Raw(steep), b = Raw(mirror);
  int sides = 0;
  for (int y = 0; y < 8; ++y) {
    int drawn = 0;
    for (int x = 0; x < 8; ++x) {
      ASSERT_EQ(a[y * 8 + x], b[y * 8 + 7 - x]) << x << "," << y;
      drawn += a[y * 8 + x] != 0;
    }
    // Counts rows with exactly two lit pixels. Without enough of them, two lines drawn with no
    // side pixels would also be mirror images and the test would miss its point.
    sides += drawn == 2;
  }
  EXPECT_GT(sides, 2);

  // Lines along the last row and column, and past the corner: the side pixels
  // beyond the surface are not written (the sanitizer build sees any write).
  DDImage* edge = Dest(0xFF000000, 8, 8);
  edge->DrawLineAA(0, 6, 7, 7, kWhite, 0);
  edge->DrawLineAA(6, 0, 7, 7, kWhite, 0);
  // Ends at (11.5, 9.5), beyond the 8 x 8 surface, so the line has to be cut as well as its side
  // pixels.
  edge->DrawLineAA(0.5, 0.5, 11.5, 9.5, kWhite, 0);
  edge->DrawLineAA(7.9, 0, 5, 7.9, kWhite, 0);
  raw = Raw(edge);
  EXPECT_NE(raw[7 * 8 + 7], 0u);

  // Additive anti-aliased lines draw nothing on the surface.
  DDImage* additive = Dest(0xFF000000, 8, 8);
  additive->DrawLineAA(0, 0, 4, 2, kWhite, 1);
  for (uint32_t v : Raw(additive)) ASSERT_EQ(v, 0u);
}

// A rotate-and-scale matrix gives the same colours in a software image and in
// a 32-bit surface.
TEST_F(SurfaceDrawTest, TransformedBlitMatchesTheSoftwareImage) {
  Open(kFormatRgb32);
  // The triangle routines and the rasterizer are installed before any transformed blit. The
  // rasterizer is global, so the end of the test takes it away again.
  InitTriangleRoutines();
  InstallSoftwareRasterizer();
  std::vector<uint32_t> pixels(16 * 16);
  // The channels change at different rates from pixel to pixel, so sampling a wrong neighbour
  // shows up as a different colour. Source pixel 0 is black and would not count as drawn.
  for (int i = 0; i < 256; ++i)
    pixels[i] = 0xFF000000u | static_cast<uint32_t>((i * 7) % 256) << 16 |
                static_cast<uint32_t>((i * 3) % 256) << 8 | static_cast<uint32_t>(i % 256);
  MemoryImage source(&host);
  source.SetBits(pixels.data(), 16, 16, true);
  Matrix3x3 matrix;
  matrix.Rotate(0.5f);
  matrix.Scale(1.3f, 0.8f);
  for (bool bilinear : {false, true}) {
    SCOPED_TRACE(bilinear);
    const std::vector<uint32_t> black(24 * 16, 0xFF000000);
    MemoryImage software(&host);
    software.SetBits(black.data(), 24, 16, true);
    software.SetForcedAlphaFlags(false, false);
    DDImage* surface = Dest(0xFF000000);
    software.BlitTransformed(&source, 12, 8, matrix, Rect(0, 0, 24, 16), kWhite, 0,
                             Rect(0, 0, 16, 16), bilinear);
    surface->BlitTransformed(&source, 12, 8, matrix, Rect(0, 0, 24, 16), kWhite, 0,
                             Rect(0, 0, 16, 16), bilinear);
    // Checked before GetBits below, which has to supply software pixels for an image that so far
    // lives only in its surface.
    EXPECT_EQ(surface->bits, nullptr);
    const uint32_t* expected = software.GetBits();
    const uint32_t* actual = surface->GetBits();
    int drawn = 0;
    for (int i = 0; i < 24 * 16; ++i) {
      // Only the colour bits are compared; the top byte of the 32-bit surface layout is not a
      // channel.
      ASSERT_EQ(actual[i] & 0xFFFFFF, expected[i] & 0xFFFFFF) << i;
      drawn += (actual[i] & 0xFFFFFF) != 0;
    }
    EXPECT_GT(drawn, 50);
  }
  // Into a destination with transparent pixels the software image draws and
  // keeps the alpha.
  std::vector<uint32_t> clear(24 * 16, 0x00000000);
  DDImage* translucent = Make(clear, 24, 16);
  translucent->BlitTransformed(&source, 12, 8, matrix, Rect(0, 0, 24, 16), kWhite, 0,
                               Rect(0, 0, 16, 16), false);
  EXPECT_EQ(translucent->surface, nullptr);
  // Pixel (12, 8) is the point where the transformed image is placed, so it must have turned
  // opaque, while the corner out of reach stays fully transparent.
  EXPECT_EQ(translucent->GetBits()[8 * 24 + 12] >> 24, 0xFFu);
  EXPECT_EQ(translucent->GetBits()[0], 0u);
  SetTriangleRasterizer(nullptr);
}

// Records what reaches the 3-D back end.
class TransformRecorder : public DisplayRenderer {
 public:
  bool Init(DDInterface*) override { return true; }
  std::string ErrorText() override { return ""; }
  void Blit(Image*, float, float, const Rect&, const Color&, int, bool linear) override {
    calls.push_back(linear ? "Blit linear" : "Blit");
  }
  void BlitClipF(Image*, float, float, const Rect&, const Rect&, const Color&, int) override {
    calls.push_back("BlitClipF");
  }
  void StretchBlit(Image*, const Rect&, const Rect&, const Rect&, const Color&, int, bool fast,
                   bool mirror) override {
    calls.push_back(std::string("StretchBlit") + (fast ? " fast" : "") + (mirror ? " mirror" : ""));
  }
  void BlitRotated(Image*, float, float, const Rect&, const Color&, int, double angle, float, float,
                   const Rect&) override {
    // The angle is stored as a whole number of tenths, 1.5 becoming 15, which avoids comparing
    // printed fractions.
    calls.push_back("BlitRotated " + std::to_string(static_cast<int>(angle * 10)));
  }
  void BlitTransformed(Image*, const Rect* clip, const Color&, int, const Rect&, const Matrix3x3&,
                       bool, float, float, bool centred) override {
    calls.push_back(std::string("BlitTransformed") + (clip != nullptr ? " clip" : "") +
                    (centred ? " centred" : ""));
  }
  void DrawTrianglesTex(const TexVertex*, int count, const Color&, int, Image* texture, float,
                        float, bool) override {
    calls.push_back("DrawTrianglesTex " + std::to_string(count) +
                    (texture == nullptr ? " untextured" : ""));
  }
  std::vector<std::string> calls;
};

TEST_F(SurfaceDrawTest, RoutingIntoTheThreeDTarget) {
  images.clear();
  display.reset();
  // The display is rebuilt by hand instead of through Open because the renderer and the 3-D mode
  // have to be set before Init.
  DisplaySystem::Get().Reset();
  settings.width = 32;
  settings.height = 24;
  display = std::make_unique<DDInterface>(&host, &settings);
  auto owned = std::make_unique<TransformRecorder>();
  // Taken before the move. The display owns the recorder from then on, so this pointer must not be
  // used once the display is reset.
  TransformRecorder* recorder = owned.get();
  display->SetRenderer(std::move(owned));
  display->is3DMode = true;
  ASSERT_EQ(display->Init(&window, true), DDInterface::RESULT_OK);
  DDImage* target = display->GetScreenImage();
  ASSERT_TRUE(target->Is3DTarget());
  MemoryImage source(&host);
  const std::vector<uint32_t> white(16, 0xFFFFFFFF);
  source.SetBits(white.data(), 4, 4, true);
  const Rect src(0, 0, 4, 4);
  // On a target 32 wide, a source 4 wide at 2.5 ends at 6.5 and fits, at 30.5 it ends at 34.5 and
  // needs the clipped call, and at 40.5 it starts past the edge and must leave no record.
  target->BlitAtFloat(&source, 2.5f, 3, src, Rect(0, 0, 32, 24), kWhite, 0);   // inside
  target->BlitAtFloat(&source, 30.5f, 3, src, Rect(0, 0, 32, 24), kWhite, 0);  // cut
  target->BlitAtFloat(&source, 40.5f, 3, src, Rect(0, 0, 32, 24), kWhite, 0);  // missed
  target->BlitRotated(&source, 2, 3, src, Rect(0, 0, 32, 24), kWhite, 0, 1.5, 2, 2);
  target->BlitStretched(&source, Rect(0, 0, 8, 8), src, Rect(0, 0, 32, 24), kWhite, 0, true);
  target->BlitStretchedMirrored(&source, Rect(0, 0, 8, 8), src, Rect(0, 0, 32, 24), kWhite, 0,
                                false);
  target->BlitTransformed(&source, 5, 5, Matrix3x3(), Rect(0, 0, 32, 24), kWhite, 0, src, true);
  const TexVertex triangle[3] = {{0, 0, 0, 0, 0}, {4, 0, 1, 0, 0}, {0, 4, 0, 1, 0}};
  // The count is in triangles, not vertices: one triangle from three vertices. A null texture is
  // passed on as an untextured draw.
  target->BlitTexturedTriangles(nullptr, triangle, 1, Rect(0, 0, 32, 24), kWhite, 0, 0, 0, false);
  EXPECT_EQ(recorder->calls, (std::vector<std::string>{"Blit linear", "BlitClipF", "BlitRotated 15",
                                                       "StretchBlit fast", "StretchBlit mirror",
                                                       "BlitTransformed clip centred",
                                                       "DrawTrianglesTex 1 untextured"}));
  EXPECT_TRUE(source.drawn);
}

// An Image that is not a MemoryImage, so it has no pixels that the software loops could sample.
class NotSoftwareRotated : public Image {};

TEST_F(SurfaceDrawTest, BadInputDrawsNothing) {
  Open(kFormat565);
  MemoryImage source(&host);
  const std::vector<uint32_t> white(16, 0xFFFFFFFF);
  source.SetBits(white.data(), 4, 4, true);
  NotSoftwareRotated other;
  // A valid size lets the source rectangle pass the bounds checks, so the draws get as far as
  // finding out what kind of image this is.
  other.width = other.height = 4;
  DDImage* dest = Dest(0xFF204080);
  // The 16-bit surface values before any call; the one comparison at the end covers everything in
  // between.
  const std::vector<uint32_t> before = Raw(dest);
  const Rect all(0, 0, 24, 16), src(0, 0, 4, 4);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  dest->BlitRotated(&other, 2, 2, src, all, kWhite, 0, 0.3, 2, 2);
  dest->BlitRotated(&source, nan, 2, src, all, kWhite, 0, 0.3, 2, 2);
  dest->BlitRotated(&source, 2, 2, src, all, kWhite, 0, std::nan(""), 2, 2);
  dest->BlitRotated(&source, 2, 2, src, all, kWhite, 0, 0.3, 1e30f, 2);
  dest->BlitRotated(&source, 3e9f, -3e9f, src, all, kWhite, 0, 1e300, 2, 2);
  // The rectangle runs from 2 to 6 in a source of 4, so it is refused as a whole and not trimmed.
  dest->BlitRotated(&source, 2, 2, Rect(2, 2, 4, 4), all, kWhite, 0, 0.3, 2, 2);  // outside
  dest->BlitStretched(&source, Rect(0, 0, 0, 8), src, all, kWhite, 0, true);
  dest->BlitStretched(&source, Rect(0, 0, 8, 0), src, all, kWhite, 0, false);
  dest->BlitStretched(&other, Rect(0, 0, 8, 8), src, all, kWhite, 0, true);
  dest->BlitStretchedMirrored(&source, Rect(30, 0, 8, 8), src, all, kWhite, 0, true);
  dest->DrawLineAA(nan, 0, 5, 5, kWhite, 0);
  dest->DrawLineAA(0, 0, 1e300, 5, kWhite, 0);
  dest->BlitTransformed(&other, 2, 2, Matrix3x3(), all, kWhite, 0, src, false);
  dest->BlitTexturedTriangles(&other, nullptr, 0, all, kWhite, 0, 0, 0, false);
  // From here locking the surface fails, so the draws below, each with valid arguments, must give
  // up without writing.
  DisplaySystem::Get().InjectFault("Lock", dderr::kSurfaceLost, 0, -1);
  dest->BlitRotated(&source, 2, 2, src, all, kWhite, 0, 0.3, 2, 2);
  dest->BlitStretched(&source, Rect(0, 0, 8, 8), src, all, kWhite, 0, true);
  dest->BlitTransformed(&source, 2, 2, Matrix3x3(), all, kWhite, 0, src, false);
  dest->DrawLineAA(0, 0, 5, 3, kWhite, 0);
  // Has to come before Raw, which locks the surface itself.
  DisplaySystem::Get().ClearFaults();
  EXPECT_EQ(Raw(dest), before);
}

}  // namespace
}  // namespace Quib
