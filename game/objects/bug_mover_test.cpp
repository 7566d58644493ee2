/*
 * Tests a bug's movement on a synthetic field whose plants, damage and sounds can be inspected.
 * Most cases build a field, add ridges and tick whole bugs, so the mover is exercised through its
 * owner, while the record tests read and write movers directly. Random choices are made repeatable
 * by seeding the platform generator first. Several tests compare the grid's total blocks before
 * the bugs appear and after they are destroyed, which shows any cell left occupied. The recorded
 * trace and the occupancy check cover several bugs sharing one grid.
 */
#include "game/objects/bug_mover.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "game/objects/bug.h"
#include "game/objects/bug_test_support.h"
#include "game/world/game_utilities.h"
#include "libs/io/istream.h"
#include "libs/io/object_stream_test_support.h"
#include "libs/io/ostream.h"
#include "libs/io/stream_primitives.h"
#include "platform/random.h"

namespace orvan::velmora {
namespace {

using io::test::MemoryBuf;
using test::BugField;
using test::Plant;

constexpr float tick = 0.05f;

// Takes grid cells and converts them to pixels, so tests can place bugs and ridges in the same
// units. The field must outlive the bug, which releases its cells there on destruction.
std::unique_ptr<Bug> make_bug(BugField& field, const std::string& kind, int column, int row) {
  auto bug = std::make_unique<Bug>(
      kind,
      math::Vector2<float>(static_cast<float>(column * BugField::cell),
                           static_cast<float>(row * BugField::cell)),
      field);
  bug->init();
  return bug;
}

// Seeds the generator before each test, so target choices and wandering repeat whatever ran
// earlier.
class BugMoverTest : public testing::Test {
 protected:
  void SetUp() override {
    platform::srand(7);
    field.set_bug("beetle", {{"speed", "100"}, {"attack", "4"}, {"obst_radius", "5"}});
    field.set_bug("thief", {{"speed", "100"}, {"attack", "4"}, {"obst_radius", "5"}});
    field.set_bug("krot", {{"attack", "4"}, {"obst_radius", "5"}});
    field.set_property("root/bugs/krot/anims/arrive", "loop", "0");
  }
  BugField field;
};

TEST_F(BugMoverTest, EatsAPlantToDeathRetargetsThenWanders) {
  Ridge& first = field.add_ridge(20, 10, 60, 40, test::plant_of(2.0f));
  Ridge& second = field.add_ridge(20, 30, 60, 40, test::plant_of(2.0f));
  const int ridge_blocks = field.total_blocks();
  auto bug = make_bug(field, "beetle", 2, 20);
  BugMover& mover = bug->mover();
  std::vector<Ridge*> eaten;
  bool wandered = false;
  for (int i = 0; i < 2000 && !wandered; ++i) {
    // Remembered before the tick, because the mover clears its target in the same step that kills
    // the plant.
    Ridge* before = mover.target();
    const bool was_attacking = mover.attacking();
    bug->tick(tick);
    if (was_attacking && before && field.plant(*before).dead &&
        (eaten.empty() || eaten.back() != before)) {
      eaten.push_back(before);
    }
    // A path without a target, once both plants are eaten, can only come from wandering.
    if (!mover.target() && eaten.size() == 2 && !mover.path().empty()) {
      wandered = true;
      const WayMap::Cell goal = field.grid.point_to_cell(static_cast<float>(mover.goal().x()),
                                                         static_cast<float>(mover.goal().y()));
      // The default field is wide enough for the margin on the left to apply.
      EXPECT_GE(goal.column, BugMover::wander_first_column);
    }
  }
  ASSERT_EQ(eaten.size(), 2u);
  EXPECT_TRUE(wandered);
  EXPECT_TRUE((eaten[0] == &first && eaten[1] == &second) ||
              (eaten[0] == &second && eaten[1] == &first));
  // Every bite is one tick's worth of attack: 0.05 s x 4 until 2 is gone.
  ASSERT_FALSE(field.damages.empty());
  for (float damage : field.damages) EXPECT_FLOAT_EQ(damage, tick * 4.0f);
  // Each bite takes 0.2, so a plant with a life of 2 lasts 10 bites, and two plants make 20.
  EXPECT_EQ(field.damages.size(), 20u);
  // One attack run each: the loop starts once per plant and stops after it.
  EXPECT_EQ(std::count(field.log.begin(), field.log.end(), "play data/sounds/bug_attack loop"), 2);
  // Handle 0 is a valid playing sound to the mover, which treats only negative handles as none.
  EXPECT_EQ(std::count(field.log.begin(), field.log.end(), "stop 0"), 1);
  bug.reset();
  // Destroying the bug must free its cells and leave only those of the ridges.
  EXPECT_EQ(field.total_blocks(), ridge_blocks);
}

// Covers both halves of a theft: the choice of the bearing plant over a nearer ordinary one, and
// the state afterwards, in which the mover skips the whole branch that seeks and attacks.
TEST_F(BugMoverTest, AThiefPrefersBearingPlantsStealsThenOnlyWanders) {
  Plant plain = test::plant_of(50.0f);
  Plant bearing = test::plant_of(50.0f);
  bearing.products = {"apple"};
  field.add_ridge(15, 10, 60, 40, plain);
  Ridge& rich = field.add_ridge(25, 30, 60, 40, bearing);
  auto bug = make_bug(field, "thief", 2, 20);
  bug->set_stolen_product("apple");
  BugMover& mover = bug->mover();
  for (int i = 0; i < 400 && !mover.stole(); ++i) {
    bug->tick(tick);
    // There may be no target on a given tick, but any target must be the bearing ridge, as
    // ordinary plants are dropped from the choice.
    if (mover.target()) {
      EXPECT_EQ(mover.target(), &rich);
    }
  }
  ASSERT_TRUE(mover.stole());
  EXPECT_TRUE(mover.carrying());
  EXPECT_TRUE(field.plant(rich).products.empty());
  // Stealing takes the place of the bite, so the plant loses its products but no life.
  EXPECT_TRUE(field.damages.empty());
  EXPECT_EQ(bug->current_animation_set(), bug->stolen_set());
  // The plain plant is still there to be eaten, so a thief that resumed seeking would show a
  // target within these ticks.
  for (int i = 0; i < 400; ++i) {
    bug->tick(tick);
    EXPECT_EQ(mover.target(), nullptr);
    EXPECT_FALSE(mover.attacking());
  }
  EXPECT_TRUE(field.damages.empty());
  // The loop of the theft's bite does not outlive it.
  EXPECT_FALSE(mover.sound_playing());
}

// On the first tick no plant bears apples, so the thief settles for the ordinary one. Adding a
// bearing plant makes that target invalid, and the next tick must choose again although the old
// plant is still alive.
TEST_F(BugMoverTest, AThiefLeavesATargetThatDoesNotBearItsProduct) {
  Plant plain = test::plant_of(50.0f);
  Ridge& ordinary = field.add_ridge(15, 10, 60, 40, plain);
  auto bug = make_bug(field, "thief", 2, 20);
  bug->set_stolen_product("apple");
  bug->tick(tick);
  ASSERT_EQ(bug->mover().target(), &ordinary);
  Plant bearing = test::plant_of(50.0f);
  bearing.products = {"apple"};
  Ridge& rich = field.add_ridge(25, 30, 60, 40, bearing);
  bug->tick(tick);
  EXPECT_EQ(bug->mover().target(), &rich);
}

TEST_F(BugMoverTest, AMoleArrivesEatsAndLeaves) {
  Ridge& ridge = field.add_ridge(20, 20, 60, 40, test::plant_of(1.0f));
  auto mole = make_bug(field, "krot", 3, 3);
  BugMover& mover = mole->mover();
  // Without wandering or seeking, the mole stays at the plant it was placed beside, and being idle
  // afterwards makes it leave.
  mover.set_may_wander(false);
  mover.set_may_seek(false);
  mover.set_leave_when_idle(true);
  ASSERT_TRUE(mover.place_at_target());
  EXPECT_EQ(mover.target(), &ridge);
  // Blocked cells under the ridge are skipped without a search, so only the first free cell is
  // counted.
  EXPECT_EQ(mover.path_searches(), 1);  // the first cell below the ridge
  EXPECT_EQ(math::round_to_point(mover.position()), mover.goal());
  // Holds back the attack until the rise has ended.
  mover.set_arriving(true);
  EXPECT_EQ(mole->current_animation_set(), mole->arrive_set());
  int ticks = 0;
  // The limit of 1000 ticks turns a mole that never leaves into a failure instead of an endless
  // loop.
  while (!mole->is_gone() && ticks < 1000) {
    mole->tick(tick);
    ++ticks;
  }
  EXPECT_TRUE(mole->is_gone());
  EXPECT_TRUE(field.plant(ridge).dead);
  EXPECT_FALSE(field.damages.empty());
  EXPECT_TRUE(mover.path().empty());
  mole.reset();
  EXPECT_EQ(field.total_blocks(), 3 * 3);  // the ridge alone
}

// The ridge is planted but offers no candidate, so the choice ends before setting a target and
// placing reports false.
TEST_F(BugMoverTest, NoPlantToAttackMeansNoMolePlace) {
  Plant tough = test::plant_of(5.0f);
  tough.attackable = false;
  field.add_ridge(20, 20, 60, 40, tough);
  auto mole = make_bug(field, "krot", 3, 3);
  EXPECT_FALSE(mole->mover().place_at_target());
}

TEST_F(BugMoverTest, GridIsEmptyAgainAfterEveryBugIsGone) {
  field.add_ridge(20, 20, 60, 40, test::plant_of(100.0f));
  const int ridge_blocks = field.total_blocks();
  std::vector<std::unique_ptr<Bug>> bugs;
  // Starts at columns 2, 6, 10, 14, 18 and 22 of row 2, so the bugs do not begin on top of each
  // other.
  for (int i = 0; i < 6; ++i) bugs.push_back(make_bug(field, "beetle", 2 + i * 4, 2));
  for (int t = 0; t < 300; ++t)
    for (auto& bug : bugs) bug->tick(tick);
  bugs.clear();
  EXPECT_EQ(field.total_blocks(), ridge_blocks);
}

// One line per change of a bug's state: its target, attack, theft, path
// goal, leaving and going.
class Tracer {
 public:
  // Keeps references, so the field and the bug must outlive the tracer.
  Tracer(BugField& field, std::string name, Bug& bug) : field_(field), name_(std::move(name)), bug_(bug) {}
  void after_tick(int tick_index, std::string& trace) {
    const BugMover& m = bug_.mover();
    std::string state = "target " + ridge_name(m.target());
    if (m.attacking()) state += " eating";
    if (m.stole()) state += " stole";
    if (m.leaving()) state += " leaving";
    if (bug_.is_gone()) state += " gone";
    if (!m.path().empty()) {
      const WayMap::Cell goal = field_.grid.point_to_cell(static_cast<float>(m.goal().x()),
                                                          static_cast<float>(m.goal().y()));
      state += " to " + std::to_string(goal.column) + "," + std::to_string(goal.row);
    }
    // Comparing whole state strings keeps the trace to one line per change, however many ticks
    // pass in between.
    if (state != last_) trace += std::to_string(tick_index) + " " + name_ + " " + state + "\n";
    last_ = state;
  }

