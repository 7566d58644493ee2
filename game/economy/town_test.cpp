/*
 * Checks towns from construction to saving: quests and texts loaded by location name, traders made
 * on request, finished quests leaving the log, the menu request passing between panel and town,
 * and how whole, cut and damaged data is taken. The tests steer a town through the shared world,
 * whose quest files, marks and log they change before or between calls. Many towns get a null
 * game, which turns off the quest log and the panel. The tests that replace a static hook, such as
 * the town maker or the warning sink, put it back themselves.
 */
#include "game/economy/town.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "framework/util/damaged_data_file.h"
#include "platform/testing/temp_folder.h"
#include "platform/warning.h"

#include "game/economy/town_test_support.h"
#include "libs/core/text_conversion.h"
#include "tandel/controls/control.h"

namespace orvan::velmora {
namespace {

using town_test::bytes_of;
using town_test::describe_holders;
using town_test::fixture;
using town_test::read_bytes;

// Lists the names in the order the quests are iterated, which the expectations below take to be
// alphabetical.
std::vector<std::string> quest_names(const Town& town) {
  std::vector<std::string> names;
  for (const auto& [name, quest] : town.quests().quests()) names.push_back(name);
  return names;
}

class TownTest : public testing::Test {
 protected:
  // The test framework builds a new fixture for each test, so quest files, marks and log entries
  // set in one test do not reach the next.
  town_test::TownWorld world;
};

TEST_F(TownTest, ANewTownLoadsItsQuestsAndTheirTexts) {
  SimpleTown town(nullptr, "vale");
  EXPECT_EQ(town.name(), "vale");
  EXPECT_EQ(quest_names(town), (std::vector<std::string>{"alpha", "beta", "gamma"}));
  EXPECT_EQ(town.quests().find("alpha")->header(), L"Flour for the baker");
  EXPECT_EQ(town.quests().find("beta")->header(), L"Beta");
  EXPECT_EQ(town.quest_manager().town(), &town);
  EXPECT_TRUE(town.traders().empty());
  EXPECT_FALSE(town.menu_requested());
}

// With neither a file nor quests the town still has to work: having no quests counts as all done,
// an update without a game or panel passes through, and an unknown trader comes back as a default
// one.
TEST_F(TownTest, ATownWithoutDataIsEmpty) {
  SimpleTown town(nullptr, "nowhere");
  EXPECT_TRUE(town.quests().empty());
  EXPECT_TRUE(town.all_quests_done());
  town.update(0.1f);
  Trader* trader = town.trader("tom");
  ASSERT_NE(trader, nullptr);
  EXPECT_EQ(*trader, Trader());
  // The first request put the trader into the map, so the second finds that entry and returns the
  // same address.
  EXPECT_EQ(town.trader("tom"), trader) << "made once";
}

TEST_F(TownTest, TradersAreMadeOnFirstRequest) {
  SimpleTown town(nullptr, "vale");
  Trader* tom = town.trader("tom");
  EXPECT_EQ(tom->name(), "tom");
  EXPECT_TRUE(tom->has_buy_items());
  EXPECT_EQ(town.traders().size(), 1u);
}

TEST_F(TownTest, UpdatingDropsOneFinishedQuestOfTheTownFromTheLog) {
  // A real game is needed here, because update skips the quest log when the town has none.
  Game game;
  SimpleTown town(&game, "vale");
  town.quests().find("alpha")->set_status(quest_status_done);
  town.quests().find("beta")->set_status(quest_status_done);
  world.log.add_quest("vale/alpha", "", L"", "alpha", "vale");
  world.log.add_quest("vale/beta", "", L"", "beta", "vale");
  // Each update asks the log to drop one finished quest. Both are done, yet only alpha goes now
  // and beta waits for the second update.
  town.update(0.1f);
  ASSERT_EQ(world.log.entries().size(), 1u);
  EXPECT_EQ(world.log.entries().begin()->first, "vale/beta");
  town.update(0.1f);
  EXPECT_TRUE(world.log.entries().empty());
}

TEST_F(TownTest, ASavedTownReadsBackWithItsQuestsMergedWithTheFile) {
  world.marks.insert("gate");
  SimpleTown town(nullptr, "vale");
  town.trader("tom");
  town.trader("nobody");
  town.quest_manager().check_quests();
  town.quests().find("beta")->set_status(quest_status_done);
  // Remembered before the write, so that the loaded manager can compare its state with this one;
  // the state_changed check further down depends on it.
  town.quest_manager().remember_state();
  const std::string bytes = bytes_of([&](io::OStream& out) { town.write(out); });

  // The file is swapped between write and read. The later one adds the quest delta and lacks
  // alpha's sub-quest chat, so the read has to merge the saved state into different quests.
  world.quest_files["vale"] = fixture("vale_quests_later.xml");
  SimpleTown back(nullptr);
  ASSERT_TRUE(read_bytes(bytes, [&](io::IStream& in) { back.read(in); }));
  EXPECT_EQ(back.name(), "vale");
  EXPECT_EQ(back.traders(), town.traders());
  EXPECT_EQ(quest_names(back), (std::vector<std::string>{"alpha", "beta", "delta", "gamma"}));
  EXPECT_EQ(back.quests().find("beta")->status(), quest_status_done) << "saved state kept";
  EXPECT_TRUE(back.quests().find("alpha")->is_enabled());
  EXPECT_FALSE(back.quests().find("delta")->is_enabled()) << "a new quest in its first state";
  EXPECT_EQ(back.quests().find("alpha")->find_sub_quest("chat"), nullptr);
  EXPECT_EQ(describe_holders(back), "mayor: alpha/ask beta/b1\nsmith: gamma/g1\n")
      << "the sub-quest gone from the file is dropped quietly";
  EXPECT_EQ(back.quests().find("alpha")->header(), L"Flour for the baker");
  EXPECT_TRUE(back.quest_manager().state_changed()) << "a remembered sub-quest is gone";

  back.quest_manager().check_quests();
  // The farmer is not among the holders listed right after the read; the check has to run before
  // the active set is compared.
  EXPECT_EQ(back.quest_manager().active_holders(),
            (std::set<std::string>{"farmer", "mayor", "smith"}));
}

// SimpleTown writes its own version and then lets Town write its version, the name and the
// traders. Only this start is compared, so the quest and manager parts may change without touching
// the test.
TEST_F(TownTest, TheRecordStartsWithBothVersionsAndTheName) {
  SimpleTown town(nullptr, "vale");
  const std::string bytes = bytes_of([&](io::OStream& out) { town.write(out); });
  const std::string head = bytes_of([&](io::OStream& out) {
    out << std::int32_t{0} << std::int32_t{0} << std::string("vale") << std::int32_t{0};
  });
  EXPECT_EQ(bytes.substr(0, head.size()), head) << "no traders: a count of 0";
}

TEST_F(TownTest, ACutRecordFailsCleanly) {
  world.marks.insert("gate");
  SimpleTown town(nullptr, "vale");
  town.trader("tom");
  town.quest_manager().check_quests();
  const std::string bytes = bytes_of([&](io::OStream& out) { town.write(out); });
  // Tries each length from 0 to one byte short of the whole record, so that a cut inside any field
  // is covered. Each of them has to be reported as a failed read.
  for (std::size_t size = 0; size < bytes.size(); ++size) {
    SimpleTown back(nullptr);
    EXPECT_FALSE(read_bytes(bytes.substr(0, size), [&](io::IStream& in) { back.read(in); }))
        << size;
    EXPECT_EQ(describe_holders(back).find("foreign"), std::string::npos) << size;
  }
}

// Town::read forgets the sub-quests before it reads anything. Were that done later, a throw could
// leave the manager holding sub-quests of quests that have already been replaced.
TEST_F(TownTest, AReadThatThrowsLeavesNoHolderInTheOldQuests) {
  world.marks.insert("gate");
  SimpleTown town(nullptr, "vale");
  town.quest_manager().check_quests();
  const std::string bytes = bytes_of([&](io::OStream& out) { town.write(out); });
  // The quests are read, the manager is not.
  const std::size_t cut = bytes.size() - bytes_of([&](io::OStream& out) {
                                            town.quest_manager().write(out);
                                          }).size() + 2;
  for (const std::size_t size : {std::size_t{30}, cut}) {
    SimpleTown back(nullptr, "vale");
    // Gives the town holders of its own before the read, as otherwise the empty sets expected
    // below would prove nothing.
    back.quest_manager().check_quests();
    std::stringbuf buffer(bytes.substr(0, size));
    io::IStream in(&buffer);
    // Makes a failing read throw at once instead of only setting the stream's state, which takes
    // the path out of read that is tested here.
    in.exceptions(io::Stream::default_exceptions);
    EXPECT_ANY_THROW(back.read(in)) << size;
    EXPECT_TRUE(back.quest_manager().holders().empty()) << size;
    EXPECT_TRUE(back.quest_manager().active_holders().empty()) << size;
    // The manager has to be usable after the failed read, so a further check must run through.
    back.quest_manager().check_quests();
  }
}

// A panel without a screen. It counts its living instances in a number owned by the test, lets the
// test press the menu button through a field and adds up the time passed to the quest button.
class FakePanel : public TownPanel {
 public:
  explicit FakePanel(int& alive) : alive_(alive) { ++alive_; }
  ~FakePanel() override { --alive_; }
  bool menu_requested() const override { return pressed; }
  void clear_menu_request() override { pressed = false; }
  void update_quest_button(float dt) override { blinked += dt; }

