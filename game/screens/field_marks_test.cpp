// Every way a plant is lost or set back on the field leaves a mark where it
// stood, standing for seconds of the farm's clock and held under a lesson;
// a plant near drying says so on a day after the first. Played on the game
// screen with the game's own data.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "game/controls/field_control.h"
#include "game/controls/hint_layer.h"
#include "game/objects/bug_farm_world.h"
#include "game/objects/vegetation.h"
#include "game/objects/vegetation_products.h"
#include "game/screens/front_end_test_support.h"
#include "game/screens/game_screen_fixture.h"
#include "game/screens/tutorial_screen.h"
#include "game/testing/redraw_check.h"
#include "game/testing/redraw_checked.h"
#include "game/testing/stored_frame.h"
#include "game/world/hint_queue.h"
#include "game/world/ridge.h"

namespace orvan::velmora {
namespace {

class FieldMarksTest : public GameScreenTest {
 protected:
  // The field cleared and `plant` sown on a bed; hints are off until a
  // lesson is asked for.
  void sow(const std::string& plant) {
    game->hint_queue().set_enabled(false);
    for (const std::shared_ptr<Ridge>& ridge : farm->ridges()) ridge->clear_vegetation();
    InventoryItemPtr item = make_plant_item(plant);
    ASSERT_NE(item, nullptr) << plant;
    game->add_item(item);
    ASSERT_TRUE(farm->add_vegetation(item)) << plant;
    for (const std::shared_ptr<Ridge>& ridge : farm->ridges())
      if (ridge->vegetation() == item) bed = ridge.get();
    ASSERT_NE(bed, nullptr);
  }
  Vegetation* plant() const { return dynamic_cast<Vegetation*>(bed->vegetation().get()); }
  std::vector<FieldMarks::View> marks() const {
    auto* controls = dynamic_cast<FarmScreenControls*>(farm->hud());
    return controls != nullptr ? controls->field().hint_layer().marks()
                               : std::vector<FieldMarks::View>{};
  }
  // Ticks of the farm's clock in `seconds`.
  uint64_t ticks_of(float seconds) const {
    return static_cast<uint64_t>(seconds / screen->step() + 0.5f);
  }

  // A lesson over the field, its balloon up: the farm stands still under it.
  void hold_with_lesson(GameDriver& driver) {
    // The same lesson for every case; the plants' own would come with it.
    User& user = *GameSession::instance()->user();
    user.clear_shown_hints();
    user.add_shown_hint("water");
    user.add_shown_hint("first_vegetation_dead");
    game->hint_queue().set_enabled(true);
    ASSERT_TRUE(game->hint_queue().enqueue("farm_location_1", "first_no_room"));
    for (int i = 0; i < 30 && top(driver) != "orvan::velmora::TutorialScreen"; ++i)
      ASSERT_TRUE(driver.run_ticks(1));
    ASSERT_EQ(top(driver), "orvan::velmora::TutorialScreen");
  }
  void close_lesson(GameDriver& driver) {
    auto* lesson = dynamic_cast<TutorialScreen*>(
        GameSession::instance()->app()->farm_screen_system().top_screen());
    ASSERT_NE(lesson, nullptr);
    lesson->request_close();
    game->hint_queue().set_enabled(false);
    for (int i = 0; i < 30 && top(driver) != "orvan::velmora::GameScreen"; ++i)
      ASSERT_TRUE(driver.run_ticks(1));
    ASSERT_EQ(top(driver), "orvan::velmora::GameScreen");
  }

