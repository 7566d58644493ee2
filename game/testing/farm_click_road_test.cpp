// The farm answers the click a player makes, on the first day of a new game
// played by the scripted player on the game's own data in 3-D and 2-D mode:
// a thirsty plant clicked on its picture (its sign, stem or bloom, well away
// from its bed's middle) is watered and the pointer shows the pour there; a
// ripe bloom is picked first; a click at the bed's middle still waters. A
// first day left to the snails tells each plant they take where it stood.
// With VELMORA_FRAME_DIR set, the frames of each step land there.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "game/app/app.h"
#include "game/app/farm_screen_system.h"
#include "game/controls/field_control.h"
#include "game/controls/hint_layer.h"
#include "game/objects/bug.h"
#include "game/objects/product.h"
#include "game/objects/vegetation.h"
#include "game/objects/water.h"
#include "game/screens/front_end_test_support.h"
#include "game/screens/game_screen.h"
#include "game/screens/tutorial_screen.h"
#include "game/testing/first_days_fixture.h"
#include "game/testing/game_driver.h"
#include "game/testing/scripted_player.h"
#include "game/world/cursor_manager.h"
#include "game/world/farm.h"
#include "game/world/game.h"
#include "game/world/game_event_hub.h"
#include "game/world/game_session.h"
#include "game/world/game_utilities.h"
#include "game/world/product_on_vegetation.h"
#include "game/world/ridge.h"
#include "game/world/user.h"
#include "tandel/skin/skin.h"