  bool pressed = false;
  float blinked = 0;

 private:
  int& alive_;
};

class ShownTown : public TownTest {
 protected:
  // The town member is already built when this body runs, with the resources in place by then.
  // That is early enough for the panel, as its maker is looked up each time the town is shown.
  ShownTown() {
    TownResources resources = Town::resources();
    resources.panel = [this](tandel::Control&, Game&) {
      return std::make_unique<FakePanel>(panels);
    };
    Town::set_resources(std::move(resources));
  }
  // Valid only while the town is shown, since there is no panel before show or after hide. The
  // cast holds because the maker above creates nothing but FakePanel.
  FakePanel& panel() { return *static_cast<FakePanel*>(town.panel()); }

  // Declared before the town, so it is destroyed after it: a panel still open at the end of a test
  // counts itself down in its destructor.
  int panels = 0;
  Game game;
  SimpleTown town{&game, "vale"};
  tandel::Control screen;
};

TEST_F(ShownTown, ThePanelsMenuButtonRequestsTheMenuOnce) {
  town.show(screen);
  ASSERT_NE(town.panel(), nullptr);
  panel().pressed = true;
  EXPECT_FALSE(town.menu_requested()) << "seen at the next update";
  town.update(0.25f);
  EXPECT_TRUE(town.menu_requested());
  EXPECT_FLOAT_EQ(panel().blinked, 0.25f);
  // Has to clear the panel's request as well as the town's. Were the button left pressed, the next
  // update would request the menu again.
  town.clear_menu_request();
  EXPECT_FALSE(panel().pressed);
  town.update(0.25f);
  EXPECT_FALSE(town.menu_requested());

  town.request_menu();
  EXPECT_TRUE(town.menu_requested());
}

TEST_F(ShownTown, ShowingAgainReplacesThePanelAndHidingRemovesBoth) {
  town.show(screen);
  EXPECT_EQ(town.background().parent(), &screen);
  tandel::Control other;
  town.show(other);
  // The count stays at 1 because the old panel is destroyed when the town is shown again.
  EXPECT_EQ(panels, 1);
  EXPECT_EQ(town.background().parent(), &other);
  town.show_panel(other);
  EXPECT_EQ(panels, 1);
  town.hide();
  EXPECT_EQ(panels, 0);
  EXPECT_EQ(town.background().parent(), nullptr);
  // With the panel gone, the update has to return before it asks for a menu request.
  town.update(0.1f);
}

TEST_F(TownTest, TheGameMakesSimpleTownsOnceInstalled) {
  install_town_maker();
  Game game;
  const std::shared_ptr<SimpleTown> town = game.town("vale");
  // The maker is static and would outlive this test, so it is taken out before the first assertion
  // that could end the test early.
  Game::set_town_maker(nullptr);
  ASSERT_NE(town, nullptr);
  EXPECT_EQ(town->game(), &game);
  EXPECT_EQ(quest_names(*town), (std::vector<std::string>{"alpha", "beta", "gamma"}));
  EXPECT_TRUE(game.all_town_quests_done());
}

}  // namespace
}  // namespace orvan::velmora

