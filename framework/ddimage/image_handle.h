#pragma once
#include <atomic>

namespace Quib {

class DDImage;
class Image;
class MemoryImage;

// One entry of the application's map of shared images.
struct SharedImageEntry {
  DDImage* image = nullptr;
  // Handles live on any thread (the loading thread takes them too).
  std::atomic<int> refCount{0};
};

// How the resource side and the screens hold an image: a counted reference to
// a shared entry, or an image of its own (owned when ownsImage is set; a copy
// of a handle never owns).
class ImageHandle {
 public:
  SharedImageEntry* sharedEntry = nullptr;  // not owned
  Image* ownImage = nullptr;
  bool ownsImage = false;

  ImageHandle() = default;
  explicit ImageHandle(SharedImageEntry* entry);
  ImageHandle(const ImageHandle& other);
  ~ImageHandle();

  ImageHandle& operator=(const ImageHandle& other);
  ImageHandle& operator=(SharedImageEntry* entry);
  ImageHandle& operator=(DDImage* image);

  // Lets go of the image; when the last handle of a shared entry lets go, the
  // application is told that shared images need cleaning.
  void Release();

  Image* GetImage() const;
  MemoryImage* GetMemoryImage() const;
  DDImage* GetSharedDDImage() const;

 private:
  void Refer(SharedImageEntry* entry);
};

}  // namespace Quib
