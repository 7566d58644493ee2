#include "framework/imagelib/image.h"

#include <cstdlib>

namespace Quib::ImageLib {

Image::~Image() { std::free(bits); }

bool Image::Allocate(int newWidth, int newHeight) {
  std::free(bits);
  bits = nullptr;
  width = 0;
  height = 0;
  if (newWidth <= 0 || newHeight <= 0) return false;
  const uint64_t count = static_cast<uint64_t>(newWidth) * static_cast<uint64_t>(newHeight);
  if (count > kMaxImagePixels) return false;
  // calloc: a failed allocation is a null result, and large zeroed blocks are cheap.
  bits = static_cast<uint32_t*>(std::calloc(static_cast<size_t>(count), sizeof(uint32_t)));
  if (bits == nullptr) return false;
  width = newWidth;
  height = newHeight;
  return true;
}

}  // namespace Quib::ImageLib
