// Decodes arbitrary bytes as a PNG; a decoded image must hold exactly its pixels.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "framework/imagelib_png/png_image.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<uint32_t> pixels;
  int width = 0;
  int height = 0;
  if (Quib::DecodePng(data, size, pixels, width, height)) {
    if (width <= 0 || height <= 0 ||
        pixels.size() != static_cast<size_t>(width) * static_cast<size_t>(height))
      __builtin_trap();
  } else if (!pixels.empty() || width != 0 || height != 0) {
    __builtin_trap();
  }
  return 0;
}
