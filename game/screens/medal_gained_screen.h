#pragma once
// Announces a medal the player has just earned: over a darkened screen the
// medal's picture drops in from the top and bounces to rest, then its
// description slides in from one side and bounces into the middle, and a
// back button shows. Escape or Enter close it at any time.

#include <memory>

#include "tandel/controls/basic_screen.h"

namespace Quib {
class MemoryImage;
}
namespace orvan::tandel {
class ImageSpot;
class StringButton;
class TextSpotProp;
}  // namespace orvan::tandel

namespace orvan::velmora {

class FaderPushScreenEffect;
class GameSession;
class Medal;

class GainMedalScreen : public tandel::BasicScreen {
 public:
  // Shows the medal at its current level.
  GainMedalScreen(GameSession& session, std::shared_ptr<Medal> medal);
  ~GainMedalScreen() override;

  void update() override;
  void on_escape() override { close(); }
  void on_enter() override { close(); }
  void draw_overlay(Quib::Graphics& g) override;
  tandel::PushScreenEffect* create_push_effect() override;

  // One step of both motions, then the placement.
  void animate(float dt);
  // Pops the screen; only the first call does.
  void close();

  float drop() const { return drop_; }
  float slide() const { return slide_; }
  bool landed() const { return landed_; }
  bool from_right() const { return from_right_ != 0; }
  float step() const { return step_; }
  tandel::ImageSpot& medal_spot() const { return *medal_; }
  tandel::TextSpotProp& medal_text() const { return *medal_text_; }
  tandel::TextSpotProp& header_text() const { return *header_text_; }
  tandel::StringButton& back() const { return *back_; }
  const std::shared_ptr<Medal>& medal() const { return medal_data_; }

 private:
  std::shared_ptr<Medal> medal_data_;
  std::unique_ptr<tandel::StringButton> back_;
  std::unique_ptr<Quib::MemoryImage> shade_;
  float step_;
  float drop_ = 0;
  float slide_ = -0.5f;
  float drop_speed_ = 0;
  float slide_speed_ = 0;
  bool landed_ = false;
  bool past_middle_ = false;
  int from_right_ = 0;
  bool closing_ = false;
  std::shared_ptr<tandel::ImageSpot> medal_;
  std::unique_ptr<tandel::TextSpotProp> medal_text_;
  std::unique_ptr<tandel::TextSpotProp> header_text_;
  std::unique_ptr<FaderPushScreenEffect> fade_;
};

// For the screens on which medals are earned: when `host` may open a screen
// by itself (on top, holding no popup) and the game has a queued medal,
// takes the oldest name, raises that medal of the profile one level and
// pushes its announcement modally. The announcement is kept in `holder`
// (replacing the one held); true when one was pushed. A queued name the profile has no medal for, or a medal at
// its last level, is dropped without an announcement.
bool announce_queued_medal(GameSession& session, tandel::BasicScreen& host,
                           std::shared_ptr<tandel::BasicScreen>& holder);

}  // namespace orvan::velmora
