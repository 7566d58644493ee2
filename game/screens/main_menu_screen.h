#pragma once
// The bottom screen for the whole run: adventure, options, high scores,
// trophy room, exit, the credits behind the version label and the
// change-of-player button. Popping it ends the program. Choices whose
// screens the game does not have yet do nothing.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tandel/controls/basic_screen.h"

namespace Quib {
class MemoryImage;
}

namespace orvan::tandel {
class StringButton;
class TandelPropertyHolder;
}  // namespace orvan::tandel

namespace orvan::velmora {

class App;
struct DamageNotice;
class GameSession;
struct SessionScreens;
class Medal;

class MainMenuScreen : public tandel::BasicScreen {
 public:
  explicit MainMenuScreen(App& app);
  ~MainMenuScreen() override;

  void on_enter_top() override;
  void update() override;
  void draw_overlay(Quib::Graphics& g) override;

  tandel::StringButton& adventure() const { return *adventure_; }
  tandel::StringButton& options() const { return *options_; }
  tandel::StringButton& high_scores() const { return *high_scores_; }
  tandel::StringButton& exit() const { return *exit_; }
  tandel::StringButton& trophy_room() const { return *trophy_room_; }
  tandel::StringButton& version() const { return *version_; }
  tandel::StringButton& change_user() const { return *change_user_; }
  tandel::BasicScreen* options_screen() const { return options_screen_.get(); }
  tandel::BasicScreen* trophy_room_screen() const { return trophy_room_screen_.get(); }
  tandel::BasicScreen* profile_screen() const { return profile_screen_.get(); }

  void open_options();
  void open_trophy_room();
  void open_credits();
  // The game is autosaved and the player asked again.
  void on_change_user();

 private:
  App& app_;
  // The live session when the program has one.
  GameSession* session_ = nullptr;
  std::unique_ptr<tandel::StringButton> adventure_;
  std::unique_ptr<tandel::StringButton> options_;
  std::unique_ptr<tandel::StringButton> high_scores_;
  std::unique_ptr<tandel::StringButton> exit_;
  std::unique_ptr<tandel::StringButton> trophy_room_;
  std::unique_ptr<tandel::StringButton> version_;
  std::unique_ptr<tandel::StringButton> change_user_;
  std::unique_ptr<tandel::TandelPropertyHolder> change_user_layout_;
  std::unique_ptr<tandel::TandelPropertyHolder> change_user_layout2_;
  std::shared_ptr<tandel::BasicScreen> profile_screen_;
  std::shared_ptr<tandel::BasicScreen> options_screen_;
  std::shared_ptr<tandel::BasicScreen> high_scores_screen_;
  std::shared_ptr<tandel::BasicScreen> trophy_room_screen_;
  // Tells of one damaged player file at a time, while the menu is on top.
  std::unique_ptr<tandel::TandelPropertyHolder> logotype_holder_;
  // The medals shown until the game has players of its own.
  std::vector<std::shared_ptr<Medal>> medals_;
  Quib::MemoryImage* logotype_ = nullptr;
  math::Point2<int> logotype_position_{0, 0};
};

// What the player is told of a notice: "root/messages/@damaged_<kind>"
// with the kept copy's name, or for a folder that cannot be written
// "root/messages/@unwritable_folder" with the folder and the reason; the
// key itself when the language file lacks the text.
std::wstring damage_text(const DamageNotice& notice);
// The session's notices as that text on a message with an OK button,
// over whichever screen is on top unless it is one that goes by itself.
void install_notice_screen(SessionScreens& screens);

// Makes the menu, keeps it in its holder (releasing the one held) and
// pushes it.
void show_main_menu(App& app);

// The front end as the entry routine's first screen: the logo screen when
// the load progress is shown, else the main menu.
std::shared_ptr<tandel::BasicScreen> make_front_end_screen(App& app, bool show_load_progress);

}  // namespace orvan::velmora
