/*
 * Checks the quest snapshot in three ways: a store and restore in one world, the reading of
 * records written in older formats, and a trip through the quest manager's saved bytes into a
 * second world. The first test drives the game mostly through named quest actions and compares the
 * farm by a one-line summary. The record test builds its bytes by hand, field by field, so their
 * order has to follow what StoredState::read expects.
 */
#include "game/economy/stored_state.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "game/economy/quest_world_test_support.h"
#include "libs/io/istream.h"
#include "libs/io/ostream.h"
#include "libs/io/stream_primitives.h"

namespace orvan::velmora {
namespace {

using quest_test::QuestWorld;

// Puts the farm's stored values into one string, so that a single comparison covers them and a
// failure prints them side by side. The farm must have a bug arriver, as its key is read without a
// check.
std::string farm_summary(QuestWorld& w) {
  Farm& farm = *w.farm;
  return std::to_string(farm.water_storage().installed_count()) + "/" +
         std::to_string(farm.water_storage().max_levels()) + " " +
         std::to_string(farm.product_storage().installed_count()) + "/" +
         std::to_string(farm.product_storage().max_levels()) + " well " +
         std::to_string(w.count("well_1")) + " switches " +
         std::to_string(farm.is_buy_well_enabled()) + std::to_string(farm.is_buy_water_enabled()) +
         std::to_string(farm.is_manual_work_enabled()) + " ridges " +
         std::to_string(farm.installed_ridge_count()) + "/" + std::to_string(farm.ridge_total()) +
         " key " + farm.bug_arriver()->key() + " level " + std::to_string(farm.well_level());
}

TEST(StoredStateTest, RestorePutsBackWhatStoreTookThenFallsBack) {
  QuestWorld w;
  w.game->set_money(250);
  w.run("set_barrels", {{"count", "2"}});
  w.run("set_max_boxes", {{"count", "2"}});
  w.run("set_boxes", {{"count", "2"}});
  w.run("add_well");
  w.run("enable_manual_work", {{"enable", "false"}});
  w.run("set_pests_key", {{"key", "spring"}});
  w.run("add_weapon", {{"name", "iron_sword"}});
  w.run("enable_farm", {{"name", "location_2"}});
  w.farm->set_well_level(1);
  const std::string stored = farm_summary(w);
  // Barrels are 2 with the limit still at the largest 32-bit value, as no set_max_barrels has run.
  // The switches 110 are buy well on, buy water on and manual work off.
  EXPECT_EQ(stored, "2/2147483647 2/2 well 1 switches 110 ridges 3/5 key spring level 1");

  w.run("store_state");
  EXPECT_TRUE(w.manager().stored_state().stored);
  w.game->set_money(3);
  w.run("set_barrels", {{"count", "3"}});
  w.run("set_max_barrels", {{"count", "3"}});
  w.run("set_boxes", {{"count", "0"}});
  w.run("enable_buy_well", {{"enable", "false"}});
  w.run("enable_manual_work", {{"enable", "true"}});
  w.run("enable_buy_water", {{"enable", "false"}});
  w.run("set_ridges", {{"installed", "1"}, {"not_installed", "1"}});
  w.run("set_pests_key", {{"key", "winter"}});
  w.run("enable_helper");
  w.run("add_weapon", {{"name", "simple_sword"}});
  w.farm->set_well_level(0);
  // Guards the test itself: were the summary unchanged here, the equality after the restore would
  // prove nothing.
  ASSERT_NE(farm_summary(w), stored);

  w.run("restore_state");
  EXPECT_EQ(farm_summary(w), stored);
  EXPECT_EQ(w.game->money(), 250);
  // The helper was enabled after the store, so the restore has to take it away again.
  EXPECT_EQ(w.game->helper(), nullptr);
  EXPECT_EQ(w.game->weapon_name(), "iron_sword");
  EXPECT_TRUE(w.game->is_farm_enabled("location_2"));
  EXPECT_FALSE(w.game->is_town_enabled("location_3")) << "only stored locations open";
  EXPECT_FALSE(w.manager().stored_state().stored);

  // A second restore has nothing left: the fallback.
  w.run("set_pests_key", {{"key", "winter"}});
  w.run("restore_state");
  EXPECT_EQ(w.farm->water_storage().max_levels(), 3);
  EXPECT_EQ(w.farm->product_storage().max_levels(), 3);
  for (int i = 1; i <= 5; ++i) {
    EXPECT_TRUE(w.game->is_farm_enabled("location_" + std::to_string(i)));
    EXPECT_TRUE(w.game->is_town_enabled("location_" + std::to_string(i)));
  }
  EXPECT_NE(w.game->helper(), nullptr);
  EXPECT_TRUE(w.farm->is_buy_well_enabled());
  // The key was winter just before, so an empty one shows that the fallback cleared it.
  EXPECT_EQ(w.farm->bug_arriver()->key(), "");
}

// A record as a version-0 or version-1 writer left it.
std::string record(int version) {
  std::stringbuf bytes;
  io::OStream out(&bytes);
  out << std::int32_t{version} << true << std::int32_t{2} << std::int32_t{3} << std::int32_t{1}
      << std::int32_t{2} << true << false;
  // Only version 1 has these two switches, buy water off and manual work on. The fields around
  // them are the same in both versions.
  if (version >= 1) out << false << true;
  out << std::int32_t{77} << std::int32_t{4} << std::int32_t{6} << std::string("spring");
  out << std::int32_t{-2} << std::int32_t{1} << std::string("spare");
  out << true;
  for (int i = 0; i < 15; ++i) out << (i % 2 == 0);
  // The 9 comes before the five kind counts 1 to 5 and the 2 after them. The test expects
  // kind_count[4] to be 5 and the well level to be 2, so the 9 must not end up as the level.
  out << std::int32_t{9} << std::int32_t{1} << std::int32_t{2} << std::int32_t{3}
      << std::int32_t{4} << std::int32_t{5} << std::int32_t{2} << std::string("iron_sword");
  return bytes.str();
}

TEST(StoredStateTest, RecordsOfVersionsZeroAndOneRead) {
  for (int version : {0, 1}) {
    std::stringbuf bytes(record(version));
    io::IStream in(&bytes);
    QuestManager::StoredState state;
    // Set to true before the read so that the versions differ: version 0 has no such field and
    // leaves it true, version 1 brings false.
    state.buy_water_enabled = true;
    state.read(in);
    EXPECT_FALSE(in.fail()) << version;
    EXPECT_TRUE(state.stored);
    EXPECT_EQ(state.max_barrels, 3);
    EXPECT_EQ(state.max_boxes, 2);
    EXPECT_TRUE(state.has_well);
    EXPECT_EQ(state.buy_water_enabled, version == 0) << "version 0 keeps the switch";
    EXPECT_EQ(state.money, 77);
    EXPECT_EQ(state.all_ridges, 6);
    EXPECT_EQ(state.pests_key, "spring");
    EXPECT_EQ(state.extra_names, std::vector<std::string>{"spare"});
    EXPECT_TRUE(state.helper);
    EXPECT_EQ(state.kind_count[4], 5);
    EXPECT_EQ(state.well_level, 2) << "the second level holds";
    EXPECT_EQ(state.weapon_name, "iron_sword");
  }
}

// The snapshot goes through the manager's own write and read, so this also covers its place within
// the manager's record. The restore then runs in the second world, whose money was never set to 40
// directly.
TEST(StoredStateTest, AStoredStateOutlivesASavedGame) {
  QuestWorld w;
  w.game->set_money(40);
  w.run("store_state");
  // One buffer serves both streams: the manager writes into it, and the input stream below reads
  // the same bytes from the start.
  std::stringbuf bytes;
  io::OStream out(&bytes);
  w.manager().write(out);

  QuestWorld loaded;
  io::IStream in(&bytes);
  loaded.manager().read(in);
  EXPECT_EQ(loaded.manager().stored_state(), w.manager().stored_state());
  loaded.run("restore_state");
  EXPECT_EQ(loaded.game->money(), 40);
}

}  // namespace
}  // namespace orvan::velmora
