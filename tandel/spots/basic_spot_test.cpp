/*
 * Checks which hooks BasicSpot calls, when and in what order, and how ImageSpot maps an image onto
 * its rectangle. LoggingSpot records the hook calls; tests clear the log after their setup, since
 * placing the spot is logged too. The image tests draw numbered pictures, whose colours tell the
 * source pixel, onto a plain canvas and probe pixels just inside and just outside the expected
 * edges.
 */
#include "tandel/spots/basic_spot.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/graphics/graphics.h"
#include "framework/graphics/memory_image.h"
#include "tandel/spots/image_spot.h"
#include "tandel/spots/spot_test_support.h"

namespace orvan::tandel {
namespace {

using math::Dimensions2;
using math::Point2;
using math::Rect2;

// Logs every virtual call it receives.
class LoggingSpot : public BasicSpot {
 public:
  std::vector<std::string> calls;
  // What update_impl answers, so a test can see that update hands it on.
  bool changed = true;

 protected:
  void draw_impl(Quib::Graphics&) override { calls.push_back("draw"); }
  bool update_impl(float) override {
    calls.push_back("update");
    return changed;
  }
  void on_position_changed() override { calls.push_back("position"); }
  void on_dimensions_changed() override { calls.push_back("dimensions"); }
};

TEST(BasicSpot, StartsEmptyAndVisible) {
  BasicSpot spot;
  EXPECT_TRUE(spot.is_visible());
  EXPECT_EQ(spot.position(), Point2<int>(0, 0));
  EXPECT_EQ(spot.dimensions(), Dimensions2<int>(0, 0));
}

TEST(BasicSpot, MovingKeepsTheSizeAndAlwaysNotifies) {
  LoggingSpot spot;
  spot.set_rect(Rect2(Point2<int>(10, 10), Dimensions2<int>(20, 30)));
  spot.calls.clear();
  spot.set_position(Point2<int>(0, 5));
  EXPECT_EQ(spot.rect().first(), Point2<int>(0, 5));
  // The far corner follows the move: 0 + 20 and 5 + 30.
  EXPECT_EQ(spot.rect().second(), Point2<int>(20, 35));
  spot.set_position(Point2<int>(0, 5));  // unchanged, still notified
  EXPECT_EQ(spot.calls, (std::vector<std::string>{"position", "position"}));
}

TEST(BasicSpot, ResizingNotifiesOnlyOnChange) {
  LoggingSpot spot;
  spot.set_position(Point2<int>(3, 4));
  spot.calls.clear();
  // The size is already 0 x 0, so this call must stay silent.
  spot.set_dimensions(Dimensions2<int>(0, 0));
  EXPECT_TRUE(spot.calls.empty());
  spot.set_dimensions(Dimensions2<int>(7, 8));
  EXPECT_EQ(spot.calls, std::vector<std::string>{"dimensions"});
  // The corner stays at (3, 4), giving 3 + 7 and 4 + 8.
  EXPECT_EQ(spot.rect().second(), Point2<int>(10, 12));
}

TEST(BasicSpot, SetRectNotifiesWhatChangedInOrder) {
  struct Case {
    Rect2 rect;
    std::vector<std::string> calls;
  };
  const Rect2 start(Point2<int>(1, 2), Dimensions2<int>(3, 4));
  // From the start rectangle the cases change nothing, the corner, the size, and both; with both,
  // the position is reported first.
  const Case cases[] = {
      {start, {}},
      {Rect2(Point2<int>(5, 2), Dimensions2<int>(3, 4)), {"position"}},
      {Rect2(Point2<int>(1, 2), Dimensions2<int>(9, 4)), {"dimensions"}},
      {Rect2(Point2<int>(0, 0), Dimensions2<int>(1, 1)), {"position", "dimensions"}},
  };
  for (const Case& c : cases) {
    LoggingSpot spot;
    spot.set_rect(start);
    spot.calls.clear();
    spot.set_rect(c.rect);
    EXPECT_EQ(spot.calls, c.calls);
    EXPECT_TRUE(same_rect(spot.rect(), c.rect));
  }
}

TEST(BasicSpot, InvisibleSpotDrawsNothingButUpdates) {
  LoggingSpot spot;
  auto canvas = spot_test::make_canvas(4, 4, 0xFF000000u);
  Quib::Graphics g(canvas.get());
  spot.hide();
  spot.draw(g);
  // Hiding stops drawing but not the advance, so the log holds the update alone.
  EXPECT_TRUE(spot.update(0.1f));
  EXPECT_EQ(spot.calls, std::vector<std::string>{"update"});
  spot.set_visible(true);
  spot.draw(g);
  EXPECT_EQ(spot.calls, (std::vector<std::string>{"update", "draw"}));
}

// A 100 x 80 image whose every pixel is distinct.
std::unique_ptr<Quib::MemoryImage> numbered_image(int w, int h) {
  std::vector<uint32_t> pixels(static_cast<size_t>(w) * h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      pixels[static_cast<size_t>(y) * w + x] = 0xFF000000u | static_cast<uint32_t>(y << 8 | x);
  auto image = std::make_unique<Quib::MemoryImage>(nullptr);
  image->SetBits(pixels.data(), w, h, true);
  return image;
}

// There is no bounds check; x and y must lie inside the image.
uint32_t pixel(Quib::MemoryImage& image, int x, int y) {
  return image.GetBits()[static_cast<size_t>(y) * image.width + x];
}

TEST(ImageSpot, UnscaledDrawsTheTopLeftPartScaledStretchesFromTheCorner) {
  // Red is 0 throughout the numbered image, so none of its pixels can be mistaken for this
  // background.
  const uint32_t background = 0xFFFF00FFu;
  auto image = numbered_image(100, 80);
  struct Case {
    float scale;
    int drawn_w, drawn_h;  // extent drawn from the spot's corner (5, 6)
  };
  // The 50 x 50 spot shows a 50 x 50 part at scale 1, and covers 50 * 2 = 100 pixels each way at
  // scale 2.
  for (const Case& c : {Case{1.0f, 50, 50}, Case{2.0f, 100, 100}}) {
    SCOPED_TRACE(c.scale);
    ImageSpot spot;
    spot.set_image(image.get());
    EXPECT_EQ(spot.dimensions(), Dimensions2<int>(0, 0));  // the size is the caller's
    spot.set_rect(Rect2(Point2<int>(5, 6), Dimensions2<int>(50, 50)));
    spot.set_scale(c.scale);
    auto canvas = spot_test::make_canvas(120, 120, background);
    Quib::Graphics g(canvas.get());
    spot.draw(g);
    EXPECT_EQ(pixel(*canvas, 5, 6), pixel(*image, 0, 0));
    // The last pixel inside and the first outside: with 50 drawn from x = 5 these are columns 54
    // and 55.
    EXPECT_NE(pixel(*canvas, 5 + c.drawn_w - 1, 6 + c.drawn_h - 1), background);
    EXPECT_EQ(pixel(*canvas, 5 + c.drawn_w, 6), background);
    EXPECT_EQ(pixel(*canvas, 5, 6 + c.drawn_h), background);
    EXPECT_EQ(pixel(*canvas, 4, 6), background);
    // Unscaled pixels match one to one. When stretched, the green byte gives the source row, and
    // 78 or more means that all 80 rows were spread over the 100 drawn.
    if (c.scale == 1.0f)
      EXPECT_EQ(pixel(*canvas, 54, 55), pixel(*image, 49, 49));
    else
      EXPECT_GE(pixel(*canvas, 104, 105) >> 8 & 0xFF, 78u);  // the image's last rows
  }
}

TEST(ImageSpot, LargerSpotShowsTheImageOnceAndNoImageDrawsNothing) {
  const uint32_t background = 0xFF123456u;
  auto image = numbered_image(10, 8);
  ImageSpot spot;
  spot.set_rect(Rect2(Point2<int>(0, 0), Dimensions2<int>(30, 30)));
  auto canvas = spot_test::make_canvas(32, 32, background);
  Quib::Graphics g(canvas.get());
  spot.draw(g);
  // ASSERT stops at the first wrong pixel instead of reporting up to 1024 of them.
  for (int i = 0; i < 32 * 32; ++i) ASSERT_EQ(canvas->GetBits()[i], background);
  spot.set_image(image.get());
  spot.draw(g);
  // (9, 7) is the last pixel of the 10 x 8 image. The two probes past it show that the rest of the
  // 30 x 30 spot is neither tiled nor filled by stretching.
  EXPECT_EQ(pixel(*canvas, 9, 7), pixel(*image, 9, 7));
  EXPECT_EQ(pixel(*canvas, 10, 0), background);
  EXPECT_EQ(pixel(*canvas, 0, 8), background);
}

TEST(ImageSpot, SourceRectDefaultsToTheImage) {
  ImageSpot spot;
  // With neither an image nor a source rectangle set, the result is empty.
  EXPECT_TRUE(same_rect(spot.source_rect(), Rect2(Point2<int>(0, 0), Dimensions2<int>(0, 0))));
  auto image = numbered_image(100, 80);
  spot.set_image(image.get());
  EXPECT_EQ(spot.image_size(), Dimensions2<int>(100, 80));
  EXPECT_TRUE(same_rect(spot.source_rect(), Rect2(Point2<int>(0, 0), Dimensions2<int>(100, 80))));
  const Rect2 part(Point2<int>(3, 4), Dimensions2<int>(5, 6));
  // A rectangle set by the caller replaces the default until it is cleared, after which the full
  // image size applies again.
  spot.set_source_rect(part);
  EXPECT_TRUE(same_rect(spot.source_rect(), part));
  spot.clear_source_rect();
  EXPECT_TRUE(same_rect(spot.source_rect(), Rect2(Point2<int>(0, 0), Dimensions2<int>(100, 80))));
}

}  // namespace
}  // namespace orvan::tandel
