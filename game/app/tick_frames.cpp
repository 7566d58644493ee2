/*
 * Keeps the wanted pictures sorted by tick, so that a turn with nothing due ends at the first
 * entry without reading the screen. One read serves all files due in the same turn.
 */
#include "game/app/tick_frames.h"

#include <algorithm>

#include "framework/imagelib_png/png_image.h"

namespace orvan::velmora {

void TickFrames::add(uint64_t tick, const std::string& file) {
  // upper_bound puts an equal tick behind those already there: adding ticks 9, 3, 3 gives both 3s
  // in the order added, then 9.
  const auto at = std::upper_bound(wanted_.begin(), wanted_.end(), tick,
                                   [](uint64_t t, const Wanted& w) { return t < w.tick; });
  wanted_.insert(at, {tick, file});
}

void TickFrames::take(uint64_t tick, const ReadFrame& read) {
  if (wanted_.empty() || wanted_.front().tick > tick) return;
  std::vector<uint32_t> pixels;
  int width = 0;
  int height = 0;
  const bool have = read && read(pixels, width, height) && width > 0 && height > 0 &&
                    pixels.size() == static_cast<size_t>(width) * static_cast<size_t>(height);
  // A PNG of the picture as seen: opaque.
  for (uint32_t& p : pixels) p |= 0xFF000000u;
  while (!wanted_.empty() && wanted_.front().tick <= tick) {
    const std::string& file = wanted_.front().file;
    if (!have)
      failures_.push_back(file + ": no picture could be read at tick " + std::to_string(tick));
    else if (!Quib::WritePngFile(file, pixels.data(), width, height))
      failures_.push_back(file + ": could not be written");
    // Erased last, as file refers into this entry; a failed one goes too and is not tried again.
    wanted_.erase(wanted_.begin());
  }
}

}  // namespace orvan::velmora
