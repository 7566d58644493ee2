/*
 * Checks the popup animation in two ways: by drawing it into a memory image and measuring the
 * pixels it left, and by sending window messages through a screen system and comparing what the
 * popup logged. Time is passed in by hand through update, so no test waits for a real clock.
 */
#include "game/objects/come_up_control_from_point_controller.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "framework/graphics/graphics.h"
#include "framework/graphics/memory_image.h"
#include "platform/window_messages.h"
#include "tandel/controls/dispatch_test_support.h"

namespace orvan::velmora {
namespace {

using tandel::test::Log;
using tandel::test::RecordingControl;
using tandel::test::TestScreen;

// The picture is fully opaque, so every pixel it covers has a nonzero alpha, which is what
// drawn_box looks for.
std::shared_ptr<Quib::MemoryImage> green_picture(int width, int height) {
  auto image = std::make_shared<Quib::MemoryImage>();
  image->Create(width, height);
  std::uint32_t* bits = image->GetBits();
  for (int i = 0; i < width * height; ++i) bits[i] = 0xFF00FF00u;
  // The pixels were written directly into the buffer, so the image has to be told that they
  // changed.
  image->MarkBitsChanged();
  return image;
}

// The box of the non-transparent pixels drawn: left, top, width, height.
struct Box {
  int left = 0, top = 0, width = 0, height = 0;
  bool operator==(const Box&) const = default;
};

// Draws one frame on a cleared 100 x 100 target and scans it for pixels with any alpha. The edges
// start inverted (left and top at 100, right and bottom at -1), so the first pixel found sets all
// four.
Box drawn_box(ComeUpControlFromPointController& controller) {
  Quib::MemoryImage target;
  target.Create(100, 100);
  target.Clear();
  Quib::Graphics graphics(&target);
  controller.draw(graphics);
  const std::uint32_t* bits = target.GetBits();
  int left = 100, top = 100, right = -1, bottom = -1;
  for (int y = 0; y < 100; ++y)
    for (int x = 0; x < 100; ++x)
      if (bits[y * 100 + x] >> 24) {
        left = std::min(left, x);
        top = std::min(top, y);
        right = std::max(right, x);
        bottom = std::max(bottom, y);
      }
  // With no pixel found right is still -1, and the result is the all-zero box that the cases write
  // as {}.
  if (right < 0) return {};
  // Both edges are inclusive, hence the 1: columns 30 to 49 make a width of 20.
  return {left, top, right - left + 1, bottom - top + 1};
}

TEST(ComeUpController, GrowsFromThePointToItsFullSizeOrShrinksBack) {
  struct Case {
    bool reverse;
    Box start, middle;
  };
  // From (10, 20) to (50, 60), 40 x 20 over one second; drawn after 0.5 s.
  const Case cases[] = {
      {false, {}, {30, 40, 20, 10}},
      {true, {50, 60, 40, 20}, {30, 40, 20, 10}},
  };
  for (const Case& c : cases) {
    int finished_calls = 0;
    ComeUpControlFromPointController controller(
        green_picture(40, 20), {10, 20}, {50, 60}, {40, 20}, 1.0f, [&] { ++finished_calls; },
        nullptr, c.reverse);
    // Forward, the size is still 0 x 0 and nothing is drawn; reversed, the picture stands at its
    // end point in full size.
    EXPECT_EQ(drawn_box(controller), c.start) << c.reverse;
    controller.update(0.5f);
    // Halfway both directions agree: x is 10 + 40 * 0.5 = 30, y is 20 + 40 * 0.5 = 40, and the
    // size is half of 40 x 20.
    EXPECT_EQ(drawn_box(controller), c.middle) << c.reverse;
    controller.update(0.5f);
    EXPECT_TRUE(controller.is_finished());
    EXPECT_EQ(finished_calls, 1);
    controller.update(0.5f);  // a finished one is left alone by its list
    // The count stays at 1 although the time has passed the end again, because the first finish
    // cleared the callback.
    EXPECT_EQ(finished_calls, 1);
  }
}

// A slow frame pace does not stretch it: it ends when its time has passed,
// however few of its frames were drawn (here none).
TEST(ComeUpController, EndsOnTheGameClockWithoutAFrameDrawn) {
  int finished = 0;
  ComeUpControlFromPointController controller(green_picture(8, 8), {0, 0}, {10, 10}, {8, 8}, 1.0f,
                                              [&] { ++finished; }, nullptr, false);
  controller.update(0.25f);
  EXPECT_FLOAT_EQ(controller.fraction(), 0.25f);
  // Two more quarters make 0.75, still short of the end. Quarters are exact in binary, so the
  // fourth one reaches 1.0 without a rounding error.
  for (int i = 0; i < 2; ++i) controller.update(0.25f);
  EXPECT_FALSE(controller.is_finished());
  controller.update(0.25f);
  EXPECT_TRUE(controller.is_finished());
  EXPECT_EQ(finished, 1);
}

TEST(ComeUpController, AZeroDurationEndsAtFullSizeOnItsFirstUpdate) {
  ComeUpControlFromPointController controller(green_picture(6, 4), {0, 0}, {20, 30}, {6, 4}, 0.0f,
                                              nullptr, nullptr, false);
  // The fraction is 1 for a duration of zero even before the first update, so the picture is at
  // its target at once.
  EXPECT_EQ(drawn_box(controller), (Box{20, 30, 6, 4}));
  // An update by zero is enough, since the end test is elapsed >= duration and 0 >= 0 holds. The
  // empty callback is skipped.
  controller.update(0.0f);
  EXPECT_TRUE(controller.is_finished());
}

int32_t at(int x, int y) { return static_cast<int32_t>(platform::MakeLParam(x, y)); }

TEST(ComeUpController, SwallowsTheEventsOfItsControlWhileItRuns) {
  Log log;
  Quib::WidgetManager manager(nullptr);
  tandel::ScreenSystem system(&manager);
  auto screen = std::make_unique<TestScreen>(system, nullptr, "screen");
  system.push_screen(*screen);
  system.tick();
  RecordingControl popup(&log, "popup");
  popup.set_dimensions({100, 100});
  popup.take = [](const tandel::events::Event& e) {
    return dynamic_cast<const tandel::SelectPressEvent*>(&e) != nullptr;
  };
  screen->root().add_child(popup);
  // The move puts the pointer at (50, 50), inside the 100 x 100 popup, before the button goes
  // down.
  auto click = [&] {
    system.on_window_message(tandel::message::mouse_move, 0, at(50, 50));
    system.on_window_message(tandel::message::left_down, 0, 0);
  };

  auto controller = std::make_shared<ComeUpControlFromPointController>(
      green_picture(8, 8), math::Point2<int>(0, 0), math::Point2<int>(10, 10),
      math::Point2<int>(8, 8), 0.5f, nullptr, &popup, false);
  click();
  // The popup itself takes only presses, yet the move is marked as taken too: the mark comes from
  // the blocker, which got both events first.
  EXPECT_EQ(log, (Log{"popup move taken", "popup select_press taken"}));

  log.clear();
  // The controller object stays alive here, so it is finishing, not destruction, that lets the
  // events through again.
  controller->update(0.5f);
  ASSERT_TRUE(controller->is_finished());
  click();
  // The press carries no mark now, although the popup's own rule takes it.
  EXPECT_EQ(log, (Log{"popup move", "popup select_press"}));

  // A controller that outlives its control does not touch it.
  std::shared_ptr<ComeUpControlFromPointController> late;
  {
    RecordingControl gone(&log, "gone");
    late = std::make_shared<ComeUpControlFromPointController>(
        nullptr, math::Point2<int>(0, 0), math::Point2<int>(1, 1), math::Point2<int>(1, 1), 0.5f,
        nullptr, &gone, false);
  }
  // Still short of the 0.5 duration, so this goes through the redraw request, which the dead token
  // must suppress.
  late->update(0.2f);
  late->update(0.0f);  // not drawn: nothing
  EXPECT_FALSE(late->is_finished());
}

}  // namespace
}  // namespace orvan::velmora