namespace orvan::velmora::testing {
namespace {

std::shared_ptr<Game> click_road_game() {
  GameSession* session = GameSession::instance();
  return session != nullptr ? session->game() : nullptr;
}

int water_in_barrel(Game& game) {
  const Water water;
  return game.inventory_for(water).count_of(water);
}

std::vector<Vegetation*> plants_of(Farm& farm) {
  std::vector<Vegetation*> plants;
  for (const std::shared_ptr<Ridge>& ridge : farm.ridges())
    if (auto* plant = dynamic_cast<Vegetation*>(ridge->vegetation().get())) plants.push_back(plant);
  return plants;
}

// The first point, row by row, whose whole neighbourhood (the hand lands a
// few pixels off) satisfies `on`; x = -1 for none.
math::Point2<int> steady_point(const std::function<bool(const math::Point2<int>&)>& on) {
  constexpr int reach = 4;
  for (int y = reach; y < 600 - reach; ++y)
    for (int x = reach; x < 800 - reach; ++x) {
      bool all = true;
      for (int dy = -reach; dy <= reach && all; dy += reach)
        for (int dx = -reach; dx <= reach && all; dx += reach) all = on({x + dx, y + dy});
      if (all) return {x, y};
    }
  return {-1, -1};
}

class FarmClickRoadTest : public FirstDaysFixture {
 protected:
  std::string shot(const std::string& step) const {
    return std::string("farm_click_") + (GetParam() ? "3d_" : "2d_") + step;
  }
};

// The plants on the first day, once the watering lesson is done: the
// player waits for thirst and clicks where a person would.
TEST_P(FarmClickRoadTest, AThirstyPlantClickedWhereItIsDrawnIsWatered) {
  GameDriver driver(road_options());
  ASSERT_EQ(driver.app().Is3DMode(), GetParam());
  ScriptedPlayer player(driver);
  const auto where = [&] { return player.top_type() + " after " + player.last_action(); };
  CursorManager* cursors = driver.app().cursor_manager().kinds();
  ASSERT_NE(cursors, nullptr);
  const auto cursor_at = [&](const math::Point2<int>& p) {
    driver.move_at(driver.tick() + 1, p.x(), p.y());
    EXPECT_TRUE(player.wait(2));
    return cursors->cursor_kind();
  };
  enum class Step { picture, bloom, middle, done };
  Step step = Step::picture;
  for (int i = 0; i < 12000 && step != Step::done; ++i) {
    auto* day = player.top_as<GameScreen>();
    const std::shared_ptr<User> user = GameSession::instance() ? GameSession::instance()->user() : nullptr;
    // A lesson shown in this step is pushed in the next: the field is not
    // the player's until it has come and gone.
    const bool settled = driver.app().farm_screen_system().no_queued_commands();
    if (day == nullptr || user == nullptr || !user->has_shown_hint("water") || day->day_over() || !settled) {
      ASSERT_TRUE(player.act()) << where();
      continue;
    }
    std::shared_ptr<Game> game = click_road_game();
    ASSERT_NE(game, nullptr);
    Farm& farm = day->farm();
    Vegetation* plant = nullptr;
    for (Vegetation* each : plants_of(farm))
      if (plant == nullptr && each->is_thirsty() && each->ridge() != nullptr) plant = each;
    if (plant == nullptr || water_in_barrel(*game) == 0) {
      // Meanwhile the creatures are driven off, so the plants stand.
      const std::shared_ptr<Bug> bug = farm.bugs().empty() ? nullptr : farm.bugs().front();
      if (bug != nullptr && !bug->is_dead() && !bug->is_gone() && !bug->is_leaving()) {
        player.click_point(static_cast<int>(bug->position().x()), static_cast<int>(bug->position().y()), 2);
      } else {
        ASSERT_TRUE(player.wait(1)) << where();
      }
      continue;
    }
    const std::vector<Vegetation*> plants = plants_of(farm);
    const math::Point2<int> middle = plant->ridge()->position();
    const int water_before = water_in_barrel(*game);
    if (step == Step::picture) {
      // The sign or the stem, beyond the old reach from the bed's middle,
      // where no other plant is drawn and no bloom stands.
      const math::Point2<int> on_picture = steady_point([&](const math::Point2<int>& p) {
        if (pixel_distance(p, middle) <= Vegetation::pour_radius + 5) return false;
        if (!picture_covers(plant->image(), plant->position(), p)) return false;
        for (Vegetation* other : plants) {
          if (other->products() != nullptr && other->products()->hit_test(p, other->position()) != 0)
            return false;
          if (other != plant && other->is_drawn_at(p)) return false;
        }
        return true;
      });
      ASSERT_GE(on_picture.x(), 0) << plant->name();
      EXPECT_EQ(cursor_at(on_picture), cursor_pour) << "the pour shows on the plant's picture";
      keep_frame(driver, shot("1_thirsty"));
      player.click_point(on_picture.x(), on_picture.y(), 3);
      EXPECT_FALSE(plant->is_thirsty()) << "a click on " << plant->name() << "'s picture at "
                                        << on_picture.x() << "," << on_picture.y();
      EXPECT_EQ(water_in_barrel(*game), water_before - 1);
      keep_frame(driver, shot("2_watered_by_picture"));
      step = Step::bloom;
    } else if (step == Step::bloom) {
      // A ripe bloom on a thirsty plant is picked, not watered.
      auto* blooms = dynamic_cast<ProductOnVegetation*>(plant->products());
      ASSERT_NE(blooms, nullptr);
      if (!blooms->has_products()) blooms->grow(std::string());
      ASSERT_TRUE(player.wait(10));
      if (!plant->is_thirsty()) continue;
      std::shared_ptr<Product> bloom;
      math::Point2<int> at;
      for (size_t n = 0; n < blooms->slots().size() && n < blooms->nodes().size(); ++n)
        if (blooms->slots()[n]) {
          bloom = blooms->slots()[n];
          at = plant->position() + blooms->nodes()[n]->offset;
        }
      ASSERT_NE(bloom, nullptr) << plant->name();
      EXPECT_EQ(cursor_at(at), cursor_gather_product) << "the pick shows on a ripe bloom";
      const size_t before = blooms->products().size();
      player.click_point(at.x(), at.y(), 3);
      EXPECT_EQ(blooms->products().size(), before - 1) << "the bloom was picked";
      EXPECT_TRUE(plant->is_thirsty()) << "and the plant not watered";
      EXPECT_EQ(water_in_barrel(*game), water_before);
      keep_frame(driver, shot("3_picked_first"));
      step = Step::middle;
    } else {
      // The middle of the bed waters as it always did.
      EXPECT_EQ(cursor_at(middle), cursor_pour);
      player.click_point(middle.x(), middle.y(), 3);
      EXPECT_FALSE(plant->is_thirsty()) << "a click at the bed's middle";
      EXPECT_EQ(water_in_barrel(*game), water_before - 1);
      keep_frame(driver, shot("4_watered_at_middle"));
      step = Step::done;
    }
  }
  EXPECT_EQ(step, Step::done) << where();
}

// Every plant the snails take, heard as the game tells it, and looked for
// on the field after: a word at the plant's bed, naming it as it stood.
struct EatenWatch : GameEventsListener {
  struct Loss {
    std::wstring kind;
    math::Point2<int> bed;
  };
  explicit EatenWatch(HintLayer& layer) : layer(&layer) {}
  // At the bed, though the field keeps the mark inside it.
  static bool near_bed(const FieldMarks::View& mark, const math::Point2<int>& bed) {
    return std::abs(mark.area.x + mark.area.width / 2 - bed.x()) <= mark.area.width / 2 + 20 &&
           std::abs(mark.area.y - bed.y()) < 80;
  }
  void on_vegetation_killed(Vegetation* plant) override {
    if (plant == nullptr || !plant->is_dead() || plant->ridge() == nullptr) return;
    ++eaten;
    pending.push_back({tandel::Skin::instance()->text(
                           "root/item_names/@" + plant->name().substr(0, plant->name().rfind('_'))),
                       plant->ridge()->position()});
  }
  // The losses whose mark the field shows now.
  void look() {
    for (auto it = pending.begin(); it != pending.end();) {
      bool shown = false;
      for (const FieldMarks::View& text : layer->marks())
        shown = shown || (text.text.find(L"eaten by pests") != std::wstring::npos && text.text.find(it->kind) == 0 &&
                          text.text.find(L"seeds") == std::wstring::npos && near_bed(text, it->bed));
      if (!shown) {
        ++it;
        continue;
      }
      ++told;
      it = pending.erase(it);
    }
  }
  HintLayer* layer;
  int eaten = 0;
  int told = 0;
  std::vector<Loss> pending;
};

// Day 1 with every bed the player can pay for sown: the player waters and
// reads its lessons but leaves the snails alone. Every plant they take is
// told at its bed; every plant gone from its bed was told.
TEST_P(FarmClickRoadTest, EveryPlantTheSnailsTakeIsTold) {
  GameDriver driver(road_options());
  ASSERT_EQ(driver.app().Is3DMode(), GetParam());
  ScriptedPlayer player(driver);
  const auto where = [&] { return player.top_type() + " after " + player.last_action(); };
  ASSERT_TRUE(player.play_until([&] { return player.top_type() == "GameScreen"; }, 400)) << where();
  auto* day = player.top_as<GameScreen>();
  Farm& farm = day->farm();
  auto* field = find_control<FieldControl>(day->control());
  ASSERT_NE(field, nullptr);
  std::shared_ptr<Game> game = click_road_game();
  EatenWatch watch(field->hint_layer());
  game->events().add_listener(&watch);
  int gone = 0, framed = 0;
  size_t most_bugs = 0;
  std::map<Ridge*, bool> standing;
  for (const std::shared_ptr<Ridge>& ridge : farm.ridges()) standing[ridge.get()] = ridge->vegetation() != nullptr;
  for (int i = 0; i < 20000 && !day->day_over(); ++i) {
    const int told_before = watch.told;
    if (player.top() != day) {
      ASSERT_TRUE(player.act()) << where();
    } else {
      // Waters what is thirsty, at its bed's middle; never hits a creature.
      bool watered = false;
      for (Vegetation* plant : plants_of(farm))
        if (!watered && plant->is_thirsty() && plant->ridge() != nullptr && water_in_barrel(*game) > 0) {
          const math::Point2<int> bed = plant->ridge()->position();
          player.click_point(bed.x(), bed.y(), 3);
          watered = true;
        }
      if (!watered) {
        ASSERT_TRUE(player.wait(2)) << where();
      }
    }
    watch.look();
    if (watch.told > told_before && framed < 2) {
      // The next frames draw the word.
      ASSERT_TRUE(player.wait(10)) << where();
      keep_frame(driver, shot(std::string("5_eaten_") + std::to_string(++framed)));
    }
    most_bugs = std::max(most_bugs, farm.bugs().size());
    for (const std::shared_ptr<Ridge>& ridge : farm.ridges()) {
      const bool now = ridge->vegetation() != nullptr;
      if (standing[ridge.get()] && !now) ++gone;
      standing[ridge.get()] = now;
    }
  }
  game->events().remove_listener(&watch);
  EXPECT_GE(watch.eaten, 1) << "the snails took a plant; " << most_bugs << " creatures at most, "
                            << plants_of(farm).size() << " plants left, " << farm.day_length() << " s day";
  EXPECT_EQ(watch.told, watch.eaten) << "each plant taken was told at its bed";
  EXPECT_EQ(gone, watch.eaten) << "each plant gone from its bed was one the snails took";
}

INSTANTIATE_TEST_SUITE_P(Modes, FarmClickRoadTest, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return std::string(info.param ? "ThreeD" : "TwoD");
                         });

}  // namespace
}  // namespace orvan::velmora::testing
