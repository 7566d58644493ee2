#pragma once
// The first day played by the checkpoint run on the game's own data, from
// the logos, in 3-D or 2-D mode, recorded as a demo; and the kept results
// of such runs in testdata/golden/<mode>/: a PNG per checkpoint,
// "checkpoints.txt" (each checkpoint's tick, the autosave's size and hash)
// and, for 3-D, the run's demo "first_day.dmo" (for the live replay).
// VELMORA_UPDATE_GOLDEN=1 makes the tests write them anew.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "game/app/game_main.h"
#include "game/screens/front_end_test_support.h"
#include "game/screens/main_menu_screen.h"
#include "game/testing/checkpoint_run.h"
#include "game/testing/game_driver.h"
#include "game/testing/program_entry.h"

namespace orvan::velmora::testing {

// The demo's name in the per-user folder.
inline constexpr const char* first_day_demo = "first_day.dmo";

struct FirstDayResult {
  bool played = false;
  std::string failure;
  std::vector<Checkpoint> checkpoints;
  uint64_t end_tick = 0;
  std::string autosave;
  std::string demo;
  std::vector<std::string> reports;
};

// Driver options of a first day: the game's data, the mode's option file
// and the framework's options.
inline DriverOptions first_day_options(bool three_d, const std::string& command_line = {}) {
  DriverOptions options;
  options.data = project_data();
  options.user_files.push_back(acceleration_option(three_d));
  options.command_line = command_line;
  // A demo's loading screens wait for their work themselves.
  options.wait_for_loading = command_line.empty();
  return options;
}

// Plays the first day with the demo recorded.
inline FirstDayResult record_first_day(bool three_d) {
  entry_parts() = program_entry_parts();
  FirstDayResult result;
  {
    GameDriver game(first_day_options(three_d, std::string("-record -demofile=") + first_day_demo));
    CheckpointRun run(game);
    result.played = run.play();
    result.failure = run.failure();
    result.checkpoints = run.checkpoints();
    result.end_tick = run.end_tick();
    result.autosave = adventure_autosave(game);
    for (const auto& box : game.message_boxes()) result.reports.push_back(box.text);
    // The demo is written as the program ends.
    game.finish();
    result.demo = game.read_user_file(first_day_demo);
  }
  entry_parts() = EntryParts();
  return result;
}

// The recorded first day of a mode, played once per test program.
inline const FirstDayResult& recorded_first_day(bool three_d) {
  static std::map<bool, FirstDayResult> runs;
  auto it = runs.find(three_d);
  if (it == runs.end()) it = runs.emplace(three_d, record_first_day(three_d)).first;
  return it->second;
}

inline bool update_golden() {
  const char* value = std::getenv("VELMORA_UPDATE_GOLDEN");
  return value != nullptr && std::string(value) == "1";
}

inline std::string golden_folder(bool three_d) {
  return std::string(TESTDATA_DIR) + "/golden/" + (three_d ? "3d" : "2d") + "/";
}

// A short fingerprint of bytes (64-bit FNV-1a), in hex.
inline std::string fingerprint(const std::string& bytes) {
  uint64_t hash = 1469598103934665603ull;
  for (const char c : bytes) {
    hash ^= static_cast<uint8_t>(c);
    hash *= 1099511628211ull;
  }
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
  return text;
}

// "checkpoints.txt": "<name> <tick>" per checkpoint, then
// "autosave <size> <fingerprint>".
struct GoldenManifest {
  std::vector<std::pair<std::string, uint64_t>> ticks;
  std::string autosave;
  bool operator==(const GoldenManifest&) const = default;
};

inline GoldenManifest manifest_of(const FirstDayResult& run) {
  GoldenManifest manifest;
  for (const Checkpoint& c : run.checkpoints) manifest.ticks.emplace_back(c.name, c.tick);
  manifest.autosave = std::to_string(run.autosave.size()) + " " + fingerprint(run.autosave);
  return manifest;
}

inline std::string manifest_text(const GoldenManifest& manifest) {
  std::ostringstream out;
  for (const auto& [name, tick] : manifest.ticks) out << name << " " << tick << "\n";
  out << "autosave " << manifest.autosave << "\n";
  return out.str();
}

inline bool read_manifest(const std::string& path, GoldenManifest& manifest) {
  std::ifstream in(path);
  if (!in) return false;
  GoldenManifest read;
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::string name;
    if (!(words >> name)) continue;
    if (name == "autosave") {
      std::string size;
      std::string hash;
      if (!(words >> size >> hash)) return false;
      read.autosave = size + " " + hash;
      continue;
    }
    uint64_t tick = 0;
    if (!(words >> tick)) return false;
    read.ticks.emplace_back(name, tick);
  }
  manifest = std::move(read);
  return true;
}

// Writes the run's frames, manifest and (3-D) demo as the kept ones.
inline bool write_golden(bool three_d, const FirstDayResult& run) {
  const std::string folder = golden_folder(three_d);
  std::filesystem::create_directories(folder);
  bool written = true;
  for (const Checkpoint& c : run.checkpoints)
    written = write_frame_png(folder + c.name + ".png", c.frame) && written;
  std::ofstream(folder + "checkpoints.txt") << manifest_text(manifest_of(run));
  if (three_d) std::ofstream(folder + first_day_demo, std::ios::binary) << run.demo;
  return written;
}

}  // namespace orvan::velmora::testing
