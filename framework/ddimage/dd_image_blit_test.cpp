#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "framework/ddimage/dd_image.h"
#include "framework/ddimage/dd_interface.h"
#include "framework/graphics/graphics.h"
#include "framework/graphics/image_host.h"
#include "framework/graphics/memory_image_draw_test_support.h"
#include "framework/imagelib_png/png_image.h"
#include "platform/headless/headless_display_window.h"

namespace Quib {
namespace {

using namespace platform;

// Records the blits that reach the 3-D back end.
class BlitRecorder : public DisplayRenderer {
 public:
  bool Init(DDInterface*) override { return true; }
  std::string ErrorText() override { return ""; }
  void Blit(Image*, float x, float y, const Rect& r, const Color&, int mode, bool) override {
    calls.push_back("Blit " + std::to_string(static_cast<int>(x)) + "," +
                    std::to_string(static_cast<int>(y)) + " " + std::to_string(r.x) + "," +
                    std::to_string(r.width) + " mode " + std::to_string(mode));
  }
  void BlitMirror(Image*, float, float, const Rect&, const Color&, int, bool) override {
    calls.push_back("BlitMirror");
  }
  bool TransformStackEmpty() override { return stackEmpty; }
  std::vector<std::string> calls;
  bool stackEmpty = true;
};

class BlitTest : public ::testing::Test {
 protected:
  void Open(const PixelFormat& format, bool threeD = false) {
    images.clear();
    display.reset();
    DisplayMachine machine;
    machine.desktopFormat = format;
    DisplaySystem::Get().Reset(machine);
    settings.width = 32;
    settings.height = 16;
    display = std::make_unique<DDInterface>(&host, &settings);
    recorder = nullptr;
    if (threeD) {
      auto r = std::make_unique<BlitRecorder>();
      recorder = r.get();
      display->SetRenderer(std::move(r));
      display->is3DMode = true;
    }
    ASSERT_EQ(display->Init(&window, true), DDInterface::RESULT_OK);
  }
  void TearDown() override {
    images.clear();
    display.reset();
    DisplaySystem::Get().Reset();
  }
  DDImage* Make(const std::vector<uint32_t>& pixels, int w, int h) {
    images.push_back(std::make_unique<DDImage>(display.get()));
    images.back()->SetBits(pixels.data(), w, h, true);
    return images.back().get();
  }
  // An opaque destination of one colour, already in its surface.
  DDImage* Dest(uint32_t argb, int w = 16, int h = 2) {
    DDImage* d = Make(std::vector<uint32_t>(static_cast<size_t>(w) * h, argb), w, h);
    EXPECT_NE(d->EnsureSurface(), nullptr);
    d->DropSoftwareCopies();
    return d;
  }
  uint32_t Raw(DDImage* image, int x, int y) {
    EXPECT_TRUE(image->Lock());
    const auto* row =
        static_cast<const uint8_t*>(image->lockedDesc.pixels) + y * image->lockedDesc.pitch;
    const uint32_t v = image->lockedDesc.format.bitCount == 32
                           ? reinterpret_cast<const uint32_t*>(row)[x]
                           : reinterpret_cast<const uint16_t*>(row)[x];
    image->Unlock();
    return v;
  }

