#pragma once
// Pictures the program writes as PNG files when the game's tick count
// reaches given ticks (`velmora --frame-at <tick> <file>`): a demo replayed
// in the real window can then be compared with frames kept from a headless
// run of the same demo.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace orvan::velmora {

class TickFrames {
 public:
  // Reads the picture presented last: 0x00RRGGBB (or with alpha) pixels,
  // row after row; false when there is none.
  using ReadFrame = std::function<bool(std::vector<uint32_t>& pixels, int& width, int& height)>;

  void add(uint64_t tick, const std::string& file);
  bool empty() const { return wanted_.empty(); }
  // After each loop turn: every file whose tick has come is written once,
  // with the picture read now.
  void take(uint64_t tick, const ReadFrame& read);
  // "<file>: <what went wrong>" for each picture not written.
  const std::vector<std::string>& failures() const { return failures_; }

 private:
  struct Wanted {
    uint64_t tick;
    std::string file;
  };
  std::vector<Wanted> wanted_;  // by tick
  std::vector<std::string> failures_;
};

}  // namespace orvan::velmora
