/*
 * Checks the status parser on fixed texts, then checks the live answer against the same parser run
 * on this process's own status file.
 */
#include "platform/debugger.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace {

TEST(Debugger, TracerPidFromStatus) {
  EXPECT_EQ(platform::TracerPidFromStatus("Name:\tgame\nState:\tR\nTracerPid:\t0\nUid:\t1000\n"),
            0);
  EXPECT_EQ(platform::TracerPidFromStatus("Name:\tgame\nTracerPid:\t4321\nUid:\t1000\n"), 4321);
  EXPECT_EQ(platform::TracerPidFromStatus("TracerPid: 17"), 17);
  EXPECT_EQ(platform::TracerPidFromStatus("Name:\tTracerPid:\t5\n"), 0);  // not at a line start
  EXPECT_EQ(platform::TracerPidFromStatus("TracerPid:\tabc\n"), 0);
  // After nine digits the value is 999999999, above the limit of 100000000, so the tenth digit
  // makes the parser answer 0 instead of overflowing.
  EXPECT_EQ(platform::TracerPidFromStatus("TracerPid:\t99999999999999999999\n"), 0);
  EXPECT_EQ(platform::TracerPidFromStatus(""), 0);
}

TEST(Debugger, PresenceFollowsTheStatusFile) {
  std::ifstream in("/proc/self/status");
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_EQ(platform::IsDebuggerPresent(), platform::TracerPidFromStatus(text.str()) != 0);
}

}  // namespace
