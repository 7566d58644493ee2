/*
 * Plays the tracks of a list file in turn on the application's music interface. Starting a track
 * fades the current song out, picks the next entry and fades it in under a fresh id. The faded
 * song moves from current_song to the fading set and is unloaded once the interface says it no
 * longer plays. Nothing here is told when a song ends, so update has to be called regularly to
 * ask. The free functions share the interface and the id counter with every list.
 */
#include "tandel/skin/music_playlist.h"

#include <cstring>
#include <set>
#include <vector>

#include "framework/app/quib_app_base.h"
#include "framework/sound/music_interface.h"
#include "framework/sound/sound_manager.h"
#include "framework/util/app_instance.h"
#include "framework/util/pak_interface.h"

namespace orvan::tandel {

namespace {

int next_song_id = 0;

Quib::MusicInterface* music() {
  return Quib::gQuibAppBase != nullptr ? Quib::gQuibAppBase->musicInterface : nullptr;
}

// Calls on a music interface that may be missing do nothing.
template <typename Call>
void with_music(Call call) {
  if (Quib::MusicInterface* m = music()) call(*m);
}

bool sound_ready() {
  Quib::QuibAppBase* app = Quib::gQuibAppBase;
  return app != nullptr && app->soundManager != nullptr && app->soundManager->Initialized();
}

}  // namespace

int load_music(const std::string& file_name) {
  Quib::MusicInterface* m = music();
  if (m == nullptr) return -1;
  const int id = next_song_id++;
  // A file that does not load still has its id; it just never plays.
  (void)m->LoadMusic(id, file_name);
  return id;
}

void unload_music(int id) {
  with_music([&](Quib::MusicInterface& m) { m.UnloadMusic(id); });
}
void play_music(int id, int offset, bool no_loop) {
  with_music([&](Quib::MusicInterface& m) { m.PlayMusic(id, offset, no_loop); });
}
void stop_music(int id) {
  with_music([&](Quib::MusicInterface& m) { m.StopMusic(id); });
}
void pause_all_music() {
  with_music([](Quib::MusicInterface& m) { m.PauseAllMusic(); });
}
void resume_all_music() {
  with_music([](Quib::MusicInterface& m) { m.ResumeAllMusic(); });
}
bool is_music_playing(int id) {
  Quib::MusicInterface* m = music();
  return m != nullptr && m->IsPlaying(id);
}
void fade_in_music(int id, int offset, double speed, bool no_loop) {
  with_music([&](Quib::MusicInterface& m) { m.FadeIn(id, offset, speed, no_loop); });
}
void fade_out_music(int id, bool stop_when_silent, double speed) {
  with_music([&](Quib::MusicInterface& m) { m.FadeOut(id, stop_when_silent, speed); });
}
void set_song_volume_percent(int id, int percent) {
  // The interface takes a fraction: 50 percent is passed as 0.5.
  with_music([&](Quib::MusicInterface& m) { m.SetSongVolume(id, percent / 100.0); });
}
void set_song_max_volume_percent(int id, int percent) {
  with_music([&](Quib::MusicInterface& m) { m.SetSongMaxVolume(id, percent / 100.0); });
}

struct MusicPlaylist::Record {
  bool playing = false;
  bool paused = false;
  int mode = 0;
  std::vector<std::string> tracks;
  // A song id from load_music, or -1 while no song is current. current_track is an index into
  // tracks instead, and -1 there means that file order begins at the first entry.
  int current_song = -1;
  int current_track = -1;
  // Songs told to fade out but not yet unloaded.
  std::set<int> fading;
  // The random order's own sequence (the runtime's formula): a song ends on
  // the sound device's time, so its draw must not move the game's sequence,
  // which a demo replays by updates. Seeded with the run's seed at the first
  // draw.
  uint32_t order_state = 0;
  bool order_seeded = false;
  double fade_in_speed = 0.002;
  double fade_out_speed = 0.002;
  std::string file_path;

