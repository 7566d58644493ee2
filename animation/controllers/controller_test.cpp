/*
 * Checks the time mapping and the record format of the base controller through LoggingController,
 * which makes the abstract class concrete. Mapping tests set the fields directly and compare the
 * result exactly. Record tests build the expected bytes by hand, so a change in field order or
 * width shows up even if write and read still agree with each other.
 */
#include "animation/controllers/controller.h"

#include <gtest/gtest.h>

#include <limits>

#include "animation/controllers/controller_test_support.h"
#include "animation/math/animation_test_support.h"

namespace orvan::g {
namespace {

using animation_test::body_of;
using animation_test::Bytes;
using animation_test::read_body;
using test::LoggingController;

// Each row gives mode, range, speed, offset, time and expected result. The numbers are exact in
// binary, which is why equality is tested without a tolerance.
TEST(Controller, MapTime) {
  const float inf = std::numeric_limits<float>::infinity();
  const struct {
    int mode;
    float start, end, speed, offset, time, expected;
  } cases[] = {
      {1, 0, inf, 1, 0, -2, 0},     {1, 0, inf, 1, 0, 5, 5},  // no end: clamped at the start only
      {2, 0, inf, 1, 0, 5, 5},      {1, 0, 2, 1, 0, 3.5f, 1.5f},     {2, 0, 2, 1, 0, 3.5f, 0.5f},
      {0, 0, 2, 1, 0, 3.5f, 2},  // ping-pong runs the second cycle backwards
      {1, 0, 2, 1, 0, 4.5f, 0.5f},  {2, 0, 2, 1, 0, 4.5f, 0.5f},     {7, 0, 2, 1, 0, -0.5f, 0.5f},
      {1, 0, 2, 1, 0, -0.5f, 1.5f},                            // any other mode ping-pongs
      {1, 2, 2, 1, 0, 17, 2},       {2, 2, 2, 1, 0, -3, 2},    // no length: the start
      {0, 0, 10, 2, 1, 3, 7},       {0, 0, 10, 2, 1, 30, 10},  // speed and offset
      {0, 0, 10, 2, 1, -3, 0},      {1, 100000, 0, 1, 0, 5, 100000}, {0, 100000, 0, 1, 0, 5, 0},
  };
  for (const auto& c : cases) {
    LoggingController controller;
    controller.mode = c.mode;
    controller.range_start = c.start;
    controller.range_end = c.end;
    controller.speed = c.speed;
    controller.offset = c.offset;
    EXPECT_EQ(controller.map_time(c.time), c.expected)
        << c.mode << " " << c.start << ".." << c.end << " at " << c.time;
    EXPECT_EQ(controller.local_time, c.expected);
  }
}

TEST(Controller, DisabledKeepsItsLocalTime) {
  LoggingController controller;
  EXPECT_EQ(controller.map_time(3), 3);
  controller.enabled = false;
  EXPECT_EQ(controller.map_time(8), 3);
  EXPECT_EQ(controller.local_time, 3);
}

TEST(Controller, RecordRoundTrip) {
  test::TestFactories factories;
  // Every stored field differs from its default, so one that read skipped would show when the
  // second object is written out again.
  LoggingController c;
  c.enabled = false;
  c.remove_flag = true;
  c.mode = 2;
  c.range_start = 1;
  c.range_end = 4;
  c.offset = 0.5f;
  c.speed = 3;
  const std::string bytes = body_of(c);
  EXPECT_EQ(bytes,
            Bytes().u16(0xFF02).u8(0).u8(1).null_ref().i32(2).f32(1).f32(4).f32(0.5f).f32(3).str());
  LoggingController back;
  EXPECT_EQ(read_body(bytes, back), 0u);
  EXPECT_EQ(body_of(back), bytes);
}

// Older markers: 0xFF00 sets only the enabled flag and the target, 0xFF01
// has no removal flag, and a record without marker is a 0xFF00 one.
TEST(Controller, LegacyRecords) {
  // Starts from values that differ from the defaults, so a field the old record leaves alone can
  // be told from one that was reset.
  auto fresh = [] {
    LoggingController c;
    c.mode = 0;
    c.range_start = 5;
    c.remove_flag = true;
    return c;
  };
  LoggingController v0 = fresh();
  // The trailing float is bait: a reader that went on to the time mapping would take its bits as
  // the mode, which must stay 0.
  EXPECT_EQ(read_body(Bytes().u16(0xFF00).i32(0).null_ref().f32(99).str(), v0), 0u);
  EXPECT_FALSE(v0.enabled);
  EXPECT_EQ(v0.mode, 0);
  EXPECT_EQ(v0.range_start, 5);
  EXPECT_TRUE(v0.remove_flag);

  LoggingController unmarked = fresh();
  // The low half of 0x20000 is 0 and reads as a value below every marker; only the high half, 2,
  // makes the flag true.
  EXPECT_EQ(read_body(Bytes().i32(0x20000).null_ref().str(), unmarked), 0u);
  EXPECT_TRUE(unmarked.enabled);  // the high half of the flag counts too
  LoggingController unmarked_off = fresh();
  unmarked_off.enabled = true;
  read_body(Bytes().i32(0).null_ref().str(), unmarked_off);
  EXPECT_FALSE(unmarked_off.enabled);

  LoggingController v1 = fresh();
  EXPECT_EQ(
      read_body(Bytes().u16(0xFF01).u8(1).null_ref().i32(1).f32(2).f32(3).f32(4).f32(5).str(), v1),
      0u);
  EXPECT_FALSE(v1.remove_flag);
  EXPECT_EQ(v1.mode, 1);
  EXPECT_EQ(v1.range_start, 2);
  EXPECT_EQ(v1.range_end, 3);
  EXPECT_EQ(v1.offset, 4);
  EXPECT_EQ(v1.speed, 5);
}

TEST(Controller, TruncatedRecordsKeepTheFieldsRead) {
  LoggingController c;
  c.mode = 0;
  c.range_start = 1;
  c.range_end = 2;
  c.offset = 3;
  c.speed = 4;
  const std::string bytes = body_of(c);
  for (std::size_t cut = 0; cut < bytes.size(); ++cut) {
    LoggingController part;
    EXPECT_NE(read_body(bytes.substr(0, cut), part), 0u);
    // The mode ends at byte 12: marker 2, two flags 2, null reference 4, mode 4. A shorter cut
    // leaves the default, 1.
    EXPECT_EQ(part.mode, cut >= 12 ? 0 : 1) << cut;
    // The speed is the last field, so every cut loses part of it.
    EXPECT_EQ(part.speed, 1.0f) << cut;
  }
}

}  // namespace
}  // namespace orvan::g
