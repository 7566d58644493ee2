/*
 * Runs the linter over a small data set that is broken on purpose and compares the findings with
 * their expected files, lines and order. The fixture class gives each test its own copy of that
 * data in a temporary folder, so a test can overwrite or remove documents and then call
 * lint_game_data, which reads below the current folder. One test expects the full list of errors
 * and one expects none. The others spoil a few documents and pick their own kind of finding out by
 * its text, because the remaining errors of the fixture can turn up beside it.
 */
#include "tools/data_lint/data_lint.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "game/app/data_paths.h"
#include "game/economy/quests.h"
#include "platform/testing/temp_folder.h"

namespace orvan::velmora::lint {
namespace {

using platform::test_support::ScopedCurrentFolder;
using platform::test_support::TempFolder;

// A copy of the fixture data set that a test may spoil.
class DataLintTest : public ::testing::Test {
 protected:
  // The body runs after both members are built, so the folder exists before the copy starts.
  // Without an overwrite option the copy throws if a file is already there, which fails the test
  // before it lints anything.
  DataLintTest() {
    std::filesystem::copy(std::string(TESTDATA_DIR) + "/game", folder_.Path(),
                          std::filesystem::copy_options::recursive);
  }

  // Replaces the whole document at a path relative to the data root. The temporary stream is
  // closed at the end of the statement, so a lint started on the next line sees the complete text.
  // The document's folder must exist already, since ofstream creates none.
  void write(const std::string& path, const std::string& text) {
    std::ofstream(folder_.Path() + "/" + path, std::ios::binary) << text;
  }

