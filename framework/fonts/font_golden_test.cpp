// A font made by fontgen (two layers: the glyphs and a shadow under them
// with base order -1 and a colour adder, kerning pairs, a character map)
// drawn into a software image and compared with a reviewed golden image.
// QUIB_UPDATE_GOLDENS=1 rewrites the golden image instead.
#include <gtest/gtest.h>

#include <string>

#include "framework/fonts/font_test_support.h"
#include "framework/fonts/image_font.h"
#include "framework/graphics/graphics.h"
#include "framework/graphics/memory_image.h"
#include "framework/graphics/memory_image_draw_test_support.h"

namespace Quib {
namespace {

TEST(FontGolden, HelloWorldWithShadowAndKerning) {
  test::CapturingApp app;
  ImageFont font(&app, TESTDATA_DIR "/hello16.txt");
  ASSERT_TRUE(font.IsInitialized()) << (app.errors.empty() ? "" : app.errors[0]);
  ASSERT_EQ(font.activeLayers.size(), 2u);
  FontLayer* shadow = font.fontData->layerMap.at(L"SHADOW");
  EXPECT_EQ(shadow->baseOrder, -1);
  EXPECT_EQ(font.GetPointSize(), 16);
  // "Wo" is kerned closer; '0' draws as 'o'.
  EXPECT_LT(font.StringWidth(L"Wo"), font.CharWidth(L'W') + font.CharWidth(L'o'));
  EXPECT_EQ(font.StringWidth(L"W0"), font.StringWidth(L"Wo"));

  MemoryImage image(&app);
  image.Create(120, 44);
  Graphics g(&image);
  g.SetColor(Color(40, 48, 72));
  g.FillRect(0, 0, 120, 44);

  const std::wstring text = L"Hello, World";
  int width = 0;
  font.DrawStringWithColours(&g, 4, 18, text, Color(255, 220, 120), g.GetClipRect(), nullptr,
                             &width);
  EXPECT_EQ(width, font.StringWidth(text));

  font.SetPointSize(12);
  EXPECT_EQ(font.CharWidth(L'W'), 16 * 3 / 4);
  EXPECT_EQ(font.GetAscent(), 15 * 3 / 4);
  font.DrawStringWithColours(&g, 4, 38, text, Color(160, 230, 255), g.GetClipRect(), nullptr,
                             &width);
  EXPECT_EQ(width, font.StringWidth(text));

  drawtest::ExpectMatchesGolden(image, "hello_world_golden.png");
}

}  // namespace
}  // namespace Quib
