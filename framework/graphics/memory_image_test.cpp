/*
 * Exercises how MemoryImage keeps one picture in several forms: 32-bit pixels in bits, colour
 * indices with a table, premultiplied display words, and textures held by a host. The tests move
 * an image between these forms, read the pixels back from whichever is left and check which
 * members became null. Order matters, since reading the pixels of a palettized image also ends its
 * palette form. Others cover the alpha flags, run tables, the sentinel word behind the last pixel,
 * copying, and registration with the living ImageHost.
 */
#include "framework/graphics/memory_image.h"

#include <gtest/gtest.h>

#include <vector>

#include "framework/graphics/image_host.h"
#include "framework/graphics/memory_image_draw_test_support.h"
#include "framework/graphics/native_display.h"

namespace Quib {
namespace {

using drawtest::Pixels;
using drawtest::SentinelIntact;

// Expected in the word right after the last pixel; for an image without pixels that is index 0.
constexpr uint32_t kSentinel = 0x4BEEFADE;

// Five bits of red, six of green and five of blue, the format in which channels lose low bits.
NativeDisplay Display565() {
  NativeDisplay d;
  d.SetPixelFormat(16, 0xF800, 0x07E0, 0x001F);
  return d;
}

TEST(MemoryImage, FreshAndCreatedImages) {
  MemoryImage empty(nullptr);
  const uint32_t* b = empty.GetBits();
  EXPECT_EQ(b[0], kSentinel);

  MemoryImage img(nullptr);
  img.Create(4, 4);
  EXPECT_EQ(Pixels(img), std::vector<uint32_t>(16, 0));
  EXPECT_TRUE(SentinelIntact(img));
  // Create sets both flags without looking at the pixels. UpdateAlphaFlags then scans them: all
  // are fully clear, so transparency stays and translucency goes.
  EXPECT_TRUE(img.hasTransparency);
  EXPECT_TRUE(img.hasTranslucency);
  img.UpdateAlphaFlags();
  EXPECT_TRUE(img.hasTransparency);
  EXPECT_FALSE(img.hasTranslucency);

  MemoryImage bad(nullptr);
  // Negative sizes, here also with a null source, must end as an empty image that still has its
  // sentinel.
  bad.Create(-3, 5);
  EXPECT_EQ(bad.PixelCount(), 0);
  EXPECT_TRUE(SentinelIntact(bad));
  bad.SetBits(nullptr, 2, -2, true);
  EXPECT_EQ(bad.PixelCount(), 0);
  EXPECT_TRUE(SentinelIntact(bad));
}

TEST(MemoryImage, SetBitsAndAlphaFlags) {
  // Transparency means some pixel has alpha 0, translucency that some pixel has alpha 1 to 254.
  // The last case uses both ends of that range, 0xFE and 0x01.
  struct Case {
    std::vector<uint32_t> pixels;
    bool transparency, translucency;
  } cases[] = {{{0x00000000, 0x80FFFFFF}, true, true},
               {{0xFF000000, 0xFF000000}, false, false},
               {{0xFF000000, 0x00FFFFFF}, true, false},
               {{0xFEFFFFFF, 0x01000000}, false, true}};
  for (const Case& c : cases) {
    MemoryImage img(nullptr);
    img.SetBits(c.pixels.data(), 2, 1, true);
    EXPECT_EQ(img.hasTransparency, c.transparency) << std::hex << c.pixels[0];
    EXPECT_EQ(img.hasTranslucency, c.translucency) << std::hex << c.pixels[0];
    EXPECT_EQ(Pixels(img), c.pixels);
    EXPECT_TRUE(SentinelIntact(img));
  }

  MemoryImage img(nullptr);
  const uint32_t opaque[] = {0xFF112233, 0xFF445566};
  img.SetBits(opaque, 2, 1, true);
  // The change count is the witness: setting an image's own bits with the same size must not count
  // as a change.
  const int count = img.bitsChangedCount;
  img.SetBits(img.bits, 2, 1, true);  // its own bits: nothing
  EXPECT_EQ(img.bitsChangedCount, count);

  // Forced flags win over the scan: two fully clear pixels would otherwise set hasTransparency.
  img.SetForcedAlphaFlags(false, false);
  const uint32_t clear[] = {0, 0};
  img.SetBits(clear, 2, 1, true);
  EXPECT_FALSE(img.hasTransparency);
  EXPECT_FALSE(img.hasTranslucency);
}

TEST(MemoryImage, SetBitsFromInsideItsOwnBits) {
  MemoryImage img(nullptr);
  std::vector<uint32_t> p = {1, 2, 3, 4, 5, 6};
  img.SetBits(p.data(), 3, 2, false);
  // The source lies in the buffer that is being replaced, so the pixels must be copied before the
  // old storage is given up.
  img.SetBits(img.bits + 2, 2, 2, false);  // new size, source in the old bits
  EXPECT_EQ(Pixels(img), (std::vector<uint32_t>{3, 4, 5, 6}));
  img.SetBits(img.bits + 1, 3, 1, false);  // same pixel count differs in shape
  EXPECT_EQ(Pixels(img), (std::vector<uint32_t>{4, 5, 6}));
  EXPECT_TRUE(SentinelIntact(img));
}

std::vector<uint32_t> DistinctColours(int n) {
  std::vector<uint32_t> v;
  // Each value is larger than the one before, so no two are equal. At i = 255 the product 16843005
  // passes 0xFFFFFF and carries into the alpha byte, which does no harm here.
  for (int i = 0; i < n; ++i) v.push_back(0x80000000u + static_cast<uint32_t>(i) * 0x010203u);
  return v;
}

// The sizes sit at both ends of what a byte index can hold: 256 colours must fit and 257 must be
// refused without damage.
TEST(MemoryImage, PalettizesAtMost256Colours) {
  // Colours repeated and interleaved so that first appearance decides the index.
  for (int n : {1, 2, 255, 256}) {
    std::vector<uint32_t> pixels = DistinctColours(n);
    pixels.insert(pixels.end(), pixels.rbegin(), pixels.rend());
    MemoryImage img(nullptr);
    img.SetBits(pixels.data(), n, 2, true);
    ASSERT_TRUE(img.Palettize()) << n;
    EXPECT_TRUE(img.wantPalette);
    // The indices and the table replace the pixels, so the 32-bit store is released.
    EXPECT_EQ(img.bits, nullptr);
    EXPECT_EQ(img.colorIndices[0], 0);
    EXPECT_EQ(img.colorIndices[n - 1], n - 1);
    // The second row starts with the last colour of the first, which has to find its earlier index
    // and not get a new one.
    EXPECT_EQ(img.colorIndices[n], n - 1);
    EXPECT_TRUE(img.Palettize());  // already palettized
    EXPECT_EQ(Pixels(img), pixels) << n;
    // Reading the pixels on the line before expanded the image again, so this check has to come
    // after it.
    EXPECT_FALSE(img.IsPalettized());
    EXPECT_TRUE(SentinelIntact(img));
  }
  std::vector<uint32_t> pixels = DistinctColours(257);
  MemoryImage img(nullptr);
  // The wish is set by hand to show that a failed attempt withdraws it. The pixels stay and no
  // table is left behind.
  img.wantPalette = true;
  img.SetBits(pixels.data(), 257, 1, true);
  EXPECT_FALSE(img.Palettize());
  EXPECT_FALSE(img.wantPalette);
  EXPECT_EQ(img.colorTable, nullptr);
  EXPECT_EQ(Pixels(img), pixels);

  MemoryImage empty(nullptr);
  EXPECT_FALSE(empty.Palettize());
}

TEST(MemoryImage, PaletteSortsValuesAsSignedInts) {
  // Values on both sides of 0x80000000 must still be found again.
  const uint32_t pixels[] = {0x7FFFFFFF, 0x80000000, 0xFFFFFFFF, 0x00000001,
                             0x80000000, 0x7FFFFFFF, 0xFFFFFFFF, 0x00000001};
  uint8_t indices[8];
  uint32_t table[256];
  ASSERT_TRUE(BuildPalette(pixels, 8, indices, table));
  // Indices follow first appearance, not value: 0x7FFFFFFF comes first and gets 0, while
  // 0x00000001, the smallest, comes last and gets 3.
  const uint8_t expected[] = {0, 1, 2, 3, 1, 0, 2, 3};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(indices[i], expected[i]);
  EXPECT_EQ(table[4], table[0]);  // unused entries repeat a used colour
}

TEST(MemoryImage, PalettizedAlphaFlagsIgnoreUnusedEntries) {
  const uint32_t pixels[] = {0xFF102030, 0xFF405060};
  MemoryImage img(nullptr);
  img.SetBits(pixels, 2, 1, true);
  ASSERT_TRUE(img.Palettize());
  // Marks the flags as out of date, so that the update really works them out from the palettized
  // form. A zeroed spare table entry would then be mistaken for a transparent pixel.
  img.MarkBitsChanged();
  img.UpdateAlphaFlags();
  EXPECT_FALSE(img.hasTransparency);
  EXPECT_FALSE(img.hasTranslucency);
}

TEST(MemoryImage, CreateDropsThePaletteForm) {
  const uint32_t pixels[] = {1, 2, 3, 4};
  MemoryImage img(nullptr);
  img.SetBits(pixels, 2, 2, true);
  ASSERT_TRUE(img.Palettize());
  // Builds the display table of the palettized form, so that Create has both forms to throw away.
  img.GetDisplayFormatBits(nullptr);
  img.Create(5, 5);
  EXPECT_FALSE(img.IsPalettized());
  EXPECT_EQ(Pixels(img), std::vector<uint32_t>(25, 0));
  EXPECT_TRUE(SentinelIntact(img));
}

// One pixel and the display word it must become; the name appears in the failure message.
struct FormatCase {
  const char* name;
  NativeDisplay display;
  uint32_t argb, expected;
};

// A channel is scaled by alpha + 1 and shifted: 255 * 129 >> 8 = 128, so 0x80FF0000 becomes
// 0x80800000. In 565, 0x336699 keeps 6, 25 and 19, which pack to 0x3333. The alpha stays in the
// top byte in both formats.
TEST(MemoryImage, DisplayFormatIsPremultiplied) {
  NativeDisplay d32;
  d32.SetPixelFormat(32, 0xFF0000, 0xFF00, 0xFF);
  EXPECT_EQ(d32.redShift, 16);
  EXPECT_EQ(d32.greenBits, 8);
  const NativeDisplay d565 = Display565();
  EXPECT_EQ(d565.redShift, 11);
  EXPECT_EQ(d565.greenBits, 6);
  const FormatCase cases[] = {
      {"32 translucent red", d32, 0x80FF0000, 0x80800000},
      {"32 opaque", d32, 0xFF336699, 0xFF336699},
      {"32 transparent", d32, 0x00FFFFFF, 0x00000000},
      {"565 opaque", d565, 0xFF336699, 0xFF003333},
      {"565 translucent red", d565, 0x80FF0000, 0x80008000},
  };
  for (const FormatCase& c : cases) {
    MemoryImage img(nullptr);
    img.SetBits(&c.argb, 1, 1, true);
    EXPECT_EQ(img.GetDisplayFormatBits(&c.display)[0], c.expected) << c.name;
    // The host's display is used when none is given; 32-bit ARGB without a display.
    ImageHost host;
    // The host's pointer is not const, while the cases are iterated as const.
    host.nativeDisplay = const_cast<NativeDisplay*>(&c.display);
    MemoryImage hosted(&host);
    hosted.SetBits(&c.argb, 1, 1, true);
    EXPECT_EQ(hosted.GetDisplayFormatBits(nullptr)[0], c.expected) << c.name;
  }
  MemoryImage loose(nullptr);
  const uint32_t red = 0x80FF0000;
  loose.SetBits(&red, 1, 1, true);
  EXPECT_EQ(loose.GetDisplayFormatBits(nullptr)[0], 0x80800000u);
}

// The colour a channel keeps through premultiply and back.
int RoundTrip(int c, int a, int bits) {
  // With c = 127, a = 127 and 8 bits: pm = 63, and 63 * 256 / 128 = 126, a loss of one. With 5
  // bits 63 is cut to 7, which returns as 14 << 3 = 112.
  const int pm = (c * (a + 1)) >> 8;
  const int kept = pm >> (8 - bits);  // the channel's bits on the display
  return (kept * 256 / (a + 1)) << (8 - bits);
}

TEST(MemoryImage, ReleaseBitsThenGetBitsLosesOnlyRounding) {
  std::vector<uint32_t> pixels;
  // Six alphas by six channel values make 36 pixels, chosen at the ends and around the middle,
  // where rounding shows.
  for (uint32_t a : {0u, 1u, 127u, 128u, 254u, 255u})
    for (uint32_t c : {0u, 1u, 0x7Fu, 0x80u, 0xFEu, 0xFFu})
      pixels.push_back((a << 24) | (c << 16) | ((255 - c) << 8) | (c / 2));
  for (const NativeDisplay& display : {DefaultDisplayFormat(), Display565()}) {
    ImageHost host;  // no display of its own: 2-D mode
    host.nativeDisplay = const_cast<NativeDisplay*>(&display);
    MemoryImage img(&host);
    img.SetBits(pixels.data(), static_cast<int>(pixels.size()), 1, true);
    // With bits gone, the display copy is the sole store, and the pixels read below have to be
    // rebuilt from it.
    img.ReleaseBits();
    EXPECT_TRUE(img.purgeBits);
    EXPECT_EQ(img.bits, nullptr);
    ASSERT_NE(img.displayBits, nullptr);
    const std::vector<uint32_t> back = Pixels(img);
    EXPECT_TRUE(SentinelIntact(img));
    for (size_t i = 0; i < pixels.size(); ++i) {
      const uint32_t p = pixels[i];
      const int a = static_cast<int>(p >> 24);
      EXPECT_EQ(back[i] >> 24, p >> 24);
      EXPECT_EQ(static_cast<int>((back[i] >> 16) & 0xFF),
                RoundTrip((p >> 16) & 0xFF, a, display.redBits))
          << std::hex << p;
      EXPECT_EQ(static_cast<int>((back[i] >> 8) & 0xFF),
                RoundTrip((p >> 8) & 0xFF, a, display.greenBits))
          << std::hex << p;
      EXPECT_EQ(static_cast<int>(back[i] & 0xFF), RoundTrip(p & 0xFF, a, display.blueBits))
          << std::hex << p;
      // At alpha 255 the factor is 256 and the shift undoes it exactly, so with 8 bits per channel
      // nothing may be lost.
      if (a == 255 && display.rgbBits == 32) {
        EXPECT_EQ(back[i], p);
      }
    }
  }
}

TEST(MemoryImage, ReleaseBitsWithoutApplicationIsTwoD) {
  const uint32_t pixels[] = {0xFF000000, 0xFFFFFFFF};
  MemoryImage img(nullptr);
  img.SetBits(pixels, 2, 1, true);
  // Without a host the image behaves as in 2-D mode: it keeps a display copy and frees bits at
  // once. Black and white opaque pixels survive that exactly.
  img.ReleaseBits();
  EXPECT_EQ(img.bits, nullptr);
  EXPECT_EQ(Pixels(img), (std::vector<uint32_t>{0xFF000000, 0xFFFFFFFF}));

  // An empty image still records the wish to purge, but no display copy is made.
  MemoryImage none(nullptr);
  none.ReleaseBits();  // nothing to release
  EXPECT_TRUE(none.purgeBits);
  EXPECT_EQ(none.displayBits, nullptr);
}

// Reports 3-D mode and nothing else; its images have no textures unless a test sets texData.
class Host3D : public ImageHost {
 public:
  bool Is3DMode() override { return true; }
};

TEST(MemoryImage, ReleaseBitsIn3DWaitsForTextures) {
  Host3D host;
  const uint32_t pixels[] = {1, 2};
  MemoryImage img(&host);
  img.SetBits(pixels, 2, 1, true);
  // Neither a display copy nor a texture could give the pixels back yet, so freeing bits now would
  // lose them.
  img.ReleaseBits();
  EXPECT_TRUE(img.purgeBits);
  EXPECT_NE(img.bits, nullptr);  // pending until textures exist
}

// A 3-D host whose textures hold a known pattern and that records what the
// display is asked to drop.
class TextureHost : public ImageHost {
 public:
  bool readable = true;
  // Records addresses in call order; the images themselves are not owned here.
  std::vector<MemoryImage*> dropped;
  bool Is3DMode() override { return true; }
  bool ReadTextureBits(MemoryImage* image) override {
    if (!readable) return false;
    // Writes one word too many, as a careless back end might: the sentinel is
    // written again after the read.
    for (int i = 0; i <= image->PixelCount(); ++i) image->bits[i] = 0xFF000000u | i;
    return true;
  }
  void RemoveImageFromDisplay(MemoryImage* image) override { dropped.push_back(image); }
};

TEST(MemoryImage, TexturesAreTheLastSourceOfBits) {
  TextureHost host;
  // Stands in for a texture. The host above never looks at it, so any address that is not null
  // will do.
  int texture = 0;
  const uint32_t pixels[] = {0x80FFFFFF, 0x00000000, 0xFF123456};
  for (bool readable : {true, false}) {
    host.readable = readable;
    MemoryImage img(&host);
    img.SetBits(pixels, 3, 1, true);
    img.ReleaseBits();  // 3-D without textures: pending, the bits stay
    EXPECT_EQ(Pixels(img), std::vector<uint32_t>(pixels, pixels + 3));
    img.texData = &texture;
    img.ReleaseBits();  // now the textures stand in for the bits
    EXPECT_EQ(img.bits, nullptr);
    // If the textures cannot be read back either, the pixels come back as zeros and not as
    // leftover memory.
    const std::vector<uint32_t> expected =
        readable ? std::vector<uint32_t>{0xFF000000, 0xFF000001, 0xFF000002}
                 : std::vector<uint32_t>(3, 0);
    EXPECT_EQ(Pixels(img), expected) << readable;
    EXPECT_TRUE(SentinelIntact(img));
    // Cleared before the image is destroyed at the end of the round, as it points to a plain local
    // int.
    img.texData = nullptr;
  }
}

TEST(MemoryImage, DisplayIsAskedToDropTextures) {
  TextureHost host;
  MemoryImage* img = new MemoryImage(&host);
  img->DropTextureData();
  img->FreeAllDerived();
  // One request from each of the two calls, and both name this image.
  EXPECT_EQ(host.dropped, (std::vector<MemoryImage*>{img, img}));
  delete img;  // leaving the image set drops its textures too
  EXPECT_EQ(host.dropped.size(), 3u);
  EXPECT_FALSE(host.HasMemoryImage(img));
}

TEST(MemoryImage, PendingOptionsPalettizeThenRelease) {
  const uint32_t pixels[] = {0xFF010203, 0x80FFFFFF, 0xFF010203, 0};
  ImageHost host;
  MemoryImage img(&host);
  img.SetBits(pixels, 2, 2, true);
  img.wantPalette = true;
  img.purgeBits = true;
  // Carries out both wishes. The palette has to be made while bits still exist, so palettizing
  // comes before the release.
  host.ForEachImageA();
  EXPECT_TRUE(img.IsPalettized());
  EXPECT_EQ(img.bits, nullptr);
  ASSERT_NE(img.displayBits, nullptr);  // 256-entry display table
  // Entry 1 belongs to the second colour met, 0x80FFFFFF, whose channels become 255 * 129 >> 8 =
  // 0x80.
  EXPECT_EQ(img.displayBits[1], 0x80808080u);
  EXPECT_EQ(Pixels(img), std::vector<uint32_t>(pixels, pixels + 4));  // exact from palette
  // The table was indexed by colour number; once the image is plain pixels again it no longer fits
  // and must be gone.
  EXPECT_EQ(img.displayBits, nullptr);
}

TEST(MemoryImage, DroppingThePaletteAlsoDropsItsDisplayTable) {
  // A 256-entry display table must never be read as pixels of a larger image.
  Host3D host;
  // 1600 pixels against 256 table entries: taking the table for pixels would read far beyond its
  // end.
  std::vector<uint32_t> pixels(40 * 40, 0xFF00FF00);
  MemoryImage img(&host);
  img.SetBits(pixels.data(), 40, 40, true);
  ASSERT_TRUE(img.Palettize());
  img.GetDisplayFormatBits(nullptr);
  int texture = 0;
  img.texData = &texture;
  img.ReleaseBits();  // 3-D with textures: bits and palette go
  EXPECT_EQ(img.displayBits, nullptr);
  EXPECT_FALSE(img.IsPalettized());
  EXPECT_EQ(Pixels(img), std::vector<uint32_t>(1600, 0));  // textures cannot be read back
  img.texData = nullptr;
}

TEST(MemoryImage, RunTables) {
  struct Case {
    const char* name;
    std::vector<uint32_t> row;
    std::vector<uint8_t> alpha;
  } cases[] = {
      {"classes",
       {0xFF000000, 0xFFFFFFFF, 0x00FFFFFF, 0x80000000, 0x01000000, 0xFE123456},
       {2, 1, 1, 3, 2, 1}},
      {"single", {0x12345678}, {1}},
  };
  for (const Case& c : cases) {
    MemoryImage img(nullptr);
    img.SetBits(c.row.data(), static_cast<int>(c.row.size()), 1, true);
    const uint8_t* t = img.GetAlphaRunTable();
    EXPECT_EQ(std::vector<uint8_t>(t, t + c.row.size()), c.alpha) << c.name;
  }

  std::vector<uint32_t> long_row(300, 0xFF000000);
  MemoryImage img(nullptr);
  img.SetBits(long_row.data(), 300, 1, true);
  const uint8_t* t = img.GetAlphaRunTable();
  // Entries are bytes and stop at 255. At index 44 there are 256 pixels left, shown as 255; at 45
  // exactly 255; at 46 the true count 254 appears.
  EXPECT_EQ(t[0], 255);
  EXPECT_EQ(t[44], 255);
  EXPECT_EQ(t[45], 255);
  EXPECT_EQ(t[46], 254);
  EXPECT_EQ(t[297], 3);
  EXPECT_EQ(t[299], 1);

  // Runs end with their row; one pixel wide gets all ones.
  const uint32_t column[] = {0xFF000000, 0xFF000000, 0xFF000000};
  MemoryImage narrow(nullptr);
  narrow.SetBits(column, 1, 3, true);
  const uint8_t* n = narrow.GetAlphaRunTable();
  // If runs went on into the next row, the entries would be 3, 2, 1 and sum to 6.
  EXPECT_EQ(n[0] + n[1] + n[2], 3);

  // Additive: black (no colour after premultiplying) or not.
  const uint32_t add[] = {0xFF000000, 0x00FFFFFF, 0xFF000001, 0x01FF0000, 0x80FFFFFF, 0x80000000};
  MemoryImage additive(nullptr);
  additive.SetBits(add, 3, 2, true);
  const uint8_t* a = additive.GetAdditiveRunTable(nullptr);
  // 0x00FFFFFF counts as black because alpha 0 leaves 255 * 1 >> 8 = 0, while 0x01FF0000 keeps 255
  // * 2 >> 8 = 1 and counts as colour. Rows of three give 2, 1, 1 twice.
  EXPECT_EQ(std::vector<uint8_t>(a, a + 6), (std::vector<uint8_t>{2, 1, 1, 2, 1, 1}));

  // Palettized images read their classes through the table.
  additive.Palettize();
  // Marks the existing tables as stale, so that the next request builds them from indices and
  // colour table.
  additive.MarkBitsChanged();
  const uint8_t* p = additive.GetAlphaRunTable();
  EXPECT_EQ(std::vector<uint8_t>(p, p + 6), (std::vector<uint8_t>{1, 1, 1, 3, 2, 1}));
  const uint8_t* pa = additive.GetAdditiveRunTable(nullptr);
  EXPECT_EQ(std::vector<uint8_t>(pa, pa + 6), (std::vector<uint8_t>{2, 1, 1, 2, 1, 1}));
}

TEST(MemoryImage, FreeingTablesKeepsAPrimaryStore) {
  const uint32_t pixels[] = {0xFF000000, 0x80FFFFFF};
  MemoryImage img(nullptr);
  img.SetBits(pixels, 2, 1, true);
  img.ReleaseBits();
  img.GetAlphaRunTable();
  // After ReleaseBits the display copy was the only store, so bits must be back before that copy
  // may go. The run table survives this call and falls to FreeSoftwareTables.
  img.FreeDerivedTables();
  EXPECT_NE(img.bits, nullptr);
  EXPECT_EQ(img.displayBits, nullptr);
  EXPECT_NE(img.alphaRunTable, nullptr);
  img.FreeSoftwareTables();
  EXPECT_EQ(img.alphaRunTable, nullptr);
  img.GetAdditiveRunTable(nullptr);
  img.FreeAllDerived();
  EXPECT_EQ(img.additiveRunTable, nullptr);
  EXPECT_TRUE(SentinelIntact(img));
}

TEST(MemoryImage, CopiesAreSeparateAndRegistered) {
  ImageHost host;
  const uint32_t pixels[] = {0xFF000000, 0x80FFFFFF, 0x00000000, 0xFF0000FF};
  MemoryImage img(&host);
  img.SetBits(pixels, 2, 2, true);
  img.filePath = "x.png";
  img.SetOpaqueCopy(true);
  img.ReleaseBits();  // only the display-format copy remains
  {
    MemoryImage copy(img);
    EXPECT_TRUE(host.HasMemoryImage(&copy));
    EXPECT_EQ(img.bits, nullptr);  // built for the copy and dropped again
    EXPECT_NE(copy.bits, nullptr);
    // Each image has its own display copy, so freeing one cannot leave the other with a dangling
    // pointer.
    EXPECT_NE(copy.displayBits, img.displayBits);
    EXPECT_TRUE(copy.opaqueCopy);
    EXPECT_TRUE(copy.purgeBits);
    EXPECT_EQ(copy.filePath, "x.png");
    EXPECT_TRUE(SentinelIntact(copy));
  }
  img.Palettize();
  MemoryImage palettized(img);
  EXPECT_TRUE(palettized.IsPalettized());
  EXPECT_NE(palettized.colorTable, img.colorTable);
  // Comes last, since reading the pixels ends the palette form that the checks above look at.
  EXPECT_EQ(Pixels(palettized), Pixels(img));
}

TEST(MemoryImage, RegistersWithTheLivingHost) {
  // Built before any host exists in this test, so it belongs to none and must still be deletable
  // at the end.
  MemoryImage* orphan = new MemoryImage();
  EXPECT_EQ(orphan->app, nullptr);
  ImageHost* host = new ImageHost();
  EXPECT_EQ(gImageHost, host);
  MemoryImage* img = new MemoryImage();
  EXPECT_EQ(img->app, host);
  EXPECT_TRUE(host->HasMemoryImage(img));
  delete img;
  EXPECT_FALSE(host->HasMemoryImage(img));
  MemoryImage* survivor = new MemoryImage();
  // The host goes first and has to clear app in the images it still lists; otherwise deleting
  // survivor would reach into a destroyed host.
  delete host;
  EXPECT_EQ(gImageHost, nullptr);
  EXPECT_EQ(survivor->app, nullptr);  // its host is gone
  delete survivor;
  delete orphan;
}

// The index is the sum of two bytes and the entry that sum held at 255, so 200 + 100 = 300 reads
// 255. Two bytes add up to at most 510, and index 511 is filled as well.
TEST(ImageHost, SaturatingAddTable) {
  ImageHost host;
  EXPECT_EQ(host.add8BitMaxTable[0], 0);
  EXPECT_EQ(host.add8BitMaxTable[255], 255);
  EXPECT_EQ(host.add8BitMaxTable[256], 255);
  EXPECT_EQ(host.add8BitMaxTable[511], 255);
  // A plain host is 2-D, and asking about no image at all is allowed and answers false.
  EXPECT_FALSE(host.Is3DMode());
  EXPECT_FALSE(IsImage3DTarget(nullptr));
}

}  // namespace
}  // namespace Quib
