/*
 * Connects the image readers and the PNG writer to callers that keep pixels in plain vectors. Each
 * read path hands its decoded image to TakePixels, which copies the pixels out and frees the
 * image. Writing goes the other way, through a temporary image. The two install functions give the
 * application a reader with the same signature.
 */
#include "framework/imagelib_png/png_image.h"

#include <cstring>
#include <memory>

#include "framework/app/quib_app_base.h"
#include "framework/imagelib/image_file.h"
#include "framework/imagelib/image_source.h"

namespace Quib {

namespace {

bool TakePixels(ImageLib::Image* decoded, std::vector<uint32_t>& pixels, int& width, int& height) {
  std::unique_ptr<ImageLib::Image> image(decoded);
  // The outputs are reset before the null check, so a failed read leaves an empty vector and a
  // size of 0 by 0, not the caller's old values.
  pixels.clear();
  width = 0;
  height = 0;
  if (!image) return false;
  pixels.assign(image->bits, image->bits + static_cast<size_t>(image->width) *
                                               static_cast<size_t>(image->height));
  width = image->width;
  height = image->height;
  return true;
}

bool ReadAnyImageFile(const std::string& fileName, std::vector<uint32_t>& pixels, int& width,
                      int& height) {
  return TakePixels(ImageLib::LoadImageFile(fileName, true), pixels, width, height);
}

}  // namespace

bool DecodePng(const uint8_t* data, size_t size, std::vector<uint32_t>& pixels, int& width,
               int& height) {
  ImageLib::MemoryImageSource source(data, size);
  return TakePixels(ImageLib::DecodePNG(source), pixels, width, height);
}

bool ReadPngFile(const std::string& fileName, std::vector<uint32_t>& pixels, int& width,
                 int& height) {
  return TakePixels(ImageLib::LoadPNGImage(fileName), pixels, width, height);
}

bool WritePngFile(const std::string& fileName, const uint32_t* pixels, int width, int height) {
  if (pixels == nullptr) return false;
  ImageLib::Image image;
  // Allocate must succeed before the copy, as it turns away sizes such as 0 by 1.
  if (!image.Allocate(width, height)) return false;
  std::memcpy(image.bits, pixels, static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
  return ImageLib::WritePNGImage(fileName, image);
}

void InstallPngImageReader() { QuibAppBase::SetImageFileReader(&ReadPngFile); }

void InstallImageFileReader() { QuibAppBase::SetImageFileReader(&ReadAnyImageFile); }

}  // namespace Quib
