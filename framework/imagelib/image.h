#pragma once
#include <cstdint>

namespace Quib::ImageLib {

// A decoded picture: width x height pixels 0xAARRGGBB (straight alpha), row
// after row from the top. The image owns its bits (from calloc).
class Image {
 public:
  Image() = default;
  Image(const Image&) = delete;
  Image& operator=(const Image&) = delete;
  virtual ~Image();

  // Gives the image width x height pixels set to 0; false (image left empty)
  // when the size is not positive, too large or cannot be allocated.
  [[nodiscard]] bool Allocate(int newWidth, int newHeight);

  int width = 0;
  int height = 0;
  uint32_t* bits = nullptr;
};

// Images past this many pixels are refused rather than allocated.
constexpr uint64_t kMaxImagePixels = 1ull << 28;

}  // namespace Quib::ImageLib
