// Decodes arbitrary bytes as a PNG; a decoded image must hold exactly its pixels.
// Every chunk's check sum is made right first: the decoder refuses a chunk
// whose sum is wrong, so nearly every changed header or palette would end
// there, before the sizes, the colour kinds and their conversions.
#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "framework/imagelib_png/png_image.h"

namespace {

uint32_t ReadBig32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 |
         static_cast<uint32_t>(p[2]) << 8 | p[3];
}

// Chunks follow the 8-byte signature: length, kind, data, sum of kind and data.
void MendChunkSums(std::vector<uint8_t>& png) {
  size_t at = 8;
  while (at + 12 <= png.size()) {
    const uint32_t length = ReadBig32(&png[at]);
    if (length > png.size() - at - 12) break;
    const uint32_t sum = static_cast<uint32_t>(crc32(0, &png[at + 4], length + 4));
    uint8_t* out = &png[at + 8 + length];
    for (int i = 0; i < 4; ++i) out[i] = static_cast<uint8_t>(sum >> (24 - 8 * i));
    at += 12 + length;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<uint8_t> png(data, data + size);
  MendChunkSums(png);
  std::vector<uint32_t> pixels;
  int width = 0;
  int height = 0;
  if (Quib::DecodePng(png.data(), png.size(), pixels, width, height)) {
    if (width <= 0 || height <= 0 ||
        pixels.size() != static_cast<size_t>(width) * static_cast<size_t>(height))
      __builtin_trap();
  } else if (!pixels.empty() || width != 0 || height != 0) {
    __builtin_trap();
  }
  return 0;
}
