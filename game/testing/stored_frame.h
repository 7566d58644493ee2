#pragma once
// A test's frame compared with a stored PNG of it.

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "framework/imagelib_png/png_image.h"

namespace orvan::velmora::testing {

// The number of pixels that differ from the stored picture and the first one;
// `stored` is false when the picture is missing or not of the frame's size.
struct FrameDifference {
  int count = 0;
  int first_x = -1, first_y = -1;
  bool stored = false;
};

// Compares an 800x600 frame with the PNG at `path`, alpha left out;
// VELMORA_UPDATE_GOLDEN=1 stores the frame there first (opaque).
inline FrameDifference compare_with_stored_frame(const std::vector<uint32_t>& frame, const std::string& path) {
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
  for (size_t i = 0; i < frame.size(); ++i) {
    if ((frame[i] & 0xFFFFFFu) == (stored[i] & 0xFFFFFFu)) continue;
    if (result.count++ == 0)
      result.first_x = static_cast<int>(i % 800), result.first_y = static_cast<int>(i / 800);
  }
  return result;
}

}  // namespace orvan::velmora::testing