namespace orvan::velmora {
namespace {

// The game's own first town, from the project's data.
TEST_F(TownTest, TheFirstTownOfTheGamesData) {
  const std::string folder = std::string(TESTDATA_DIR) + "/../../../content/xml/locations/";
  world.quest_files["location_1"] = folder + "location_1_quests.xml";
  tandel::xml::Document location;
  ASSERT_TRUE(location.load(folder + "location_1.xml"));
  // Whatever location a trader asks for, it gets this one document.
  Trader::set_location_documents([&](const std::string&) { return &location; });

  SimpleTown town(nullptr, "location_1");
  // The enabled quests and the active holders below are the result of this check.
  town.quest_manager().check_quests();
  EXPECT_EQ(town.quest_manager().enabled_quests().front(), "welcome");
  EXPECT_EQ(town.quest_manager().active_holders().count("mayor"), 1u);

  EXPECT_EQ(town.trader("florist")->sell(),
            (Trader::Goods{{"flowers", "bellflower"}, {"flowers", "daisy"},
                           {"flowers", "sunflower"}, {"flowers", "tulip"}}));
  EXPECT_FALSE(town.trader("florist")->has_buy_items());
  EXPECT_EQ(town.trader("trader")->buy(),
            (Trader::Goods{{"seeds", "bellflower_0"}, {"seeds", "daisy_0"}, {"seeds", "tulip_0"},
                           {"tools", "iron_sword"}}));
}

}  // namespace
}  // namespace orvan::velmora

