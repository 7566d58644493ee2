#include "framework/ddimage/dd_image.h"

#include "framework/ddimage/dd_interface.h"
#include "framework/graphics/image_host.h"

namespace Quib {

DDImage::DDImage(DDInterface* owner)
    : MemoryImage(owner != nullptr ? owner->app : gImageHost), display(owner) {
  if (display != nullptr) display->AddDDImage(this);
}

DDImage::~DDImage() {
  if (display != nullptr) display->RemoveDDImage(this);
}

bool DDImage::Is3DTarget() const {
  return display != nullptr && display->is3DMode && surface != nullptr &&
         surface == display->drawSurface;
}

DDSurface* DDImage::EnsureSurface() {
  // Surfaces are made by the display; until it can make them there is none.
  return surface;
}

void DDImage::DropSoftwareCopies() {
  if (surface == nullptr) return;
  FreeBits();
  FreePalette();
  FreeDisplayBits();
  FreeRunTables();
}

}  // namespace Quib
