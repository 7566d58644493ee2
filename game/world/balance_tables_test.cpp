/*
 * Checks the balance tables against a property tree and a skills document loaded from test data.
 * The fixture class publishes its own copy of the tree through the global registry, so a table
 * built in a test body binds to it; tests then change a property and look for the new number in
 * the same object. The level look-ups need no tree and run on plain vectors.
 */
#include "game/world/balance_tables.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "game/world/record_file.h"
#include "libs/config/xml_document.h"
#include "libs/io/istream.h"
#include "libs/io/ostream.h"
#include "libs/properties/property_file.h"
#include "libs/properties/property_manager_registry.h"
#include "platform/testing/temp_folder.h"

namespace orvan::velmora {
namespace {

using Table = std::vector<std::int32_t>;

// The common property tree read from a copy of the fixture, so that the
// properties the tables create are never written into the source tree.
class BalanceTest : public ::testing::Test {
 protected:
  // A failed load ends SetUp at the fatal assertion, and gtest then skips the test body, so no
  // test meets a null common.
  void SetUp() override {
    std::filesystem::copy_file(TESTDATA_DIR "/balance.xml", folder / "balance.xml");
    auto manager = std::make_shared<tandel::TandelPropertyManager>();
    ASSERT_TRUE(manager->load((folder / "balance.xml").c_str()));
    common = manager.get();
    registry[properties::common_property_manager_id] = manager;
    registry[properties::lang_property_manager_id] = std::make_shared<properties::PropertyManager>();
    properties::set_property_manager_registry(&registry);
  }
  // The registry is a member and dies with the fixture, so the global pointer must be cleared
  // first or it would dangle.
  void TearDown() override { properties::set_property_manager_registry(nullptr); }

  // Both look-ups are dereferenced at once, so the group and the property must exist before the
  // call.
  void set(const std::string& group, const std::string& name, const std::string& value) {
    common->find_group(group)->find_own_property(name)->set_value(value);
  }

