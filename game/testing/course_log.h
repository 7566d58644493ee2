#pragma once
// The course a driven run takes, written as it goes when VELMORA_COURSE_LOG
// names a folder: a line at every tick where what a player could tell apart
// changes (the screens of the stack, the day, the purse, the level, the
// place), with a checksum of the frame whenever the screens change (or what
// the frame shows that no tick decides, see GameDriver::frames_show_outside,
// in its place). Two runs
// of one test program on machines of any speed or load write the same file
// (scripts/compare-courses.sh compares them).
//
// The file is named after the program, its test filter and its shard
// ("velmora_balloon_tests.2.course"); each driver of the process adds a
// section of its own, in the order the tests run.

#include <cstdint>
#include <fstream>
#include <memory>
#include <string>

namespace orvan::velmora::testing {

class GameDriver;

class CourseLog {
 public:
  // Null when the environment asks for no log.
  static std::unique_ptr<CourseLog> from_environment();

  // Notes the state after a tick; a line when it changed.
  void after_tick(const GameDriver& game);

 private:
  explicit CourseLog(const std::string& path);

  std::ofstream out_;
  std::string screens_;
  std::string counts_;
  // What the frame of the tick before showed that no tick decides.
  std::string outside_before_;
};

}  // namespace orvan::velmora::testing
