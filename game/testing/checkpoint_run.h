#pragma once
// The first farm day of a new player on casual, played through the real
// program by the scripted player with input alone (clicks, keys, typed
// text; the whole day by hand), from the logos to the day's summary
// closed, with the frame kept at six checkpoints: the main menu, the world
// map, the town, the farm's shop, the farm at mid-day and the day's
// summary. As input is all that steers it, a demo recorded from the run
// replays it: `frames_at` takes the frames of a replay at the same ticks.
//
//   GameDriver game(options);
//   CheckpointRun run(game);
//   ASSERT_TRUE(run.play()) << run.failure();
//   run.checkpoints()[0].name;  // "main_menu"

#include <cstdint>
#include <string>
#include <vector>

#include "game/testing/game_driver.h"
#include "game/testing/scripted_player.h"

namespace orvan::velmora::testing {

// A frame: 0x00RRGGBB per pixel, row after row.
struct Frame {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> pixels;
  bool operator==(const Frame&) const = default;
};

struct Checkpoint {
  std::string name;
  uint64_t tick = 0;
  Frame frame;
};

// The names of the checkpoints, in the order the run meets them.
const std::vector<std::string>& checkpoint_names();

class CheckpointRun {
 public:
  explicit CheckpointRun(GameDriver& game);

  // Plays until the first day's summary is closed; false (with the reason
  // in `failure`) when the run ended or got stuck before.
  bool play();

  const std::vector<Checkpoint>& checkpoints() const { return checkpoints_; }
  const std::string& failure() const { return failure_; }
  const ScriptedPlayer& player() const { return player_; }
  // The tick the summary was closed at.
  uint64_t end_tick() const { return end_tick_; }

 private:
  // The checkpoint due now, if any: its frame is kept after a person's look.
  bool keep_checkpoint_();
  // The farm's shop opens an empty bed's plants by a click on the bed.
  bool open_plants_by_click_();
  std::string where_() const;

  GameDriver& game_;
  ScriptedPlayer player_;
  std::vector<Checkpoint> checkpoints_;
  std::string failure_;
  uint64_t farm_began_ = 0;
  uint64_t end_tick_ = 0;
};

// The last frame the driver presented.
Frame frame_of(const GameDriver& game);

// Runs the driver to each tick and takes the frame there (a replay); a
// checkpoint the run does not reach keeps an empty frame.
std::vector<Checkpoint> frames_at(GameDriver& game, const std::vector<Checkpoint>& ticks);

// The adventure's autosave of the first profile; empty when there is none.
std::string adventure_autosave(const GameDriver& game);

// PNG files of frames (opaque RGB); false when the file cannot be written
// or read.
bool write_frame_png(const std::string& path, const Frame& frame);
bool read_frame_png(const std::string& path, Frame& frame);

// The pixels that differ by more than `tolerance` in a colour channel;
// frames of different sizes differ everywhere.
size_t differing_pixels(const Frame& a, const Frame& b, int tolerance = 0);

}  // namespace orvan::velmora::testing
