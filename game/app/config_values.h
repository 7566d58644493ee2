#pragma once
// The game's settings: read-only values of the application file and the
// player's options of the user file, each with its key and default. The
// library's own values ("app/@dt", "debug/@debug_keys", ...) live beside
// the configuration store.

#include "libs/config/config_value.h"

namespace orvan::velmora {

// Application file.
extern tandel::ConfigValueReadOnly<bool> config_show_load_progress;  // "debug/@show_load_progress"
extern tandel::ConfigValueReadOnly<bool> config_debug_quests;        // "debug/@debug_quests"
extern tandel::ConfigValueReadOnly<bool> config_product_placement;   // "debug/@product_placement"
extern tandel::ConfigValueReadOnly<bool> config_cheats_enabled;      // "debug/@cheats_enabled"

// User file.
extern tandel::UserConfigValue<int> config_music_volume;         // "options/@music_volume", 50
extern tandel::UserConfigValue<int> config_sound_volume;         // "options/@sound_volume", 100
extern tandel::UserConfigValue<bool> config_full_screen;         // "options/@full_screen"
extern tandel::UserConfigValue<bool> config_acceleration;        // "options/@acceleration"
extern tandel::UserConfigValue<bool> config_custom_cursor;       // "options/@custom_cursor"
extern tandel::UserConfigValue<bool> config_game_warnings;       // "options/@game_warnings"
extern tandel::UserConfigValue<int> config_show_capacity;        // "options/@show_capacity", 1
extern tandel::UserConfigValue<bool> config_debug_fast_upgrade;  // "options/@debug_fast_upgrade"

bool option_full_screen();
void set_option_full_screen(bool value);
bool option_game_warnings();
void set_option_game_warnings(bool value);
bool option_acceleration();
void set_option_acceleration(bool value);
bool option_custom_cursor();
void set_option_custom_cursor(bool value);
int option_music_volume();
void set_option_music_volume(int value);
int option_sound_volume();
void set_option_sound_volume(int value);

bool cheats_enabled();

// Reads every option once: a text that does not convert is replaced by its
// default in the store (and logged).
void check_user_options();

// The game step in seconds that "app/@dt" may ask for: a hand-edited value
// outside [min_game_step, max_game_step] (or not a number) is brought inside.
inline constexpr float min_game_step = 0.005f;
inline constexpr float max_game_step = 0.25f;
float clamped_game_step(float dt);

}  // namespace orvan::velmora
