/*
 * Checks the TGA reader with a file from an outside writer and with files built in memory. Tga
 * lays out the header, id, colour map and pixels, and DecodeTga runs the reader over those bytes.
 * The good cases prove the row order and the skipping of what lies before the pixels. The bad ones
 * must return null, whether the fault is in the header or in the length of the data.
 */
#include "framework/imagelib/tga_reader.h"

#include <gtest/gtest.h>

#include <memory>

#include "framework/imagelib/image_test_tools.h"
#include "platform/testing/temp_folder.h"

namespace Quib::ImageLib {
namespace {

using namespace test;

// Builds a TGA file whose pixels are written in the order given, so the first values are the
// bottom row. Sizes are stored low byte first. The id length has a single byte, so an id may have
// at most 255 bytes, and a colour map is announced only when mapLength is above 0.
std::vector<uint8_t> Tga(int width, int height, int bits, int type, const std::vector<uint32_t>& px,
                         std::vector<uint8_t> id = {}, int mapLength = 0, int mapBits = 0) {
  std::vector<uint8_t> t = {static_cast<uint8_t>(id.size()),
                            static_cast<uint8_t>(mapLength > 0 ? 1 : 0),
                            static_cast<uint8_t>(type),
                            0,
                            0,
                            static_cast<uint8_t>(mapLength),
                            static_cast<uint8_t>(mapLength >> 8),
                            static_cast<uint8_t>(mapBits),
                            0,
                            0,
                            0,
                            0,
                            static_cast<uint8_t>(width),
                            static_cast<uint8_t>(width >> 8),
                            static_cast<uint8_t>(height),
                            static_cast<uint8_t>(height >> 8),
                            static_cast<uint8_t>(bits),
                            8};
  for (uint8_t b : id) t.push_back(b);
  // The map is filled with 0xEE, which appears in none of the expected pixels, so a reader that
  // stops short of the map's end gives visibly wrong colours.
  t.resize(t.size() + static_cast<size_t>(mapLength * ((mapBits + 7) / 8)), 0xEE);
  // Each pixel goes out low byte first: 0x01020304 becomes 04 03 02 01, which is blue, green, red,
  // alpha.
  for (uint32_t v : px)
    for (int shift : {0, 8, 16, 24}) t.push_back(static_cast<uint8_t>(v >> shift));
  return t;
}

std::unique_ptr<Image> DecodeTga(const std::vector<uint8_t>& bytes) {
  MemoryImageSource source(bytes.data(), bytes.size());
  return std::unique_ptr<Image>(DecodeTGA(source));
}

TEST(TgaReader, FileMadeByAnotherToolDecodesToItsPixels) {
  if (!HaveTool(PAMTOTGA_TOOL)) GTEST_SKIP() << "no TGA writer installed";
  platform::test_support::TempFolder folder("tga");
  const Pixels pixels = Pattern(33, 17, true);
  WritePam(folder / "source.pam", pixels);
  const std::string tga = folder / "made.tga";
  // Uncompressed, bottom-up, with an image id: the lossless copy of the source.
  ASSERT_TRUE(RunTool(std::string(PAMTOTGA_TOOL) + " -norle -name picture " +
                      Quote(folder / "source.pam") + " > " + Quote(tga)));
  std::unique_ptr<Image> image(LoadTGAImage(tga));
  ExpectSamePixels(image.get(), pixels);
}

TEST(TgaReader, RowsComeBottomUpPastTheIdAndColourMap) {
  // The two lists hold the same rows swapped: the first pair in the file is the lower row and
  // comes last in the image.
  const std::vector<uint32_t> fileOrder = {0x01020304u, 0x05060708u, 0x80FF0000u, 0x0000FF00u};
  const std::vector<uint32_t> imageOrder = {0x80FF0000u, 0x0000FF00u, 0x01020304u, 0x05060708u};
  const struct {
    const char* name;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"plain", Tga(2, 2, 32, 2, fileOrder)},
      {"image id", Tga(2, 2, 32, 2, fileOrder, {'h', 'e', 'l', 'l', 'o'})},
      {"colour map", Tga(2, 2, 32, 2, fileOrder, {'x'}, 3, 24)},
  };
  // In the colour map case the reader has to skip 1 + 3 * 3 = 10 bytes, so the pixels start at
  // byte 28.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto image = DecodeTga(c.bytes);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(FromImage(image.get()).bits, imageOrder);
  }
}

TEST(TgaReader, OtherKindsAndShortFilesAreRefused) {
  const std::vector<uint32_t> px(4, 0xFF123456u);
  std::vector<uint8_t> shortPixels = Tga(2, 2, 32, 2, px);
  // One missing byte leaves the last row short, after the row before it was read in full.
  shortPixels.pop_back();
  const struct {
    const char* name;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"empty", {}},
      {"header cut", std::vector<uint8_t>(10, 0)},
      {"24 bits", Tga(2, 2, 24, 2, px)},
      {"run-length type", Tga(2, 2, 32, 10, px)},
      {"colour-mapped type", Tga(2, 2, 32, 1, px)},
      {"pixels cut", shortPixels},
      {"colour map past the end", Tga(2, 2, 32, 2, {}, {}, 60000, 32)},
      {"zero size", Tga(0, 2, 32, 2, {})},
  };
  // The 24-bit and other-type cases still carry four full 32-bit pixels, so their refusal comes
  // from the header and not from missing data. The zero size passes the header checks and is
  // refused when the image is allocated.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(DecodeTga(c.bytes), nullptr);
  }
}

}  // namespace
}  // namespace Quib::ImageLib
