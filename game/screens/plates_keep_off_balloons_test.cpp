// A field plate and a field balloon never cover each other: losses on the
// beds round the first bloom's balloon are marked clear of it, and it stays
// clear of them. Once shown a plate keeps its place: it moves at most once
// a second, a hide and a show elsewhere counting as a move. Played on the
// game screen with the game's own data, in 3-D and 2-D mode.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "game/controls/field_control.h"
#include "game/controls/hint_layer.h"
#include "game/controls/place_balloon.h"
#include "game/controls/steady_place.h"
#include "game/objects/bug_farm_world.h"
#include "game/objects/vegetation.h"
#include "game/objects/vegetation_products.h"
#include "game/screens/front_end_test_support.h"
#include "game/screens/game_screen_fixture.h"
#include "game/world/ridge.h"
#include "tandel/controls/tooltip.h"

namespace orvan::velmora {
namespace {

class PlatesKeepOffBalloonsTest : public GameScreenTest, public ::testing::WithParamInterface<bool> {
 protected:
  HintLayer& layer() const { return dynamic_cast<FarmScreenControls&>(*farm->hud()).field().hint_layer(); }

  // Every shown plate against the balloon, and every plate's moves.
  void check_plates(const std::string& moment) {
    const std::vector<FieldMarks::View> marks = layer().marks();
    const math::Point2<int> origin = layer().absolute_position();
    const tandel::Tooltip* balloon = screen->first_flower_balloon();
    const double now = -static_cast<double>(farm->time_left());
    for (const FieldMarks::View& mark : marks) {
      const Quib::Rect area(mark.area.x + origin.x(), mark.area.y + origin.y(), mark.area.width, mark.area.height);
      const std::string name(mark.text.begin(), mark.text.end());
      if (!mark.hidden) {
        ++shown_plates;
        if (balloon != nullptr && balloon->is_visible() && !area.Intersect(balloon_body(*balloon)).IsEmpty())
          fault("the plate \"" + name + "\" and the first bloom's balloon cover each other at " + moment);
      }
      // A hide, then a show elsewhere within a second, is a second move.
      auto [at, fresh] = seen.try_emplace(std::tuple(mark.bed.x(), mark.bed.y(), name), Seen{area, now, mark.hidden});
      Seen& was = at->second;
      if (fresh) continue;
      if (mark.hidden != was.hidden || (!mark.hidden && area != was.area)) {
        if (!mark.hidden && area != was.area && now - was.since < SteadyPlace::least_stay - 0.01)
          fault("the plate \"" + name + "\" moved twice within a second at " + moment);
        was.since = now;
      }
      if (!mark.hidden) was.area = area;
      was.hidden = mark.hidden;
    }
  }
  void fault(const std::string& what) {
    if (std::find(faults.begin(), faults.end(), what) == faults.end()) {
      faults.push_back(what);
      ADD_FAILURE() << what;
    }
  }

  struct Seen {
    Quib::Rect area;
    double since = 0;
    bool hidden = false;
  };
  std::map<std::tuple<int, int, std::string>, Seen> seen;
  std::vector<std::string> faults;
  int shown_plates = 0;
};

TEST_P(PlatesKeepOffBalloonsTest, LossesRoundTheFirstBloomsBalloonAreMarkedClearOfIt) {
  options.user_files.push_back(testing::acceleration_option(GetParam()));
  GameDriver& driver = start();
  ASSERT_NO_FATAL_FAILURE(empty_farm_after_a_pause(driver));
  // Losses are marked, not taught, here.
  User& user = *GameSession::instance()->user();
  for (const char* hint : {"first_no_water", "first_no_room", "first_vegetation_dead"}) user.add_shown_hint(hint);
  // Young daisies on every bed, none in bloom: the first is promised one.
  for (int i = 0; i < 40; ++i) {
    InventoryItemPtr seed = make_plant_item("daisy_0");
    ASSERT_NE(seed, nullptr);
    game->add_item(seed);
    if (!farm->add_vegetation(seed)) break;
  }
  for (const auto& ridge : farm->ridges())
    if (auto* p = dynamic_cast<Vegetation*>(ridge->vegetation().get()); p != nullptr && p->products() != nullptr) {
      p->products()->clear_products();
      p->set_product_timer(10.0f);
    }
  const tandel::Tooltip* balloon = nullptr;
  for (int i = 0; i < 20 && (balloon == nullptr || !balloon->is_visible()); ++i) {
    ASSERT_TRUE(driver.run_ticks(1));
    balloon = screen->first_flower_balloon();
  }
  ASSERT_TRUE(balloon != nullptr && balloon->is_visible());
  const Ridge* promised = screen->first_flower_plant()->ridge();
  // The other beds, nearest the balloon first: each loses its plant in turn.
  const Quib::Rect body = balloon_body(*balloon);
  const math::Point2<int> origin = layer().absolute_position();
  const auto apart = [&](const Ridge* bed) {
    const int dx = bed->position().x() + origin.x() - (body.x + body.width / 2);
    const int dy = bed->position().y() + origin.y() - (body.y + body.height / 2);
    return dx * dx + dy * dy;
  };
  std::vector<Ridge*> beds;
  for (const auto& ridge : farm->ridges())
    if (ridge && ridge.get() != promised && ridge->vegetation()) beds.push_back(ridge.get());
  std::sort(beds.begin(), beds.end(), [&](const Ridge* a, const Ridge* b) { return apart(a) < apart(b); });
  beds.resize(std::min<std::size_t>(beds.size(), 6));
  ASSERT_GE(beds.size(), 2u);
  for (Ridge* bed : beds) {
    farm->bug_world().attack_plant(*bed, 1000.0f);
    for (int t = 0; t < 4; ++t) {
      ASSERT_TRUE(driver.run_ticks(1));
      check_plates("the loss at " + std::to_string(bed->position().x()) + "," + std::to_string(bed->position().y()));
    }
  }
  // Until the bloom comes and the balloon goes, and the plates with it.
  for (int t = 0; t < static_cast<int>(6.0f / screen->step()); ++t) {
    ASSERT_TRUE(driver.run_ticks(1));
    check_plates("after the losses");
  }
  EXPECT_GT(shown_plates, 0);
}

INSTANTIATE_TEST_SUITE_P(Modes, PlatesKeepOffBalloonsTest, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "ThreeD" : "TwoD"; });

}  // namespace
}  // namespace orvan::velmora
