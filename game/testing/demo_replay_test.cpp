// The first day recorded as a demo replays with no input but the demo's: the
// same frames at the same ticks of its checkpoints and the same autosave.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "game/app/app.h"
#include "game/testing/first_day_recording.h"

namespace orvan::velmora::testing {
namespace {

struct Replay {
  bool taken = false;
  std::vector<Checkpoint> checkpoints;
  std::string autosave;
  std::vector<std::string> reports;
};

// Plays the recorded demo to the recording's end, with the frames at its
// checkpoints' ticks; `loop_turn_ms` as the driver's option.
Replay replay(const FirstDayResult& recorded, uint64_t loop_turn_ms = 1) {
  entry_parts() = program_entry_parts();
  DriverOptions options = first_day_options(true, std::string("-play -demofile=") + first_day_demo);
  options.user_files.push_back({first_day_demo, recorded.demo});
  options.loop_turn_ms = loop_turn_ms;
  Replay out;
  {
    GameDriver game(options);
    out.taken = game.app().playing;
    out.checkpoints = frames_at(game, recorded.checkpoints);
    (void)game.run_to_tick(recorded.end_tick);
    out.autosave = adventure_autosave(game);
    for (const auto& box : game.message_boxes()) out.reports.push_back(box.text);
  }
  entry_parts() = EntryParts();
  return out;
}

// The replay at one pace, played once for the tests that look at it: the
// same demo at the same pace takes the same way.
const Replay& replayed_at(const FirstDayResult& recorded, uint64_t loop_turn_ms = 1) {
  static std::map<uint64_t, Replay> replays;
  auto found = replays.find(loop_turn_ms);
  if (found == replays.end()) found = replays.emplace(loop_turn_ms, replay(recorded, loop_turn_ms)).first;
  return found->second;
}

// Compares the frames of the checkpoints in `names`; on a difference both
// frames go beside the build's other outputs, to look at.
void expect_same_frames(const FirstDayResult& recorded, const Replay& replayed,
                        const std::vector<std::string>& names) {
  ASSERT_EQ(replayed.checkpoints.size(), recorded.checkpoints.size());
  for (size_t i = 0; i < replayed.checkpoints.size(); ++i) {
    const Checkpoint& want = recorded.checkpoints[i];
    if (std::find(names.begin(), names.end(), want.name) == names.end()) continue;
    SCOPED_TRACE(want.name);
    const size_t differing = differing_pixels(replayed.checkpoints[i].frame, want.frame);
    if (differing == 0) continue;
    const std::string stem = (std::filesystem::current_path() / "demo_").string();
    (void)write_frame_png(stem + "recorded_" + want.name + ".png", want.frame);
    (void)write_frame_png(stem + "replayed_" + want.name + ".png", replayed.checkpoints[i].frame);
    ADD_FAILURE() << differing << " pixels differ; both frames are at " << stem << "*";
  }
}

// From the logos through the map, the town, the shop (a plant bought) to
// the farm at mid-day.
TEST(DemoReplayTest, TheRecordedFirstDayReplaysToTheSameFramesToMidDay) {
  const FirstDayResult& recorded = recorded_first_day(true);
  ASSERT_TRUE(recorded.played) << recorded.failure;
  ASSERT_FALSE(recorded.demo.empty());
  const Replay& replayed = replayed_at(recorded);
  ASSERT_TRUE(replayed.taken) << "the demo was not taken";
  EXPECT_TRUE(replayed.reports.empty()) << replayed.reports.front();
  expect_same_frames(recorded, replayed, {"main_menu", "map", "town", "shop", "farm"});
}

// The afternoon on the farm to the day's summary, and the game it saved.
TEST(DemoReplayTest, TheRecordedFirstDayReplaysToTheSameDayEndAndAutosave) {
  const FirstDayResult& recorded = recorded_first_day(true);
  ASSERT_TRUE(recorded.played) << recorded.failure;
  const Replay& replayed = replayed_at(recorded);
  ASSERT_TRUE(replayed.taken) << "the demo was not taken";
  expect_same_frames(recorded, replayed, {"day_end"});
  EXPECT_FALSE(replayed.autosave.empty());
  EXPECT_TRUE(replayed.autosave == recorded.autosave) << "the replay saved another game";
}

// The real program in a window draws far fewer frames than the recording
// did, and its music runs on the sound device's time: the replay still
// takes the recording's way, to the same frames and the same saved game.
TEST(DemoReplayTest, TheRecordedFirstDayReplaysTheSameWhereFramesComeSlowly) {
  const FirstDayResult& recorded = recorded_first_day(true);
  ASSERT_TRUE(recorded.played) << recorded.failure;
  // Two and a half update periods of virtual time per loop turn.
  const Replay& replayed = replayed_at(recorded, 25);
  ASSERT_TRUE(replayed.taken) << "the demo was not taken";
  EXPECT_TRUE(replayed.reports.empty()) << replayed.reports.front();
  expect_same_frames(recorded, replayed, checkpoint_names());
  EXPECT_TRUE(replayed.autosave == recorded.autosave) << "the replay saved another game";
}

}  // namespace
}  // namespace orvan::velmora::testing
