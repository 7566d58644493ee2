#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "framework/ddimage/dd_image.h"
#include "framework/ddimage/dd_interface.h"
#include "framework/graphics/image_host.h"
#include "platform/headless/headless_display_window.h"

namespace Quib {
namespace {

using namespace platform;

class BlitTest : public ::testing::Test {
 protected:
  void Open(const PixelFormat& format) {
    images.clear();
    display.reset();
    DisplayMachine machine;
    machine.desktopFormat = format;
    DisplaySystem::Get().Reset(machine);
    settings.width = 32;
    settings.height = 16;
    display = std::make_unique<DDInterface>(&host, &settings);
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
    const auto* row = static_cast<const uint8_t*>(image->lockedDesc.pixels) + y * image->lockedDesc.pitch;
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
  std::vector<std::unique_ptr<DDImage>> images;
};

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
  // Additive blits go through the software image and still land.
  dest->Blit(&source, 0, 0, Rect(0, 0, 1, 1), Color(255, 255, 255), 1);
  EXPECT_EQ(dest->GetBits()[0], 0xFFFFFC00u);
}

}  // namespace
}  // namespace Quib
