/*
 * Runs the play list against a fake music interface in which a song plays until the test takes its
 * id out of the playing set. Loads, unloads, fades, pauses and resumes go into a text log, and the
 * tests compare that log or the names of the loaded songs with the expected order. A song's end is
 * acted out by removing its id and calling update, so no real time is involved. Ids come from a
 * counter of the whole process, so songs are found by file name and not by fixed numbers.
 */
#include "tandel/skin/music_playlist.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "framework/resources/resource_test_support.h"
#include "framework/sound/music_interface.h"
#include "platform/random.h"
#include "platform/testing/temp_folder.h"

namespace orvan::tandel {
namespace {

// Songs play until the test ends them; every call is written down.
class FakeMusic : public Quib::MusicInterface {
 public:
  std::map<int, std::string> loaded;  // id -> file
  std::set<int> playing;
  std::vector<std::string> calls;

  bool LoadMusic(int id, const std::string& file) override {
    loaded[id] = file;
    calls.push_back("load " + file);
    return true;
  }
  void UnloadMusic(int id) override {
    loaded.erase(id);
    calls.push_back("unload " + loaded_name(id));
  }
  void FadeIn(int id, int offset, double speed, bool noLoop) override {
    playing.insert(id);
    calls.push_back("fade in " + loaded_name(id) + " " + std::to_string(offset) + " " +
                    std::to_string(speed) + (noLoop ? " once" : " loop"));
  }
  // Only logs the call: the song stays in playing, so a fade lasts until the test ends it.
  void FadeOut(int id, bool stopWhenSilent, double) override {
    calls.push_back("fade out " + loaded_name(id) + (stopWhenSilent ? " stop" : ""));
  }
  void PauseAllMusic() override { calls.push_back("pause"); }
  void ResumeAllMusic() override { calls.push_back("resume"); }
  bool IsPlaying(int id) override { return playing.count(id) != 0; }

  std::string loaded_name(int id) const {
    auto it = loaded.find(id);
    return it == loaded.end() ? "#" + std::to_string(id) : it->second;
  }
  // The id of the song that plays file (the newest one).
  int song_of(const std::string& file) const {
    int id = -1;
    // The map is walked in rising id order, so the last match is the newest song.
    for (const auto& [k, v] : loaded)
      if (v == file) id = k;
    return id;
  }
};

class MusicPlaylistTest : public ::testing::Test {
 protected:
  MusicPlaylistTest() {
    music = new FakeMusic();
    app.musicInterface = music;
  }

  std::string list_file(const std::string& text) {
    const std::string path = folder.Path() + "/list.txt";
    // Binary mode keeps the line ends exactly as the test gives them on every platform.
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }

