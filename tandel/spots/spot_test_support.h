#pragma once
// A tiny image font the spot tests author themselves, so that every width is
// known: lowercase letters 4 wide ("i" and "l" 2, "m" and "w" 6), "H" 5, space
// 3, kerning -1 for "wo"; 8 pixels high, ascent 7, line spacing offset 1.
// Each glyph is a white bar whose height depends on the letter.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "framework/app/quib_app_base.h"
#include "framework/fonts/image_font.h"
#include "framework/graphics/graphics.h"
#include "framework/graphics/memory_image.h"
#include "framework/imagelib_png/png_image.h"

namespace orvan::tandel::spot_test {

inline int glyph_width(char ch) {
  switch (ch) {
    case ' ':
      return 3;
    case 'H':
      return 5;
    case 'i':
    case 'l':
      return 2;
    case 'm':
    case 'w':
      return 6;
    default:
      return 4;
  }
}

class FontApp : public Quib::QuibAppBase {
 public:
  FontApp() { Quib::InstallPngImageReader(); }
  void FatalErrorA(const std::string& text) override { ADD_FAILURE() << text; }
};

// Writes the glyph strip and the descriptor into a scratch folder and loads them.
inline std::unique_ptr<Quib::ImageFont> make_test_font(Quib::QuibAppBase& app,
                                                       const std::string& name) {
  namespace fs = std::filesystem;
  const fs::path folder = fs::path(TEST_BINARY_DIR) / "scratch" / name;
  fs::remove_all(folder);
  fs::create_directories(folder);
  std::string chars = " H";
  for (char c = 'a'; c <= 'z'; ++c) chars += c;
  int strip = 0;
  for (char c : chars) strip += glyph_width(c);
  const int height = 8;
  std::vector<uint32_t> pixels(static_cast<size_t>(strip) * height, 0);
  std::string keys, rects, widths;
  int x = 0;
  for (char c : chars) {
    const int w = glyph_width(c);
    const int bar = c == ' ' ? 0 : (c == 'H' ? 7 : 3 + (c - 'a') % 4);
    for (int row = 7 - bar; row < 7; ++row)
      for (int col = 0; col < w - 1; ++col)
        pixels[static_cast<size_t>(row) * strip + x + col] = 0xFFFFFFFFu;
    keys += std::string(" '") + c + "'";
    rects +=
        " (" + std::to_string(x) + " 0 " + std::to_string(w) + " " + std::to_string(height) + ")";
    widths += " " + std::to_string(w);
    x += w;
  }
  EXPECT_TRUE(Quib::WritePngFile((folder / "glyphs.png").string(), pixels.data(), strip, height));
  const std::string descriptor =
      "CreateLayer Main;\n"
      "LayerSetImage Main glyphs.png;\n"
      "LayerSetImageMap Main (" +
      keys + ") (" + rects +
      ");\n"
      "LayerSetCharWidths Main (" +
      keys + ") (" + widths +
      ");\n"
      "LayerSetKerningPairs Main ('wo') (-1);\n"
      "LayerSetAscent Main 7;\n"
      "LayerSetLineSpacingOffset Main 1;\n";
  std::ofstream((folder / "font.txt").string(), std::ios::binary) << descriptor;
  auto font = std::make_unique<Quib::ImageFont>(&app, (folder / "font.txt").string());
  EXPECT_TRUE(font->IsInitialized());
  return font;
}

// An opaque canvas of one colour.
inline std::unique_ptr<Quib::MemoryImage> make_canvas(int w, int h, uint32_t argb) {
  auto image = std::make_unique<Quib::MemoryImage>(nullptr);
  std::vector<uint32_t> pixels(static_cast<size_t>(w) * h, argb);
  image->SetBits(pixels.data(), w, h, true);
  return image;
}

}  // namespace orvan::tandel::spot_test
