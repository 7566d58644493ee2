// The world's items, pick-ups and score tables find the application's data,
// pictures and player files once the real program has started.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "framework/graphics/memory_image.h"
#include "game/app/data_paths.h"
#include "game/app/game_main.h"
#include "game/app/resource_manager.h"
#include "game/economy/town.h"
#include "game/economy/trader.h"
#include "game/objects/dropped_item.h"
#include "game/objects/item_resources.h"
#include "game/world/balance_tables.h"
#include "game/world/game.h"
#include "game/testing/game_driver.h"
#include "game/world/high_scores.h"
#include "tandel/skin/skin.h"
#include "tandel/spots/animation_spot.h"

namespace orvan::velmora::testing {
namespace {

// Binary mode keeps the picture's bytes unchanged. A file that cannot be opened gives an empty
// string.
std::string read_file_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Holds the options that each test completes with its own documents before it builds a GameDriver
// from them; data pushed after that point would come too late for the driver's start.
class WorldServicesTest : public ::testing::Test {
 protected:
  WorldServicesTest() {
    // The entry parts outlive a single test, so they are emptied before and after each one. A
    // factory set by one test then cannot reach the next.
    entry_parts() = EntryParts();
    // The one picture shared by the tests, registered under the path that their XML and image
    // lookups use.
    options.data.push_back({"data/pictures/strip.png", read_file_bytes(TESTDATA_DIR "/strip.png")});
  }
  ~WorldServicesTest() override {
    // Score tables are also kept outside the driver, so they are dropped here along with the entry
    // parts.
    reset_score_tables();
    entry_parts() = EntryParts();
  }

