// The application's image files and shared images.
#include <algorithm>
#include <memory>

#include "framework/app/quib_app_base.h"
#include "framework/ddimage/dd_image.h"
#include "framework/graphics/graphics.h"
#include "framework/graphics/scoped_crit_lock.h"
#include "framework/imagelib/image_file.h"
#include "framework/util/string_utils.h"

namespace Quib {

namespace {

// Shared by the whole process. While it is null, files go through ImageLib instead.
QuibAppBase::ImageFileReader gImageFileReader = nullptr;

}  // namespace

void QuibAppBase::SetImageFileReader(ImageFileReader reader) { gImageFileReader = reader; }

// Returns a new image the caller owns, or null if the file cannot be read or the reader's sizes do
// not fit its pixels.
DDImage* QuibAppBase::LoadImageFile(const std::string& fileName, bool commit) {
  if (gImageFileReader == nullptr) {
    std::unique_ptr<ImageLib::Image> loaded(ImageLib::LoadImageFile(fileName, true));
    if (!loaded) return nullptr;
    DDImage* image = new DDImage(ddInterface);
    image->filePath = fileName;
    image->SetBits(loaded->bits, loaded->width, loaded->height, commit);
    return image;
  }
  std::vector<uint32_t> pixels;
  int w = 0;
  int h = 0;
  if (!gImageFileReader(fileName, pixels, w, h)) return nullptr;
  // The product is formed in 64 bits: 65536 by 65536 would overflow an int and could slip past the
  // check. Too few pixels would let SetBits read beyond the vector.
  if (w < 0 || h < 0 || static_cast<long long>(w) * h > static_cast<long long>(pixels.size()))
    return nullptr;
  DDImage* image = new DDImage(ddInterface);
  image->filePath = fileName;
  image->SetBits(pixels.data(), w, h, commit);
  return image;
}

DDImage* QuibAppBase::CopyImageRect(Image* image, const Rect& rect) {
  if (image == nullptr) return nullptr;
  DDImage* copy = new DDImage(ddInterface);
  // A negative size counts as 0 and gives an empty image, not a failure.
  const int w = std::max(rect.width, 0);
  const int h = std::max(rect.height, 0);
  auto* software = dynamic_cast<MemoryImage*>(image);
  if (software != nullptr && software->PixelCount() > 0 && w > 0 && h > 0) {
    // Software pixels are copied as they are (a draw would blend them into
    // the empty image); what lies outside the source stays transparent.
    const bool released = software->bits == nullptr && software->displayBits != nullptr;
    const uint32_t* source = software->GetBits();
    std::vector<uint32_t> pixels(static_cast<size_t>(w) * static_cast<size_t>(h), 0);
    // Clips to the source. With rect.x = -2, a width of 5 and a source 10 wide, x0 is 0 and x1 is
    // 3, and the copy starts at column 0 - (-2) = 2.
    const int x0 = std::max(rect.x, 0);
    const int x1 = std::min(rect.x + w, software->width);
    for (int y = std::max(rect.y, 0);
         source != nullptr && y < std::min(rect.y + h, software->height); ++y) {
      // No overlap sideways; the copy would otherwise get a reversed range.
      if (x1 <= x0) break;
      std::copy(source + static_cast<size_t>(y) * software->width + x0,
                source + static_cast<size_t>(y) * software->width + x1,
                pixels.begin() + static_cast<size_t>(y - rect.y) * w + (x0 - rect.x));
    }
    copy->SetBits(pixels.data(), w, h, true);
    // GetBits above may have brought the pixels back, so an image that had released them is
    // returned to that state.
    if (released) software->ReleaseBits();
  } else {
    copy->Create(w, h);
    if (w > 0 && h > 0) {
      Graphics g(copy);
      // The shift puts the rectangle's corner at 0,0 of the copy.
      g.DrawImage(image, -rect.x, -rect.y);
    }
  }
  copy->CopyCelLayout(image);
  return copy;
}

// Names are compared without regard to case. The first caller for a name and variant loads the
// image; others wait for it. A failed load leaves an entry with a null image, which later callers
// get without a new try.
ImageHandle QuibAppBase::GetSharedImage(const std::string& fileName, const std::string& variant,
                                        bool* created) {
  SharedImageEntry* entry;
  bool inserted;
  ImageHandle handle;
  {
    ScopedCritLock lock(&imageSetLock);
    auto [it, isNew] = sharedImageMap.try_emplace({ToUpper(fileName), ToUpper(variant)});
    entry = &it->second;
    inserted = isNew;
    // Taken under the lock, so ReleaseUnusedSharedImages cannot find the new entry with a count of
    // 0 and erase it.
    handle = entry;
    if (inserted) {
      // Marked before imageSetLock is let go, so no thread can find the entry without seeing that
      // it is loading.
      std::lock_guard<std::mutex> pending(sharedImageLoadMutex);
      sharedImagesLoading.insert(entry);
    }
  }
  if (created != nullptr) *created = inserted;
  if (!inserted) {
    // The entry may still be loading in another thread: its image is not
    // there yet.
    std::unique_lock<std::mutex> pending(sharedImageLoadMutex);
    // Waits without holding imageSetLock, which the loading thread needs to store the image.
    sharedImageLoaded.wait(pending, [&] { return sharedImagesLoading.count(entry) == 0; });
    return handle;
  }
  // The new entry gets its image outside the lock; the handle keeps it alive.
  DDImage* image = nullptr;
  // A name starting with "!" stands for no file: the entry gets an empty image.
  if (!fileName.empty() && fileName[0] == '!')
    image = new DDImage(ddInterface);
  else
    image = LoadImageFile(fileName, false);
  {
    ScopedCritLock lock(&imageSetLock);
    entry->image = image;
  }
  {
    std::lock_guard<std::mutex> pending(sharedImageLoadMutex);
    // Erased only after the image is stored, so a woken thread finds it in place.
    sharedImagesLoading.erase(entry);
  }
  // Threads waiting for different entries share this condition, so all must wake and check their
  // own.
  sharedImageLoaded.notify_all();
  return handle;
}

void QuibAppBase::ReleaseUnusedSharedImages() {
  ScopedCritLock lock(&imageSetLock);
  // Lowered first: a handle let go during the sweep raises it again for the
  // next one.
  if (!cleanSharedImages.exchange(false)) return;
  for (auto it = sharedImageMap.begin(); it != sharedImageMap.end();) {
    if (it->second.refCount == 0) {
      delete it->second.image;
      it = sharedImageMap.erase(it);
    } else {
      ++it;
    }
  }
}

// Includes entries no longer in use that have not been swept yet.
int QuibAppBase::SharedImageCount() {
  ScopedCritLock lock(&imageSetLock);
  return static_cast<int>(sharedImageMap.size());
}

}  // namespace Quib
