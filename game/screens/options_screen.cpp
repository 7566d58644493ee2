/*
 * Builds the options screen from the skin and the stored options, then carries changes made on its
 * controls back to the options and the running game. The constructor creates the controls, fills
 * them, attaches the handlers and lays everything out, in that order. A slider move changes only
 * the live volume, while a toggled box with a handler goes through store_and_apply, which reads
 * the controls and writes all six options whichever control changed. Closing runs the same step,
 * then saves the settings and pops the screen.
 */
#include "game/screens/options_screen.h"

#include <algorithm>

#include "framework/graphics/image.h"
#include "game/app/app.h"
#include "game/app/config_values.h"
#include "game/app/farm_screen_system.h"
#include "game/screens/credits_screen.h"
#include "game/screens/deferred_release.h"
#include "game/screens/fader_push_screen_effect.h"
#include "libs/properties/property_manager_registry.h"
#include "libs/properties/tandel_property_holder.h"
#include "tandel/controls/control.h"
#include "tandel/controls/control_property_holder.h"
#include "tandel/controls/screen_control.h"
#include "tandel/skin/music_playlist.h"
#include "tandel/skin/named_sound.h"
#include "tandel/skin/skin.h"
#include "tandel/widgets/image_check_button.h"
#include "tandel/widgets/slidebar.h"
#include "tandel/widgets/string_button.h"
#include "tandel/widgets/text_spot_prop.h"