 private:
  std::string ridge_name(const Ridge* ridge) {
    if (!ridge) return "-";
    const std::vector<Ridge*> ridges = field_.ridges();
    // Naming a ridge by its index rather than its address makes the trace the same from run to
    // run.
    return std::to_string(std::find(ridges.begin(), ridges.end(), ridge) - ridges.begin());
  }
  BugField& field_;
  std::string name_;
  Bug& bug_;
  std::string last_;
};

// Bugs draw from one shared random sequence, so the seed, the order in which ridges and bugs are
// added and the order of ticking are all part of the recording. Changing any of them, or adding a
// draw in the mover, can alter the trace.
TEST(BugMoverTrace, SeededFieldPlaysAsRecorded) {
  platform::srand(2024);
  BugField field;
  field.set_bug("beetle", {{"speed", "100"}, {"attack", "4"}, {"obst_radius", "5"}});
  field.set_bug("thief", {{"speed", "100"}, {"obst_radius", "5"}});
  field.set_bug("krot", {{"attack", "4"}, {"obst_radius", "5"}});
  field.set_property("root/bugs/krot/anims/arrive", "loop", "0");
  field.add_ridge(20, 10, 60, 40, test::plant_of(2.0f));
  field.add_ridge(20, 30, 60, 40, test::plant_of(2.0f, {"apple"}));
  field.add_ridge(12, 20, 60, 40, test::plant_of(1.0f));
  const int ridge_blocks = field.total_blocks();
  std::vector<std::unique_ptr<Bug>> bugs;
  std::vector<Tracer> tracers;
  bugs.push_back(make_bug(field, "beetle", 2, 2));
  bugs.push_back(make_bug(field, "thief", 30, 38));
  bugs.back()->set_stolen_product("apple");
  bugs.push_back(make_bug(field, "krot", 5, 35));
  BugMover& mole = bugs.back()->mover();
  mole.set_may_wander(false);
  mole.set_may_seek(false);
  mole.set_leave_when_idle(true);
  ASSERT_TRUE(mole.place_at_target());
  mole.set_arriving(true);
  const char* names[] = {"beetle", "thief", "mole"};
  // The tracers refer to bugs held by pointer, so growth of the vector would not move them.
  for (std::size_t i = 0; i < bugs.size(); ++i) tracers.emplace_back(field, names[i], *bugs[i]);
  std::string trace;
  for (int t = 0; t < 600; ++t) {
    for (std::size_t i = 0; i < bugs.size(); ++i) {
      // A bug that has gone is neither ticked nor traced again, so its last line is the one that
      // says so.
      if (bugs[i]->is_gone()) continue;
      bugs[i]->tick(tick);
      tracers[i].after_tick(t, trace);
    }
  }
  bugs.clear();
  EXPECT_EQ(field.total_blocks(), ridge_blocks);
  const std::string golden_path = TESTDATA_DIR "/bugs/seeded_trace.txt";
  // Setting this variable rewrites the recording from the current run. The comparison below then
  // reads back what was just written, so it proves nothing in that run.
  if (std::getenv("UPDATE_GOLDEN")) {
    std::ofstream(golden_path, std::ios::binary) << trace;
  }
  std::ifstream golden(golden_path, std::ios::binary);
  // A missing recording fails here with its path, before an empty text could be compared.
  ASSERT_TRUE(golden) << golden_path;
  const std::string expected((std::istreambuf_iterator<char>(golden)), std::istreambuf_iterator<char>());
  EXPECT_EQ(trace, expected);
}

// Ten bugs on a small field of 20 by 16 cells often meet, and whatever the seed, no cell may be
// blocked twice, neither by two bugs nor by a bug and a ridge.
TEST(BugMoverProperty, NoBugEverStepsIntoAnOccupiedCell) {
  for (unsigned seed : {1u, 2u, 3u, 4u, 5u}) {
    platform::srand(seed);
    BugField field(20, 16);
    field.set_bug("beetle", {{"speed", "150"}, {"obst_radius", "5"}});
    field.add_ridge(12, 6, 60, 40, test::plant_of(30.0f));
    field.add_ridge(12, 11, 60, 40, test::plant_of(30.0f));
    const int ridge_blocks = field.total_blocks();
    std::vector<std::unique_ptr<Bug>> bugs;
    // Puts five bugs in columns 1 to 5 of row 1 and five in the same columns of row 14, since i /
    // 5 * 13 is 0 or 13.
    for (int i = 0; i < 10; ++i) bugs.push_back(make_bug(field, "beetle", 1 + i % 5, 1 + i / 5 * 13));
    for (int t = 0; t < 400; ++t) {
      for (auto& bug : bugs) {
        bug->tick(tick);
        // The whole grid is checked after each single bug's tick, so an overlap that the next
        // bug's move would undo is still caught.
        for (int c = 0; c < field.grid.columns(); ++c)
          for (int r = 0; r < field.grid.rows(); ++r)
            ASSERT_LE(field.grid.block_count(c, r), 1) << "seed " << seed << " tick " << t;
      }
    }
    bugs.clear();
    EXPECT_EQ(field.total_blocks(), ridge_blocks);
  }
}

TEST_F(BugMoverTest, WandersToColumnsFromEightOnOrAllColumnsOfANarrowGrid) {
  struct Case {
    int columns;
    int first_column;
  };
  // The expected ranges are 8 to 32, 0 to 7 and 0 to 4. Exactly 8 columns is the boundary, where
  // the margin no longer applies because it would leave no column to draw.
  for (const Case c : {Case{33, 8}, Case{8, 0}, Case{5, 0}}) {
    BugField narrow(c.columns, 12);
    narrow.set_bug("beetle", {{"obst_radius", "5"}});
    auto bug = make_bug(narrow, "beetle", 0, 0);
    std::set<int> columns;
    // Enough draws to hit both the first and the last allowed column, which the checks below
    // require.
    for (int i = 0; i < 200; ++i) {
      bug->mover().wander();
      const WayMap::Cell goal = narrow.grid.point_to_cell(
          static_cast<float>(bug->mover().goal().x()), static_cast<float>(bug->mover().goal().y()));
      columns.insert(goal.column);
    }
    EXPECT_EQ(*columns.begin(), c.first_column) << c.columns;
    EXPECT_EQ(*columns.rbegin(), c.columns - 1) << c.columns;
  }
}

// With 12 columns the draws fall in 8 to 11, all blocked here, so each one is rejected before a
// path is searched.
TEST_F(BugMoverTest, TwentyFailedDrawsLeaveTheBugWhereItIs) {
  BugField walled(12, 6);
  walled.set_bug("beetle", {{"obst_radius", "5"}});
  walled.grid.mark_rect({8 * 20, 0}, {3 * 20 + 20, 5 * 20});  // columns 8 ... 11 blocked
  auto bug = make_bug(walled, "beetle", 1, 1);
  const math::Vector2<float> before = bug->position();
  bug->mover().wander();
  EXPECT_TRUE(bug->mover().path().empty());
  EXPECT_EQ(bug->position(), before);
  EXPECT_EQ(bug->mover().occupation(), -1);  // freed until it occupies again
}

// With no distance to cover, the mover must not divide by the length of the way, which may be 0
// when the bug stands on its next cell. Dividing 0 by 0 would turn the position into NaN.
TEST_F(BugMoverTest, WalkingWithoutSpeedOrDistanceStaysFinite) {
  field.set_bug("still", {{"speed", "0"}, {"obst_radius", "5"}});
  auto bug = make_bug(field, "still", 30, 30);
  // The first round has no time and the second has time but no speed, so both factors of the
  // distance are tried at 0.
  for (float dt : {0.0f, tick}) {
    bug->mover().wander();
    ASSERT_FALSE(bug->mover().path().empty());
    bug->tick(dt);
    EXPECT_TRUE(std::isfinite(bug->position().x()));
    EXPECT_TRUE(std::isfinite(bug->position().y()));
    // Cell 30 at 20 px per cell is 600, the place where the bug started.
    EXPECT_EQ(bug->position(), math::Vector2<float>(600.0f, 600.0f));
  }
}

TEST_F(BugMoverTest, ALongTickWalksThroughSeveralCellsTurningAtEach) {
  field.set_bug("fast", {{"speed", "2000"}, {"obst_radius", "5"}});
  field.add_ridge(10, 20, 40, 40, test::plant_of(100.0f));
  auto bug = make_bug(field, "fast", 2, 2);
  bug->tick(0.0f);  // chooses the target and its path
  ASSERT_GE(bug->mover().path().size(), 5u);
  // Copied, because walking removes cells from the mover's own path.
  const auto path = bug->mover().path();
  bug->tick(0.04f);  // 80 px: four cells at least
  ASSERT_LT(bug->mover().path().size(), path.size());
  const std::size_t walked = path.size() - bug->mover().path().size();
  if (!bug->mover().path().empty()) {
    // The last turn was made on reaching the last cell walked, towards the first one still in the
    // path.
    EXPECT_EQ(bug->mover().direction(), direction_between(path[walked - 1], path[walked]));
  }
}

TEST_F(BugMoverTest, ABlockedNextCellDropsPathAndTarget) {
  field.add_ridge(20, 20, 40, 40, test::plant_of(100.0f));
  auto bug = make_bug(field, "beetle", 2, 20);
  // A tick of no time chooses a target and path without using up any cell, so the path can be
  // inspected whole.
  bug->tick(0.0f);
  ASSERT_NE(bug->mover().target(), nullptr);
  ASSERT_GE(bug->mover().path().size(), 3u);
  // Entry 0 is held by the bug itself, so entry 1 is the first cell something else can block.
  const WayMap::Cell next = bug->mover().path()[1];
  field.grid.mark_rect(field.grid.cell_to_point(next.column, next.row), {0, 0});
  bug->tick(0.25f);  // 25 px: the first cell is reached, the next is blocked
  EXPECT_TRUE(bug->mover().path().empty());
  // Dropped within the tick itself; a new choice would come only with the next one.
  EXPECT_EQ(bug->mover().target(), nullptr);
}

// Writes a record by hand as each version laid it out, each one adding fields to the last. Most
// flags differ from a new mover's defaults, so a field that was not read shows up. The inner block
// ends the stream before its bytes are taken.
std::string mover_record(int version) {
  MemoryBuf buffer;
  {
    io::OStream out(&buffer);
    out << std::int32_t{version} << 12.5f << -3.0f << std::int32_t{7};
    if (version >= 1) out << true;
    if (version >= 2) out << 1.0f << 2.0f << true << false;
    if (version >= 3) out << false << false;
    if (version >= 4) out << true << true;
  }
  return buffer.bytes();
}

TEST_F(BugMoverTest, ReadsEveryRecordVersion) {
  Bug bug(field);
  for (int version = 0; version <= 4; ++version) {
    BugMover mover(&bug);
    MemoryBuf input(mover_record(version));
    io::IStream in(&input);
    // Makes a failed read show in fail() instead of throwing.
    in.exceptions(0);
    read_bug_mover(in, mover);
    ASSERT_FALSE(in.fail()) << version;
    EXPECT_EQ(mover.position(), math::Vector2<float>(12.5f, -3.0f));
    EXPECT_EQ(mover.occupation(), 7);
    EXPECT_EQ(mover.arriving(), version >= 1);
    EXPECT_EQ(mover.spawn_point(), version >= 2 ? math::Vector2<float>(1.0f, 2.0f)
                                                : math::Vector2<float>(0.0f, 0.0f));
    EXPECT_EQ(mover.stole(), version >= 2);
    EXPECT_FALSE(mover.carrying());
    // Records before version 3 lack these two flags, so the mover keeps its default of true,
    // whereas the later records store false.
    EXPECT_EQ(mover.may_wander(), version < 3);
    EXPECT_EQ(mover.may_seek(), version < 3);
    EXPECT_EQ(mover.leaving(), version >= 4);
    EXPECT_EQ(mover.leave_when_idle(), version >= 4);
    // The read must use up the record exactly, or whatever follows it in a stream would be read
    // from the wrong place.
    EXPECT_EQ(input.position(), mover_record(version).size());
    // Not this grid's id: leaving it alone.
    mover.set_leave_when_idle(false);
    mover.release();
  }
}

TEST_F(BugMoverTest, PositionsFarOffTheFieldFailTheRecord) {
  Bug bug(field);
  const float nan = std::nanf("");
  struct Case {
    float x, y, spawn_x;
  };
  // Tries NaN and values beyond 1000000 on either side, first in the position and then in the
  // spawn point, which is checked separately.
  for (const Case c : {Case{nan, 0, 0}, Case{0, 2e9f, 0}, Case{-2e6f, 0, 0}, Case{0, 0, nan},
                       Case{0, 0, 1e30f}}) {
    MemoryBuf buffer;
    {
      io::OStream out(&buffer);
      // Version 2 is the first with a spawn point. The occupation of -1 matters because it is
      // stored before the position is checked, and the mover's destructor would try to free any
      // other id.
      out << std::int32_t{2} << c.x << c.y << std::int32_t{-1} << false << c.spawn_x << 0.0f
          << false << false;
    }
    BugMover mover(&bug);
    MemoryBuf input(buffer.bytes());
    io::IStream in(&input);
    in.exceptions(0);
    read_bug_mover(in, mover);
    EXPECT_TRUE(in.fail()) << c.x << " " << c.y << " " << c.spawn_x;
  }
}

TEST_F(BugMoverTest, RecordRoundTripsAndCutRecordsFail) {
  Bug bug(field);
  BugMover mover(&bug);
  MemoryBuf input(mover_record(4));
  io::IStream in(&input);
  read_bug_mover(in, mover);
  MemoryBuf output;
  {
    io::OStream out(&output);
    write_bug_mover(out, mover);
  }
  // Comparing with the handmade bytes ties the written order to the fixed layout; a round trip
  // alone would miss a swap made in both read and write.
  EXPECT_EQ(output.bytes(), mover_record(4));
  // Tries each length short of the full record, including none at all, so a cut inside a field or
  // between two fields must fail alike.
  for (std::size_t cut = 0; cut < output.bytes().size(); ++cut) {
    BugMover partial(&bug);
    MemoryBuf short_input(output.bytes().substr(0, cut));
    io::IStream short_in(&short_input);
    short_in.exceptions(0);
    read_bug_mover(short_in, partial);
    EXPECT_TRUE(short_in.fail()) << cut;
    partial.release();
  }
  mover.release();
}

}  // namespace
}  // namespace orvan::velmora
