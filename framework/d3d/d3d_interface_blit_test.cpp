#include <gtest/gtest.h>

#include "framework/d3d/d3d_test_support.h"

namespace Quib {
namespace {

using d3dtest::Background;
using d3dtest::PatternImage;
using d3dtest::RendererFixture;

// Point-filtered blits at integer positions draw what the software image's
// blit draws onto the same opaque pixels, piece seams included.
TEST(D3DInterfaceBlit, IntegerPositionBlitsEqualTheSoftwareBlit) {
  struct Case {
    bool target565;
    int kind;  // of the source's alpha
    int drawMode;
    int w, h;
  };
  const Case cases[] = {
      {false, 0, 0, 40, 30},  {false, 1, 0, 40, 30}, {false, 2, 0, 40, 30},
      {false, 2, 0, 300, 70}, {false, 0, 1, 40, 30}, {false, 2, 1, 300, 70},
      {true, 0, 0, 40, 30},   {true, 2, 0, 300, 70}, {true, 2, 1, 40, 30},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "565 " << c.target565 << " kind " << c.kind << " mode "
                                    << c.drawMode << " size " << c.w);
    RendererFixture f(320, 100, c.target565);
    ASSERT_EQ(f.initResult, DDInterface::RESULT_OK) << f.display->errorText;
    f.SetPixels(Background(320, 100));
    // The reference starts from the pixels as the target holds them.
    std::unique_ptr<MemoryImage> expected = f.Snapshot();
    auto source = PatternImage(c.w, c.h, c.kind, &f.host);
    const Rect from(3, 2, c.w - 5, c.h - 4);
    expected->Blit(source.get(), 7, 9, from, Color::White(), c.drawMode);
    f.renderer->Blit(source.get(), 7, 9, from, Color::White(), c.drawMode, false);
    EXPECT_TRUE(f.renderer->ErrorText().empty()) << f.renderer->ErrorText();
    std::vector<uint32_t> want(expected->bits, expected->bits + expected->PixelCount());
    if (c.target565) {
      // Onto 5-6-5 both end in the target's bits.
      for (uint32_t& p : want) {
        const uint32_t r = (p >> 19) & 31, g = (p >> 10) & 63, b = (p >> 3) & 31;
        p = 0xFF000000u | (((r << 3) | (r >> 2)) << 16) | (((g << 2) | (g >> 4)) << 8) |
            ((b << 3) | (b >> 2));
      }
    }
    for (uint32_t& p : want) p |= 0xFF000000u;
    const std::vector<uint32_t> got = f.Pixels();
    int differing = 0;
    for (size_t i = 0; i < got.size(); ++i) differing += got[i] != want[i];
    EXPECT_EQ(differing, 0);
  }
}

}  // namespace
}  // namespace Quib