  int next_order_draw() {
    if (!order_seeded) {
      order_state = Quib::gQuibAppBase != nullptr ? Quib::gQuibAppBase->randomSeed : 1;
      order_seeded = true;
    }
    // The unsigned arithmetic wraps at 32 bits. From state 1 the next state is 2745024, and
    // 2745024 >> 16 gives the draw 41.
    order_state = order_state * 214013u + 2531011u;
    return static_cast<int>((order_state >> 16) & 0x7FFF);
  }
};

MusicPlaylist::MusicPlaylist() : record_(std::make_unique<Record>()) {}
// Defined here, where Record is complete, because unique_ptr needs the full type to delete it.
MusicPlaylist::~MusicPlaylist() = default;

bool MusicPlaylist::load(const std::string& file_name) {
  Quib::PakFileHandle* file = Quib::PakFileOpen(file_name.c_str(), "r");
  if (file == nullptr) return false;
  record_->file_path = file_name;
  // current_track is kept, so in file order the next start goes on from the old index: after index
  // 1 comes index 2 of the new list, or 0 if it has two entries.
  record_->tracks.clear();
  char line[1024];
  while (Quib::PakFileGetS(line, sizeof line, file) != nullptr) {
    size_t length = std::strlen(line);
    // At most one end character is dropped, so "a\r\n" becomes "a\r", and a line of only "\n"
    // becomes an empty track.
    if (length > 0 && line[length - 1] == '\n')
      --length;
    else if (length > 0 && line[length - 1] == '\r')
      --length;
    record_->tracks.emplace_back(line, length);
  }
  Quib::PakFileClose(file);
  return true;
}

void MusicPlaylist::play() {
  record_->playing = true;
  start_next();
}

void MusicPlaylist::next() { start_next(); }

void MusicPlaylist::stop() {
  record_->playing = false;
  fade_out_current();
  // Makes the next play in file order begin at the first track.
  record_->current_track = -1;
}

void MusicPlaylist::pause() {
  record_->paused = true;
  // This pauses all songs of the interface, so those still fading out are held too.
  pause_all_music();
}

void MusicPlaylist::resume() {
  record_->paused = false;
  resume_all_music();
}

void MusicPlaylist::update() {
  Record& r = *record_;
  // Without the pause check, a held song reported as not playing would be taken for an ended one
  // and the next track would start.
  if (!r.playing || r.current_song == -1 || r.paused) return;
  for (auto it = r.fading.begin(); it != r.fading.end();) {
    if (is_music_playing(*it)) {
      ++it;
      continue;
    }
    unload_music(*it);
    // erase returns the element after the removed one, which keeps the walk valid.
    it = r.fading.erase(it);
  }
  // The ended song joins the fading set inside start_next, after the loop above, so a later update
  // unloads it.
  if (!is_music_playing(r.current_song)) start_next();
}

void MusicPlaylist::fade_out_current() {
  Record& r = *record_;
  if (r.current_song == -1) return;
  // Stopping when silent is what lets is_music_playing turn false later, the sign update waits for
  // before unloading.
  fade_out_music(r.current_song, true, r.fade_out_speed);
  r.fading.insert(r.current_song);
  r.current_song = -1;
}

void MusicPlaylist::start_next() {
  Record& r = *record_;
  // Checked before the fade, so without working sound the current song and track stay as they are.
  if (!sound_ready()) return;
  fade_out_current();
  if (r.tracks.empty()) return;
  const int count = static_cast<int>(r.tracks.size());
  if (r.mode == 0) {
    // With three tracks the index goes from -1 to 0, 1, 2 and back to 0.
    r.current_track = r.current_track == -1 ? 0 : (r.current_track + 1) % count;
  } else if (r.mode == 1) {
    // A draw lies in 0..32767; 18467 with five tracks gives index 2. The same track can come up
    // twice in a row.
    r.current_track = r.next_order_draw() % count;
  } else {
    return;
  }
  r.current_song = load_music(r.tracks[r.current_track]);
  // The song must not loop, or it would not end and update would not move on.
  fade_in_music(r.current_song, 0, r.fade_in_speed, true);
}

bool MusicPlaylist::is_playing() const { return record_->playing; }
bool MusicPlaylist::is_paused() const { return record_->paused; }
int MusicPlaylist::mode() const { return record_->mode; }
void MusicPlaylist::set_mode(int mode) { record_->mode = mode; }
void MusicPlaylist::set_fade_in_speed(double speed) { record_->fade_in_speed = speed; }
void MusicPlaylist::set_fade_out_speed(double speed) { record_->fade_out_speed = speed; }
const std::string& MusicPlaylist::file_path() const { return record_->file_path; }

}  // namespace orvan::tandel
