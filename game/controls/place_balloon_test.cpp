#include "game/controls/place_balloon.h"

#include <gtest/gtest.h>

#include "framework/graphics/memory_image.h"
#include "tandel/controls/tooltip.h"

namespace orvan::velmora {
namespace {

struct Case {
  const char* what;
  int x, y;
  bool flip_h, flip_v;  // before placing
  int want_x, want_y;
  bool want_h, want_v;  // after placing
};

// A 100 x 60 balloon, tail 20 from the edge.
TEST(PlaceBalloon, TailOnThePointClampedOrFlippedInsideTheWindow) {
  Quib::MemoryImage frame;
  frame.Create(60, 60);
  const Case cases[] = {
      {"inside", 400, 300, false, false, 320, 240, false, false},
      {"flipped horizontally", 400, 300, true, false, 380, 240, true, false},
      {"flipped both ways", 400, 300, true, true, 380, 300, true, true},
      {"flipped vertically", 400, 300, false, true, 320, 300, false, true},
      {"past the right edge is clamped", 790, 300, false, false, 700, 240, false, false},
      {"past the bottom is clamped", 400, 650, false, false, 320, 540, false, false},
      {"off the left flips to the right", 50, 300, false, false, 30, 240, true, false},
      {"off the top flips below", 400, 30, false, false, 320, 30, false, true},
      {"off the top left flips both", 50, 30, false, false, 30, 30, true, true},
  };
  for (const Case& c : cases) {
    // The tutorial frame of the game's data remembers its flips.
    tandel::Tooltip balloon("");
    balloon.set_frame_image(&frame);
    balloon.set_dimensions({100, 60});
    if (c.flip_h) balloon.flip_horizontally();
    if (c.flip_v) balloon.flip_vertically();
    place_balloon(balloon, c.x, c.y, 20);
    EXPECT_EQ(balloon.position().x(), c.want_x) << c.what;
    EXPECT_EQ(balloon.position().y(), c.want_y) << c.what;
    EXPECT_EQ(balloon.is_flipped_horizontally(), c.want_h) << c.what;
    EXPECT_EQ(balloon.is_flipped_vertically(), c.want_v) << c.what;
  }
}

}  // namespace
}  // namespace orvan::velmora
