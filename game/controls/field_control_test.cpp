/*
 * Runs the field control inside a scripted game. Each case installs a field screen before it
 * builds the GameDriver, queues clicks, moves and keys by tick where it needs them, runs to a tick
 * and then checks the control, the farm or the finished frame. Two cases also draw onto a canvas
 * of their own, so that they control exactly what is drawn and when.
 */
#include "game/controls/field_control.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "framework/graphics/graphics.h"
#include "framework/graphics/memory_image.h"
#include "game/controls/field_test_support.h"
#include "game/objects/dropped_item.h"
#include "game/world/cursor_manager.h"
#include "game/world/obstacle.h"
#include "game/world/visual_object.h"
#include "platform/virtual_keys.h"

namespace orvan::velmora {
namespace {

using testing::FieldScreen;
using testing::GameDriver;

// The fixture farm: three planted ridges, a ladybug, a gold prize still
// falling to its place, on a sunny day.
void fixture_farm(FieldScreen& screen) {
  // The frame test needs a weather overlay that is not null, so the weather is settled before
  // anything else.
  testing::make_sunny(screen.game(), screen.farm());
  Farm& farm = screen.farm();
  // A new game plants its sprouts; the fixture's field starts bare.
  for (const std::shared_ptr<Ridge>& ridge : farm.ridges()) ridge->clear_vegetation();
  // A failed ASSERT returns from this helper at once, so the bug, the prize and the experience
  // after it are skipped too. The order test counts these three plants again.
  for (const char* plant : {"daisy_3", "bellflower_4", "daisy_4"})
    ASSERT_TRUE(farm.add_vegetation(make_plant_item(plant))) << plant;
  ASSERT_TRUE(farm.add_bug("ladybug", {390, 300}));
  // The prize has to be in the air still at tick 2, where the order test expects it missing from
  // the collected objects.
  farm.drop_altar_prize({560, 300}, "gold");
  screen.game().add_experience(6);
}

// Over the built field: the bug's hearts after a hit and a rising text.
void fixture_hints(FieldScreen& screen) {
  // Tells the listener of a hit without making one. front() needs the ladybug, so this may run
  // only after fixture_farm has filled the farm.
  screen.field().hint_layer().listener()->on_bug_hit(screen.farm().bugs().front().get(), 0.5f);
  screen.field().hint_layer().listener()->on_water_dropped(3, {300, 220});
}

// Draws in a fixed place and remembers the order of its draws.
class ProbeObstacle : public Obstacle {
 public:
  // The priority goes in as the y of the position, which is what the draw order follows: a probe
  // at y 5 draws before one at y 900. `order` is borrowed and must outlive every draw of the
  // probe.
  ProbeObstacle(int priority, int id, std::vector<int>& order)
      : Obstacle({0, priority}, {1, 1}, "", {0, 0}), id_(id), order_(&order) {}
  void draw(Quib::Graphics&) override { order_->push_back(id_); }

 private:
  int id_;
  std::vector<int>* order_;
};

class FieldControlTest : public ::testing::Test {
 protected:
  // The entry parts outlive a single case, so they are put back to their defaults here. A
  // destructor does this even when a failed ASSERT has left the test body early.
  ~FieldControlTest() override { entry_parts() = EntryParts(); }

