#pragma once
// Helpers of the drawing tests: images filled with a value, pixel access, and
// golden PNG images (8-bit RGBA, straight alpha) compared pixel for pixel.
// Set QUIB_UPDATE_GOLDENS=1 to write the goldens instead of comparing.

#include <gtest/gtest.h>
#include <png.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "framework/graphics/memory_image.h"

namespace Quib::drawtest {

inline void Fill(MemoryImage& image, int w, int h, uint32_t value) {
  std::vector<uint32_t> pixels(static_cast<size_t>(w) * h, value);
  image.SetBits(pixels.data(), w, h, true);
}

// A software image of its own (no application) holding the pixels.
inline std::unique_ptr<MemoryImage> MakeImage(const std::vector<uint32_t>& pixels, int w, int h) {
  auto img = std::make_unique<MemoryImage>(nullptr);
  img->SetBits(pixels.data(), w, h, true);
  return img;
}

inline uint32_t Pixel(MemoryImage& image, int x, int y) {
  return image.GetBits()[static_cast<size_t>(y) * image.width + x];
}

inline std::vector<uint32_t> Pixels(MemoryImage& image) {
  const uint32_t* b = image.GetBits();
  return std::vector<uint32_t>(b, b + image.PixelCount());
}

inline bool SentinelIntact(MemoryImage& image) {
  return image.GetBits()[image.PixelCount()] == MemoryImage::kSentinel;
}

struct PngImage {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> argb;
};

inline bool WritePng(const std::string& path, int width, int height, const uint32_t* argb) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
    return false;
  }
  png_init_io(png, f);
  png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  std::vector<png_byte> row(static_cast<size_t>(width) * 4);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const uint32_t p = argb[static_cast<size_t>(y) * width + x];
      row[x * 4 + 0] = static_cast<png_byte>(p >> 16);
      row[x * 4 + 1] = static_cast<png_byte>(p >> 8);
      row[x * 4 + 2] = static_cast<png_byte>(p);
      row[x * 4 + 3] = static_cast<png_byte>(p >> 24);
    }
    png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  std::fclose(f);
  return true;
}

inline bool ReadPng(const std::string& path, PngImage& out) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return false;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(f);
    return false;
  }
  png_init_io(png, f);
  png_read_info(png, info);
  if (png_get_bit_depth(png, info) != 8 || png_get_color_type(png, info) != PNG_COLOR_TYPE_RGBA) {
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(f);
    return false;
  }
  out.width = static_cast<int>(png_get_image_width(png, info));
  out.height = static_cast<int>(png_get_image_height(png, info));
  out.argb.assign(static_cast<size_t>(out.width) * out.height, 0);
  std::vector<png_byte> row(static_cast<size_t>(out.width) * 4);
  for (int y = 0; y < out.height; ++y) {
    png_read_row(png, row.data(), nullptr);
    for (int x = 0; x < out.width; ++x) {
      out.argb[static_cast<size_t>(y) * out.width + x] =
          (static_cast<uint32_t>(row[x * 4 + 3]) << 24) |
          (static_cast<uint32_t>(row[x * 4 + 0]) << 16) |
          (static_cast<uint32_t>(row[x * 4 + 1]) << 8) | row[x * 4 + 2];
    }
  }
  png_destroy_read_struct(&png, &info, nullptr);
  std::fclose(f);
  return true;
}

// Compares the image with testdata/<name>; on a difference the actual image
// is written beside the test binary for review.
inline void ExpectMatchesGolden(MemoryImage& image, const std::string& name) {
  const std::string golden = std::string(TESTDATA_DIR) + "/" + name;
  const char* update = std::getenv("QUIB_UPDATE_GOLDENS");
  if (update != nullptr && std::string(update) == "1") {
    ASSERT_TRUE(WritePng(golden, image.width, image.height, image.GetBits())) << golden;
    return;
  }
  PngImage expected;
  ASSERT_TRUE(ReadPng(golden, expected)) << "cannot read " << golden;
  const bool sameSize = expected.width == image.width && expected.height == image.height;
  int differing = 0, firstX = -1, firstY = -1;
  if (sameSize) {
    const uint32_t* bits = image.GetBits();
    for (int i = 0; i < image.PixelCount(); ++i) {
      if (bits[i] != expected.argb[i]) {
        if (differing++ == 0) {
          firstX = i % image.width;
          firstY = i / image.width;
        }
      }
    }
  }
  if (!sameSize || differing != 0) {
    const std::string actual = std::string(TEST_BINARY_DIR) + "/actual_" + name;
    WritePng(actual, image.width, image.height, image.GetBits());
    ADD_FAILURE() << name << ": " << (sameSize ? "" : "size differs; ") << differing
                  << " pixels differ, first at (" << firstX << ", " << firstY
                  << "); actual image written to " << actual;
  }
}

}  // namespace Quib::drawtest
