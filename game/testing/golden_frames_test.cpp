// The first day from the logos is the same from run to run: the same
// frames at its six checkpoints (at the same ticks) and the same autosave,
// in 3-D and in 2-D mode, as the kept ones in testdata/golden/. The
// software device's arithmetic is the project's own, so frames compare
// exactly. VELMORA_UPDATE_GOLDEN=1 writes the kept ones anew (after a
// change that is meant to change the picture).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "game/testing/first_day_recording.h"

namespace orvan::velmora::testing {
namespace {

class GoldenFramesTest : public ::testing::TestWithParam<bool> {};

TEST_P(GoldenFramesTest, TheFirstDayMeetsItsKeptFramesAndAutosave) {
  const bool three_d = GetParam();
  const FirstDayResult& run = recorded_first_day(three_d);
  ASSERT_TRUE(run.played) << run.failure;
  EXPECT_TRUE(run.reports.empty()) << run.reports.front();
  ASSERT_FALSE(run.autosave.empty());
  const std::string folder = golden_folder(three_d);
  if (update_golden()) {
    ASSERT_TRUE(write_golden(three_d, run)) << folder;
    GTEST_SKIP() << "the kept frames were written anew in " << folder;
  }

  GoldenManifest kept;
  ASSERT_TRUE(read_manifest(folder + "checkpoints.txt", kept))
      << folder << "checkpoints.txt is missing: VELMORA_UPDATE_GOLDEN=1 writes it";
  EXPECT_EQ(manifest_text(manifest_of(run)), manifest_text(kept))
      << "the run reached its checkpoints at other ticks or saved another game";
  for (const Checkpoint& c : run.checkpoints) {
    SCOPED_TRACE(c.name);
    Frame golden;
    ASSERT_TRUE(read_frame_png(folder + c.name + ".png", golden)) << folder << c.name << ".png";
    const size_t differing = differing_pixels(c.frame, golden);
    if (differing != 0) {
      // The frame as it came, beside the build's other outputs, to look at.
      const std::string mine =
          (std::filesystem::current_path() / ((three_d ? "3d_" : "2d_") + c.name + ".png"))
              .string();
      (void)write_frame_png(mine, c.frame);
      ADD_FAILURE() << differing << " pixels differ from the kept frame; this run's is " << mine;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Modes, GoldenFramesTest, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return info.param ? "ThreeD" : "TwoD";
                         });

}  // namespace
}  // namespace orvan::velmora::testing
