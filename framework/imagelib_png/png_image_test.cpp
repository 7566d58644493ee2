/*
 * Tests the pixel vector functions by writing real files and reading them back, and by feeding
 * damaged bytes to the decoder. Scratch, FileBytes and HeaderOnly supply the paths and the input,
 * with Crc and PutBigEndian building a valid header chunk without the help of a PNG library. The
 * last test goes through the application's shared images, to show that the installed reader is the
 * one used.
 */
#include "framework/imagelib_png/png_image.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "framework/app/quib_app_base.h"
#include "framework/ddimage/image_handle.h"
#include "framework/graphics/image.h"

namespace Quib {
namespace {

// Creates the folder when needed; files stay there after the test, and a later run writes over
// them.
std::string Scratch(const std::string& name) {
  const auto folder = std::filesystem::path(TEST_BINARY_DIR) / "scratch";
  std::filesystem::create_directories(folder);
  return (folder / name).string();
}

std::vector<uint8_t> FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// The CRC-32 that PNG chunks use, worked out bit by bit. Subtracting the low bit from 0 gives a
// mask of all ones or all zeros, so the polynomial is mixed in only when that bit is 1.
uint32_t Crc(const uint8_t* data, size_t size) {
  uint32_t crc = 0xFFFFFFFFu;
  for (size_t i = 0; i < size; ++i) {
    crc ^= data[i];
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
  }
  return ~crc;
}

void PutBigEndian(std::vector<uint8_t>& out, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(v >> shift));
}

// A signature and a header chunk claiming the size, with a correct checksum.
std::vector<uint8_t> HeaderOnly(uint32_t width, uint32_t height) {
  std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<uint8_t> chunk = {'I', 'H', 'D', 'R'};
  PutBigEndian(chunk, width);
  PutBigEndian(chunk, height);
  for (uint8_t b : {8, 6, 0, 0, 0}) chunk.push_back(b);  // 8-bit RGBA
  // The length counts the data alone, 4 + 4 + 5 = 13 bytes, while the checksum below also covers
  // the four letters of the chunk type.
  PutBigEndian(png, 13);
  png.insert(png.end(), chunk.begin(), chunk.end());
  PutBigEndian(png, Crc(chunk.data(), chunk.size()));
  return png;
}

TEST(PngImage, PixelsSurviveWritingAndReading) {
  // Straight (not premultiplied) colours, including half-transparent ones.
  const std::vector<uint32_t> pixels = {0xFF102030u, 0x80FF8000u, 0x00FFFFFFu,
                                        0xFF000000u, 0x01020304u, 0xFFFFFFFFu};
  // The third pixel, 0x00FFFFFF, is fully transparent and must still keep its white; a step
  // through premultiplied colours would lose it.
  const std::string path = Scratch("round.png");
  ASSERT_TRUE(WritePngFile(path, pixels.data(), 3, 2));
  std::vector<uint32_t> read;
  int w = 0;
  int h = 0;
  ASSERT_TRUE(ReadPngFile(path, read, w, h));
  EXPECT_EQ(w, 3);
  EXPECT_EQ(h, 2);
  EXPECT_EQ(read, pixels);
}

TEST(PngImage, DamagedOrOversizedDataIsRefused) {
  const std::vector<uint32_t> pixels(16 * 16, 0xFF336699u);
  const std::string path = Scratch("whole.png");
  ASSERT_TRUE(WritePngFile(path, pixels.data(), 16, 16));
  const std::vector<uint8_t> whole = FileBytes(path);
  std::vector<uint8_t> flipped = whole;
  flipped[whole.size() / 2] ^= 0xFF;

  // A size of 100000 by 100000 fits an int on each side, yet makes 10^10 pixels, or 40 GB at four
  // bytes each.
  const struct {
    const char* what;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"empty", {}},
      {"not a png", {'G', 'I', 'F', '8', '9', 'a', 0, 0, 0, 0}},
      {"cut short", std::vector<uint8_t>(whole.begin(), whole.begin() + whole.size() / 2)},
      {"flipped byte", flipped},
      {"header only", HeaderOnly(16, 16)},
      {"too many pixels", HeaderOnly(100000, 100000)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The outputs start with values of their own, so the checks below prove that a failed decode
    // clears them and does not merely leave them alone.
    std::vector<uint32_t> out = {1, 2, 3};
    int w = 7;
    int h = 7;
    EXPECT_FALSE(DecodePng(c.bytes.data(), c.bytes.size(), out, w, h));
    EXPECT_TRUE(out.empty());
    EXPECT_EQ(w, 0);
    EXPECT_EQ(h, 0);
  }
  std::vector<uint32_t> out;
  int w = 0;
  int h = 0;
  EXPECT_FALSE(ReadPngFile(Scratch("none.png"), out, w, h));
  EXPECT_FALSE(WritePngFile(Scratch("nothing.png"), nullptr, 1, 1));
  // The pointer is good here, so it is the zero width that has to cause the refusal.
  EXPECT_FALSE(WritePngFile(Scratch("nothing.png"), pixels.data(), 0, 1));
}

TEST(PngImage, SharedImagesAreReadThroughTheHook) {
  const std::vector<uint32_t> pixels(5 * 4, 0xFF00FF00u);
  const std::string path = Scratch("shared.png");
  ASSERT_TRUE(WritePngFile(path, pixels.data(), 5, 4));
  QuibAppBase app;
  // The reader must be installed before the first image is requested, since GetSharedImage loads
  // the file through it.
  InstallPngImageReader();
  bool created = false;
  ImageHandle handle = app.GetSharedImage(path, std::string(), &created);
  ASSERT_NE(handle.GetImage(), nullptr);
  EXPECT_TRUE(created);
  EXPECT_EQ(handle.GetImage()->width, 5);
  EXPECT_EQ(handle.GetImage()->height, 4);
  // A file that cannot be read still gives back a handle, but one without an image.
  EXPECT_EQ(app.GetSharedImage(Scratch("none.png"), std::string(), &created).GetImage(), nullptr);
}

}  // namespace
}  // namespace Quib
