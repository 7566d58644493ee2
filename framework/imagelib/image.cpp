#include "framework/imagelib/image.h"

#include <new>

namespace Quib::ImageLib {

Image::~Image() { delete[] bits; }

bool Image::Allocate(int newWidth, int newHeight) {
  delete[] bits;
  bits = nullptr;
  width = 0;
  height = 0;
  if (newWidth <= 0 || newHeight <= 0) return false;
  const uint64_t count = static_cast<uint64_t>(newWidth) * static_cast<uint64_t>(newHeight);
  if (count > kMaxImagePixels) return false;
  bits = new (std::nothrow) uint32_t[count]();
  if (bits == nullptr) return false;
  width = newWidth;
  height = newHeight;
  return true;
}

}  // namespace Quib::ImageLib
