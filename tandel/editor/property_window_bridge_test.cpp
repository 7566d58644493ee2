/*
 * Drives the property window bridge against a fake window and two file-backed managers, and checks
 * the window's log, the managers' contents and the files on disk. The bridge is a singleton, so
 * its state would leak between tests if the destructors of InstalledModule and TwoManagers did not
 * destroy it. A test that needs a window creates the fake first, then the InstalledModule, and
 * only then loads or toggles the bridge. With that order the bridge is gone before the window it
 * points to.
 */
#include "tandel/editor/property_window_bridge.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <optional>

#include "libs/properties/property_holder.h"
#include "platform/testing/temp_folder.h"
#include "tandel/editor/property_wnd_test_support.h"
#include "tandel/editor/rectangle_property_holder.h"

namespace orvan::tandel {
namespace {

using properties::Properties;
using test::FakePropertyWnd;
using test::InstalledModule;
using test::TwoManagers;

bool exists(const std::string& path) { return std::filesystem::exists(path); }

class BridgeTest : public testing::Test {
 protected:
  // Seeds four groups: menu/play in both managers, menu/quit and shop/sign only in the common one.
  // The flags are cleared last because seeding counts as a modification, and a leftover flag would
  // make a later save write a file the tests expect to be absent.
  BridgeTest() {
    TwoManagers::set(managers_.common(), "menu/play", "position", "1; 2");
    TwoManagers::set(managers_.common(), "menu/quit", "position", "3; 4");
    TwoManagers::set(managers_.common(), "shop/sign", "position", "5; 6");
    TwoManagers::set(managers_.lang(), "menu/play", "font", "big");
    managers_.common().set_modified(false);
    managers_.lang().set_modified(false);
  }

  // Asks the callback as the module would, so dropped groups are pruned first. Duplicates are
  // kept: menu/play is listed once for each manager that has it. Sorting makes the result
  // independent of the callback's order.
  std::vector<std::string> known_names() {
    std::vector<std::string> names;
    PropertyWndCallback& callback = PropertyWindowBridge::instance().callback();
    for (int i = 0; i < callback.group_count(); ++i) names.push_back(callback.group(i)->name());
    std::sort(names.begin(), names.end());
    return names;
  }

