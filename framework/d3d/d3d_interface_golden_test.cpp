/*
 * Draws one sheet of renderer operations for each pairing of target format and draw mode, and
 * compares it with a stored picture, six in all. Each pairing gets its own fixture, whose surface
 * is filled with a gradient before anything is drawn, so that the blends have varied pixels to
 * work on. The sheet is then presented, read back from the draw surface as ARGB and compared under
 * a name built from format and mode.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "framework/d3d/d3d_test_support.h"
#include "framework/graphics/memory_image_draw_test_support.h"

namespace Quib {
namespace {

using d3dtest::PatternImage;
using d3dtest::RendererFixture;

// The sheet is 4 x 3 cells of 64 pixels, 256 x 192 in all, which holds cells 0 to 11. A thirteenth
// operation needs another row in the surface size and in the gradient.
constexpr int kCell = 64;
constexpr int kColumns = 4;

// Red is x and green is y, so each fits its byte only up to 256 pixels a side; a larger y would
// spill into red.
std::vector<uint32_t> Gradient(int w, int h) {
  std::vector<uint32_t> p(static_cast<size_t>(w) * h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      p[static_cast<size_t>(y) * w + x] =
          0xFF000000u | (static_cast<uint32_t>(x) << 16) | (static_cast<uint32_t>(y) << 8) | 0x80u;
  return p;
}

// Every operation of the renderer in a cell of its own, in one draw mode.
void DrawAllOperations(RendererFixture& f, int mode) {
  D3DInterface& r = *f.renderer;
  auto small = PatternImage(40, 30, 2, &f.host);
  auto wide = PatternImage(300, 70, 1, &f.host);
  const Color white = Color::White();
  const Color tint(200, 255, 128, 200);
  // Cells run left to right, then down: cell 6 is column 2 of row 1, at (128, 64).
  auto cell = [](int i) { return Point{(i % kColumns) * kCell, (i / kColumns) * kCell}; };
  auto cellRect = [&](int i) { return Rect(cell(i).x, cell(i).y, kCell, kCell); };
  const Rect all(0, 0, 40, 30);

  Point c = cell(0);  // blit at an integer position
  r.Blit(small.get(), static_cast<float>(c.x + 4), static_cast<float>(c.y + 4), all, white, mode,
         false);
  c = cell(1);  // at a float position, filtered
  r.Blit(small.get(), c.x + 4.4f, c.y + 4.6f, all, tint, mode, true);
  c = cell(2);  // mirrored
  r.BlitMirror(small.get(), static_cast<float>(c.x + 4), static_cast<float>(c.y + 4), all, white,
               mode, false);
  c = cell(3);  // stretched, nearest
  r.StretchBlit(small.get(), Rect(c.x + 3, c.y + 5, 58, 44), Rect(5, 5, 20, 15), cellRect(3), white,
                mode, true, false);
  c = cell(4);  // stretched, filtered and mirrored
  r.StretchBlit(small.get(), Rect(c.x + 3, c.y + 5, 58, 44), Rect(5, 5, 20, 15), cellRect(4), tint,
                mode, false, true);
  c = cell(5);  // rotated about its centre
  r.BlitRotated(small.get(), static_cast<float>(c.x + 12), static_cast<float>(c.y + 17),
                cellRect(5), white, mode, 0.5, 20, 15, all);
  c = cell(6);  // transformed, cut by a clip rectangle
  Matrix3x3 m;
  m.Scale(1.6f, 1.2f);
  m.Rotate(-0.3f);
  // Scaled by 1.6 and 1.2, the 40 x 30 picture is 64 x 36 before it is turned, so it is wider than
  // this 48 pixel clip and really gets cut.
  const Rect clip(c.x + 8, c.y + 8, 48, 48);
  r.BlitTransformed(small.get(), &clip, tint, mode, all, m, true, c.x + 32.0f, c.y + 32.0f, true);
  // Textured triangles: one piece, then an image of two pieces.
  const TexVertex one[6] = {{2, 2, 0, 0, 0},  {60, 6, 1, 0, 0xFFFF8080},  {6, 58, 0, 1, 0},
                            {60, 6, 1, 0, 0}, {58, 60, 1, 1, 0x80FFFFFF}, {6, 58, 0, 1, 0}};
  c = cell(7);
  r.DrawTrianglesTex(one, 2, white, mode, small.get(), static_cast<float>(c.x),
                     static_cast<float>(c.y), false);
  const TexVertex many[6] = {{2, 20, 0, 0, 0},  {62, 20, 1, 0, 0}, {2, 44, 0, 1, 0},
                             {62, 20, 1, 0, 0}, {62, 44, 1, 1, 0}, {2, 44, 0, 1, 0}};
  c = cell(8);
  r.DrawTrianglesTex(many, 2, tint, mode, wide.get(), static_cast<float>(c.x),
                     static_cast<float>(c.y), true);
  c = cell(9);
  r.FillRect(Rect(c.x + 6, c.y + 10, 50, 30), Color(40, 200, 90, 160), mode);
  // Overlaps the first rectangle in rows 20 to 39 and leaves it below, so the mode shows over both
  // a fresh fill and the gradient.
  r.FillRect(Rect(c.x + 20, c.y + 20, 10, 40), Color(250, 20, 20), mode);
  c = cell(10);
  r.DrawLine(c.x + 3, c.y + 3, c.x + 60, c.y + 3, Color(255, 255, 0), mode);
  r.DrawLine(c.x + 3, c.y + 8, c.x + 58, c.y + 50, Color(0, 255, 255, 180), mode);
  r.DrawLine(c.x + 50, c.y + 60, c.x + 10, c.y + 12, Color(255, 0, 255), mode);
  c = cell(11);
  const Point star[5] = {{32, 2}, {58, 56}, {4, 22}, {60, 22}, {6, 56}};
  const Point convex[5] = {{10, 4}, {54, 10}, {60, 40}, {30, 62}, {2, 36}};
  const Rect polyClip(c.x + 4, c.y + 4, 52, 52);
  // The polygon reaches past the clip on the left (2 against 4), the right and the bottom.
  r.FillPoly(convex, 5, &polyClip, Color(255, 160, 0, 200), mode, c.x, c.y);
  r.FillPoly(star, 3, nullptr, Color(0, 0, 255, 120), mode, c.x, c.y);
  EXPECT_TRUE(r.ErrorText().empty()) << r.ErrorText();
}

TEST(D3DInterfaceGolden, EveryOperationInEveryModeOnBothTargets) {
  for (bool target565 : {false, true}) {
    for (int mode : {0, 1, 2}) {
      RendererFixture f(kCell * kColumns, kCell * 3, target565);
      ASSERT_EQ(f.initResult, DDInterface::RESULT_OK) << f.display->errorText;
      f.SetPixels(Gradient(kCell * kColumns, kCell * 3));
      DrawAllOperations(f, mode);
      ASSERT_TRUE(f.display->Redraw());
      // Indexed by the mode number, so the order here must follow the modes.
      const char* modes[] = {"normal", "additive", "multiply"};
      const std::string name =
          std::string("ops_") + (target565 ? "565_" : "rgb32_") + modes[mode] + ".png";
      std::unique_ptr<MemoryImage> shot = f.Snapshot();
      drawtest::ExpectMatchesGolden(*shot, name);
    }
  }
}

}  // namespace
}  // namespace Quib
