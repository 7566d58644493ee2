/*
 * Builds the in-game menu, wires its six buttons to handlers and stacks the options, save, load
 * and quest screens over it as modal screens. Each opener stores the new screen in a member before
 * pushing it by reference, so the menu owns what it opened. When the menu is on top again,
 * on_enter_top hands finished screens to the deferred release, and update lets them go on a later
 * pass. One closing flag, shared by close and on_exit, keeps the menu from being popped twice.
 */
#include "game/screens/game_menu_screen.h"

#include "framework/graphics/memory_image.h"
#include "game/app/app.h"
#include "game/app/farm_screen_system.h"
#include "game/app/resource_manager.h"
#include "game/screens/deferred_release.h"
#include "game/screens/fader_push_screen_effect.h"
#include "game/screens/load_game_screen.h"
#include "game/screens/options_screen.h"
#include "game/screens/save_game_screen.h"
#include "game/world/game.h"
#include "game/world/game_session.h"
#include "tandel/controls/screen_control.h"
#include "tandel/skin/skin.h"
#include "tandel/widgets/string_button.h"

namespace orvan::velmora {
namespace {

constexpr const char* game_menu_button_style = "root/button_styles/normal";

// Without a skin the path itself, widened character by character, becomes the label, so a button
// then reads "root/button/game_menu_back/@label".
std::wstring game_menu_skin_text(const std::string& path) {
  tandel::Skin* skin = tandel::Skin::instance();
  return skin != nullptr ? skin->text(path) : std::wstring(path.begin(), path.end());
}

// A function-local static is built on first use, so a maker can be installed even during another
// source file's static initialization.
GameMenuScreen::QuestScreenMaker& quest_screen_maker() {
  static GameMenuScreen::QuestScreenMaker maker;
  return maker;
}

}  // namespace

void GameMenuScreen::set_quest_screen_maker(QuestScreenMaker maker) {
  quest_screen_maker() = std::move(maker);
}

GameMenuScreen::GameMenuScreen(GameSession& session)
    : tandel::BasicScreen(session.app()->farm_screen_system(), std::string()),
      session_(&session) {
  App& app = *session.app();
  const auto button = [this](const char* path) {
    return std::make_unique<tandel::StringButton>(control(), path, game_menu_button_style, nullptr);
  };
  back_ = button("root/game_menu/back");
  options_ = button("root/game_menu/options");
  exit_ = button("root/game_menu/exit");
  save_ = button("root/game_menu/save");
  load_ = button("root/game_menu/load");
  quest_ = button("root/game_menu/quest");
  fade_ = std::make_unique<FaderPushScreenEffect>(*this, app, 0.25f);

  back_->set_action([this] { close(); });
  options_->set_action([this] { on_options(); });
  exit_->set_action([this] { on_exit(); });
  save_->set_action([this] { on_save(); });
  load_->set_action([this] { on_load(); });
  quest_->set_action([this] { on_quest(); });
  back_->set_text(game_menu_skin_text("root/button/game_menu_back/@label"));
  options_->set_text(game_menu_skin_text("root/button/game_menu_options/@label"));
  exit_->set_text(game_menu_skin_text("root/button/game_menu_exit/@label"));
  save_->set_text(game_menu_skin_text("root/button/game_menu_save/@label"));
  load_->set_text(game_menu_skin_text("root/button/game_menu_load/@label"));
  quest_->set_text(game_menu_skin_text("root/button/game_menu_quest/@label"));

  // Without the picture the control keeps the size and position it already had. With it, a window
  // 800 wide and a picture 300 wide give x = 250.
  if (Quib::MemoryImage* background =
          ResourceManager::instance().get_image("common", "data/game/game_menu")) {
    if (auto* root = dynamic_cast<tandel::ScreenControl*>(&control()))
      root->set_background_image(background);
    control().set_dimensions({background->GetWidth(), background->GetHeight()});
    // The menu stands in the middle of the game's window.
    control().set_position(
        {(app.width - background->GetWidth()) / 2, (app.height - background->GetHeight()) / 2});
  }
  // Decided once, here: a maker installed after construction does not enable this button. on_quest
  // checks both conditions again before using them.
  quest_->set_enabled(static_cast<bool>(quest_screen_maker()) && session.game() != nullptr);
}

// Defaulted here because the header only forward-declares the button and fader types, and
// unique_ptr needs them complete to delete them.
GameMenuScreen::~GameMenuScreen() = default;

void GameMenuScreen::update() {
  // Screens this menu let go of while they were being popped.
  release_deferred_screens();
  tandel::BasicScreen::update();
}

void GameMenuScreen::close() {
  if (closing_) return;
  closing_ = true;
  screen_system().pop_screen();
}

// A non-null pointer means the screen is still held, so a repeated call opens no second one.
void GameMenuScreen::on_options() {
  if (options_screen_) return;
  options_screen_ = std::make_shared<OptionsScreen>(*session_->app());
  screen_system().push_modal_screen(*options_screen_);
}

void GameMenuScreen::on_save() {
  if (save_screen_) return;
  save_screen_ = std::make_shared<SaveGameScreen>(*session_);
  screen_system().push_modal_screen(*save_screen_);
}

void GameMenuScreen::on_load() {
  if (load_screen_) return;
  load_screen_ = std::make_shared<LoadGameScreen>(*session_);
  screen_system().push_modal_screen(*load_screen_);
}

void GameMenuScreen::on_quest() {
  const std::shared_ptr<Game> game = session_->game();
  if (!quest_screen_maker() || !game) return;
  // The list shown before has closed: a new one replaces it.
  std::shared_ptr<tandel::BasicScreen> screen = quest_screen_maker()(*session_->app(), *game);
  // Checked before the old list is released, so a maker that returns null leaves the held one
  // untouched.
  if (!screen) return;
  release_later(quest_screen_);
  quest_screen_ = std::move(screen);
  screen_system().push_modal_screen(*quest_screen_);
}

void GameMenuScreen::on_exit() {
  if (closing_) return;
  // Set before any screen is popped, so those uncovered below already find the request. session_
  // is read again after close(), so the menu object must outlive its own pop.
  session_->set_end_game_requested(true);
  close();
  // Back to the main menu whatever screens lie below; the main menu then
  // ends the game. Without a registered main menu the screens below react
  // to the request themselves.
  session_->return_to_main_menu();
}

void GameMenuScreen::on_enter_top() {
  tandel::BasicScreen::on_enter_top();
  release_later(options_screen_);
  release_later(load_screen_);
  if (save_screen_) {
    const auto* save = dynamic_cast<const SaveGameScreen*>(save_screen_.get());
    // Read the result before save_screen_ is handed over for release.
    const bool saved = save != nullptr && save->was_saved();
    release_later(save_screen_);
    if (saved) {
      close();
      session_->show_saved_message();
    }
  }
}

// The menu keeps ownership of the effect; the caller gets a borrowed pointer, the same one on each
// call.
tandel::PushScreenEffect* GameMenuScreen::create_push_effect() { return fade_.get(); }

}  // namespace orvan::velmora
