/*
 * Feeds a button hand-made move, press and release events and compares a single transcript of
 * sounds, actions and hover calls, so their order is checked along with their presence. The
 * recording sound manager adds the sound names, and the callbacks add their own words. Return
 * values show whether the button took an event, and the flags are read back separately.
 */
#include "tandel/widgets/basic_button.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "framework/graphics/memory_image.h"
#include "tandel/controls/tooltip.h"
#include "tandel/widgets/button_test_support.h"

namespace orvan::tandel {
namespace {

using test::EventAt;
using Transcript = std::vector<std::string>;

const math::Point2<int> inside{15, 15};
const math::Point2<int> outside{100, 100};

// A 20x20 button at (10, 10) in a 200x200 root, whose sounds and action
// write into one transcript.
class BasicButtonTest : public testing::Test {
 protected:
  BasicButtonTest() {
    root.set_dimensions({200, 200});
    button.set_position({10, 10});
    button.set_dimensions({20, 20});
    // The transcript keeps the last part of a sound's path, so this template yields bare state
    // words such as "activated".
    button.set_sound("sounds/%state%");
    button.set_action([this] { transcript.push_back("action"); });
  }
  bool move(math::Point2<int> p, Control* taken_by = nullptr) {
    // The temporary EventAt owns the input state behind the event and lives until the full
    // expression ends, so both outlast the on_event call.
    return button.on_event(*EventAt<PositionEvent>(p, taken_by));
  }
  bool press(math::Point2<int> p, Control* taken_by = nullptr) {
    return button.on_event(*EventAt<SelectPressEvent>(p, taken_by));
  }
  bool release(math::Point2<int> p, Control* taken_by = nullptr) {
    return button.on_event(*EventAt<SelectReleaseEvent>(p, taken_by));
  }