namespace orvan::velmora {
namespace {

// A quest file that is there and does not read whole (cut at its end, bytes
// flipped in its middle, no quests in it) is told as damaged world data,
// so the run ends before a town without its quests is played or saved; a
// town with no file is not.
TEST_F(TownTest, ADamagedQuestFileIsToldAsDamagedWorldData) {
  std::ifstream in(fixture("vale_quests.xml"), std::ios::binary);
  const std::string whole((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Makes sure the damage below fits into the file. At 201 bytes the flip covers bytes 100 to 115
  // and the cut leaves 137.
  ASSERT_GT(whole.size(), 200u);
  std::string flipped = whole;
  for (std::size_t i = 0; i < 16; ++i) flipped[whole.size() / 2 + i] ^= '\xFF';
  // The zeroed case keeps the full length, so its damage does not show in the file size. The last
  // one is well-formed XML and counts as damaged only because it has no quests.
  const struct {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"cut at its end", whole.substr(0, whole.size() - 64)},
      {"its end zeroed", whole.substr(0, whole.size() - 64) + std::string(64, '\0')},
      {"flipped in its middle", flipped},
      {"no quests", "<?xml version=\"1.0\"?>\n<towns/>\n"},
  };
  platform::test_support::TempFolder folder("velmora-town-quests");
  const std::string path = folder.Path() + "/vale_quests.xml";
  std::vector<std::string> warned;
  // Collects the warnings for the count at the end. The earlier sink is kept to be put back, as
  // the setting is global.
  const platform::WarningSink before =
      platform::SetWarningSink([&](std::string_view text) { warned.emplace_back(text); });
  (void)Quib::TakeDamagedData();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The stream is a temporary and closes at the end of this statement, so the bytes are in the
    // file before the town loads it.
    std::ofstream(path, std::ios::binary) << c.bytes;
    world.quest_files["vale"] = path;
    SimpleTown town(nullptr, "vale");
    // Taking the report also clears it, so each case sees only its own.
    const Quib::DamagedData told = Quib::TakeDamagedData();
    EXPECT_EQ(told.path, path);
    EXPECT_TRUE(told.world_data);
  }
  world.quest_files["vale"] = fixture("vale_quests.xml");
  { SimpleTown town(nullptr, "vale"); }
  SimpleTown nowhere(nullptr, "nowhere");
  EXPECT_EQ(Quib::TakeDamagedData().path, "") << "a whole file and a missing one are not damaged";
  (void)platform::SetWarningSink(before);
  // One warning for each of the four damaged files, and none from the two towns made after them.
  EXPECT_EQ(warned.size(), std::size(cases));
}

}  // namespace
}  // namespace orvan::velmora
