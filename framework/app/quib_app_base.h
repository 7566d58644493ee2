#pragma once
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "framework/ddimage/image_handle.h"
#include "framework/graphics/image_host.h"

namespace Quib {

class DDImage;
class DDInterface;
class Image;

// The program's one application object. It owns the display and the images:
// the set of live software images (ImageHost) and the map of shared images.
class QuibAppBase : public ImageHost {
 public:
  // Reads an image file into 32-bit ARGB pixels; false when it cannot.
  using ImageFileReader = bool (*)(const std::string& fileName, std::vector<uint32_t>& pixels,
                                   int& width, int& height);

  QuibAppBase();
  ~QuibAppBase() override;

  // The display, null until one is made; without it the program is in 2-D
  // mode with a 32-bit ARGB display format.
  DDInterface* ddInterface = nullptr;
  void SetDisplay(DDInterface* display);

  bool Is3DMode() override;
  void RemoveImageFromDisplay(MemoryImage* image) override;
  bool IsImage3DTarget(const Image* image) override;

  // The shared image kept under the pair of names (matched without regard to
  // case); made on the first request (empty for names starting with "!",
  // else loaded from the file). `created` tells whether it was made now.
  ImageHandle GetSharedImage(const std::string& fileName, const std::string& variant,
                             bool* created = nullptr);
  // Deletes the shared images that no handle holds any more.
  void CleanSharedImages();
  int SharedImageCount();

  // A new surface image of the file's pixels, or null when the file does not load.
  DDImage* LoadImageFile(const std::string& fileName, bool commit);
  static void SetImageFileReader(ImageFileReader reader);
  // A new surface image holding a copy of the whole image; the caller owns it.
  DDImage* CopyImage(Image* image);

  // Shows an error to the user; the program goes on.
  virtual void FatalErrorA(const std::string& text);

 private:
  std::map<std::pair<std::string, std::string>, SharedImageEntry> sharedImageMap;
};

}  // namespace Quib