  platform::test_support::TempFolder folder_{"bridge"};
  TwoManagers managers_{folder_.Path()};
};

// The common manager is left modified on purpose: if a key press without a module were taken for
// hiding the window, it would save and common.xml would appear. Three presses cover both
// directions of the toggle.
TEST_F(BridgeTest, WithoutAModuleTheWindowKeyDoesNothingAndSavesNothing) {
  TwoManagers::set(managers_.common(), "menu/play", "position", "7; 8");
  ASSERT_TRUE(managers_.common().modified());
  PropertyWindowBridge& bridge = PropertyWindowBridge::instance();
  for (int press = 0; press < 3; ++press) {
    bridge.toggle_window();
    EXPECT_FALSE(bridge.is_window_shown());
  }
  std::vector<Properties*> selected;
  EXPECT_FALSE(bridge.selected_groups(selected));
  EXPECT_TRUE(selected.empty());
  bridge.edit_group(managers_.common().find_group("menu/play"), 1, 2);
  EXPECT_FALSE(exists(managers_.common_file));
  EXPECT_FALSE(exists(managers_.lang_file));
}

TEST_F(BridgeTest, AModuleWithoutItsEntryOrWithoutAWindowIsNoModule) {
  // Without the entry the module's function is empty; with it the function answers a null window.
  // The module is rebuilt in each pass, and its destructor destroys the bridge, so the second pass
  // starts from a new one.
  for (bool with_entry : {false, true}) {
    SCOPED_TRACE(with_entry);
    InstalledModule module(nullptr, with_entry);
    PropertyWindowBridge& bridge = PropertyWindowBridge::instance();
    bridge.toggle_window();
    EXPECT_FALSE(bridge.is_window_shown());
    std::vector<Properties*> selected;
    EXPECT_FALSE(bridge.selected_groups(selected));
  }
}

TEST_F(BridgeTest, HidingTheWindowSavesOnlyTheModifiedManagers) {
  FakePropertyWnd window;
  InstalledModule module(&window);
  PropertyWindowBridge& bridge = PropertyWindowBridge::instance();
  bridge.toggle_window();
  EXPECT_TRUE(bridge.is_window_shown());
  EXPECT_EQ(window.log, (std::vector<std::string>{"set_callback", "show"}));
  EXPECT_FALSE(exists(managers_.common_file));

  // An edit through the window reaches the property and marks its manager.
  Properties* play = managers_.common().find_group("menu/play");
  window.callback->set_value(play->find_own_property("position"), "9; 9");
  EXPECT_EQ(TwoManagers::get(managers_.common(), "menu/play", "position"), "9; 9");
  bridge.toggle_window();
  EXPECT_FALSE(bridge.is_window_shown());
  EXPECT_EQ(window.log.back(), "hide");
  EXPECT_TRUE(exists(managers_.common_file));
  EXPECT_FALSE(exists(managers_.lang_file));
  EXPECT_FALSE(managers_.common().modified());
}

TEST_F(BridgeTest, TheModuleIsLetGoWithTheBridge) {
  FakePropertyWnd window;
  InstalledModule module(&window);
  // Baseline of two: the copy in InstalledModule and the installed one. Loading makes it three
  // through the bridge's own reference, and destroying the bridge must bring it back to two.
  const long unloaded = module.references();
  PropertyWindowBridge::instance().load_module();
  EXPECT_EQ(module.references(), unloaded + 1);
  EXPECT_EQ(window.callback, &PropertyWindowBridge::instance().callback());
  PropertyWindowBridge::destroy_instance();
  EXPECT_EQ(window.callback, nullptr);
  EXPECT_EQ(module.references(), unloaded);
}

// The group asked for comes first and its namesake from the other manager second, whichever
// manager the call starts from. menu/quit has no namesake, so it is shown alone.
TEST_F(BridgeTest, EditingAGroupShowsItsTwinOfTheOtherManager) {
  FakePropertyWnd window;
  InstalledModule module(&window);
  PropertyWindowBridge& bridge = PropertyWindowBridge::instance();
  Properties* common_play = managers_.common().find_group("menu/play");
  Properties* lang_play = managers_.lang().find_group("menu/play");
  bridge.edit_group(common_play, 30, 40);
  EXPECT_EQ(window.edited, (prop_wnd::GroupList{common_play, lang_play}));
  EXPECT_EQ(window.edit_x, 30);
  EXPECT_EQ(window.edit_y, 40);
  bridge.edit_group(lang_play, 0, 0);
  EXPECT_EQ(window.edited, (prop_wnd::GroupList{lang_play, common_play}));
  Properties* quit = managers_.common().find_group("menu/quit");
  bridge.edit_group(quit, 0, 0);
  EXPECT_EQ(window.edited, prop_wnd::GroupList{quit});

  window.selection = {quit, lang_play};
  // Starts non-empty to show that selected_groups appends to the vector and does not replace its
  // content.
  std::vector<Properties*> selected{common_play};
  EXPECT_TRUE(bridge.selected_groups(selected));
  EXPECT_EQ(selected, (std::vector<Properties*>{common_play, quit, lang_play}));
}

TEST_F(BridgeTest, TheCallbackKnowsTheGroupsAndHearsTheirChanges) {
  FakePropertyWnd window;
  InstalledModule module(&window);
  PropertyWindowBridge::instance().load_module();
  EXPECT_EQ(known_names(),
            (std::vector<std::string>{"menu/play", "menu/play", "menu/quit", "shop/sign"}));
  PropertyWndCallback& callback = PropertyWindowBridge::instance().callback();
  EXPECT_EQ(callback.group(-1), nullptr);
  EXPECT_EQ(callback.group(4), nullptr);

  window.log.clear();
  {
    RectanglePropertyHolder holder("menu/new", true);
    Properties* group = holder.group();
    EXPECT_TRUE(callback.has_holders(group));
    // The constructor has already made the position property with its default 0; 0, and the
    // expected log has no entry for that. This call changes an existing property, so it is the one
    // that reports value_changed.
    holder.set_position({10, -5});
    // A second holder of the group keeps it held until both are gone.
    auto second = std::make_unique<properties::PropertyHolder>(&managers_.common(), "menu/new");
    second.reset();
    EXPECT_TRUE(callback.has_holders(group));
  }
  EXPECT_EQ(window.log,
            (std::vector<std::string>{"group_created menu/new", "holder_attached",
                                      "value_changed position 10; -5", "holder_attached",
                                      "holder_detached", "holder_detached"}));
  // The group stays in its manager after its last holder is gone, so it is the fifth known name
  // although nothing holds it.
  Properties* made = managers_.common().find_group("menu/new");
  EXPECT_FALSE(callback.has_holders(made));
  EXPECT_EQ(known_names().size(), 5u);
}

// The list shrinks here only because the callback prunes it on each query: four names, then three,
// then two once the language manager reloads a file that does not exist and is left without
// groups.
TEST_F(BridgeTest, AGroupAManagerDropsSilentlyIsNotHandedOut) {
  FakePropertyWnd window;
  InstalledModule module(&window);
  PropertyWindowBridge::instance().load_module();
  ASSERT_EQ(known_names().size(), 4u);
  managers_.common().remove_group("menu/quit");
  EXPECT_EQ(known_names(), (std::vector<std::string>{"menu/play", "menu/play", "shop/sign"}));
  // A reload drops every group; the reloaded ones are announced again.
  managers_.lang().load_file(managers_.lang_file);
  EXPECT_EQ(known_names(), (std::vector<std::string>{"menu/play", "shop/sign"}));
}

TEST_F(BridgeTest, CopyingGroupsGoesIntoTheManagerOfTheTargetPrefix) {
  FakePropertyWnd window;
  InstalledModule module(&window);
  PropertyWindowBridge::instance().load_module();
  PropertyWndCallback& callback = PropertyWindowBridge::instance().callback();

  // No known group begins with the target prefix: nothing happens.
  callback.copy_groups("menu/", "farm/");
  EXPECT_EQ(managers_.common().find_group("farm/play"), nullptr);
  EXPECT_EQ(known_names().size(), 4u);

  TwoManagers::set(managers_.common(), "shop/quit", "position", "0; 0");
  callback.copy_groups("menu/", "shop/");
  EXPECT_EQ(TwoManagers::get(managers_.common(), "shop/play", "position"), "1; 2");
  EXPECT_EQ(TwoManagers::get(managers_.common(), "shop/quit", "position"), "3; 4");
  // The language manager's group is copied within the language manager.
  EXPECT_EQ(TwoManagers::get(managers_.lang(), "shop/play", "font"), "big");
  EXPECT_EQ(managers_.common().find_group("shop/play")->find_own_property("font"), nullptr);
  // Four seeded groups, shop/quit made above, and a shop/play in each manager make seven; the copy
  // onto the existing shop/quit adds none.
  EXPECT_EQ(known_names().size(), 7u);
}

TEST_F(BridgeTest, RemovingGroupsRemovesThemFromEveryManager) {
  FakePropertyWnd window;
  InstalledModule module(&window);
  PropertyWindowBridge::instance().load_module();
  // The fixture cleared both flags, so the removal itself is what marks the two managers modified
  // and lets save_all below write both files.
  PropertyWindowBridge::instance().callback().remove_groups("menu/play");
  EXPECT_EQ(managers_.common().find_group("menu/play"), nullptr);
  EXPECT_EQ(managers_.lang().find_group("menu/play"), nullptr);
  EXPECT_EQ(known_names(), (std::vector<std::string>{"menu/quit", "shop/sign"}));

  // The module's save writes every modified manager.
  PropertyWindowBridge::instance().callback().save_all();
  EXPECT_TRUE(exists(managers_.common_file));
  EXPECT_TRUE(exists(managers_.lang_file));
}

}  // namespace
}  // namespace orvan::tandel
