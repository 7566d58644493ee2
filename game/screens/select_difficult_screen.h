#pragma once
// The choice of a new game's difficulty, with a check box that turns the
// game's one-time hints on (checked at first on the profile's first game of
// the mode). There is no way back: Escape does nothing, a difficulty must be
// chosen. Choosing sets the game up, closes the screen and runs the start
// action, which opens the game's first screen.

#include <functional>
#include <memory>

#include "game/world/balance_tables.h"
#include "tandel/controls/basic_screen.h"

namespace orvan::tandel {
class ImageCheckButton;
class StringButton;
class TandelPropertyHolder;
class TextSpotProp;
}  // namespace orvan::tandel

namespace orvan::velmora {

class FaderPushScreenEffect;
class GameSession;

class SelectDifficultScreen : public tandel::BasicScreen {
 public:
  explicit SelectDifficultScreen(GameSession& session);
  ~SelectDifficultScreen() override;

  void set_start_action(std::function<void()> action) { start_action_ = std::move(action); }
  // Only the first choice counts: a second click in the same tick must not
  // start the game twice.
  void choose(Difficult difficult);
  void on_background(const std::string& image_id);

  void draw_overlay(Quib::Graphics& g) override;
  tandel::PushScreenEffect* create_push_effect() override;

  bool chosen() const { return chosen_; }
  tandel::StringButton& casual() const { return *casual_; }
  tandel::StringButton& hardcore() const { return *hardcore_; }
  tandel::ImageCheckButton& tutorial_box() const { return *tutorial_box_; }
  tandel::TextSpotProp& header() const { return *header_; }
  tandel::TextSpotProp& tutorial_text() const { return *tutorial_text_; }

 private:
  GameSession* session_;
  std::function<void()> start_action_;
  std::unique_ptr<tandel::TextSpotProp> header_;
  std::unique_ptr<tandel::StringButton> casual_;
  std::unique_ptr<tandel::StringButton> hardcore_;
  std::unique_ptr<tandel::ImageCheckButton> tutorial_box_;
  std::unique_ptr<tandel::TextSpotProp> tutorial_text_;
  std::unique_ptr<tandel::TandelPropertyHolder> properties_;
  std::unique_ptr<FaderPushScreenEffect> fade_;
  bool chosen_ = false;
};

}  // namespace orvan::velmora
