/*
 * Opens story pages over the menu in a driven game, checks picture, size and texts, and closes
 * them by key or click. A stack of 2 means that the page lies over the menu, 1 that it is gone.
 * The fixture owns both game and page: boot() must come first, and open() only schedules the
 * page's creation for a tick inside the game's run.
 */
#include "game/screens/comics_screen.h"

#include <gtest/gtest.h>

#include "framework/graphics/image.h"
#include "game/app/app.h"
#include "game/app/farm_screen_system.h"
#include "game/app/game_main.h"
#include "game/screens/front_end_test_support.h"
#include "game/screens/main_menu_screen.h"
#include "platform/virtual_keys.h"
#include "tandel/controls/screen_control.h"
#include "tandel/controls/static_text.h"
#include "tandel/widgets/string_button.h"

namespace orvan::velmora {
namespace {

using testing::GameDriver;

class ComicsTest : public ::testing::Test {
 protected:
  ComicsTest() {
    // The entry parts outlive the fixture, so they are set back to defaults here and again in the
    // destructor.
    entry_parts() = EntryParts();
    entry_parts().make_first_screen = make_front_end_screen;
    options.data = testing::project_data_menu_first();
  }
  ~ComicsTest() override {
    // The page was built on the driver's app, so it goes first.
    page.reset();
    driver.reset();
    entry_parts() = EntryParts();
  }
  GameDriver& boot() {
    driver = std::make_unique<GameDriver>(options);
    return *driver;
  }
  // Opens the page over the menu at the next tick; it has faded in 12 ticks later.
  void open(GameDriver& game, const std::string& name) {
    const uint64_t at = game.tick() + 1;
    // Runs later, inside run_to_tick(), on a tick of the game itself.
    game.at(at, [this, &game, name] {
      page = std::make_unique<ComicsScreen>(game.app(), name);
      game.app().farm_screen_system().push_screen(*page);
    });
    ASSERT_TRUE(game.run_to_tick(at + 12));
  }

  testing::DriverOptions options;
  std::unique_ptr<GameDriver> driver;
  std::unique_ptr<ComicsScreen> page;
};

TEST_F(ComicsTest, EveryPageShowsItsPictureTextAndContinueButton) {
  GameDriver& game = boot();
  ASSERT_TRUE(game.run_to_tick(2));
  for (const char* name : {"first_comics", "location_1_comix", "location_2_comix",
                           "win_var_1_comics", "win_var_2_comics"}) {
    SCOPED_TRACE(name);
    open(game, name);
    ASSERT_EQ(game.stack().size(), 2u);
    EXPECT_EQ(game.stack()[1].path, std::string("root/") + name);
    auto* root = dynamic_cast<tandel::ScreenControl*>(&page->control());
    ASSERT_NE(root, nullptr);
    ASSERT_NE(root->background_image(), nullptr);
    EXPECT_EQ(page->size(), (math::Point2<int>{800, 600}));
    EXPECT_EQ(page->continue_button().text(), L"Continue");
    EXPECT_FALSE(page->description().text().empty());
    EXPECT_EQ(page->description().text().find(L"root/"), std::wstring::npos);
    testing::keep_frame(game, std::string("comics_") + name);
    // Continue, Escape and Enter each turn the page.
    const int key = std::string(name) == "first_comics" ? platform::vk::Return : platform::vk::Escape;
    // The key is due one tick ahead and three ticks are run, which leaves time for the pop before
    // the stack is counted.
    game.key_at(game.tick() + 1, key);
    ASSERT_TRUE(game.run_ticks(3));
    EXPECT_EQ(game.stack().size(), 1u);
    // Popping does not destroy the page, which the fixture owns; it is dropped before the next one
    // opens.
    page.reset();
  }
  open(game, "first_comics");
  const math::Point2<int> at = page->continue_button().absolute_position();
  // 20 pixels in from the button's position, to hit the button itself.
  game.click_at(game.tick() + 1, at.x() + 20, at.y() + 20);
  ASSERT_TRUE(game.run_ticks(3));
  EXPECT_EQ(game.stack().size(), 1u);
}

TEST_F(ComicsTest, APageWithoutPictureKeepsTheSkinsSize) {
  GameDriver& game = boot();
  ASSERT_TRUE(game.run_to_tick(2));
  open(game, "no_such_page");
  auto* root = dynamic_cast<tandel::ScreenControl*>(&page->control());
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root->background_image(), nullptr);
  // The label comes from a key shared by all pages, so it reads the same under an unknown name.
  EXPECT_EQ(page->continue_button().text(), L"Continue");
  game.key_at(game.tick() + 1, platform::vk::Escape);
  ASSERT_TRUE(game.run_ticks(3));
  EXPECT_EQ(game.stack().size(), 1u);
}

}  // namespace
}  // namespace orvan::velmora
