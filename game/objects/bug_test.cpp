/*
 * Checks how a Bug takes its numbers from the property tree and an aura, reacts to hits and time,
 * and passes through its saved record. Most tests build a bug with make(), change it through hits,
 * ticks or properties, then compare its getters and the calls the BugField wrote into its log. The
 * log keeps growing, so a test clears it just before the step it examines. Properties must be in
 * the tree before make() where they govern strips, because a made bug keeps its strip timing. The
 * record tests feed hand-written bytes to read_bug and compare write_bug output byte for byte.
 */
#include "game/objects/bug.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "game/objects/bug_test_support.h"
#include "game/world/record_checks.h"
#include "libs/io/container_io.h"
#include "libs/io/istream.h"
#include "libs/io/object_stream_test_support.h"
#include "libs/io/ostream.h"
#include "libs/io/stream_primitives.h"
#include "platform/message_box.h"
#include "platform/random.h"
#include "tandel/spots/animation_spot.h"

namespace orvan::velmora {
namespace {

using io::test::MemoryBuf;
using test::BugField;
using Strings = std::vector<std::string>;

// Bugs are locals of the test bodies, so they are destroyed before the fixture's field, whose grid
// and image sets they work with.
class BugTest : public testing::Test {
 protected:
  void SetUp() override {
    // A fixed seed makes wandering and target mark offsets repeat from run to run.
    platform::srand(3);
    // These values are the base for the arithmetic below. A later set_bug on beetle overwrites
    // only the names it gives, so the rest of this list stays in force.
    field.set_bug("beetle", {{"speed", "60"},
                             {"attack", "3"},
                             {"life", "10"},
                             {"exp", "9"},
                             {"obst_radius", "5"},
                             {"click_radius", "30"},
                             {"items", "key; map"},
                             {"prize_k", "2"}});
    // Without looping the hit strip can run out, which is what lets a struck bug move again.
    field.set_property("root/bugs/beetle/anims/hit", "loop", "0");
  }
  // Returns a bug after init(), with its strips already set up. Edits to loop, play_time or
  // additive made later reach only bugs made afterwards.
  std::unique_ptr<Bug> make(const std::string& kind, int x = 100, int y = 100) {
    auto bug = std::make_unique<Bug>(
        kind, math::Vector2<float>(static_cast<float>(x), static_cast<float>(y)), field);
    bug->init();
    return bug;
  }
  // In the names used here, @ gives the aura's number, * the life factor, # the speed factor, +
  // the attack factor and $ the count of aura drops. For example, beetle@1*2#1.5+2 doubles life
  // and attack and speeds the bug up by half.
  Aura aura(const std::string& name) {
    std::string text = name;
    Aura a;
    a.parse(text);
    return a;
  }

