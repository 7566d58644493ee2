#include "framework/app/quib_app_base.h"

#include <cstdio>

#include "framework/ddimage/dd_image.h"
#include "framework/ddimage/dd_interface.h"
#include "framework/graphics/graphics.h"
#include "framework/graphics/scoped_crit_lock.h"
#include "framework/util/app_instance.h"
#include "framework/util/string_utils.h"

namespace Quib {

namespace {

QuibAppBase::ImageFileReader gImageFileReader = nullptr;

}  // namespace

QuibAppBase::QuibAppBase() { gQuibAppBase = this; }

QuibAppBase::~QuibAppBase() {
  {
    ScopedCritLock lock(&imageSetLock);
    for (auto& [key, entry] : sharedImageMap) {
      delete entry.image;
      entry.image = nullptr;
    }
  }
  gQuibAppBase = nullptr;
}

void QuibAppBase::SetDisplay(DDInterface* display) {
  ddInterface = display;
  nativeDisplay = display;
}

bool QuibAppBase::Is3DMode() { return ddInterface != nullptr && ddInterface->is3DMode; }

void QuibAppBase::RemoveImageFromDisplay(MemoryImage* image) {
  if (ddInterface != nullptr) ddInterface->RemoveImage(image);
}

bool QuibAppBase::IsImage3DTarget(const Image* image) {
  const DDImage* surfaceImage = dynamic_cast<const DDImage*>(image);
  return surfaceImage != nullptr && surfaceImage->Is3DTarget();
}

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
    handle = entry;
  }
  if (created != nullptr) *created = inserted;
  // A new entry gets its image outside the lock.
  if (inserted) {
    if (!fileName.empty() && fileName[0] == '!')
      entry->image = new DDImage(ddInterface);
    else
      entry->image = LoadImageFile(fileName, false);
  }
  return handle;
}

void QuibAppBase::CleanSharedImages() {
  ScopedCritLock lock(&imageSetLock);
  if (!cleanSharedImages) return;
  for (auto it = sharedImageMap.begin(); it != sharedImageMap.end();) {
    if (it->second.refCount == 0) {
      delete it->second.image;
      it = sharedImageMap.erase(it);
    } else {
      ++it;
    }
  }
  cleanSharedImages = false;
}

int QuibAppBase::SharedImageCount() {
  ScopedCritLock lock(&imageSetLock);
  return static_cast<int>(sharedImageMap.size());
}

void QuibAppBase::SetImageFileReader(ImageFileReader reader) { gImageFileReader = reader; }

DDImage* QuibAppBase::LoadImageFile(const std::string& fileName, bool commit) {
  if (gImageFileReader == nullptr) return nullptr;
  std::vector<uint32_t> pixels;
  int w = 0;
  int h = 0;
  if (!gImageFileReader(fileName, pixels, w, h)) return nullptr;
  if (w < 0 || h < 0 || static_cast<long long>(w) * h > static_cast<long long>(pixels.size()))
    return nullptr;
  DDImage* image = new DDImage(ddInterface);
  image->filePath = fileName;
  image->SetBits(pixels.data(), w, h, commit);
  return image;
}

DDImage* QuibAppBase::CopyImage(Image* image) {
  if (image == nullptr) return nullptr;
  DDImage* copy = new DDImage(ddInterface);
  if (auto* software = dynamic_cast<MemoryImage*>(image)) {
    // A software image gives its pixels exactly and keeps the form it is in:
    // a palettized one is read through its table, a released one gives up
    // the bits rebuilt for the copy again.
    if (software->IsPalettized()) {
      std::vector<uint32_t> pixels(static_cast<size_t>(software->PixelCount()));
      for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = software->colorTable[software->colorIndices[i]];
      copy->SetBits(pixels.data(), software->width, software->height, true);
    } else {
      const bool released = software->bits == nullptr && software->displayBits != nullptr;
      copy->SetBits(software->GetBits(), software->width, software->height, true);
      if (released) software->ReleaseBits();
    }
  } else {
    copy->Create(image->width, image->height);
    Graphics g(copy);
    g.DrawImage(image, 0, 0);
  }
  copy->CopyCelLayout(image);
  return copy;
}

void QuibAppBase::FatalErrorA(const std::string& text) {
  // No message box service yet: the text goes to the error stream.
  std::fprintf(stderr, "%s\n", text.c_str());
}

}  // namespace Quib
