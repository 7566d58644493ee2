/*
 * Tests what StringSpot and OrientedString draw by recording calls at both ends. A fake font logs
 * the strings rendered into a spot's own image, and a fake target logs the images drawn from
 * there, so rendering and drawing can be counted apart. A test sets font, text and usually a
 * rectangle, draws through a Graphics over the target and compares the logs. Both logs only grow,
 * so later checks see totals. Spots take a plain font pointer, so the font is declared first and
 * outlives them.
 */
#include "tandel/spots/string_spot.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "framework/fonts/font.h"
#include "framework/graphics/graphics.h"
#include "framework/graphics/image.h"
#include "tandel/spots/spot_test_support.h"

namespace orvan::tandel {
namespace {

using math::Dimensions2;
using math::Point2;
using math::Rect2;

// Every character equally wide (7 unless told), 16 high, ascent 12; counts
// the strings it draws.
class CountingFont : public Quib::Font {
 public:
  // The height makes a rendered image 16 high, and the ascent puts the text's baseline at y = 12
  // inside it.
  explicit CountingFont(int char_width = 7) : char_width_(char_width) {
    height = 16;
    ascent = 12;
  }
  int StringWidth(const std::wstring& text) override {
    return char_width_ * static_cast<int>(text.size());
  }
  void DrawString(Quib::Graphics*, int x, int y, const std::wstring& text, const Quib::Color&,
                  const Quib::Rect& clip) override {
    draws.push_back({x, y, text, clip});
  }
  // The copy takes along the calls logged so far; what is drawn through the copy does not reach
  // this font's list.
  Font* Clone() override { return new CountingFont(*this); }
  struct Call {
    int x, y;
    std::wstring text;
    Quib::Rect clip;
  };
  std::vector<Call> draws;

