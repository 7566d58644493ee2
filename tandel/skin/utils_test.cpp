/*
 * Checks the fitting arithmetic and the splitting of paths against fixed values, with no
 * application or display needed.
 */
#include "tandel/skin/utils.h"

#include <gtest/gtest.h>

namespace orvan::tandel {
namespace {

TEST(UtilsTest, FitSizeKeepsTheAspectAndCentres) {
  struct Case {
    int area_w, area_h, w, h, fit_w, fit_h, off_x, off_y;
  };
  // The last case shows the rounding: 3x7 scales by 100/7, so 42.86 becomes 43, and the spare 57
  // pixels halve to 28.
  for (const Case& c :
       {Case{200, 200, 400, 100, 200, 50, 0, 75}, Case{300, 200, 100, 100, 200, 200, 50, 0},
        Case{100, 100, 3, 7, 43, 100, 28, 0}}) {
    math::Point2<int> size(c.w, c.h);
    const math::Point2<int> offset = fit_size({c.area_w, c.area_h}, size);
    EXPECT_EQ(size, math::Point2<int>(c.fit_w, c.fit_h)) << c.w << "x" << c.h;
    EXPECT_EQ(offset, math::Point2<int>(c.off_x, c.off_y)) << c.w << "x" << c.h;
  }
  EXPECT_EQ(min_float(2.0f, 1.0f), 1.0f);
  EXPECT_EQ(min_float(-1.0f, 1.0f), -1.0f);
}

// The extension starts at the last dot, both slash kinds separate, and a missing piece gives empty
// text.
TEST(UtilsTest, PathPieces) {
  EXPECT_EQ(path_base_name("data/fx/spark.anim.png"), "spark.anim");
  EXPECT_EQ(path_file_name("data/fx/spark.anim.png"), "spark.anim.png");
  EXPECT_EQ(path_directory("data/fx/spark.anim.png"), "data/fx/");
  EXPECT_EQ(path_directory("data\\fx\\spark.png"), "data\\fx\\");
  EXPECT_EQ(path_directory("spark.png"), "");
  EXPECT_EQ(path_base_name("spark"), "spark");
  EXPECT_EQ(path_file_name(""), "");
}

}  // namespace
}  // namespace orvan::tandel
