#pragma once
// The menu inside a game: back to the game, options, save, load, the quest
// log and exit to the main menu. It keeps the screen it opens while that
// screen is up, closes itself after a successful save (the saved message
// then shows over the game), and an exit asks the session to end the game,
// so the game's screens below go back to the main menu.

#include <functional>
#include <memory>

#include "tandel/controls/basic_screen.h"

namespace orvan::tandel {
class StringButton;
}

namespace orvan::velmora {

class App;
class FaderPushScreenEffect;
class Game;
class GameSession;

class GameMenuScreen : public tandel::BasicScreen {
 public:
  // How the quest button makes the quest list of the running game. The
  // quest list installs it; without one the button stays disabled.
  using QuestScreenMaker = std::function<std::shared_ptr<tandel::BasicScreen>(App&, Game&)>;
  static void set_quest_screen_maker(QuestScreenMaker maker);

  explicit GameMenuScreen(GameSession& session);
  ~GameMenuScreen() override;

  void on_enter_top() override;
  void update() override;
  void on_escape() override { close(); }
  tandel::PushScreenEffect* create_push_effect() override;

  void close();
  void on_options();
  void on_exit();
  void on_save();
  void on_load();
  void on_quest();

  tandel::StringButton& back() const { return *back_; }
  tandel::StringButton& options() const { return *options_; }
  tandel::StringButton& exit() const { return *exit_; }
  tandel::StringButton& save() const { return *save_; }
  tandel::StringButton& load() const { return *load_; }
  tandel::StringButton& quest() const { return *quest_; }
  tandel::BasicScreen* options_screen() const { return options_screen_.get(); }
  tandel::BasicScreen* save_screen() const { return save_screen_.get(); }
  tandel::BasicScreen* load_screen() const { return load_screen_.get(); }
  tandel::BasicScreen* quest_screen() const { return quest_screen_.get(); }

 private:
  GameSession* session_;
  std::unique_ptr<tandel::StringButton> back_;
  std::unique_ptr<tandel::StringButton> options_;
  std::unique_ptr<tandel::StringButton> exit_;
  std::unique_ptr<tandel::StringButton> save_;
  std::unique_ptr<tandel::StringButton> load_;
  std::unique_ptr<tandel::StringButton> quest_;
  std::shared_ptr<tandel::BasicScreen> options_screen_;
  std::shared_ptr<tandel::BasicScreen> save_screen_;
  std::shared_ptr<tandel::BasicScreen> load_screen_;
  std::shared_ptr<tandel::BasicScreen> quest_screen_;
  std::unique_ptr<FaderPushScreenEffect> fade_;
  bool closing_ = false;
};

}  // namespace orvan::velmora
