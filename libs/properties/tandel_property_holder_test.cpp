/*
 * Exercises the holder against in-memory property managers placed in a registry that the fixture
 * installs before each test and clears afterwards. The tests write raw text into groups, read it
 * through a holder, and then look into the managers directly to see what was moved, stored or
 * dropped. The later ones build chains of linked holders and change properties behind them,
 * checking which updaters still fire and that none remain once the control's holder has died. The
 * last test runs without the fixture and covers the case of no registry at all.
 */
#include "libs/properties/tandel_property_holder.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace orvan::tandel {
namespace {

using math::Dimensions2;
using math::Point2;
using math::Vector2;
using properties::Properties;
using properties::Property;
using properties::PropertyManager;
using properties::PropertyManagerRegistry;

class TandelPropertyHolderTest : public ::testing::Test {
 protected:
  // May run more than once per test: each call replaces the registry's managers with empty ones
  // and refreshes the raw pointers, so a holder made earlier must be gone by then.
  void SetUp() override {
    registry[properties::common_property_manager_id] = std::make_shared<PropertyManager>();
    registry[properties::lang_property_manager_id] = std::make_shared<PropertyManager>();
    registry["custom_id"] = std::make_shared<PropertyManager>();
    properties::set_property_manager_registry(&registry);
    common = properties::common_property_manager();
    lang = properties::lang_property_manager();
  }
  // The installed registry is a member of the fixture, so its address has to be withdrawn before
  // the fixture is destroyed.
  void TearDown() override { properties::set_property_manager_registry(nullptr); }

  static void put(PropertyManager* manager, const std::string& group, const std::string& name,
                  const std::string& value) {
    Properties* g = manager->find_group(group);
    if (!g) g = manager->add_group(group);
    g->add_property(std::make_shared<Property>(name, value));
  }
  // Looks only at the group's own properties, so nullopt means either that the group is missing or
  // that it does not hold the property itself.
  static std::optional<std::string> get(PropertyManager* manager, const std::string& group,
                                        const std::string& name) {
    Properties* g = manager->find_group(group);
    if (!g) return std::nullopt;
    Property* p = g->find_own_property(name);
    if (!p) return std::nullopt;
    return p->value();
  }

