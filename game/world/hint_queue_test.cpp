/*
 * Tests the hint queue from outside, with a recorder in place of real screens and a User that
 * remembers what was seen. The show tests queue a few hints, call show_pending repeatedly and
 * compare the recorder's list, the remaining queues and the user's seen hints. The record tests
 * build the expected bytes by hand, so a change of layout fails even when writing and reading
 * still agree with each other.
 */
#include "game/world/hint_queue.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "game/world/record_file.h"
#include "game/world/user.h"
#include "libs/io/istream.h"
#include "libs/io/ostream.h"
#include "libs/io/stream_primitives.h"

namespace orvan::velmora {
namespace {

using math::Point2;
using Strings = std::vector<std::string>;

// Stands in for the screens: records what it was asked to show.
struct Screens {
  struct Shown {
    std::string hint;
    bool has_balloon;
    int x, y;
  };
  std::vector<Shown> shown;

  // The returned function keeps a pointer to this recorder, so the recorder must outlive its use.
  HintQueue::ShowHint show() {
    return [this](const std::string& hint, const Point2<int>* balloon) {
      // The coordinates are copied at once, as the balloon pointer leads into the queue's own map.
      shown.push_back({hint, balloon != nullptr, balloon ? balloon->x() : 0,
                       balloon ? balloon->y() : 0});
      // The value is of no account: a non-null pointer is enough for the queue to hold a screen.
      return std::make_shared<int>(0);
    };
  }
  Strings hints() const {
    Strings out;
    for (const auto& s : shown) out.push_back(s.hint);
    return out;
  }
};

// The farm list becomes water, bug, seen. Three calls take it apart from the front: the first two
// show a hint, the third finds only one the user has seen.
TEST(HintQueue, EachHintShowsOncePerProfile) {
  HintQueue queue;
  User user("A", "0");
  Screens screens;
  EXPECT_TRUE(queue.enqueue("farm_location_1", "water"));
  // A duplicate is refused within one key only; the same hint is accepted under the town's key
  // below.
  EXPECT_FALSE(queue.enqueue("farm_location_1", "water"));
  EXPECT_TRUE(queue.enqueue("farm_location_1", "bug"));
  EXPECT_TRUE(queue.enqueue("town_location_1", "water"));
  queue.set_hint_position("farm_location_1", "bug", Point2<int>(5, 6));
  // A second position for the same key and hint replaces the first, so the balloon must point at
  // (7, 8).
  queue.set_hint_position("farm_location_1", "bug", Point2<int>(7, 8));
  user.add_shown_hint("seen");
  EXPECT_TRUE(queue.enqueue("farm_location_1", "seen"));

  EXPECT_FALSE(queue.show_pending(user, "no_such_key", screens.show()));
  EXPECT_TRUE(queue.show_pending(user, "farm_location_1", screens.show()));
  EXPECT_TRUE(queue.holds_screen());
  // Works though the first screen is still held, because show_pending releases it before looking
  // for the next hint.
  EXPECT_TRUE(queue.show_pending(user, "farm_location_1", screens.show()));
  EXPECT_TRUE(user.has_shown_hint("water"));
  // "seen" is dropped silently and empties the key.
  EXPECT_FALSE(queue.show_pending(user, "farm_location_1", screens.show()));
  EXPECT_FALSE(queue.holds_screen());
  EXPECT_EQ(queue.queues().count("farm_location_1"), 0u);
  // The same hint under a second key: seen already, discarded.
  EXPECT_FALSE(queue.show_pending(user, "town_location_1", screens.show()));
  EXPECT_TRUE(queue.queues().empty());

  ASSERT_EQ(screens.hints(), (Strings{"water", "bug"}));
  // No position was stored for "water", so the show function got a null balloon.
  EXPECT_FALSE(screens.shown[0].has_balloon);
  EXPECT_TRUE(screens.shown[1].has_balloon);
  EXPECT_EQ(screens.shown[1].x, 7);
  EXPECT_EQ(screens.shown[1].y, 8);
}

// A hint that may not show yet keeps its place and stays unseen; the ones
// behind it go ahead, and it shows once it may.
TEST(HintQueue, AHintThatMayNotShowYetWaitsInItsPlace) {
  HintQueue queue;
  User user("A", "0");
  Screens screens;
  for (const char* hint : {"start", "barrel", "box"}) queue.enqueue("shop", hint);
  bool may = false;
  // Holds `may` by reference, so setting it to true later changes the answer without a new
  // function.
  const HintQueue::MayShow start_waits = [&may](const std::string& hint) { return hint != "start" || may; };
  // "start" is passed over and stays, "barrel" is erased and shown, and the loop ends before it
  // reaches "box".
  EXPECT_TRUE(queue.show_pending(user, "shop", screens.show(), start_waits));
  EXPECT_EQ(queue.shown_hint(), "barrel");
  EXPECT_FALSE(user.has_shown_hint("start"));
  EXPECT_EQ(queue.queues().at("shop"), (std::list<std::string>{"start", "box"}));
  may = true;
  EXPECT_TRUE(queue.show_pending(user, "shop", screens.show(), start_waits));
  EXPECT_TRUE(queue.show_pending(user, "shop", screens.show(), start_waits));
  EXPECT_EQ(screens.hints(), (Strings{"barrel", "start", "box"}));
  // The third showing emptied the list and removed its key, so there is nothing to find.
  EXPECT_FALSE(queue.show_pending(user, "shop", screens.show(), start_waits));
}

// The first call drops "a" as seen, goes on, marks "b" as seen and stops, leaving "c" for the
// second call. Both return false and the recorder stays empty, since the show function isn't
// called while hints are disabled.
TEST(HintQueue, DisabledHintsCountAsSeenOneCallAtATime) {
  HintQueue queue;
  queue.set_enabled(false);
  User user("A", "0");
  user.add_shown_hint("a");
  Screens screens;
  for (const char* hint : {"a", "b", "c"}) queue.enqueue("k", hint);
  EXPECT_FALSE(queue.show_pending(user, "k", screens.show()));
  EXPECT_TRUE(user.has_shown_hint("b"));
  EXPECT_FALSE(user.has_shown_hint("c"));
  EXPECT_EQ(queue.queues().at("k"), (std::list<std::string>{"c"}));
  EXPECT_FALSE(queue.show_pending(user, "k", screens.show()));
  EXPECT_TRUE(user.has_shown_hint("c"));
  EXPECT_TRUE(screens.shown.empty());
  EXPECT_TRUE(queue.queues().empty());
}

TEST(HintQueue, RecordLayoutAndRoundTrip) {
  HintQueue queue;
  queue.enqueue("town_location_1", "town_talker");
  queue.enqueue("farm_location_1", "bug");
  queue.enqueue("farm_location_1", "water");
  queue.set_hint_position("farm_location_1", "bug", Point2<int>(-3, 40));
  // The opposite of the default, so the check after reading proves that the flag came from the
  // record.
  queue.set_enabled(false);
  const std::string bytes = record_bytes([&](io::OStream& out) { queue.write(out); });

  // Version, queues, positions, flag. The farm comes before the town though it was queued later,
  // because the map sorts its keys; the hints inside a list keep their queued order.
  const std::string expected = record_bytes([](io::OStream& out) {
    out << std::int32_t{1} << std::int32_t{2};
    out << std::string("farm_location_1") << std::int32_t{2} << std::string("bug")
        << std::string("water");
    out << std::string("town_location_1") << std::int32_t{1} << std::string("town_talker");
    out << std::int32_t{1} << std::string("farm_location_1") << std::int32_t{1}
        << std::string("bug") << std::int32_t{-3} << std::int32_t{40};
    out << false;
  });
  EXPECT_EQ(bytes, expected);

  HintQueue back;
  ASSERT_TRUE(read_record_bytes(bytes, [&](io::IStream& in) { back.read(in); }));
  EXPECT_FALSE(back.enabled());
  EXPECT_EQ(back.queues(), queue.queues());
  EXPECT_EQ(record_bytes([&](io::OStream& out) { back.write(out); }), bytes);
  User user("A", "0");
  Screens screens;
  // Needed to see the stored position: a disabled queue would mark the hint as seen without
  // calling the show function.
  back.set_enabled(true);
  EXPECT_TRUE(back.show_pending(user, "farm_location_1", screens.show()));
  EXPECT_EQ(screens.shown.at(0).x, -3);
}

// The record ends after a count of 0 positions, with no flag behind it. The queue is disabled
// beforehand, so the test shows that reading turns hints on again rather than leaving the old
// state.
TEST(HintQueue, VersionZeroRecordLeavesHintsEnabled) {
  const std::string bytes = record_bytes([](io::OStream& out) {
    out << std::int32_t{0} << std::int32_t{1} << std::string("k") << std::int32_t{1}
        << std::string("h") << std::int32_t{0};
  });
  HintQueue queue;
  queue.set_enabled(false);
  ASSERT_TRUE(read_record_bytes(bytes, [&](io::IStream& in) { queue.read(in); }));
  EXPECT_TRUE(queue.enabled());
  EXPECT_EQ(queue.queues().at("k"), (std::list<std::string>{"h"}));
}

}  // namespace
}  // namespace orvan::velmora