  ImageHost host;
  DisplaySettings settings;
  HeadlessDisplayWindow window{32, 16};
  std::unique_ptr<DDInterface> display;
  BlitRecorder* recorder = nullptr;
  std::vector<std::unique_ptr<DDImage>> images;
};

// Into the 3-D target: plain opaque or keyed surface sources are copied by the
// display hardware, everything else goes to the renderer. With the display in
// 3-D mode, other images draw in software, the cursor areas in their surface.
TEST_F(BlitTest, RoutingInThreeDMode) {
  Open(kFormatRgb32, true);
  DDImage* target = display->GetScreenImage();
  ASSERT_TRUE(target->Is3DTarget());
  DDImage* opaque = Make({0xFF102030, 0xFF405060}, 2, 1);
  DDImage* keyed = Make({0xFF102030, 0x00000000}, 2, 1);
  DDImage* translucent = Make({0xFF102030, 0x80405060}, 2, 1);
  DDImage* noSurface = Make({0xFF102030, 0xFF405060}, 2, 1);
  MemoryImage software(&host);
  const uint32_t two[2] = {0xFF102030, 0xFF405060};
  software.SetBits(two, 2, 1, true);
  ASSERT_NE(opaque->EnsureSurface(), nullptr);
  ASSERT_NE(keyed->EnsureSurface(), nullptr);
  const Color white(255, 255, 255);
  const int blts = DisplaySystem::Get().CallCount("Blt");
  target->Blit(opaque, 3, 4, Rect(0, 0, 2, 1), white, 0);
  target->Blit(keyed, 3, 4, Rect(0, 0, 2, 1), white, 0);
  EXPECT_EQ(DisplaySystem::Get().CallCount("Blt"), blts + 2);
  EXPECT_TRUE(recorder->calls.empty());
  target->Blit(opaque, -1, 4, Rect(0, 0, 2, 1), Color(255, 255, 255, 254), 0);
  target->Blit(opaque, 3, 4, Rect(0, 0, 2, 1), white, 1);
  target->Blit(translucent, 3, 4, Rect(0, 0, 2, 1), white, 0);
  target->Blit(noSurface, 3, 4, Rect(0, 0, 2, 1), white, 0);
  target->Blit(&software, 3, 4, Rect(0, 0, 2, 1), white, 0);
  recorder->stackEmpty = false;
  target->Blit(opaque, 3, 4, Rect(0, 0, 2, 1), white, 0);
  target->BlitMirrored(opaque, 3, 4, Rect(0, 0, 2, 1), white, 0);
  EXPECT_EQ(DisplaySystem::Get().CallCount("Blt"), blts + 2);
  EXPECT_EQ(noSurface->surface, nullptr);  // none made for the test
  EXPECT_EQ(recorder->calls,
            (std::vector<std::string>{"Blit 0,4 1,1 mode 0", "Blit 3,4 0,2 mode 1",
                                      "Blit 3,4 0,2 mode 0", "Blit 3,4 0,2 mode 0",
                                      "Blit 3,4 0,2 mode 0", "Blit 3,4 0,2 mode 0", "BlitMirror"}));
  // Not the target: software, but the cursor areas draw in their surface.
  DDImage* other = Make({0xFF000000, 0xFF000000, 0xFF000000}, 3, 1);
  ASSERT_NE(other->EnsureSurface(), nullptr);
  other->Blit(&software, 0, 0, Rect(0, 0, 2, 1), white, 0);
  EXPECT_EQ(other->surface, nullptr);  // drawn into the bits, the surface let go
  EXPECT_EQ(other->GetBits()[1], 0xFF405060u);
  DDImage* cursor = display->oldCursorImage;
  ASSERT_NE(cursor, nullptr);
  ASSERT_NE(cursor->EnsureSurface(), nullptr);
  cursor->Blit(&software, 0, 0, Rect(0, 0, 2, 1), white, 0);
  EXPECT_NE(cursor->surface, nullptr);
  EXPECT_EQ(Raw(cursor, 1, 0), 0xFF405060u);  // the copy path keeps the alpha byte
}

TEST_F(BlitTest, RunPathWorkedValues565) {
  Open(kFormat565);
  MemoryImage half(&host);
  const uint32_t pixel = 0x80FFFFFF;
  half.SetBits(&pixel, 1, 1, true);
  EXPECT_EQ(half.GetDisplayFormatBits(display.get())[0] & 0xFFFF, 0x8410u);  // (16, 32, 16)
  DDImage* black = Dest(0xFF000000);
  black->Blit(&half, 0, 0, Rect(0, 0, 1, 1), Color(255, 255, 255), 0);
  EXPECT_EQ(Raw(black, 0, 0), 0x8410u);
  EXPECT_EQ(black->bits, nullptr);
  DDImage* white = Dest(0xFFFFFFFF);
  white->Blit(&half, 0, 0, Rect(0, 0, 1, 1), Color(255, 255, 255), 0);
  EXPECT_EQ(Raw(white, 0, 0), 0xFFFFu);  // (31, 63, 31)
}

TEST_F(BlitTest, TintsGreyAndColour) {
  struct Case {
    PixelFormat format;
    Color color;
    uint32_t source;
    uint32_t dest;
    uint32_t expected;
  };
  const Case cases[] = {
      // A grey colour of alpha 0 leaves the colour channels; the 32-bit alpha byte becomes 0.
      {kFormatRgb32, Color(128, 128, 128, 0), 0xFF102030, 0xFF405060, 0x00405060},
      {kFormat565, Color(128, 128, 128, 0), 0xFF102030, 0xFF405060, 0x428C},
      // Half grey over an opaque source: each channel times 128 / 256.
      {kFormatRgb32, Color(128, 128, 128), 0xFF804020, 0xFF000000, 0x00402010},
      // A colour: per channel.
      {kFormatRgb32, Color(255, 0, 128), 0xFF808080, 0xFF000000, 0x007F0040},
      // White with alpha 254 is a tint: the run path blends with a' = 254.
      {kFormatRgb32, Color(255, 255, 255, 254), 0xFFFFFFFF, 0xFF000000, 0x00FDFDFD},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.expected);
    Open(c.format);
    MemoryImage source(&host);
    source.SetBits(&c.source, 1, 1, true);
    DDImage* dest = Dest(c.dest);
    dest->Blit(&source, 3, 1, Rect(0, 0, 1, 1), c.color, 0);
    EXPECT_EQ(Raw(dest, 3, 1), c.expected);
  }
}

TEST_F(BlitTest, MirroredOrderAndPalettizedSourcesAgree) {
  Open(kFormatRgb32);
  const std::vector<uint32_t> pixels = {0xFF000001, 0xFF000002, 0xFF000003, 0x80000004};
  MemoryImage straight(&host);
  straight.SetBits(pixels.data(), 4, 1, true);
  MemoryImage palettized(&host);
  palettized.SetBits(pixels.data(), 4, 1, true);
  ASSERT_TRUE(palettized.Palettize());
  DDImage* a = Dest(0xFF000000);
  DDImage* b = Dest(0xFF000000);
  a->BlitMirrored(&straight, 10, 0, Rect(0, 0, 3, 1), Color(255, 255, 255), 0);
  b->BlitMirrored(&palettized, 10, 0, Rect(0, 0, 3, 1), Color(255, 255, 255), 0);
  EXPECT_EQ(Raw(a, 10, 0) & 0xFFFFFF, 3u);
  EXPECT_EQ(Raw(a, 11, 0) & 0xFFFFFF, 2u);
  EXPECT_EQ(Raw(a, 12, 0) & 0xFFFFFF, 1u);
  EXPECT_TRUE(straight.drawn);
  for (const Color& color : {Color(255, 255, 255), Color(200, 100, 50, 180)}) {
    a->Blit(&straight, 0, 1, Rect(0, 0, 4, 1), color, 0);
    b->Blit(&palettized, 0, 1, Rect(0, 0, 4, 1), color, 0);
    for (int x = 0; x < 16; ++x) EXPECT_EQ(Raw(a, x, 1), Raw(b, x, 1)) << x;
  }
}

TEST_F(BlitTest, ClippingAndTheDrawnFlag) {
  Open(kFormatRgb32);
  std::vector<uint32_t> pixels(20);
  for (int i = 0; i < 20; ++i) pixels[i] = 0xFF000000u | static_cast<uint32_t>(i + 1);
  MemoryImage source(&host);
  source.SetBits(pixels.data(), 20, 1, true);
  DDImage* dest = Dest(0xFF000000);
  // At x = -10 the first ten columns of the source rectangle are cut.
  dest->Blit(&source, -10, 0, Rect(2, 0, 15, 1), Color(255, 255, 255), 0);
  EXPECT_EQ(Raw(dest, 0, 0) & 0xFFFFFF, 13u);  // source column 12
  EXPECT_EQ(Raw(dest, 4, 0) & 0xFFFFFF, 17u);
  EXPECT_EQ(Raw(dest, 5, 0) & 0xFFFFFF, 0u);
  MemoryImage unused(&host);
  unused.SetBits(pixels.data(), 20, 1, true);
  dest->Blit(&unused, 16, 0, Rect(0, 0, 5, 1), Color(255, 255, 255), 0);
  dest->Blit(&unused, -5, 0, Rect(0, 0, 5, 1), Color(255, 255, 255), 0);
  EXPECT_FALSE(unused.drawn);
}

TEST_F(BlitTest, HardwareCopyKeepsACallersLock) {
  Open(kFormatRgb32);
  DDImage* source = Make({0xFF112233, 0x00000000, 0xFF445566, 0xFF778899}, 2, 2);
  ASSERT_NE(source->EnsureSurface(), nullptr);
  DDImage* dest = Dest(0xFF000000);
  ASSERT_TRUE(dest->Lock());
  const int copies = DisplaySystem::Get().CallCount("Blt");
  dest->Blit(source, 4, 0, Rect(0, 0, 2, 2), Color(255, 255, 255), 0);
  EXPECT_EQ(DisplaySystem::Get().CallCount("Blt"), copies + 1);
  EXPECT_EQ(dest->lockCount, 1);
  SurfaceDesc probe;
  EXPECT_EQ(dest->surface->Lock(nullptr, &probe, 0), dderr::kSurfaceBusy);  // locked again
  const auto* row = static_cast<const uint32_t*>(dest->lockedDesc.pixels);
  EXPECT_EQ(row[4], 0x112233u);
  EXPECT_EQ(row[5], 0u);  // the key left the destination as it was
  dest->Unlock();
  EXPECT_EQ(Raw(dest, 5, 1), 0x778899u);
}

class NotSoftware : public Image {};

TEST_F(BlitTest, BadInputDrawsNothing) {
  Open(kFormat565);
  MemoryImage source(&host);
  const uint32_t red = 0xFFFF0000;
  source.SetBits(&red, 1, 1, true);
  DDImage* dest = Dest(0xFF00FF00);
  const uint32_t before = Raw(dest, 0, 0);
  dest->Blit(&source, 0, 0, Rect(0, 0, 1, 1), Color(255, 255, 255), 7);  // unknown mode
  NotSoftware other;
  other.width = other.height = 1;
  dest->Blit(&other, 0, 0, Rect(0, 0, 1, 1), Color(255, 255, 255), 0);
  dest->BlitMirrored(&source, 0, 0, Rect(0, 0, 2, 1), Color(255, 255, 255), 0);  // outside
  DisplaySystem::Get().InjectFault("Lock", dderr::kSurfaceLost, 0, -1);
  dest->Blit(&source, 0, 0, Rect(0, 0, 1, 1), Color(255, 255, 255), 0);
  DisplaySystem::Get().ClearFaults();
  EXPECT_EQ(Raw(dest, 0, 0), before);
  // Mirrored mode 2 and an unknown mirrored mode draw nothing and keep the copies.
  const uint32_t* bits = dest->GetBits();
  dest->BlitMirrored(&source, 0, 0, Rect(0, 0, 1, 1), Color(255, 255, 255), 2);
  dest->BlitMirrored(&source, 0, 0, Rect(0, 0, 1, 1), Color(255, 255, 255), -1);
  EXPECT_EQ(dest->bits, bits);
  EXPECT_EQ(Raw(dest, 0, 0), before);
  // Additive blits land in the surface: red added to full green.
  dest->Blit(&source, 0, 0, Rect(0, 0, 1, 1), Color(255, 255, 255), 1);
  EXPECT_EQ(dest->bits, nullptr);
  EXPECT_EQ(dest->GetBits()[0], 0xFFF8FC00u);
}

// Worked values of the direct, additive and multiply paths.
TEST_F(BlitTest, WorkedValuesOfTheOtherPaths) {
  struct Case {
    const char* name;
    PixelFormat format;
    bool direct;  // the source is drawn from its bits
    int mode;
    Color color;
    uint32_t source;
    uint32_t dest;      // ARGB, converted into the surface
    uint32_t expected;  // raw surface value
  };
  const Color white(255, 255, 255);
  const Case cases[] = {
      {"direct white over black", kFormat565, true, 0, white, 0xFFFFFFFF, 0xFF000000,
       (30u << 11) | (61u << 5) | 30u},
      {"direct black over white", kFormat565, true, 0, white, 0xFF000000, 0xFFFFFFFF, 1u << 5},
      {"direct transparent", kFormat565, true, 0, white, 0x00FFFFFF, 0xFF102030, 0x1106},
      {"direct 555 white over black", kFormat555, true, 0, white, 0xFFFFFFFF, 0xFF000000,
       (30u << 10) | (30u << 5) | 30u},
      {"direct rgb32 white over black", kFormatRgb32, true, 0, white, 0xFFFFFFFF, 0xFF000000,
       0x00FEFEFE},
      {"direct bgr32 half red over black", kFormatBgr32, true, 0, white, 0x80FF0000, 0xFF000000,
       0x0000007F},
      {"add saturates", kFormat565, false, 1, white, 0xFF080000, 0xFFFF0000, 0xF800},
      {"add 20 + 20", kFormat565, false, 1, white, 0xFFA00000, 0xFFA00000, 31u << 11},
      {"add 10 + 5", kFormat565, false, 1, white, 0xFF280000, 0xFF500000, 15u << 11},
      {"add colour alpha 0", kFormat565, false, 1, Color(255, 255, 255, 0), 0xFFFFFFFF, 0xFF102030,
       0x1106},
      {"add red only, scaled", kFormat565, false, 1, Color(255, 0, 0), 0xFFFFFFFF, 0xFF000000,
       30u << 11},
      {"add rgb32", kFormatRgb32, false, 1, white, 0xFF80FF10, 0xFF90FF20, 0x00FFFF30},
      {"add black source", kFormatRgb32, false, 1, white, 0xFF000000, 0xFF123456, 0x00123456},
      {"multiply 31 x 31", kFormat565, false, 2, white, 0xFFFF0000, 0xFFFF0000, 30u << 11},
      {"multiply red on grey", kFormatRgb32, false, 2, white, 0xFFFF0000, 0xFF808080, 0x007F0000},
      {"multiply by black keeps", kFormatRgb32, false, 2, white, 0xFF000000, 0xFF808080,
       0x00808080},
      {"multiply colour alpha 0 keeps", kFormatRgb32, false, 2, Color(10, 20, 30, 0), 0xFF00FF00,
       0xFF808080, 0x00808080},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Open(c.format);
    MemoryImage source(&host);
    source.SetBits(&c.source, 1, 1, true);
    source.SetDrawFromBits(c.direct);
    DDImage* dest = Dest(c.dest);
    dest->Blit(&source, 3, 1, Rect(0, 0, 1, 1), c.color, c.mode);
    EXPECT_EQ(Raw(dest, 3, 1), c.expected);
    EXPECT_EQ(Raw(dest, 2, 1), Raw(dest, 4, 1));  // nothing beside it
    if (c.direct) {
      EXPECT_EQ(source.displayBits, nullptr);  // no tables built
    }
  }
}

// Every path, destination format and colour: a palettized source draws what
// the 32-bit one draws, a mirrored blit the reversed pixels, and a colour-keyed
// surface source what its bits give.
TEST_F(BlitTest, SourcesAndMirroringAgreeOnEveryPath) {
  std::vector<uint32_t> pixels;
  for (int i = 0; i < 24; ++i) {
    const uint32_t alpha = i % 6 == 0 ? 0 : i % 6 == 1 ? 0x80 : i % 6 == 2 ? 0xFE : 0xFF;
    pixels.push_back((alpha << 24) | (i * 0x0A0B0C % 0xFFFFFF));
  }
  pixels[5] = 0xFF000000;  // black: a skipped run for the additive table
  const Color colors[] = {Color(255, 255, 255), Color(128, 128, 128), Color(200, 100, 50, 180),
                          Color(255, 255, 255, 254)};
  for (const PixelFormat& format : {kFormat565, kFormat555, kFormatRgb32, kFormatBgr32}) {
    Open(format);
    for (int mode = 0; mode < 3; ++mode)
      for (const Color& color : colors)
        for (bool direct : {false, true}) {
          SCOPED_TRACE(testing::Message()
                       << format.redMask << " mode " << mode << " colour " << color.red << ","
                       << color.alpha << " direct " << direct);
          MemoryImage straight(&host);
          straight.SetBits(pixels.data(), 24, 1, true);
          MemoryImage palettized(&host);
          palettized.SetBits(pixels.data(), 24, 1, true);
          ASSERT_TRUE(palettized.Palettize());
          straight.SetDrawFromBits(direct);
          palettized.SetDrawFromBits(direct);
          std::vector<uint32_t> dest(32 * 2);
          for (int i = 0; i < 64; ++i) dest[i] = 0xFF000000u | (i * 0x030507u);
          DDImage* a = Make(dest, 32, 2);
          DDImage* b = Make(dest, 32, 2);
          ASSERT_NE(a->EnsureSurface(), nullptr);
          ASSERT_NE(b->EnsureSurface(), nullptr);
          a->Blit(&straight, 4, 0, Rect(0, 0, 24, 1), color, mode);
          b->Blit(&palettized, 4, 0, Rect(0, 0, 24, 1), color, mode);
          for (int x = 0; x < 32; ++x) ASSERT_EQ(Raw(a, x, 0), Raw(b, x, 0)) << x;
          if (mode == 2 || direct) continue;  // no mirrored form
          // Mirrored: the forward result of the reversed source.
          std::vector<uint32_t> reversed(pixels.rbegin(), pixels.rend());
          MemoryImage back(&host);
          back.SetBits(reversed.data(), 24, 1, true);
          a->BlitMirrored(&straight, 4, 1, Rect(0, 0, 24, 1), color, mode);
          b->Blit(&back, 4, 1, Rect(0, 0, 24, 1), color, mode);
          for (int x = 0; x < 32; ++x) ASSERT_EQ(Raw(a, x, 1), Raw(b, x, 1)) << x;
        }
    // A colour-keyed surface source (no partly transparent pixels) copies by
    // the hardware what the copy path copies from its bits.
    std::vector<uint32_t> keyedPixels = pixels;
    for (uint32_t& p : keyedPixels)
      if ((p >> 24) != 0) p |= 0xFF000000u;
    DDImage* keyed = Make(keyedPixels, 24, 1);
    ASSERT_NE(keyed->EnsureSurface(), nullptr);
    MemoryImage plain(&host);
    plain.SetBits(keyedPixels.data(), 24, 1, true);
    DDImage* a = Dest(0xFF204060, 32, 1);
    DDImage* b = Dest(0xFF204060, 32, 1);
    const int copies = DisplaySystem::Get().CallCount("Blt");
    a->Blit(keyed, 4, 0, Rect(0, 0, 24, 1), Color(255, 255, 255), 0);
    EXPECT_EQ(DisplaySystem::Get().CallCount("Blt"), copies + 1);
    b->Blit(&plain, 4, 0, Rect(0, 0, 24, 1), Color(255, 255, 255), 0);
    // The hardware copies the surface's values; the copy path also writes
    // the source's alpha byte, which reading back ignores.
    const uint32_t* hardware = a->GetBits();
    const uint32_t* copied = b->GetBits();
    for (int x = 0; x < 32; ++x) ASSERT_EQ(hardware[x], copied[x]) << x;
  }
}

// A row of 300 opaque pixels: its run bytes read 255 for the first 46
// pixels, then count down; whole rows and rows entered inside the run copy
// every pixel.
TEST_F(BlitTest, LongRunsSplitAndCanBeEnteredAnywhere) {
  Open(kFormatRgb32);
  settings.width = 320;
  std::vector<uint32_t> pixels(300);
  for (int i = 0; i < 300; ++i) pixels[i] = 0xFF800000u | static_cast<uint32_t>(i);
  MemoryImage source(&host);
  source.SetBits(pixels.data(), 300, 1, true);
  const uint8_t* runs = source.GetAlphaRunTable();
  EXPECT_EQ(runs[0], 255);
  EXPECT_EQ(runs[45], 255);
  EXPECT_EQ(runs[46], 254);
  EXPECT_EQ(runs[299], 1);
  for (const Color& color : {Color(255, 255, 255), Color(255, 255, 255, 254)}) {
    DDImage* dest = Dest(0xFF000000, 320, 2);
    dest->Blit(&source, 0, 0, Rect(0, 0, 300, 1), color, 0);
    dest->Blit(&source, 10, 1, Rect(100, 0, 200, 1), color, 0);
    const uint32_t* bits = dest->GetBits();
    for (int x = 0; x < 300; ++x) ASSERT_NE(bits[x] & 0xFFFFFF, 0u) << x;
    for (int x = 10; x < 210; ++x) ASSERT_NE(bits[320 + x] & 0xFFFFFF, 0u) << x;
    EXPECT_EQ(bits[300] & 0xFFFFFF, 0u);
    EXPECT_EQ(bits[320 + 9] & 0xFFFFFF, 0u);
    EXPECT_EQ(bits[320 + 210] & 0xFFFFFF, 0u);
    if (color.alpha == 255) {
      EXPECT_EQ(bits[320 + 10], 0xFF800064u);  // source column 100
    }
  }
}

// The copy path takes a band of whole rows into a surface of the source's
// width as one block: the same values as row by row into a wider surface, and
// the rows around the band untouched.
TEST_F(BlitTest, CopyPathOfWholeRowsMatchesRowByRow) {
  Open(kFormatRgb32);
  std::vector<uint32_t> pixels(16 * 4);
  for (size_t i = 0; i < pixels.size(); ++i)
    pixels[i] = 0xFF000000u | static_cast<uint32_t>(i * 0x030507u + 0x102030u);
  MemoryImage source(&host);
  source.SetBits(pixels.data(), 16, 4, true);
  DDImage* block = Dest(0xFF000000, 16, 6);
  DDImage* rows = Dest(0xFF000000, 20, 6);
  block->Blit(&source, 0, 3, Rect(0, 1, 16, 2), Color(255, 255, 255), 0);
  rows->Blit(&source, 0, 3, Rect(0, 1, 16, 2), Color(255, 255, 255), 0);
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 16; ++x) {
      EXPECT_EQ(Raw(block, x, y), Raw(rows, x, y)) << x << "," << y;
      if (y == 3 || y == 4)
        EXPECT_EQ(Raw(block, x, y) & 0xFFFFFF, pixels[(y - 2) * 16 + x] & 0xFFFFFF) << x;
      else
        EXPECT_EQ(Raw(block, x, y) & 0xFFFFFF, 0u) << x << "," << y;
    }
}