  static testing::DriverOptions options(bool acceleration, bool cheats = false) {
    testing::DriverOptions o;
    o.data = testing::field_data(acceleration);
    // The whole content of the config file is replaced, not merged, so a run with cheats keeps
    // none of that file's other settings.
    if (cheats)
      for (testing::DataFile& file : o.data)
        if (file.path == "config/config.cfg.xml")
          file.content =
              "<?xml version=\"1.0\"?>\n<root><debug show_load_progress=\"false\" "
              "cheats_enabled=\"true\"/></root>\n";
    return o;
  }
};

// The acceptance frame: background, sun, planted ridges, a bug, a falling
// prize on top and the stats panel, in both screen modes. The frames are
// the project's own arithmetic and fonts, compared exactly.
TEST_F(FieldControlTest, TheFixtureFarmLooksAsStoredInBothModes) {
  for (const bool acceleration : {true, false}) {
    testing::use_field_screen(fixture_farm);
    GameDriver game(options(acceleration));
    // The screen is looked up when the callback runs at tick 1, not when it is queued. The hints
    // are then nine ticks old in the compared frame.
    game.at(1, [] { fixture_hints(testing::field_screen()); });
    game.move_at(1, 790, 40);
    ASSERT_TRUE(game.run_to_tick(10));
    const std::string name = acceleration ? "field_3d" : "field_2d";
    testing::keep_field_frame(game, name);
    FieldScreen& screen = testing::field_screen();
    ASSERT_NE(screen.field().weather_overlay(), nullptr) << name;
    ASSERT_NE(screen.field().background(), nullptr) << name;
    const testing::FrameDifference diff = testing::compare_with_golden(game.frame(), name);
    // Checked before the count, since a difference count means nothing without a stored frame to
    // compare with.
    ASSERT_TRUE(diff.stored) << name;
    EXPECT_EQ(diff.count, 0) << name << ": first at " << diff.first_x << "," << diff.first_y;
    EXPECT_TRUE(game.message_boxes().empty()) << name;
  }
}

TEST_F(FieldControlTest, ObjectsAreCollectedInTheFieldsOrderAndAFallingPrizeIsLeftOut) {
  testing::use_field_screen(fixture_farm);
  GameDriver game(options(true));
  ASSERT_TRUE(game.run_to_tick(2));
  FieldScreen& screen = testing::field_screen();
  Farm& farm = screen.farm();
  // Copied on purpose: the control returns a reference to a list that its next collect_objects()
  // call rebuilds.
  const std::vector<VisualObject*> objects = screen.field().collect_objects();
  // An object that is not in the list gets the index objects.size(); the checks below use that
  // value to mean "absent".
  const auto index = [&](const VisualObject* object) {
    return std::find(objects.begin(), objects.end(), object) - objects.begin();
  };
  // Obstacles first, each ridge right before its plant, the bug after the
  // ridges, the storages and the marks last.
  ASSERT_FALSE(farm.obstacles().empty());
  EXPECT_EQ(index(farm.obstacles().front().get()), 0);
  int planted = 0;
  for (const std::shared_ptr<Ridge>& ridge : farm.ridges()) {
    const auto at = index(ridge->obstacle().get());
    ASSERT_LT(at, static_cast<long>(objects.size()));
    // A ridge without a plant gives a null pointer here and is skipped, though its own obstacle
    // must still be in the list.
    if (auto* plant = dynamic_cast<VisualObject*>(ridge->vegetation().get())) {
      EXPECT_EQ(index(plant), at + 1);
      ++planted;
    }
  }
  EXPECT_EQ(planted, 3);
  EXPECT_GT(index(farm.bugs().front().get()), index(farm.ridges().back()->obstacle().get()));
  EXPECT_EQ(objects[objects.size() - 3], &farm.water_storage());
  EXPECT_EQ(objects[objects.size() - 2], &farm.product_storage());
  EXPECT_EQ(objects.back(), &farm.marks_obstacle());
  ASSERT_EQ(farm.prizes().size(), 1u);
  EXPECT_EQ(index(farm.prizes().begin()->second.get()), static_cast<long>(objects.size()))
      << "a prize still falling is drawn on top, not among the field's objects";
}

TEST_F(FieldControlTest, EqualPrioritiesKeepTheirCollectionOrder) {
  testing::use_field_screen(nullptr);
  GameDriver game(options(true));
  ASSERT_TRUE(game.run_to_tick(2));
  FieldScreen& screen = testing::field_screen();
  std::vector<int> order;
  // Priorities 900, 900, 5, 900, 5: the two low ones first, each group in
  // list order, all after nothing of the farm's (whose priorities are lower).
  const int priorities[] = {900, 900, 5, 900, 5};
  // A reference to the farm's own list, so the probes added here are collected by the next draw.
  std::list<std::shared_ptr<Obstacle>>& obstacles = screen.farm().obstacles();
  for (int i = 0; i < 5; ++i)
    obstacles.push_back(std::make_shared<ProbeObstacle>(priorities[i], i, order));
  // The probes joined after the last tick, so this single draw is the only one that they record.
  Quib::MemoryImage canvas;
  canvas.Create(800, 600);
  Quib::Graphics g(&canvas);
  screen.field().draw(g);
  // Ids are positions in the priorities array: 2 and 4 hold priority 5, while 0, 1 and 3 hold 900.
  // A sort that did not keep equal elements in place could swap ids within a group.
  EXPECT_EQ(order, (std::vector<int>{2, 4, 0, 1, 3}));
  // The probes point at the local `order`, which is destroyed before the game is, so they leave
  // the farm first.
  for (int i = 0; i < 5; ++i) obstacles.pop_back();
}

TEST_F(FieldControlTest, AClickTheStatsPanelTakesDoesNotReachTheFarm) {
  // Borrowed: the farm owns its bugs.
  Bug* under_panel = nullptr;
  Bug* on_field = nullptr;
  // The callback fills both pointers when the screen is set up, so they are checked only after the
  // game has run.
  testing::use_field_screen([&](FieldScreen& screen) {
    under_panel = screen.farm().add_bug("snail", {100, 550}).get();
    on_field = screen.farm().add_bug("snail", {400, 300}).get();
  });
  GameDriver game(options(true));
  ASSERT_TRUE(game.run_to_tick(2));
  ASSERT_TRUE(under_panel != nullptr && on_field != nullptr);
  const float life = under_panel->life();
  int opened = 0;
  // The openers are static and this one captures the local `opened`, so they must be reset before
  // the test ends.
  ItemStatControl::set_screen_openers({nullptr, [&](Game&) -> std::shared_ptr<tandel::BasicScreen> {
    ++opened;
    return nullptr;
  }});
  // Each click lands exactly on a snail. Only the panel over the first one can account for its
  // life staying the same.
  game.click_at(3, 100, 550);
  game.click_at(6, 400, 300);
  ASSERT_TRUE(game.run_to_tick(9));
  ItemStatControl::set_screen_openers({});
  EXPECT_EQ(opened, 1) << "the view zone took the click";
  EXPECT_EQ(under_panel->life(), life) << "the farm never saw it";
  EXPECT_LT(on_field->life(), life) << "a click on the field reaches the farm";
}

TEST_F(FieldControlTest, TheCursorIsWorkedOutWhenTheScreenOpensAndAfterAMove) {
  testing::use_field_screen(nullptr);
  GameDriver game(options(true));
  ASSERT_TRUE(game.run_to_tick(2));
  FieldScreen& screen = testing::field_screen();
  // No move has been queued yet, so this kind comes from the opening of the screen alone.
  EXPECT_EQ(screen.field().cursor_kind(), cursor_normal);
  game.move_at(3, 400, 120);
  ASSERT_TRUE(game.run_to_tick(5));
  EXPECT_EQ(screen.field().cursor_kind(), cursor_normal);
}

TEST_F(FieldControlTest, CheatKeysActOnlyWithTheCheatSwitch) {
  for (const bool cheats : {false, true}) {
    testing::use_field_screen(nullptr);
    GameDriver game(options(true, cheats));
    ASSERT_TRUE(game.run_to_tick(2));
    Game& state = testing::field_screen().game();
    const bool had_second = state.has_mark("treemark_2");
    // Every key is pressed once at tick 3 and T again at tick 4. With cheats on, the first T
    // raises treemark_2 and the second treemark_3, so treemark_4 must stay unset.
    for (int key : {'O', 'W', 'B', 'I', 'T'}) game.key_at(3, key);
    game.key_at(4, 'T');
    ASSERT_TRUE(game.run_to_tick(6));
    FieldControl& field = testing::field_screen().field();
    EXPECT_EQ(field.show_objects(), cheats);
    EXPECT_EQ(field.show_walk_grid(), cheats);
    EXPECT_EQ(field.show_paths(), cheats);
    EXPECT_EQ(field.show_wave_info(), cheats);
    EXPECT_FALSE(had_second);
    EXPECT_EQ(state.has_mark("treemark_2"), cheats);
    EXPECT_EQ(state.has_mark("treemark_3"), cheats) << "two presses raise the marks twice";
    EXPECT_FALSE(state.has_mark("treemark_4"));
    // The overlays draw over the field without failing.
    ASSERT_TRUE(game.run_to_tick(8));
    EXPECT_TRUE(game.message_boxes().empty());
  }
}

TEST_F(FieldControlTest, AFarmWithoutItsPicturesDrawsWithoutThem) {
  testing::use_field_screen(nullptr);
  GameDriver game(options(true));
  ASSERT_TRUE(game.run_to_tick(2));
  FieldScreen& screen = testing::field_screen();
  // Declared before the control that borrows it, so that it is destroyed after that control.
  Farm bare(&screen.game());
  FieldControl field(screen.control(), &bare);
  EXPECT_EQ(field.background(), nullptr);
  EXPECT_EQ(field.weather_overlay(), nullptr);
  Quib::MemoryImage canvas;
  canvas.Create(800, 600);
  Quib::Graphics g(&canvas);
  field.draw(g);
  field.update_objects(0.033f);
  // Kinds 0 and 3 lie just outside the two known ones, 1 and 2, and so test both edges.
  EXPECT_EQ(FieldControl::weather_overlay_image("location_1", 0), nullptr);
  EXPECT_EQ(FieldControl::weather_overlay_image("location_1", 3), nullptr);
  EXPECT_NE(FieldControl::weather_overlay_image("location_1", 2), nullptr);
}

}  // namespace
}  // namespace orvan::velmora
