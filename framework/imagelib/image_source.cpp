/*
 * Serves reads and seeks from a block of memory, keeping a position that never passes the end of
 * the block.
 */
#include "framework/imagelib/image_source.h"

#include <algorithm>
#include <cstring>

namespace Quib::ImageLib {

size_t MemoryImageSource::Read(void* dest, size_t count) {
  const size_t n = std::min(count, size_ - at_);
  if (n > 0) std::memcpy(dest, data_ + at_, n);
  at_ += n;
  return n;
}

bool MemoryImageSource::Seek(uint32_t offset) {
  if (offset > size_) return false;
  at_ = offset;
  return true;
}

}  // namespace Quib::ImageLib
