#pragma once
// Helpers shared by the font tests.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "framework/app/quib_app_base.h"
#include "framework/graphics/image.h"
#include "framework/imagelib_png/png_image.h"

namespace Quib::test {

// An application whose error boxes are kept instead of shown.
class CapturingApp : public QuibAppBase {
 public:
  CapturingApp() { InstallPngImageReader(); }
  std::vector<std::string> errors;
  void FatalErrorA(const std::string& text) override { errors.push_back(text); }
};

// A fresh folder for one test's files.
inline std::string MakeScratchFolder(const std::string& name) {
  const std::filesystem::path folder = std::filesystem::path(TEST_BINARY_DIR) / "scratch" / name;
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  return folder.string();
}

inline std::string WriteText(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
  return path;
}

// A white opaque image of the size, as a PNG.
inline std::string WriteSolidPng(const std::string& path, int width, int height) {
  std::vector<uint32_t> pixels(static_cast<size_t>(width) * height, 0xFFFFFFFFu);
  EXPECT_TRUE(WritePngFile(path, pixels.data(), width, height));
  return path;
}

// One blit that reached the destination image.
struct BlitRecord {
  Image* source;
  int x;
  int y;
  Rect srcRect;
  Color color;
  int drawMode;
};

// An image that records the blits drawn into it instead of drawing them.
class RecordingImage : public Image {
 public:
  RecordingImage(int w, int h) {
    width = w;
    height = h;
  }
  std::vector<BlitRecord> blits;
  void Blit(Image* src, int x, int y, const Rect& srcRect, const Color& color,
            int drawMode) override {
    blits.push_back({src, x, y, srcRect, color, drawMode});
  }
};

}  // namespace Quib::test
