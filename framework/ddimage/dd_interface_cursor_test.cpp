// The software cursor moved from a second thread while frames are presented.
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <thread>
#include <vector>

#include "framework/ddimage/dd_image.h"
#include "framework/ddimage/dd_interface.h"
#include "framework/graphics/graphics.h"
#include "framework/graphics/image_host.h"
#include "platform/headless/headless_display_window.h"

namespace Quib {
namespace {

using namespace platform;

constexpr int kWidth = 320;
constexpr int kHeight = 240;

// Copies a surface into a tightly packed vector, one entry per pixel in the surface's own format,
// so pixel (x, y) sits at y * width + x. A 16-bit pixel is widened with its bits unchanged.
std::vector<uint32_t> SurfacePixels(DDSurface* surface) {
  SurfaceDesc d;
  EXPECT_EQ(surface->Lock(nullptr, &d, kLockWait | kLockReadOnly), dderr::kOk);
  std::vector<uint32_t> out;
  for (int y = 0; y < d.height; ++y) {
    // The pitch is in bytes and may exceed the visible row, so rows are found by byte offset
    // before the cast to the pixel type.
    const uint8_t* row = static_cast<uint8_t*>(d.pixels) + y * d.pitch;
    for (int x = 0; x < d.width; ++x)
      out.push_back(d.format.bitCount == 32 ? reinterpret_cast<const uint32_t*>(row)[x]
                                            : reinterpret_cast<const uint16_t*>(row)[x]);
  }
  (void)surface->Unlock(nullptr);
  return out;
}

// A cursor with opaque, half-transparent and transparent pixels.
void MakeCursor(MemoryImage& cursor) {
  std::vector<uint32_t> pixels(20 * 16);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 20; ++x) {
      uint32_t& p = pixels[y * 20 + x];
      // The opaque L varies from pixel to pixel, so a shifted copy shows up. The largest offset,
      // 19 * 5 + 2 = 97, stays within the blue byte.
      if (x < 3 || y < 3)
        p = 0xFFE0C010u + static_cast<uint32_t>(x * 5 + y);
      else if (x > 15)
        p = 0x80204080u;
      else
        p = 0;
    }
  cursor.SetBits(pixels.data(), 20, 16, true);
}

class CursorThreadTest : public ::testing::TestWithParam<std::tuple<PixelFormat, bool>> {};

// Each round moves the cursor from one thread while this one draws and presents, then compares the
// whole screen with a picture composed separately.
TEST_P(CursorThreadTest, MovesAndPresentsLeaveFramePlusCursorWithoutGhosts) {
  const auto [format, windowed] = GetParam();
  DisplayMachine machine;
  machine.desktopFormat = format;
  machine.format16 = format;
  machine.modes.push_back({kWidth, kHeight, 16});
  machine.modes.push_back({kWidth, kHeight, 32});
  DisplaySystem::Get().Reset(machine);
  ImageHost host;
  DisplaySettings settings;
  settings.width = kWidth;
  settings.height = kHeight;
  settings.fullScreenBits = static_cast<int>(format.bitCount);
  // A windowed frame lies away from the screen's corner, so mixing up client and screen
  // coordinates gives wrong pixels.
  const int originX = windowed ? 50 : 0;
  const int originY = windowed ? 30 : 0;
  HeadlessDisplayWindow window(kWidth, kHeight, originX, originY);
  DDInterface display(&host, &settings);
  ASSERT_EQ(display.Init(&window, windowed), DDInterface::RESULT_OK) << display.errorText;
  MemoryImage cursor(&host);
  MakeCursor(cursor);
  display.SetCursorImage(&cursor);

  // Fixed seeds repeat the drawing and the moves from run to run; how the two threads interleave
  // still varies.
  std::mt19937 frames(7);
  for (int round = 0; round < 12; ++round) {
    std::thread mover([&display, round] {
      std::mt19937 random(100 + round);
      // Positions reach beyond the frame: at x = -40 the 64-pixel area around the cursor spans -72
      // to -8, wholly outside, and at -20 it is cut by the edge.
      std::uniform_int_distribution<int> x(-40, kWidth + 40);
      std::uniform_int_distribution<int> y(-40, kHeight + 40);
      std::uniform_int_distribution<int> step(-6, 6);
      int cx = x(random);
      int cy = y(random);
      for (int i = 0; i < 150; ++i) {
        // Mostly small steps (overlapping areas), sometimes a jump.
        if (i % 10 == 0) {
          cx = x(random);
          cy = y(random);
        } else {
          cx += step(random);
          cy += step(random);
        }
        display.MoveCursor(cx, cy);
        std::this_thread::yield();
      }
    });
    for (int present = 0; present < 8; ++present) {
      // A new frame: a few filled rectangles over the last one.
      for (int r = 0; r < 4; ++r) {
        BltFx fx;
        // Bits outside the channel masks are cleared, since the expected picture passes through
        // ARGB, where such bits have no place.
        fx.fillColor = frames() & (format.redMask | format.greenMask | format.blueMask);
        const int left = static_cast<int>(frames() % kWidth);
        const int top = static_cast<int>(frames() % kHeight);
        // Right and bottom are exclusive and the rectangle is never empty: left = 319 gives right
        // = 320, while 250 + 1 + 150 is cut to 320.
        const SurfaceRect rect{left, top,
                               std::min(kWidth, left + 1 + static_cast<int>(frames() % 200)),
                               std::min(kHeight, top + 1 + static_cast<int>(frames() % 150))};
        ASSERT_EQ(display.drawSurface->Blt(&rect, nullptr, nullptr, kBltColorFill, &fx),
                  dderr::kOk);
      }
      ASSERT_TRUE(display.Redraw());
    }
    // No Redraw follows the join, so the screen must already be right whichever came last, a move
    // or a present.
    mover.join();

    // The last move is where the cursor stands.
    const Point requested = display.RequestedCursor();
    ASSERT_EQ(display.drawnCursorX, requested.x);
    ASSERT_EQ(display.drawnCursorY, requested.y);

    // Expected: the frame with the cursor drawn centred in its area, by the
    // same drawing into an image of the display's format.
    const std::vector<uint32_t> frame = SurfacePixels(display.drawSurface);
    DDImage expected(&display);
    std::vector<uint32_t> argb(frame.size());
    for (size_t i = 0; i < frame.size(); ++i)
      argb[i] = DDImage::FromSurfacePixel(frame[i], display);
    expected.SetBits(argb.data(), kWidth, kHeight, true);
    {
      Graphics g(&expected);
      // The 20x16 cursor is centred in the 64x64 area around the requested point: for (100, 50)
      // its corner is at (90, 42).
      g.DrawImage(&cursor, requested.x - 32 + (64 - 20) / 2, requested.y - 32 + (64 - 16) / 2);
    }
    ASSERT_NE(expected.EnsureSurface(), nullptr);
    const std::vector<uint32_t> want = SurfacePixels(expected.surface);
    const std::vector<uint32_t> primary = SurfacePixels(display.primarySurface);
    const int screenWidth = DisplaySystem::Get().ScreenWidth();
    const int screenHeight = DisplaySystem::Get().ScreenHeight();
    int wrong = 0;
    for (int y = 0; y < screenHeight; ++y)
      for (int x = 0; x < screenWidth; ++x) {
        // With the window at (50, 30), screen pixel (60, 45) is frame pixel (10, 15), entry 4810.
        // Outside the frame the screen must stay zero, so cursor remains there count as errors.
        const int fx = x - originX;
        const int fy = y - originY;
        const bool inside = fx >= 0 && fy >= 0 && fx < kWidth && fy < kHeight;
        const uint32_t expect = inside ? want[fy * kWidth + fx] : 0u;
        const uint32_t got = primary[static_cast<size_t>(y) * screenWidth + x];
        // The counter rises only on a mismatch and is shared with the window check, so a round
        // prints at most three reports.
        if (got != expect && wrong++ < 3)
          ADD_FAILURE() << "round " << round << " at " << x << "," << y << ": " << std::hex << got
                        << " instead of " << expect << " (cursor " << std::dec << requested.x << ","
                        << requested.y << ")";
        // What the window shows is the primary surface.
        if (window.Pixel(x, y) != got && wrong++ < 3) ADD_FAILURE() << "window differs";
      }
    ASSERT_EQ(wrong, 0);
  }
}

INSTANTIATE_TEST_SUITE_P(Formats, CursorThreadTest,
                         ::testing::Values(std::tuple{kFormatRgb32, true},
                                           std::tuple{kFormat565, true},
                                           std::tuple{kFormatRgb32, false},
                                           std::tuple{kFormat555, false}));

}  // namespace
}  // namespace Quib
