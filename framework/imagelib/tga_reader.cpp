/*
 * Decodes uncompressed 32-bit TGA data into an image. The 18-byte header is checked first, then
 * the reader seeks past the id and colour map and copies one row at a time. Any refusal or short
 * read returns null, and the unique_ptr frees an image that is only partly filled.
 */
#include "framework/imagelib/tga_reader.h"

#include <memory>
#include <vector>

namespace Quib::ImageLib {

Image* DecodeTGA(ImageSource& source, uint64_t maxPixels) {
  uint8_t h[18];
  if (!source.ReadAll(h, sizeof(h))) return nullptr;
  const int idLength = h[0];
  const int colorMapType = h[1];
  const int imageType = h[2];
  const int colorMapLength = h[5] | h[6] << 8;
  const int colorMapEntryBits = h[7];
  const int width = h[12] | h[13] << 8;
  const int height = h[14] | h[15] << 8;
  const int bitsPerPixel = h[16];
  if (bitsPerPixel != 32 || imageType != 2) return nullptr;
  if (static_cast<uint64_t>(width) * static_cast<uint64_t>(height) > maxPixels) return nullptr;
  // The image id and any colour map lie between the header and the pixels.
  uint32_t skip = static_cast<uint32_t>(idLength);
  // Entry sizes round up to whole bytes: 3 entries of 24 bits skip 9 bytes, and 15-bit entries
  // take 2 bytes each.
  if (colorMapType != 0)
    skip +=
        static_cast<uint32_t>(colorMapLength) * static_cast<uint32_t>((colorMapEntryBits + 7) / 8);
  if (skip > 0 && !source.Seek(18 + skip)) return nullptr;
  auto image = std::make_unique<Image>();
  if (!image->Allocate(width, height)) return nullptr;
  std::vector<uint8_t> row(static_cast<size_t>(width) * 4);
  // The first row in the file is the bottom of the picture, so it goes to row height - 1.
  for (int y = height - 1; y >= 0; --y) {
    if (!source.ReadAll(row.data(), row.size())) return nullptr;
    uint32_t* out = image->bits + static_cast<size_t>(y) * static_cast<size_t>(width);
    for (int x = 0; x < width; ++x) {
      const uint8_t* p = &row[static_cast<size_t>(x) * 4];
      out[x] = static_cast<uint32_t>(p[3]) << 24 | p[2] << 16 | p[1] << 8 | p[0];
    }
  }
  return image.release();
}

Image* LoadTGAImage(const std::string& fileName) {
  PakImageSource source(fileName.c_str());
  if (!source.IsOpen()) return nullptr;
  return DecodeTGA(source);
}

}  // namespace Quib::ImageLib
