/*
 * Tests the holder of spots and the moving panel built on it without a game, drawing into small
 * memory images. Spots that log their names show what was drawn and in which order, and the panel
 * is driven by calling update with chosen time steps. At the fade speed of 8 a step of 0.01
 * changes alpha by 0.08.
 */
#include "game/controls/shop_button_ctrl.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "framework/graphics/graphics.h"
#include "framework/graphics/memory_image.h"
#include "game/controls/controls_holder.h"
#include "tandel/spots/basic_spot.h"

namespace orvan::velmora {
namespace {

// Records its name into the shared log when drawn.
class LoggingSpot : public tandel::BasicSpot {
 public:
  // Keeps the address of the log, so the log has to outlive the spot; the tests declare it first.
  LoggingSpot(std::string name, std::vector<std::string>& log) : name_(std::move(name)), log_(&log) {}

 protected:
  void draw_impl(Quib::Graphics&) override { log_->push_back(name_); }

 private:
  std::string name_;
  std::vector<std::string>* log_;
};

void draw(tandel::Control& control) {
  Quib::MemoryImage image;
  image.Create(200, 100);
  Quib::Graphics g(&image);
  control.draw(g);
}

// Without a background the holder keeps the 100 by 60 it starts with.
TEST(ControlsHolderTest, FitsToItsBackgroundOnlyWhenItHasOne) {
  ControlsHolder holder;
  holder.fit_to_background();
  EXPECT_EQ(holder.dimensions(), math::Dimensions2<int>(100, 60));
  Quib::MemoryImage background;
  background.Create(30, 20);
  holder.set_background(&background);
  holder.fit_to_background();
  EXPECT_EQ(holder.dimensions(), math::Dimensions2<int>(30, 20));
}

TEST(ControlsHolderTest, DrawsVisibleSpotsInListOrder) {
  std::vector<std::string> log;
  ControlsHolder holder;
  auto first = std::make_shared<LoggingSpot>("first", log);
  auto second = std::make_shared<LoggingSpot>("second", log);
  holder.add_spot(first);
  holder.add_spot(second);
  first->set_visible(false);
  draw(holder);
  EXPECT_EQ(log, std::vector<std::string>({"second"}));
  log.clear();
  // Shows the spot hidden by hand above as well, so both names are logged.
  holder.set_children_visible(true);
  draw(holder);
  EXPECT_EQ(log, std::vector<std::string>({"first", "second"}));
}

TEST(ShopButtonCtrlTest, AMoveToTheTargetItHasDoesNothing) {
  ShopButtonCtrl panel;
  panel.move_to({0, 0});
  EXPECT_FALSE(panel.update(0.01f));
  EXPECT_FALSE(panel.is_fading());
  panel.move_to({50, 10});
  ASSERT_TRUE(panel.update(0.01f));
  // The same target again during the fade changes nothing.
  const float alpha = panel.alpha();
  panel.move_to({50, 10});
  // A step of zero still returns true because a snapshot exists, and leaves alpha where it was
  // unless move_to has disturbed it.
  EXPECT_TRUE(panel.update(0.0f));
  EXPECT_FLOAT_EQ(panel.alpha(), alpha);
}

TEST(ShopButtonCtrlTest, MovesDuringAFadeOutEndAtTheLastTargetWithOneJump) {
  std::vector<std::string> log;
  ShopButtonCtrl panel;
  auto spot = std::make_shared<LoggingSpot>("price", log);
  panel.add_spot(spot);
  panel.move_to({10, 0});
  // Alpha falls from 1 to 0.76 here, so both moves below arrive in the middle of the fade out and
  // only replace the target.
  ASSERT_TRUE(panel.update(0.03f));
  // Hidden while fading: the buttons take no clicks.
  EXPECT_FALSE(spot->is_visible());
  panel.move_to({20, 0});
  panel.move_to({30, 0});
  std::vector<math::Point2<int>> places;
  // Ten steps bring 0.76 down to zero, where the panel jumps, and thirteen more bring it back to
  // 1. The next update returns false and ends the loop well before the limit of 40.
  for (int i = 0; i < 40 && panel.update(0.01f); ++i)
    if (places.empty() || places.back() != panel.position()) places.push_back(panel.position());
  EXPECT_EQ(places.back(), math::Point2<int>(30, 0));
  int jumps = 0;
  // Counts the recorded places away from the start; a stop at 10 or 20 on the way would make it
  // more than one.
  for (const auto& place : places) jumps += place != math::Point2<int>(0, 0) ? 1 : 0;
  EXPECT_EQ(jumps, 1);
  EXPECT_FLOAT_EQ(panel.alpha(), 1.0f);
  EXPECT_TRUE(spot->is_visible());
  EXPECT_FALSE(panel.is_fading());
}

TEST(ShopButtonCtrlTest, AMoveDuringTheFadeInTurnsItIntoAFadeOutFromWhereItIs) {
  ShopButtonCtrl panel;
  panel.move_to({10, 0});
  while (panel.position() != math::Point2<int>(10, 0)) ASSERT_TRUE(panel.update(0.01f));
  // Takes alpha from 0 to 0.4, well inside the fade in.
  ASSERT_TRUE(panel.update(0.05f));
  const float reached = panel.alpha();
  ASSERT_GT(reached, 0.0f);
  panel.move_to({40, 0});
  ASSERT_TRUE(panel.update(0.01f));
  // The move turned the speed round, so alpha drops from 0.4 to 0.32 while the panel still stands
  // at the old target.
  EXPECT_LT(panel.alpha(), reached);
  EXPECT_EQ(panel.position(), math::Point2<int>(10, 0));
}

}  // namespace
}  // namespace orvan::velmora
