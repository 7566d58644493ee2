#include "framework/ddimage/dd_interface.h"

#include "framework/ddimage/dd_image.h"
#include "framework/graphics/image_host.h"
#include "framework/graphics/scoped_crit_lock.h"

namespace Quib {

DDInterface::DDInterface(ImageHost* host)
    : app(host), critSect(host != nullptr ? host->GetImageSetLock() : &ownLock) {}

DDInterface::~DDInterface() {
  // Images that outlive their display must not reach back into it.
  ScopedCritLock lock(critSect);
  for (DDImage* image : ddImageSet) image->display = nullptr;
}

void DDInterface::AddDDImage(DDImage* image) {
  ScopedCritLock lock(critSect);
  ddImageSet.insert(image);
}

void DDInterface::RemoveDDImage(DDImage* image) {
  ScopedCritLock lock(critSect);
  ddImageSet.erase(image);
}

bool DDInterface::HasDDImage(DDImage* image) {
  ScopedCritLock lock(critSect);
  return ddImageSet.count(image) != 0;
}

void DDInterface::RemoveImage(MemoryImage*) {
  // Textures exist only with the 3-D back end, which holds none yet.
}

}  // namespace Quib
