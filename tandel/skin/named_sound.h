#pragma once
// Sound effects played by file name, kept under small integer handles until
// they end. A missing sound leaves a short silent WAVE file in its place, so
// that it shows up as a file to fill in.

#include <string>

namespace Quib {
class SoundManager;
}

namespace orvan::tandel {

// The manager the sounds are played with: the application's unless one is
// set here (tests); null restores the application's.
void set_named_sound_manager(Quib::SoundManager* manager);

// 0 when nothing plays; handles start at 1 and never are 0.
int play_named_sound(const std::string& file_name, bool loop);
// One of the numbered variants (name_0, name_1, ...) at random, or the name.
int play_sound_variant(const std::string& file_name, bool loop);
bool stop_named_sound(int handle);
bool is_named_sound_playing(int handle);
bool set_named_sound_volume(int handle, int percent);
bool set_named_sound_volume(int handle, double volume);
int named_sound_volume(int handle);

// The application's volumes in percent.
void set_sfx_volume_percent(int percent);
int sfx_volume_percent();
void set_music_volume_percent(int percent);
int music_volume_percent();

// Writes the 50-byte silent placeholder at the path unless a file is there.
void write_placeholder_wave(const std::string& path);
// Forgets every handle and restarts the counter at 1 (tests).
void reset_named_sounds();

}  // namespace orvan::tandel
