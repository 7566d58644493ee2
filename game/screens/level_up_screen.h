#pragma once
// The modal screen around the level-up control. Choose mode closes only
// through the control's level-up button; browse mode closes with OK,
// Escape or Enter. The first opening per profile explains the screen in a
// tutorial balloon when hints are on.

#include <memory>

#include "tandel/controls/basic_screen.h"

namespace orvan::tandel {
class TandelPropertyHolder;
class Tooltip;
}  // namespace orvan::tandel

namespace orvan::velmora {

class FaderPushScreenEffect;
class GameSession;
class LevelUpControl;

class LevelUpScreen : public tandel::BasicScreen {
 public:
  // browse false: choose mode; true: browse mode.
  LevelUpScreen(GameSession& session, bool browse);
  ~LevelUpScreen() override;

  void update() override;
  void on_escape() override;
  void on_enter() override;
  tandel::PushScreenEffect* create_push_effect() override;

  LevelUpControl& level_up() const { return *level_up_; }
  // Null until the balloon was shown.
  tandel::Tooltip* balloon() const { return balloon_.get(); }

 private:
  void show_balloon_();
  void close_();

  std::shared_ptr<tandel::Tooltip> balloon_;
  std::shared_ptr<tandel::TandelPropertyHolder> balloon_holder_;
  GameSession* session_;
  std::unique_ptr<LevelUpControl> level_up_;
  std::unique_ptr<FaderPushScreenEffect> fade_;
  bool closing_ = false;
};

// The game screen's level-up step: with level-up points and a skill that
// can still rise, opens the level-up screen in choose mode (kept in
// `holder`) and answers true; with points that no skill can use, spends one
// point (they drain one per call) and answers false. The screen waits
// while `host` may not open one by itself (BasicScreen::may_open_by_itself).
bool open_level_up_if_due(GameSession& session, tandel::BasicScreen& host,
                          std::shared_ptr<tandel::BasicScreen>& holder);

}  // namespace orvan::velmora
