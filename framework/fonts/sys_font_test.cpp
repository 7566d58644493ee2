#include "framework/fonts/sys_font.h"

#include <gtest/gtest.h>

#include <memory>

#include "framework/app/quib_app_base.h"
#include "framework/ddimage/dd_image.h"
#include "framework/graphics/graphics.h"
#include "platform/system_font.h"

namespace Quib {
namespace {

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

TEST(SysFont, WidthsThroughTheBase) {
  SysFont font("DejaVu Sans", 12);
  EXPECT_EQ(font.StringWidth(L""), 0);
  EXPECT_EQ(font.CharWidth(L'W'), font.StringWidth(L"W"));
  EXPECT_EQ(font.CharWidthAfter(L'W', L'A'), font.CharWidth(L'W'));
  EXPECT_EQ(font.StringWidth(std::string("Wo")), font.StringWidth(L"Wo"));
}

TEST(SysFont, DrawsIntoSurfaceImagesOnly) {
  QuibAppBase app;
  SysFont font("DejaVu Sans", 12);
  DDImage surfaceImage;
  surfaceImage.Create(80, 24);
  Graphics g(&surfaceImage);
  g.Translate(2, 0);
  g.IntersectClip(0, 0, 40, 24);  // the clip is (2, 0, 40, 24) after translation
  font.DrawString(&g, 0, 16, L"Hello", Color(255, 255, 255), g.GetClipRect());
  const uint32_t* bits = surfaceImage.GetBits();
  int drawn = 0;
  for (int y = 0; y < 24; ++y)
    for (int x = 0; x < 80; ++x) {
      if (bits[y * 80 + x] == 0) continue;
      ++drawn;
      EXPECT_GE(x, 2);
      EXPECT_LT(x, 42);
    }
  EXPECT_GT(drawn, 30);

  MemoryImage software(&app);
  software.Create(80, 24);
  const uint32_t* softwareBits = software.GetBits();
  Graphics sg(&software);
  font.DrawString(&sg, 0, 16, L"Hello", Color(255, 255, 255), sg.GetClipRect());
  for (int i = 0; i < 80 * 24; ++i) ASSERT_EQ(softwareBits[i], 0u);
}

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
