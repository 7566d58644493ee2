#pragma once
// The player's six options: music and effects volume (live while the
// sliders move), full screen, 3-D acceleration and the game cursor (stored
// and applied as their boxes change) and game warnings (stored on
// closing). OK, Escape and Enter all close and keep the changes, writing
// them to the settings file then.

#include <memory>
#include <string>
#include <vector>

#include "tandel/controls/basic_screen.h"

namespace orvan::tandel {
class ImageCheckButton;
class PropertyControlHolder;
class Slidebar;
class StringButton;
class TandelPropertyHolder;
class TextSpotProp;
}  // namespace orvan::tandel

namespace orvan::velmora {

class App;
class FaderPushScreenEffect;

class OptionsScreen : public tandel::BasicScreen {
 public:
  explicit OptionsScreen(App& app);
  ~OptionsScreen() override;

  void update() override;
  void on_escape() override { on_ok(); }
  void on_enter() override { on_ok(); }
  void draw_overlay(Quib::Graphics& g) override;
  tandel::PushScreenEffect* create_push_effect() override;

  void on_ok();
  void on_credits();
  void on_music_slider(int value);
  void on_sound_slider(int value);
  void on_check_changed(bool checked);
  // The six options from the controls, then applied.
  void store_and_apply();

  tandel::Slidebar& music_slider() const { return *music_slider_; }
  tandel::Slidebar& sound_slider() const { return *sound_slider_; }
  tandel::ImageCheckButton& full_screen_box() const { return *full_screen_box_; }
  tandel::ImageCheckButton& acceleration_box() const { return *acceleration_box_; }
  tandel::ImageCheckButton& custom_cursor_box() const { return *custom_cursor_box_; }
  tandel::ImageCheckButton& game_warnings_box() const { return *game_warnings_box_; }
  tandel::StringButton& ok() const { return *ok_; }
  tandel::StringButton& credits() const { return *credits_; }
  int music_preview() const { return music_preview_; }
  int sound_preview() const { return sound_preview_; }

 private:
  void place_sliders_();

  App& app_;
  int music_volume_;
  int sound_volume_;
  bool full_screen_ = false;
  bool acceleration_ = false;
  bool custom_cursor_ = false;
  bool game_warnings_ = false;
  std::unique_ptr<tandel::Slidebar> music_slider_;
  std::unique_ptr<tandel::Slidebar> sound_slider_;
  std::unique_ptr<tandel::ImageCheckButton> full_screen_box_;
  std::unique_ptr<tandel::ImageCheckButton> acceleration_box_;
  std::unique_ptr<tandel::ImageCheckButton> custom_cursor_box_;
  std::unique_ptr<tandel::ImageCheckButton> game_warnings_box_;
  std::unique_ptr<tandel::StringButton> ok_;
  std::unique_ptr<tandel::StringButton> credits_;
  int music_preview_ = -1;
  int sound_preview_ = -1;
  std::vector<std::unique_ptr<tandel::TextSpotProp>> texts_;
  std::unique_ptr<FaderPushScreenEffect> fade_;
  std::unique_ptr<tandel::TandelPropertyHolder> properties_;
  std::vector<std::unique_ptr<tandel::PropertyControlHolder>> box_holders_;
  int music_x_ = 0, music_y_ = 0, music_width_ = 0, music_height_ = 0;
  int sound_x_ = 0, sound_y_ = 0, sound_width_ = 0, sound_height_ = 0;
};

}  // namespace orvan::velmora
