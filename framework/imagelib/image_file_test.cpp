/*
 * Checks how LoadImageFile chooses a reader, finds alpha images, reads from a pak archive and
 * tells damaged pictures. The fixture writes small PNG and GIF files into a temporary folder, and
 * the tests recognise which file was loaded by its size or its colour. The loader's options are
 * globals, so the fixture puts them back after each test.
 */
#include "framework/imagelib/image_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "framework/imagelib/image_test_tools.h"
#include "framework/util/damaged_data_file.h"
#include "framework/util/pak_interface.h"
#include "framework/util/pak_writer.h"
#include "platform/testing/temp_folder.h"

namespace Quib::ImageLib {
namespace {

using namespace test;

// A 1 x 1 GIF of the colour 0x0A0B0C.
std::string OnePixelGif() {
  // The data bytes 0x44, 0x01 hold three codes of 3 bits, low bits first: 4 clears, 0 is the
  // colour, 5 ends.
  const uint8_t bytes[] = {'G', 'I',  'F',  '8',  '9', 'a', 1, 0,    1,    0, 0x80, 0,
                           0,   0x0A, 0x0B, 0x0C, 0,   0,   0, ',',  0,    0, 0,    0,
                           1,   0,    1,    0,    0,   2,   2, 0x44, 0x01, 0, ';'};
  return std::string(reinterpret_cast<const char*>(bytes), sizeof(bytes));
}

class ImageFileTest : public ::testing::Test {
 protected:
  // A test that changes these would otherwise pass its values on to the next one.
  void TearDown() override {
    AlphaComposeColor = 0xFFFFFF;
    AutoFindAlphaImage = true;
  }
  // A PNG of the size in one colour.
  void Png(const std::string& name, int width, int height, uint32_t color) {
    Image image;
    ASSERT_TRUE(image.Allocate(width, height));
    std::fill(image.bits, image.bits + width * height, color);
    // Names may contain folders, such as "sub/deep.png", which have to exist before the file is
    // written.
    std::filesystem::create_directories(std::filesystem::path(folder_ / name).parent_path());
    ASSERT_TRUE(WritePNGImage(folder_ / name, image));
  }
  void Gif(const std::string& name) {
    const std::string g = OnePixelGif();
    WriteBytes(folder_ / name, std::vector<uint8_t>(g.begin(), g.end()));
  }
  std::unique_ptr<Image> Load(const std::string& name, bool alpha = false) {
    return std::unique_ptr<Image>(LoadImageFile(folder_ / name, alpha));
  }
  platform::test_support::TempFolder folder_{"imagefile"};
};

TEST_F(ImageFileTest, ReadersFollowTheExtensionOrder) {
  Png("both.png", 1, 1, 0xFF00FF00u);
  Gif("both.gif");
  Gif("gifonly.gif");
  Png("pic.png", 2, 1, 0xFF112233u);
  Png("data.old/picture.png", 3, 1, 0xFF445566u);
  Png("pic.jpeg", 1, 1, 0xFF000000u);  // a PNG under another extension

  auto image = Load("both");
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->bits[0], 0xFF0A0B0Cu);  // the GIF is tried before the PNG
  EXPECT_NE(Load("gifonly"), nullptr);
  image = Load("both.png");
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->bits[0], 0xFF00FF00u);

  image = Load("pic.PNG");  // read as "pic.png"
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->width, 2);
  // Only "pic.png" exists. A given extension limits the search to its own reader, so the PNG is
  // not tried for a GIF name.
  EXPECT_EQ(Load("pic.GIF"), nullptr);
  EXPECT_EQ(Load("pic.jpeg"), nullptr);
  EXPECT_EQ(Load("pic.bmp"), nullptr);
  // The dot belongs to the folder, so the name counts as having no extension and each suffix is
  // tried.
  image = Load("data.old/picture");
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->width, 3);
  EXPECT_EQ(Load("missing"), nullptr);
}

