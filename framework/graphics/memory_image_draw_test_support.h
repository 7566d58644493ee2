#pragma once
// Helpers of the drawing tests: images filled with a value, pixel access, and
// golden PNG images (8-bit RGBA, straight alpha) compared pixel for pixel.
// Set QUIB_UPDATE_GOLDENS=1 to write the goldens instead of comparing.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "framework/graphics/memory_image.h"
#include "framework/imagelib_png/png_image.h"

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

// Positions whose pixel is no longer the background.
inline std::set<std::pair<int, int>> ChangedPixels(MemoryImage& image, uint32_t background) {
  std::set<std::pair<int, int>> changed;
  for (int y = 0; y < image.height; ++y)
    for (int x = 0; x < image.width; ++x)
      if (Pixel(image, x, y) != background) changed.insert({x, y});
  return changed;
}

inline bool SentinelIntact(MemoryImage& image) {
  return image.GetBits()[image.PixelCount()] == MemoryImage::kSentinel;
}

// Compares the image with testdata/<name>; on a difference the actual image
// is written beside the test binary for review.
inline void ExpectMatchesGolden(MemoryImage& image, const std::string& name) {
  const std::string golden = std::string(TESTDATA_DIR) + "/" + name;
  const char* update = std::getenv("QUIB_UPDATE_GOLDENS");
  if (update != nullptr && std::string(update) == "1") {
    ASSERT_TRUE(WritePngFile(golden, image.GetBits(), image.width, image.height)) << golden;
    return;
  }
  std::vector<uint32_t> expected;
  int expectedWidth = 0, expectedHeight = 0;
  ASSERT_TRUE(ReadPngFile(golden, expected, expectedWidth, expectedHeight))
      << "cannot read " << golden;
  const bool sameSize = expectedWidth == image.width && expectedHeight == image.height;
  int differing = 0, firstX = -1, firstY = -1;
  if (sameSize) {
    const uint32_t* bits = image.GetBits();
    for (int i = 0; i < image.PixelCount(); ++i) {
      if (bits[i] != expected[i]) {
        if (differing++ == 0) {
          firstX = i % image.width;
          firstY = i / image.width;
        }
      }
    }
  }
  if (!sameSize || differing != 0) {
    const std::string actual = std::string(TEST_BINARY_DIR) + "/actual_" + name;
    WritePngFile(actual, image.GetBits(), image.width, image.height);
    ADD_FAILURE() << name << ": " << (sameSize ? "" : "size differs; ") << differing
                  << " pixels differ, first at (" << firstX << ", " << firstY
                  << "); actual image written to " << actual;
  }
}

}  // namespace Quib::drawtest
