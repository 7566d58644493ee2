/*
 * Tests the arriver against ArriverField, a farm field that writes the location's property nodes
 * and records which bugs are added and removed. A test usually sets the nodes, builds a BugArriver
 * on them, starts a wave with next_wave and drives it with update in fixed steps, then compares
 * the field's records and the arriver's queries. The theft tests share a fixture with a ridge that
 * bears an apple, and the last tests save and read records through memory buffers.
 */
#include "game/objects/bug_arriver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "game/objects/bug.h"
#include "game/objects/bug_test_support.h"
#include "game/objects/product.h"
#include "game/objects/vegetation.h"
#include "libs/io/container_io.h"
#include "libs/io/istream.h"
#include "libs/io/object_stream_test_support.h"
#include "libs/io/ostream.h"
#include "libs/io/stream_primitives.h"
#include "libs/properties/value_text.h"
#include "platform/random.h"

namespace orvan::velmora {
namespace {

using io::test::MemoryBuf;
using Strings = std::vector<std::string>;

// The location part must match the "test_farm" given to the arrivers, or they would read nodes
// that no test has set.
const std::string root = "root/locations/test_farm/bug_arriver";

// The farm as the arriver sees it, over the bugs' test field.
class ArriverField : public BugArriverField {
 public:
  // Four distinct positions on one row, 100 apart, so a test can block them in a loop and tell
  // from a point which one was used.
  ArriverField() {
    set("/arrive_positions", "pos_1", "100; 100");
    set("/arrive_positions", "pos_2", "200; 100");
    set("/arrive_positions", "pos_3", "300; 100");
    set("/arrive_positions", "pos_4", "400; 100");
  }
  // The path below the root starts with a slash, or is empty for the arriver's own node.
  void set(const std::string& below, const std::string& name, const std::string& value) {
    bugs.set_property(root + below, name, value);
  }
  // Waves as lists of groups, each "names|delay"; keys by wave.
  void set_waves(const std::vector<std::vector<std::string>>& waves, const Strings& keys = {}) {
    set("", "waves_count", std::to_string(waves.size()));
    // The nodes count from 1 with padded numbers, so index 0 is written to "wave.00001".
    for (std::size_t w = 0; w < waves.size(); ++w) {
      const std::string wave =
          "/waves/wave." + properties::to_padded_string(static_cast<int>(w + 1));
      set(wave, "groups_count", std::to_string(waves[w].size()));
      // A wave without a given key is left alone, so a key from an earlier call on the same field
      // would stay.
      if (w < keys.size()) set(wave, "key", keys[w]);
      for (std::size_t g = 0; g < waves[w].size(); ++g) {
        const std::string& text = waves[w][g];
        const auto bar = text.find('|');
        const std::string group =
            wave + "/group." + properties::to_padded_string(static_cast<int>(g + 1));
        set(group, "bugs", text.substr(0, bar));
        // Text without a bar is all names and leaves the delay at the arriver's default of 1;
        // "|30" is a group with no bugs and a delay of 30.
        if (bar != std::string::npos) set(group, "delay", text.substr(bar + 1));
      }
    }
  }

  WayMap& way_map() override { return bugs.grid; }
  bool casual() const override { return casual_game; }
  float bug_arrive_factor() const override { return arrive_factor; }
  // Never returns an empty pointer, so a missing bug in these tests comes from the arriver's own
  // choice.
  std::shared_ptr<Bug> add_bug(const std::string& kind, const math::Point2<int>& point) override {
    added.push_back(kind);
    points.push_back(point);
    auto bug = std::make_shared<Bug>(
        kind, math::Vector2<float>(static_cast<float>(point.x()), static_cast<float>(point.y())),
        bugs);
    bug->init();
    live.push_back(bug);
    return bug;
  }
  void remove_bug(const std::shared_ptr<Bug>& bug) override {
    // The bug must still be in live: erasing the end iterator is undefined.
    live.erase(std::find(live.begin(), live.end(), bug));
    removed.push_back(bug->kind());
  }
  int planted_ridge_count() const override { return planted; }
  Ridge* ridge_of(const Vegetation* plant) override {
    auto it = plants.find(plant);
    // A plant that no test has registered gives null, and the arriver then queues no theft.
    return it == plants.end() ? nullptr : it->second;
  }
  bool bears(const Ridge& ridge, const std::string& product) const override {
    return bugs.has_plant(ridge) && bugs.bears(ridge, product);
  }

