/*
 * Checks how a CursorManager turns cursor kinds into pictures, framework cursor ids and drawn
 * pixels. The fixture gives the manager callbacks onto its own members, so a test reads requests
 * back from asked_, dropped_ and set_ids_ and can change framework_id_ from outside. Drawn results
 * are judged by colour: each picture is filled with a colour of its own, and drawn_at reads one
 * pixel of a fresh canvas.
 */
#include "game/world/cursor_manager.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "framework/graphics/graphics.h"
#include "framework/graphics/memory_image.h"
#include "libs/properties/property_file.h"
#include "libs/properties/property_manager_registry.h"
#include "libs/properties/tandel_property_holder.h"

namespace orvan::velmora {
namespace {

TEST(CursorKindTest, KindsMapToNamesAndFrameworkIds) {
  // Names exist for kinds 1 to 10 only; 0, 11 and -1 lie just outside that range and must all give
  // the empty name and id 11.
  struct Row {
    CursorKind kind;
    const char* name;
    int id;
  } rows[] = {{0, "", 11},       {1, "normal", 0}, {2, "gather_product", 1}, {3, "select", 1},
              {4, "select_helper", 1}, {5, "pour", 10}, {6, "attack", 5},  {7, "buy", 1},
              {8, "sell", 1},    {9, "talk", 1},   {10, "helper_pour", 1},   {11, "", 11},
              {-1, "", 11}};
  for (const Row& r : rows) {
    EXPECT_EQ(cursor_kind_name(r.kind), r.name) << r.kind;
    EXPECT_EQ(cursor_kind_framework_id(r.kind), r.id) << r.kind;
  }
}

// Pictures of one colour per name, a framework id the test moves like a
// widget would, and the ids and dropped groups the manager asked for.
class CursorManagerTest : public testing::Test {
 protected:
  CursorManagerTest() {
    registry_[properties::common_property_manager_id] =
        std::make_shared<tandel::TandelPropertyManager>();
    registry_[properties::lang_property_manager_id] =
        std::make_shared<tandel::TandelPropertyManager>();
    properties::set_property_manager_registry(&registry_);
    // Each picture needs its own colour, or a wrong picture would pass unseen. The step of
    // 0x100810 changes red, green and blue and never carries into the alpha byte: "normal" is
    // filled with 0xFF112131, "select" with 0xFF212941.
    uint32_t colour = 0xFF102030;
    for (const char* name : {"normal", "select", "attack", "pour", "sword"}) {
      auto& image = images_[std::string("data/cursors/") + name];
      image.Create(2, 2);
      for (int i = 0; i < 4; ++i) image.GetBits()[i] = colour + 0x10101;
      colour += 0x100810;
      // The colour as the drawing context lays it on a clear canvas.
      Quib::MemoryImage probe;
      probe.Create(2, 2);
      Quib::Graphics g(&probe);
      g.DrawImage(&image, 0, 0);
      colours_[name] = probe.GetBits()[0];
    }
  }
  // The registry is a member of the fixture, so the global pointer is cleared here, before the
  // members are destroyed.
  ~CursorManagerTest() override { properties::set_property_manager_registry(nullptr); }

  // The callbacks hold a pointer to the fixture, so a manager built from them must not outlive the
  // test.
  CursorManager::Services services() {
    CursorManager::Services s;
    s.image = [this](const std::string& group, const std::string& path) -> Quib::MemoryImage* {
      // Recorded before the lookup, so requests for pictures that do not exist are listed too.
      asked_.push_back(group + ":" + path);
      auto found = images_.find(path);
      return found != images_.end() ? &found->second : nullptr;
    };
    s.remove_group = [this](const std::string& group) { dropped_.push_back(group); };
    s.cursor_id = [this] { return framework_id_; };
    s.set_cursor_id = [this](int id) {
      // Ids the manager sets go through here and are logged; a test that writes framework_id_
      // itself leaves set_ids_ untouched.
      framework_id_ = id;
      set_ids_.push_back(id);
    };
    return s;
  }

  // The colour at a point after drawing the cursor at the mouse (20, 30).
  uint32_t drawn_at(CursorManager& cursors, int x, int y) {
    // A new canvas for every call, so a result of 0 means this draw left the point alone.
    Quib::MemoryImage canvas;
    canvas.Create(64, 64);
    Quib::Graphics g(&canvas);
    cursors.set_mouse_position({20, 30});
    cursors.draw(g);
    // Pixels lie row by row, so the point (20, 30) is index 30 * 64 + 20 = 1940; x and y must stay
    // within 0 to 63.
    return canvas.GetBits()[y * 64 + x];
  }

