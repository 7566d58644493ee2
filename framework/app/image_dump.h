#pragma once
#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

#include "framework/imagelib/image.h"

namespace Quib {

class MemoryImage;

// What one image holds in memory, in bytes per form (0: the form is absent).
struct ImageMemoryUse {
  bool hasBits = false, hasSurface = false, hasPalette = false, hasNativeAlpha = false;
  bool hasAlphaRuns = false, hasAdditiveRuns = false, hasTexture = false;
  int64_t bits = 0;
  int64_t surface = 0;
  int64_t palette = 0;
  int64_t nativeAlpha = 0;
  int64_t alphaRuns = 0;
  int64_t additiveRuns = 0;
  int64_t texture = 0;
  int textureFormat = 0;  // the texture format bit, 0 without textures

  int64_t Total() const {
    return bits + surface + palette + nativeAlpha + alphaRuns + additiveRuns + texture;
  }
};

// Pixels lent to the image writers without a copy; the owner keeps them.
class LentPixels : public ImageLib::Image {
 public:
  LentPixels(uint32_t* pixels, int w, int h) {
    bits = pixels;
    width = w;
    height = h;
  }
  ~LentPixels() override { bits = nullptr; }
};

// The image's forms and their sizes (a surface only for a surface image that
// holds one; textures as the 3-D back end keeps them).
ImageMemoryUse MeasureImageMemory(const MemoryImage& image);

// "A8R8G8B8", "A4R4G4B4", "R5G6B5" or "Palette8" for a format bit, else "".
const char* TextureFormatName(int formatBit);

// "1,234,567".
std::string FormatBytes(int64_t value);

// The texture bytes of an image's 3-D textures (0 without any).
int64_t TextureBytes(const MemoryImage& image, int* formatBit);

// 64 x 64 pixels sampled from a width x height image: pixel (x, y) takes the
// source pixel (trunc(w (x + 0.5)) / 64, trunc(h (y + 0.5)) / 64).
constexpr int kThumbnailSize = 64;
std::vector<uint32_t> MakeThumbnail(const uint32_t* pixels, int width, int height);

// Writes folder/imagelist.html with a row, a JPEG thumbnail and a PNG copy of
// every image, largest memory use first. `folder` exists and ends without a
// separator; `now` is the time shown at the top.
void WriteImageDump(const std::string& folder, const std::vector<MemoryImage*>& images,
                    std::time_t now);

}  // namespace Quib