  // Declared before live, so it is destroyed after the bugs that were built on it.
  test::BugField bugs;
  bool casual_game = false;
  float arrive_factor = 1.0f;
  // Set by hand; adding a ridge to the test field does not raise it.
  int planted = 0;
  Strings added;
  // Filled in step with added: the same index gives a bug's kind and its point.
  std::vector<math::Point2<int>> points;
  Strings removed;
  std::vector<std::shared_ptr<Bug>> live;
  std::map<const Vegetation*, Ridge*> plants;
};

class BugArriverTest : public testing::Test {
 protected:
  // A fixed seed makes the random picks of bugs and positions the same on every run.
  void SetUp() override { platform::srand(7); }
  // Ticks until the running wave has no group left; the number of ticks.
  int play_out(BugArriver& arriver, float dt = 0.5f, int limit = 1000) {
    int ticks = 0;
    while (!arriver.current().groups.empty() && ticks < limit) {
      arriver.update(dt);
      ++ticks;
    }
    return ticks;
  }
  ArriverField field;
};

TEST_F(BugArriverTest, ChoosesWavesByLoopAndKeyAndNeverLeavesTheWaves) {
  struct Case {
    int waves;
    int loop;
    Strings wave_keys;
    std::string key;
    std::vector<int> order;  // current_index after each next_wave; -1: no wave
  };
  // Loop points 5 and -4 land on waves 2 and 0. With keys "a", "", "a" and key "a", wave 0 plays
  // once: after wave 2 the search starts at loop point 1, passes wave 1 and finds wave 2 again.
  const std::vector<Case> cases = {
      {3, 1, {}, "", {0, 1, 2, 1, 2, 1}},
      {1, 1, {}, "", {0, 0, 0}},
      {3, 5, {}, "", {0, 1, 2, 2, 2}},
      {3, 0, {}, "", {0, 1, 2, 0, 1}},
      {3, -4, {}, "", {0, 1, 2, 0, 1}},
      {3, 1, {"a", "", "b"}, "", {1, 1, 1}},
      {3, 1, {"a", "", "b"}, "b", {2, 2, 2}},
      {3, 1, {"a", "", "a"}, "a", {0, 2, 2, 2}},
      {3, 1, {"a", "b", "c"}, "zzz", {-1, -1, -1}},
  };
  for (const Case& c : cases) {
    // A new field for each case, since set_waves does not clear keys or waves left by an earlier
    // one.
    ArriverField local;
    // One group per wave is enough: update is never called here, so the groups are empty only when
    // no wave has started.
    std::vector<std::vector<std::string>> waves(static_cast<std::size_t>(c.waves), {"beetle"});
    local.set_waves(waves, c.wave_keys);
    local.set("", "wave_loop", std::to_string(c.loop));
    BugArriver arriver(local, "test_farm");
    arriver.set_key(c.key);
    for (std::size_t day = 0; day < c.order.size(); ++day) {
      arriver.next_wave();
      // The arriver keeps its old index when no wave is found, so the empty groups have to tell
      // that case apart.
      const int index = arriver.current().groups.empty() ? -1 : arriver.current_index();
      EXPECT_EQ(index, c.order[day])
          << c.waves << " waves, loop " << c.loop << ", key '" << c.key << "', day " << day;
    }
  }
}

TEST_F(BugArriverTest, BadWaveDataPlaysAHundredDaysWithoutHanging) {
  struct Case {
    std::vector<std::vector<std::string>> waves;
    int loop;
    std::string key;
  };
  // A loop point past the only wave, a key that no wave carries, and a loop point far outside two
  // waves.
  const std::vector<Case> cases = {
      {{{"beetle|0.5"}}, 1, ""},
      {{{"beetle"}, {"beetle"}}, 1, "missing"},
      {{{"beetle"}, {"beetle"}}, 99, ""},
  };
  for (const Case& c : cases) {
    ArriverField local;
    local.set_waves(c.waves);
    local.set("", "wave_loop", std::to_string(c.loop));
    BugArriver arriver(local, "test_farm");
    arriver.set_key(c.key);
    for (int day = 0; day < 100; ++day) {
      // Twenty ticks make 5 seconds, more than a single beetle and its pause need, so a day's wave
      // is over before the next starts. The first day's ticks run with no wave at all.
      for (int tick = 0; tick < 20; ++tick) arriver.update(0.25f);
      arriver.next_wave();
      ASSERT_GE(arriver.current_index(), 0);
      ASSERT_LT(arriver.current_index(), static_cast<int>(c.waves.size()));
      ASSERT_GE(arriver.next_index(), 0);
      // The wave count itself is allowed, as the index stands one past the end after the last
      // wave.
      ASSERT_LE(arriver.next_index(), static_cast<int>(c.waves.size()));
    }
    if (c.key == "missing") {
      EXPECT_TRUE(local.added.empty());
    }
  }
}

TEST_F(BugArriverTest, BringsOneBugPerTickThenWaitsTheGroupDelayTimesTheWeather) {
  struct Case {
    float factor;
    int wait_ticks;  // ticks of 0.5 s after the last bug until the group ends
  };
  // The delay of 4 becomes 4, 2 or 0 seconds, which takes 8 or 4 ticks of 0.5. With 0 the first
  // tick after the last bug already ends the group.
  for (const Case c : {Case{1.0f, 8}, Case{0.5f, 4}, Case{0.0f, 1}}) {
    ArriverField local;
    local.arrive_factor = c.factor;
    local.set_waves({{"beetle; beetle; beetle|4", "ant|1"}});
    BugArriver arriver(local, "test_farm");
    arriver.next_wave();
    for (std::size_t tick = 1; tick <= 3; ++tick) {
      arriver.update(0.5f);
      EXPECT_EQ(local.added.size(), tick);
    }
    int waited = 0;
    // The limit makes a group that never ends fail the comparison below instead of hanging the
    // test.
    while (arriver.groups_done() == 0 && waited < 100) {
      arriver.update(0.5f);
      ++waited;
    }
    EXPECT_EQ(waited, c.wait_ticks) << c.factor;
    EXPECT_EQ(local.added, (Strings{"beetle", "beetle", "beetle"}));
    // The tick that ended the first group brought no bug, so the ant needs one more.
    arriver.update(0.5f);
    EXPECT_EQ(local.added.back(), "ant");
  }
}

TEST_F(BugArriverTest, SkipGroupWaitLetsTheFirstGroupGoAtOnce) {
  // More than one group is needed, because wait gives 0 for a single one. The first has no bugs,
  // so its pause starts at once.
  field.set_waves({{"|30", "ant|1", "ant|1"}});
  BugArriver arriver(field, "test_farm");
  arriver.next_wave();
  EXPECT_EQ(arriver.wait(), 30);
  arriver.skip_group_wait();
  // With the delay at 0 even this tiny step takes it below zero and ends the group.
  arriver.update(0.01f);
  EXPECT_EQ(arriver.groups_done(), 1);
  arriver.update(0.01f);
  EXPECT_EQ(field.added, Strings{"ant"});
}

TEST_F(BugArriverTest, ReadsTheMarkersOfABugName) {
  struct Case {
    std::string name;
    bool casual;
    std::string kind;  // "" when skipped
    int aura;
    bool steady;
  };
  // A name without an aura marker expects number 0. The "hardcore-" prefix matters only in a
  // casual game, where the bug is left out even when other markers follow.
  const std::vector<Case> cases = {
      {"beetle", false, "beetle", 0, false},          {"beetle@2*1.5#2", false, "beetle", 2, false},
      {"beetle!fast", false, "beetle", 0, true},      {"x*beetle", false, "beetle", 0, false},
      {"hardcore-beetle", false, "beetle", 0, false}, {"hardcore-beetle", true, "", 0, false},
      {"hardcore-beetle@3!", true, "", 0, false},     {"easy-beetle", true, "beetle", 0, false},
  };
  for (const Case& c : cases) {
    ArriverField local;
    local.casual_game = c.casual;
    local.set_waves({{c.name + "|1"}});
    BugArriver arriver(local, "test_farm");
    arriver.next_wave();
    arriver.update(0.1f);
    // A skipped name is used up like any other, so it cannot hold its group back.
    EXPECT_TRUE(arriver.current().groups.front().bugs.empty()) << c.name;
    if (c.kind.empty()) {
      EXPECT_TRUE(local.added.empty()) << c.name;
      continue;
    }
    ASSERT_EQ(local.live.size(), 1u) << c.name;
    EXPECT_EQ(local.live[0]->kind(), c.kind) << c.name;
    EXPECT_EQ(local.live[0]->aura().number(), c.aura) << c.name;
    EXPECT_EQ(local.live[0]->steady(), c.steady) << c.name;
  }
}

TEST_F(BugArriverTest, BlockedArrivePositionsHoldTheGroupBack) {
  field.set_waves({{"beetle; ant"}});
  BugArriver arriver(field, "test_farm");
  arriver.next_wave();
  std::vector<int> objects;
  // One object on each arrive position; the ids are kept in the order of x, so objects[2] is the
  // one at 300.
  for (int x = 100; x <= 400; x += 100) objects.push_back(field.bugs.grid.add_object({x, 100}, 1));
  for (int tick = 0; tick < 5; ++tick) arriver.update(0.1f);
  EXPECT_TRUE(field.added.empty());
  EXPECT_EQ(arriver.current().groups.front().bugs.size(), 2u);
  field.bugs.grid.remove_object(objects[2]);
  arriver.update(0.1f);
  // Only one position is free, so the point is certain whatever the random draws are.
  EXPECT_EQ(field.points, (std::vector<math::Point2<int>>{{300, 100}}));
  EXPECT_EQ(arriver.current().groups.front().bugs.size(), 1u);
}

TEST_F(BugArriverTest, AMoleWithoutAPlantedRidgeIsTakenAwayAgain) {
  field.set_waves({{"krot"}});
  BugArriver arriver(field, "test_farm");
  arriver.next_wave();
  arriver.update(0.1f);
  // The mole is added first and then removed, so it shows up in both lists.
  EXPECT_EQ(field.added, Strings{"krot"});
  EXPECT_EQ(field.removed, Strings{"krot"});
  EXPECT_TRUE(field.live.empty());
  // The same rule holds outside a wave, where the caller gets an empty pointer.
  EXPECT_EQ(arriver.spawn_at_random_position("krot"), nullptr);
}

TEST_F(BugArriverTest, AMoleRisesAtAPlantedRidge) {
  field.bugs.add_ridge(16, 20, 60, 40, test::plant_of(10));
  // Both are needed: with a count of 0 the arriver does not even ask the mover for a place at the
  // ridge.
  field.planted = 1;
  BugArriver arriver(field, "test_farm");
  auto mole = arriver.spawn_at_random_position("krot");
  ASSERT_NE(mole, nullptr);
  EXPECT_TRUE(field.removed.empty());
  EXPECT_TRUE(mole->mover().arriving());
  EXPECT_TRUE(mole->mover().leave_when_idle());
  EXPECT_FALSE(mole->mover().may_seek());
  EXPECT_FALSE(mole->mover().may_wander());
}

TEST_F(BugArriverTest, AQuestKeyStopsTheRunningWaveAndSelectsTheNext) {
  field.set_waves({{"beetle; beetle"}, {"ant"}}, {"", "spring"});
  BugArriver arriver(field, "test_farm");
  arriver.next_wave();
  // Brings one of the two beetles, so the wave is still running when the key changes.
  arriver.update(0.1f);
  arriver.set_key("spring");
  arriver.update(0.1f);
  EXPECT_EQ(field.added, Strings{"beetle"});
  EXPECT_TRUE(arriver.current().groups.empty());
  // The kinds follow the new key at once, before any wave with it has started.
  EXPECT_EQ(arriver.bug_kinds(), (std::set<std::string>{"ant"}));
  arriver.next_wave();
  EXPECT_EQ(arriver.current_index(), 1);
  arriver.update(0.1f);
  EXPECT_EQ(field.added, (Strings{"beetle", "ant"}));
}

TEST_F(BugArriverTest, FollowsLaterChangesOfTheLocationData) {
  field.set_waves({{"beetle|1"}});
  BugArriver arriver(field, "test_farm");
  arriver.next_wave();
  // The edit only marks the data as changed; the update below reads it and plays a tick of the old
  // wave.
  field.set_waves({{"beetle|1"}, {"ant; ant|2", "wasp"}});
  field.set("/arrive_positions", "pos_1", "120; 140");
  arriver.update(0.1f);
  EXPECT_EQ(arriver.waves().size(), 2u);
  EXPECT_EQ(arriver.arrive_positions()[0], math::Point2<int>(120, 140));
  // The running wave is a copy: it plays on as it was.
  ASSERT_EQ(arriver.current().groups.size(), 1u);
  EXPECT_EQ(field.added, Strings{"beetle"});
  // The next index was kept through the reread, so the search goes on at the added wave.
  arriver.next_wave();
  EXPECT_EQ(arriver.current_index(), 1);
  EXPECT_EQ(arriver.current().groups[0].bugs, (Strings{"ant", "ant"}));
}

TEST_F(BugArriverTest, BugKindsAreCleanNamesOfTheKeysWaves) {
  // Both snail names shorten to the same kind and count once; the wasp's wave has another key and
  // is left out.
  field.set_waves({{"hardcore-beetle@2; ant!x", "snail#2; snail*3"}, {"wasp"}}, {"", "other"});
  BugArriver arriver(field, "test_farm");
  EXPECT_EQ(arriver.bug_kinds(), (std::set<std::string>{"ant", "beetle", "snail"}));
}

class BugArriverTheftTest : public BugArriverTest {
 protected:
  void SetUp() override {
    BugArriverTest::SetUp();
    field.set("/stole_products", "count", "2");
    // The first entry matches the apple but names no bug, so the arriver has to pass over it and
    // use the second.
    field.set("/stole_products/bug.00001", "bug_name", "");
    field.set("/stole_products/bug.00001", "product_name", "apple");
    field.set("/stole_products/bug.00002", "bug_name", "crow@1");
    field.set("/stole_products/bug.00002", "product_name", "apple");
    // Equal limits leave no random spread, so the timer is exactly 3.
    field.set("/stole_products/bug.00002", "min_arrive_time", "3");
    field.set("/stole_products/bug.00002", "max_arrive_time", "3");
    ridge = &field.bugs.add_ridge(10, 20, 60, 40, test::plant_of(10, {"apple"}));
    // The plant serves only as a key to find the ridge; what the ridge bears comes from the test
    // plant given to add_ridge.
    field.plants[&plant] = ridge;
    apple.set_name("apple");
  }
  Vegetation plant;
  Product apple;
  Ridge* ridge = nullptr;
};

TEST_F(BugArriverTheftTest, AThiefComesAfterItsTimer) {
  BugArriver arriver(field, "test_farm");
  Product pear;
  pear.set_name("pear");
  // No entry names a pear, so nothing is queued although the plant has a ridge.
  arriver.on_product_appeared(&plant, &pear);
  EXPECT_TRUE(arriver.pending_thefts().empty());
  arriver.on_product_appeared(&plant, &apple);
  ASSERT_EQ(arriver.pending_thefts().size(), 1u);
  EXPECT_EQ(arriver.pending_thefts()[0].bug_name, "crow@1");
  EXPECT_FLOAT_EQ(arriver.pending_thefts()[0].timer, 3.0f);
  // Five ticks take 2.5 of the 3 seconds. The sixth brings the timer to exactly 0, which counts as
  // due.
  for (int tick = 0; tick < 5; ++tick) arriver.update(0.5f);
  EXPECT_TRUE(field.added.empty());
  arriver.update(0.5f);
  ASSERT_EQ(field.live.size(), 1u);
  EXPECT_EQ(field.live[0]->stolen_product(), "apple");
  EXPECT_EQ(field.live[0]->aura().number(), 1);
  EXPECT_TRUE(arriver.pending_thefts().empty());
}

TEST_F(BugArriverTheftTest, AHarvestOrADeadPlantCancelsTheThief) {
  for (const bool kill : {false, true}) {
    ArriverField& f = field;
    // Planted afresh for each pass, because the pass before has cleared the products.
    f.bugs.plant(*ridge) = test::plant_of(10, {"apple"});
    BugArriver arriver(f, "test_farm");
    arriver.on_product_appeared(&plant, &apple);
    // Leaves 2 seconds on the timer, so the theft is still waiting when the product goes.
    arriver.update(1.0f);
    if (kill) {
      f.bugs.plant(*ridge).dead = true;
    } else {
      f.bugs.plant(*ridge).products.clear();
    }
    // Long enough for the thief to fall due in this very tick; the check of the ridge comes first
    // and cancels it.
    arriver.update(5.0f);
    EXPECT_TRUE(arriver.pending_thefts().empty()) << kill;
    EXPECT_TRUE(f.added.empty()) << kill;
  }
}

TEST_F(BugArriverTest, RecordRoundTripsAndKeepsTheWavesOfTheLocation) {
  field.set_waves({{"beetle; beetle|2", "ant|3"}, {"wasp"}}, {"", ""});
  BugArriver arriver(field, "test_farm");
  arriver.set_key("");
  arriver.next_wave();
  // Takes one beetle out, so the record holds a half-played group and not just the wave as the
  // data has it.
  arriver.update(0.1f);
  MemoryBuf buffer;
  {
    // The inner scope ends the stream before the buffer's bytes are used.
    io::OStream out(&buffer);
    write_bug_arriver(out, arriver);
    ASSERT_FALSE(out.fail());
  }
  // Built on the same field, so its waves come from the nodes while the running wave comes from
  // the record.
  BugArriver copy(field, "test_farm");
  MemoryBuf input(buffer.bytes());
  io::IStream in(&input);
  read_bug_arriver(in, copy);
  ASSERT_FALSE(in.fail());
  EXPECT_EQ(copy.next_index(), arriver.next_index());
  EXPECT_EQ(copy.current_index(), arriver.current_index());
  EXPECT_EQ(copy.key(), arriver.key());
  ASSERT_EQ(copy.current().groups.size(), 2u);
  EXPECT_EQ(copy.current().groups[0].bugs, Strings{"beetle"});
  EXPECT_FLOAT_EQ(copy.current().groups[1].delay, 3.0f);
  EXPECT_EQ(copy.waves().size(), 2u);
}

TEST_F(BugArriverTest, ReadsOlderRecordsAndRefusesCutOnes) {
  struct Case {
    std::int32_t version;
    std::int32_t wave_version;
    std::string expected_key;
  };
  // The saved key exists only from record version 2 on, so the older two expect it empty even
  // where the wave has a key.
  for (const Case& c : {Case{0, 0, ""}, Case{1, 1, ""}, Case{2, 2, "spring"}}) {
    MemoryBuf buffer;
    {
      io::OStream out(&buffer);
      // The record is written by hand in the order read expects, because write produces only the
      // newest form.
      out << c.version << c.wave_version << std::int32_t{-2} << std::int32_t{1};
      out << std::int32_t{0};
      io::write_container(out, Strings{"beetle", "ant"});
      out << 2.5f;
      // The extra number of the older wave records. If read did not skip it, 77 would turn up in a
      // later field, such as the next index.
      if (c.wave_version < 2) out << std::int32_t{77};
      if (c.wave_version >= 1) out << std::string("spring");
      out << std::int32_t{4};
      if (c.version >= 2) out << std::string("spring") << std::int32_t{1} << std::int32_t{0};
    }
    BugArriver arriver(field, "test_farm");
    {
      MemoryBuf input(buffer.bytes());
      io::IStream in(&input);
      read_bug_arriver(in, arriver);
      ASSERT_FALSE(in.fail()) << c.version;
    }
    // The data here has a single wave, and read still keeps 4 as it is; bringing it into range is
    // left to next_wave.
    EXPECT_EQ(arriver.next_index(), 4) << c.version;
    EXPECT_EQ(arriver.key(), c.expected_key) << c.version;
    EXPECT_EQ(arriver.current().key, c.wave_version >= 1 ? "spring" : "") << c.version;
    ASSERT_EQ(arriver.current().groups.size(), 1u);
    EXPECT_EQ(arriver.current().groups[0].bugs, (Strings{"beetle", "ant"}));
    // Every shorter record fails and leaves the arriver as loaded.
    for (std::size_t cut = 0; cut < buffer.bytes().size(); ++cut) {
      BugArriver fresh(field, "test_farm");
      MemoryBuf input(buffer.bytes().substr(0, cut));
      io::IStream in(&input);
      // With no exceptions enabled, a short read sets the fail state, which the test can then
      // check.
      in.exceptions(0);
      read_bug_arriver(in, fresh);
      EXPECT_TRUE(in.fail()) << cut;
      // A nonzero index here would mean that read had stored part of a record before seeing it
      // fail.
      EXPECT_EQ(fresh.next_index(), 0);
      EXPECT_TRUE(fresh.current().groups.empty());
    }
  }
}

}  // namespace
}  // namespace orvan::velmora