  // Must stay declared before here_, which takes its path: members are built in this order and
  // destroyed in reverse, so the folder outlives the object that depends on it.
  TempFolder folder_{"data_lint"};
  ScopedCurrentFolder here_{folder_.Path()};
};

// Each deliberate error of the fixture, once, at its place.
TEST_F(DataLintTest, EveryDeliberateErrorOnceAtItsLine) {
  const std::string farm = "xml/locations/location_1.xml";
  const std::string quests = "xml/locations/location_1_quests.xml";
  const std::string texts = "xml/en/en.xml";
  const std::vector<Finding> expected = {
      {farm, 4, "obstacle image root/obstacles/lost_rock is no image resource"},
      {farm, 11, "water_storage object \"barrel_9\" is no dynamic obstacle"},
      {farm, 12, "water_storage level \"level_3\" lacks \"capacity\""},
      {farm, 14, "plant \"weed_0\" has no property group root/vegetations/weed_0"},
      {farm, 15, "pail \"pail_9\" is no dynamic obstacle"},
      {farm, 15, "well \"well_2\" is not in items/wells"},
      {farm, 17, "unknown shop item kind \"cow\""},
      {farm, 19, "goods group \"gems\" of florist is not in old_shop"},
      {farm, 22, "marks stage \"haystack\" lacks \"mark\""},
      {farm, 25, "item \"gold_bar\" is unknown"},
      {texts, 16,
       "text root/quests/location_1/quests/welcome/sub_quests/meet/dialog/phrase_2: no such "
       "phrase"},
      {texts, 21,
       "text root/quests/location_1/quests/welcome/sub_quests/meet/dialog/question/answer_2: no "
       "such "
       "answer"},
      {texts, 25, "texts of sub-quest \"greet\" of welcome: no such sub-quest"},
      {texts, 28, "texts of quest \"goodbye\" of location_1: no such quest"},
      {quests, 3, "sub-quest \"lost\" of welcome does not exist"},
      {quests, 5, "quest status \"started\" is neither done nor none"},
      {quests, 6, "quest \"farewell\" does not exist"},
      {quests, 7, "unknown quest condition \"is_raining\""},
      {quests, 13, "talker \"stranger\" has no picture data/game/towns/quests/talkers/stranger"},
      {quests, 20, "unknown quest action \"dance\""},
      {quests, 21, "quest action \"add_items\" has no attribute \"cout\""},
      {quests, 30, "quest action \"set_ridges\" lacks \"not_installed\""},
      {quests, 32, "weapon \"golden_sword\" is not in items.xml"},
      {quests, 33, "location \"location_9\" of enable_farm is unknown"},
      {quests, 37, "talker \"ghost\" has no picture data/game/towns/quests/talkers/ghost"},
      {quests, 37, "quest giver \"ghost\" has no picture data/game/towns/quests/ghost"},
      {quests, 37,
       "quest giver \"ghost\" does not stand in the town: no group "
       "root/locations/location_1/quest_holders/ghost"},
      {"xml/properties.xml", 5, "plant \"tulip_0\" has no skin picture root/vegetations/tulip_0"},
      {"xml/properties.xml", 5, "product \"tulip\" has no property group root/products/tulip"},
      // The other names of that wave are "snail" with an aura, a difficulty
      // prefix and the steady mark.
      {"xml/properties.xml", 19, "creature \"mole\" has no property group root/bugs/mole"},
      {"xml/properties.xml", 19,
       "creature \"ladybug\" has no picture data/bugs/ladybug/move/right"},
      {"xml/resource.xml", 2, "image id \"root/tutorial/baloon\" is no resource"},
      {"xml/resource.xml", 2, "font id \"root/shop_medium/font\" is no resource"},
      {texts, 3, "hint text root/tutorial/@box is missing"},
      {"xml/en/default_scores_en.xml", 6, "score row of adventure_casual \"row\" lacks \"days\""},
      {quests, 3, "quest \"welcome\" can never be enabled from a new game"},
  };
  const std::vector<Finding> found = lint_game_data("en");
  EXPECT_EQ(found.size(), expected.size());
  // Runs to the longer of the two lists and prints "(none)" for the side that has ended, so one
  // extra or missing finding shows up by its text and not just as a differing count.
  for (std::size_t i = 0; i < std::max(found.size(), expected.size()); ++i) {
    EXPECT_EQ(i < found.size() ? format_finding(found[i]) : "(none)",
              i < expected.size() ? format_finding(expected[i]) : "(none)");
  }
}

TEST_F(DataLintTest, MendedDataGivesNoFinding) {
  // Every name here has its partner in a document written below: "rock" is an image in
  // resource.xml, daisy_0 leads through its product to the "daisy" group in properties.xml. Others
  // resolve inside the file, as "flowers" of florist does in old_shop. The sword is in none of
  // these texts; items.xml stays as the fixture has it.
  const std::string farm = R"(<?xml version="1.0" encoding="utf-8"?>
<farm min_time="100" max_time="150" inc_time="10">
  <obstacle position="0 0" dimensions="10 10" image="rock"/>
  <dynamic_obstacle name="well_1" position="0 0" dimensions="10 10"/>
  <dynamic_obstacle name="pail_1" position="0 0" dimensions="10 10"/>
  <buy_vegetation_set vegetations="daisy_0"/>
  <well_object well="well_1" pail="pail_1"/>
  <shop><buy items="ridges; well; owl"/></shop>
  <traders florist="flowers"/>
  <old_shop><flowers buy="daisy_0" sell="daisy; iron_sword; water"/></old_shop>
</farm>
)";
  write("xml/locations/location_1.xml", farm);
  // The only condition is a delay of 0 days, so the quest counts as reachable from a new game. The
  // holder "mayor" needs the quest_holders group that properties.xml gets below, and both holder
  // and talker need pictures, which come from the copied fixture.
  write("xml/locations/location_1_quests.xml", R"(<?xml version="1.0" encoding="utf-8"?>
<quests>
  <welcome enabled_sub_quests="meet">
    <enable_condition><day_delay delay="0" id="first"/></enable_condition>
    <sub_quests>
      <meet holder="mayor">
        <dialog><phrase talker="girl" text="Hi"/></dialog>
        <actions><remove_items name="money; daisy" count="5"/><enable_town name="location_2"/></actions>
      </meet>
    </sub_quests>
  </welcome>
</quests>
)");
  write("xml/properties.xml", R"(<?xml version="1.0" encoding="utf-8"?>
<root>
  <vegetations><daisy_0 product="daisy"/></vegetations>
  <products><daisy price="5"/></products>
  <bugs><snail life="10"/></bugs>
  <locations><location_1><quest_holders><mayor position="1; 1"/></quest_holders></location_1></locations>
</root>
)");
  // Has to list each id of required_image_ids and required_font_ids, besides the obstacle picture
  // the farm uses. An id added to either list must be added here too, or this test fails.
  write("xml/resource.xml", R"(<?xml version="1.0" encoding="utf-8"?>
<ResourceManifest><Resources id="Common">
  <Image id="root/loading/progress"/><Image id="root/tutorial/baloon"/><Image id="root/obstacles/rock"/>
  <Image id="root/bouquets_screen_loc5/background"/>
  <Font id="root/loading/font"/><Font id="root/credits/font"/><Font id="root/button/normal/font"/>
  <Font id="root/font/buy_vegetation"/><Font id="root/font/default"/><Font id="root/font/default_text"/>
  <Font id="root/shop_large/font"/><Font id="root/shop_medium/font"/>
</Resources></ResourceManifest>
)");
  // Built from hint_names itself, so a new hint needs no change here. The hint "box" becomes the
  // attribute box="t" of the tutorial element, which is what root/tutorial/@box looks up.
  std::string hints;
  for (const std::string& hint : hint_names()) hints += " " + hint + "=\"t\"";
  write("xml/en/en.xml", "<?xml version=\"1.0\"?>\n<root><tutorial" + hints + "/></root>\n");
  write("xml/en/default_scores_en.xml",
        "<root><scores><adventure_casual><row name=\"Rosa\" days=\"18\" money=\"2400\"/>"
        "</adventure_casual></scores></root>");

