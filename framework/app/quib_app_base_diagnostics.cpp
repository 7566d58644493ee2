// The 3-D capability test's place in the application, and the diagnostic
// outputs of the debug keys: screenshots, the image dump, video statistics.
#include <cstdio>
#include <ctime>
#include <map>

#include "framework/app/d3d_tester.h"
#include "framework/app/image_dump.h"
#include "framework/app/quib_app_base.h"
#include "framework/d3d/texture_data.h"
#include "framework/ddimage/dd_image.h"
#include "framework/ddimage/dd_interface.h"
#include "framework/graphics/memory_image.h"
#include "framework/graphics/scoped_crit_lock.h"
#include "framework/imagelib/png_codec.h"
#include "framework/sound/sound_manager.h"
#include "framework/util/path_utils.h"
#include "framework/util/string_utils.h"
#include "framework/util/system_folders.h"
#include "platform/file_names.h"

namespace Quib {

namespace {

// The number N of a file named "imageN.png", or -1.
int ScreenshotNumber(const std::string& name) {
  int number = 0;
  int end = 0;
  // sscanf() returns 1 once the digits are converted, whether or not ".png" follows, while %n is
  // stored only after ".png" has matched. For "image12x.png" end stays 0 and the name is rejected;
  // the size test turns away names that go on after ".png".
  if (std::sscanf(name.c_str(), "image%d.png%n", &number, &end) == 1 && end > 0 &&
      static_cast<size_t>(end) == name.size())
    return number;
  return -1;
}

}  // namespace

// False until a hardware test has run. A test that gave only a warning still counts as working,
// which is how ShowVideoStats() comes to say "Supported".
bool QuibAppBase::HasWorking3D() const {
  return d3dTester != nullptr && d3dTester->failureReason.empty();
}

bool QuibAppBase::Is3DRecommended() const {
  return d3dTester != nullptr && d3dTester->ResultsClean();
}

bool QuibAppBase::RunHardwareTest(DDInterface* display, platform::DisplayWindow* window) {
  // While d3dTester exists, further calls return false and leave the display's mode alone.
  if ((!autoChoose3D && !runHardwareTest) || d3dTester != nullptr) return false;
  d3dTester = std::make_unique<D3DTester>(this);
  d3dTester->SetVidMemory(hardwareTestMinMemory, hardwareTestRecMemory);
  d3dTester->Run(window, display->directDraw7);
  // Clean results switch 3-D on only when autoChoose3D is set, while a failure switches it off
  // either way. Results with a mere warning switch it off only when they are new; otherwise the
  // display keeps the mode it has.
  if (autoChoose3D && d3dTester->ResultsClean())
    display->is3DMode = true;
  else if (!d3dTester->failureReason.empty())
    display->is3DMode = false;
  else if (d3dTester->newResult && !d3dTester->ResultsClean())
    display->is3DMode = false;
  return d3dTester->newResult;
}

void QuibAppBase::TakeScreenshot() {
  DDInterface* display = ddInterface;
  if (display == nullptr || display->drawSurface == nullptr) return;
  const std::string folder = GetDataFolder() + "_screenshots";
  CreateFolderPath(folder);
  const std::string prefix = folder + "/";

  // Starting from 0 makes the first file of an empty folder image1.png and lets the -1 of other
  // names drop out. Gaps are not filled: with image1.png and image7.png present, the next is
  // image8.png.
  int highest = 0;
  platform::FindData found;
  if (platform::FileSearch* search = platform::FindFirst(prefix + "*.png", found)) {
    do {
      highest = std::max(highest, ScreenshotNumber(found.fileName));
    } while (platform::FindNext(search, found));
    platform::FindClose(search);
  }
  const std::string fileName = prefix + "image" + Format("%d.png", highest + 1);

  // Held to the end of the method, since drawSurface is null for a while below and other users of
  // this lock must not meet it so.
  ScopedCritLock lock(display->critSect);
  // The finished frame is lent to an image that reads its pixels back; the
  // display's own reference is cleared meanwhile so the image is no 3-D target.
  DDSurface* frame = display->drawSurface;
  DDImage image(display);
  image.AdoptSurface(frame);
  display->drawSurface = nullptr;
  image.ReleaseSurface();
  // Put back before the null test, so that the early return also leaves the display with its
  // surface.
  display->drawSurface = frame;
  if (image.bits == nullptr) return;
  (void)ImageLib::WritePNGImage(platform::DiskName(fileName),
                                LentPixels(image.bits, image.width, image.height));
  ClearUpdateBacklog(false);
}

void QuibAppBase::DumpImages() {
  const std::string folder = GetDataFolder() + "_dump";
  (void)DeleteFolderTree(folder);
  // Made once: the folder is cleared at once, and a wait here would move the
  // game's clock (a dump taken while a demo plays would change its course).
  (void)platform::CreateFolder(folder);

  ScopedCritLock lock(&imageSetLock);
  // This copies pointers, not images, so the set's lock stays held until the files are written.
  const std::vector<MemoryImage*> images(memoryImageSet.begin(), memoryImageSet.end());
  WriteImageDump(folder, images, std::time(nullptr));
}

void QuibAppBase::ShowVideoStats() {
  // Both stay 0 without a display, and the memory line then reads 0/0 KB.
  uint32_t total = 0, free = 0;
  if (ddInterface != nullptr && ddInterface->directDraw7 != nullptr)
    (void)ddInterface->directDraw7->GetAvailableVidMem(platform::kCapsVideoMemory, &total, &free);

  int64_t textureBytes = 0;
  struct FormatUse {
    int count = 0;
    int64_t bytes = 0;
  };
  std::map<int, FormatUse> byFormat;
  size_t imageCount = 0;
  {
    ScopedCritLock lock(&imageSetLock);
    imageCount = memoryImageSet.size();
    for (MemoryImage* image : memoryImageSet) {
      // An image without texture data still counts in Num Images, but adds no bytes and no format
      // entry.
      if (image->texData == nullptr) continue;
      int format = 0;
      const int64_t bytes = TextureBytes(*image, &format);
      textureBytes += bytes;
      FormatUse& use = byFormat[format];
      ++use.count;
      use.bytes += bytes;
    }
  }

  const char* verdict = Is3DRecommended() ? "Recommended"
                        : HasWorking3D()  ? "Supported"
                                          : "Unsupported";
  std::string text =
      Format("3D-Mode is %s (3D is %s on this system)\r\n\r\n", Is3DMode() ? "On" : "Off", verdict);
  text += Format("Num Images: %d\r\n", static_cast<int>(imageCount));
  text += Format("Num Sounds: %d\r\n", soundManager != nullptr ? soundManager->GetNumSounds() : 0);
  text += Format("Video Memory: %s/%s KB\r\n", FormatBytes((total - free) >> 10).c_str(),
                 FormatBytes(total >> 10).c_str());
  text += Format("Texture Memory: %s KB\r\n", FormatBytes(textureBytes >> 10).c_str());
  for (const auto& [format, name] :
       {std::pair{kTexFormatA8R8G8B8, "A8R8G8B8"}, std::pair{kTexFormatA4R4G4B4, "A4R4G4B4"},
        std::pair{kTexFormatR5G6B5, "R5G6B5"}, std::pair{kTexFormatPalettized, "Palette8"}}) {
    // Indexing adds a zero entry for a format no image uses, so each of the four gets its line. A
    // format outside this list shows only in the texture total.
    const FormatUse& use = byFormat[format];
    text += Format("%s: %d - %s KB\r\n", name, use.count, FormatBytes(use.bytes >> 10).c_str());
  }
  MessageBoxA(text, "Video Stats", 0);
}

}  // namespace Quib
