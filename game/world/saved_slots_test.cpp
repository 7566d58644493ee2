/*
 * Tests three small parts of the game's start and saving: the table that makes game starters by
 * mode name, the record of a location visit, and the list of save slots. The record tests compare
 * exact bytes or sizes as well as values, so a change of the stored layout shows. slot_file()
 * builds slot lists by hand, including ones the game's own writer does not produce.
 */
#include "game/world/saved_slots.h"

#include <gtest/gtest.h>

#include <string>

#include "game/world/game_starter.h"
#include "game/world/location_visit.h"
#include "game/world/record_file.h"
#include "libs/io/istream.h"
#include "libs/io/ostream.h"
#include "libs/io/stream_primitives.h"

namespace orvan::velmora {
namespace {

// Counts its constructions in the caller's variable, which must outlive the factories that refer
// to it.
class CountingStarter : public GameStarter {
 public:
  explicit CountingStarter(int& made) { ++made; }
  void start(GameSession*, bool) override {}
};

TEST(GameStarters, MadeByModeName) {
  int made = 0;
  EXPECT_EQ(create_game_starter("tournament"), nullptr);
  register_game_starter("tournament", [&] { return std::make_unique<CountingStarter>(made); });
  register_game_starter("tournament", [&] {
    made += 10;
    return std::make_unique<CountingStarter>(made);
  });
  EXPECT_NE(create_game_starter("tournament"), nullptr);
  // The second registration replaced the first: its factory adds 10 and the constructor 1. The
  // first would have left 1.
  EXPECT_EQ(made, 11);
  EXPECT_EQ(create_game_starter("Tournament"), nullptr);
  EXPECT_EQ(create_game_starter(""), nullptr);
  // The table outlives the test, and its factories refer to `made`.
  register_game_starter("tournament", nullptr);
  EXPECT_EQ(create_game_starter("tournament"), nullptr);
}

TEST(LocationVisit, RecordRoundTrips) {
  LocationVisit visit{"location_2", true, false};
  const std::string bytes = record_bytes([&](io::OStream& out) { visit.write(out); });
  // Past the 21 header bytes come a zero integer, the name's length 10, the name and two flags: 4
  // + 4 + 10 + 2 = 20 bytes. The length is given because the literal holds zero bytes.
  EXPECT_EQ(bytes.substr(21), std::string("\0\0\0\0\x0a\0\0\0location_2\x01\0", 20));
  LocationVisit back;
  ASSERT_TRUE(read_record_bytes(bytes, [&](io::IStream& in) { back.read(in); }));
  EXPECT_EQ(back.name, "location_2");
  EXPECT_TRUE(back.farm_visit);
  EXPECT_FALSE(back.town_visit);
}

TEST(SavedSlots, FiveEmptySlotsUntilOneIsSaved) {
  SavedSlots slots;
  EXPECT_EQ(slots.slot_count(), 5);
  EXPECT_FALSE(slots.has_saved_slot());
  slots.slot(3) = {Difficult::hardcore, 12, 0x89abcdef, 0x01d9aabb, 0x5eed5eed, true};
  EXPECT_TRUE(slots.has_saved_slot());
  EXPECT_FALSE(slots.slot(3).is_empty());

  const std::string bytes = record_bytes([&](io::OStream& out) { slots.write(out); });
  // The header, then version and count (8), then five records of six 4-byte values.
  EXPECT_EQ(bytes.size(), 21u + 8 + 5 * 24);
  SavedSlots back;
  ASSERT_TRUE(read_record_bytes(bytes, [&](io::IStream& in) { back.read(in); }));
  EXPECT_EQ(back.slot(3).difficulty, Difficult::hardcore);
  EXPECT_EQ(back.slot(3).day, 12);
  EXPECT_EQ(back.slot(3).time_low, 0x89abcdefu);
  EXPECT_TRUE(back.slot(3).has_sum);
  EXPECT_EQ(back.slot(3).file_sum, 0x5eed5eedu);
  EXPECT_EQ(record_bytes([&](io::OStream& out) { back.write(out); }), bytes);
}

// Writes version 0 records, 20 bytes each and without a sum. The count is independent of the
// records that follow, so it can be false.
std::string slot_file(std::int32_t count, int records, bool announce = false) {
  return record_bytes([&](io::OStream& out) {
    out << std::int32_t{0};
    if (announce) out << std::int32_t{-2};
    out << count;
    for (int i = 0; i < records; ++i)
      out << std::int32_t{0} << std::int32_t{1} << std::int32_t{i + 1} << std::uint32_t{7}
          << std::uint32_t{9};
  });
}

TEST(SavedSlots, ListFileCounts) {
  struct Case {
    const char* what;
    std::string bytes;
    int slots;
    bool clean;
  };
  // The cut leaves 30 bytes of records: the first whole one and half of the second, so one slot
  // stays.
  const Case cases[] = {
      {"three records stay three", slot_file(3, 3), 3, true},
      {"count announced by -2", slot_file(2, 2, true), 2, true},
      {"zero", slot_file(0, 0), 0, true},
      {"count beyond the records", slot_file(1000000, 2), 2, false},
      {"negative count", slot_file(-5, 0), 0, true},
      {"cut inside a record", slot_file(2, 2).substr(0, 21 + 8 + 30), 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SavedSlots slots;
    EXPECT_EQ(read_record_bytes(c.bytes, [&](io::IStream& in) { slots.read(in); }), c.clean);
    ASSERT_EQ(slots.slot_count(), c.slots);
    // Records of an older list read without a sum of their file.
    for (int i = 0; i < c.slots; ++i) {
      EXPECT_EQ(slots.slot(i).day, i + 1);
      EXPECT_FALSE(slots.slot(i).has_sum);
    }
  }
}

}  // namespace
}  // namespace orvan::velmora
