/*
 * Puts holders through their whole life against a manager in memory: binding, reading, linking,
 * and losing the group, the parent or the manager. Results are watched in two places, the value a
 * read returns and the variable or list an updater writes to. Tests change stored texts directly
 * on the property, which is what makes registered updaters fire without a further read.
 */
#include "libs/properties/property_holder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "libs/properties/skin_fonts.h"

namespace orvan::properties {
namespace {

class PropertyHolderTest : public ::testing::Test {
 protected:
  // The flag is cleared after the setup, so that a test can tell whether its own reads changed the
  // manager.
  void SetUp() override {
    group = manager.add_group("root/bugs");
    manager.set_modified(false);
  }
  // Looks at the group's own properties and not at linked ones; null when the property is missing.
  Property* stored(const std::string& name) { return group->find_own_property(name); }

  PropertyManager manager;
  Properties* group = nullptr;
};

TEST_F(PropertyHolderTest, MissingPropertyStoresDefaultAndLaterReadsReturnTheStoredText) {
  PropertyHolder holder(&manager, "root/bugs");
  int speed = 0;
  EXPECT_EQ(holder.value_int("speed", 7, make_value_updater(&speed)), 7);
  EXPECT_EQ(speed, 7);
  ASSERT_NE(stored("speed"), nullptr);
  EXPECT_EQ(stored("speed")->value(), "7");
  EXPECT_TRUE(manager.modified());

  manager.set_modified(false);
  // The stored "7" wins over the default 99, and a read that finds its property must leave the
  // manager unmodified.
  EXPECT_EQ(holder.value_int("speed", 99), 7);
  EXPECT_EQ(holder.value("speed", "other"), "7");
  EXPECT_FALSE(manager.modified());

  EXPECT_FLOAT_EQ(holder.value_float("time", 0.25f), 0.25f);
  EXPECT_EQ(stored("time")->value(), "0.25");
  EXPECT_TRUE(holder.value_bool("on", true));
  EXPECT_EQ(stored("on")->value(), "true");
}

TEST_F(PropertyHolderTest, HolderBindsToExistingOrNewGroup) {
  PropertyHolder existing(&manager, "root/bugs");
  EXPECT_EQ(existing.group(), group);
  EXPECT_EQ(existing.name(), "root/bugs");
  PropertyHolder fresh(&manager, "root/new");
  ASSERT_NE(manager.find_group("root/new"), nullptr);
  EXPECT_EQ(fresh.group(), manager.find_group("root/new"));
  EXPECT_EQ(fresh.parent(), nullptr);
}

TEST_F(PropertyHolderTest, StoredTextsConvertByTheTextTable) {
  struct Case {
    const char* stored;
    bool as_bool;
    int as_int;
  };
  // The bool is true for the exact text "true" alone, and the int is what the leading digits give.
  // The defaults passed below, true and -1, differ from several expected results, so falling back
  // to them on an odd text would show.
  const Case cases[] = {
      {"true", true, 0}, {"True", false, 0},   {"TRUE", false, 0},
      {"1", false, 1},   {"12abc", false, 12}, {"abc", false, 0},
  };
  PropertyHolder holder(&manager, "root/bugs");
  for (const Case& c : cases) {
    // The first round has to create x; later rounds change the same property.
    if (stored("x")) {
      stored("x")->set_value(c.stored);
    } else {
      group->add_property(std::make_shared<Property>("x", c.stored));
    }
    EXPECT_EQ(holder.value_bool("x", true), c.as_bool) << c.stored;
    EXPECT_EQ(holder.value_int("x", -1), c.as_int) << c.stored;
  }
}

TEST_F(PropertyHolderTest, AChangeFiresEachUpdaterOnceInHolderOrder) {
  std::vector<std::pair<int, int>> calls;  // (holder number, value)
  auto first = std::make_unique<PropertyHolder>(&manager, "root/bugs");
  auto second = std::make_unique<PropertyHolder>(&manager, "root/bugs");
  auto updater = [&calls](int who) {
    return make_property_value_updater<int>([&calls, who](int v) { calls.emplace_back(who, v); });
  };
  first->value_int("speed", 1, updater(1));
  first->value_int("speed", 1, updater(2));  // a second updater of the same holder
  second->value_int("speed", 1, updater(3));
  // Registering applied each updater once, so three calls are already recorded. They are dropped
  // to leave just those caused by the change.
  calls.clear();

  stored("speed")->set_value("5");
  // Holders in the order of the table (by address), each in registration order.
  std::vector<std::pair<int, int>> expected;
  // std::less gives a consistent order for pointers to unrelated objects, which a plain < does not
  // promise. The addresses vary from run to run, hence two accepted orders.
  if (std::less<PropertyHolder*>()(first.get(), second.get())) {
    expected = {{1, 5}, {2, 5}, {3, 5}};
  } else {
    expected = {{3, 5}, {1, 5}, {2, 5}};
  }
  EXPECT_EQ(calls, expected);

  // A destroyed holder's updaters stop; the others still fire.
  first.reset();
  calls.clear();
  stored("speed")->set_value("6");
  EXPECT_EQ(calls, (std::vector<std::pair<int, int>>{{3, 6}}));
  second.reset();
  // Not just the updaters but the table entries for the name must be gone with the last holder.
  EXPECT_TRUE(group->updaters().empty());
}

TEST_F(PropertyHolderTest, RemovedGroupAnswersDefaultsAndCallsNoUpdater) {
  PropertyHolder holder(&manager, "root/bugs");
  int target = 0;
  holder.value_int("speed", 3, make_value_updater(&target));
  ASSERT_EQ(target, 3);
  // Shares ownership, so the group object survives its removal from the manager and can still be
  // changed below.
  std::shared_ptr<Properties> kept = manager.groups().at("root/bugs");
  manager.remove_group("root/bugs");

  // Set back to 0 so that any updater call after the removal would be visible: none of the values
  // passed below is 0.
  target = 0;
  EXPECT_EQ(holder.value_int("speed", 42, make_value_updater(&target)), 42);
  EXPECT_EQ(holder.value("name", "dflt", make_value_updater(&target)), "dflt");
  EXPECT_FLOAT_EQ(holder.value_float("f", 1.5f), 1.5f);
  EXPECT_FALSE(holder.value_bool("b", false));
  EXPECT_EQ(target, 0);
  EXPECT_EQ(holder.link("style", "x"), nullptr);
  EXPECT_EQ(holder.link_or_create("style", "x"), nullptr);
  // The group object lives on elsewhere; its changes reach no holder.
  kept->find_own_property("speed")->set_value("9");
  EXPECT_EQ(target, 0);
}

TEST_F(PropertyHolderTest, UpdatersConvertOrRejectTexts) {
  PropertyHolder holder(&manager, "root/bugs");
  math::Point2<int> point(-1, -1);
  int point_changes = 0;
  holder.value("pos", "10; 20", make_value_updater(&point, [&] { ++point_changes; }));
  EXPECT_EQ(point, math::Point2<int>(10, 20));
  EXPECT_EQ(point_changes, 1);
  // A wrong number of parts or no number at all leaves the point and its change counter alone.
  for (const char* rejected : {"5", "1; 2; 3", "x"}) {
    stored("pos")->set_value(rejected);
    EXPECT_EQ(point, math::Point2<int>(10, 20)) << rejected;
  }
  EXPECT_EQ(point_changes, 1);
  // Without a semicolon the text is still accepted, as 10 and 0, unlike the lone "5" above.
  stored("pos")->set_value("10 20");
  EXPECT_EQ(point, math::Point2<int>(10, 0));

  Quib::Color color;
  int color_changes = 0;
  // Five parts are refused by this updater, so the color keeps its initial value. The text is
  // stored all the same, and the setter below reads it.
  holder.value("color", "1; 2; 3; 4; 5", make_value_updater(&color, [&] { ++color_changes; }));
  EXPECT_EQ(color, Quib::Color(0, 0, 0, 255));
  EXPECT_EQ(color_changes, 0);

  std::vector<Quib::Color> set_colors;
  holder.value("color", "",
               make_property_value_updater<const Quib::Color&>(
                   [&](const Quib::Color& c) { set_colors.push_back(c); }));
  // The setter's conversion differs from the pointer's: it takes the first four of the five parts.
  // The empty default plays no role, since the property exists.
  EXPECT_EQ(set_colors, std::vector<Quib::Color>{Quib::Color(1, 2, 3, 4)});
  // Three parts are valid for both updaters, with the alpha filled in as 255.
  stored("color")->set_value("7; 8; 9");
  EXPECT_EQ(color, Quib::Color(7, 8, 9, 255));
  EXPECT_EQ(set_colors.back(), Quib::Color(7, 8, 9, 255));
  stored("color")->set_value("7; 8");
  // One call from the registration and one from "7; 8; 9"; the two-part text adds none.
  EXPECT_EQ(set_colors.size(), 2u);

  bool flag = true;
  holder.value("flag", "True", make_value_updater(&flag));
  // "True" is not rejected but converts to false, so it overwrites the initial true.
  EXPECT_FALSE(flag);

  std::string text;
  holder.value("name", "bug", make_value_updater(&text));
  EXPECT_EQ(text, "bug");
}

TEST_F(PropertyHolderTest, FontUpdatersAskTheSkinOnEveryUpdate) {
  // A made-up address that is compared and handed on but not dereferenced.
  auto* title = reinterpret_cast<Quib::Font*>(0x10);
  int lookups = 0;
  set_font_finder([&](const std::string& id) -> Quib::Font* {
    ++lookups;
    return id == "title" ? title : nullptr;
  });
  PropertyHolder holder(&manager, "root/bugs");
  Quib::Font* font = nullptr;
  std::vector<Quib::Font*> set_fonts;
  holder.value("font", "title", make_value_updater(&font));
  holder.value("font", "", make_property_value_updater<Quib::Font*>([&](Quib::Font* f) {
                 set_fonts.push_back(f);
               }));
  EXPECT_EQ(font, title);
  stored("font")->set_value("missing");
  EXPECT_EQ(font, nullptr);
  // An unknown font is no rejected text: the setter is called with null.
  EXPECT_EQ(set_fonts, (std::vector<Quib::Font*>{title, nullptr}));
  // Two lookups when the updaters are registered and two on the change, so no result is kept
  // between updates.
  EXPECT_EQ(lookups, 4);
  // The finder refers to local variables of this test and must not outlive them.
  set_font_finder({});
}

struct Target {
  void set_size(const math::Dimensions2<int>& d) { size = d; }
  math::Dimensions2<int> size{0, 0};
};

TEST_F(PropertyHolderTest, MemberFunctionSetters) {
  PropertyHolder holder(&manager, "root/bugs");
  Target target;
  // The parameter type is deduced as const Dimensions2<int>&; the updater converts into a plain
  // value and passes it by reference.
  holder.value("size", "300; 200", make_property_value_updater(&Target::set_size, &target));
  EXPECT_EQ(target.size, math::Dimensions2<int>(300, 200));
  stored("size")->set_value("1; 2");
  EXPECT_EQ(target.size, math::Dimensions2<int>(1, 2));
}

TEST_F(PropertyHolderTest, LinkSetsTheLinkFlagAndLinkOrCreateMakesTheGroup) {
  PropertyHolder holder(&manager, "root/bugs");
  // There is no such group yet, so the answer is null, but the property is already stored and
  // flagged as a link.
  EXPECT_EQ(holder.link("style", "root/style"), nullptr);
  ASSERT_NE(stored("style"), nullptr);
  EXPECT_TRUE(stored("style")->is_link());
  EXPECT_EQ(manager.find_group("root/style"), nullptr);

  // The stored "root/style" names the group to create, not the default "ignored".
  Properties* style = holder.link_or_create("style", "ignored");
  ASSERT_NE(style, nullptr);
  EXPECT_EQ(style, manager.find_group("root/style"));
  EXPECT_TRUE(group->linked_groups().count(style));

  // An existing group that may not be linked is neither linked nor replaced.
  PropertyHolder self(&manager, "root/self");
  // A group linking to itself is the shortest cycle. The group exists, so it is not created again
  // either.
  EXPECT_EQ(self.link_or_create("style", "root/self"), nullptr);
  EXPECT_EQ(manager.find_group("root/self"), self.group());
}

TEST_F(PropertyHolderTest, LinkedHolderUpdatersStayWithTheParentHolder) {
  Properties* style = manager.add_group("root/style");
  style->add_property(std::make_shared<Property>("scale", "2"));
  auto parent = std::make_unique<PropertyHolder>(&manager, "root/bugs");
  Properties* linked = parent->link_or_create("style", "root/style");
  ASSERT_EQ(linked, style);

  int scale = 0;
  int font_size = 0;
  {
    PropertyHolder child(&manager, parent.get(), linked);
    EXPECT_EQ(child.value_int("scale", 1, make_value_updater(&scale)), 2);
    // The style has no font_size, so the default 12 is stored there and applied.
    child.value_int("font_size", 12, make_value_updater(&font_size));
  }
  EXPECT_EQ(scale, 2);
  EXPECT_EQ(font_size, 12);
  // Registered under the parent in the parent's group.
  ASSERT_EQ(group->updaters().count("scale"), 1u);
  // The key is the parent, not the child, which is about to be no more than a dangling address.
  // That is why the updaters outlast the block above.
  EXPECT_EQ(group->updaters().at("scale").count(parent.get()), 1u);
  EXPECT_TRUE(style->updaters().empty());

  // The linked holder is gone; a change of the style still reaches the object.
  style->find_own_property("scale")->set_value("3");
  EXPECT_EQ(scale, 3);

  // Once the parent is gone nothing fires any more.
  parent.reset();
  style->find_own_property("scale")->set_value("4");
  EXPECT_EQ(scale, 3);
  EXPECT_TRUE(group->updaters().empty());
}

TEST_F(PropertyHolderTest, LinkedHolderOutlivingItsParentAnswersDefaults) {
  Properties* style = manager.add_group("root/style");
  style->add_property(std::make_shared<Property>("scale", "2"));
  auto parent = std::make_unique<PropertyHolder>(&manager, "root/bugs");
  Properties* linked = parent->link_or_create("style", "root/style");
  auto child = std::make_unique<PropertyHolder>(&manager, parent.get(), linked);
  EXPECT_EQ(child->parent(), parent.get());

  // The parent's destructor cuts the child loose, which the next two checks confirm.
  parent.reset();
  EXPECT_EQ(child->parent(), nullptr);
  EXPECT_EQ(child->group(), nullptr);
  int scale = 0;
  EXPECT_EQ(child->value_int("scale", 9, make_value_updater(&scale)), 9);
  EXPECT_EQ(scale, 0);
  // Destroyed after its parent on purpose: the destructor must not reach for the parent's set of
  // linked holders.
  child.reset();
}

TEST(PropertyHolderLifetime, HoldersOutlivingTheirManagerAreDetached) {
  auto manager = std::make_unique<PropertyManager>();
  PropertyHolder holder(manager.get(), "root/x");
  int value = 0;
  holder.value_int("a", 1, make_value_updater(&value));
  // The manager goes while the holder is alive and has to clear the holder's pointers, or the
  // holder's destructor would unregister from a dead manager.
  manager.reset();
  EXPECT_EQ(holder.manager(), nullptr);
  EXPECT_EQ(holder.group(), nullptr);
  // The stored 1 went with the manager, so the new default 5 is the answer.
  EXPECT_EQ(holder.value_int("a", 5), 5);
}

// With a null manager the constructor stops before any lookup, and reads fall back to their
// defaults.
TEST(PropertyHolderLifetime, HolderWithoutManagerAnswersDefaults) {
  PropertyHolder holder(nullptr, "root/x");
  EXPECT_EQ(holder.group(), nullptr);
  EXPECT_EQ(holder.value("a", "d"), "d");
}

}  // namespace
}  // namespace orvan::properties
