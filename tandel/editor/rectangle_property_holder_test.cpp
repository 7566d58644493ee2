/*
 * Checks where a rectangle holder's position and dimensions come from, which of two property
 * managers keeps them, and how a holder enters and leaves the editor's list. The fixture publishes
 * a registry with a common and a language manager before a test builds its holders, since those
 * are given only an id or a flag. Results are read both through the holder's getters and through
 * text(), which looks at the stored strings behind them.
 */
#include "tandel/editor/rectangle_property_holder.h"

#include <gtest/gtest.h>

#include <memory>

#include "libs/properties/property_file.h"
#include "libs/properties/property_manager.h"
#include "libs/properties/property_manager_registry.h"
#include "tandel/editor/visual_holders_manager.h"

namespace orvan::tandel {
namespace {

using math::Dimensions2;
using math::Point2;

class RectangleHolderTest : public testing::Test {
 protected:
  RectangleHolderTest() {
    registry_[properties::common_property_manager_id] = std::make_shared<TandelPropertyManager>();
    registry_[properties::lang_property_manager_id] = std::make_shared<TandelPropertyManager>();
    properties::set_property_manager_registry(&registry_);
  }
  // Runs before the member registry_ is destroyed, so the global pointer is not left aimed at a
  // registry that has gone.
  ~RectangleHolderTest() override { properties::set_property_manager_registry(nullptr); }
  // Two different markers come back on failure, so a test can tell a manager that lacks the group
  // from a group that lacks the property.
  std::string text(bool common, const std::string& group, const std::string& name) {
    properties::PropertyManager* m =
        common ? properties::common_property_manager() : properties::lang_property_manager();
    properties::Properties* g = m->find_group(group);
    if (g == nullptr) return "<no group>";
    properties::Property* p = g->find_own_property(name);
    return p ? p->value() : "<none>";
  }
  properties::PropertyManagerRegistry registry_;
};

TEST_F(RectangleHolderTest, MissingPropertiesAreCreatedFromTheDefaults) {
  RectanglePropertyHolder plain("root/plain", true);
  EXPECT_EQ(text(true, "root/plain", "position"), "0; 0");
  EXPECT_EQ(text(true, "root/plain", "dimensions"), "50; 50");
  // A negative position is accepted as given, while a side of zero or less is replaced by 50.
  RectanglePropertyHolder given("root/given", Point2<int>(-4, 7), Dimensions2<int>(0, -3),
                                properties::lang_property_manager_id);
  EXPECT_EQ(given.position(), Point2<int>(-4, 7));
  EXPECT_EQ(given.dimensions(), Dimensions2<int>(50, 50));
  // Each side is judged on its own: 30 stays and only the 0 becomes 50.
  RectanglePropertyHolder one_side("root/side", Point2<int>(1, 2), Dimensions2<int>(30, 0), false);
  EXPECT_EQ(one_side.dimensions(), Dimensions2<int>(30, 50));
  EXPECT_EQ(one_side.screen_position(), one_side.position());
  EXPECT_TRUE(one_side.is_shown());
}

TEST_F(RectangleHolderTest, ALiteralManagerIdBindsThatManager) {
  const char* lang = properties::lang_property_manager_id;
  const char* common = properties::common_property_manager_id;
  // In C++ a non-null char pointer converts to bool as true, and true selects the common manager
  // elsewhere in these tests. The language cases, a and b, would therefore land in the wrong
  // manager if the id were taken for the flag.
  RectanglePropertyHolder a("root/a", "lang_property_manager_id");
  RectanglePropertyHolder b("root/b", Point2<int>(1, 2), Dimensions2<int>(3, 4), lang);
  RectanglePropertyHolder c("root/c", common);
  RectanglePropertyHolder d("root/d", Point2<int>(1, 2), Dimensions2<int>(3, 4),
                            "common_property_manager_id");
  struct Case {
    const RectanglePropertyHolder& holder;
    const char* group;
    bool common;
  };
  for (const Case& k : {Case{a, "root/a", false}, Case{b, "root/b", false}, Case{c, "root/c", true},
                        Case{d, "root/d", true}}) {
    EXPECT_EQ(k.holder.manager_id(), k.common ? common : lang) << k.group;
    EXPECT_NE(text(k.common, k.group, "position"), "<no group>") << k.group;
    EXPECT_EQ(text(!k.common, k.group, "position"), "<no group>") << k.group;
  }
}

// The first holder lives only inside its block. Its properties outlast it in the manager, so the
// second holder finds 3; 4 and 5; 6 and ignores its own defaults.
TEST_F(RectangleHolderTest, StoredPropertiesWinOverDefaults) {
  { RectanglePropertyHolder first("root/stored", Point2<int>(3, 4), Dimensions2<int>(5, 6), true); }
  RectanglePropertyHolder second("root/stored", Point2<int>(30, 40), Dimensions2<int>(50, 60),
                                 true);
  EXPECT_EQ(second.position(), Point2<int>(3, 4));
  EXPECT_EQ(second.dimensions(), Dimensions2<int>(5, 6));
}

TEST_F(RectangleHolderTest, SettingAValueRunsUpdatersOnlyWhenItChanges) {
  RectanglePropertyHolder holder("root/moving", true);
  properties::PropertyManager* m = properties::common_property_manager();
  // Creating the missing properties may already have marked the manager, so the flag is cleared to
  // reflect only the calls below.
  m->set_modified(false);
  // Equal to the default position, so nothing changes and the manager stays unmodified.
  holder.set_position({0, 0});
  EXPECT_FALSE(m->modified());
  holder.set_position({12, 40});
  EXPECT_TRUE(m->modified());
  EXPECT_EQ(text(true, "root/moving", "position"), "12; 40");
  holder.set_dimensions({7, 8});
  EXPECT_EQ(holder.dimensions(), Dimensions2<int>(7, 8));
}

// The first holder is built and destroyed while no editor is installed, which has to work too. The
// second registers itself on construction and is gone from the list once its scope ends.
TEST_F(RectangleHolderTest, HoldersJoinAndLeaveTheEditorsList) {
  { RectanglePropertyHolder no_editor("root/a", true); }
  TandelVisualHoldersManager editor;
  TandelVisualHoldersManager::set_instance(&editor);
  {
    RectanglePropertyHolder holder("root/b", true);
    ASSERT_EQ(editor.holders().size(), 1u);
    EXPECT_EQ(editor.holders()[0], &holder);
  }
  EXPECT_TRUE(editor.holders().empty());
  TandelVisualHoldersManager::set_instance(nullptr);
}

}  // namespace
}  // namespace orvan::tandel
