// The game's list box and its scroll bar on a small skin.
#include "game/controls/list_box_control.h"

#include <gtest/gtest.h>

#include <string>

#include "framework/resources/resource_test_support.h"
#include "framework/widgets/list_widget.h"
#include "framework/widgets/scrollbutton_widget.h"
#include "framework/widgets/widget.h"
#include "game/controls/scroll_bar_control.h"
#include "game/world/world_test_support.h"
#include "tandel/skin/resource_manager.h"
#include "tandel/skin/skin.h"
#include "tandel/skin/skinned_test_support.h"

namespace orvan::velmora {
namespace {

// Lines of 15 px in a list of 60 px: four lines fill the page.
const char* const skin_body =
    "  <players position=\"0,0\" dimensions=\"120,60\">\n"
    "    <scrollbar dimensions=\"16,60\"/>\n"
    "  </players>\n";

const char* const manifest =
    "<?xml version=\"1.0\"?>\n<ResourceManifest>\n  <Resources id=\"Ui\">\n"
    "    <Font id=\"texts/players/font\" path=\"!sys:DejaVu Sans\" size=\"12\"/>\n"
    "  </Resources>\n</ResourceManifest>\n";

constexpr const char* bar_path = "texts/players/scrollbar";

class ListBoxControlTest : public ::testing::Test {
 protected:
  ListBoxControlTest() { EXPECT_TRUE(tandel::Skin::instance()->load_resources("Ui")); }

  static void set_bar_property(const std::string& name, const std::string& value) {
    test::set_property_value(*properties::lang_property_manager(), bar_path, name, value);
  }
  // A list of `lines` lines with its scroll bar, which must be there.
  static ScrollBarControl& bar_of(ListBoxControl& list, int lines) {
    for (int i = 0; i < lines; ++i) list.add_line(L"player " + std::to_wstring(i));
    auto* bar = dynamic_cast<ScrollBarControl*>(list.scroll_bar());
    EXPECT_NE(bar, nullptr);
    return *bar;
  }

  Quib::test::ResourceTestApp app_;
  tandel::ResourceManager manager_{&app_};
  tandel::test::SkinnedWorld world_{skin_body, "", "", &manager_, manifest};
  Quib::Widget parent_;
};

TEST_F(ListBoxControlTest, OverflowingLinesBringTheGamesScrollBarSizedByItsProperties) {
  set_bar_property("width", "20");
  set_bar_property("height", "60");
  ListBoxControl list(parent_, "texts/players");
  list.add_line(L"one");
  EXPECT_EQ(list.scroll_bar(), nullptr);
  ScrollBarControl& bar = bar_of(list, 10);
  EXPECT_EQ(bar.width, 20);
  EXPECT_EQ(bar.height, 60);
  // At the list's right edge.
  EXPECT_EQ(bar.x, list.widget().width - 20);
}

TEST_F(ListBoxControlTest, SizePropertiesApplyWhenEdited) {
  set_bar_property("width", "20");
  set_bar_property("height", "60");
  ListBoxControl list(parent_, "texts/players");
  ScrollBarControl& bar = bar_of(list, 10);
  set_bar_property("width", "24");
  set_bar_property("thumb_height", "9");
  EXPECT_EQ(bar.width, 24);
  EXPECT_EQ(bar.GetThumbSize(), 9);
}

TEST_F(ListBoxControlTest, TheThumbRestsBelowTheUpButtonWhenNothingScrolls) {
  set_bar_property("width", "16");
  set_bar_property("height", "60");
  ListBoxControl list(parent_, "texts/players");
  ScrollBarControl& bar = bar_of(list, 10);
  bar.upArrow->height = 11;
  // The list exactly fills its page, or has fewer lines than it: no
  // division by the empty scrolling range.
  for (double max_value : {bar.pageSize, bar.pageSize - 1, 0.0}) {
    bar.maxValue = max_value;
    bar.value = 0;
    EXPECT_EQ(bar.GetThumbPosition(), 11) << max_value;
  }
}

TEST_F(ListBoxControlTest, TheThumbTravelsFromBelowTheUpButtonByItsHeight) {
  set_bar_property("width", "16");
  set_bar_property("height", "100");
  set_bar_property("thumb_height", "20");
  ListBoxControl list(parent_, "texts/players");
  ScrollBarControl& bar = bar_of(list, 10);
  // A flat, wide up button: the thumb goes by its height, not its width.
  bar.upArrow->width = 16;
  bar.upArrow->height = 10;
  bar.downArrow->width = 16;
  bar.maxValue = 10;
  bar.pageSize = 4;
  // Track 100 - 2 * 16 = 68, thumb 20: 48 px of travel over 6 steps.
  const std::pair<double, int> cases[] = {{0, 10}, {3, 34}, {6, 58}, {1, 18}};
  for (const auto& [value, position] : cases) {
    bar.value = value;
    EXPECT_EQ(bar.GetThumbPosition(), position) << value;
  }
}

TEST_F(ListBoxControlTest, WithoutAThumbHeightTheComputedSizeIsKept) {
  set_bar_property("width", "16");
  set_bar_property("height", "100");
  ListBoxControl list(parent_, "texts/players");
  ScrollBarControl& bar = bar_of(list, 10);
  bar.maxValue = 1000;
  bar.pageSize = 4;
  // Far more lines than fit: the framework's least size.
  EXPECT_EQ(bar.GetThumbSize(), 8);
  // Half the lines fit: half the track.
  bar.maxValue = 8;
  EXPECT_EQ(bar.GetThumbSize(), (bar.GetTrackSize() + 1) / 2);
}

}  // namespace
}  // namespace orvan::velmora
