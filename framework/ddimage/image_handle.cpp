/*
 * Lets a handle refer to an image of its own or to a reference-counted shared entry. Assigning an
 * entry or an image releases what was held before, and lookups prefer the own image to the shared
 * one. Shared images are not deleted here: the count is only lowered, and the host is told when it
 * reaches zero.
 */
#include "framework/ddimage/image_handle.h"

#include "framework/ddimage/dd_image.h"
#include "framework/graphics/image_host.h"

namespace Quib {

ImageHandle::ImageHandle(SharedImageEntry* entry) { Refer(entry); }

ImageHandle::ImageHandle(const ImageHandle& other) : ownImage(other.ownImage) {
  Refer(other.sharedEntry);
}

ImageHandle::~ImageHandle() { Release(); }

void ImageHandle::Refer(SharedImageEntry* entry) {
  sharedEntry = entry;
  if (sharedEntry != nullptr) ++sharedEntry->refCount;
}

ImageHandle& ImageHandle::operator=(const ImageHandle& other) {
  if (&other == this) return *this;
  return *this = other.sharedEntry;
}

ImageHandle& ImageHandle::operator=(SharedImageEntry* entry) {
  // Count the new entry first: it may be the one this handle lets go of.
  if (entry != nullptr) ++entry->refCount;
  Release();
  sharedEntry = entry;
  return *this;
}

ImageHandle& ImageHandle::operator=(DDImage* image) {
  if (ownsImage && ownImage == image) return *this;  // would delete what it keeps
  Release();
  ownImage = image;
  return *this;
}

void ImageHandle::Release() {
  if (ownsImage && ownImage != nullptr) delete ownImage;
  ownImage = nullptr;
  if (sharedEntry != nullptr) {
    // The last reference only sets a flag for a later cleanup, and without a host not even that.
    if (--sharedEntry->refCount == 0 && gImageHost != nullptr) gImageHost->cleanSharedImages = true;
    sharedEntry = nullptr;
  }
}

Image* ImageHandle::GetImage() const {
  if (ownImage != nullptr) return ownImage;
  return sharedEntry != nullptr ? sharedEntry->image : nullptr;
}

// Gives null for an empty handle and for an image of another kind.
MemoryImage* ImageHandle::GetMemoryImage() const { return dynamic_cast<MemoryImage*>(GetImage()); }

DDImage* ImageHandle::GetSharedDDImage() const {
  return sharedEntry != nullptr ? sharedEntry->image : nullptr;
}

}  // namespace Quib