  // Declaration order matters: sounds takes a reference to transcript, and button is built on
  // root. Destruction runs in reverse, so the button goes before its parent, the sound manager and
  // the transcript.
  Transcript transcript;
  test::TranscriptSounds sounds{transcript};
  Control root;
  BasicButton button{root, ""};
  Control other;
};

TEST_F(BasicButtonTest, PressMoveOutReleaseOutsideDoesNotRunTheAction) {
  EXPECT_TRUE(move(inside));
  EXPECT_TRUE(press(inside));
  EXPECT_FALSE(move(outside));
  // Moving out cleared only the hovered flag; the button is still selected, so it takes this
  // release although the point is outside.
  EXPECT_TRUE(release(outside));
  EXPECT_EQ(transcript, (Transcript{"activated", "selected", "deactivated", "deselected"}));
  EXPECT_FALSE(button.is_selected());
  EXPECT_FALSE(button.is_hovered());
}

TEST_F(BasicButtonTest, PressReleaseOverTheButtonRunsTheActionAfterTheSound) {
  EXPECT_TRUE(press(inside));
  EXPECT_EQ(button.state(), 2);
  EXPECT_TRUE(release(inside));
  EXPECT_EQ(transcript, (Transcript{"selected", "deselected", "action"}));
  EXPECT_EQ(button.state(), 0);
}

TEST_F(BasicButtonTest, ASecondPressAfterALostReleaseDeselectsWithoutAction) {
  EXPECT_TRUE(press(inside));
  EXPECT_TRUE(press(inside));
  // The second press already cleared the selected flag, so the release finds nothing to end and is
  // not taken.
  EXPECT_FALSE(release(inside));
  EXPECT_EQ(transcript, (Transcript{"selected", "deselected"}));
}

TEST_F(BasicButtonTest, EventsTakenByAnotherControl) {
  // A press already taken does not select; a hovered button leaves on a
  // taken move; a release still deselects whatever took it.
  EXPECT_FALSE(press(inside, &other));
  EXPECT_FALSE(button.is_selected());
  EXPECT_TRUE(move(inside));
  EXPECT_FALSE(move(inside, &other));
  EXPECT_FALSE(button.is_hovered());
  EXPECT_TRUE(press(inside));
  EXPECT_TRUE(release(inside, &other));
  // The taken release ends with "action" too, because its point is over the button and it was not
  // cancelled.
  EXPECT_EQ(transcript,
            (Transcript{"activated", "deactivated", "selected", "deselected", "action"}));
}

TEST_F(BasicButtonTest, AcceptsCursorEventsOnly) {
  Input input;
  EXPECT_TRUE(button.accepts_event(PositionEvent(input, {0, 0})));
  EXPECT_TRUE(button.accepts_event(ContextPressEvent(input)));
  EXPECT_FALSE(button.accepts_event(events::KeyboardActivatedEvent(1)));
  EXPECT_FALSE(button.on_event(ContextPressEvent(input)));
}

TEST_F(BasicButtonTest, HoverCallbackFollowsTheSound) {
  button.set_hover_callback(
      [this](bool on) { transcript.push_back(on ? "hover on" : "hover off"); });
  move(inside);
  // The button is already hovered here, so this move adds neither a sound nor a callback.
  move(inside);
  move(outside);
  EXPECT_EQ(transcript, (Transcript{"activated", "hover on", "deactivated", "hover off"}));
}

TEST_F(BasicButtonTest, SetSelectedRunsTheActionOnlyOnAChangeToTrue) {
  button.set_selected(true);
  button.set_selected(true);
  button.deselect();
  // The action comes right after the selected sound here, whereas a click runs it after the
  // deselected one.
  EXPECT_EQ(transcript, (Transcript{"selected", "action", "deselected"}));
}

TEST_F(BasicButtonTest, SoundTemplates) {
  struct Case {
    std::string sound_template;
    Transcript expected;
  };
  const Case cases[] = {
      {"data/sounds/buttons/simple_button_%state%",
       {"simple_button_activated", "simple_button_selected"}},
      {"click", {"click", "click"}},
      {"%state%_%state%", {"activated_activated", "selected_selected"}},
      {"", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sound_template);
    transcript.clear();
    // With no action set, the transcript holds sounds alone.
    button.set_action(nullptr);
    button.set_sound(c.sound_template);
    move(inside);
    press(inside);
    EXPECT_EQ(transcript, c.expected);
    // Releasing and moving out reset both flags, so the next case announces its changes afresh.
    // The sounds made here come after the comparison and are cleared at the start of the next
    // round.
    release(inside);
    move(outside);
  }
}

TEST_F(BasicButtonTest, DisabledStateKeepsTheFlags) {
  move(inside);
  press(inside);
  button.disable();
  EXPECT_EQ(button.state(), 3);
  EXPECT_TRUE(button.is_selected());
  EXPECT_TRUE(button.is_hovered());
  // Enabling brings back 2 with no new press, since disabling left the selected flag set.
  button.set_enabled(true);
  EXPECT_EQ(button.state(), 2);
}

TEST_F(BasicButtonTest, TooltipOnlyWhileHovered) {
  auto tip = std::make_shared<Tooltip>("");
  button.set_tooltip(tip);
  EXPECT_EQ(button.tooltip(), nullptr);
  move(inside);
  EXPECT_EQ(button.tooltip(), tip);
  move(outside);
  EXPECT_EQ(button.tooltip(), nullptr);
}

TEST_F(BasicButtonTest, InputMaskLeavesTransparentPixelsOut) {
  // Opaque left half only, and a mask smaller than the button.
  auto mask = std::make_shared<Quib::MemoryImage>();
  mask->Create(16, 20);
  uint32_t* bits = mask->GetBits();
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 16; ++x) bits[y * 16 + x] = x < 8 ? 0xFF000000u : 0x00FFFFFFu;
  button.set_input_mask(mask);
  struct Case {
    math::Point2<int> p;
    bool hit;
  };
  // Subtracting the button's corner (10, 10) gives the mask pixel. (17, 29) becomes (7, 19), in
  // the last opaque column and the last row; (18, 10) becomes (8, 0), the first transparent
  // column. (27, 15) falls in column 17, past the mask's 16 columns though still on the button.
  const Case cases[] = {{{10, 10}, true},  {{17, 29}, true}, {{18, 10}, false},
                        {{27, 15}, false}, {{9, 15}, false}, {{30, 15}, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.p.x() << "," << c.p.y());
    EXPECT_EQ(button.hit_test(c.p), c.hit);
  }
  EXPECT_FALSE(move({20, 15}));
  EXPECT_FALSE(press({20, 15}));
  EXPECT_TRUE(transcript.empty());
  // Setting a mask clears the widget's hand flag and setting null restores it, so the flag is
  // checked after both calls.
  EXPECT_FALSE(button.impl().doFinger);
  button.set_input_mask(nullptr);
  EXPECT_TRUE(button.hit_test({20, 15}));
  EXPECT_TRUE(button.impl().doFinger);
}

}  // namespace
}  // namespace orvan::tandel
