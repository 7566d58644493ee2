/*
 * Tests the options screen inside a running game, with clicks and keys sent at given ticks. The
 * fixture prepares the first screen and a settings file; each test then builds a GameDriver, opens
 * the options from the main menu and runs some ticks past its input before it checks the result.
 * Checks look at the controls, the stored options, the live volumes, the screen stack and the
 * written file.
 */
#include "game/screens/options_screen.h"

#include <gtest/gtest.h>

#include <functional>

#include "game/app/app.h"
#include "game/app/config_values.h"
#include "game/app/custom_cursor.h"
#include "game/app/game_main.h"
#include "game/app/static_objects.h"
#include "game/screens/front_end_test_support.h"
#include "game/screens/main_menu_screen.h"
#include "platform/virtual_keys.h"
#include "tandel/skin/music_playlist.h"
#include "tandel/skin/named_sound.h"
#include "tandel/widgets/image_check_button.h"
#include "tandel/widgets/slidebar.h"
#include "tandel/widgets/string_button.h"

namespace orvan::velmora {
namespace {

using testing::GameDriver;

// The options as the player left them last time.
testing::DataFile stored_options(const std::string& attributes) {
  // Uses the same path that the closing test reads back, so the game loads and writes this one
  // file.
  return {"config/config_user.cfg.xml",
          "<?xml version=\"1.0\"?>\n<root><options " + attributes + "/></root>\n"};
}

class OptionsScreenTest : public ::testing::Test {
 protected:
  OptionsScreenTest() {
    // The entry parts are shared beyond this fixture, so they are reset before use and again in
    // the destructor; otherwise the first screen chosen here would carry over into other tests.
    entry_parts() = EntryParts();
    entry_parts().make_first_screen = make_front_end_screen;
    options.data = testing::project_data_menu_first();
    options.user_files.push_back(stored_options(
        "music_volume=\"80\" sound_volume=\"60\" full_screen=\"true\" acceleration=\"true\" "
        "custom_cursor=\"true\" game_warnings=\"true\""));
  }
  ~OptionsScreenTest() override { entry_parts() = EntryParts(); }

  static MainMenuScreen& menu() { return *dynamic_cast<MainMenuScreen*>(main_menu_holder().get()); }
  // Usable only while the options are open: before open() has succeeded, or after the screen is
  // closed, there is no object behind the reference.
  static OptionsScreen& screen() { return *dynamic_cast<OptionsScreen*>(menu().options_screen()); }
  // Halves are rounded down: a control at (10, 20) sized 31 by 40 is clicked at (25, 40).
  static void click_centre(GameDriver& game, uint64_t tick, const tandel::Control& control) {
    const math::Point2<int> at = control.absolute_position();
    const math::Dimensions2<int> size = control.dimensions();
    game.click_at(tick, at.x() + size.width() / 2, at.y() + size.height() / 2);
  }
  // Opens the options at tick 3; they are shown by tick 20.
  void open(GameDriver& game) {
    // The menu has to exist before the position of its button can be read, so two ticks run before
    // the click.
    ASSERT_TRUE(game.run_to_tick(2));
    click_centre(game, 3, menu().options());
    ASSERT_TRUE(game.run_to_tick(20));
    ASSERT_NE(menu().options_screen(), nullptr);
  }

