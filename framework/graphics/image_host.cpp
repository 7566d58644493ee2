/*
 * Keeps the set of live memory images and answers what they ask about the display. A host makes
 * itself the global one when constructed; images then add themselves to its set and remove
 * themselves when destroyed, and the set is read and changed under one lock. The virtual defaults
 * describe a 2-D host that has no textures to read back.
 */
#include "framework/graphics/image_host.h"

#include <vector>

#include "framework/graphics/memory_image.h"
#include "framework/graphics/native_display.h"
#include "framework/graphics/scoped_crit_lock.h"

namespace Quib {

ImageHost* gImageHost = nullptr;

ImageHost::ImageHost() {
  for (int i = 0; i < 512; ++i) add8BitMaxTable[i] = static_cast<uint8_t>(i < 256 ? i : 255);
  gImageHost = this;
}

ImageHost::~ImageHost() {
  // A host made later may have taken the place already, and it must stay registered.
  if (gImageHost == this) gImageHost = nullptr;
  // Images that outlive their host must not reach back into it.
  ScopedCritLock lock(&imageSetLock);
  for (MemoryImage* image : memoryImageSet)
    if (image->app == this) image->app = nullptr;
}

void ImageHost::AddMemoryImage(MemoryImage* image) {
  ScopedCritLock lock(&imageSetLock);
  memoryImageSet.insert(image);
}

void ImageHost::RemoveMemoryImage(MemoryImage* image) {
  ScopedCritLock lock(&imageSetLock);
  memoryImageSet.erase(image);
  RemoveImageFromDisplay(image);
}

bool ImageHost::HasMemoryImage(MemoryImage* image) {
  ScopedCritLock lock(&imageSetLock);
  return memoryImageSet.count(image) != 0;
}

void ImageHost::RemoveImageFromDisplay(MemoryImage*) {}

void ImageHost::ForEachImageA() {
  ScopedCritLock lock(&imageSetLock);
  // A copy: applying options may make or free images.
  const std::vector<MemoryImage*> images(memoryImageSet.begin(), memoryImageSet.end());
  // The second lookup skips an image that an earlier one's options freed. The lock is recursive,
  // so images made or freed here on the same thread can take it again.
  for (MemoryImage* image : images)
    if (memoryImageSet.count(image) != 0) image->ApplyPendingOptions();
}

bool ImageHost::Is3DMode() { return false; }

const NativeDisplay* ImageHost::GetDisplayFormat() const {
  // A display whose rgbBits is still 0 counts as having no format yet.
  if (nativeDisplay != nullptr && nativeDisplay->rgbBits != 0) return nativeDisplay;
  return &DefaultDisplayFormat();
}

bool ImageHost::ReadTextureBits(MemoryImage*) { return false; }

bool ImageHost::IsImage3DTarget(const Image*) { return false; }

bool IsImage3DTarget(const Image* image) {
  return image != nullptr && gImageHost != nullptr && gImageHost->IsImage3DTarget(image);
}

}  // namespace Quib