  // Reports each finding as a failure of its own, so a broken run names all unresolved places at
  // once.
  for (const Finding& finding : lint_game_data("en")) ADD_FAILURE() << format_finding(finding);
}

// A cut location file and a cut quests file are named with the line where
// they break off; the game takes no quests from the cut file.
TEST_F(DataLintTest, CutFilesAreNamedAndGiveNoQuests) {
  // This text ends in the middle of a tag, while the quests text below ends after whole tags with
  // three elements still open. Both kinds of break must give a message that starts with "breaks
  // off".
  write("xml/locations/location_1.xml", "<?xml version=\"1.0\"?>\n<farm time=\"5\">\n  <obstacle");
  write("xml/locations/location_1_quests.xml",
        "<?xml version=\"1.0\"?>\n<quests>\n  <welcome>\n    <sub_quests>\n");
  std::vector<std::string> cut;
  for (const Finding& finding : lint_game_data("en"))
    if (finding.what.rfind("breaks off", 0) == 0) cut.push_back(finding.file);
  EXPECT_EQ(cut, (std::vector<std::string>{"xml/locations/location_1.xml",
                                           "xml/locations/location_1_quests.xml"}));

  Quests quests;
  EXPECT_FALSE(quests.load(location_quests_path("location_1")));
  EXPECT_TRUE(quests.empty());
}

// From a new game's marks: a quest waits for marks and statuses that quests
// before it set; one waiting for a mark nobody sets never comes, nor do the
// quests behind it, nor the quests of a town no quest opens.
TEST_F(DataLintTest, QuestsThatCanNeverBeEnabledAreNamed) {
  const auto quest = [](const std::string& name, const std::string& condition,
                        const std::string& actions) {
    return "  <" + name + " enabled_sub_quests=\"s\">\n    <enable_condition>" + condition +
           "</enable_condition>\n    <sub_quests><s holder=\"mayor\"><actions>" + actions +
           "<set_quest_status status=\"done\"/></actions></s></sub_quests>\n  </" + name + ">\n";
  };
  const std::string head = "<?xml version=\"1.0\"?>\n<quests>\n";
  // "later" stands before "first", whose mark and status it needs, so one pass in file order would
  // not do. "not_done_yet" asks that "lost" has no status, which holds from the start, so it is
  // not reported.
  write("xml/locations/location_1_quests.xml",
        head +
            quest("later", "<quest_status name=\"first\" status=\"done\"/><have_mark mark=\"m\"/>",
                  "<enable_town name=\"location_2\"/>") +
            quest("first", "", "<set_mark mark=\"m\"/>") +
            quest("lost", "<have_mark mark=\"nobody_sets_it\"/>", "<enable_town name=\"location_3\"/>") +
            quest("behind_lost", "<quest_status name=\"lost\" status=\"done\"/>", "") +
            quest("not_done_yet", "<quest_status name=\"lost\" status=\"none\"/>", "") + "</quests>\n");
  write("xml/locations/location_2_quests.xml", head + quest("second_town", "", "") + "</quests>\n");
  // Only "lost" opens this town, and "lost" can never run, so its enable_town must not count.
  // location_2 is opened by "later", which is reachable, and gives no finding.
  write("xml/locations/location_3_quests.xml", head + quest("third_town", "", "") + "</quests>\n");
  std::vector<Finding> found;
  for (const Finding& finding : lint_game_data("en"))
    if (finding.what.find("can never be enabled") != std::string::npos ||
        finding.what.find("no quest opens") != std::string::npos)
      found.push_back(finding);
  const std::string one = "xml/locations/location_1_quests.xml";
  EXPECT_EQ(found,
            (std::vector<Finding>{
                {one, 11, "quest \"lost\" can never be enabled from a new game"},
                {one, 15, "quest \"behind_lost\" can never be enabled from a new game"},
                {"xml/locations/location_3_quests.xml", 3,
                 "quest \"third_town\": no quest opens the town location_3"}}));
}

// The last town must be able to end the game.
TEST_F(DataLintTest, ALastTownThatNeverWinsIsNamed) {
  const std::string head = "<?xml version=\"1.0\"?>\n<quests>\n";
  const std::string open_all =
      "  <open enabled_sub_quests=\"s\"><sub_quests><s holder=\"mayor\"><actions>"
      "<enable_town name=\"location_5\"/></actions></s></sub_quests></open>\n";
  write("xml/locations/location_1_quests.xml", head + open_all + "</quests>\n");
  // Rewrites the last town's quests with one mark and counts the findings about winning. Both
  // calls share all other data, so the mark alone decides between 1 and 0.
  const auto last = [&](const std::string& mark) {
    write("xml/locations/location_5_quests.xml",
          head + "  <end enabled_sub_quests=\"s\"><sub_quests><s holder=\"mayor\"><actions>" +
              "<set_mark mark=\"" + mark + "\"/></actions></s></sub_quests></end>\n</quests>\n");
    int count = 0;
    for (const Finding& finding : lint_game_data("en"))
      count += finding.what.find("cannot be won") != std::string::npos;
    return count;
  };
  EXPECT_EQ(last("almost"), 1);
  EXPECT_EQ(last("win"), 0);
}

TEST_F(DataLintTest, MissingDocumentsAreNamed) {
  std::filesystem::remove(folder_.Path() + "/xml/locations/location_1.xml");
  std::filesystem::remove(folder_.Path() + "/xml/locations/items.xml");
  std::vector<Finding> unreadable;
  for (const Finding& finding : lint_game_data("en"))
    if (finding.what == "cannot be read") unreadable.push_back(finding);
  // The line is 0 because a document that cannot be opened has no line to name. Comparing the
  // whole list also proves that no other document of the fixture is unreadable.
  EXPECT_EQ(unreadable,
            (std::vector<Finding>{{"xml/locations/items.xml", 0, "cannot be read"},
                                  {"xml/locations/location_1.xml", 0, "cannot be read"}}));
}

}  // namespace
}  // namespace orvan::velmora::lint
