/*
 * Decodes PNG data into 32-bit pixels and writes such pixels back out through libpng. A file name
 * becomes a pak source, libpng pulls bytes from it through ReadCallback, and the rows land
 * straight in the image's own buffer. Failures inside libpng arrive at ErrorCallback and jump back
 * to the setjmp in ReadPng or WritePng, which return false. Their callers own the libpng
 * structures, the image and the file, and free them on success and failure alike.
 */
#include "framework/imagelib/png_codec.h"
#include "platform/file_names.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <memory>
#include <vector>

namespace Quib::ImageLib {

// The codec lets libpng store bytes in the order B, G, R, A and reads them as whole words: 30 20
// 10 FF in memory is 0xFF102030 only when the lowest byte comes first.
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "B, G, R, A bytes are 0xAARRGGBB words");

namespace {

void ReadCallback(png_structp png, png_bytep data, size_t length) {
  auto* source = static_cast<ImageSource*>(png_get_io_ptr(png));
  if (source->Read(data, length) != length) png_error(png, "Read Error");
}

// Runs libpng's reading; everything that must survive a long jump lives in
// the caller, so no object with a destructor is skipped here.
bool ReadPng(png_structp png, png_infop info, Image& image, std::vector<png_bytep>& rows) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_read_info(png, info);
  const png_uint_32 width = png_get_image_width(png, info);
  const png_uint_32 height = png_get_image_height(png, info);
  if (width > 0x7FFFFFFF || height > 0x7FFFFFFF) return false;
  // Together these transforms bring every colour type to four bytes a pixel: palettes, small greys
  // and transparency chunks expand, 16-bit channels shrink, grey becomes RGB, and pixels without
  // alpha get 0xFF. They must be set before png_read_update_info, which works out the new row
  // size.
  png_set_expand(png);
#ifdef PNG_READ_SCALE_16_TO_8_SUPPORTED
  png_set_scale_16(png);
#else
  png_set_strip_16(png);
#endif
  png_set_gray_to_rgb(png);
  png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
  png_set_bgr(png);
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  // The row pointers below step by width words, so a row of any other size would overrun its
  // neighbour; 37 pixels must give 148 bytes.
  if (png_get_rowbytes(png, info) != static_cast<size_t>(width) * 4) return false;
  if (!image.Allocate(static_cast<int>(width), static_cast<int>(height))) return false;
  rows.resize(height);
  for (png_uint_32 y = 0; y < height; ++y)
    rows[y] = reinterpret_cast<png_bytep>(image.bits + static_cast<size_t>(y) * width);
  png_read_image(png, rows.data());
  png_read_end(png, nullptr);
  return true;
}

bool WritePng(png_structp png, png_infop info, const Image& image, FILE* file) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_init_io(png, file);
  png_color_8 sigBits = {};
  sigBits.red = sigBits.green = sigBits.blue = sigBits.alpha = 8;
  png_set_IHDR(png, info, static_cast<png_uint_32>(image.width),
               static_cast<png_uint_32>(image.height), 8, PNG_COLOR_TYPE_RGB_ALPHA,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_sBIT(png, info, &sigBits);
  png_write_info(png, info);
  // The swap applies to the rows that follow, turning B, G, R, A memory into the file's R, G, B,
  // A.
  png_set_bgr(png);
  for (int y = 0; y < image.height; ++y)
    png_write_row(png, reinterpret_cast<png_const_bytep>(
                           image.bits + static_cast<size_t>(y) * static_cast<size_t>(image.width)));
  png_write_end(png, info);
  return true;
}

// Errors go back to the jump point without a message.
void ErrorCallback(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void WarningCallback(png_structp, png_const_charp) {}

}  // namespace

Image* DecodePNG(ImageSource& source) {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (png == nullptr) return nullptr;
  png_infop info = png_create_info_struct(png);
  if (info == nullptr) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    return nullptr;
  }
  png_set_error_fn(png, nullptr, &ErrorCallback, &WarningCallback);
  png_set_read_fn(png, &source, &ReadCallback);
  auto image = std::make_unique<Image>();
  std::vector<png_bytep> rows;
  // The jump target dies when ReadPng returns, so no libpng call that can raise an error may
  // follow it here.
  const bool ok = ReadPng(png, info, *image, rows);
  png_destroy_read_struct(&png, &info, nullptr);
  return ok ? image.release() : nullptr;
}

Image* LoadPNGImage(const std::string& fileName) {
  PakImageSource source(fileName.c_str());
  if (!source.IsOpen()) return nullptr;
  return DecodePNG(source);
}

bool WritePNGImage(const std::string& fileName, const Image& image) {
  if (image.bits == nullptr || image.width <= 0 || image.height <= 0) return false;
  FILE* file = platform::OpenFile(fileName, "wb");
  if (file == nullptr) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
  bool ok = false;
  if (info != nullptr) {
    png_set_error_fn(png, nullptr, &ErrorCallback, &WarningCallback);
    ok = WritePng(png, info, image, file);
  }
  if (png != nullptr) png_destroy_write_struct(&png, info != nullptr ? &info : nullptr);
  // fclose comes first in the condition so the file is closed even after a failed write, and a
  // failed final flush also gives false.
  return std::fclose(file) == 0 && ok;
}

}  // namespace Quib::ImageLib
