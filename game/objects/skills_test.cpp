/*
 * Checks the skill table and the event counter on the skills document of the test data. The first
 * tests cover limits, factors, offers and raising; the next ones count events directly and then
 * through a hub with installed name sources. The last writes both objects to memory, reads them
 * back and tries each shorter prefix of the bytes. Expected numbers follow from the test document,
 * so a change there has to be matched here.
 */
#include "game/objects/skills.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>

#include "game/objects/item_test_support.h"
#include "game/objects/skill_events.h"
#include "libs/io/object_stream_test_support.h"

namespace orvan::velmora {
namespace {

using io::test::MemoryBuf;

class SkillsTest : public ::testing::Test {
 protected:
  // Declared before skills, which is built from it; members are initialised in this order.
  test::ItemWorld world{TESTDATA_DIR};
  Skills skills{world.skills()};
};

TEST_F(SkillsTest, LimitsComeFromTheLevelsUnlessListedAndSpecificKeysShareTheirFamilys) {
  struct Case {
    const char* key;
    float limit;
  };
  const Case cases[] = {
      {"buy_goods", 0.15f},  // listed, replacing the levels' sum 0.2
      {"sell_goods", 0.1f},  // the levels' sum
      {"new_product", 0.2f},
      {"new_product_specific_romashka", 0.3f},
      {"attack_specific_beetle", 0.4f},
      {"attack", 0.0f},  // none
  };
  for (const Case& c : cases) EXPECT_FLOAT_EQ(skills.limit_of(c.key), c.limit) << c.key;
  EXPECT_EQ(limit_key("new_product_specific_rose"), "new_product_specific");
  // A key without limit or effect still has the neutral factor.
  EXPECT_FLOAT_EQ(skills.skill_factor("attack"), 1.0f);
  EXPECT_EQ(skills.skill_level("trade"), 0);
  // An unknown skill gives 0, the same as a known one that was not raised.
  EXPECT_EQ(skills.skill_level("juggling"), 0);
}

TEST_F(SkillsTest, EffectsMoveFactorsNoFurtherThanTheLimitInTheirDirection) {
  struct Case {
    const char* key;
    std::vector<float> values;
    float factor, total, progress;
    bool at_limit;
  };
  // In the first row 0.1 + 0.1 passes the limit 0.15, so the total stops there and the factor at 1
  // - 0.15. The rose row goes past its family's limit 0.3 with a single 0.5 and ends at 0.7.
  const Case cases[] = {
      {"buy_goods", {0.1f, 0.1f}, 0.85f, 0.15f, 1.0f, true},
      {"buy_goods", {0.1f}, 0.9f, 0.1f, 0.1f / 0.15f, false},
      {"sell_goods", {0.04f}, 1.04f, 0.04f, 0.4f, false},
      {"sell_goods", {0.0998f}, 1.0998f, 0.0998f, 0.998f, true},  // within 0.0005
      {"new_product_specific_rose", {0.5f}, 0.7f, 0.3f, 1.0f, true},
      {"attack", {0.2f}, 1.0f, 0.0f, 0.0f, true},  // no limit: back to 1.0
  };
  for (const Case& c : cases) {
    // Effects pile up in a table, so each row needs its own.
    Skills fresh(world.skills());
    for (float v : c.values) fresh.apply_effect(c.key, v);
    EXPECT_NEAR(fresh.skill_factor(c.key), c.factor, 1e-6) << c.key;
    // at() throws for a missing key, so this also shows that an effect without a limit leaves an
    // entry in the totals.
    EXPECT_NEAR(fresh.totals().at(c.key), c.total, 1e-6) << c.key;
    EXPECT_NEAR(fresh.progress(c.key), c.progress, 1e-6) << c.key;
    EXPECT_EQ(fresh.at_limit(c.key), c.at_limit) << c.key;
  }
  EXPECT_EQ(skills.progress("buy_goods"), 0.0f) << "never applied";
  Skills damaged(world.skills());
  // Comparing NaN with the limit is false, so apply_effect doesn't clamp it and the total stays
  // NaN for progress to handle.
  damaged.apply_effect("sell_goods", std::nanf(""));
  EXPECT_EQ(damaged.progress("sell_goods"), 0.0f) << "a total that is not a number";
  EXPECT_FALSE(skills.at_limit("buy_goods"));
}

TEST_F(SkillsTest, OffersShowEachSkillsReachedShareAndRaisingAppliesTheNextLevel) {
  std::map<std::string, SkillOffer> offers;
  skills.collect_offers(offers);
  ASSERT_EQ(offers.size(), 4u);
  // trade: keys buy_goods (limit 0.15) and sell_goods (0.1); level sums 0.15 each.
  EXPECT_NEAR(offers["trade"].current_fraction, 0.0f, 1e-6);
  // The first level adds 0.15 to nothing, over a range of 0.15 + 0.1.
  EXPECT_NEAR(offers["trade"].next_fraction, 0.15f / 0.25f, 1e-6);
  EXPECT_EQ(offers["trade"].effects.size(), 2u);
  // charm's only key has the limit 0: no range, fractions 0 rather than NaN.
  EXPECT_EQ(offers["charm"].current_fraction, 0.0f);
  EXPECT_EQ(offers["charm"].next_fraction, 0.0f);

  // Both offers were collected before either raise. That works because they belong to different
  // skills, so neither is out of date.
  skills.raise_skill(offers["trade"]);
  skills.raise_skill(offers["growth"]);
  EXPECT_EQ(skills.skill_level("trade"), 1);
  EXPECT_NEAR(skills.skill_factor("buy_goods"), 0.9f, 1e-6);
  EXPECT_NEAR(skills.skill_factor("sell_goods"), 1.05f, 1e-6);
  EXPECT_NEAR(skills.skill_factor("new_product"), 0.8f, 1e-6);
  // Collected again to get the shares and effects of the new levels. Trade has now reached 0.15 of
  // 0.25, and its second level would make it 0.3 of 0.25, hence 1.2.
  skills.collect_offers(offers);
  EXPECT_NEAR(offers["trade"].current_fraction, 0.6f, 1e-6);
  EXPECT_NEAR(offers["trade"].next_fraction, 1.2f, 1e-6);
  EXPECT_TRUE(offers["growth"].effects.empty()) << "at the last level";
  EXPECT_EQ(offers["growth"].current_fraction, offers["growth"].next_fraction);

  // The offer is empty and the level is already the last, so raise_skill returns before counting
  // up.
  skills.raise_skill(offers["growth"]);
  EXPECT_EQ(skills.skill_level("growth"), 1) << "nothing above the last level";
  EXPECT_TRUE(skills.can_raise());
  // One more raise each uses up the remaining levels: trade's second, and the single one left to
  // helper_pour and charm.
  for (const char* name : {"trade", "helper_pour", "charm"}) {
    skills.collect_offers(offers);
    skills.raise_skill(offers[name]);
  }
  EXPECT_FALSE(skills.can_raise());
}

TEST_F(SkillsTest, AMissingDocumentLeavesEveryFactorAtOne) {
  // A document without nodes gives the constructor neither skills nor limits.
  tandel::xml::Document empty;
  Skills none(empty);
  std::map<std::string, SkillOffer> offers;
  none.collect_offers(offers);
  EXPECT_TRUE(offers.empty());
  EXPECT_FALSE(none.can_raise());
  EXPECT_EQ(none.skill_factor("buy_goods"), 1.0f);
}

TEST_F(SkillsTest, EventsCountThroughCopiesOfTheirTemplate) {
  SkillEvents events(skills);
  events.load_events(world.skills());
  std::map<std::string, float> taken;

  events.count_bug_killed("beetle");
  events.count_bug_killed("beetle");
  // Two events bring the count from 3 to 1, so nothing is finished yet.
  EXPECT_FALSE(events.take_pending(taken)) << "the first step needs 3";
  events.count_bug_killed("beetle");
  ASSERT_TRUE(events.take_pending(taken));
  EXPECT_EQ(taken.size(), 1u);
  EXPECT_NEAR(taken["attack_specific_beetle"], 0.15f, 1e-6) << "equal names add up";
  EXPECT_FALSE(events.take_pending(taken));

  // The earlier increment was taken, so the 0.2 below comes from the second step alone.
  events.count_bug_killed("beetle");  // the second step
  ASSERT_TRUE(events.take_pending(taken));
  EXPECT_NEAR(taken["attack_specific_beetle"], 0.2f, 1e-6);
  EXPECT_EQ(events.events().count("attack_specific_beetle"), 0u) << "used up";

  // A step without "value" completes at its first event.
  events.count_product_gathered("rose");
  ASSERT_TRUE(events.take_pending(taken));
  EXPECT_NEAR(taken["new_product_specific_rose"], 0.1f, 1e-6);
}

TEST_F(SkillsTest, EventsWithoutTemplateOrAtTheLimitChangeNothing) {
  SkillEvents events(skills);
  events.count_bug_killed("beetle");
  EXPECT_TRUE(events.events().empty()) << "no template loaded";
  events.load_events(world.skills());
  // SkillEvents holds a pointer to this table, so it sees a change made after it was built. The
  // 0.4 is the whole family limit, so the next kill returns before a copy of the template is made.
  skills.apply_effect("attack_specific_beetle", 0.4f);
  events.count_bug_killed("beetle");
  EXPECT_EQ(events.events().count("attack_specific_beetle"), 0u);
  std::map<std::string, float> taken;
  EXPECT_FALSE(events.take_pending(taken));
}

TEST_F(SkillsTest, HubEventsCountByTheNamesTheirSourcesGive) {
  SkillEvents events(skills);
  events.load_events(world.skills());
  GameEventHub hub;
  hub.set_sound_player(nullptr);
  hub.add_listener(&events);
  // Stand-ins: the listener hands them to the sources and never looks inside.
  alignas(16) unsigned char storage[16];
  auto* bug = reinterpret_cast<Bug*>(storage);
  auto* plant = reinterpret_cast<Vegetation*>(storage + 8);
  hub.raise_bug_killed(bug);
  EXPECT_EQ(events.events().count("attack_specific_beetle"), 0u) << "no source installed";

  SkillEvents::set_bug_name([](const Bug&) { return std::string("beetle"); });
  // Captured by reference below, so changing it later changes what the installed source answers.
  bool in_game = false;
  SkillEvents::set_plant_name([&](const Vegetation&) -> std::optional<std::string> {
    if (!in_game) return std::nullopt;
    return std::string("rose");
  });
  hub.raise_bug_killed(bug);
  hub.raise_product_gathered(plant, nullptr);
  // One kill leaves the first step unfinished, which is why the entry is still there and nothing
  // is pending.
  EXPECT_EQ(events.events().count("attack_specific_beetle"), 1u);
  std::map<std::string, float> taken;
  EXPECT_FALSE(events.take_pending(taken)) << "a plant of no game counts nothing";
  in_game = true;
  hub.raise_product_gathered(plant, nullptr);
  EXPECT_TRUE(events.take_pending(taken));
  EXPECT_EQ(taken.count("new_product_specific_rose"), 1u);
  // The sources are static and outlive the test, and the plant source refers to the local in_game,
  // so both are removed before it goes out of scope.
  SkillEvents::set_bug_name(nullptr);
  SkillEvents::set_plant_name(nullptr);
}

// Works for any type with a write(io::OStream&) method; here Skills and SkillEvents.
template <class T>
std::string stream_bytes(const T& object) {
  MemoryBuf buffer;
  io::OStream out(&buffer);
  object.write(out);
  return buffer.bytes();
}

TEST_F(SkillsTest, RecordsRoundTripAndTruncatedOnesStopCleanly) {
  skills.apply_effect("buy_goods", 0.1f);
  std::map<std::string, SkillOffer> offers;
  skills.collect_offers(offers);
  skills.raise_skill(offers["trade"]);
  SkillEvents events(skills);
  events.load_events(world.skills());
  // The kill leaves a half-counted step and the product a pending increment, so both maps of the
  // record have content.
  events.count_bug_killed("beetle");
  events.count_product_gathered("rose");

  const std::string skill_bytes = stream_bytes(skills);
  const std::string event_bytes = stream_bytes(events);
  {
    // Needs the same document as the original, because limits and definitions are not in the
    // record.
    Skills read_back(world.skills());
    MemoryBuf buffer(skill_bytes);
    io::IStream in(&buffer);
    read_back.read(in);
    EXPECT_FALSE(in.fail());
    EXPECT_EQ(read_back.factors(), skills.factors());
    EXPECT_EQ(read_back.totals(), skills.totals());
    EXPECT_EQ(read_back.skill_level("trade"), 1);
    EXPECT_EQ(read_back.limits(), skills.limits()) << "limits come from the data";
  }
  {
    SkillEvents read_back(skills);
    MemoryBuf buffer(event_bytes);
    io::IStream in(&buffer);
    read_back.read(in);
    EXPECT_FALSE(in.fail());
    EXPECT_EQ(read_back.pending(), events.pending());
    ASSERT_EQ(read_back.events().size(), events.events().size());
    const auto& steps = read_back.events().at("attack_specific_beetle");
    ASSERT_EQ(steps.size(), 2u);
    // The step needed 3 and one kill was counted before saving.
    EXPECT_FLOAT_EQ(steps.front().count, 2.0f);
    EXPECT_EQ(steps.front().effects, events.events().at("attack_specific_beetle").front().effects);
  }
  for (const std::string* bytes : {&skill_bytes, &event_bytes}) {
    // Stops one byte short of the full record, so each length tried is a truncated one and must
    // end in a failed stream. Length 0 already fails at the version.
    for (std::size_t length = 0; length < bytes->size(); ++length) {
      MemoryBuf buffer(bytes->substr(0, length));
      io::IStream in(&buffer);
      // Clears the exception mask, so a short read shows in fail() instead of throwing out of the
      // loop.
      in.exceptions(io::Stream::goodbit);
      if (bytes == &skill_bytes) {
        Skills read_back(world.skills());
        read_back.read(in);
      } else {
        SkillEvents read_back(skills);
        read_back.read(in);
      }
      EXPECT_TRUE(in.fail()) << length;
    }
  }
}

}  // namespace
}  // namespace orvan::velmora
