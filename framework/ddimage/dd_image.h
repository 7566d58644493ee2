#pragma once
#include "framework/graphics/memory_image.h"

namespace Quib {

class DDInterface;
class DDSurface;

// How a locked surface is seen: its size, row pitch in bytes and pixels.
struct DDSurfaceDesc {
  int width = 0;
  int height = 0;
  int pitch = 0;
  void* pixels = nullptr;
};

// The image kind kept in a surface of the display, with the software image as
// its fallback. Everything the program loads or draws to the screen is one.
class DDImage : public MemoryImage {
 public:
  // A null display: no surface can be made and the image stays in software.
  explicit DDImage(DDInterface* display = nullptr);
  ~DDImage() override;

  DDInterface* display;          // not owned
  DDSurface* surface = nullptr;  // none until made
  int lockCount = 0;             // the surface is locked while above 0
  DDSurfaceDesc lockedSurfaceDesc;

  // The display draws in 3-D mode and this image's surface is its draw surface.
  bool Is3DTarget() const;
  // The surface, made from the bits first when there is none; null when none
  // can be made.
  DDSurface* EnsureSurface();
  // Frees the software copies so that the pixels are read back from the
  // surface at their next use; without a surface they are the only copy and stay.
  void DropSoftwareCopies();
};

}  // namespace Quib