  testing::DriverOptions options;
};

TEST_F(OptionsScreenTest, TheControlsShowTheStoredOptions) {
  GameDriver game(options);
  open(game);
  EXPECT_EQ(screen().music_slider().value(), 80);
  EXPECT_EQ(screen().sound_slider().value(), 60);
  // The window decides, whatever was stored.
  EXPECT_EQ(screen().full_screen_box().is_checked(), !game.app().windowIsWindowedNow);
  EXPECT_TRUE(screen().acceleration_box().is_checked());
  EXPECT_TRUE(screen().custom_cursor_box().is_checked());
  EXPECT_TRUE(screen().game_warnings_box().is_checked());
  EXPECT_EQ(screen().ok().text(), L"OK");
  EXPECT_EQ(screen().credits().text(), L"Credits");
  testing::keep_frame(game, "options");
}

TEST_F(OptionsScreenTest, EveryWayOutStoresAllSixOptions) {
  // The 0 stands for no key: that round clicks OK instead. Each round starts a new game, so the
  // warnings box begins checked again.
  for (int key : {platform::vk::Escape, platform::vk::Return, 0}) {
    GameDriver game(options);
    open(game);
    click_centre(game, 21, screen().game_warnings_box());
    ASSERT_TRUE(game.run_to_tick(24));
    EXPECT_FALSE(screen().game_warnings_box().is_checked());
    // Warnings are stored only on the way out.
    EXPECT_TRUE(option_game_warnings());
    if (key != 0)
      game.key_at(25, key);
    else
      click_centre(game, 25, screen().ok());
    ASSERT_TRUE(game.run_to_tick(30));
    // One screen left on the stack means the options have closed and only the menu remains.
    EXPECT_EQ(game.stack().size(), 1u) << key;
    EXPECT_FALSE(option_game_warnings()) << key;
    EXPECT_EQ(option_music_volume(), 80);
    EXPECT_EQ(option_sound_volume(), 60);
    EXPECT_TRUE(option_acceleration());
    EXPECT_TRUE(option_custom_cursor());
    game.finish();
    const std::string stored = game.read_user_file("config/config_user.cfg.xml");
    // The flag is written as a digit, although the fixture's file gives it as a word, so the
    // search is for 0 and not for false.
    EXPECT_NE(stored.find("game_warnings=\"0\""), std::string::npos) << stored;
    EXPECT_NE(stored.find("music_volume=\"80\""), std::string::npos) << stored;
  }
}

TEST_F(OptionsScreenTest, SlidersChangeTheVolumesWhileTheyMove) {
  GameDriver game(options);
  open(game);
  ASSERT_TRUE(game.run_to_tick(21));
  // The handlers are called directly, so the sliders themselves do not move; only the live volumes
  // are checked, not the options.
  screen().on_music_slider(25);
  screen().on_sound_slider(40);
  EXPECT_EQ(tandel::music_volume_percent(), 25);
  EXPECT_EQ(tandel::sfx_volume_percent(), 40);
  // The sound slider's own sound plays once; the next move waits for it.
  const int first = screen().sound_preview();
  EXPECT_GE(first, 0);
  screen().on_sound_slider(45);
  // Whether the first sound is still playing at this point is not certain, so the id is compared
  // only if it is.
  if (tandel::is_named_sound_playing(first)) {
    EXPECT_EQ(screen().sound_preview(), first);
  }
}

TEST_F(OptionsScreenTest, TheMusicPreviewPlaysOnlyWithoutPlayingMenuMusic) {
  struct Case {
    const char* list;
    void (*set_list)(tandel::MusicPlaylist&);
    bool preview;
  };
  // The preview is expected exactly when the menu music cannot be heard. A paused list counts as
  // silent, so that case plays first and then pauses.
  for (const Case& c : {Case{"playing", [](tandel::MusicPlaylist& l) { l.play(); }, false},
                        Case{"paused",
                             [](tandel::MusicPlaylist& l) {
                               l.play();
                               l.pause();
                             },
                             true},
                        Case{"off", [](tandel::MusicPlaylist& l) { l.stop(); }, true}}) {
    GameDriver game(options);
    open(game);
    c.set_list(game.app().play_list());
    // Checks the setup itself, so that a list in the wrong state is not mistaken for a fault of
    // the preview.
    ASSERT_EQ(game.app().play_list().is_playing() && !game.app().play_list().is_paused(),
              !c.preview)
        << c.list;
    screen().on_music_slider(30);
    EXPECT_EQ(tandel::music_volume_percent(), 30) << c.list;
    // The id starts at -1 and turns non-negative only when a preview was loaded, so its sign tells
    // whether the handler went past its early return.
    EXPECT_EQ(screen().music_preview() >= 0, c.preview) << c.list;
    if (c.preview) {
      EXPECT_TRUE(tandel::is_music_playing(screen().music_preview())) << c.list;
      // A second move while it plays reuses the same track.
      const int first = screen().music_preview();
      screen().on_music_slider(35);
      EXPECT_EQ(screen().music_preview(), first) << c.list;
    }
  }
}

TEST_F(OptionsScreenTest, TheCreditsOpenOverTheOptionsAndEscapeLeadsBack) {
  GameDriver game(options);
  open(game);
  click_centre(game, 21, screen().credits());
  ASSERT_TRUE(game.run_to_tick(25));
  // From the bottom: the menu, the options, the credits. The options stay on the stack beneath the
  // credits, which is why one Escape leads back to them and a second to the menu.
  ASSERT_EQ(game.stack().size(), 3u);
  EXPECT_EQ(game.stack()[2].type, "orvan::velmora::CreditsScreen");
  EXPECT_FALSE(game.stack()[2].modal);
  game.key_at(26, platform::vk::Escape);
  ASSERT_TRUE(game.run_to_tick(29));
  ASSERT_EQ(game.stack().size(), 2u);
  EXPECT_EQ(game.stack()[1].type, "orvan::velmora::OptionsScreen");
  EXPECT_EQ(credits_screen_holder(), nullptr);
  // A second press comes past a double press's time, as a person's does.
  game.key_at(46, platform::vk::Escape);
  ASSERT_TRUE(game.run_to_tick(49));
  EXPECT_EQ(game.stack().size(), 1u);
}

TEST_F(OptionsScreenTest, ABoxChangeStoresAndAppliesAtOnce) {
  struct Case {
    const char* name;
    // A pointer to the getter and not to a box, because each case opens a new screen with boxes of
    // its own.
    tandel::ImageCheckButton& (OptionsScreen::*box)() const;
    std::function<bool()> option;
    std::function<bool(App&)> applied;
  };
  const Case cases[] = {
      {"full screen", &OptionsScreen::full_screen_box, [] { return option_full_screen(); },
       // The headless desktop has no room for a window: only the option shows.
       nullptr},
      {"acceleration", &OptionsScreen::acceleration_box, [] { return option_acceleration(); },
       [](App& app) { return app.Is3DMode(); }},
      {"custom cursor", &OptionsScreen::custom_cursor_box, [] { return option_custom_cursor(); },
       [](App& app) { return app.cursor_manager().custom_cursor(); }},
  };
  for (const Case& c : cases) {
    GameDriver game(options);
    open(game);
    // Read from the box and not assumed true, since the full-screen box follows the window and not
    // the stored value.
    const bool before = (screen().*c.box)().is_checked();
    if (c.applied) {
      // The game must agree with the box before the click, or a match afterwards would not show
      // that the click changed anything.
      EXPECT_EQ(c.applied(game.app()), before) << c.name;
    }
    click_centre(game, 21, (screen().*c.box)());
    // No OK or key is sent, so the new values can only come from the box's own handler.
    ASSERT_TRUE(game.run_to_tick(23));
    EXPECT_EQ(c.option(), !before) << c.name;
    if (c.applied) {
      EXPECT_EQ(c.applied(game.app()), !before) << c.name;
    }
    // The sliders and the warnings box are stored with it.
    EXPECT_EQ(option_music_volume(), 80) << c.name;
    EXPECT_TRUE(option_game_warnings()) << c.name;
    if (c.box == &OptionsScreen::acceleration_box) testing::keep_frame(game, "options_2d");
  }
}

}  // namespace
}  // namespace orvan::velmora
