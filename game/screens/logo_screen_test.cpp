/*
 * Builds games with different logo nodes in the skin and checks how many logos the first screen
 * takes up and whether it stays.
 */
#include "game/screens/logo_screen.h"

#include <gtest/gtest.h>

#include "game/app/app.h"
#include "game/app/game_main.h"
#include "game/app/static_objects.h"
#include "game/screens/front_end_test_support.h"
#include "game/screens/main_menu_screen.h"

namespace orvan::velmora {
namespace {

using testing::GameDriver;

// The shared entry parts are set before a game is built and reset afterwards, so no other test
// inherits this first screen.
class LogoScreenTest : public ::testing::Test {
 protected:
  LogoScreenTest() {
    entry_parts() = EntryParts();
    entry_parts().make_first_screen = make_front_end_screen;
  }
  ~LogoScreenTest() override { entry_parts() = EntryParts(); }
};

// The logo nodes of a skin with the project's data otherwise.
testing::DriverOptions with_logos(const std::string& logo_nodes) {
  testing::DriverOptions options;
  options.data = testing::project_data();
  if (logo_nodes != "project") {
    testing::DataFile& skin = testing::data_file(options.data, "xml/en/skin_en.xml");
    // The cut runs from the opening tag up to the closing one, which stays in place; the new
    // opening tag is written back with the nodes.
    const size_t from = skin.content.find("<logo>");
    const size_t to = skin.content.find("</logo>");
    skin.content.replace(from, to - from, "<logo>" + logo_nodes);
  }
  return options;
}

TEST_F(LogoScreenTest, EachNodeWithALoadingPictureGivesOneLogo) {
  struct Case {
    std::string nodes;
    size_t logos;
  };
  // A missing picture drops only its own node: of the two in the third case one logo is left.
  for (const Case& c : {Case{"project", 2},
                        Case{"<developer_large path=\"logo/title\"/>", 1},
                        Case{"<publisher_large path=\"logo/missing\"/>"
                             "<publisher2_large path=\"logo/studio\"/>",
                             1},
                        Case{"", 0}}) {
    GameDriver game(with_logos(c.nodes));
    // The logos are gathered in the constructor, so they can be counted before any tick runs.
    auto* logo = dynamic_cast<LogoScreen*>(logo_screen_holder().get());
    ASSERT_NE(logo, nullptr) << c.nodes;
    EXPECT_EQ(logo->logo_count(), c.logos) << c.nodes;
    ASSERT_TRUE(game.run_to_tick(3));
    // Without logos the loading screen follows at once.
    EXPECT_EQ(game.stack().back().type == "orvan::velmora::LoadingScreen", c.logos == 0)
        << c.nodes;
    game.finish();
  }
}

}  // namespace
}  // namespace orvan::velmora
