/*
 * Tests the JPEG reader against the pixels that the library's own command-line decoder gives, and
 * the writer by reading its files back. Where the tools are installed, files of many kinds are
 * made, some of them cut short, and compared exactly. The remaining cases cover CMYK files,
 * dropped alpha and damaged data. Tests that cannot work without a tool are skipped, while those
 * relying on WriteJPEGImage run everywhere.
 */
#include "framework/imagelib/jpeg_codec.h"

#include <gtest/gtest.h>

#include <memory>

#include "framework/imagelib/image_test_tools.h"
#include "platform/testing/temp_folder.h"

namespace Quib::ImageLib {
namespace {

using namespace test;

bool HaveJpegTools() { return HaveTool(CJPEG_TOOL) && HaveTool(DJPEG_TOOL); }

// The pixels the library's own command-line decoder gives; it may warn.
Pixels Djpeg(const platform::test_support::TempFolder& folder, const std::string& jpeg) {
  const std::string out = folder / "djpeg.pnm";
  // The exit code is left unchecked because djpeg exits with a non-zero code after a mere warning,
  // as for a truncated file. Whether its output can be read decides instead.
  RunTool(std::string(DJPEG_TOOL) + " -pnm -outfile " + Quote(out) + " " + Quote(jpeg));
  Pixels p;
  EXPECT_TRUE(ReadNetpbm(out, p));
  return p;
}

TEST(JpegCodec, FilesOfTheLibrarysToolsDecodeLikeItsDecoder) {
  if (!HaveJpegTools()) GTEST_SKIP() << "no JPEG tools installed";
  platform::test_support::TempFolder folder("jpeg");
  const std::string colour = folder / "colour.ppm";
  const std::string grey = folder / "grey.pgm";
  WritePnm(colour, Pattern(77, 45, false));
  WritePnm(grey, Pattern(77, 45, false, 5), true);
  const struct {
    const char* name;
    std::string arguments;
    bool truncate;
  } cases[] = {
      {"colour", "-quality 85 " + Quote(colour), false},
      {"grey", "-quality 70 " + Quote(grey), false},
      {"grey from colour", "-grayscale " + Quote(colour), false},
      {"progressive", "-progressive -quality 90 " + Quote(colour), false},
      {"no subsampling", "-sample 1x1 " + Quote(colour), false},
      {"restart markers", "-restart 1 " + Quote(colour), false},
      {"optimised", "-optimize -quality 40 " + Quote(colour), false},
      {"truncated", "-quality 95 " + Quote(colour), true},
      {"truncated progressive", "-progressive " + Quote(colour), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string jpeg = folder / "made.jpg";
    ASSERT_TRUE(RunTool(std::string(CJPEG_TOOL) + " -outfile " + Quote(jpeg) + " " + c.arguments));
    if (c.truncate) {
      std::vector<uint8_t> bytes = ReadBytes(jpeg);
      // Keeps the first two thirds, so 3000 bytes become 2000. The reader must then fill up the
      // picture just as the outside decoder does.
      bytes.resize(bytes.size() * 2 / 3);
      WriteBytes(jpeg, bytes);
    }
    std::unique_ptr<Image> image(LoadJPEGImage(jpeg));
    // No tolerance is allowed here, although JPEG is lossy: both sides decode the same file.
    ExpectSamePixels(image.get(), Djpeg(folder, jpeg));
  }
}

TEST(JpegCodec, FourComponentFilesGiveNothing) {
  if (!HaveTool(CONVERT_TOOL)) GTEST_SKIP() << "no image converter installed";
  platform::test_support::TempFolder folder("jpeg");
  WritePnm(folder / "colour.ppm", Pattern(16, 16, false));
  const std::string cmyk = folder / "cmyk.jpg";
  ASSERT_TRUE(RunTool(std::string(CONVERT_TOOL) + " " + Quote(folder / "colour.ppm") +
                      " -colorspace CMYK " + Quote(cmyk)));
  // The decoder's output for this file would be CMYK, which ReadJpeg turns down before it
  // allocates the image.
  EXPECT_EQ(std::unique_ptr<Image>(LoadJPEGImage(cmyk)), nullptr);
}

TEST(JpegCodec, WrittenFilesDropTheAlphaAndReadBack) {
  platform::test_support::TempFolder folder("jpeg");
  // Smooth ramps, distinct per channel, with alpha that must vanish.
  Pixels pixels{50, 30, {}};
  // No channel leaves its byte: at the far corner red is 245, green 232 and blue 102. Alpha runs
  // from 0 to 245, so no source pixel is opaque.
  for (uint32_t y = 0; y < 30; ++y)
    for (uint32_t x = 0; x < 50; ++x)
      pixels.bits.push_back((x * 5) << 24 | (x * 5) << 16 | (y * 8) << 8 | (200 - x * 2));
  Image image;
  ASSERT_TRUE(image.Allocate(50, 30));
  std::copy(pixels.bits.begin(), pixels.bits.end(), image.bits);
  const std::string path = folder / "written.jpg";
  ASSERT_TRUE(WriteJPEGImage(path, image, 90));
  std::unique_ptr<Image> back(LoadJPEGImage(path));
  ASSERT_NE(back, nullptr);
  ASSERT_EQ(back->width, 50);
  ASSERT_EQ(back->height, 30);
  int far = 0;
  for (size_t i = 0; i < pixels.bits.size(); ++i) {
    // Every pixel must come back opaque, even in the first column, where the source alpha is 0.
    EXPECT_EQ(back->bits[i] >> 24, 0xFFu);
    for (int shift : {0, 8, 16}) {
      const int d = static_cast<int>((back->bits[i] >> shift) & 0xFF) -
                    static_cast<int>((pixels.bits[i] >> shift) & 0xFF);
      // Lossy coding shifts values a little, so a difference of up to 8 in either direction
      // passes. Larger ones are counted and reported once after the loop.
      if (d > 8 || d < -8) ++far;
    }
  }
  EXPECT_EQ(far, 0);
  if (HaveJpegTools()) ExpectSamePixels(back.get(), Djpeg(folder, path));
  // The folder named here does not exist, so the file cannot be opened.
  EXPECT_FALSE(WriteJPEGImage(folder / "missing/x.jpg", image, 90));
}

TEST(JpegCodec, DamagedFilesAreRefused) {
  platform::test_support::TempFolder folder("jpeg");
  Image image;
  ASSERT_TRUE(image.Allocate(8, 8));
  ASSERT_TRUE(WriteJPEGImage(folder / "small.jpg", image, 50));
  // A valid file, from which the last case takes only the first 30 bytes.
  const std::vector<uint8_t> whole = ReadBytes(folder / "small.jpg");
  const struct {
    const char* name;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"empty", {}},
      {"not a jpeg", {'G', 'I', 'F', '8', '9', 'a', 0, 0}},
      {"start marker only", {0xFF, 0xD8}},
      {"header cut", std::vector<uint8_t>(whole.begin(), whole.begin() + 30)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The source only points at the bytes, so they must outlive it. The empty case fails on its
    // first read, while the lone start marker is followed by an inserted end marker and fails for
    // want of an image.
    MemoryImageSource source(c.bytes.data(), c.bytes.size());
    EXPECT_EQ(std::unique_ptr<Image>(DecodeJPEG(source)), nullptr);
  }
  // A missing file gives null before any decoding starts.
  EXPECT_EQ(std::unique_ptr<Image>(LoadJPEGImage(folder / "none.jpg")), nullptr);
}

}  // namespace
}  // namespace Quib::ImageLib
