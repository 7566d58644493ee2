#pragma once
// A test's frame compared with a stored PNG of it.

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "framework/graphics/rect.h"
#include "framework/imagelib_png/png_image.h"

namespace orvan::velmora::testing {

// The number of pixels that differ from the stored picture and the first one;
// `stored` is false when the picture is missing or not of the frame's size.
struct FrameDifference {
  int count = 0;
  int first_x = -1, first_y = -1;
  bool stored = false;
};

// Compares an 800x600 frame with the PNG at `path` inside `area`, alpha left
// out; VELMORA_UPDATE_GOLDEN=1 stores the whole frame there first (opaque).
inline FrameDifference compare_with_stored_frame(const std::vector<uint32_t>& frame, const std::string& path,
                                                 const Quib::Rect& area = Quib::Rect(0, 0, 800, 600)) {
  FrameDifference result;
  if (const char* update = std::getenv("VELMORA_UPDATE_GOLDEN"); update != nullptr && *update) {
    std::vector<uint32_t> opaque = frame;
    for (uint32_t& p : opaque) p |= 0xFF000000u;
    (void)Quib::WritePngFile(path, opaque.data(), 800, 600);
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) return result;
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<uint32_t> stored;
  int width = 0, height = 0;
  if (!Quib::DecodePng(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), stored, width, height) ||
      width != 800 || height != 600 || stored.size() != frame.size())
    return result;
  result.stored = true;
  const Quib::Rect inside = area.Intersect(Quib::Rect(0, 0, 800, 600));
  for (int y = inside.y; y < inside.y + inside.height; ++y)
    for (int x = inside.x; x < inside.x + inside.width; ++x) {
      const size_t i = static_cast<size_t>(y) * 800 + static_cast<size_t>(x);
      if ((frame[i] & 0xFFFFFFu) == (stored[i] & 0xFFFFFFu)) continue;
      if (result.count++ == 0) result.first_x = x, result.first_y = y;
    }
  return result;
}

}  // namespace orvan::velmora::testing
