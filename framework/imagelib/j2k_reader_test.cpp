/*
 * Checks the JPEG 2000 reader against pictures encoded by outside tools, and its behaviour when
 * the codec is absent, too old or incomplete. The fixture returns the process-wide codec state to
 * a loaded, working library before and after each test, so the tests do not depend on their order.
 * Make encodes a source picture, and Reference decodes the same file with the outside decoder for
 * comparison. Tests that need a tool are skipped when it is not installed.
 */
#include "framework/imagelib/j2k_reader.h"

#include <gtest/gtest.h>

#include <memory>

#include "framework/imagelib/image_file.h"
#include "framework/imagelib/image_test_tools.h"
#include "platform/testing/temp_folder.h"

namespace Quib::ImageLib {
namespace {

using namespace test;

class J2KReader : public ::testing::Test {
 protected:
  void SetUp() override { Reset(); }
  void TearDown() override {
    Reset();
    // The flag is global and one test clears it, so it is put back for the tests that follow.
    IgnoreJ2KAlpha = true;
  }
  static void Reset() {
    // The free has to come first: LoadJ2KCodec keeps a module that is already loaded, and the new
    // settings would then meet entry points bound earlier.
    FreeJ2KCodec();
    platform::SetJ2KCodecPresent(true);
    platform::SetJ2KCodecVersion(0x250000);
    platform::SetJ2KCodecMissingEntryPoint(nullptr);
    ASSERT_NE(LoadJ2KCodec(), nullptr);
  }
  // A lossless ".j2k" and ".jp2" of the picture, made by the outside encoder.
  std::string Make(const std::string& name, const std::string& source,
                   const std::string& options = "") {
    const std::string path = folder_ / name;
    // EXPECT is used because ASSERT needs a function that returns void, and this one returns the
    // path.
    EXPECT_TRUE(RunTool(std::string(OPJ_COMPRESS_TOOL) + " " + options + " -i " + Quote(source) +
                        " -o " + Quote(path)));
    return path;
  }
  Pixels Reference(const std::string& file, const char* suffix) {
    // The suffix tells the decoder which format to write, .ppm for colour or .pgm for grey.
    const std::string out = folder_ / (std::string("reference") + suffix);
    EXPECT_TRUE(
        RunTool(std::string(OPJ_DECOMPRESS_TOOL) + " -i " + Quote(file) + " -o " + Quote(out)));
    Pixels p;
    EXPECT_TRUE(ReadNetpbm(out, p));
    return p;
  }
  platform::test_support::TempFolder folder_{"j2k"};
};

TEST_F(J2KReader, FilesOfTheOutsideEncoderDecodeToTheirPixels) {
  if (!HaveTool(OPJ_COMPRESS_TOOL) || !HaveTool(OPJ_DECOMPRESS_TOOL))
    GTEST_SKIP() << "no JPEG 2000 tools installed";
  const Pixels colour = Pattern(75, 69, false);
  const Pixels grey = Pattern(75, 69, false, 3);
  WritePnm(folder_ / "colour.ppm", colour);
  WritePnm(folder_ / "grey.pgm", grey, true);
  Pixels greyExpected = grey;
  // Only the green byte was written to the grey file, so the expected pixel repeats it: a green of
  // 0x40 becomes 0xFF404040.
  for (uint32_t& v : greyExpected.bits) v = 0xFF000000u | ((v >> 8) & 0xFF) * 0x010101u;
  const struct {
    const char* name;
    const char* file;
    const char* source;
    const char* options;
    // Null marks a lossy case, which can be compared with the outside decoder but not with the
    // source pixels.
    const Pixels* lossless;
    const char* referenceSuffix;
  } cases[] = {
      {"j2k", "a.j2k", "colour.ppm", "", &colour, ".ppm"},
      {"jp2", "a.jp2", "colour.ppm", "", &colour, ".ppm"},
      {"grey jp2", "g.jp2", "grey.pgm", "", &greyExpected, ".pgm"},
      {"lossy j2k", "l.j2k", "colour.ppm", "-r 30", nullptr, ".ppm"},
      {"tiled", "t.jp2", "colour.ppm", "-t 32,32 -n 3", &colour, ".ppm"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = Make(c.file, folder_ / c.source, c.options);
    std::unique_ptr<Image> image(LoadJ2KImage(file));
    // Agreement with the outside decoder is required in every case; lossless files must also give
    // back the picture they were made from.
    ExpectSamePixels(image.get(), Reference(file, c.referenceSuffix));
    if (c.lossless != nullptr) ExpectSamePixels(image.get(), *c.lossless);
  }
}

TEST_F(J2KReader, AlphaIsKeptOnlyWhenNotIgnored) {
  if (!HaveTool(OPJ_COMPRESS_TOOL)) GTEST_SKIP() << "no JPEG 2000 tools installed";
  const Pixels pixels = Pattern(20, 12, true);
  WritePam(folder_ / "alpha.pam", pixels);
  const std::string file = Make("alpha.jp2", folder_ / "alpha.pam", "-n 2");
  // This load relies on IgnoreJ2KAlpha being true; the second one, after the flag is cleared, must
  // return the stored alpha.
  std::unique_ptr<Image> opaque(LoadJ2KImage(file));
  Pixels opaquePixels = pixels;
  for (uint32_t& v : opaquePixels.bits) v |= 0xFF000000u;
  ExpectSamePixels(opaque.get(), opaquePixels);
  IgnoreJ2KAlpha = false;
  std::unique_ptr<Image> withAlpha(LoadJ2KImage(file));
  ExpectSamePixels(withAlpha.get(), pixels);
}

TEST_F(J2KReader, WithoutAUsableCodecNothingLoads) {
  if (!HaveTool(OPJ_COMPRESS_TOOL)) GTEST_SKIP() << "no JPEG 2000 tools installed";
  WritePnm(folder_ / "c.ppm", Pattern(8, 8, false));
  const std::string file = Make("c.j2k", folder_ / "c.ppm", "-n 2");
  // Shows that the file itself decodes, so the nulls below come from the state of the codec.
  ASSERT_NE(std::unique_ptr<Image>(LoadJ2KImage(file)), nullptr);

  FreeJ2KCodec();
  EXPECT_FALSE(FreeJ2KCodec());
  platform::SetJ2KCodecPresent(false);
  EXPECT_EQ(LoadJ2KCodec(), nullptr);
  EXPECT_EQ(std::unique_ptr<Image>(LoadJ2KImage(file)), nullptr);
  // The general loader, given the name without an extension, must find nothing either.
  EXPECT_EQ(std::unique_ptr<Image>(LoadImageFile(folder_ / "c", false)), nullptr);

  // An old codec, or one lacking an entry point, is dropped for the rest of
  // the run: a later fix of the library does not bring it back.
  for (int variant = 0; variant < 2; ++variant) {
    SCOPED_TRACE(variant);
    Reset();
    // One below 0x120000, the lowest version the reader accepts.
    if (variant == 0) platform::SetJ2KCodecVersion(0x11FFFF);
    if (variant == 1) platform::SetJ2KCodecMissingEntryPoint("_J2K_Decode@20");
    EXPECT_EQ(std::unique_ptr<Image>(LoadJ2KImage(file)), nullptr);
    platform::SetJ2KCodecVersion(0x250000);
    platform::SetJ2KCodecMissingEntryPoint(nullptr);
    // The library is whole again here, but the failed binding freed the module, and nothing has
    // called LoadJ2KCodec since.
    EXPECT_EQ(std::unique_ptr<Image>(LoadJ2KImage(file)), nullptr);
  }
}

TEST_F(J2KReader, DamagedStreamsAreRefused) {
  if (!HaveTool(OPJ_COMPRESS_TOOL)) GTEST_SKIP() << "no JPEG 2000 tools installed";
  WritePnm(folder_ / "c.ppm", Pattern(30, 30, false));
  const std::vector<uint8_t> whole = ReadBytes(Make("c.jp2", folder_ / "c.ppm", "-n 3"));
  // The cases below copy the first 12 and the first 60 bytes, so the file must be longer than
  // that.
  ASSERT_GT(whole.size(), 60u);
  const struct {
    const char* name;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"empty", {}},
      {"not a codestream", {'G', 'I', 'F', '8', '9', 'a'}},
      {"signature only", std::vector<uint8_t>(whole.begin(), whole.begin() + 12)},
      {"header cut", std::vector<uint8_t>(whole.begin(), whole.begin() + 60)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WriteBytes(folder_ / "bad.jp2", c.bytes);
    EXPECT_EQ(std::unique_ptr<Image>(LoadJ2KImage(folder_ / "bad.jp2")), nullptr);
  }
  // A file that does not exist is refused before the codec is asked to open anything.
  EXPECT_EQ(std::unique_ptr<Image>(LoadJ2KImage(folder_ / "none.jp2")), nullptr);
}

}  // namespace
}  // namespace Quib::ImageLib
