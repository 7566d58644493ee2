#include "framework/imagelib_png/png_image.h"

#include <png.h>

#include <cstdio>
#include <cstring>

#include "framework/app/quib_app_base.h"
#include "framework/util/pak_interface.h"

namespace Quib {

namespace {

// Images past this many pixels are refused rather than allocated.
constexpr uint64_t kMaxPixels = 1ull << 28;

}  // namespace

bool DecodePng(const uint8_t* data, size_t size, std::vector<uint32_t>& pixels, int& width,
               int& height) {
  pixels.clear();
  width = 0;
  height = 0;
  if (data == nullptr || size == 0) return false;
  png_image image;
  std::memset(&image, 0, sizeof(image));
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, data, size)) return false;
  const uint64_t count = static_cast<uint64_t>(image.width) * image.height;
  if (image.width == 0 || image.height == 0 || image.width > 0x7FFFFFFF ||
      image.height > 0x7FFFFFFF || count > kMaxPixels) {
    png_image_free(&image);
    return false;
  }
  // BGRA bytes in memory are 0xAARRGGBB words on a little-endian machine.
  static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "pixel words assume little endian");
  image.format = PNG_FORMAT_BGRA;
  pixels.assign(static_cast<size_t>(count), 0u);
  if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) {
    png_image_free(&image);
    pixels.clear();
    return false;
  }
  width = static_cast<int>(image.width);
  height = static_cast<int>(image.height);
  return true;
}

bool ReadPngFile(const std::string& fileName, std::vector<uint32_t>& pixels, int& width,
                 int& height) {
  PakFileHandle* file = PakFileOpen(fileName.c_str(), "rb");
  if (file == nullptr) return false;
  std::vector<uint8_t> bytes;
  uint8_t buffer[16384];
  size_t got;
  while ((got = PakFileRead(buffer, 1, sizeof(buffer), file)) > 0)
    bytes.insert(bytes.end(), buffer, buffer + got);
  PakFileClose(file);
  return DecodePng(bytes.data(), bytes.size(), pixels, width, height);
}

bool WritePngFile(const std::string& fileName, const uint32_t* pixels, int width, int height) {
  if (pixels == nullptr || width <= 0 || height <= 0) return false;
  png_image image;
  std::memset(&image, 0, sizeof(image));
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(width);
  image.height = static_cast<png_uint_32>(height);
  image.format = PNG_FORMAT_BGRA;
  const bool ok = png_image_write_to_file(&image, fileName.c_str(), 0, pixels, 0, nullptr) != 0;
  png_image_free(&image);
  return ok;
}

void InstallPngImageReader() { QuibAppBase::SetImageFileReader(&ReadPngFile); }

}  // namespace Quib