TEST_F(ImageFileTest, AlphaImagesOfEqualSizeGiveTheAlpha) {
  Png("leading.png", 2, 2, 0xFF102030u);
  Png("_leading.png", 2, 2, 0xFF999977u);
  Png("trailing.png", 2, 2, 0xFF102030u);
  Png("trailing_.gif", 2, 2, 0xFF000000u);  // wrong kind under the name: skipped
  Png("trailing_.png", 2, 2, 0xFF000055u);
  Png("sized.png", 2, 2, 0xFF102030u);
  // One pixel wider than its picture, so its 0x11 must not show up as alpha.
  Png("_sized.png", 3, 2, 0xFF000011u);
  Png("only_.png", 1, 2, 0xFF0000C0u);
  Png("sub/deep.png", 1, 1, 0xFF102030u);
  Png("sub/_deep.png", 1, 1, 0xFF000042u);

  const struct {
    const char* name;
    bool lookForAlpha;
    uint32_t expected;
  } cases[] = {
      {"leading.png", true, 0x77102030u},  {"leading.png", false, 0xFF102030u},
      {"trailing.png", true, 0x55102030u}, {"trailing", true, 0x55102030u},
      {"sized.png", true, 0xFF102030u},    {"sub/deep.png", true, 0x42102030u},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto image = Load(c.name, c.lookForAlpha);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->bits[0], c.expected);
  }
  // With no "only.png" the picture is made from "only_.png" alone: its low byte 0xC0 becomes the
  // alpha over this colour, which gives 0xC0123456.
  AlphaComposeColor = 0x123456;
  const auto only = Load("only.png", true);
  ASSERT_NE(only, nullptr);
  EXPECT_EQ(only->height, 2);
  EXPECT_EQ(only->bits[1], 0xC0123456u);
  // The global switch wins over the caller's true, so the alpha image alone no longer makes a
  // picture.
  AutoFindAlphaImage = false;
  EXPECT_EQ(Load("leading.png", true)->bits[0], 0xFF102030u);
  EXPECT_EQ(Load("only.png", true), nullptr);
}

TEST_F(ImageFileTest, ImagesComeFromAPakArchive) {
  PakWriter writer;
  Png("pak/p.png", 4, 3, 0xFF0000FFu);
  const std::vector<uint8_t> png = ReadBytes(folder_ / "pak/p.png");
  ASSERT_TRUE(writer.AddFile("images/p.png", std::string(png.begin(), png.end())));
  ASSERT_TRUE(writer.AddFile("images/g.gif", OnePixelGif()));
  ASSERT_TRUE(writer.AddFile("images/_g.gif", OnePixelGif()));
  ASSERT_TRUE(writer.WriteTo(folder_ / "main.pak"));
  std::filesystem::create_directories(folder_ / "run");
  // The names below are relative, and this folder is empty, so the pictures can only come from the
  // archive.
  platform::test_support::ScopedCurrentFolder here(folder_ / "run");
  PakInterface pak;
  ASSERT_TRUE(pak.MountPak(folder_ / "main.pak"));
  // The archive holds the name with a forward slash and an extension; the backslash form without
  // one must find it too.
  auto image = std::unique_ptr<Image>(LoadImageFile("images\\p", true));
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->width, 4);
  image.reset(LoadImageFile("images/g.gif", true));
  ASSERT_NE(image, nullptr);
  // The alpha image is the same GIF, so its low byte 0x0C becomes the alpha of the colour
  // 0x0A0B0C.
  EXPECT_EQ(image->bits[0], 0x0C0A0B0Cu);
}

// A picture that is there but that no reader takes is told as damaged data,
// by the name asked for with its extension; a missing one, and one that a
// later reader takes, are not.
TEST_F(ImageFileTest, APictureThatDoesNotDecodeIsToldAsDamaged) {
  (void)TakeDamagedDataFile();
  Png("whole.png", 4, 3, 0xFF0000FFu);
  const std::vector<uint8_t> png = ReadBytes(folder_ / "whole.png");
  WriteBytes(folder_ / "cut.png", std::vector<uint8_t>(png.begin(), png.begin() + png.size() / 2));
  WriteBytes(folder_ / "either.gif", png);  // a PNG under the GIF's name, before the PNG
  Png("either.png", 1, 1, 0xFF000000u);
  std::vector<uint8_t> flipped = png;
  // Four inverted bytes in the middle leave the start of the PNG intact, so the file is found and
  // opened but does not decode.
  for (size_t i = 0; i < 4; ++i) flipped[flipped.size() / 2 + i] ^= 0xFF;
  PakWriter writer;
  ASSERT_TRUE(writer.AddFile("images/flipped.png", std::string(flipped.begin(), flipped.end())));
  ASSERT_TRUE(writer.WriteTo(folder_ / "main.pak"));
  std::filesystem::create_directories(folder_ / "run");
  platform::test_support::ScopedCurrentFolder here(folder_ / "run");
  PakInterface pak;
  ASSERT_TRUE(pak.MountPak(folder_ / "main.pak"));

  // Asked for without an extension, so the name told must be the one built with the suffix.
  EXPECT_EQ(Load("cut"), nullptr);
  EXPECT_EQ(TakeDamagedDataFile(), folder_ / "cut.png");
  // The name is asked for with a backslash and told with a forward slash.
  EXPECT_EQ(std::unique_ptr<Image>(LoadImageFile("images\\flipped.png", true)), nullptr);
  EXPECT_EQ(TakeDamagedDataFile(), "images/flipped.png");
  EXPECT_EQ(Load("missing"), nullptr);
  // The GIF reader fails on this name first, but the PNG behind it loads, so nothing is told.
  EXPECT_NE(Load("either"), nullptr);
  EXPECT_EQ(TakeDamagedDataFile(), "");
}

}  // namespace
}  // namespace Quib::ImageLib
