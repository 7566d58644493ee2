/*
 * Writes a text log of a driven game, one line per change rather than per tick. The environment
 * decides whether a log exists, and the process's own arguments give its file name. After each
 * tick the screens and the game's figures are rendered to strings and compared with those of the
 * last line written, which are the only memory of earlier output.
 */
#include "game/testing/course_log.h"

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <vector>

#include "game/testing/game_driver.h"
#include "game/world/game.h"
#include "game/world/game_session.h"

namespace orvan::velmora::testing {
namespace {

// The program's arguments, from the process itself.
std::vector<std::string> arguments() {
  // The kernel separates the arguments here with NUL bytes, hence the delimiter below.
  std::ifstream in("/proc/self/cmdline", std::ios::binary);
  std::vector<std::string> out;
  std::string argument;
  while (std::getline(in, argument, '\0')) out.push_back(argument);
  return out;
}

std::string file_name() {
  const std::vector<std::string> args = arguments();
  std::string name = args.empty() ? "driver" : std::filesystem::path(args[0]).filename().string();
  const std::string filter = "--gtest_filter=";
  for (const std::string& arg : args)
    if (arg.rfind(filter, 0) == 0) {
      std::string part = arg.substr(filter.size());
      // Leaves a plain file name without separators or wildcards: "Balloon.*" becomes "Balloon__".
      for (char& c : part)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
      name += "." + part;
    }
  if (const char* shard = std::getenv("GTEST_SHARD_INDEX")) name += "." + std::string(shard);
  return name + ".course";
}

// The frame's pixels folded into one number (FNV-1a).
uint64_t checksum(const std::vector<uint32_t>& pixels) {
  uint64_t sum = 14695981039346656037ull;
  for (uint32_t p : pixels) {
    // Folds in a whole 24-bit pixel per step, not a byte, so the sums differ from a bytewise
    // FNV-1a.
    sum ^= p & 0xFFFFFFu;
    sum *= 1099511628211ull;
  }
  return sum;
}

int& sections() {
  static int count = 0;
  return count;
}

}  // namespace

std::unique_ptr<CourseLog> CourseLog::from_environment() {
  const char* folder = std::getenv("VELMORA_COURSE_LOG");
  if (folder == nullptr || *folder == '\0') return nullptr;
  std::filesystem::create_directories(folder);
  return std::unique_ptr<CourseLog>(new CourseLog((std::filesystem::path(folder) / file_name()).string()));
}

// Appending keeps the sections that earlier drivers of the process wrote to the same file.
CourseLog::CourseLog(const std::string& path) : out_(path, std::ios::app) {
  out_ << "driver " << ++sections() << "\n";
}

void CourseLog::after_tick(const GameDriver& game) {
  std::ostringstream screens;
  for (const StackEntry& entry : game.stack())
    screens << " " << entry.type << ":" << entry.path << (entry.modal ? "(modal)" : "");
  std::ostringstream counts;
  if (GameSession* session = GameSession::instance())
    if (const std::shared_ptr<Game> played = session->game())
      counts << " day " << played->day() << " money " << played->money() << " level "
             << played->level() << " experience " << played->experience() << " at "
             << played->current_location();
  // The picture read after a tick can still be the one drawn before the
  // screens changed: what that one showed counts for it too.
  const std::string outside_now = game.frames_outside();
  const std::string outside = outside_now.empty() ? outside_before_ : outside_now;
  // Must stay ahead of the early return, as quiet ticks count too: with something shown at tick 10
  // only, tick 11 still reports it and tick 12 is back to a checksum.
  outside_before_ = outside_now;
  const bool new_screens = screens.str() != screens_;
  if (!new_screens && counts.str() == counts_) return;
  screens_ = screens.str();
  counts_ = counts.str();
  out_ << game.tick() << ":" << counts_;
  if (new_screens) {
    out_ << " |" << screens_ << " | frame ";
    if (outside.empty()) {
      std::vector<uint32_t> pixels;
      game.frame(pixels);
      // Back to decimal, or the next line's tick 255 would be written as "ff".
      out_ << std::hex << checksum(pixels) << std::dec;
    } else {
      out_ << "shows " << outside;
    }
  }
  out_ << "\n";
  // Lines already written survive a run that is killed later.
  out_.flush();
}

}  // namespace orvan::velmora::testing