// Mirrored drawing through the drawing context's clipping takes the cut
// columns from the other end of the source.
TEST_F(BlitTest, MirroredThroughTheDrawingContext) {
  Open(kFormatRgb32);
  std::vector<uint32_t> pixels(8);
  for (int i = 0; i < 8; ++i) pixels[i] = 0xFF000000u | static_cast<uint32_t>(i + 1);
  MemoryImage source(&host);
  source.SetBits(pixels.data(), 8, 1, true);
  DDImage* dest = Dest(0xFF000000, 16, 1);
  Graphics g(dest);
  g.IntersectClip(0, 0, 6, 1);
  // Columns 3 to 7 would land at 4..0 from x = 0 ... the clip keeps x 2..5.
  g.DrawImageMirrored(&source, 2, 0, Rect(0, 0, 8, 1));
  const uint32_t* bits = dest->GetBits();
  // Unclipped, source pixel k lands at 2 + 7 - k; the clip keeps x 2..5.
  for (int x = 2; x < 6; ++x) EXPECT_EQ(bits[x] & 0xFF, static_cast<uint32_t>(8 - (x - 2))) << x;
  EXPECT_EQ(bits[1] & 0xFFFFFF, 0u);
  EXPECT_EQ(bits[6] & 0xFFFFFF, 0u);
}