  DriverOptions options;
};

TEST_F(WorldServicesTest, ScoreTablesLiveInTheProfilesFolderAndStartFromTheDataDefaults) {
  options.data.push_back({"xml/en/default_scores_en.xml",
                          "<?xml version=\"1.0\"?>\n<root><scores><adventure_casual>"
                          "<row name=\"Ann\" days=\"12\" money=\"300\"/>"
                          "<row name=\"Bob\" days=\"9\" money=\"100\"/>"
                          "</adventure_casual></scores></root>\n"});
  GameDriver game(options);
  // The reset stands between the driver's start and the first lookup, so the table checked below
  // is not one kept from earlier.
  reset_score_tables();
  const ScoreTable& table = score_table("adventure_casual");
  ASSERT_EQ(table.size(), 2u);
  // Ann comes first in the document but second in the table, so the entries are ordered by the
  // table and not by their place in the XML.
  EXPECT_EQ(table.entry(0).name, "Bob");
  EXPECT_EQ(table.entry(1).name, "Ann");
  const std::filesystem::path path = table.path();
  EXPECT_EQ(path.filename(), "adventure_casual.hs");
  // rfind with position 0 can only match at the start, so a result of 0 means the path begins with
  // the user folder.
  EXPECT_EQ(path.string().rfind(game.user_folder(), 0), 0u) << path;
  // The defaults were written at once.
  EXPECT_TRUE(std::filesystem::exists(path));
}

TEST_F(WorldServicesTest, TheRealProgramHoldsTheDifficultyTableWhileItRuns) {
  // The fixture emptied the entry parts, so this puts back just the factory this test needs.
  entry_parts().make_difficulty_table = default_entry_parts().make_difficulty_table;
  {
    // The inner block destroys the driver before the last check. The pointer is set by the table's
    // constructor and cleared by its destructor, so null afterwards shows that the table went with
    // the program.
    GameDriver game(options);
    ASSERT_TRUE(game.run_to_tick(2));
    EXPECT_NE(difficult_params(), nullptr);
    game.finish();
  }
  EXPECT_EQ(difficult_params(), nullptr);
}

// Covers two routes to a picture: a manifest id looked up through the skin once its group is
// loaded, and an animation described in the properties, whose image comes from the resource
// manager.
TEST_F(WorldServicesTest, ItemsReadTheDataDocumentsAndTheSkinsPictures) {
  options.data.push_back({"xml/locations/items.xml",
                          "<?xml version=\"1.0\"?>\n<root><items><fork/></items></root>\n"});
  options.data.push_back({"xml/locations/skills.xml",
                          "<?xml version=\"1.0\"?>\n<root><skills><digging/></skills></root>\n"});
  options.data.push_back({"xml/resource.xml",
                          "<?xml version=\"1.0\"?>\n<ResourceManifest><Resources id=\"Common\">"
                          "<Image id=\"root/quest_items/bone\" path=\"data/pictures/strip.png\"/>"
                          "</Resources></ResourceManifest>\n"});
  options.data.push_back({"xml/properties.xml",
                          "<?xml version=\"1.0\"?>\n<root><shop_items>"
                          "<fork anim_image=\"data/pictures/strip.png\" cols=\"4\" loop=\"false\"/>"
                          "</shop_items></root>\n"});
  GameDriver game(options);
  EXPECT_TRUE(items_document().find_node("root/items/fork"));
  EXPECT_TRUE(skills_document().find_node("root/skills/digging"));

  EXPECT_EQ(item_image("root/quest_items/bone"), nullptr);  // its group is not loaded yet
  // The same id gave null just above; loading the group is what makes it resolve.
  ASSERT_TRUE(tandel::Skin::instance()->load_resources("Common"));
  Quib::Image* bone = item_image("root/quest_items/bone");
  ASSERT_NE(bone, nullptr);
  EXPECT_EQ(bone, tandel::Skin::instance()->find_image("root/quest_items/bone"));
  // An unknown id gives null even with the group loaded.
  EXPECT_EQ(item_image("root/quest_items/none"), nullptr);

  const std::shared_ptr<tandel::AnimationSpot> spot = item_spot("root/shop_items/fork");
  ASSERT_TRUE(spot);
  EXPECT_EQ(spot->image(),
            ResourceManager::instance().get_image("common", "data/pictures/strip.png"));
  // The cols value of 4 from the properties has reached the image itself.
  EXPECT_EQ(spot->image()->numCols, 4);
  // The properties have no entry for this item, so there is no spot to return.
  EXPECT_FALSE(item_spot("root/shop_items/spade"));
}

TEST_F(WorldServicesTest, APickUpsPictureComesFromTheGamesImageCache) {
  GameDriver game(options);
  DroppedItem item;
  item.set_image("data/pictures/strip.png");
  ASSERT_NE(item.image(), nullptr);
  // Compares pointers: the item must hold the cache's own image, not an equal copy.
  EXPECT_EQ(item.image(), ResourceManager::instance().get_image(DroppedItem::image_group,
                                                                "data/pictures/strip.png"));
  // A picture found raises no error box.
  EXPECT_TRUE(game.message_boxes().empty());
}

TEST_F(WorldServicesTest, TownsAndTradersReadTheLocationsFiles) {
  options.data.push_back({"xml/locations/location_9.xml",
                          "<?xml version=\"1.0\"?>\n<root><farm><traders/></farm></root>\n"});
  GameDriver game(options);
  const tandel::xml::Document* document = Trader::location_document("location_9");
  ASSERT_NE(document, nullptr);
  // Compares addresses, so both ways must lead to one shared document and not to two parses of the
  // same file.
  EXPECT_EQ(document, &location_xml("location_9"));
  EXPECT_TRUE(document->find_node("root/farm/traders"));
  // The hooks are checked for being set before they are called.
  ASSERT_TRUE(Town::resources().quests_path);
  EXPECT_EQ(Town::resources().quests_path("location_9"), location_quests_path("location_9"));
  // A separate Game shows that the hook returns the log of the game passed to it, compared by
  // address.
  Game state;
  ASSERT_TRUE(Town::resources().quest_log);
  EXPECT_EQ(Town::resources().quest_log(state), &state.quest_log());
}

}  // namespace
}  // namespace orvan::velmora::testing