  platform::test_support::TempFolder folder;
  properties::PropertyManagerRegistry registry;
  properties::PropertyManager* common = nullptr;
};

TEST_F(BalanceTest, CommonValuesFromTheTreeAndDefaultsWithoutIt) {
  CommonParam param;
  EXPECT_EQ(param.gold_at_start(), 150);
  EXPECT_EQ(param.vegetations_at_start(), (std::vector<std::string>{"rose", "tulip"}));
  EXPECT_EQ(param.water_at_start(), 8);
  EXPECT_FLOAT_EQ(param.bouquet_price_k(), 1.5f);
  set("root/common", "gold_at_start", "75");
  // No rebuild is needed: the bound property has pushed 75 into the same object. After release()
  // the 10 no longer arrives.
  EXPECT_EQ(param.gold_at_start(), 75);
  param.release();
  set("root/common", "gold_at_start", "10");
  EXPECT_EQ(param.gold_at_start(), 75);

  properties::set_property_manager_registry(nullptr);
  CommonParam bare;
  EXPECT_EQ(bare.gold_at_start(), 0);
  EXPECT_TRUE(bare.vegetations_at_start().empty());
  EXPECT_EQ(bare.water_at_start(), 5);
  EXPECT_FLOAT_EQ(bare.bouquet_price_k(), 1.3f);
}

TEST_F(BalanceTest, DifficultyFactorsPerDifficulty) {
  EXPECT_EQ(difficult_params(), nullptr);
  {
    DifficultParams params;
    EXPECT_EQ(difficult_params(), &params);
    struct Case {
      int current;
      float buy, sell, bug_life, pour, exp;
      int buy_100, pour_3;
    };
    // The last two columns are rounded: 0.8 x 100 + 0.5 = 80.5 gives 80, and 1.25 x 100 + 0.5 =
    // 125.5 gives 125. Indices 5 and -1 are stored as set, but their factors fall back to 1.
    const Case cases[] = {
        {0, 0.8f, 1.2f, 1, 1, 1.5f, 80, 3},
        {1, 1.25f, 1, 2, 0.5f, 2, 125, 2},  // trunc(0.5 x 3 + 0.5) = 2
        {5, 1, 1, 1, 1, 1, 100, 3},
        {-1, 1, 1, 1, 1, 1, 100, 3},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(c.current);
      params.set_current(c.current);
      EXPECT_EQ(params.current(), c.current);
      EXPECT_FLOAT_EQ(params.buy_price_k(), c.buy);
      EXPECT_FLOAT_EQ(params.sell_price_k(), c.sell);
      EXPECT_FLOAT_EQ(params.bug_life_k(), c.bug_life);
      EXPECT_FLOAT_EQ(params.pour_count_k(), c.pour);
      EXPECT_FLOAT_EQ(params.exp_k(), c.exp);
      EXPECT_EQ(params.scaled_buy_price(100), c.buy_100);
      EXPECT_EQ(params.scaled_pour_count(3), c.pour_3);
    }
    // Groups are named after the index and the name.
    EXPECT_NE(common->find_group("root/difficult/dif_1_hardcore"), nullptr);
  }
  EXPECT_EQ(difficult_params(), nullptr);
  EXPECT_EQ(difficult_name(0), "casual");
  EXPECT_EQ(difficult_name(Difficult::hardcore), "hardcore");
  EXPECT_EQ(difficult_name(2), "unknown");
}

TEST_F(BalanceTest, ExperienceTableFollowsTheDifficulty) {
  tandel::xml::Document skills;
  ASSERT_TRUE(skills.load(TESTDATA_DIR "/skills.xml"));
  EXPECT_EQ(build_exp_levels(skills), (Table{10, 20, 35}));  // no table: factor 1
  // Building the table is enough to change the next result, because build_exp_levels() finds it
  // through difficult_params(); its index starts at 0, casual.
  DifficultParams params;
  EXPECT_EQ(build_exp_levels(skills), (Table{15, 30, 52}));  // casual, 1.5: 15, 15, 22
  params.set_current(1);
  EXPECT_EQ(build_exp_levels(skills), (Table{20, 40, 70}));
  EXPECT_TRUE(build_exp_levels(tandel::xml::Document()).empty());
}

TEST(ExperienceLevels, LookUpsBothWays) {
  // The last step, 52 - 30 = 22, repeats beyond level 3, so level 4 needs 74. The largest int
  // gives 3 + (2147483647 - 52) / 22 = 97612893.
  const Table t{15, 30, 52};
  struct Case {
    int experience, level;
  };
  for (const Case& c : {Case{-5, 0}, Case{0, 0}, Case{14, 0}, Case{15, 1}, Case{51, 2},
                        Case{52, 3}, Case{73, 3}, Case{74, 4}, Case{2147483647, 97612893}}) {
    EXPECT_EQ(exp_level_of(t, c.experience), c.level) << c.experience;
  }
  struct Need {
    int level, experience;
  };
  // Level 6 lies three steps past the table: 52 + 3 x 22 = 118. The last row would need more than
  // an int holds, and the result stops at the largest int.
  for (const Need& n : {Need{-1, 0}, Need{0, 0}, Need{1, 15}, Need{3, 52}, Need{4, 74},
                        Need{6, 118}, Need{2147483647, 2147483647}}) {
    EXPECT_EQ(exp_for_level(t, n.level), n.experience) << n.level;
  }
  // One entry: no level beyond it needs anything, the look-up steps by it.
  EXPECT_EQ(exp_for_level(Table{20}, 2), 0);
  // The single entry is also the step: level 2 comes at 40 and level 3 only at 60.
  EXPECT_EQ(exp_level_of(Table{20}, 45), 2);
  // Empty: everything is level 0.
  EXPECT_EQ(exp_level_of(Table{}, 100), 0);
  EXPECT_EQ(exp_for_level(Table{}, 3), 0);
  // A last step of 0 stays at the last level instead of dividing by zero.
  EXPECT_EQ(exp_level_of(Table{10, 10}, 500), 2);
  EXPECT_EQ(exp_level_of(Table{0}, 500), 1);
  EXPECT_EQ(exp_level_of(Table{20, 10}, 500), 2);
}

TEST_F(BalanceTest, AutoBouquetLevelCountsFlowersAgainstThresholds) {
  AutoBouquetLevel levels(nullptr, "location_1");
  EXPECT_EQ(levels.path(), "root/auto_bouquet_level/location_1");
  struct Step {
    int add;
    int level, remaining;
    bool max;
    float progress;
  };
  // Each row adds to the total, which runs 0, 4, 14, 15, 35. The thresholds are 5 and 10, each
  // counted from the level before: at 14, level 1 has used 5, so 9 of 10 flowers give 0.9, and
  // level 2 comes at 15.
  const Step steps[] = {
      {0, 0, 5, false, 0},   {4, 0, 1, false, 0.8f}, {10, 1, 1, false, 0.9f},
      {1, 2, 0, true, 0},    {20, 2, 0, true, 0},
  };
  for (const Step& s : steps) {
    levels.add_flowers(s.add);
    SCOPED_TRACE(levels.total());
    EXPECT_EQ(levels.level(), s.level);
    EXPECT_EQ(levels.remaining(), s.remaining);
    EXPECT_EQ(levels.is_max(), s.max);
    EXPECT_FLOAT_EQ(levels.progress(), s.progress);
  }
  // A change of the thresholds recomputes from the same total (35).
  set("root/auto_bouquet_level/location_1", "levels_array", "30 10");
  EXPECT_EQ(levels.level(), 1);
  EXPECT_EQ(levels.remaining(), 5);
  set("root/auto_bouquet_level/location_1", "levels_array", "-1 5");
  EXPECT_EQ(levels.level(), 0);  // -1 is the largest unsigned threshold
  EXPECT_FLOAT_EQ(levels.progress(), 0);
}

TEST_F(BalanceTest, AutoBouquetRecordKeepsOnlyTheTotal) {
  AutoBouquetLevel levels(nullptr, "location_1");
  levels.add_flowers(14);
  const std::string bytes = record_bytes([&](io::OStream& out) { levels.write(out); });
  // The explicit length 8 keeps the zero bytes, which would end a plain literal. The total 14 is
  // 0x0e, stored low byte first, and nothing follows it.
  EXPECT_EQ(bytes.substr(21), std::string("\0\0\0\0\x0e\0\0\0", 8));
  AutoBouquetLevel back(nullptr, "location_2");  // no thresholds there
  ASSERT_TRUE(read_record_bytes(bytes, [&](io::IStream& in) { back.read(in); }));
  EXPECT_EQ(back.total(), 14u);
  // The level comes from the reader's own thresholds: with an empty list, level 0 is already the
  // top, whatever the total.
  EXPECT_TRUE(back.is_max());
}

}  // namespace
}  // namespace orvan::velmora
