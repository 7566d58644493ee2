/*
 * Tests the medals of a profile: how a list is filled with missing kinds, how levels and counters
 * move, and what bytes are stored and read back. Most stream tests go through written() and
 * read_back(), which put a list behind a stream header and take it off again, and compare medals
 * by the one-line text of picture(). Damaged or foreign input is made by cutting or patching those
 * bytes at offsets counted from the header's length. After such a read, filling the list again
 * must bring it back to the full set.
 */
#include "game/economy/medal.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "game/world/user.h"
#include "libs/io/factory.h"
#include "libs/io/object_stream_test_support.h"
#include "libs/io/refs_io.h"
#include "tandel/skin/skinned_test_support.h"

namespace orvan::velmora {
namespace {

// Named apart from the quest tests' own Bytes, which their unit shares.
using StreamBytes = io::test::Bytes;
using io::test::MemoryBuf;

// Tests index filled lists by these places and cast without a check: 2 is target_clicks, 5
// bug_kill, 8 trade_medal, 9 gather_product. A change of order must change those indices too.
const std::vector<std::string> table_order = {
    "fast_reaction", "dont_hit_vegetation", "target_clicks", "game_complete",
    "dont_die_vegetation", "bug_kill", "game_win", "bouqet_medal",
    "trade_medal", "gather_product", "dragon_medal"};

std::vector<std::string> names_of(const MedalList& medals) {
  std::vector<std::string> names;
  // A null entry gets a name of its own, so a hole in a list shows up in a comparison instead of
  // crashing.
  for (const MedalPtr& medal : medals) names.push_back(medal ? medal->name() : "<null>");
  return names;
}

// Everything a medal stores, one line.
std::string picture(const Medal& medal) {
  // The factory name comes first, so two medals with equal text also agree in class, not just in
  // their values.
  std::string out = std::string(factory_name_of(&medal)) + " " + medal.name() + " level " +
                    std::to_string(medal.level()) + (medal.is_new() ? " new" : "");
  if (auto* counting = dynamic_cast<const CountingMedal*>(&medal))
    out += " count " + std::to_string(counting->count());
  if (auto* clicks = dynamic_cast<const TargetClicksMedal*>(&medal))
    out += " hits " + std::to_string(clicks->hits()) + (clicks->missed() ? " missed" : "");
  return out;
}

// Its length is where the list's own bytes begin; the tests that patch a stream count from there.
std::string stream_header() {
  MemoryBuf buffer;
  io::OStream out(&buffer);
  out.write_header();
  return buffer.bytes();
}

std::string written(const MedalList& medals) {
  MemoryBuf buffer;
  io::OStream out(&buffer);
  out.write_header();
  write_medals(out, medals);
  EXPECT_FALSE(out.fail());
  return buffer.bytes();
}

// Profiles are read with exceptions off; `mask` tries others.
MedalList read_back(const std::string& bytes, bool* failed = nullptr,
                    io::Stream::State mask = io::Stream::goodbit) {
  MemoryBuf buffer(bytes);
  io::IStream in(&buffer);
  // Set before the header is read, so the mask governs the whole read.
  in.exceptions(mask);
  in.read_header();
  MedalList medals;
  read_medals(in, medals);
  if (failed) *failed = in.fail();
  return medals;
}

TEST(MedalTest, ANewProfileGetsEveryKindInTableOrderFresh) {
  MedalList medals;
  fill_missing_medals(medals);
  EXPECT_EQ(names_of(medals), table_order);
  EXPECT_EQ(medal_kind_names(), table_order);
  // Class and highest level of each kind, in the same order as table_order.
  const std::vector<std::pair<std::string, int>> kinds = {
      {"FastReactionMedal", 3}, {"DontHitVegetationMedal", 3}, {"TargetClicksMedal", 1},
      {"GameCompleteMedal", 3}, {"DontDieVegetationMedal", 3}, {"BugKillMedal", 3},
      {"GameWinMedal", 1},      {"BouqetMedal", 3},            {"TradeMedal", 3},
      {"GatherProductMedal", 3}, {"DragonMedal", 3}};
  ASSERT_EQ(medals.size(), kinds.size());
  for (std::size_t i = 0; i < kinds.size(); ++i) {
    const Medal& medal = *medals[i];
    EXPECT_STREQ(factory_name_of(&medal), ("class orvan::velmora::" + kinds[i].first).c_str());
    EXPECT_EQ(medal.max_level(), kinds[i].second) << medal.name();
    EXPECT_EQ(medal.level(), 0);
    EXPECT_TRUE(medal.is_new());
    EXPECT_TRUE(medal.can_level_up());
    if (auto* counting = dynamic_cast<const CountingMedal*>(&medal)) {
      EXPECT_EQ(counting->count(), 0);
    }
  }
  auto* clicks = dynamic_cast<TargetClicksMedal*>(medals[2].get());
  ASSERT_NE(clicks, nullptr);
  EXPECT_EQ(clicks->hits(), 0);
  EXPECT_FALSE(clicks->missed());
}

TEST(MedalTest, MissingKindsAreAppendedBehindTheStoredOnes) {
  MedalList medals = {std::make_shared<TradeMedal>(), std::make_shared<BugKillMedal>()};
  // The raised level shows later that filling leaves stored medals as they were.
  medals[0]->level_up();
  fill_missing_medals(medals);
  std::vector<std::string> expected = {"trade_medal", "bug_kill"};
  for (const std::string& name : table_order)
    if (name != "trade_medal" && name != "bug_kill") expected.push_back(name);
  EXPECT_EQ(names_of(medals), expected);
  EXPECT_EQ(medals[0]->level(), 1);
  // A second fill finds every kind present and adds nothing.
  fill_missing_medals(medals);
  EXPECT_EQ(medals.size(), table_order.size());
}

TEST(MedalTest, FindMedalTakesTheFirstExactName) {
  auto first = std::make_shared<BugKillMedal>();
  auto second = std::make_shared<BugKillMedal>();
  // The leading null must be passed over, not dereferenced.
  const MedalList medals = {nullptr, first, second};
  EXPECT_EQ(find_medal(medals, "bug_kill"), first);
  EXPECT_EQ(find_medal(medals, "Bug_kill"), nullptr);
  EXPECT_EQ(find_medal(medals, "bug_kil"), nullptr);
  EXPECT_EQ(find_medal({}, "bug_kill"), nullptr);
}

TEST(MedalTest, LevelsRiseWithoutABoundAndCompareUnsigned) {
  GameWinMedal win;
  win.set_new(false);
  EXPECT_TRUE(win.can_level_up());
  win.level_up();
  EXPECT_TRUE(win.is_new());
  EXPECT_FALSE(win.can_level_up());
  win.level_up();  // callers test first; the medal itself does not
  EXPECT_EQ(win.level(), 2);
  EXPECT_FALSE(win.can_level_up());

  // A stored negative level is huge unsigned: it never rises.
  StreamBytes body;
  // A record is two leading words, the name behind its length (8 for game_win), the level and a
  // one-byte new flag. The level 0xFFFFFFFF reads back as -1.
  body.u32(0).u32(0).u32(8).text("game_win").u32(0xFFFFFFFF).text(std::string(1, '\0'));
  MemoryBuf buffer(body.str());
  io::IStream in(&buffer);
  GameWinMedal damaged;
  damaged.read(in);
  EXPECT_FALSE(in.fail());
  EXPECT_EQ(damaged.level(), -1);
  EXPECT_FALSE(damaged.can_level_up());
}

TEST(MedalTest, AMissedDayOfClicksIgnoresHitsUntilReset) {
  TargetClicksMedal clicks;
  clicks.count_hit();
  clicks.count_hit();
  EXPECT_EQ(clicks.hits(), 2);
  // A miss drops the two hits counted so far to 0, and the hit after it is not counted.
  clicks.count_miss();
  clicks.count_hit();
  EXPECT_EQ(clicks.hits(), 0);
  EXPECT_TRUE(clicks.missed());
  clicks.reset();
  clicks.count_hit();
  EXPECT_EQ(clicks.hits(), 1);
  EXPECT_FALSE(clicks.missed());
}

TEST(MedalTest, EachKindsRecordHasTheDocumentedBytes) {
  auto kill = std::make_shared<BugKillMedal>();
  kill->level_up();
  kill->add_count();
  kill->add_count();
  auto trade = std::make_shared<TradeMedal>();
  trade->add_money(250);
  trade->set_new(false);
  auto clicks = std::make_shared<TargetClicksMedal>();
  clicks->count_hit();
  clicks->count_miss();
  // Clears both the hit and the miss, so the record below holds one hit and a zero missed byte.
  clicks->reset();
  clicks->count_hit();
  auto win = std::make_shared<GameWinMedal>();
  struct Case {
    MedalPtr medal;
    std::string bytes;
  };
  // Each kind adds its own counters behind the common part: bug_kill its count of 2, trade_medal
  // the 250, target_clicks its hits and the missed byte, game_win nothing.
  const Case cases[] = {
      {kill, StreamBytes().u32(0).u32(0).u32(8).text("bug_kill").u32(1).text("\1").u32(2)},
      {trade, StreamBytes().u32(0).u32(0).u32(11).text("trade_medal").u32(0).text(std::string(1, '\0'))
                  .u32(250)},
      {clicks, StreamBytes().u32(0).u32(0).u32(13).text("target_clicks").u32(0).text("\1").u32(1)
                   .text(std::string(1, '\0'))},
      {win, StreamBytes().u32(0).u32(0).u32(8).text("game_win").u32(0).text("\1")},
  };
  for (const Case& c : cases) {
    MemoryBuf buffer;
    io::OStream out(&buffer);
    c.medal->write(out);
    EXPECT_EQ(buffer.bytes(), c.bytes) << c.medal->name();

    // Any version reads, and the stored name wins over the kind's own.
    std::string renamed = c.bytes;
    // Bytes 0 and 4 start the two leading words; byte 12, after the four-byte name length, is the
    // name's first letter.
    renamed[0] = 7;
    renamed[4] = 9;
    renamed[12] = 'X';
    MemoryBuf input(renamed);
    io::IStream in(&input);
    // A medal read directly takes no class from the stream, so the copy must be made as the right
    // kind beforehand.
    MedalPtr copy = c.medal->name() == "bug_kill"        ? MedalPtr(std::make_shared<BugKillMedal>())
                    : c.medal->name() == "trade_medal"   ? MedalPtr(std::make_shared<TradeMedal>())
                    : c.medal->name() == "target_clicks" ? MedalPtr(std::make_shared<TargetClicksMedal>())
                                                         : MedalPtr(std::make_shared<GameWinMedal>());
    copy->read(in);
    EXPECT_FALSE(in.fail());
    std::string expected = picture(*c.medal);
    // The class name is spelled differently, as in BugKillMedal, so the first match is the stored
    // name: bug_kill becomes Xug_kill.
    expected.replace(expected.find(c.medal->name()), 1, "X");
    EXPECT_EQ(picture(*copy), expected);
  }
}

TEST(MedalTest, AListRoundTripKeepsKindsLevelsCountersAndSharing) {
  MedalList medals;
  fill_missing_medals(medals);
  medals[0]->level_up();
  medals[0]->set_new(false);
  static_cast<BugKillMedal&>(*medals[5]).add_count();
  static_cast<TradeMedal&>(*medals[8]).add_money(77);
  static_cast<TargetClicksMedal&>(*medals[2]).count_hit();
  medals[6]->level_up();
  // The same medal twice in one stream is one medal after reading.
  medals.push_back(medals[5]);

  const MedalList read = read_back(written(medals));
  ASSERT_EQ(read.size(), medals.size());
  for (std::size_t i = 0; i < medals.size(); ++i) {
    EXPECT_EQ(picture(*read[i]), picture(*medals[i]));
    // Reading makes new medals; none is shared with the list that was written.
    EXPECT_NE(read[i], medals[i]);
  }
  EXPECT_EQ(read.back(), read[5]);
  // The two list slots are the only owners left: the stream that read the medal is gone and holds
  // no reference.
  EXPECT_EQ(read[5].use_count(), 2);
}

TEST(MedalTest, AProfileRecordCarriesItsMedals) {
  User user("Ann", "0");
  user.fill_missing_medals();
  ASSERT_EQ(names_of(user.medals()), table_order);
  user.medals()[3]->level_up();
  static_cast<GatherProductMedal&>(*user.medals()[9]).add_count();
  user.medals()[4]->set_new(false);
  MemoryBuf buffer;
  {
    // The inner scope ends the writer before the buffer's bytes are taken.
    io::OStream out(&buffer);
    out.write_header();
    user.write(out);
    EXPECT_FALSE(out.fail());
  }
  MemoryBuf input(buffer.bytes());
  io::IStream in(&input);
  in.exceptions(io::Stream::goodbit);
  in.read_header();
  User read("Ann", "0");
  read.read(in);
  EXPECT_FALSE(in.fail());
  ASSERT_EQ(read.medals().size(), user.medals().size());
  for (std::size_t i = 0; i < user.medals().size(); ++i)
    EXPECT_EQ(picture(*read.medals()[i]), picture(*user.medals()[i]));
}

TEST(MedalTest, ACountOfMinusTwoAnnouncesTheRealCount) {
  const MedalList medals = {std::make_shared<BugKillMedal>(), std::make_shared<GameWinMedal>(),
                            std::make_shared<DragonMedal>()};
  std::string bytes = written(medals);
  // The count lies one word behind the header. The check below makes sure of it before the bytes
  // are patched, so a changed layout stops the test here.
  const std::size_t count_at = stream_header().size() + 4;
  ASSERT_EQ(bytes.substr(count_at, 4), StreamBytes().u32(3).str());
  // 0xFFFFFFFE is -2 as a signed word; put before the old count, it makes the reader meet -2 and
  // then the real 3.
  bytes.insert(count_at, StreamBytes().u32(0xFFFFFFFE).str());
  EXPECT_EQ(names_of(read_back(bytes)),
            (std::vector<std::string>{"bug_kill", "game_win", "dragon_medal"}));
}

// A medal kind of a newer program: a reader without its factory skips it.
class FutureMedal : public CountingMedal {
 public:
  FutureMedal() : CountingMedal("future") {}
  std::int32_t max_level() const override { return 5; }
};

TEST(MedalTest, AMedalOfAnUnknownClassIsSkippedWithoutAHole) {
  std::string bytes;
  {
    // The factory lives just for this block: writing needs it, and once it is gone the reader
    // meets a class it cannot make.
    Factory<FutureMedal> future_factory("class orvan::velmora::FutureMedal");
    bytes = written({std::make_shared<BugKillMedal>(), std::make_shared<FutureMedal>(),
                     std::make_shared<GameWinMedal>()});
  }
  // Skipping must not count as a failure, whether the stream reports by its state or by throwing.
  for (io::Stream::State mask : {io::Stream::goodbit, io::Stream::default_exceptions}) {
    bool failed = true;
    MedalList read = read_back(bytes, &failed, mask);
    EXPECT_FALSE(failed);
    EXPECT_EQ(names_of(read), (std::vector<std::string>{"bug_kill", "game_win"}));
    // Two medals were kept, so nine are added to make eleven.
    fill_missing_medals(read);
    EXPECT_EQ(read.size(), table_order.size());
  }
}

TEST(MedalTest, DamagedListsKeepWhatWasReadBeforeTheDamage) {
  MedalList medals;
  fill_missing_medals(medals);
  const std::string whole = written(medals);
  const std::size_t head = stream_header().size();
  struct Case {
    std::string name;
    std::string bytes;
    std::size_t kept_at_most;
  };
  // The count word takes bytes head + 4 to head + 7; it is replaced and the intact medals follow
  // it.
  std::string huge_count = whole.substr(0, head + 4) + StreamBytes().u32(0x7FFFFFFF).str() +
                           whole.substr(head + 8);
  // The same impossible count, reached through the -2 marker, which makes the stream one word
  // longer.
  std::string minus_two_huge = whole.substr(0, head + 4) + StreamBytes().u32(0xFFFFFFFE).u32(0x7FFFFFFF).str() +
                               whole.substr(head + 8);
  // The last number is an upper bound on the medals kept. It is 0 for the huge counts although
  // whole records follow, so such a count must be refused before a medal is added. The cut at 5/22
  // is two and a half of eleven equal shares, which leaves two whole medals at most.
  const Case cases[] = {
      {"no count", whole.substr(0, head + 4), 0},
      {"count only", whole.substr(0, head + 8), 0},
      {"cut in the third medal", whole.substr(0, whole.size() * 5 / 22), 2},
      {"cut before the last byte", whole.substr(0, whole.size() - 1), 10},
      {"a count beyond the bytes", huge_count, 0},
      {"an announced count beyond the bytes", minus_two_huge, 0},
  };
  for (const Case& c : cases) {
    bool failed = false;
    MedalList read = read_back(c.bytes, &failed);
    EXPECT_TRUE(failed) << c.name;
    EXPECT_LE(read.size(), c.kept_at_most) << c.name;
    // What survives must be an unbroken run from the start of the list, with no null or half-read
    // medal in it.
    for (std::size_t i = 0; i < read.size(); ++i) EXPECT_EQ(read[i]->name(), table_order[i]);
    fill_missing_medals(read);
    EXPECT_EQ(read.size(), table_order.size()) << c.name;
    // A stream that throws reports the damage as its failure.
    EXPECT_THROW(read_back(c.bytes, nullptr, io::Stream::default_exceptions), io::Failure)
        << c.name;
  }
}

TEST(MedalTest, AFactoryCopyKeepsLevelNewFlagAndCounters) {
  TargetClicksMedal clicks;
  clicks.level_up();
  clicks.set_new(false);
  clicks.count_hit();
  clicks.count_miss();
  GatherProductMedal gather;
  gather.add_count();
  gather.add_count();
  gather.level_up();
  // The sources cover both sorts of counter: clicks has level 1, no hits and the missed flag,
  // gather level 1 and a count of 2.
  for (const Medal* source : std::vector<const Medal*>{&clicks, &gather}) {
    AbstractFactory* factory = find_factory(factory_name_of(source));
    ASSERT_NE(factory, nullptr);
    void* memory = factory->allocate();
    // Allocation and construction are separate steps: the copy is built in the raw memory from the
    // line above. The source goes in as an io::Object because the parameter carries no type of its
    // own.
    void* copy = factory->uninitialized_copy(memory, static_cast<const io::Object*>(source));
    // A void pointer cannot be cast dynamically, so it is first taken as the io::Object it was
    // built from.
    const auto* medal = dynamic_cast<const Medal*>(static_cast<io::Object*>(copy));
    ASSERT_NE(medal, nullptr);
    EXPECT_EQ(picture(*medal), picture(*source));
    factory->destroy(copy);
  }
}

TEST(MedalTest, TheDescriptionIsTheSkinTextOfTheCurrentLevel) {
  // Made before the skin is asked for, and kept to the end because the descriptions are looked up
  // while the test runs.
  tandel::test::SkinnedWorld world("");
  tandel::Skin* skin = tandel::Skin::instance();
  ASSERT_NE(skin, nullptr);
  skin->set_text("root/medals/@game_win_0", L"Not yet won");
  skin->set_text("root/medals/@game_win_1", L"Won the game");
  skin->set_text("root/medals/@bug_kill_2", L"Exterminator");
  GameWinMedal win;
  // The path is built from the medal's name and current level, so each level up selects another
  // text.
  EXPECT_EQ(win.description_path(), "root/medals/@game_win_0");
  EXPECT_EQ(win.description(), L"Not yet won");
  win.level_up();
  EXPECT_EQ(win.description(), L"Won the game");
  BugKillMedal kill;
  // Level 1 has no text set while level 2 has, so this medal shows both the missing and the found
  // case.
  kill.level_up();
  EXPECT_EQ(kill.description(), L"root/medals/@bug_kill_1");  // a missing text is its path
  kill.level_up();
  EXPECT_EQ(kill.description(), L"Exterminator");
}

}  // namespace
}  // namespace orvan::velmora
