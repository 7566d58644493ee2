#pragma once
#include <atomic>
#include <cstdint>
#include <set>

#include "platform/recursive_lock.h"

namespace Quib {

class Image;
class MemoryImage;
class NativeDisplay;

// What software images need of the application that owns them: the set of
// live images under the display's lock, the display's pixel format, the 3-D
// mode and the shared-image clean-up flag. The application base derives from
// it; the graphics library cannot see the application itself, so the host
// registers itself here while it lives.
class ImageHost {
 public:
  ImageHost();
  virtual ~ImageHost();
  ImageHost(const ImageHost&) = delete;
  ImageHost& operator=(const ImageHost&) = delete;

  void AddMemoryImage(MemoryImage* image);
  void RemoveMemoryImage(MemoryImage* image);
  // Asks the display to drop what it holds for the image (its textures).
  virtual void RemoveImageFromDisplay(MemoryImage* image);
  // Every registered image applies its pending options.
  void ForEachImageA();

  // True when the display draws through the 3-D back end; 2-D without a display.
  virtual bool Is3DMode();
  // The display's pixel format, or 32-bit ARGB while there is no display.
  const NativeDisplay* GetDisplayFormat() const;
  // Reads the image's textures back into its bits; false when it cannot.
  virtual bool ReadTextureBits(MemoryImage* image);
  // True when the image is a surface image that is the display's 3-D draw target.
  virtual bool IsImage3DTarget(const Image* image);

  platform::RecursiveLock* GetImageSetLock() { return &imageSetLock; }
  bool HasMemoryImage(MemoryImage* image);

  // 512 entries: i below 256, 255 from 256 on (saturating add of two bytes).
  uint8_t add8BitMaxTable[512];
  // Raised when the last handle of a shared image lets go; a loading thread
  // may raise it while the main thread reads it.
  std::atomic<bool> cleanSharedImages{false};
  // The display, once one is made; null means 2-D mode with the default format.
  NativeDisplay* nativeDisplay = nullptr;

 protected:
  platform::RecursiveLock imageSetLock;
  std::set<MemoryImage*> memoryImageSet;
};

// The living host (the application), null before it is made and after it died.
extern ImageHost* gImageHost;

// Whether drawing into the image goes through the 3-D back end (asked of the
// living host; false without one).
bool IsImage3DTarget(const Image* image);

}  // namespace Quib
