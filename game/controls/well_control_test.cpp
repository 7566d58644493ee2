/*
 * Checks the well against a real game and farm: filling, giving, waiting and saving. The fixture
 * starts the game driver, then makes a Game with its first location and takes the farm from it.
 * set_room() prepares the water storage so that a test can choose whether the well's content or
 * the free room limits a use.
 */
#include "game/controls/well_control.h"

#include <gtest/gtest.h>

#include <cstring>

#include "game/controls/farm_screen_controls.h"
#include "game/controls/hud_test_support.h"
#include "game/objects/water.h"
#include "game/world/change_capacity_object.h"
#include "game/world/farm.h"
#include "game/world/game.h"
#include "libs/io/istream.h"
#include "libs/io/ostream.h"
#include "libs/io/stream_primitives.h"
#include "game/world/record_file.h"

namespace orvan::velmora {
namespace {

class WellControlTest : public ::testing::Test {
 protected:
  WellControlTest() {
    entry_parts() = EntryParts();
    options.data = testing::project_data_menu_first();
    driver = std::make_unique<testing::GameDriver>(options);
    EXPECT_TRUE(driver->run_to_tick(1));
    game = std::make_unique<Game>("adventure");
    game->set_location("location_1");
    farm = game->current_farm();
  }
  ~WellControlTest() override {
    // Taken down in the reverse of the order in which they were made, the farm before its game and
    // the game before the driver.
    farm.reset();
    game.reset();
    driver.reset();
    entry_parts() = EntryParts();
  }

  int water() {
    const Water w;
    return game->inventory_for(w).count_of(w);
  }
  // Leaves exactly `room` free units in the farm's water storage.
  void set_room(int room) {
    const Water w;
    while (water() > 0) (void)game->take_items(w, 1);
    const int wanted = farm->water_capacity() - room;
    for (int i = 0; i < wanted; ++i) game->add_item(std::make_shared<Water>());
    ASSERT_EQ(water(), wanted);
  }

  testing::ScopedSoundRecorder sounds;
  testing::DriverOptions options;
  std::unique_ptr<testing::GameDriver> driver;
  std::unique_ptr<Game> game;
  std::shared_ptr<Farm> farm;
};

TEST_F(WellControlTest, AWellTheFarmInstallsIsMadeByTheControlsLayer) {
  // The host is shared by all farms, so the one found here is put back at the end for the tests
  // that follow.
  const FarmHost saved = Farm::host();
  install_farm_screen_controls();
  ASSERT_FALSE(farm->has_well());
  const int level = farm->well_level();
  farm->add_well_control("pail_1", 2, 10, 5, 40);
  EXPECT_TRUE(farm->has_well());
  EXPECT_EQ(farm->well_level(), level + 1);
  Farm::set_host(saved);
}

TEST_F(WellControlTest, AFullWellGivesItsCapacityOrTheRoomLeftThenWaitsItsDelay) {
  struct Case {
    int room;
    int given;
  };
  // The first case expects the full 5 units, which needs a storage with room for at least that
  // many.
  ASSERT_GE(farm->water_capacity(), 5);
  int uses = 0;
  // In the first case the well's capacity of 5 sets the limit, in the second the room of 2. Either
  // way the pail must end empty, with the whole delay ahead.
  for (const Case c : {Case{farm->water_capacity(), 5}, Case{2, 2}}) {
    WellControl well(*farm, "pail_1", 10, 10, 5, 28);
    well.refill();
    set_room(c.room);
    const int before = water();
    const int given = well.use();
    EXPECT_EQ(given, c.given);
    EXPECT_EQ(water(), before + given);
    EXPECT_EQ(well.available_units(), 0);
    EXPECT_EQ(well.delay_left(), 10.0f);
    // The delay runs before any filling.
    well.update(4.0f);
    // 4 of the 10 seconds of delay have passed, so no filling has begun.
    EXPECT_EQ(well.filled(), 0.0f);
    EXPECT_EQ(sounds.manager.count("data\\sounds\\well_use"), ++uses);
  }
}

TEST_F(WellControlTest, UnitsAreTheFilledShareRoundedAndAFullStorageTakesNothing) {
  WellControl well(*farm, "pail_1", 10, 10, 5, 28);
  EXPECT_EQ(well.available_units(), 0);
  well.update(5.0f);  // half full: int(2.5 + 0.5)
  EXPECT_EQ(well.available_units(), 3);
  EXPECT_FLOAT_EQ(well.indicator()->progress(), 0.5f);
  // Far more time than is needed: the filled seconds stop at the fill time of 10.
  well.update(100.0f);
  EXPECT_EQ(well.filled(), 10.0f);
  set_room(0);
  EXPECT_EQ(well.use(), 0);
  EXPECT_EQ(well.filled(), 10.0f) << "a full storage leaves the well full";
  WellControl dry(*farm, "pail_1", 10, 10, 0, 28);
  dry.refill();
  set_room(3);
  EXPECT_EQ(dry.use(), 0) << "a well of capacity 0 never gives water";
}

TEST_F(WellControlTest, ASaveMidDelayKeepsBothTimesBitExact) {
  WellControl well(*farm, "pail_2", 8, 8, 10, 28);
  well.refill();
  set_room(3);
  // The well holds 10 units but there is room for 3; the use sets the delay to 8 s and the filling
  // to 0.
  ASSERT_EQ(well.use(), 3);
  well.update(0.1f);
  // Two uneven steps leave about 7.867 s, a value that would not survive being stored as a whole
  // number.
  well.update(0.033f);
  const std::string bytes = record_bytes([&](io::OStream& out) { well.write(out); });
  WellControl read(*farm);
  ASSERT_TRUE(read_record_bytes(bytes, [&](io::IStream& in) { read.read(in); }));
  EXPECT_EQ(read.name(), "pail_2");
  EXPECT_EQ(read.capacity(), 10);
  const float delays[] = {read.delay_left(), well.delay_left()};
  const float fills[] = {read.filled(), well.filled()};
  // Compares the bytes of the floats, so even a difference in the last bit is noticed.
  EXPECT_EQ(std::memcmp(&delays[0], &delays[1], sizeof(float)), 0);
  EXPECT_EQ(std::memcmp(&fills[0], &fills[1], sizeof(float)), 0);
  EXPECT_GT(read.delay_left(), 0.0f);
  ASSERT_NE(read.indicator(), nullptr);
}

TEST_F(WellControlTest, ANameLongerThanTheRecordFailsTheReadWithoutAnIndicator) {
  const std::string bytes = record_bytes([](io::OStream& out) {
    io::write_int32(out, std::int32_t{0});
    // The length claims 1000 bytes while four follow, so the name cannot be read to its end.
    io::write_int32(out, std::uint32_t{1000});
    io::write_int32(out, std::uint32_t{0x6c696170});  // "pail"
  });
  WellControl read(*farm);
  bool failed = false;
  EXPECT_FALSE(read_record_bytes(bytes, [&](io::IStream& in) {
    read.read(in);
    // The stream's state is noted inside the callback, where the stream is at hand, to show that
    // the failure came from reading the well.
    failed = in.fail();
  }));
  EXPECT_TRUE(failed);
  EXPECT_EQ(read.indicator(), nullptr);
}

}  // namespace
}  // namespace orvan::velmora
