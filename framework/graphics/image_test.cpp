/*
 * Checks animation timing, the fills behind outlines and spans, and the copying of cel layouts.
 * The timing tests set up an AnimInfo, run Compute and compare the whole result; the drawing test
 * records fills through a subclass, so no pixels are needed.
 */
#include "framework/graphics/image.h"

#include <gtest/gtest.h>

#include <vector>

namespace Quib {
namespace {

TEST(AnimInfo, ComputeCases) {
  // The fields from type to end are the input; frameMap, delays, numCels and total are what
  // Compute must leave behind.
  struct Case {
    const char* name;
    int type, frameDelay, cels, begin, end;
    std::vector<int> frameMap;
    std::vector<int> delays;
    int numCels, total;
  } cases[] = {
      {"ping-pong of 4", AnimInfo::ANIM_PINGPONG, 10, 4, 0, 0, {0, 1, 2, 3, 2, 1}, {}, 6, 60},
      {"ping-pong of 1", AnimInfo::ANIM_PINGPONG, 10, 1, 0, 0, {}, {}, 1, 10},
      {"begin delay", AnimInfo::ANIM_LOOP, 10, 3, 50, 0, {}, {50, 10, 10}, 3, 70},
      {"end delay", AnimInfo::ANIM_ONCE, 5, 3, 0, 40, {}, {5, 5, 40}, 3, 50},
      {"both on ping-pong", AnimInfo::ANIM_PINGPONG, 2, 3, 7, 9, {0, 1, 2, 1}, {7, 2, 2, 9}, 4, 20},
      {"no cels, bad delay", AnimInfo::ANIM_LOOP, 0, 0, 0, 0, {}, {}, 1, 1},
      {"total beyond int saturates",
       AnimInfo::ANIM_LOOP,
       2000000000,
       2,
       0,
       0,
       {},
       {},
       2,
       2147483647},
      {"per-frame total beyond int saturates",
       AnimInfo::ANIM_LOOP,
       2000000000,
       3,
       0,
       2000000000,
       {},
       {2000000000, 2000000000, 2000000000},
       3,
       2147483647},
  };
  // In "both on ping-pong", 3 cels make 4 frames, so the end delay of 9 lands on frame 3 and the
  // total is 7 + 2 + 2 + 9 = 20.
  for (const Case& c : cases) {
    AnimInfo a;
    a.animType = c.type;
    a.frameDelay = c.frameDelay;
    a.Compute(c.cels, c.begin, c.end);
    EXPECT_EQ(a.frameMap, c.frameMap) << c.name;
    EXPECT_EQ(a.perFrameDelay, c.delays) << c.name;
    EXPECT_EQ(a.numCels, c.numCels) << c.name;
    EXPECT_EQ(a.totalAnimTime, c.total) << c.name;
  }
}

TEST(AnimInfo, LoaderFrameMapAndShortDelayList) {
  AnimInfo a;
  a.frameDelay = 4;
  a.frameMap = {2, 0, 1, 0, 2};
  a.SetPerFrameDelay(1, 9);  // grows with zeros, which later take the frame delay
  // Three cels but five mapped frames: the map decides the count, and the total is 4 + 9 + 4 + 4 +
  // 4 = 25.
  a.Compute(3, 0, 0);
  EXPECT_EQ(a.numCels, 5);
  EXPECT_EQ(a.perFrameDelay, (std::vector<int>{4, 9, 4, 4, 4}));
  EXPECT_EQ(a.totalAnimTime, 25);
}

// Records each fill instead of drawing it, which makes the work of the base class visible.
struct FillLog : Image {
  std::vector<Rect> fills;
  void FillRect(const Rect& r, const Color&, int) override { fills.push_back(r); }
};

TEST(Image, BaseOutlineAndSpansAreFills) {
  FillLog img;
  // Width 4 and height 2 cover 5 by 3 pixels: full rows at y 10 and 12, and single pixels at x 10
  // and 14 between them.
  img.DrawRect(Rect(10, 10, 4, 2), Color(), 0);
  EXPECT_EQ(img.fills, (std::vector<Rect>{Rect(10, 10, 5, 1), Rect(10, 12, 5, 1),
                                          Rect(10, 11, 1, 1), Rect(14, 11, 1, 1)}));
  img.fills.clear();
  // A Span lists y before x, so {3, 1, 4} is a run of 4 pixels from x 1 on row 3.
  const Span spans[] = {{3, 1, 4}, {4, 2, 5}};
  img.FillSpans(spans, 2, Color(), 0);
  EXPECT_EQ(img.fills, (std::vector<Rect>{Rect(1, 3, 4, 1), Rect(2, 4, 5, 1)}));
  img.fills.clear();
  img.DrawRect(Rect(0, 0, -3, 2), Color(), 0);
  EXPECT_TRUE(img.fills.empty());
  EXPECT_FALSE(img.FillPolygon(nullptr, 0, Rect(), Color(), 0, 0, 0));
}

TEST(Image, CelGridAndCopies) {
  Image img;
  img.width = 10;
  img.height = 7;
  img.numCols = 3;
  // 10 / 3 rounds down to 3, so the last pixel column belongs to no cel.
  EXPECT_EQ(img.CelWidth(), 3);
  EXPECT_EQ(img.CelRect(2, 0), Rect(6, 0, 3, 7));
  img.animInfo = new AnimInfo();
  img.animInfo->numCels = 3;
  img.drawn = true;
  img.filePath = "a.png";

  Image copy(img);
  EXPECT_FALSE(copy.drawn);
  EXPECT_EQ(copy.filePath, "a.png");
  ASSERT_NE(copy.animInfo, nullptr);
  // A shared pointer would be deleted twice when both images go out of scope.
  EXPECT_NE(copy.animInfo, img.animInfo);
  EXPECT_EQ(copy.animInfo->numCels, 3);

  Image other;
  other.CopyCelLayout(&img);
  EXPECT_EQ(other.numCols, 3);
  ASSERT_NE(other.animInfo, nullptr);
  // A source without an animation must clear the one copied before, not leave it in place.
  Image plain;
  other.CopyCelLayout(&plain);
  EXPECT_EQ(other.animInfo, nullptr);
  EXPECT_EQ(other.numCols, 1);
}

}  // namespace
}  // namespace Quib
