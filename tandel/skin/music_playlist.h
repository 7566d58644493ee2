#pragma once
// The run's music: a play list of music files played one after another, each
// faded in as the one before fades out, freed once it has faded out.

#include <memory>
#include <string>

namespace orvan::tandel {

class MusicPlaylist {
 public:
  MusicPlaylist();
  ~MusicPlaylist();
  MusicPlaylist(const MusicPlaylist&) = delete;
  MusicPlaylist& operator=(const MusicPlaylist&) = delete;

  // Reads the list (one music file name per line, empty lines too); false,
  // with nothing changed, when the file cannot be opened. The song that plays
  // goes on until the next start.
  bool load(const std::string& file_name);
  void play();
  void next();
  void stop();
  void pause();
  void resume();
  // The step of every update: frees songs that have faded out and starts the
  // next track when the current one has ended.
  void update();

  bool is_playing() const;
  bool is_paused() const;
  // 0 in file order, 1 at random.
  int mode() const;
  void set_mode(int mode);
  void set_fade_in_speed(double speed);   // the program keeps the default speeds
  void set_fade_out_speed(double speed);  // the program keeps the default speeds
  const std::string& file_path() const;

 private:
  struct Record;
  void fade_out_current();
  void start_next();
  std::unique_ptr<Record> record_;
};

// Thin calls on the application's music interface. Song ids come from one
// counter of the process and are never reused; load_music gives -1 without an
// application or music interface.
int load_music(const std::string& file_name);
void unload_music(int id);
void play_music(int id, int offset, bool no_loop);
void stop_music(int id);
void pause_all_music();
void resume_all_music();
bool is_music_playing(int id);
void fade_in_music(int id, int offset, double speed, bool no_loop);
void fade_out_music(int id, bool stop_when_silent, double speed);
void set_song_volume_percent(int id, int percent);  // the program sets all music's volume at once
void set_song_max_volume_percent(int id, int percent);  // the program keeps the default maximum

}  // namespace orvan::tandel
