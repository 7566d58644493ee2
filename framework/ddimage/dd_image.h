#pragma once
#include "framework/graphics/memory_image.h"
#include "platform/ddraw_types.h"

namespace platform {
class DirectDrawSurface;
}

namespace Quib {

class DDInterface;
using DDSurface = platform::DirectDrawSurface;

// The image kind kept in a surface of the display, with the software image as
// its fallback. Everything the program loads or draws to the screen is one.
class DDImage : public MemoryImage {
 public:
  // A null display: no surface can be made and the image stays in software.
  explicit DDImage(DDInterface* display = nullptr);
  ~DDImage() override;

  DDInterface* display;          // not owned
  DDSurface* surface = nullptr;  // one reference owned; none until made
  bool surfaceAdopted = false;   // handed in by AdoptSurface
  bool lockRefused = false;      // the surface must never be locked
  bool inVideoMemory = false;
  bool keepInSurface = false;
  int lockCount = 0;  // the surface is locked while above 0
  platform::SurfaceDesc lockedDesc;

  // The display draws in 3-D mode and this image's surface is its draw surface.
  bool Is3DTarget() const;
  // The surface, made from the bits first when there is none; null when none
  // can be made.
  DDSurface* EnsureSurface();
  // Takes an existing surface (one more reference) and its size; the surface
  // holds the pixels from now on.
  virtual void AdoptSurface(DDSurface* adopted);
  // Counted: the first locks the surface, the last unlock unlocks it.
  virtual bool Lock();
  virtual bool Unlock();
  // Reads the surface back into bits when nothing else holds the pixels, then
  // lets the surface go.
  void ReleaseSurface();
  // Frees the software copies so that the pixels are read back from the
  // surface at their next use; without a surface they are the only copy and stay.
  void DropSoftwareCopies();

  // Without bits the pixels are read back from the surface (opaque).
  uint32_t* GetBits() override;
  // Software drawing into an adopted surface's image goes on into the
  // surface, which stays the only copy; any other surface is let go and made
  // again from the bits when needed.
  void MarkBitsChanged() override;

  // The display's form of an ARGB pixel (top bits of each channel) and back.
  static uint32_t ToSurfacePixel(uint32_t argb, const DDInterface& display);
  static uint32_t FromSurfacePixel(uint32_t value, const DDInterface& display);

 private:
  void WriteBitsToSurface();
};

}  // namespace Quib
