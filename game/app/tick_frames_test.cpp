#include "game/app/tick_frames.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/imagelib_png/png_image.h"
#include "platform/testing/temp_folder.h"

namespace orvan::velmora {
namespace {

// A 2x1 picture whose first pixel tells which loop turn it was read at.
struct TickFramesScreen {
  uint32_t turn = 0;
  int reads = 0;
  bool readable = true;
  TickFrames::ReadFrame reader() {
    return [this](std::vector<uint32_t>& pixels, int& width, int& height) {
      ++reads;
      if (!readable) return false;
      pixels = {turn, 0x00FF00u};
      width = 2;
      height = 1;
      return true;
    };
  }
};

uint32_t tick_frames_first_pixel(const std::string& file) {
  std::vector<uint32_t> pixels;
  int width = 0;
  int height = 0;
  if (!Quib::ReadPngFile(file, pixels, width, height) || pixels.empty()) return 0xDEADu;
  return pixels[0] & 0xFFFFFFu;
}

// Files given in any order are written at the first turn that reaches
// their tick (a tick may pass between two turns), each once, from one read.
TEST(TickFramesTest, EachFileIsWrittenOnceAtTheFirstTurnThatReachesItsTick) {
  platform::test_support::TempFolder folder{"tick-frames"};
  const std::string late = folder.Path() + "/late.png";
  const std::string early = folder.Path() + "/early.png";
  const std::string same = folder.Path() + "/same.png";
  TickFrames frames;
  frames.add(9, late);
  frames.add(3, early);
  frames.add(3, same);
  TickFramesScreen screen;
  const std::vector<uint64_t> ticks = {0, 2, 4, 4, 8, 10, 12};
  for (uint32_t turn = 0; turn < ticks.size(); ++turn) {
    screen.turn = turn;
    frames.take(ticks[turn], screen.reader());
  }
  EXPECT_EQ(tick_frames_first_pixel(early), 2u);
  EXPECT_EQ(tick_frames_first_pixel(same), 2u);
  EXPECT_EQ(tick_frames_first_pixel(late), 5u);
  EXPECT_EQ(screen.reads, 2);
  EXPECT_TRUE(frames.empty());
  EXPECT_TRUE(frames.failures().empty());
}

// A picture that cannot be read or written is reported, never passed in
// silence.
TEST(TickFramesTest, AMissingPictureOrAnUnwritableFileIsReported) {
  platform::test_support::TempFolder folder{"tick-frames"};
  TickFrames frames;
  frames.add(1, folder.Path() + "/unread.png");
  frames.add(2, folder.Path() + "/no/such/folder/x.png");
  TickFramesScreen screen;
  screen.readable = false;
  frames.take(1, screen.reader());
  screen.readable = true;
  frames.take(2, screen.reader());
  ASSERT_EQ(frames.failures().size(), 2u);
  EXPECT_NE(frames.failures()[0].find("unread.png: no picture"), std::string::npos);
  EXPECT_NE(frames.failures()[1].find("x.png: could not be written"), std::string::npos);
}

}  // namespace
}  // namespace orvan::velmora
