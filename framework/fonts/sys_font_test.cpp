/*
 * Checks system fonts against the handle they wrap, then draws with them into surface images, a
 * translucent image and a software image. The drawing test sets up a headless display for each
 * pixel format and reads the pixels back. Exact glyph shapes are not compared; the tests look at
 * sizes, at where pixels changed and at which copy of the image holds them.
 */
#include "framework/fonts/sys_font.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "framework/app/quib_app_base.h"
#include "framework/ddimage/dd_image.h"
#include "framework/ddimage/dd_interface.h"
#include "framework/graphics/graphics.h"
#include "framework/graphics/image_host.h"
#include "platform/ddraw.h"
#include "platform/headless/headless_display_window.h"
#include "platform/system_font.h"

namespace Quib {
namespace {

// This constructor fixes 96 dots per inch, so 12 * 96 / 72 = 16 holds on any screen. The bold font
// uses the screen's resolution instead, so just its weight is checked.
TEST(SysFont, TwelvePointsAskForASixteenPixelEm) {
  QuibAppBase app;
  SysFont font("DejaVu Sans", 12);
  ASSERT_NE(font.fontHandle, nullptr);
  EXPECT_EQ(font.app, &app);
  EXPECT_EQ(font.fontHandle->Description().height, -16);
  EXPECT_EQ(font.fontHandle->Description().weight, 400);
  EXPECT_EQ(font.fontHandle->PixelSize(), 16);
  EXPECT_EQ(font.GetAscent(), font.fontHandle->Ascent());
  EXPECT_EQ(font.GetHeight(), font.fontHandle->Height());
  EXPECT_EQ(font.GetDescent(), font.GetHeight() - font.GetAscent());
  EXPECT_EQ(font.GetLineSpacing(), font.GetHeight());
  EXPECT_EQ(font.GetAscentPadding(), 0);

  SysFont bold(&app, "DejaVu Sans", 12, 0, true, false, false);
  EXPECT_EQ(bold.fontHandle->Description().weight, 700);
}

// The previous character makes no difference to CharWidthAfter here, unlike in a font with kerning
// pairs.
TEST(SysFont, WidthsThroughTheBase) {
  SysFont font("DejaVu Sans", 12);
  EXPECT_EQ(font.StringWidth(L""), 0);
  EXPECT_EQ(font.CharWidth(L'W'), font.StringWidth(L"W"));
  EXPECT_EQ(font.CharWidthAfter(L'W', L'A'), font.CharWidth(L'W'));
  EXPECT_EQ(font.StringWidth(std::string("Wo")), font.StringWidth(L"Wo"));
}

// Text is drawn into the surface itself, in each of the display's formats.
TEST(SysFont, DrawsIntoSurfaceImagesOnly) {
  QuibAppBase app;
  SysFont font("DejaVu Sans", 12);
  for (const platform::PixelFormat& format : {platform::kFormat565, platform::kFormatBgr32}) {
    SCOPED_TRACE(format.redMask);
    platform::DisplayMachine machine;
    machine.desktopFormat = format;
    // The machine must be in place before the display is initialized, which takes its format from
    // it.
    platform::DisplaySystem::Get().Reset(machine);
    ImageHost host;
    DisplaySettings settings;
    settings.width = 80;
    settings.height = 24;
    platform::HeadlessDisplayWindow window{80, 24};
    DDInterface display(&host, &settings);
    ASSERT_EQ(display.Init(&window, true), DDInterface::RESULT_OK);
    {
      // The inner scope destroys the images before the display system is reset below.
      DDImage surfaceImage(&display);
      const std::vector<uint32_t> blue(80 * 24, 0xFF0000FF);
      surfaceImage.SetBits(blue.data(), 80, 24, true);
      ASSERT_TRUE(surfaceImage.Lock());  // a caller's lock is kept
      Graphics g(&surfaceImage);
      g.Translate(2, 0);
      g.IntersectClip(0, 0, 40, 24);  // the clip is (2, 0, 40, 24) after translation
      font.DrawString(&g, 0, 16, L"Hello", Color(255, 255, 255), g.GetClipRect());
      EXPECT_EQ(surfaceImage.lockCount, 1);
      EXPECT_EQ(surfaceImage.bits, nullptr);  // the surface holds the only copy
      surfaceImage.Unlock();
      const uint32_t* bits = surfaceImage.GetBits();
      ASSERT_NE(bits, nullptr);
      int drawn = 0;
      for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 80; ++x) {
          // Background pixels are skipped in either form: in 565 blue has five bits, so 0xFF reads
          // back as 0xF8, while the 32-bit format keeps 0xFF.
          if (bits[y * 80 + x] == 0xFF0000F8 || bits[y * 80 + x] == 0xFF0000FF) continue;
          ++drawn;
          EXPECT_GE(x, 2);
          EXPECT_LT(x, 42);
        }
      // Without a minimum, text that was clipped away entirely would pass the column checks.
      EXPECT_GT(drawn, 30);

      // A translucent image has no surface: nothing is drawn, the bits stay.
      DDImage translucent(&display);
      const std::vector<uint32_t> soft(80 * 24, 0x80000000);
      translucent.SetBits(soft.data(), 80, 24, true);
      Graphics tg(&translucent);
      font.DrawString(&tg, 0, 16, L"Hello", Color(255, 255, 255), tg.GetClipRect());
      ASSERT_NE(translucent.bits, nullptr);
      for (int i = 0; i < 80 * 24; ++i) ASSERT_EQ(translucent.bits[i], 0x80000000u);
    }
    platform::DisplaySystem::Get().Reset();
  }

  MemoryImage software(&app);
  software.Create(80, 24);
  // The pointer is taken before drawing, so the loop checks the very pixels that a stray write
  // would have changed.
  const uint32_t* softwareBits = software.GetBits();
  Graphics sg(&software);
  font.DrawString(&sg, 0, 16, L"Hello", Color(255, 255, 255), sg.GetClipRect());
  for (int i = 0; i < 80 * 24; ++i) ASSERT_EQ(softwareBits[i], 0u);
}

// The expected values are taken while the original exists. The clone is measured after its
// destruction, which works because it has a handle of its own.
TEST(SysFont, CloneOutlivesTheOriginal) {
  auto font = std::make_unique<SysFont>("DejaVu Sans", 10, false, true, false);
  std::unique_ptr<Font> clone(font->Clone());
  const int width = font->StringWidth(L"abc");
  const int height = font->GetHeight();
  font.reset();
  EXPECT_EQ(clone->StringWidth(L"abc"), width);
  EXPECT_EQ(clone->GetHeight(), height);
}

}  // namespace
}  // namespace Quib