  properties::PropertyManagerRegistry registry_;
  std::map<std::string, Quib::MemoryImage> images_;
  std::map<std::string, uint32_t> colours_;
  std::vector<std::string> asked_;
  std::vector<std::string> dropped_;
  std::vector<int> set_ids_;
  // Differs from every id in the kind table, so the value read at construction cannot be mistaken
  // for one the manager set.
  int framework_id_ = 7;
};

TEST_F(CursorManagerTest, SwitchingOnLoadsEveryKindAndShowsTheNormalOne) {
  CursorManager cursors(services());
  EXPECT_FALSE(cursors.is_enabled());
  EXPECT_EQ(cursors.applied_cursor_id(), 7);  // the framework's at construction
  EXPECT_EQ(cursors.cursor_kind(), 0);
  cursors.set_enabled(true);
  std::vector<std::string> want;
  // The comparison covers order and count as well: kinds 1 to 10, once each, all in the group
  // "cursor".
  for (CursorKind k = 1; k <= 10; ++k) want.push_back("cursor:data/cursors/" + cursor_kind_name(k));
  EXPECT_EQ(asked_, want);
  EXPECT_EQ(cursors.cursor_kind(), 1);
  EXPECT_EQ(set_ids_, std::vector<int>{0});
  EXPECT_EQ(drawn_at(cursors, 20, 30), colours_["normal"]);

  cursors.set_enabled(false);
  EXPECT_EQ(dropped_, std::vector<std::string>{"cursor"});
  EXPECT_EQ(cursors.find("normal"), nullptr);
  EXPECT_EQ(drawn_at(cursors, 20, 30), 0u);
  cursors.set_cursor(5);  // the system cursor still follows; no picture loads
  EXPECT_EQ(framework_id_, 10);
  EXPECT_EQ(cursors.current(), nullptr);
  EXPECT_EQ(asked_.size(), want.size());
}

TEST_F(CursorManagerTest, KindsShowTheirPicturesAndSetTheirIds) {
  CursorManager cursors(services());
  cursors.set_enabled(true);
  // Drops the id logged by switching on, so the list below holds one id per step.
  set_ids_.clear();
  struct Step {
    CursorKind kind;
    const char* picture;  // null: nothing drawn
    int id;
  } steps[] = {{3, "select", 1}, {5, "pour", 10}, {6, "attack", 5},
               {9, nullptr, 1},  // "talk" has no picture: the id is still applied
               {0, nullptr, 11}};
  for (const Step& s : steps) {
    cursors.set_cursor(s.kind);
    EXPECT_EQ(framework_id_, s.id) << s.kind;
    EXPECT_EQ(drawn_at(cursors, 20, 30), s.picture ? colours_[s.picture] : 0u) << s.kind;
  }
  EXPECT_EQ(set_ids_, (std::vector<int>{1, 10, 5, 1, 11}));
  cursors.set_cursor(0);  // the same kind again does nothing
  cursors.set_cursor(0);
  EXPECT_EQ(set_ids_.size(), 5u);
}

TEST_F(CursorManagerTest, AWeaponCursorReplacesTheAttackPicture) {
  CursorManager cursors(services());
  cursors.set_enabled(true);
  cursors.set_attack_cursor_name("sword");
  EXPECT_EQ(cursors.find("sword"), nullptr);  // loaded on first use
  cursors.set_cursor(6);
  EXPECT_NE(cursors.find("sword"), nullptr);
  EXPECT_EQ(framework_id_, 5);
  EXPECT_EQ(drawn_at(cursors, 20, 30), colours_["sword"]);
  // No set_cursor call follows: the next draw alone must pick the other picture.
  cursors.set_attack_cursor_name("");  // a weapon put away while aiming
  EXPECT_EQ(drawn_at(cursors, 20, 30), colours_["attack"]);
}

TEST_F(CursorManagerTest, TheNextDrawFollowsIdsAWidgetSet) {
  CursorManager cursors(services());
  cursors.set_enabled(true);
  // Id 5 belongs to the attack kind, yet a widget setting it leads to kind 1, not 6.
  struct Step {
    int widget_id;
    CursorKind kind_after;
  } steps[] = {{1, 3}, {0, 1}, {5, 1}, {1, 3}};
  for (const Step& s : steps) {
    framework_id_ = s.widget_id;
    // Drawing is what makes the manager look at the framework id; the colour returned does not
    // matter here.
    drawn_at(cursors, 0, 0);
    EXPECT_EQ(cursors.cursor_kind(), s.kind_after) << s.widget_id;
  }
  EXPECT_EQ(drawn_at(cursors, 20, 30), colours_["select"]);
}

TEST_F(CursorManagerTest, TheOffsetPropertyMovesThePicture) {
  {
    tandel::TandelPropertyHolder holder("root/cursors/normal", true);
    holder.value("offset", "-3; -5");
  }
  CursorManager cursors(services());
  cursors.set_enabled(true);
  // The mouse at (20, 30) plus the offset (-3, -5) puts the corner at (17, 25). The picture is 2
  // by 2, so (19, 27) is just past its far corner.
  EXPECT_EQ(drawn_at(cursors, 17, 25), colours_["normal"]);
  EXPECT_EQ(drawn_at(cursors, 19, 27), 0u);
  // Changed while the cursor is on and loaded: the next draw must use the new offset, 20 + 4 = 24
  // across and 30 down.
  properties::common_property_manager()
      ->find_group("root/cursors/normal")
      ->find_own_property("offset")
      ->set_value("4; 0");
  EXPECT_EQ(drawn_at(cursors, 24, 30), colours_["normal"]);
}

}  // namespace
}  // namespace orvan::velmora
