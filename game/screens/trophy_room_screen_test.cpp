/*
 * Opens the room in a driven game and checks pictures and tooltips by level, the start and end of
 * the sparkles, an empty room and the way in from the menu. The fixture's tests push a room of
 * their own over the menu, while the last test clicks the menu's button with a profile's medals.
 * Both set the global entry parts before the driver is made and put the defaults back at the end.
 */
#include "game/screens/trophy_room_screen.h"

#include <gtest/gtest.h>

#include "game/app/app.h"
#include "game/app/farm_screen_system.h"
#include "game/app/game_main.h"
#include "game/app/resource_manager.h"
#include "game/economy/medal.h"
#include "game/economy/medal_static_image.h"
#include "game/screens/front_end_test_support.h"
#include "game/screens/main_menu_screen.h"
#include "game/screens/profile_screens_test_support.h"
#include "game/world/user.h"
#include "platform/virtual_keys.h"
#include "tandel/controls/tooltip.h"
#include "tandel/widgets/static_particles.h"
#include "tandel/widgets/string_button.h"

namespace orvan::velmora {
namespace {

using testing::GameDriver;

class TrophyRoomTest : public ::testing::Test {
 protected:
  TrophyRoomTest() {
    entry_parts() = EntryParts();
    entry_parts().make_first_screen = make_front_end_screen;
    fill_missing_medals(medals);
  }
  ~TrophyRoomTest() override { entry_parts() = EntryParts(); }

  testing::DriverOptions options_for(bool three_d) {
    testing::DriverOptions options;
    options.data = testing::project_data_menu_first();
    options.user_files.push_back(testing::acceleration_option(three_d));
    return options;
  }
  // Opens a room over the menu at the next tick; it is shown 12 ticks later.
  void open(GameDriver& game) {
    const uint64_t at = game.tick() + 1;
    game.at(at, [this, &game] {
      room = std::make_unique<TrophyRoomScreen>(game.app(), medals);
      game.app().farm_screen_system().push_modal_screen(*room);
    });
    ASSERT_TRUE(game.run_to_tick(at + 12));
  }
  // Empty when there is no tooltip or it is of another kind, so the check for a non-empty text
  // fails in both cases.
  static std::wstring tooltip_text(const TrophyRoomScreen::MedalData& data) {
    auto tip = std::dynamic_pointer_cast<tandel::TextTooltip>(data.picture->tooltip());
    return tip ? tip->text() : L"";
  }