namespace orvan::velmora {
namespace {

// The text paths in the constructor spell this path out again, so a change here has to be made
// there too.
constexpr const char* options_root_path = "root/options";
constexpr const char* options_button_style = "root/button_styles/normal";

}  // namespace

OptionsScreen::OptionsScreen(App& app)
    : tandel::BasicScreen(app.farm_screen_system(), options_root_path),
      app_(app),
      music_volume_(option_music_volume()),
      sound_volume_(option_sound_volume()) {
  const std::string root = options_root_path;
  tandel::Skin& skin = *tandel::Skin::instance();
  Quib::Widget& widget = *control().widget();
  music_slider_ = std::make_unique<tandel::Slidebar>(widget, root + "/music_volume");
  sound_slider_ = std::make_unique<tandel::Slidebar>(widget, root + "/sound_volume");
  full_screen_box_ = std::make_unique<tandel::ImageCheckButton>(control(), root + "/fullscreen");
  acceleration_box_ = std::make_unique<tandel::ImageCheckButton>(control(), root + "/acceleration");
  custom_cursor_box_ =
      std::make_unique<tandel::ImageCheckButton>(control(), root + "/custom_cursor");
  game_warnings_box_ =
      std::make_unique<tandel::ImageCheckButton>(control(), root + "/game_warnings");
  ok_ = std::make_unique<tandel::StringButton>(control(), root + "/ok", options_button_style,
                                               nullptr);
  credits_ = std::make_unique<tandel::StringButton>(control(), root + "/credits",
                                                    options_button_style, nullptr);
  // The order here must match text_paths below, since the two lists are paired by index:
  // "acc_3d_text", the fifth name, gets "root/options/@acc_3d", the fifth path. A name added
  // without a path would make that loop read past the end of the array.
  for (const char* name : {"title", "music_volume_text", "sound_volume_text", "fullscreen_text",
                           "acc_3d_text", "custom_cursor_text", "game_warnings_text"})
    texts_.push_back(std::make_unique<tandel::TextSpotProp>(
        &control(), root + "/" + name, std::string(), properties::lang_property_manager_id));
  fade_ = std::make_unique<FaderPushScreenEffect>(*this, app, 0.25f);
  properties_ = std::make_unique<tandel::TandelPropertyHolder>(root, false);
  const std::pair<tandel::ImageCheckButton*, const char*> boxes[] = {
      {full_screen_box_.get(), "/check_fullscreen"},
      {acceleration_box_.get(), "/check_3d"},
      {custom_cursor_box_.get(), "/check_custom_cursor"},
      {game_warnings_box_.get(), "/check_game_warnings"}};
  // A holder refers to its box by reference and has its own path, so the box made from
  // "root/options/acceleration" is paired with "root/options/check_3d". In the header box_holders_
  // stands after the boxes, so the holders are destroyed first, while their boxes still exist;
  // keep that order.
  for (const auto& [box, path] : boxes)
    box_holders_.push_back(std::make_unique<tandel::PropertyControlHolder>(*box, root + path,
                                                                           false));

  ok_->set_text(skin.text("root/button/ok/@label"));
  credits_->set_text(skin.text("root/button/credits/@label"));
  const char* text_paths[] = {"root/options/@title",         "root/options/@music",
                              "root/options/@sound",         "root/options/@fullscreen",
                              "root/options/@acc_3d",        "root/options/@custom_cursor",
                              "root/options/@game_warnings"};
  for (size_t i = 0; i < texts_.size(); ++i) texts_[i]->set_text_path(text_paths[i]);

  // The box shows the window as it is, whatever was stored.
  set_option_full_screen(!app.windowIsWindowedNow);
  // Read only after the full-screen option was set from the window, so that full_screen_ and its
  // box take the window's state.
  music_volume_ = option_music_volume();
  sound_volume_ = option_sound_volume();
  full_screen_ = option_full_screen();
  acceleration_ = option_acceleration();
  custom_cursor_ = option_custom_cursor();
  game_warnings_ = option_game_warnings();
  // A stored volume outside the slider's range is pulled to the nearest end: 130 shows as 100. The
  // next store_and_apply reads the slider, so the option then becomes 100 as well.
  music_slider_->set_value(std::clamp(music_volume_, 0, 100));
  sound_slider_->set_value(std::clamp(sound_volume_, 0, 100));
  full_screen_box_->set_checked(full_screen_);
  acceleration_box_->set_checked(acceleration_);
  custom_cursor_box_->set_checked(custom_cursor_);
  game_warnings_box_->set_checked(game_warnings_);

  // The handlers are attached after the values are set, so filling in the controls cannot store
  // options or start a preview sound. The warnings box gets no handler: its state is stored on
  // closing, or earlier along with another box's change.
  full_screen_box_->set_on_toggle([this](bool on) { on_check_changed(on); });
  acceleration_box_->set_on_toggle([this](bool on) { on_check_changed(on); });
  custom_cursor_box_->set_on_toggle([this](bool on) { on_check_changed(on); });
  credits_->set_action([this] { on_credits(); });
  ok_->set_action([this] { on_ok(); });
  music_slider_->set_on_change([this](int v) { on_music_slider(v); });
  sound_slider_->set_on_change([this](int v) { on_sound_slider(v); });

  // Default size of the screen: that of the background image if the control is a ScreenControl
  // that has one, else 800 by 600. The "dimensions" property may replace it.
  math::Dimensions2<int> size{800, 600};
  if (auto* screen_control = dynamic_cast<tandel::ScreenControl*>(&control()))
    if (Quib::Image* background = screen_control->background_image())
      size = {background->GetWidth(), background->GetHeight()};
  control().set_dimensions(properties_->value_dimensions(
      "dimensions", size,
      properties::make_property_value_updater<math::Dimensions2<int>>(
          [this](math::Dimensions2<int> d) { control().set_dimensions(d); })));
  // The target's present value is passed as the default, so it must already hold the skin's
  // number. Its address goes to the updater, so the target must be a member and not a local of
  // this constructor.
  const auto slider_value = [this](const char* name, int& target) {
    target = properties_->value_int(name, target,
                                    properties::make_value_updater(&target, [this] { place_sliders_(); }));
  };
  const math::Point2<int> music_at = skin.position(root + "/music_volume");
  const math::Dimensions2<int> music_size = skin.dimensions(root + "/music_volume");
  const math::Point2<int> sound_at = skin.position(root + "/sound_volume");
  const math::Dimensions2<int> sound_size = skin.dimensions(root + "/sound_volume");
  music_x_ = music_at.x(), music_y_ = music_at.y();
  music_width_ = music_size.width(), music_height_ = music_size.height();
  sound_x_ = sound_at.x(), sound_y_ = sound_at.y();
  sound_width_ = sound_size.width(), sound_height_ = sound_size.height();
  slider_value("music_slider_x", music_x_);
  slider_value("music_slider_y", music_y_);
  slider_value("music_slider_width", music_width_);
  slider_value("music_slider_height", music_height_);
  slider_value("sound_slider_x", sound_x_);
  slider_value("sound_slider_y", sound_y_);
  slider_value("sound_slider_width", sound_width_);
  slider_value("sound_slider_height", sound_height_);
  // Placed once here, when all eight numbers are known; after that the updaters call it again.
  place_sliders_();
}

OptionsScreen::~OptionsScreen() = default;

void OptionsScreen::update() {
  // The credits opened from here may have closed.
  release_deferred_screens();
  tandel::BasicScreen::update();
}

void OptionsScreen::place_sliders_() {
  if (music_slider_) music_slider_->resize(music_x_, music_y_, music_width_, music_height_);
  if (sound_slider_) sound_slider_->resize(sound_x_, sound_y_, sound_width_, sound_height_);
}

// The option itself is left alone until store_and_apply. The preview track is loaded on the first
// move that needs it and its id kept; a negative id means there is none yet, so a failed load is
// tried again on the next move. A track that is already playing is not restarted.
void OptionsScreen::on_music_slider(int value) {
  tandel::set_music_volume_percent(value);
  // The music that plays lets the player hear the volume.
  if (app_.play_list().is_playing() && !app_.play_list().is_paused()) return;
  if (music_preview_ < 0)
    music_preview_ =
        tandel::load_music(tandel::Skin::instance()->file_path("root/sounds/slider") + ".ogg");
  if (music_preview_ >= 0 && !tandel::is_music_playing(music_preview_))
    tandel::play_music(music_preview_, 0, true);
}

// A drag calls this many times, so a new sound starts only once the last one has ended; otherwise
// the copies would pile up. Unlike the music preview, each start replaces the kept id.
void OptionsScreen::on_sound_slider(int value) {
  tandel::set_sfx_volume_percent(value);
  if (sound_preview_ >= 0 && tandel::is_named_sound_playing(sound_preview_)) return;
  sound_preview_ =
      tandel::play_named_sound(tandel::Skin::instance()->file_path("root/sounds/slider"), false);
}

void OptionsScreen::on_check_changed(bool) { store_and_apply(); }

void OptionsScreen::store_and_apply() {
  set_option_music_volume(music_slider_->value());
  set_option_sound_volume(sound_slider_->value());
  set_option_full_screen(full_screen_box_->is_checked());
  set_option_acceleration(acceleration_box_->is_checked());
  set_option_custom_cursor(custom_cursor_box_->is_checked());
  set_option_game_warnings(game_warnings_box_->is_checked());
  // As the entry routine applies them at start-up.
  app_.SetMusicVolume(std::clamp(option_music_volume(), 0, 100) / 100.0);
  // The options hold percent and the app takes a fraction: 60 becomes 0.6.
  app_.SetSfxVolume(std::clamp(option_sound_volume(), 0, 100) / 100.0);
  // The first argument asks for a window, hence the negated full-screen option.
  app_.SwitchScreenMode(!option_full_screen(), app_.three_d_for(option_acceleration()), false);
  app_.apply_custom_cursor_option();
}

// Escape and Enter come here without going through the button, so the check for a disabled OK has
// to be made here to hold for the keys too.
void OptionsScreen::on_ok() {
  if (!ok_->is_enabled()) return;
  store_and_apply();
  // Kept now, while a failure can still be told: the screen below shows the
  // settings' write failure as its next notice.
  (void)app_.save_user_config();
  // Popped last, after the controls have been read; a failed save does not keep the screen open.
  screen_system().pop_screen();
}

void OptionsScreen::on_credits() { open_credits_screen(app_); }

void OptionsScreen::draw_overlay(Quib::Graphics& g) {
  for (const auto& text : texts_) text->spot().draw(g);
}

// The screen keeps ownership of the effect: the pointer is lent, and each call returns the same
// object.
tandel::PushScreenEffect* OptionsScreen::create_push_effect() { return fade_.get(); }

}  // namespace orvan::velmora
