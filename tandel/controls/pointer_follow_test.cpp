// The pointer's shape and the tooltip after pushes and pops of layer
// screens, and after the controls change in place under a still pointer:
// both name the control under the pointer on the top screen.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "framework/app/quib_app_base.h"
#include "framework/widgets/widget_manager.h"
#include "platform/window_messages.h"
#include "tandel/controls/basic_screen_test_support.h"
#include "tandel/controls/control.h"
#include "tandel/controls/screen_system.h"
#include "tandel/controls/tooltip.h"
#include "tandel/skin/resource_manager.h"
#include "tandel/skin/skin.h"
#include "tandel/skin/skinned_test_support.h"

namespace orvan::tandel {
namespace {

int32_t point_at(int x, int y) { return static_cast<int32_t>(platform::MakeLParam(x, y)); }

// A main screen of 64 x 48 with a hand button at its top left, and a
// centred dialog of 32 x 24 (from 16, 12) with a hand button of its own.
class PointerFollowTest : public testing::Test {
 protected:
  PointerFollowTest() {
    for (Control* button : {&main_button_, &dialog_button_}) {
      button->set_dimensions({20, 20});
      button->set_hand_cursor(true);
    }
    main_button_.set_tooltip(main_tip_);
    dialog_button_.set_tooltip(dialog_tip_);
    main_tip_->set_dimensions({30, 10});
    dialog_tip_->set_dimensions({30, 10});
    main_.control().add_child(main_button_);
    dialog_.control().add_child(dialog_button_);
    system_.push_screen(main_);
    system_.tick();
  }

  void send(uint32_t message, int x, int y) { system_.on_window_message(message, 0, point_at(x, y)); }

  // Before the screens are made, back after they are gone.
  struct ScreenSize {
    ScreenSize() { set_screen_size(64, 48); }
    ~ScreenSize() { set_screen_size(800, 600); }
  } screen_size_;
  Quib::QuibAppBase app_;
  ResourceManager resources_{&app_};
  test::SkinnedWorld world_{"  <main dimensions=\"64,48\"/>\n  <dialog dimensions=\"32,24\"/>\n", "",
                            "", &resources_};
  Quib::WidgetManager manager_{nullptr};
  ScreenSystem system_{&manager_};
  test::LoggingScreen main_{system_, "texts/main", nullptr, "main"};
  test::LoggingScreen dialog_{system_, "texts/dialog", nullptr, "dialog"};
  Control main_button_, dialog_button_;
  std::shared_ptr<Tooltip> main_tip_ = std::make_shared<Tooltip>("");
  std::shared_ptr<Tooltip> dialog_tip_ = std::make_shared<Tooltip>("");
};

TEST_F(PointerFollowTest, ShapeAndTooltipNameTheControlUnderThePointerAfterEveryPushAndPop) {
  // On the main screen's button: the hand and its tooltip.
  send(message::mouse_move, 5, 5);
  EXPECT_EQ(system_.pointer_shape(), pointer_shape_hand);
  send(message::mouse_hover, 5, 5);
  ASSERT_EQ(system_.shown_tooltip(), main_tip_);

  // A dialog opens by itself, the pointer still: the main screen's button is
  // covered, its tooltip goes; nothing on the dialog is under the pointer.
  system_.push_modal_screen(dialog_);
  system_.tick();
  EXPECT_EQ(system_.pointer_shape(), pointer_shape_arrow);
  EXPECT_EQ(system_.shown_tooltip(), nullptr) << "a covered screen's tooltip stays";

  // The dialog's button: its hand and tooltip.
  send(message::mouse_move, 18, 14);
  EXPECT_EQ(system_.pointer_shape(), pointer_shape_hand);
  send(message::mouse_hover, 18, 14);
  ASSERT_EQ(system_.shown_tooltip(), dialog_tip_);
  // Off the button, on the dialog: the arrow.
  send(message::mouse_move, 40, 30);
  EXPECT_EQ(system_.pointer_shape(), pointer_shape_arrow);
  send(message::mouse_move, 18, 14);
  send(message::mouse_hover, 18, 14);
  ASSERT_EQ(system_.shown_tooltip(), dialog_tip_);

  // The dialog closes under the pointer: the main screen's button is under it.
  system_.pop_screen();
  system_.tick();
  EXPECT_EQ(system_.pointer_shape(), pointer_shape_hand);
  EXPECT_EQ(system_.shown_tooltip(), nullptr) << "the popped screen's tooltip stays";

  // A button that goes away under a still pointer leaves nothing behind at the next pop.
  system_.push_modal_screen(dialog_);
  system_.tick();
  EXPECT_EQ(system_.pointer_shape(), pointer_shape_hand) << "the dialog's button is under it";
  dialog_button_.hide();
  main_button_.hide();
  system_.pop_screen();
  system_.tick();
  EXPECT_EQ(system_.pointer_shape(), pointer_shape_arrow);
}

// A control disabled, enabled, hidden, shown, added or removed where the
// pointer stands still: the shape is the one of what is under it at the next
// step. A tooltip that still names the control under the pointer stays
// across a change elsewhere, and a still pointer costs no step anything.
TEST_F(PointerFollowTest, ShapeAndTooltipFollowControlsChangedInPlaceUnderAStillPointer) {
  send(message::mouse_move, 5, 5);
  send(message::mouse_hover, 5, 5);
  ASSERT_EQ(system_.shown_tooltip(), main_tip_);
  system_.tick();
  const std::uint64_t changes = manager_.treeChanges;
  system_.tick();
  EXPECT_EQ(manager_.treeChanges, changes) << "a still pointer changes the tree";
  EXPECT_EQ(system_.shown_tooltip(), main_tip_) << "the tooltip went with no change";

  struct Change {
    const char* what;
    std::function<void()> make;
    int shape;
  };
  Control added;
  added.set_dimensions({10, 10});
  added.set_position({30, 30});
  added.set_hand_cursor(true);
  const Change changes_made[] = {
      {"a control added elsewhere", [&] { main_.control().add_child(added); }, pointer_shape_hand},
      {"the button disabled", [&] { main_button_.set_enabled(false); }, pointer_shape_arrow},
      {"the button enabled", [&] { main_button_.set_enabled(true); }, pointer_shape_hand},
      {"the button hidden", [&] { main_button_.hide(); }, pointer_shape_arrow},
      {"the button shown", [&] { main_button_.set_visible(true); }, pointer_shape_hand},
      {"the button removed", [&] { main_button_.detach(); }, pointer_shape_arrow},
      {"the button added again", [&] { main_.control().add_child(main_button_); }, pointer_shape_hand},
  };
  for (const Change& change : changes_made) {
    SCOPED_TRACE(change.what);
    change.make();
    system_.tick();
    EXPECT_EQ(system_.pointer_shape(), change.shape);
    if (change.shape == pointer_shape_arrow) {
      EXPECT_EQ(system_.shown_tooltip(), nullptr);
    }
  }
  send(message::mouse_hover, 5, 5);
  ASSERT_EQ(system_.shown_tooltip(), main_tip_);
  // A change that leaves the button under the pointer keeps its tooltip.
  added.hide();
  system_.tick();
  EXPECT_EQ(system_.shown_tooltip(), main_tip_);
  EXPECT_EQ(system_.pointer_shape(), pointer_shape_hand);
}

}  // namespace
}  // namespace orvan::tandel