  platform::test_support::TempFolder folder;
  Quib::test::ResourceTestApp app;
  FakeMusic* music;
};

TEST_F(MusicPlaylistTest, OrderModePlaysEachTrackOnceAndWrapsWithFreshIds) {
  MusicPlaylist list;
  ASSERT_TRUE(list.load(list_file("a.ogg\nb.ogg\nc.ogg\n")));
  list.play();
  EXPECT_EQ(music->calls,
            (std::vector<std::string>{"load a.ogg", "fade in a.ogg 0 0.002000 once"}));
  std::vector<std::string> order;
  std::set<int> ids;
  for (int step = 0; step < 5; ++step) {
    // In the first step order is still empty, and the current song is the a.ogg begun by play.
    const int current = music->song_of(order.empty() ? "a.ogg" : order.back());
    ids.insert(current);
    list.update();                  // still playing: nothing happens
    music->playing.erase(current);  // the song ends
    list.update();
    // Ids only grow, so the largest one playing is the song just started.
    const int now = *music->playing.rbegin();
    order.push_back(music->loaded_name(now));
  }
  EXPECT_EQ(order, (std::vector<std::string>{"b.ogg", "c.ogg", "a.ogg", "b.ogg", "c.ogg"}));
  EXPECT_EQ(ids.size(), 5u);
  // Each ended song was faded out (stopping when silent) and, no longer
  // playing, freed by the next update.
  EXPECT_LE(music->loaded.size(), 2u);
}

TEST_F(MusicPlaylistTest, StopFadesOutAndTheNextPlayStartsAtTheFirstTrack) {
  MusicPlaylist list;
  ASSERT_TRUE(list.load(list_file("a.ogg\nb.ogg\n")));
  list.play();
  list.next();
  EXPECT_EQ(music->loaded_name(*music->playing.rbegin()), "b.ogg");
  list.stop();
  EXPECT_FALSE(list.is_playing());
  EXPECT_EQ(music->calls.back(), "fade out b.ogg stop");
  list.play();
  EXPECT_EQ(music->calls.back(), "fade in a.ogg 0 0.002000 once");
  // Faded songs are freed only while the list plays and a song is current.
  music->playing = {music->song_of("a.ogg")};
  list.update();
  EXPECT_EQ(music->song_of("b.ogg"), -1);
}

TEST_F(MusicPlaylistTest, PauseHoldsTheUpdateStep) {
  MusicPlaylist list;
  ASSERT_TRUE(list.load(list_file("a.ogg\nb.ogg\n")));
  list.play();
  list.pause();
  // The paused song now looks ended. The update must still leave the log at "pause", and only the
  // one after resume may start b.ogg.
  music->playing.clear();
  list.update();
  EXPECT_EQ(music->calls.back(), "pause");
  list.resume();
  list.update();
  EXPECT_EQ(music->calls.back(), "fade in b.ogg 0 0.002000 once");
}

// The random order follows the runtime's formula from the run's seed, on a
// sequence of its own: a song ends on the sound device's time, and a draw
// then must not move the game's sequence, which a demo replays by updates.
TEST_F(MusicPlaylistTest, RandomModeDrawsFromItsOwnSequenceOfTheRunsSeed) {
  MusicPlaylist list;
  ASSERT_TRUE(list.load(list_file("a\nb\nc\nd\ne\n")));
  list.set_mode(1);
  app.randomSeed = 1;  // the sequence starts 41, 18467, 6334
  platform::srand(7);
  const int game_first = platform::rand();
  // The same seed again makes the game's next number game_first, provided the play list takes none
  // from that sequence.
  platform::srand(7);
  list.play();
  list.next();
  list.next();
  // play logs a load and a fade in; each next logs a fade out, a load and a fade in. The fade-ins
  // are therefore entries 1, 4 and 7.
  EXPECT_EQ(music->calls[1], "fade in b 0 0.002000 once");  // 41 % 5
  EXPECT_EQ(music->calls[4], "fade in c 0 0.002000 once");  // 18467 % 5
  EXPECT_EQ(music->calls[7], "fade in e 0 0.002000 once");  // 6334 % 5
  EXPECT_EQ(platform::rand(), game_first) << "the game's sequence moved";
}

TEST_F(MusicPlaylistTest, NothingStartsWithoutSoundOrWithAnUnknownMode) {
  MusicPlaylist list;
  ASSERT_TRUE(list.load(list_file("a\n")));
  // Mode 2 is neither file order nor random, so start_next returns before it loads a song.
  list.set_mode(2);
  list.play();
  EXPECT_TRUE(music->calls.empty());

  struct Silent : Quib::test::FakeSoundManager {
    bool Initialized() override { return false; }
  };
  delete app.soundManager;
  app.soundManager = new Silent();
  // The mode is valid again, so it is now the sound manager's answer alone that keeps the log
  // empty.
  list.set_mode(0);
  list.play();
  EXPECT_TRUE(music->calls.empty());
}

TEST_F(MusicPlaylistTest, ListFileLinesAreTracksAsWritten) {
  struct Case {
    std::string text;
    std::vector<std::string> tracks;
  } cases[] = {
      {"a\n\nb\n", {"a", "", "b"}},
      {"a\r\nb", {"a\r", "b"}},
      {"a\nb\r", {"a", "b"}},
      {std::string(1030, 'x') + "\n", {std::string(1023, 'x'), std::string(7, 'x')}},
  };
  // In the last case 1030 characters do not fit the 1024-byte line buffer: the first read takes
  // 1023 and the second the other 7, which gives two tracks.
  for (const Case& c : cases) {
    MusicPlaylist list;
    ASSERT_TRUE(list.load(list_file(c.text)));
    std::vector<std::string> played;
    for (size_t i = 0; i < c.tracks.size(); ++i) {
      // next starts a track even without play, from the first entry on, so one call for each
      // expected track reads the list back.
      list.next();
      played.push_back(music->loaded_name(*music->playing.rbegin()));
    }
    EXPECT_EQ(played, c.tracks);
    music->playing.clear();
  }
}

TEST_F(MusicPlaylistTest, AnUnreadableListChangesNothing) {
  MusicPlaylist list;
  const std::string path = list_file("a\n");
  ASSERT_TRUE(list.load(path));
  EXPECT_FALSE(list.load(folder.Path() + "/missing.txt"));
  // The failed load returns before it touches the path or the tracks, so the earlier list can
  // still be played below.
  EXPECT_EQ(list.file_path(), path);
  list.play();
  EXPECT_EQ(music->calls.back(), "fade in a 0 0.002000 once");
}

// This test uses no fixture, so it makes no application and load_music finds no music interface.
TEST(MusicCalls, LoadGivesMinusOneWithoutAnApplication) { EXPECT_EQ(load_music("a.ogg"), -1); }

}  // namespace
}  // namespace orvan::tandel