  // Owns the managers; common and lang below are plain pointers into it and go stale when its
  // entries are replaced.
  PropertyManagerRegistry registry;
  PropertyManager* common = nullptr;
  PropertyManager* lang = nullptr;
};

TEST_F(TandelPropertyHolderTest, RegistryLookUps) {
  EXPECT_EQ(properties::property_manager_registry(), &registry);
  EXPECT_EQ(properties::property_manager(true), common);
  EXPECT_EQ(properties::property_manager(false), lang);
  EXPECT_EQ(properties::property_manager("custom_id"), registry["custom_id"].get());
  EXPECT_EQ(properties::property_manager("unknown"), nullptr);
  // Clearing the registry makes the look-ups answer null, even for identifiers that were found a
  // moment ago.
  properties::set_property_manager_registry(nullptr);
  EXPECT_EQ(properties::common_property_manager(), nullptr);
  EXPECT_EQ(properties::lang_property_manager(), nullptr);
  EXPECT_EQ(properties::property_manager("custom_id"), nullptr);
}

// Each row gives the state before one read of "p" with default "D", and the state expected after
// it. In the first row "L" is copied from the language group, that group is left empty and
// dropped, and "L" ends up in the common one. In the last row nothing is found, so the default
// itself is stored in the holder's manager.
TEST_F(TandelPropertyHolderTest, PropertiesMoveIntoTheReadingHoldersManager) {
  using Opt = std::optional<std::string>;
  struct Case {
    const char* what;
    bool holder_common;
    Opt in_common, in_lang;
    // Adds a second property, "q", to the other manager's group, so that moving "p" out does not
    // empty it and the group has to survive.
    bool other_group_has_more;
    std::string answer;
    Opt after_common, after_lang;
    bool other_group_left;
  };
  const Case cases[] = {
      {"only in the language file", true, {}, "L", false, "L", "L", {}, false},
      {"other group keeps its other values", true, {}, "L", true, "L", "L", {}, true},
      {"in both: own copy wins", true, "C", "L", false, "C", "C", {}, false},
      {"language holder takes it from common", false, "C", {}, false, "C", {}, "C", false},
      {"in neither: default", true, {}, {}, false, "D", "D", {}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Gives each row fresh managers. The previous row's holder went out of scope at the end of the
    // loop body, so it does not see its manager replaced.
    SetUp();
    PropertyManager* own = c.holder_common ? common : lang;
    PropertyManager* other = c.holder_common ? lang : common;
    if (c.in_common) put(common, "root/g", "p", *c.in_common);
    if (c.in_lang) put(lang, "root/g", "p", *c.in_lang);
    if (c.other_group_has_more) put(other, "root/g", "q", "x");
    // Both flags are cleared after the set-up writes, so a flag found set below comes from the
    // read.
    common->set_modified(false);
    lang->set_modified(false);

    TandelPropertyHolder holder("root/g", c.holder_common);
    EXPECT_EQ(holder.manager(), own);
    EXPECT_EQ(holder.value("p", "D"), c.answer);
    EXPECT_EQ(get(common, "root/g", "p"), c.after_common);
    EXPECT_EQ(get(lang, "root/g", "p"), c.after_lang);
    EXPECT_EQ(other->find_group("root/g") != nullptr, c.other_group_left);
    // With a copy on both sides the target gains nothing, yet the other manager still loses its
    // copy and must count as modified.
    if (c.in_common && c.in_lang) {
      EXPECT_TRUE(other->modified());
    }
  }
}

// The common value "C" is neither returned nor moved, because migration applies only to the two
// built-in identifiers.
TEST_F(TandelPropertyHolderTest, OtherIdentifiersMoveNothing) {
  put(common, "root/g", "p", "C");
  TandelPropertyHolder holder("root/g", "custom_id");
  EXPECT_EQ(holder.manager_id(), "custom_id");
  EXPECT_EQ(holder.value("p", "D"), "D");
  EXPECT_EQ(get(common, "root/g", "p"), "C");
}

TEST_F(TandelPropertyHolderTest, TypedReadsAreLenient) {
  put(common, "root/g", "pos", "10; 20; 30");
  put(common, "root/g", "blank_pos", "10 20");
  put(common, "root/g", "bad_pos", "7");
  put(common, "root/g", "rgb", "1; 2; 3");
  put(common, "root/g", "rgbax", "1; 2; 3; 4; 5");
  put(common, "root/g", "two", "1; 2");
  TandelPropertyHolder holder("root/g", true);

  EXPECT_EQ(holder.value_position("pos", {0, 0}), Point2<int>(10, 20));
  // The answer is (10, 0) and not (0, 0), so the parser delivered at least two integers for text
  // without a semicolon, the second of them 0.
  EXPECT_EQ(holder.value_position("blank_pos", {0, 0}), Point2<int>(10, 0));
  // One integer is too few for a pair, and the (5, 5) default is not used because the property
  // does exist.
  EXPECT_EQ(holder.value_position("bad_pos", {5, 5}), Point2<int>(0, 0));
  EXPECT_EQ(holder.value_color("rgb", Quib::Color(9, 9, 9, 9)), Quib::Color(1, 2, 3, 255));
  EXPECT_EQ(holder.value_color("rgbax", Quib::Color()), Quib::Color(1, 2, 3, 4));
  EXPECT_EQ(holder.value_color("two", Quib::Color(9, 9, 9, 9)), Quib::Color(0, 0, 0, 255));

  // Missing values store their defaults in the text form.
  EXPECT_EQ(holder.value_dimensions("size", {300, 200}), Dimensions2<int>(300, 200));
  // Reading a missing property with a typed default leaves that default in the group, in the
  // separated form that the same reader parses back.
  EXPECT_EQ(get(common, "root/g", "size"), "300; 200");
  EXPECT_EQ(holder.value_offset("offset", {-3, 4}), Vector2<int>(-3, 4));
  EXPECT_EQ(get(common, "root/g", "offset"), "-3; 4");
  EXPECT_EQ(holder.value_color("new_color", Quib::Color(255, 128, 0, 255)),
            Quib::Color(255, 128, 0, 255));
  EXPECT_EQ(get(common, "root/g", "new_color"), "255; 128; 0; 255");
}

TEST_F(TandelPropertyHolderTest, RemovedGroupReturnsTypedDefaults) {
  put(common, "root/g", "pos", "1; 2");
  TandelPropertyHolder holder("root/g", true);
  // The group disappears while the holder is alive. From then on the holder has no group, so the
  // typed reads return their defaults untouched, even for "pos", which was stored before.
  common->remove_group("root/g");
  EXPECT_EQ(holder.value_position("pos", {5, 6}), Point2<int>(5, 6));
  EXPECT_EQ(holder.value_dimensions("size", {7, 8}), Dimensions2<int>(7, 8));
  EXPECT_EQ(holder.value_offset("offset", {-1, -2}), Vector2<int>(-1, -2));
  EXPECT_EQ(holder.value_color("color", Quib::Color(1, 2, 3, 4)), Quib::Color(1, 2, 3, 4));
  EXPECT_EQ(holder.value_int("n", 11), 11);
  EXPECT_EQ(holder.make_linked_holder("button_style", "root/style"), nullptr);
  // No group is created behind the holder's back.
  EXPECT_EQ(common->find_group("root/g"), nullptr);
}

// Follows one button from its first reads to a change of value within its style and then to a
// change of the style itself. The style holder lives only inside the inner block, so the later
// updates show that the updaters outlast it and belong to the button's own holder.
TEST_F(TandelPropertyHolderTest, ButtonStyleThroughALinkedHolder) {
  put(lang, "root/styles/blue", "color", "0; 0; 255");
  put(lang, "root/styles/blue", "scale", "1");
  put(lang, "root/styles/red", "color", "255; 0; 0; 128");
  put(lang, "root/styles/red", "scale", "2");

  struct Button {
    Quib::Color color;
    float scale = 0;
    int color_calls = 0;
    void set_color(const Quib::Color& c) {
      color = c;
      ++color_calls;
    }
    void set_scale(float s) { scale = s; }
  } button;

  TandelPropertyHolder holder("root/menu/play", false);
  {
    auto style = holder.make_linked_holder("button_style", "root/styles/blue");
    ASSERT_NE(style, nullptr);
    EXPECT_EQ(style->parent(), &holder);
    EXPECT_EQ(style->name(), "root/styles/blue");
    // The default colour is not used here, as the blue style already stores one; the updater hands
    // the stored value to the button.
    style->value_color("color", Quib::Color(),
                       properties::make_property_value_updater(&Button::set_color, &button));
    style->value_float("scale", 1.0f,
                       properties::make_property_value_updater(&Button::set_scale, &button));
  }  // the button drops its style holder once the reads are done
  EXPECT_EQ(button.color, Quib::Color(0, 0, 255, 255));
  EXPECT_FLOAT_EQ(button.scale, 1.0f);
  // The link property was missing, so its default was written to the button's group, which is what
  // lets the test redirect it below.
  EXPECT_EQ(get(lang, "root/menu/play", "button_style"), "root/styles/blue");

  // A change in the style group reaches the button.
  lang->find_group("root/styles/blue")->find_own_property("color")->set_value("1; 2; 3");
  EXPECT_EQ(button.color, Quib::Color(1, 2, 3, 255));

  // Pointing the button at another style re-applies every value of it.
  button.color_calls = 0;
  // Only the link text changes here; no holder is made again and no value is read by the test.
  lang->find_group("root/menu/play")
      ->find_own_property("button_style")
      ->set_value("root/styles/red");
  EXPECT_EQ(button.color, Quib::Color(255, 0, 0, 128));
  EXPECT_FLOAT_EQ(button.scale, 2.0f);
  // One switch of style must deliver the colour once, not once for the old style and again for the
  // new one.
  EXPECT_EQ(button.color_calls, 1);

  // The old style no longer reaches it.
  lang->find_group("root/styles/blue")->find_own_property("color")->set_value("9; 9; 9");
  EXPECT_EQ(button.color, Quib::Color(255, 0, 0, 128));
}

// "style" is not stored in the title's group, so its default names the button style, whose stored
// "base" then leads on to the base style holding the size 12.
TEST_F(TandelPropertyHolderTest, StyleLinkingToAStyleReachesTheControlUntilItDies) {
  // Three levels, as skins have them: control -> button style -> base style.
  put(lang, "root/styles/button", "base", "root/styles/base");
  put(lang, "root/styles/base", "size", "12");

  struct Label {
    TandelPropertyHolder holder{"root/menu/title", false};
    int size = 0;
  };
  auto label = std::make_unique<Label>();
  {
    auto button = label->holder.make_linked_holder("style", "root/styles/button");
    ASSERT_NE(button, nullptr);
    auto base = button->make_linked_holder("base", "root/styles/base");
    ASSERT_NE(base, nullptr);
    EXPECT_EQ(base->parent(), button.get());
    // The updater writes through a raw pointer into the label, so it must not outlive the label
    // even though it is registered two links away.
    base->value_int("size", 10, properties::make_value_updater(&label->size));
  }  // the label keeps only its own holder
  EXPECT_EQ(label->size, 12);

  Properties* base_group = lang->find_group("root/styles/base");
  base_group->find_own_property("size")->set_value("14");
  EXPECT_EQ(label->size, 14);

  // With the label gone, a change of the base style reaches nothing
  // (AddressSanitizer reports a write into the freed label otherwise).
  label.reset();
  base_group->find_own_property("size")->set_value("16");
  // Each group along the chain is checked, since an updater left behind in the middle would be
  // missed by looking at the base style alone.
  for (Properties* g :
       {base_group, lang->find_group("root/styles/button"), lang->find_group("root/menu/title")}) {
    EXPECT_TRUE(g->updaters().empty()) << g->name();
  }
}

// The reverse order of destruction: the control's holder dies first while the test still owns both
// style holders. Detaching has to reach the grandchild as well as the direct child, leaving each
// without parent and group.
TEST_F(TandelPropertyHolderTest, StyleHoldersOutlivingTheControlHolderAreDetached) {
  auto holder = std::make_unique<TandelPropertyHolder>("root/menu/title", false);
  auto button = holder->make_linked_holder("style", "root/styles/button");
  ASSERT_NE(button, nullptr);
  auto base = button->make_linked_holder("base", "root/styles/base");
  ASSERT_NE(base, nullptr);
  holder.reset();
  for (auto* style : {button.get(), base.get()}) {
    EXPECT_EQ(style->parent(), nullptr);
    EXPECT_EQ(style->group(), nullptr);
  }
  int size = 0;
  // A detached holder answers the default and neither calls nor registers the updater, so size
  // stays 0.
  EXPECT_EQ(base->value_int("size", 9, properties::make_value_updater(&size)), 9);
  EXPECT_EQ(size, 0);
  EXPECT_TRUE(lang->find_group("root/styles/base")->updaters().empty());
}

// The style group does not exist beforehand. It is created in the language manager, the one the
// parent holder is bound to, and recorded among the linked groups of the parent's group.
TEST_F(TandelPropertyHolderTest, LinkedHolderForAMissingStyleCreatesIt) {
  TandelPropertyHolder holder("root/menu/play", false);
  auto style = holder.make_linked_holder("button_style", "root/styles/new");
  ASSERT_NE(style, nullptr);
  Properties* created = lang->find_group("root/styles/new");
  ASSERT_NE(created, nullptr);
  EXPECT_EQ(style->group(), created);
  EXPECT_EQ(style->manager_id(), properties::lang_property_manager_id);
  EXPECT_TRUE(holder.group()->linked_groups().count(created));
}

// A group linked to itself would form a cycle, so no holder is returned and no link is recorded.
// The plain read at the end shows that the holder stays usable after the refusal.
TEST_F(TandelPropertyHolderTest, AStyleNamingItselfIsRefused) {
  TandelPropertyHolder holder("root/styles/loop", false);
  EXPECT_EQ(holder.make_linked_holder("button_style", "root/styles/loop"), nullptr);
  EXPECT_TRUE(holder.group()->linked_groups().empty());
  EXPECT_EQ(holder.value("missing", "d"), "d");
}

// The registry pointer is shared by the whole process, so this test clears it itself instead of
// relying on what ran before. The holder then has neither manager nor group, and its reads fall
// back to the defaults.
TEST(TandelPropertyHolderNoRegistry, AnswersDefaults) {
  properties::set_property_manager_registry(nullptr);
  TandelPropertyHolder holder("root/g", true);
  EXPECT_EQ(holder.manager(), nullptr);
  EXPECT_EQ(holder.value_position("pos", {3, 4}), Point2<int>(3, 4));
  EXPECT_EQ(holder.value("text", "d"), "d");
}

}  // namespace
}  // namespace orvan::tandel