  BugField field;
};

TEST(BugKindTest, DropsTheDifficultyPrefixAndCutsAtTheFirstOtherCharacter) {
  struct Case {
    const char* given;
    const char* kind;
  };
  // Only the part up to the first hyphen is a prefix. In a-b-c the a is dropped and the second
  // hyphen then ends the name, leaving b. Underscores and digits belong to a name; a dot, @ or
  // space ends it.
  const Case cases[] = {{"ladybug", "ladybug"},        {"hardcore-ladybug", "ladybug"},
                        {"ladybug.old", "ladybug"},    {"easy-snail@2*3", "snail"},
                        {"a-b-c", "b"},                {"green_bug2 x", "green_bug2"},
                        {"-", ""},                     {"", ""}};
  for (const Case& c : cases) EXPECT_EQ(clean_kind_name(c.given), c.kind) << c.given;
}

TEST_F(BugTest, TakesItsParametersWithDefaults) {
  // The name is cleaned before the lookup, so this bug finds the properties stored under beetle.
  auto bug = make("hardcore-beetle.x");
  EXPECT_EQ(bug->kind(), "beetle");
  EXPECT_EQ(bug->speed(), 60);
  EXPECT_EQ(bug->current_speed(), 60);
  EXPECT_EQ(bug->attack(), 3);
  EXPECT_FLOAT_EQ(bug->max_life(), 10.0f);
  EXPECT_FLOAT_EQ(bug->life(), 10.0f);
  EXPECT_EQ(bug->experience(), 9);
  EXPECT_EQ(bug->click_radius(), 30);
  // The list is split at the semicolon and the space after it is not part of the second name.
  EXPECT_EQ(bug->items(), (Strings{"key", "map"}));
  EXPECT_FLOAT_EQ(bug->prize_factor(), 2.0f);

  field.set_bug("plain", {{"life", "0"}});
  auto plain = make("plain");
  // The tree holds only life for this kind, so the values from here on are the built-in defaults.
  EXPECT_EQ(plain->speed(), 50);
  EXPECT_EQ(plain->attack(), 1);
  EXPECT_FLOAT_EQ(plain->max_life(), 1.0f);  // a life of 0 gives 1
  EXPECT_EQ(plain->experience(), 5);
  EXPECT_EQ(plain->obstacle_radius(), 25);
  EXPECT_EQ(plain->click_radius(), 25);
  EXPECT_TRUE(plain->reincarnation().empty());
  EXPECT_TRUE(plain->items().empty());
  // Live edits reach the bug.
  field.set_bug("plain", {{"speed", "70"}});
  // Speed follows the tree even after init(), unlike the strip timing, which is fixed at set-up.
  EXPECT_EQ(plain->speed(), 70);
  EXPECT_EQ(plain->current_speed(), 70);
}

TEST_F(BugTest, AnAuraScalesLifeExperienceSpeedAndAttack) {
  auto bug = make("beetle");
  // The life factor raises both current and maximum life, 10 x 2 = 20, so a fresh bug stays at
  // full health. Speed becomes 60 x 1.5 = 90 and attack 3 x 2 = 6.
  bug->apply_aura(aura("beetle@1*2#1.5+2"));
  EXPECT_FLOAT_EQ(bug->life(), 20.0f);
  EXPECT_FLOAT_EQ(bug->max_life(), 20.0f);
  // The fraction is cut off, not rounded: 19.5 gives 19.
  EXPECT_EQ(bug->experience(), 19);  // 9 x (2/3 + 1 + 1.5/3) = 19.5
  EXPECT_EQ(bug->speed(), 90);
  EXPECT_EQ(bug->current_speed(), 90);
  EXPECT_EQ(bug->attack(), 6);
  EXPECT_FLOAT_EQ(bug->speed_factor(), 1.5f);
  // Walking and eating play faster; standing keeps its time.
  EXPECT_NEAR(bug->move_set()[0]->play_time(), 1.0f / 1.5f, 0.001f);
  EXPECT_NEAR(bug->eat_set()[0]->play_time(), 1.0f / 1.5f, 0.001f);
  auto plain = make("beetle");
  plain->apply_aura(Aura());
  // An aura with neutral factors still raises experience, since the sum is then 1/3 + 1 + 1/3.
  EXPECT_EQ(plain->experience(), 15);  // 9 x 5/3
}

TEST_F(BugTest, HitsTakeTheComboAndShowTheHitUnlessSteady) {
  auto bug = make("beetle");
  field.log.clear();
  // Life loses damage times combo, 10 - 2 x 1.5 = 7, while the world is told the bare damage of 2.
  bug->hit(2.0f, 1.5f);
  EXPECT_FLOAT_EQ(bug->life(), 7.0f);
  EXPECT_EQ(field.log, Strings{"hit 2"});
  bug->tick(0.01f);
  EXPECT_TRUE(bug->hit_showing());
  EXPECT_EQ(bug->current_animation_set(), bug->hit_set());
  const math::Vector2<float> held = bug->position();
  // The bug is given a reason to move, so standing still can only come from the hit being shown.
  bug->mover().wander();
  bug->tick(0.1f);
  EXPECT_EQ(bug->position(), held);  // stands while the hit shows
  // Thirty steps of 0.05 make 1.5 seconds, enough for the non-looping hit strip to end.
  for (int i = 0; i < 30; ++i) bug->tick(0.05f);
  EXPECT_FALSE(bug->hit_showing());

  auto steady = make("beetle", 300, 300);
  // A steady bug still loses life, but it goes on walking with its move strips in the same tick
  // that would hold another bug.
  steady->set_steady(true);
  steady->mover().wander();
  steady->hit(1.0f, 1.0f);
  steady->tick(0.1f);
  EXPECT_NE(steady->position(), math::Vector2<float>(300.0f, 300.0f));
  EXPECT_EQ(steady->current_animation_set(), steady->move_set());
}

TEST_F(BugTest, DeathDropsItemsAndPrizesAndAHitOnZeroDoesNothing) {
  struct Case {
    const char* name;
    Strings drops;
  };
  const Case cases[] = {
      {"beetle", {"drop 2.0 plain"}},
      {"beetle@1$3", {"drop 2.0 aura", "drop 2.0 aura", "drop 2.0 aura"}},
  };
  for (const Case& c : cases) {
    auto bug = make("beetle");
    bug->apply_aura(aura(c.name));
    field.log.clear();
    // Damage far above the remaining life leaves life at exactly 0, not at -90.
    bug->hit(100.0f, 1.0f);
    EXPECT_TRUE(bug->is_dead());
    EXPECT_FLOAT_EQ(bug->life(), 0.0f);
    EXPECT_FALSE(bug->hit_showing());
    // The order matters: the death with its items comes first, then the prize drops, and the hit
    // is reported last.
    Strings expected = {"died key map @100,100"};
    expected.insert(expected.end(), c.drops.begin(), c.drops.end());
    expected.push_back("hit 100");
    EXPECT_EQ(field.log, expected) << c.name;
    field.log.clear();
    // A dead bug raises no event, so its items and prizes cannot be dropped a second time.
    bug->hit(5.0f, 1.0f);
    EXPECT_TRUE(field.log.empty());
  }
}

TEST_F(BugTest, AKilledBugWithAReincarnationTurnsIntoItsNextKind) {
  field.set_bug("beetle", {{"reincorn", "moth"}});
  // The change of kind waits for this strip to finish, so it must not loop.
  field.set_property("root/bugs/beetle/anims/reincorn", "loop", "0");
  field.set_bug("moth", {{"life", "4"}, {"exp", "6"}, {"obst_radius", "5"}, {"items", "wing"}});
  auto bug = make("beetle");
  bug->apply_aura(aura("beetle@2*2"));  // experience 9 x (2/3 + 1 + 1/3) = 18
  ASSERT_EQ(bug->experience(), 18);
  field.log.clear();
  // Lethal damage starts the change instead of a death. The hit is still reported, but died and
  // drop lines are absent.
  bug->hit(100.0f, 1.0f);
  EXPECT_FALSE(bug->is_dead());
  EXPECT_EQ(field.log, Strings{"hit 100"});  // no drops yet
  // The loop stops as soon as the kind changes and gives up after 60 x 0.05 = 3 seconds, so a
  // change that never comes fails the ASSERT instead of hanging.
  for (int i = 0; i < 60 && bug->kind() != "moth"; ++i) bug->tick(0.05f);
  ASSERT_EQ(bug->kind(), "moth");
  EXPECT_NE(std::find(field.log.begin(), field.log.end(), "play data/sounds/bug_changing"),
            field.log.end());
  // The new kind's life of 4 is doubled by the aura that stays with the bug, and current life is
  // filled up to it.
  EXPECT_FLOAT_EQ(bug->max_life(), 8.0f);
  EXPECT_FLOAT_EQ(bug->life(), 8.0f);
  // (6 + 18) scaled by the kept aura: 24 x 2 = 48.
  EXPECT_EQ(bug->experience(), 48);
  EXPECT_EQ(bug->aura().number(), 2);
  EXPECT_EQ(bug->items(), Strings{"wing"});
  EXPECT_TRUE(bug->reincarnation_set().empty());
  field.log.clear();
  // The moth names no further kind, so this time the same damage kills and drops the moth's items.
  bug->hit(100.0f, 1.0f);
  EXPECT_TRUE(bug->is_dead());
  EXPECT_EQ(field.log.front(), "died wing @100,100");
}

TEST_F(BugTest, TheTargetMarkStaysInsideTheClickSquare) {
  struct Case {
    int radius;
    int range;
  };
  // The expected range matches 2 x radius - 25 with a floor of 0: 30 gives 35, 13 gives 1, and 12
  // or 5 give 0. Offsets run from 0 to range - 1, so a range of 0 or 1 leaves only offset 0.
  for (const Case c : {Case{12, 0}, Case{5, 0}, Case{13, 1}, Case{30, 35}}) {
    field.set_bug("beetle", {{"click_radius", std::to_string(c.radius)}});
    auto bug = make("beetle");
    for (int i = 0; i < 50; ++i) {
      bug->show_target_mark();
      EXPECT_TRUE(bug->mark_shown());
      EXPECT_GE(bug->mark_offset().x(), 0);
      EXPECT_GE(bug->mark_offset().y(), 0);
      EXPECT_LE(bug->mark_offset().x(), std::max(0, c.range - 1)) << c.radius;
      EXPECT_LE(bug->mark_offset().y(), std::max(0, c.range - 1)) << c.radius;
    }
    bug->hide_target_mark();
    EXPECT_FALSE(bug->mark_shown());
  }
}

TEST_F(BugTest, TheHintComesThreeSecondsAfterCreation) {
  auto bug = make("beetle", 40, 60);
  bug->apply_aura(aura("beetle@3"));
  // The bug must stay where it was made, because the hint reports its position.
  bug->mover().set_may_wander(false);
  field.log.clear();
  // Eleven steps of 0.25 reach 2.75 seconds; the twelfth makes exactly 3. These steps add up
  // without rounding error in a float.
  for (int i = 0; i < 11; ++i) bug->tick(0.25f);
  EXPECT_TRUE(field.log.empty());
  bug->tick(0.25f);
  EXPECT_EQ(field.log, Strings{"hint bug_3 @40,60"});
  // Five more seconds show that the hint is given once.
  for (int i = 0; i < 100; ++i) bug->tick(0.05f);
  EXPECT_EQ(field.log.size(), 1u);
}

TEST_F(BugTest, DrawOrderIsTheFeetLine) {
  auto bug = make("beetle", 100, 77);
  // 8-pixel frames: 77 + 4 - 15.
  EXPECT_EQ(bug->draw_priority(), 66);
  // Making a beetle loaded its strips, while no moth was made on this field.
  EXPECT_TRUE(bug_images_loaded(field, "beetle"));
  EXPECT_FALSE(bug_images_loaded(field, "moth"));
}

// Fails at the point where a bug asks for its image sets, so set-up breaks partway through.
class BrokenSkinField : public BugField {
 public:
  CreatureImages& creature_images(const std::string& animation) override {
    throw std::runtime_error("no image for " + animation);
  }
};

TEST(CreateBugTest, AKindThatCannotBeSetUpIsReportedAndNotMade) {
  BrokenSkinField field;
  field.set_bug("beetle", {{"obst_radius", "5"}});
  std::vector<platform::MessageBoxRequest> boxes;
  auto previous = platform::SetMessageBoxResponder([&](const platform::MessageBoxRequest& box) {
    boxes.push_back(box);
    return static_cast<int>(platform::IdOk);
  });
  EXPECT_EQ(create_bug("hardcore-beetle", {100.0f, 100.0f}, field), nullptr);
  // The responder holds boxes by reference, so the previous one goes back before a failing ASSERT
  // can end the test and destroy boxes.
  platform::SetMessageBoxResponder(previous);
  ASSERT_EQ(boxes.size(), 1u);
  // The message carries the name as given, prefix included, not the cleaned kind.
  EXPECT_EQ(boxes[0].text, "Can't init bug: hardcore-beetle");
  EXPECT_EQ(boxes[0].caption, "Error");
  EXPECT_EQ(field.total_blocks(), 0);  // its cells went with it
  // A second field puts its own property registry and image lookup in place of the first one's, so
  // beetle has to be described again here.
  BugField sound;
  sound.set_bug("beetle", {{"obst_radius", "5"}});
  auto bug = create_bug("beetle", {100.0f, 100.0f}, sound);
  ASSERT_NE(bug, nullptr);
  EXPECT_EQ(bug->move_set().size(), 8u);
}

// Writes a record as the given version lays it out, fields in the order read_bug takes them.
// Versions 5, 6 and 7 differ only in the leading number. The kind and stolen product can be
// replaced to build records that must be refused.
std::string bug_record(int version, const std::string& kind = "beetle",
                       const std::string& stolen = "apple") {
  MemoryBuf buffer;
  {
    io::OStream out(&buffer);
    out << std::int32_t{version} << kind << 4.5f;
    out << std::int32_t{4} << 40.0f << 60.0f << std::int32_t{-1} << false << 40.0f << 60.0f
        << false << false << true << true << false << false;
    if (version >= 1) out << stolen;
    if (version >= 2) out << true;
    if (version >= 3) out << std::int32_t{0} << std::int32_t{2} << 1.0f << 1.0f << std::int32_t{0} << 1.0f;
    if (version >= 4) out << true;
    if (version >= 5) {
      out << 1.25f << std::int32_t{33} << std::int32_t{34} << std::int32_t{7} << 12.0f
          << std::int32_t{21} << std::int32_t{6} << std::int32_t{26} << std::string("moth");
      io::write_container(out, Strings{"a", "b"});
      out << 1.5f;
    }
    if (version >= 8) out << std::int32_t{3} << std::int32_t{4};
    // Version 8 alone ends in two flags, and a bug read from it does not show its mark even though
    // both are true. From version 9 a single flag says whether the mark is shown.
    if (version == 8) out << true << true;
    if (version >= 9) out << true;
  }
  return buffer.bytes();
}

TEST_F(BugTest, ReadsEveryRecordVersion) {
  for (int version = 0; version <= 9; ++version) {
    Bug bug(field);
    const std::string bytes = bug_record(version);
    MemoryBuf input(bytes);
    io::IStream in(&input);
    // With exceptions off, a bad read is seen through fail(), so the loop can name the version
    // concerned.
    in.exceptions(0);
    read_bug(in, bug);
    ASSERT_FALSE(in.fail()) << version;
    // Every byte must be used up, otherwise whatever follows the bug in a stream would be read
    // from the wrong place.
    EXPECT_EQ(input.position(), bytes.size()) << version;
    EXPECT_EQ(bug.kind(), "beetle");
    EXPECT_FLOAT_EQ(bug.life(), 4.5f);
    EXPECT_EQ(bug.position(), math::Vector2<float>(40.0f, 60.0f));
    EXPECT_EQ(bug.stolen_product(), version >= 1 ? "apple" : "");
    EXPECT_EQ(bug.is_gone(), version >= 2);
    EXPECT_EQ(bug.aura().number(), version >= 3 ? 2 : 0);
    EXPECT_EQ(bug.steady(), version >= 4);
    // From version 5 the record carries the bug's own numbers, chosen to differ from the tree's:
    // speed 33 against 60, for example. Life is in the record in all versions.
    if (version >= 5) {
      EXPECT_EQ(bug.speed(), 33);
      EXPECT_EQ(bug.current_speed(), 34);
      EXPECT_EQ(bug.attack(), 7);
      EXPECT_FLOAT_EQ(bug.max_life(), 12.0f);
      EXPECT_EQ(bug.experience(), 21);
      EXPECT_EQ(bug.reincarnation(), "moth");
      EXPECT_EQ(bug.items(), (Strings{"a", "b"}));
      EXPECT_FLOAT_EQ(bug.prize_factor(), 1.5f);
      EXPECT_FLOAT_EQ(bug.speed_factor(), 1.25f);
    } else {
      // From the tree instead.
      EXPECT_EQ(bug.speed(), 60);
      EXPECT_FLOAT_EQ(bug.max_life(), 10.0f);
      EXPECT_EQ(bug.items(), (Strings{"key", "map"}));
    }
    EXPECT_EQ(bug.mark_offset(), version >= 8 ? math::Point2<int>(3, 4) : math::Point2<int>(0, 0));
    EXPECT_EQ(bug.mark_shown(), version >= 9);
    EXPECT_EQ(bug.move_set().size(), 8u) << version;
  }
}

TEST_F(BugTest, RecordRoundTripsAndCutRecordsFail) {
  auto bug = make("beetle");
  bug->apply_aura(aura("beetle@1*2"));
  bug->set_steady(true);
  bug->show_target_mark();
  MemoryBuf output;
  {
    io::OStream out(&output);
    write_bug(out, *bug);
  }
  Bug copy(field);
  {
    MemoryBuf input(output.bytes());
    io::IStream in(&input);
    read_bug(in, copy);
  }
  MemoryBuf again;
  {
    io::OStream out(&again);
    write_bug(out, copy);
  }
  // Comparing a second writing with the first covers each written field, including those without a
  // getter check here.
  EXPECT_EQ(again.bytes(), output.bytes());
  // Each proper prefix must fail, from the empty record up to one byte short of the whole.
  for (std::size_t cut = 0; cut < output.bytes().size(); ++cut) {
    Bug partial(field);
    MemoryBuf input(output.bytes().substr(0, cut));
    io::IStream in(&input);
    in.exceptions(0);
    read_bug(in, partial);
    EXPECT_TRUE(in.fail()) << cut;
  }
}

TEST_F(BugTest, ARecordNamingNoKindOfTheGameIsRefusedAndAddsNoPropertyGroup) {
  struct Case {
    const char* what;
    std::string kind, stolen;
  };
  const Case cases[] = {
      {"empty kind", "", "apple"},
      {"kind with a path", "beetle/../moth", "apple"},
      {"kind with a control byte", std::string("bee\0tle", 7), "apple"},
      {"kind of 65 letters", std::string(65, 'b'), "apple"},
      {"stolen product with a space", "beetle", "red apple"},
  };
  // Counted after SetUp, so beetle's own groups are already included and only additions by
  // read_bug would show.
  const std::size_t groups = properties::common_property_manager()->groups().size();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Bug bug(field);
    MemoryBuf input(bug_record(9, c.kind, c.stolen));
    io::IStream in(&input);
    in.exceptions(0);
    read_bug(in, bug);
    EXPECT_TRUE(in.fail());
    EXPECT_NE(take_refused_value().find("bug: "), std::string::npos);
    // The refusal comes before any strips are set up.
    EXPECT_TRUE(bug.move_set().empty());
  }
  EXPECT_EQ(properties::common_property_manager()->groups().size(), groups);
}

TEST_F(BugTest, BugsOfAKindShareItsTimingAndLaterBugsFollowAnEdit) {
  field.set_property("root/bugs/beetle/anims/move", "play_time", "2");
  field.set_property("root/bugs/beetle/anims/eat", "additive", "true");
  auto first = make("beetle");
  // Different indexes are checked on purpose, since one setting applies to the whole set of strips
  // of an animation.
  EXPECT_FLOAT_EQ(first->move_set()[0]->play_time(), 2.0f);
  EXPECT_FALSE(first->hit_set()[0]->loop());
  EXPECT_TRUE(first->move_set()[0]->loop());
  EXPECT_TRUE(first->eat_set()[3]->is_additive());
  EXPECT_FALSE(first->move_set()[3]->is_additive());

  field.set_property("root/bugs/beetle/anims/move", "play_time", "4");
  field.set_property("root/bugs/beetle/anims/hit", "loop", "true");
  auto second = make("beetle");
  EXPECT_FLOAT_EQ(second->move_set()[5]->play_time(), 4.0f);
  EXPECT_TRUE(second->hit_set()[5]->loop());
  // A bug keeps the spots it was set up with.
  EXPECT_FLOAT_EQ(first->move_set()[5]->play_time(), 2.0f);
}

}  // namespace
}  // namespace orvan::velmora
