#pragma once
// The one display of one-time hints: everything below is darkened, an
// optional window cut into the darkening keeps part of the screen bright,
// and a balloon points at something with the hint's text and, for most
// hints, a close button. "flower" and "water" hints close when the player
// picks the hinted plant's bloom or waters it through the window; when
// that cannot happen (no hinted plant on a ridge), they offer the close
// button too, so the darkened game can always be left.

#include <functional>
#include <memory>
#include <string>

#include "framework/graphics/color.h"
#include "libs/core/point2.h"
#include "tandel/controls/basic_screen.h"
#include "tandel/controls/control.h"

namespace Quib {
class MemoryImage;
}
namespace orvan::tandel {
class StringButton;
class TandelPropertyHolder;
class TextSpot;
class Tooltip;
}  // namespace orvan::tandel

namespace orvan::velmora {

class App;
class FaderPushScreenEffect;
class Game;
class GameSession;
class Ridge;
class Vegetation;

// The balloon's content: the hint's text and, when given, a close button
// under it. Without the button the hint listens to the cursor: over the
// hinted plant it shows the farm's cursor, and a click that picks its
// bloom ("flower") or waters it ("water", anywhere on the plant or its
// bed) closes the hint.
class TextWithButton : public tandel::Control {
 public:
  TextWithButton(Game* game, App* app, const std::string& hint, const std::wstring& text,
                 std::function<void()> on_close, bool with_button);
  ~TextWithButton() override;

  tandel::EventInterest accepts_event(const tandel::events::Event& event) override;
  tandel::EventTaken on_event(const tandel::events::Event& event) override;
  void draw(Quib::Graphics& g) override;

  tandel::TextSpot& text() const { return *text_; }
  tandel::StringButton* close_button() const { return close_button_.get(); }
  int last_cursor_kind() const { return last_cursor_kind_; }
  // The farm's cursor over the hinted plant while the hint listens (none
  // with a close button; the arrow away from the plant).
  int hinted_plant_cursor(math::Point2<int> point) const;

 private:
  // The cursor the farm shows over the hinted plant; the water hint pours
  // wherever the plant or its bed is drawn.
  int cursor_kind_over_(Vegetation& plant, Ridge& ridge, const math::Point2<int>& point) const;

  Game* game_;
  std::function<void()> on_close_;
  std::string hint_;
  std::shared_ptr<tandel::TextSpot> text_;
  mutable int last_cursor_kind_ = 0;
  std::unique_ptr<tandel::StringButton> close_button_;
};

class TutorialScreen : public tandel::BasicScreen {
 public:
  TutorialScreen(GameSession& session, const std::string& hint);
  ~TutorialScreen() override;

  // Moves the balloon and the window by `point` (the position stored for
  // the hint by whoever queued it).
  void set_position(math::Point2<int> point);
  // Closes the screen at its next update.
  void request_close() { close_request_ = true; }

  void update() override;
  void draw_overlay(Quib::Graphics& g) override;
  tandel::PushScreenEffect* create_push_effect() override;
  int pointer_shape(math::Point2<int> point) const override;

  const std::string& hint() const { return hint_; }
  float fader_alpha() const { return fader_alpha_; }
  const Quib::MemoryImage& fader() const { return *fader_; }
  tandel::Tooltip& balloon() const { return *balloon_; }
  TextWithButton& content() const { return *content_; }

 private:
  void rebuild_balloon_();
  void place_balloon_();
  void rebuild_fader_();
  // Whether a "flower" or "water" hint can be done through the window.
  bool hint_action_possible_() const;

  GameSession* session_;
  std::string hint_;
  std::string window_image_path_;
  math::Point2<int> window_position_{0, 0};
  float fader_alpha_ = 0.5f;
  bool close_request_ = false;
  std::unique_ptr<Quib::MemoryImage> fader_;
  math::Point2<int> balloon_position_{0, 0};
  int balloon_x_offset_ = 20;
  // The balloon opens below its point ("baloon_down") and to its right
  // ("baloon_right") when the hint asks, for points near the screen's top bar.
  bool balloon_down_ = false;
  bool balloon_right_ = false;
  math::Point2<int> stored_position_{0, 0};
  bool has_stored_position_ = false;
  std::string balloon_base_ = "root/tutorial/baloon";
  std::shared_ptr<tandel::Tooltip> balloon_;
  std::shared_ptr<TextWithButton> content_;
  std::unique_ptr<tandel::TandelPropertyHolder> hint_properties_;
  std::unique_ptr<tandel::TandelPropertyHolder> tutorial_properties_;
  std::unique_ptr<FaderPushScreenEffect> push_effect_;
};

// Darkens the whole image with black of alpha int(alpha * 255 + 0.5), the
// alpha held in 0..1.
void fill_fader(Quib::MemoryImage& fader, float alpha);
// Where the window image is opaque the fader becomes transparent: each
// fader pixel under it keeps its colour, its alpha scaled by (255 - A) / 255
// for the window pixel's alpha A. Pixels outside the fader are skipped.
void cut_unfade_window(Quib::MemoryImage& fader, math::Point2<int> at, Quib::MemoryImage& window);

// For the screens that show hints, once per update: when `host` may open a
// screen by itself (on top, holding no popup), shows the first hint queued
// under `key` that the profile has not seen (a `TutorialScreen`, pushed
// modally). True when one was shown.
bool show_pending_hints(GameSession& session, tandel::BasicScreen& host, const std::string& key);

}  // namespace orvan::velmora