  Ridge* bed = nullptr;
};

struct FieldLossCase {
  const char* kind;
  const char* plant;
  const wchar_t* words;
  std::function<void(Farm&, Ridge&, Vegetation&)> lose;
};

void lose_to_pests(Farm& farm, Ridge& bed, Vegetation&) {
  farm.bug_world().attack_plant(bed, 1000.0f);
}
void lose_to_drought(Farm&, Ridge&, Vegetation& plant) { plant.advance(plant.water_left() + 0.5f); }

const std::vector<FieldLossCase>& field_loss_cases() {
  static const std::vector<FieldLossCase> cases = {
      {"eaten", "daisy_0", L"eaten by pests", lose_to_pests},
      {"bitten", "daisy_2", L"bitten by pests", lose_to_pests},
      {"dried", "daisy_0", L"dried up", lose_to_drought},
      {"wilted", "daisy_2", L"ran dry", lose_to_drought},
      {"robbed", "daisy_3", L"robbed of its flowers",
       [](Farm& farm, Ridge& bed, Vegetation& plant) {
         for (int i = 0; i < 50 && !plant.has_products(); ++i) plant.products()->grow("");
         ASSERT_TRUE(plant.has_products());
         farm.bug_world().take_all_products(bed);
       }},
  };
  return cases;
}

// Each loss: a mark at the bed from the tick it happens, standing through
// three seconds of play, its clock stopped while a lesson holds the farm,
// gone a little after four; what is drawn by areas matches a full drawing
// all along.
TEST_F(FieldMarksTest, EveryLossIsMarkedWhereItStoodForSecondsAndHeldUnderALesson) {
  options = testing::redraw_checked(options);
  GameDriver& driver = start();
  enter_farm(driver);
  GameSession::instance()->user()->add_shown_hint("water");
  for (const FieldLossCase& c : field_loss_cases()) {
    SCOPED_TRACE(c.kind);
    sow(c.plant);
    ASSERT_TRUE(driver.run_ticks(2));
    ASSERT_TRUE(marks().empty());
    Vegetation* victim = plant();
    ASSERT_NE(victim, nullptr);
    c.lose(*farm, *bed, *victim);
    ASSERT_TRUE(driver.run_ticks(1));
    std::vector<FieldMarks::View> now = marks();
    ASSERT_EQ(now.size(), 1u);
    EXPECT_NE(now[0].text.find(c.words), std::wstring::npos);
    EXPECT_EQ(now[0].bed, bed->position()) << "where the plant stood";
    // Beside its bed: it touches the bed's plant or middle.
    EXPECT_LE(now[0].area.x, bed->position().x() + 60);
    EXPECT_GE(now[0].area.x + now[0].area.width, bed->position().x() - 60);
    EXPECT_LE(now[0].area.y, bed->position().y() + 60);
    EXPECT_GE(now[0].area.y + now[0].area.height, bed->position().y() - 80);

    ASSERT_TRUE(driver.run_ticks(ticks_of(1.0f)));
    hold_with_lesson(driver);
    const float left = marks().at(0).seconds_left;
    ASSERT_TRUE(driver.run_ticks(ticks_of(6.0f)));
    ASSERT_EQ(marks().size(), 1u) << "held while the lesson holds the farm";
    EXPECT_EQ(marks()[0].seconds_left, left);
    close_lesson(driver);

    ASSERT_TRUE(driver.run_ticks(ticks_of(2.0f)));
    EXPECT_EQ(marks().size(), 1u) << "still there 3 s of play after the loss";
    ASSERT_TRUE(driver.run_ticks(ticks_of(FieldMarks::loss_seconds - 2.5f)));
    EXPECT_TRUE(marks().empty()) << "gone once its time is up";
  }
  ASSERT_NE(driver.redraw_check(), nullptr);
  EXPECT_GT(driver.redraw_check()->checks(), 0);
}

// The mark's rectangle of the frame against the stored picture: the plate
// is drawn over everything on the field, so what walks about around it
// changes nothing here. The whole frame is stored to look at.
void expect_mark_looks_as_stored(GameDriver& driver, const Quib::Rect& area,
                                 const std::string& name) {
  testing::keep_frame(driver, name);
  const std::string path = std::string(TESTDATA_DIR) + "/field_marks/" + name + ".png";
  const testing::FrameDifference difference =
      testing::compare_with_stored_frame(driver.frame(), path, area);
  ASSERT_TRUE(difference.stored) << path << ": VELMORA_UPDATE_GOLDEN=1 stores it";
  EXPECT_EQ(difference.count, 0) << name << ": the mark differs from the stored frame, first at "
                                 << difference.first_x << "," << difference.first_y;
}

// A plant eaten half a second and two and a half seconds before, and one
// near drying on the third day, in both screen modes.
class FieldMarksLookTest : public FieldMarksTest, public ::testing::WithParamInterface<bool> {};

TEST_P(FieldMarksLookTest, ALossAndAPlantNearDryingOnTheThirdDayAreMarked) {
  const std::string mode = GetParam() ? "3d" : "2d";
  options.data.push_back(testing::acceleration_option(GetParam()));
  GameDriver& driver = start();
  // The third day.
  enter_farm(driver, 0.0f, [this] {
    while (game->day_of_play() < 3) game->finish_day();
  });
  ASSERT_EQ(game->day_of_play(), 3);
  GameSession::instance()->user()->add_shown_hint("water");
  sow("daisy_0");
  driver.move_at(driver.tick() + 1, 790, 590);
  ASSERT_TRUE(driver.run_ticks(2));
  lose_to_pests(*farm, *bed, *plant());
  ASSERT_TRUE(driver.run_ticks(1));
  ASSERT_EQ(marks().size(), 1u);
  const Quib::Rect loss = marks()[0].area;
  ASSERT_TRUE(driver.run_ticks(ticks_of(0.5f) - 1));
  expect_mark_looks_as_stored(driver, loss, "loss_0_5s_" + mode);
  ASSERT_TRUE(driver.run_ticks(ticks_of(2.0f)));
  expect_mark_looks_as_stored(driver, loss, "loss_2_5s_" + mode);
  ASSERT_TRUE(driver.run_ticks(ticks_of(2.0f)));
  ASSERT_TRUE(marks().empty());

  // Near drying: below a quarter of its water, from one tick to the next.
  sow("daisy_2");
  // Its first step gives it its water.
  ASSERT_TRUE(driver.run_ticks(1));
  Vegetation& drying = *plant();
  ASSERT_GT(drying.water_full(), 0.0f);
  drying.advance(drying.water_left() - drying.water_full() * 0.3f);
  ASSERT_TRUE(driver.run_ticks(2));
  EXPECT_TRUE(marks().empty()) << "thirsty, not yet near drying";
  drying.advance(drying.water_full() * 0.1f);
  ASSERT_TRUE(driver.run_ticks(2));
  ASSERT_EQ(marks().size(), 1u);
  EXPECT_TRUE(marks()[0].warning);
  EXPECT_NE(marks()[0].text.find(L"drying up"), std::wstring::npos);
  expect_mark_looks_as_stored(driver, marks()[0].area, "near_drying_day_3_" + mode);
  // Watered, it goes.
  drying.pour(true);
  ASSERT_TRUE(driver.run_ticks(2));
  EXPECT_TRUE(marks().empty());
}

INSTANTIATE_TEST_SUITE_P(Modes, FieldMarksLookTest, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return info.param ? "ThreeD" : "TwoD";
                         });

}  // namespace
}  // namespace orvan::velmora
