// Decodes arbitrary bytes with one image decoder, chosen at build time by
// IMAGE_DECODER (DecodeGIF, DecodeTGA), up to 256 kpixels to keep runs quick;
// a decoded image must hold exactly its pixels, every one of them readable.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "framework/imagelib/gif_decoder.h"
#include "framework/imagelib/tga_reader.h"

#ifndef IMAGE_DECODER
#error "IMAGE_DECODER names the decoder under test"
#endif

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Quib::ImageLib::MemoryImageSource source(data, size);
  std::unique_ptr<Quib::ImageLib::Image> image(Quib::ImageLib::IMAGE_DECODER(source, 1u << 18));
  if (!image) return 0;
  if (image->width <= 0 || image->height <= 0 || image->bits == nullptr) __builtin_trap();
  uint32_t sum = 0;
  const size_t count = static_cast<size_t>(image->width) * static_cast<size_t>(image->height);
  for (size_t i = 0; i < count; ++i) sum += image->bits[i];
  return static_cast<int>(sum & 0);
}
