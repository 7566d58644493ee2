// The first three farm days of a new player, in 3-D and 2-D mode: the
// scripted player's game with a new player's hand (about a second and a
// half to notice a thing, two presses a second at most, creatures left
// alone until the lesson on them has shown) keeps three plants in four on
// each day, whether it buys water when the shop warns the barrel is short
// or never buys any. Farm days run at twelve farm steps a tick, as the
// campaigns do; the hand keeps its pace on the farm's own clock. The
// figures of each day are printed for content/README.md.
#include <gtest/gtest.h>

#include <iostream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>

#include "game/objects/vegetation.h"
#include "game/screens/game_screen.h"
#include "game/testing/first_days_fixture.h"
#include "game/testing/scripted_player.h"
#include "game/world/farm.h"
#include "game/world/game.h"
#include "game/world/game_event_hub.h"
#include "game/world/game_session.h"
#include "game/world/ridge.h"

namespace orvan::velmora::testing {
namespace {

std::shared_ptr<Game> new_player_game() {
  GameSession* session = GameSession::instance();
  return session != nullptr ? session->game() : nullptr;
}

// Each farm day's plants: those on the beds as it began, those lost in it
// (eaten to nothing or dried out) and those set back a stage (bitten down
// or wilted).
struct DayPlants {
  int standing = 0;
  int lost = 0;
  int eaten = 0;
  int bitten = 0;
  int wilted = 0;
};

class PlantLosses : public GameEventsListener {
 public:
  explicit PlantLosses(std::shared_ptr<Game> game) : game_(std::move(game)) { game_->events().add_listener(this); }
  ~PlantLosses() override { game_->events().remove_listener(this); }
  PlantLosses(const PlantLosses&) = delete;
  PlantLosses& operator=(const PlantLosses&) = delete;

  void on_vegetation_killed(Vegetation* plant) override {
    DayPlants& plants = days_[game_->day()];
    if (plant->is_dead()) {
      ++plants.lost;
      ++plants.eaten;
    } else {
      ++plants.bitten;
    }
  }
  void on_vegetation_died(Vegetation*) override { ++days_[game_->day()].lost; }
  void on_vegetation_wilted(Vegetation*) override { ++days_[game_->day()].wilted; }

  // A farm day on top that was not counted yet: its plants as it begins. A
  // day is told by its number, not by its screen: the next day's screen may
  // be made where the last one's was.
  void note(const ScriptedPlayer& player) {
    auto* screen = player.top_as<GameScreen>();
    if (screen == nullptr || !counted_.insert(game_->day()).second) return;
    int standing = 0;
    for (const std::shared_ptr<Ridge>& ridge : screen->farm().ridges())
      if (ridge->vegetation() != nullptr) ++standing;
    days_[game_->day()].standing = standing;
  }

  const std::map<int, DayPlants>& days() const { return days_; }

  std::string report() const {
    std::ostringstream out;
    for (const auto& [day, plants] : days_)
      out << " day " << day << ": " << plants.lost << " of " << plants.standing << " lost (" << plants.eaten
          << " eaten), set back " << plants.bitten << " bitten, " << plants.wilted << " wilted;";
    return out.str();
  }

 private:
  std::shared_ptr<Game> game_;
  std::set<int> counted_;
  std::map<int, DayPlants> days_;
};

class NewPlayerDaysTest : public FirstDaysFixture {
 protected:
  void keeps_three_plants_in_four(bool buys_water);
};

void NewPlayerDaysTest::keeps_three_plants_in_four(bool buys_water) {
  GameDriver driver(road_options());
  ASSERT_EQ(driver.app().Is3DMode(), GetParam());
  PlayerGoals goals = PlayerGoals::fast_campaign();
  goals.hand = HandPace::new_player();
  goals.pests_after_lesson = true;
  goals.buys_water = buys_water;
  ScriptedPlayer player(driver, goals);
  const auto where = [&] { return player.top_type() + " after " + player.last_action(); };
  ASSERT_TRUE(player.play_until([&] { return new_player_game() != nullptr; }, 300)) << where();
  PlantLosses losses(new_player_game());
  constexpr int days = 3;
  ASSERT_TRUE(player.play_until(
      [&] {
        losses.note(player);
        return player.deeds().days_ended >= days;
      },
      40000))
      << where() << ";" << losses.report();
  std::cout << "a new player's first days, water " << (buys_water ? "bought" : "not bought") << ":"
            << losses.report() << "\n";
  ASSERT_EQ(losses.days().size(), static_cast<size_t>(days)) << losses.report();
  for (const auto& [day, plants] : losses.days()) {
    EXPECT_GT(plants.standing, 0) << "day " << day;
    EXPECT_LE(plants.lost * 4, plants.standing) << "day " << day << ":" << losses.report();
  }
  EXPECT_GE(player.deeds().shortest_gap_ms, HandPace::new_player().press_gap_ms);
}

TEST_P(NewPlayerDaysTest, ANewPlayersHandKeepsThreePlantsInFourADayBuyingWaterWhenTheShopWarns) {
  keeps_three_plants_in_four(true);
}

// The barrel is empty after the first day: a player who lets the shop's
// warning pass still has water for the second day's plants.
TEST_P(NewPlayerDaysTest, ANewPlayersHandKeepsThreePlantsInFourADayNeverBuyingWater) {
  keeps_three_plants_in_four(false);
}

INSTANTIATE_TEST_SUITE_P(Modes, NewPlayerDaysTest, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return std::string(info.param ? "ThreeD" : "TwoD");
                         });

}  // namespace
}  // namespace orvan::velmora::testing
