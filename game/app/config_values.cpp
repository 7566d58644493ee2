/*
 * Defines the game's settings and the plain functions through which other code reads and changes
 * them. Each value object ties a key to its default; the accessors convert from and assign to
 * these objects and keep no state of their own. check_user_options() touches the user options in
 * one pass, and clamped_game_step() works on its argument alone.
 */
#include "game/app/config_values.h"

#include <cmath>

namespace orvan::velmora {

using tandel::ConfigValueReadOnly;
using tandel::UserConfigValue;

ConfigValueReadOnly<bool> config_show_load_progress("debug/@show_load_progress", true);
ConfigValueReadOnly<bool> config_debug_quests("debug/@debug_quests", false);
ConfigValueReadOnly<bool> config_product_placement("debug/@product_placement", false);
ConfigValueReadOnly<bool> config_cheats_enabled("debug/@cheats_enabled", false);

UserConfigValue<int> config_music_volume("options/@music_volume", 50);
UserConfigValue<int> config_sound_volume("options/@sound_volume", 100);
UserConfigValue<bool> config_full_screen("options/@full_screen", true);
UserConfigValue<bool> config_acceleration("options/@acceleration", true);
UserConfigValue<bool> config_custom_cursor("options/@custom_cursor", true);
UserConfigValue<bool> config_game_warnings("options/@game_warnings", true);
UserConfigValue<int> config_show_capacity("options/@show_capacity", 1);
UserConfigValue<bool> config_debug_fast_upgrade("options/@debug_fast_upgrade", false);

bool option_full_screen() { return config_full_screen; }
void set_option_full_screen(bool value) { config_full_screen = value; }
bool option_game_warnings() { return config_game_warnings; }
void set_option_game_warnings(bool value) { config_game_warnings = value; }
bool option_acceleration() { return config_acceleration; }
void set_option_acceleration(bool value) { config_acceleration = value; }
bool option_custom_cursor() { return config_custom_cursor; }
void set_option_custom_cursor(bool value) { config_custom_cursor = value; }
int option_music_volume() { return config_music_volume; }
void set_option_music_volume(int value) { config_music_volume = value; }
int option_sound_volume() { return config_sound_volume; }
void set_option_sound_volume(int value) { config_sound_volume = value; }

bool cheats_enabled() { return config_cheats_enabled; }

// A new user option must be added to one of these lists by hand. There are two because the int and
// bool values are unrelated types. get() is called for its effect on the store, and its result is
// dropped.
void check_user_options() {
  for (const tandel::UserConfigValue<int>* value :
       {&config_music_volume, &config_sound_volume, &config_show_capacity})
    (void)value->get();
  for (const tandel::UserConfigValue<bool>* value :
       {&config_full_screen, &config_acceleration, &config_custom_cursor, &config_game_warnings,
        &config_debug_fast_upgrade})
    (void)value->get();
}

float clamped_game_step(float dt) {
  // NaN needs its own answer first: both comparisons below are false for it, so it would come back
  // unchanged. Other values are clamped: 0.001 gives 0.005, and 1.0 or infinity gives 0.25.
  if (std::isnan(dt)) return 0.032f;
  if (dt < min_game_step) return min_game_step;
  if (dt > max_game_step) return max_game_step;
  return dt;
}

}  // namespace orvan::velmora
