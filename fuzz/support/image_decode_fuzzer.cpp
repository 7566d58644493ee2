// Decodes arbitrary bytes with one image decoder, chosen at build time by
// IMAGE_DECODER (DecodeGIF, DecodeTGA); a decoded image must hold exactly its
// pixels, every one of them readable. A run allocates, fills and reads its
// whole picture, and a changed header asks for any size: pictures are held to
// 32 kpixels, since a larger one reaches nothing more of a decoder and only
// costs its pixels.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <numeric>

#include "framework/imagelib/gif_decoder.h"
#include "framework/imagelib/tga_reader.h"

#ifndef IMAGE_DECODER
#error "IMAGE_DECODER names the decoder under test"
#endif

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Quib::ImageLib::MemoryImageSource source(data, size);
  std::unique_ptr<Quib::ImageLib::Image> image(Quib::ImageLib::IMAGE_DECODER(source, 1u << 15));
  if (!image) return 0;
  if (image->width <= 0 || image->height <= 0 || image->bits == nullptr) __builtin_trap();
  // Read through the standard library, which takes no coverage: a loop of
  // the target's own counted every pixel, a third of a run's time.
  const size_t count = static_cast<size_t>(image->width) * static_cast<size_t>(image->height);
  const uint32_t sum = std::accumulate(image->bits, image->bits + count, 0u);
  return static_cast<int>(sum & 0);
}
