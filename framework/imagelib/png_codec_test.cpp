/*
 * Checks the PNG codec against another decoder, against itself and against broken input. Files of
 * many colour types are made by an outside converter and compared with that converter's own
 * decoding. Written images are read back and must match exactly. Good files are then damaged byte
 * by byte, or given impossible header values, and decoding must return null. The tests that need
 * the converter skip that part when it is not installed.
 */
#include "framework/imagelib/png_codec.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <memory>

#include "framework/imagelib/image_test_tools.h"
#include "platform/testing/temp_folder.h"

namespace Quib::ImageLib {
namespace {

using namespace test;

// PNG kinds made by the reference tool from one picture, each decoded by
// the tool again for the expected pixels.
TEST(PngCodec, KindsMadeByAnotherToolDecodeToItsPixels) {
  if (!HaveTool(CONVERT_TOOL)) GTEST_SKIP() << "no image converter installed";
  platform::test_support::TempFolder folder("png");
  const std::string source = folder / "source.pam";
  // A width of 37 is not a multiple of eight, so rows of small depths end in a partly used byte:
  // at one bit a pixel, 37 bits take five bytes with three bits left over.
  WritePam(source, Pattern(37, 23, true));
  const struct {
    const char* name;
    const char* options;
  } cases[] = {
      {"rgba8", "PNG32:"},
      {"rgb8", "-alpha off PNG24:"},
      {"rgba16", "PNG64:"},
      {"rgb16", "-alpha off PNG48:"},
      {"palette", "-colors 40 PNG8:"},
      {"palette with transparency", "-channel A -threshold 50% +channel -colors 30 PNG8:"},
      {"grey1",
       "-colorspace gray -alpha off -depth 1 -define png:color-type=0 -define png:bit-depth=1 "
       "PNG:"},
      {"grey2",
       "-colorspace gray -alpha off -define png:color-type=0 -define png:bit-depth=2 PNG:"},
      {"grey4",
       "-colorspace gray -alpha off -define png:color-type=0 -define png:bit-depth=4 PNG:"},
      {"grey8",
       "-colorspace gray -alpha off -define png:color-type=0 -define png:bit-depth=8 PNG:"},
      {"grey16",
       "-colorspace gray -alpha off -define png:color-type=0 -define png:bit-depth=16 PNG:"},
      {"grey alpha", "-colorspace gray -define png:color-type=4 PNG:"},
      {"interlaced rgba", "-interlace PNG PNG32:"},
      {"interlaced palette", "-interlace PNG -colors 20 PNG8:"},
      {"interlaced grey16",
       "-interlace PNG -colorspace gray -alpha off -define png:color-type=0 -define "
       "png:bit-depth=16 PNG:"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string png = folder / (std::string(c.name) + ".png");
    const std::string reference = folder / "reference.pam";
    std::string options = c.options;
    // The last word of the options is the output format prefix and the rest are flags: "-colors 40
    // PNG8:" splits into "-colors 40" and "PNG8:". With no space, as in "PNG32:", the whole string
    // is the prefix and there are no flags.
    const size_t colon = options.rfind(' ');
    const std::string prefix = colon == std::string::npos ? options : options.substr(colon + 1);
    const std::string flags = colon == std::string::npos ? "" : options.substr(0, colon);
    ASSERT_TRUE(RunTool(std::string(CONVERT_TOOL) + " " + Quote(source) + " " + flags + " " +
                        Quote(prefix + png)));
    // The expected pixels come from the finished PNG, not from the source picture, because
    // palettes, thresholds and grey conversion have already changed the colours. Depth 8 brings
    // 16-bit files down to the channel size that the codec returns.
    ASSERT_TRUE(RunTool(std::string(CONVERT_TOOL) + " " + Quote(png) + " -depth 8 " +
                        Quote("pam:" + reference)));
    Pixels expected;
    ASSERT_TRUE(ReadNetpbm(reference, expected));
    std::unique_ptr<Image> image(LoadPNGImage(png));
    ExpectSamePixels(image.get(), expected);
  }
}

TEST(PngCodec, WrittenPixelsReadBackExactly) {
  platform::test_support::TempFolder folder("png");
  const Pixels pixels = Pattern(19, 7, true);
  Image image;
  ASSERT_TRUE(image.Allocate(19, 7));
  // The copy relies on the pattern and the image having the same size, 19 by 7, or 133 pixels.
  std::copy(pixels.bits.begin(), pixels.bits.end(), image.bits);
  const std::string path = folder / "written.png";
  ASSERT_TRUE(WritePNGImage(path, image));
  std::unique_ptr<Image> back(LoadPNGImage(path));
  ExpectSamePixels(back.get(), pixels);
  if (HaveTool(CONVERT_TOOL)) {
    // Another decoder sees the same straight-alpha pixels.
    ASSERT_TRUE(RunTool(std::string(CONVERT_TOOL) + " " + Quote(path) + " " +
                        Quote("pam:" + (folder / "ref.pam"))));
    Pixels reference;
    ASSERT_TRUE(ReadNetpbm(folder / "ref.pam", reference));
    EXPECT_EQ(reference.bits, pixels.bits);
  }
  // The folder "missing" is not created, so opening the file has to fail. An image without pixels
  // is refused before any file is opened.
  EXPECT_FALSE(WritePNGImage(folder / "missing/x.png", image));
  EXPECT_FALSE(WritePNGImage(folder / "empty.png", Image()));
}

TEST(PngCodec, DamagedFilesAreRefused) {
  platform::test_support::TempFolder folder("png");
  Image image;
  ASSERT_TRUE(image.Allocate(40, 40));
  const Pixels pixels = Pattern(40, 40, false);
  std::copy(pixels.bits.begin(), pixels.bits.end(), image.bits);
  const std::string path = folder / "whole.png";
  ASSERT_TRUE(WritePNGImage(path, image));
  const std::vector<uint8_t> whole = ReadBytes(path);
  std::vector<uint8_t> badCrc = whole;
  // The checksum starts at byte 29: 8 of signature, 4 of chunk length, 4 of chunk type and 13 of
  // header data come before it. One flipped bit is enough for a mismatch.
  badCrc[29] ^= 0x01;  // inside the header chunk's checksum
  std::vector<uint8_t> badData = whole;
  // Changes one byte half way through the file and leaves the stored checksums as they were.
  badData[whole.size() / 2] ^= 0x55;
  const struct {
    const char* name;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"empty", {}},
      {"signature only", std::vector<uint8_t>(whole.begin(), whole.begin() + 8)},
      {"truncated", std::vector<uint8_t>(whole.begin(), whole.begin() + whole.size() / 2)},
      {"header checksum", badCrc},
      {"damaged data", badData},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // For the cut files the source runs out of bytes, so ReadCallback gets fewer than it asked for
    // and raises the error that ends the decoding.
    MemoryImageSource source(c.bytes.data(), c.bytes.size());
    EXPECT_EQ(std::unique_ptr<Image>(DecodePNG(source)), nullptr);
  }
  EXPECT_EQ(std::unique_ptr<Image>(LoadPNGImage(folder / "none.png")), nullptr);
}

// The refused kinds of the common PNG test suite (bad signature, colour types
// and bit depths that do not exist, no image data), made from a good file
// with the chunk checksums set right, so only the fault itself is seen.
TEST(PngCodec, InvalidKindsAreRefused) {
  platform::test_support::TempFolder folder("png");
  Image image;
  ASSERT_TRUE(image.Allocate(8, 8));
  const std::string path = folder / "good.png";
  ASSERT_TRUE(WritePNGImage(path, image));
  const std::vector<uint8_t> good = ReadBytes(path);
  // Makes a copy of the good file with one header byte replaced. Header data starts at byte 16,
  // after the signature, length and type; offsets 0 to 3 are the width, high byte first, 8 is the
  // bit depth and 9 the colour type. Offset 3 set to 0 therefore turns the width 8 into 0.
  auto withHeader = [&](int offset, uint8_t value) {
    std::vector<uint8_t> bytes = good;
    bytes[16 + offset] = value;  // within the header chunk's data
    // The checksum covers the chunk type and data but not the length: 4 + 13 = 17 bytes from byte
    // 12. It is stored high byte first, hence the shifts 24, 16, 8 and 0.
    const uLong crc = crc32(0, bytes.data() + 12, 17);
    for (int i = 0; i < 4; ++i) bytes[29 + i] = static_cast<uint8_t>(crc >> (24 - 8 * i));
    return bytes;
  };
  // The header chunk takes 4 + 4 + 13 + 4 = 25 bytes, which with the 8 of the signature makes 33.
  std::vector<uint8_t> noData(good.begin(), good.begin() + 33);  // signature and header
  std::vector<uint8_t> badSignature = good;
  badSignature[1] = 'Q';
  std::vector<uint8_t> lineEnds = good;
  lineEnds[4] = '\n';  // the "\r\n" of the signature turned into "\n\n"
  const struct {
    const char* name;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"signature", badSignature},         {"signature line ends", lineEnds},
      {"colour type 1", withHeader(9, 1)}, {"colour type 9", withHeader(9, 9)},
      {"bit depth 0", withHeader(8, 0)},   {"bit depth 3", withHeader(8, 3)},
      {"bit depth 99", withHeader(8, 99)}, {"width 0", withHeader(3, 0)},
      {"no image data", noData},
  };
  {
    // The unchanged file must decode first; otherwise the refusals below could come from a bad
    // starting file.
    MemoryImageSource source(good.data(), good.size());
    ASSERT_NE(std::unique_ptr<Image>(DecodePNG(source)), nullptr);
  }
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryImageSource source(c.bytes.data(), c.bytes.size());
    EXPECT_EQ(std::unique_ptr<Image>(DecodePNG(source)), nullptr);
  }
}

}  // namespace
}  // namespace Quib::ImageLib