 private:
  int char_width_;
};

// One image draw that reached the target.
struct BlitCall {
  Quib::Image* source;
  float x, y;
  Quib::Rect src;
  // False for a plain Blit, whose angle, cx and cy are then recorded as 0.
  bool rotated;
  double angle;
  float cx, cy;
};

class RecordingTarget : public Quib::Image {
 public:
  // Large enough that the unrotated images drawn below lie wholly inside, so a narrower source
  // comes from the spot's width and not from the target's edge.
  RecordingTarget() {
    width = 400;
    height = 200;
  }
  std::vector<BlitCall> blits;
  void Blit(Quib::Image* src, int x, int y, const Quib::Rect& srcRect, const Quib::Color&,
            int) override {
    blits.push_back({src, static_cast<float>(x), static_cast<float>(y), srcRect, false, 0, 0, 0});
  }
  void BlitRotated(Quib::Image* src, float x, float y, const Quib::Rect& srcRect, const Quib::Rect&,
                   const Quib::Color&, int, double angle, float cx, float cy) override {
    blits.push_back({src, x, y, srcRect, true, angle, cx, cy});
  }
};

TEST(StringSpot, TextSizeAndCentredPosition) {
  CountingFont font;
  StringSpot spot;
  EXPECT_EQ(spot.text_size(), Dimensions2<int>(0, 0));
  spot.set_font(&font);
  EXPECT_EQ(spot.text_size(), Dimensions2<int>(0, 0));  // no text yet
  spot.set_text(L"x");
  EXPECT_EQ(spot.text_size(), Dimensions2<int>(27, 16));

  // Five characters: a 35 + 20 = 55 wide image; centred at x = 100 with width 55.
  spot.set_text(L"abcde");
  spot.set_centered();
  EXPECT_TRUE(spot.is_centered());
  // Once centred, the rectangle's x is the middle of the image and not its left edge. Integer
  // division makes 55 / 2 = 27, so the image starts at 100 - 27 = 73.
  spot.set_rect(Rect2(Point2<int>(100, 20), spot.text_size()));
  RecordingTarget target;
  Quib::Graphics g(&target);
  spot.draw(g);
  // ASSERT ends the test on a wrong count, before an element that may not exist is read.
  ASSERT_EQ(target.blits.size(), 1u);
  EXPECT_EQ(target.blits[0].x, 100 - 55 / 2);
  EXPECT_EQ(target.blits[0].y, 20);
  EXPECT_EQ(target.blits[0].src.width, 55);
  EXPECT_EQ(target.blits[0].src.height, 16);
  // The text lies 10 pixels in, on the font's baseline, clipped to its own width.
  ASSERT_EQ(font.draws.size(), 1u);
  EXPECT_EQ(font.draws[0].x, 10);
  EXPECT_EQ(font.draws[0].y, 12);
  EXPECT_EQ(font.draws[0].clip.width, 35);
  EXPECT_EQ(font.draws[0].clip.height, 16);
}

TEST(StringSpot, CentredSixtyPixelImageAtHundredDrawsFromSeventy) {
  CountingFont font(8);
  StringSpot spot;
  spot.set_font(&font);
  spot.set_text(L"abcde");  // 40 + 20 = 60 wide image
  spot.set_centered();
  spot.set_rect(Rect2(Point2<int>(100, 0), Dimensions2<int>(60, 16)));
  RecordingTarget target;
  Quib::Graphics g(&target);
  spot.draw(g);
  ASSERT_EQ(target.blits.size(), 1u);
  EXPECT_EQ(target.blits[0].x, 70);
  EXPECT_EQ(target.blits[0].src.width, 60);
  // A narrower spot cuts the image and centres what is left.
  spot.set_dimensions(Dimensions2<int>(30, 16));
  spot.draw(g);
  ASSERT_EQ(target.blits.size(), 2u);
  // The cut width is what gets centred: 100 - 30 / 2 = 85, against 100 - 60 / 2 = 70 for the full
  // image.
  EXPECT_EQ(target.blits[1].x, 85);
  EXPECT_EQ(target.blits[1].src.width, 30);
}

TEST(StringSpot, RendersOnlyWhenTextFontOrColourChange) {
  CountingFont font;
  StringSpot spot;
  spot.set_font(&font);
  spot.set_text(L"abc");
  spot.set_rect(Rect2(Point2<int>(0, 0), spot.text_size()));
  RecordingTarget target;
  Quib::Graphics g(&target);
  struct Step {
    const char* what;
    std::function<void()> change;
    // The total since the first draw, not the renders of this step, so the steps depend on their
    // order.
    std::size_t renders;
  };
  const Step steps[] = {
      {"first draw", [] {}, 1},
      {"same text", [&] { spot.set_text(L"abc"); }, 1},
      {"angle", [&] { spot.set_angle(0.0f); }, 1},
      {"same colour", [&] { spot.set_color(Quib::Color(0, 0, 0, 255)); }, 2},
      {"same font", [&] { spot.set_font(&font); }, 2},
      {"new text", [&] { spot.set_text(L"abd"); }, 3},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    step.change();
    spot.draw(g);
    EXPECT_EQ(font.draws.size(), step.renders);
  }
}

TEST(StringSpot, NeverSizedDrawsNothingUnlessRotated) {
  CountingFont font;
  StringSpot spot;
  spot.set_font(&font);
  spot.set_text(L"abc");  // 41 x 16 image
  RecordingTarget target;
  Quib::Graphics g(&target);
  spot.draw(g);
  EXPECT_TRUE(target.blits.empty());  // a source 0 wide reaches no target
  // With an angle the spot's zero width no longer limits the source: the whole 3 * 7 + 20 = 41
  // pixels are drawn, turned about 41 / 2 = 20 and 16 / 2 = 8.
  spot.set_angle(0.5f);
  spot.draw(g);
  ASSERT_EQ(target.blits.size(), 1u);
  EXPECT_TRUE(target.blits[0].rotated);
  EXPECT_FLOAT_EQ(static_cast<float>(target.blits[0].angle), 0.5f);
  EXPECT_EQ(target.blits[0].src.width, 41);
  EXPECT_EQ(target.blits[0].cx, 20);
  EXPECT_EQ(target.blits[0].cy, 8);
}

TEST(OrientedString, SizeWithoutTextAndAlwaysRotated) {
  CountingFont font;
  OrientedString spot;
  spot.set_font(&font);
  // No characters still leave the two margins: 0 + 20.
  EXPECT_EQ(spot.size(), Dimensions2<int>(20, 16));
  RecordingTarget target;
  Quib::Graphics g(&target);
  spot.set_rect(Rect2(Point2<int>(5, 6), Dimensions2<int>(30, 16)));
  spot.draw(g);
  // An empty text is neither rendered nor drawn, although size() is not zero.
  EXPECT_TRUE(target.blits.empty());
  EXPECT_TRUE(font.draws.empty());

  spot.set_text(L"abcd");  // 48 wide image, cut to the spot's 30
  spot.draw(g);
  ASSERT_EQ(target.blits.size(), 1u);
  // Angle 0 goes through BlitRotated as well, and the turning centre is half of the cut width, 30
  // / 2 = 15, not half of 48.
  EXPECT_TRUE(target.blits[0].rotated);
  EXPECT_EQ(target.blits[0].angle, 0.0);
  EXPECT_EQ(target.blits[0].src.width, 30);
  EXPECT_EQ(target.blits[0].cx, 15);
  EXPECT_EQ(target.blits[0].x, 5);
  // A new angle renders again; the same one does not.
  spot.set_angle(1.0f);
  spot.draw(g);
  spot.set_angle(1.0f);
  spot.draw(g);
  EXPECT_EQ(font.draws.size(), 2u);
}

}  // namespace
}  // namespace orvan::tandel
