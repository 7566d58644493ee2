/*
 * Runs the placement functions on bare balloons and works out the tail's tip again from the
 * resulting corner and flips, to compare it with the requested point or the named rectangle. The
 * balloons have no parent, so their position is also their place on the window. Placing changes a
 * balloon's flips and corner, so every combination starts from a new one. What must stay uncovered
 * is given as fixed rectangles through small lambdas.
 */
#include "game/controls/place_balloon.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/graphics/memory_image.h"
#include "tandel/controls/tooltip.h"

namespace orvan::velmora {
namespace {

// One row of the table: the point and flips before the call, then the corner and flips expected
// after it. `what` is printed when the row fails.
struct Case {
  const char* what;
  int x, y;
  bool flip_h, flip_v;  // before placing
  int want_x, want_y;
  bool want_h, want_v;  // after placing
};

// A 100 x 60 balloon, tail 20 from the edge.
TEST(PlaceBalloon, TailOnThePointClampedOrFlippedInsideTheWindow) {
  // The balloons get this image by address, so it stands outside the loop and outlives each of
  // them.
  Quib::MemoryImage frame;
  frame.Create(60, 60);
  // Unflipped, the corner is (x + 20 - 100, y - 60), so 400, 300 gives 320, 240; a horizontal flip
  // makes the first part x - 20, a vertical one makes the second y. At x = 790 the corner would be
  // 710 and is pushed back to 800 - 100 = 700. At x = 50 it would be -30, so the frame turns and
  // starts at 30.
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
      {"flipped, past the right edge is pushed back", 790, 300, true, false, 700, 240, true, false},
      {"flipped, past the bottom is pushed back", 400, 590, true, true, 380, 540, true, true},
      {"flipped to the left, off the left is pushed back", 10, 300, false, true, 0, 300, false, true},
      {"past the right and off the top: pushed back and flipped below", 790, 30, false, false, 700, 30, false,
       true},
  };
  for (const Case& c : cases) {
    // The tutorial frame of the game's data remembers its flips.
    tandel::Tooltip balloon("");
    balloon.set_frame_image(&frame);
    balloon.set_dimensions({100, 60});
    // A single flip made beforehand already stops place_balloon from choosing turns itself. That
    // is why the row at x = 10 with only a vertical flip ends pushed back to 0 instead of turned
    // to the right.
    if (c.flip_h) balloon.flip_horizontally();
    if (c.flip_v) balloon.flip_vertically();
    place_balloon(balloon, c.x, c.y, 20);
    EXPECT_EQ(balloon.position().x(), c.want_x) << c.what;
    EXPECT_EQ(balloon.position().y(), c.want_y) << c.what;
    EXPECT_EQ(balloon.is_flipped_horizontally(), c.want_h) << c.what;
    EXPECT_EQ(balloon.is_flipped_vertically(), c.want_v) << c.what;
  }
}

// Every width up to the window's and beyond, at anchors on both edges and
// inside, flipped or not before: the frame ends inside the window, and
// where it fits as placed its tail is on the point.
TEST(PlaceBalloon, EveryWidthAndAnchorStaysInsideTheWindow) {
  Quib::MemoryImage frame;
  frame.Create(60, 60);
  const int tail = 20;
  // No size here exceeds the window, so all four edges can be checked together. A larger frame
  // would be held at 0 and run over the far edge.
  for (const int w : {60, 100, 300, 680, 799, 800}) {
    for (const int h : {40, 120, 599}) {
      for (const int x : {0, 1, 20, 165, 400, 640, 780, 799}) {
        for (const int y : {0, 1, 30, 300, 560, 599}) {
          // Bit 1 is the horizontal flip and bit 2 the vertical one, so 0 to 3 covers each
          // starting state.
          for (const int flips : {0, 1, 2, 3}) {
            tandel::Tooltip balloon("");
            balloon.set_frame_image(&frame);
            balloon.set_dimensions({w, h});
            if ((flips & 1) != 0) balloon.flip_horizontally();
            if ((flips & 2) != 0) balloon.flip_vertically();
            place_balloon(balloon, x, y, tail);
            const int left = balloon.position().x();
            const int top = balloon.position().y();
            const std::string what = std::to_string(w) + "x" + std::to_string(h) + " at " + std::to_string(x) +
                                     "," + std::to_string(y) + " flips " + std::to_string(flips);
            EXPECT_GE(left, 0) << what;
            EXPECT_GE(top, 0) << what;
            EXPECT_LE(left + w, balloon_window_width) << what;
            EXPECT_LE(top + h, balloon_window_height) << what;
            // The tail's corner: its side is the flip's.
            const int tail_x = balloon.is_flipped_horizontally() ? left + tail : left + w - tail;
            const int tail_y = balloon.is_flipped_vertically() ? top : top + h;
            // Uses the flips after placing, since the call may have turned the frame. With w = 300
            // and x = 400 an unflipped frame spans 120 to 420 and fits. With x = 799 it would end
            // at 819, so it is pushed back and its tail stands at 780, off the point; the tail is
            // then not compared.
            const bool fits_h = balloon.is_flipped_horizontally() ? x - tail + w <= balloon_window_width && x >= tail
                                                                  : x + tail - w >= 0 && x + tail <= balloon_window_width;
            // One edge is enough here: the tail's own edge lies at y, which is within the window
            // for every anchor in the list.
            const bool fits_v = balloon.is_flipped_vertically() ? y + h <= balloon_window_height : y - h >= 0;
            if (fits_h) {
              EXPECT_EQ(tail_x, x) << what;
            }
            if (fits_v) {
              EXPECT_EQ(tail_y, y) << what;
            }
          }
        }
      }
    }
  }
}

// The rule around a named rectangle: above it where that is clear, else
// below, else along its edges; the tail's tip always inside it; nowhere
// clear, it answers so and a kept balloon waits hidden.
TEST(PlaceAround, TheFirstClearPlaceAroundWhatItNamesWithTheTailInside) {
  Quib::MemoryImage frame;
  frame.Create(60, 60);
  const Quib::Rect named(300, 300, 200, 40);
  struct Around {
    const char* what;
    std::vector<Quib::Rect> kept;
    bool placed;
    bool below;
  };
  // The first try has its tip at 400, 303 and spans 320 to 420, above. The second row's rectangle
  // blocks every place above, so the tip moves to y = 337. In the third row the first try overlaps
  // the kept part up to 380, but turned to the right the frame starts exactly at 380 and only
  // touches it. The last row leaves free just 295 to 345, too low for a body 60 high on either
  // side.
  const Around cases[] = {
      {"nothing kept: above", {}, true, false},
      {"a count above: below", {{250, 200, 300, 90}}, true, true},
      {"above on the left only kept: above, on the right", {{200, 200, 180, 90}}, true, false},
      {"kept all round: nowhere", {{0, 0, 800, 295}, {0, 345, 800, 255}}, false, false},
  };
  for (const Around& c : cases) {
    tandel::Tooltip balloon("");
    balloon.set_frame_image(&frame);
    balloon.set_dimensions({100, 60});
    const auto covers = [&](const Quib::Rect& body) {
      for (const Quib::Rect& kept : c.kept)
        if (!body.Intersect(kept).IsEmpty()) return true;
      return false;
    };
    // Without a clear place place_around sets no position, so the old one must still be there
    // afterwards.
    const Quib::Point before = {balloon.position().x(), balloon.position().y()};
    EXPECT_EQ(place_around(balloon, named, 20, covers), c.placed) << c.what;
    if (!c.placed) {
      EXPECT_EQ(balloon.position().x(), before.x) << c.what;
      // keep_around answers true only when it changes something; a balloon already hidden with no
      // clear place would give false.
      balloon.set_visible(true);
      EXPECT_TRUE(keep_around(balloon, named, 20, covers)) << c.what;
      EXPECT_FALSE(balloon.is_visible()) << c.what << ": it waits hidden";
      continue;
    }
    // The body is tested, not the whole frame, because the padding on the tail's side may reach
    // over kept things.
    EXPECT_FALSE(covers(balloon_body(balloon))) << c.what;
    EXPECT_EQ(balloon.is_flipped_vertically(), c.below) << c.what;
    const int left = balloon.position().x(), top = balloon.position().y();
    const int tip_x = balloon.is_flipped_horizontally() ? left + 20 : left + 100 - 20;
    const int tip_y = balloon.is_flipped_vertically() ? top : top + 60;
    EXPECT_TRUE(tip_x >= named.x && tip_x < named.x + named.width && tip_y >= named.y &&
                tip_y < named.y + named.height)
        << c.what << ": the tail at " << tip_x << "," << tip_y;
    // Kept where it stands while that stays clear.
    EXPECT_FALSE(keep_around(balloon, named, 20, covers)) << c.what;
  }
}

TEST(FirstClear, TheFirstPlaceInsideTheBoundsThatCoversNothing) {
  const Quib::Rect bounds(0, 0, 800, 600);
  const auto covers = [](const Quib::Rect& r) { return !r.Intersect(Quib::Rect(100, 100, 50, 50)).IsEmpty(); };
  // The first overlaps the covered square from 100 to 110, the second begins left of the bounds,
  // so index 2 remains.
  EXPECT_EQ(first_clear({{90, 90, 20, 20}, {-5, 0, 20, 20}, {200, 200, 20, 20}}, bounds, covers), 2);
  EXPECT_EQ(first_clear({{0, 0, 20, 20}}, bounds, covers), 0);
  // The first lies inside the covered square and the second would end at 810, 610, beyond the
  // bounds.
  EXPECT_EQ(first_clear({{120, 120, 5, 5}, {790, 590, 20, 20}}, bounds, covers), -1);
}

}  // namespace
}  // namespace orvan::velmora
