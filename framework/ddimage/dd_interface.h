#pragma once
#include <set>

#include "framework/graphics/native_display.h"
#include "platform/recursive_lock.h"

namespace Quib {

class DDImage;
class DDSurface;  // a surface of the display, made by the display
class ImageHost;
class MemoryImage;

// The display: the screen's pixel format (NativeDisplay), the 3-D flag, the
// draw surface and the set of surface images. Its lock is the application's
// image-set lock, so one critical section guards the display, its surfaces
// and the image set.
class DDInterface : public NativeDisplay {
 public:
  explicit DDInterface(ImageHost* host);
  ~DDInterface() override;
  DDInterface(const DDInterface&) = delete;
  DDInterface& operator=(const DDInterface&) = delete;

  ImageHost* app;                     // not owned
  platform::RecursiveLock* critSect;  // the application's image-set lock
  bool is3DMode = false;              // draws through the 3-D back end
  DDSurface* drawSurface = nullptr;   // the surface everything is drawn into

  void AddDDImage(DDImage* image);
  void RemoveDDImage(DDImage* image);
  bool HasDDImage(DDImage* image);
  // Drops what the display holds for the image (its textures in 3-D mode).
  void RemoveImage(MemoryImage* image);

 private:
  std::set<DDImage*> ddImageSet;
  platform::RecursiveLock ownLock;  // used when there is no application
};

}  // namespace Quib