  MedalList medals;
  // Refers to the driver's app, yet the fixture outlives the driver, which is a local of the test:
  // each test resets the room before its driver goes.
  std::unique_ptr<TrophyRoomScreen> room;
};

TEST_F(TrophyRoomTest, EachMedalShowsThePictureAndTooltipOfItsLevel) {
  ASSERT_GE(medals.size(), 2u);
  // Two steps up give this medal a key ending in "_2" while the first keeps its starting level, so
  // their tooltips can be compared below.
  medals[1]->level_up();
  medals[1]->level_up();
  GameDriver game(options_for(true));
  open(game);
  ASSERT_EQ(room->medals().size(), medals.size());
  for (const auto& data : room->medals()) {
    const std::string key = data->medal->name() + "_" + std::to_string(data->medal->level());
    SCOPED_TRACE(key);
    EXPECT_EQ(data->picture->image(),
              ResourceManager::instance().get_image("common", "data/trophy_room/sized/" + key));
    EXPECT_NE(data->picture->image(), nullptr);
    EXPECT_NE(data->picture->hover_image(), nullptr);
    EXPECT_EQ(tooltip_text(*data).find(L"root/"), std::wstring::npos);
    EXPECT_FALSE(tooltip_text(*data).empty());
  }
  EXPECT_EQ(room->medals()[1]->medal->level(), 2);
  EXPECT_NE(tooltip_text(*room->medals()[1]), tooltip_text(*room->medals()[0]));
  testing::keep_frame(game, "trophy_room");
  // An absolute tick, so it has to lie after the one where open() stopped. Once Enter has popped
  // the room, the menu is alone in the stack.
  game.key_at(16, platform::vk::Return);
  ASSERT_TRUE(game.run_to_tick(18));
  EXPECT_EQ(game.stack().size(), 1u);
  room.reset();
}

TEST_F(TrophyRoomTest, NewMedalsSparkleOnlyIn3DForFiveSecondsAndOnlyOnce) {
  for (bool three_d : {true, false}) {
    // A fresh list for each mode, with its flags cleared, leaves the first medal as the one that
    // is new once it levels up.
    medals.clear();
    fill_missing_medals(medals);
    for (const auto& medal : medals) medal->set_new(false);
    medals[0]->level_up();
    ASSERT_TRUE(medals[0]->is_new());
    GameDriver game(options_for(three_d));
    open(game);
    EXPECT_FALSE(medals[0]->is_new()) << three_d;
    // Refers into the room's own particles, so it must not be used after room.reset().
    const auto& sparkles = room->medals()[0]->particles->manager();
    EXPECT_EQ(sparkles.emitter_count() > 0, three_d);
    EXPECT_EQ(room->medals()[0]->particles->parent() != nullptr, three_d);
    // This medal is not new: its particles stay without a parent even in 3-D mode, where they do
    // have an emitter.
    EXPECT_EQ(room->medals()[1]->particles->parent(), nullptr);
    // 5 seconds of 33 ms steps.
    ASSERT_TRUE(game.run_ticks(152));
    // 152 steps of 0.033 s make 5.016 s. The exact comparison holds because update() sets the
    // timer to 0 when it runs out, in both modes.
    EXPECT_EQ(room->particle_timer(), 0.0f);
    EXPECT_EQ(sparkles.emitter_count(), 0);
    game.key_at(game.tick() + 1, platform::vk::Escape);
    ASSERT_TRUE(game.run_ticks(3));
    room.reset();
    // A second opening: nothing new any more.
    open(game);
    EXPECT_EQ(room->medals()[0]->particles->parent(), nullptr);
    room.reset();
  }
}

TEST_F(TrophyRoomTest, AnEmptyListShowsTheBackgroundAndTheBackButton) {
  medals.clear();
  GameDriver game(options_for(false));
  open(game);
  EXPECT_TRUE(room->medals().empty());
  EXPECT_EQ(room->back().text(), L"Back");
  room.reset();
}

}  // namespace
}  // namespace orvan::velmora

namespace orvan::velmora {
namespace {

TEST(TrophyRoomProfileTest, TheMenuShowsThePlayingProfilesMedals) {
  testing::use_session_entry();
  testing::DriverOptions options = testing::with_profiles(
      [] {
        testing::DriverOptions o;
        o.data = testing::project_data_menu_first();
        return o;
      }(),
      {"Anna"});
  {
    testing::GameDriver game(options);
    ASSERT_TRUE(game.run_to_tick(20));
    ASSERT_TRUE(testing::session().has_user());
    User& anna = *testing::session().user();
    anna.fill_missing_medals();
    ASSERT_FALSE(anna.medals().empty());
    const std::shared_ptr<Medal> earned = anna.medals().front();
    testing::click_centre(game, 21, testing::menu().trophy_room());
    ASSERT_TRUE(game.run_to_tick(30));
    auto* room = dynamic_cast<TrophyRoomScreen*>(testing::menu().trophy_room_screen());
    ASSERT_NE(room, nullptr);
    bool shown = false;
    // Compares pointers, not names: the room has to hold the profile's own medal, since a flag
    // cleared on a copy would not reach the profile.
    for (const auto& data : room->medals()) shown = shown || data->medal == earned;
    EXPECT_TRUE(shown);
    game.finish();
  }
  // There is no fixture to do this here. It follows the block so that the driver is gone before
  // the entry parts change.
  entry_parts() = EntryParts();
}

}  // namespace
}  // namespace orvan::velmora