// A theme icon with soft alpha edges drawn over a gradient in each format, as
// it is, tinted, additively and from its bits, equals a reviewed golden image.
TEST_F(BlitTest, IconOverAGradientMatchesItsGolden) {
  std::vector<uint32_t> icon;
  int iconWidth = 0, iconHeight = 0;
  ASSERT_TRUE(ReadPngFile(TESTDATA_DIR "/icon_folder_32.png", icon, iconWidth, iconHeight));
  ASSERT_EQ(iconWidth, 32);
  const struct {
    PixelFormat format;
    const char* golden;
  } cases[] = {{kFormat565, "icon_565.png"},
               {kFormat555, "icon_555.png"},
               {kFormatRgb32, "icon_rgb32.png"},
               {kFormatBgr32, "icon_bgr32.png"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.golden);
    Open(c.format);
    std::vector<uint32_t> gradient(144 * 40);
    for (int y = 0; y < 40; ++y)
      for (int x = 0; x < 144; ++x)
        gradient[y * 144 + x] = 0xFF000000u | (static_cast<uint32_t>(x * 255 / 143) << 16) |
                                (static_cast<uint32_t>(y * 255 / 39) << 8) |
                                static_cast<uint32_t>(255 - x * 255 / 143);
    DDImage* dest = Make(gradient, 144, 40);
    ASSERT_NE(dest->EnsureSurface(), nullptr);
    MemoryImage source(&host);
    source.SetBits(icon.data(), 32, 32, true);
    MemoryImage fromBits(&host);
    fromBits.SetBits(icon.data(), 32, 32, true);
    fromBits.SetDrawFromBits(true);
    dest->Blit(&source, 2, 4, Rect(0, 0, 32, 32), Color(255, 255, 255), 0);
    dest->Blit(&source, 38, 4, Rect(0, 0, 32, 32), Color(255, 200, 80, 200), 0);
    dest->Blit(&source, 74, 4, Rect(0, 0, 32, 32), Color(255, 255, 255), 1);
    dest->Blit(&fromBits, 110, 4, Rect(0, 0, 32, 32), Color(255, 255, 255), 0);
    dest->GetBits();
    drawtest::ExpectMatchesGolden(*dest, c.golden);
  }
}

}  // namespace
}  // namespace Quib
