/*
 * Checks how controls, their property texts and the editor stay in step. A small skin supplies
 * positions, sizes, alignments and sharing flags; the tests build controls on its paths, change
 * texts or call setters, and look at the other side of the binding. Further cases cover controls
 * that must get no holder, holders built by hand for a pathless control, and the conditions under
 * which the editor may show a holder.
 */
#include "tandel/controls/control_property_holder.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "framework/widgets/widget_manager.h"
#include "tandel/controls/control.h"
#include "tandel/controls/dispatch_test_support.h"
#include "tandel/controls/screen_system.h"
#include "tandel/editor/visual_holders_manager.h"
#include "tandel/skin/skinned_test_support.h"

namespace orvan::tandel {
namespace {

using math::Dimensions2;
using math::Point2;
using test::SkinnedWorld;

// The entries differ in one trait at a time. The multi_instances values try words, numbers and a
// malformed number; "nowhere" has an align but no position and "unaligned" a position but no
// align, so each lacks one half of what alignment needs.
const char* const control_property_holder_skin_body =
    "  <menu>\n"
    "    <button position=\"10,20\" dimensions=\"30,40\"/>\n"
    "    <shared position=\"5,6\" dimensions=\"7,8\" multi_instances=\"true\"/>\n"
    "    <unshared position=\"5,6\" dimensions=\"7,8\" multi_instances=\"false\"/>\n"
    "    <shouting position=\"5,6\" dimensions=\"7,8\" multi_instances=\"TRUE\"/>\n"
    "    <one position=\"5,6\" dimensions=\"7,8\" multi_instances=\"1\"/>\n"
    "    <minus position=\"5,6\" dimensions=\"7,8\" multi_instances=\"-2\"/>\n"
    "    <zero position=\"5,6\" dimensions=\"7,8\" multi_instances=\"0\"/>\n"
    "    <wordy position=\"5,6\" dimensions=\"7,8\" multi_instances=\"1x\"/>\n"
    "    <centre position=\"100,50\" align=\"center\"/>\n"
    "    <right position=\"100,50\" align=\"right\"/>\n"
    "    <left position=\"100,50\" align=\"left\"/>\n"
    "    <other position=\"100,50\" align=\"middle\"/>\n"
    "    <unaligned position=\"100,50\"/>\n"
    "    <nowhere align=\"right\"/>\n"
    "    <own position=\"100,20\" dimensions=\"30,40\" align=\"right\"/>\n"
    "  </menu>\n";

// ControlPropertyHolder::is_shown requires is_editable, which a plain Control answers with false,
// so the editor test needs this subclass to see a true result.
class EditableControl : public Control {
 public:
  using Control::Control;
  bool is_editable() const override { return true; }
};

class ControlHolderTest : public testing::Test {
 protected:
  SkinnedWorld world_{control_property_holder_skin_body};
};

TEST_F(ControlHolderTest, ASkinnedControlFollowsItsPropertyTexts) {
  Control control("texts/menu/button");
  EXPECT_EQ(control.position(), Point2<int>(10, 20));
  EXPECT_EQ(control.dimensions(), Dimensions2<int>(30, 40));
  // Fatal on failure, because the next line dereferences the pointer.
  ASSERT_NE(control.impl().property_holder, nullptr);
  ControlPropertyHolder& holder = *control.impl().property_holder;
  EXPECT_EQ(holder.name(), "texts/menu/button");
  EXPECT_EQ(holder.manager(), properties::lang_property_manager());

  // Nothing is called on the control here: the changed text alone has to move it.
  SkinnedWorld::set_lang_property("texts/menu/button", "position", "100; 7");
  EXPECT_EQ(control.position(), Point2<int>(100, 7));
  SkinnedWorld::set_lang_property("texts/menu/button", "dimensions", "11; 12");
  EXPECT_EQ(control.dimensions(), Dimensions2<int>(11, 12));

  // The holder's own setters go through the texts, and so move the control.
  holder.set_position({-3, 4});
  EXPECT_EQ(SkinnedWorld::lang_property("texts/menu/button", "position"), "-3; 4");
  EXPECT_EQ(control.position(), Point2<int>(-3, 4));
  EXPECT_EQ(holder.position(), Point2<int>(-3, 4));
  holder.set_dimensions({60, 70});
  EXPECT_EQ(control.dimensions(), Dimensions2<int>(60, 70));

  // The size the holder reports is the control's, whatever the text says.
  control.set_dimensions({1, 2});
  // The binding is one-way. Resizing the control directly leaves the text at 60; 70, and the
  // holder answers with the control's 1 by 2.
  EXPECT_EQ(SkinnedWorld::lang_property("texts/menu/button", "dimensions"), "60; 70");
  EXPECT_EQ(holder.dimensions(), Dimensions2<int>(1, 2));
}

TEST_F(ControlHolderTest, AlignPlacesTheSkinPositionAtTheNamedEdge) {
  struct Case {
    const char* path;
    Point2<int> expected;
  };
  // The control is 21 wide. Center subtracts half of that, rounded down: 100 - 10 = 90. Right
  // subtracts all of it: 100 - 21 = 79. Left and an unknown word keep 100, and y stays 50
  // throughout.
  const Case cases[] = {
      {"texts/menu/centre", {90, 50}},  {"texts/menu/right", {79, 50}},
      {"texts/menu/left", {100, 50}},   {"texts/menu/other", {100, 50}},
      {"texts/menu/unaligned", {1, 1}}, {"texts/menu/nowhere", {1, 1}},
  };
  for (const Case& c : cases) {
    Control control;
    // A start that no skin entry uses, so a result of 1,1 proves that apply_align left the control
    // alone.
    control.set_position({1, 1});
    control.set_dimensions({21, 5});
    apply_align(control, c.path);
    EXPECT_EQ(control.position(), c.expected) << c.path;
  }
  Control own("texts/menu/own");
  // Construction takes the skin position as it is; alignment is a separate step. Afterwards the
  // right edge is at 100, so x is 100 - 30 = 70.
  EXPECT_EQ(own.position(), Point2<int>(100, 20));
  apply_own_align(own);
  EXPECT_EQ(own.position(), Point2<int>(70, 20));
}

TEST_F(ControlHolderTest, MultiInstanceControlsGetNoHolder) {
  struct Case {
    const char* path;
    bool multi;
  } cases[] = {
      {"texts/menu/shared", true},
      {"texts/menu/shouting", true},
      {"texts/menu/unshared", false},
      {"texts/menu/button", false},  // absent
      // A number counts when it is not zero.
      {"texts/menu/one", true},
      {"texts/menu/minus", true},
      {"texts/menu/zero", false},
      {"texts/menu/wordy", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    Control first(c.path);
    // Two controls share the path at the same time, so the skin geometry has to reach the second
    // one as well as the first.
    Control second(c.path);
    EXPECT_EQ(first.is_multi_instance(), c.multi);
    EXPECT_EQ(first.impl().property_holder == nullptr, c.multi);
    // Geometry still comes from the skin.
    EXPECT_EQ(second.position(), first.position());
    EXPECT_NE(first.dimensions(), Dimensions2<int>(0, 0));
  }
  Control shared("texts/menu/shared");
  // With no holder there is no updater, so the new text cannot reach the control and it keeps the
  // skin's 5,6.
  SkinnedWorld::set_lang_property("texts/menu/shared", "position", "90; 90");
  EXPECT_EQ(shared.position(), Point2<int>(5, 6));
}

TEST_F(ControlHolderTest, AnEmptyPathOrNoSkinBindsNothing) {
  Control empty("");
  EXPECT_EQ(empty.impl().property_holder, nullptr);
  EXPECT_EQ(empty.dimensions(), Dimensions2<int>(0, 0));
  // The same path gave a position and a holder while the skin existed; without the skin the
  // control is built empty.
  destroy_skin();
  Control unskinned("texts/menu/button");
  EXPECT_EQ(unskinned.impl().property_holder, nullptr);
  EXPECT_EQ(unskinned.position(), Point2<int>(0, 0));
}

TEST_F(ControlHolderTest, AScreensHolderPlacesItsControlFromTheStoredTexts) {
  {
    // The store is gone before the holder below is built, so the position must come from the text
    // kept by the manager.
    properties::PropertyHolder store(properties::lang_property_manager(), "screen/ok");
    (void)store.value("position", "100; 20");
  }
  Control control;
  // Has to precede the holder, whose default for the missing "dimensions" is read from the control
  // at construction.
  control.set_dimensions({8, 9});
  // A literal identifier names the language manager, not the bool form.
  PropertyControlHolder holder(control, "screen/ok", "lang_property_manager_id");
  EXPECT_EQ(control.position(), Point2<int>(100, 20));
  // A missing "dimensions" was made from the control's size.
  EXPECT_EQ(SkinnedWorld::lang_property("screen/ok", "dimensions"), "8; 9");
  SkinnedWorld::set_lang_property("screen/ok", "position", "1; 2");
  EXPECT_EQ(control.position(), Point2<int>(1, 2));
  SkinnedWorld::set_lang_property("screen/ok", "dimensions", "3; 4");
  EXPECT_EQ(control.dimensions(), Dimensions2<int>(3, 4));

  // Given defaults are used only for missing texts; a side not above 0 is 50.
  Control other;
  // Width 0 is not above 0 and becomes 50, while height 6 is kept: each side is judged by itself.
  PropertyControlHolder given(other, "screen/given", Point2<int>(4, 5), Dimensions2<int>(0, 6),
                              true);
  EXPECT_EQ(other.position(), Point2<int>(4, 5));
  EXPECT_EQ(other.dimensions(), Dimensions2<int>(50, 6));
  Control third;
  PropertyControlHolder literal(third, "screen/third", Point2<int>(7, 8), Dimensions2<int>(9, 9),
                                properties::lang_property_manager_id);
  EXPECT_EQ(literal.manager_id(), properties::lang_property_manager_id);
  EXPECT_EQ(SkinnedWorld::lang_property("screen/third", "position"), "7; 8");
}

TEST_F(ControlHolderTest, TheEditorSeesOnlyWhatIsShownOnTheTopScreen) {
  TandelVisualHoldersManager editor;
  // Must come before the controls are built, as holders register in their constructors and would
  // find no instance.
  TandelVisualHoldersManager::set_instance(&editor);
  Quib::WidgetManager manager(nullptr);
  ScreenSystem system(&manager);
  test::TestScreen lower(system, nullptr, "lower");
  test::TestScreen upper(system, nullptr, "upper");
  system.push_screen(lower);
  system.tick();
  {
    Control plain(lower.root(), "texts/menu/button");
    EditableControl button(lower.root(), "texts/menu/button");
    Control detached("texts/menu/button");
    // Declared after the control it points to, and so destroyed before it.
    PropertyControlHolder placed(plain, "screen/placed", true);
    // One holder for each of the three skinned controls, plus the one built by hand.
    ASSERT_EQ(editor.holders().size(), 4u);
    ControlPropertyHolder& plain_holder = *plain.impl().property_holder;
    ControlPropertyHolder& button_holder = *button.impl().property_holder;
    ControlPropertyHolder& detached_holder = *detached.impl().property_holder;

    EXPECT_FALSE(plain_holder.is_shown());  // not editable
    EXPECT_TRUE(button_holder.is_shown());
    EXPECT_FALSE(detached_holder.is_shown());  // on no screen
    // Wraps the same control whose own holder was refused above: this kind does not need an
    // editable control.
    EXPECT_TRUE(placed.is_shown());
    lower.root().set_position({100, 200});
    // Root offset plus skin position: 100 + 10 and 200 + 20.
    EXPECT_EQ(button_holder.screen_position(), Point2<int>(110, 220));
    EXPECT_EQ(placed.screen_position(), Point2<int>(110, 220));

    button.hide();
    EXPECT_FALSE(button_holder.is_shown());
    // Visible again, so that the next refusal can only come from the screen pushed on top.
    button.set_visible(true);
    system.push_screen(upper);
    system.tick();
    EXPECT_FALSE(button_holder.is_shown());
    EXPECT_FALSE(placed.is_shown());
  }
  // The holders left the list as the block ended, each from its destructor.
  EXPECT_TRUE(editor.holders().empty());
  // Cleared while the local editor still exists, so later lookups do not find a dangling pointer.
  TandelVisualHoldersManager::set_instance(nullptr);
}

}  // namespace
}  // namespace orvan::tandel
