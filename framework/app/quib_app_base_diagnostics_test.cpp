/*
 * Checks the screenshot, the image dump, its thumbnails and the video statistics on a headless
 * platform. The fixture gives each of its tests a temporary data folder and registry file and
 * resets the shared display and 3-D systems around it. The tests build images whose pixels and
 * sizes are known, call the application or the dump functions directly, then read back the written
 * files or the captured message box. Expected byte counts are worked out by hand from the image
 * sizes, so a change in how memory is counted or laid out in the text shows up here.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "framework/app/app_test_support.h"
#include "framework/app/d3d_tester.h"
#include "framework/app/image_dump.h"
#include "framework/app/quib_app_base.h"
#include "framework/d3d/texture_data.h"
#include "framework/ddimage/dd_image.h"
#include "framework/ddimage/dd_interface.h"
#include "framework/graphics/memory_image.h"
#include "framework/imagelib/image.h"
#include "framework/imagelib/jpeg_codec.h"
#include "framework/imagelib/png_codec.h"
#include "framework/util/system_folders.h"
#include "platform/d3d/direct3d.h"
#include "platform/ddraw.h"
#include "platform/registry_store.h"

namespace Quib {
namespace {

using platform::headless::ScopedHeadlessWindows;

// Reads in binary mode so that the bytes arrive unchanged. A file that cannot be opened gives an
// empty string, which fails the caller's first comparison.
std::string ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Leaves an empty file, cutting an existing one to nothing. A failed ASSERT_NE returns from this
// helper only; the calling test goes on.
void Touch(const std::string& path) {
  FILE* f = std::fopen(path.c_str(), "w");
  ASSERT_NE(f, nullptr);
  std::fclose(f);
}

// Gives opaque pixels that vary from one to the next, so that shifted or swapped pixels would be
// noticed. Pixel 0 is 0xFF000000; pixel 1 is 0x9E3779B1 shifted right by 8, with the alpha set:
// 0xFF9E3779.
std::vector<uint32_t> Pixels(int width, int height) {
  std::vector<uint32_t> out(static_cast<size_t>(width) * height);
  for (size_t i = 0; i < out.size(); ++i)
    out[i] = 0xFF000000u | static_cast<uint32_t>(i * 2654435761u >> 8);
  return out;
}

// An application whose message boxes are kept instead of shown.
class StatsApp : public QuibAppBase {
 public:
  int MessageBoxA(const std::string& text, const std::string& caption, unsigned type) override {
    shownText = text;
    shownCaption = caption;
    shownType = type;
    return 1;
  }
  std::string shownText, shownCaption;
  // Starts at a value the statistics never pass, so that a 0 seen later must have come from a
  // call.
  unsigned shownType = 99;
};

// The shared systems are reset both before and after a test, so that nothing is inherited from an
// earlier test or left to a later one.
class DiagnosticsTest : public testing::Test {
 protected:
  DiagnosticsTest()
      : runtime_("runtime"),
        variable_("XDG_RUNTIME_DIR", runtime_.Path()),
        userData_("XDG_DATA_HOME", runtime_.Path()) {
    platform::SetUserRegistryFile(data_ / "registry.dat");
    platform::DisplaySystem::Get().Reset();
    platform::d3d::D3DSystem::Get().Reset();
    SetDataFolder(data_.Path());
  }
  ~DiagnosticsTest() override {
    // This body runs before the members are destroyed, so the data folder and registry file are
    // let go while the temporary folder still exists.
    SetDataFolder("");
    platform::d3d::D3DSystem::Get().Reset();
    platform::DisplaySystem::Get().Reset();
    platform::SetUserRegistryFile("");
  }
  ScopedHeadlessWindows windows_;
  // Must stay above the two environment members, whose initialisers take its path. Members are
  // also destroyed in reverse, so the variables go before the folder they name.
  platform::test_support::TempFolder runtime_;
  platform::test_support::ScopedEnv variable_;
  platform::test_support::ScopedEnv userData_;
  platform::test_support::TempFolder data_{"diagnostics"};
};

TEST_F(DiagnosticsTest, TheScreenshotIsTheNextNumberAndHoldsTheDrawnFrame) {
  QuibAppBase app;
  app.productName = "ShotTest";
  app.commandLine = "game";
  app.StartUp();
  ASSERT_NE(app.ddInterface, nullptr);
  SetDataFolder(data_.Path());  // start-up chose the user's folder
  const std::string folder = data_ / "_screenshots";
  std::filesystem::create_directories(folder);
  // Only the first two names count. "shot9.png" has the wrong start, "image12x.png" breaks off
  // before ".png" and "image.png" has no number, so the highest is 7 and the shot becomes
  // image8.png.
  for (const char* name : {"image1.png", "image7.png", "shot9.png", "image12x.png", "image.png"})
    Touch(folder + "/" + name);

  DDImage* screen = app.ddInterface->GetScreenImage();
  screen->FillRect(Rect(0, 0, 640, 480), Color(0, 0, 255), 0);
  screen->FillRect(Rect(10, 20, 30, 40), Color(255, 128, 0), 0);
  // The screenshot is read from the draw surface, so the frame is redrawn after the painting and
  // before the shot.
  app.Redraw(nullptr);
  app.TakeScreenshot();

  std::unique_ptr<ImageLib::Image> shot(ImageLib::LoadPNGImage(folder + "/image8.png"));
  ASSERT_NE(shot, nullptr);
  ASSERT_EQ(shot->width, 640);
  ASSERT_EQ(shot->height, 480);
  // Every pixel equals the draw surface's.
  platform::DirectDrawSurface* surface = app.ddInterface->drawSurface;
  ASSERT_NE(surface, nullptr);
  // Mismatches are counted rather than reported singly, as there are 307,200 pixels to compare.
  int differing = 0;
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 640; ++x) {
      uint32_t raw;
      std::memcpy(&raw, surface->Row(y) + 4 * x, 4);
      // The surface's top byte is masked out and full alpha put in its place, because the saved
      // picture is expected to be opaque whatever that byte holds.
      if (shot->bits[y * 640 + x] != (0xFF000000u | (raw & 0xFFFFFF))) ++differing;
    }
  EXPECT_EQ(differing, 0);
  // Column 15 of row 25 lies inside the small rectangle, which starts at (10, 20) and is 30 by 40;
  // column 300 of row 300 shows the blue background.
  EXPECT_EQ(shot->bits[25 * 640 + 15], 0xFFFF8000u);
  EXPECT_EQ(shot->bits[300 * 640 + 300], 0xFF0000FFu);

  // The first shot is now the highest number in the folder, so the second takes 9.
  app.TakeScreenshot();
  EXPECT_TRUE(std::filesystem::exists(folder + "/image9.png"));
  app.Shutdown();
}

TEST(ImageDumpTest, ThumbnailsSampleTheCentresOfTheirCells) {
  std::vector<uint32_t> source(640 * 480);
  // Each pixel holds its own position, the row in the upper 16 bits and the column in the lower,
  // so a thumbnail pixel tells where it was sampled.
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 640; ++x) source[y * 640 + x] = static_cast<uint32_t>(y << 16 | x);
  const std::vector<uint32_t> thumb = MakeThumbnail(source.data(), 640, 480);
  ASSERT_EQ(thumb.size(), 64u * 64u);
  // A cell covers 10 by 7.5 source pixels. The column centres are 5, 15 and 25; the row centres
  // 3.75, 11.25 and 18.75 are cut to 3, 11 and 18.
  const int columns[] = {5, 15, 25};
  const int rows[] = {3, 11, 18};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(thumb[i] & 0xFFFF, static_cast<uint32_t>(columns[i]));
    EXPECT_EQ(thumb[i * 64] >> 16, static_cast<uint32_t>(rows[i]));
  }
  // The last cell checks the far edge: 63.5 x 10 is 635, and 63.5 x 7.5 is 476.25, cut to 476.
  EXPECT_EQ(thumb[63 * 64 + 63], static_cast<uint32_t>(476 << 16 | 635));
  // An image without pixels gives a black thumbnail.
  EXPECT_EQ(MakeThumbnail(nullptr, 10, 10), std::vector<uint32_t>(64 * 64, 0));
}

TEST_F(DiagnosticsTest, TheImageDumpListsEveryImageLargestFirstWithTotals) {
  QuibAppBase app;
  // 100 x 50 holding only its bits.
  MemoryImage plain(&app);
  std::vector<uint32_t> pixels = Pixels(100, 50);
  plain.SetBits(pixels.data(), 100, 50);
  // Set by hand after SetBits(), so that the flag cells of the expected row do not depend on what
  // that call leaves.
  plain.hasTransparency = plain.hasTranslucency = false;
  plain.filePath = "images/plain.png";
  // 20 x 10 palettised with its native alpha table and run tables, no bits.
  MemoryImage palettised(&app);
  palettised.width = 20;
  palettised.height = 10;
  // The tables are sized for the expected figures: 256 colours of 4 bytes and 200 indices make
  // 1,224 bytes, displayBits adds 1,024 and the two run tables 200 each, 2,648 in all.
  palettised.colorTable = new uint32_t[256]();
  palettised.colorIndices = new uint8_t[200]();
  palettised.colorTable[0] = 0x80FF0000;
  palettised.displayBits = new uint32_t[256]();
  palettised.alphaRunTable = new uint8_t[200]();
  palettised.additiveRunTable = new uint8_t[200]();
  palettised.SetForcedAlphaFlags(false, true);
  palettised.SetDrawFromBits(true);
  // Two of equal use: they keep the image set's order.
  MemoryImage small1(&app), small2(&app);
  std::vector<uint32_t> tiny = Pixels(4, 4);
  small1.SetBits(tiny.data(), 4, 4);
  small2.SetBits(tiny.data(), 4, 4);
  small1.filePath = "one";
  small2.filePath = "two";
  small1.hasTransparency = small1.hasTranslucency = false;
  small2.hasTransparency = true;
  small2.hasTranslucency = false;

  std::vector<MemoryImage*> images = {&plain, &palettised, &small1, &small2};
  std::vector<MemoryImage*> smalls = {&small1, &small2};
  // Where the two locals lie in memory is not known beforehand, so the expected order of their
  // rows is found at run time.
  std::sort(smalls.begin(), smalls.end());
  const std::string folder = data_ / "_dump";
  std::filesystem::create_directories(folder);
  // The image set's order is the order of the pointers.
  std::vector<MemoryImage*> setOrder = images;
  std::sort(setOrder.begin(), setOrder.end());
  WriteImageDump(folder, setOrder, 0);

  const std::string none = "<TD>&nbsp;</TD>\n";
  // The two small rows differ only in file number, transparency cell and path. The number comes
  // from the place in the sorted order, the rest from the image, so either one may come first.
  // Each uses 4 x 4 x 4 = 64 bytes.
  auto smallRow = [&](int k, MemoryImage* image) {
    return "<TR>\n<TD><A HREF=img000" + std::to_string(k) + ".png><IMG SRC=thumb000" +
           std::to_string(k) + ".jpg WIDTH=64 HEIGHT=64></A></TD>\n" +
           "<TD ALIGN=RIGHT>4 x 4<BR>64 bytes</TD>\n<TD>mBits<BR>64</TD>\n" + none + none + none +
           none + none + none + (image->hasTransparency ? "<TD>HasTrans</TD>\n" : none) + none +
           none + none + "<TD>" + image->filePath + "</TD>\n</TR>\n";
  };
  const std::string rows =
      "<TR>\n<TD><A HREF=img0000.png><IMG SRC=thumb0000.jpg WIDTH=64 HEIGHT=64></A></TD>\n"
      "<TD ALIGN=RIGHT>100 x 50<BR>20,000 bytes</TD>\n<TD>mBits<BR>20,000</TD>\n" +
      none + none + none + none + none + none + none + none + none + none +
      "<TD>images/plain.png</TD>\n</TR>\n"
      "<TR>\n<TD><A HREF=img0001.png><IMG SRC=thumb0001.jpg WIDTH=64 HEIGHT=64></A></TD>\n"
      "<TD ALIGN=RIGHT>20 x 10<BR>2,648 bytes</TD>\n" +
      none + "<TD>Palletized<BR>1,224</TD>\n" + none + none +
      "<TD>Volatile</TD>\n<TD>Forced</TD>\n<TD>HasAlpha</TD>\n" + none +
      "<TD>NativeAlpha<BR>1,024</TD>\n<TD>RLAlpha<BR>200</TD>\n<TD>RLAdditive<BR>200</TD>\n" +
      none + "</TR>\n" + smallRow(2, smalls[0]) + smallRow(3, smalls[1]);
  // The grand total is 20,000 + 2,648 + 64 + 64 = 22,776 bytes. The mBits column leaves out the
  // palettised image, which has no bits: 20,000 + 64 + 64 = 20,128.
  const std::string totals =
      "<TR>\n<TD>Totals</TD>\n<TD>22,776</TD>\n<TD>20,128</TD>\n<TD>1,224</TD>\n<TD>0</TD>\n"
      "<TD>0</TD>\n" +
      none + none + none + none + "<TD>1,024</TD>\n<TD>200</TD>\n<TD>200</TD>\n" + none + "</TR>\n";
  const std::string html = ReadWholeFile(folder + "/imagelist.html");
  const std::string head = "<HTML><BODY BGCOLOR=EEEEFF><CENTER><FONT SIZE=+2><B>";
  ASSERT_EQ(html.substr(0, head.size()), head);
  // The time text ends with its own newline, which marks where it stops. Its wording depends on
  // the local time zone, so only the length of 24 is checked.
  const size_t timeEnd = html.find('\n');
  ASSERT_NE(timeEnd, std::string::npos);
  EXPECT_EQ(timeEnd - head.size(), 24u);  // "Thu Jan  1 00:00:00 1970" in local time
  EXPECT_EQ(html.substr(timeEnd + 1),
            "</B></FONT><BR>\nTotal Image Allocation: 22,776 bytes<BR>"
            "<TABLE BORDER=1 CELLSPACING=0 CELLPADDING=4>" +
                rows + totals + "</TABLE></CENTER></BODY></HTML>\n");

  // The copies hold the pixels unchanged; the thumbnails are 64 x 64 JPEGs.
  std::unique_ptr<ImageLib::Image> copy(ImageLib::LoadPNGImage(folder + "/img0000.png"));
  ASSERT_NE(copy, nullptr);
  ASSERT_EQ(copy->width, 100);
  EXPECT_TRUE(std::equal(pixels.begin(), pixels.end(), copy->bits));
  // The last of the four comes from a 4 x 4 image, so a source smaller than the thumbnail must be
  // enlarged to full size.
  std::unique_ptr<ImageLib::Image> thumb(ImageLib::LoadJPEGImage(folder + "/thumb0003.jpg"));
  ASSERT_NE(thumb, nullptr);
  EXPECT_EQ(thumb->width, 64);
  EXPECT_EQ(thumb->height, 64);
}

// The dump folder, a real one or a link to a folder elsewhere: the dump
// takes a real folder of its own, and nothing the link led to is deleted.
// The game's clock does not move while it is taken.
TEST_F(DiagnosticsTest, DumpImagesReplacesTheDumpFolderAndNothingALinkLeadsTo) {
  namespace fs = std::filesystem;
  test::ScopedVirtualClock clock(1000);
  const std::string folder = data_ / "_dump";
  const std::string elsewhere = data_ / "elsewhere";
  for (const bool link : {false, true}) {
    SCOPED_TRACE(link ? "a link to a folder" : "a folder");
    // The second round finds the folder that the first dump made, and it has to go before a link
    // can take its name.
    fs::remove_all(folder);
    fs::create_directories(elsewhere);
    if (link) {
      Touch(elsewhere + "/keep.png");
      fs::create_directory_symlink(elsewhere, folder);
    } else {
      fs::create_directories(folder);
      Touch(folder + "/stale.png");
    }
    QuibAppBase app;
    MemoryImage image(&app);
    std::vector<uint32_t> pixels = Pixels(3, 2);
    image.SetBits(pixels.data(), 3, 2);
    const uint64_t before = platform::TickCountMs();
    app.DumpImages();
    EXPECT_EQ(platform::TickCountMs(), before);
    EXPECT_FALSE(fs::exists(folder + "/stale.png"));
    // symlink_status() does not follow links, so this holds only if the link itself was replaced
    // by a real folder.
    EXPECT_TRUE(fs::is_directory(fs::symlink_status(folder)));
    EXPECT_TRUE(fs::exists(folder + "/imagelist.html"));
    EXPECT_TRUE(fs::exists(folder + "/img0000.png"));
    EXPECT_TRUE(fs::exists(folder + "/thumb0000.jpg"));
    // The file is made only in the link round, so it must be absent in the first round and still
    // there after the second.
    EXPECT_EQ(fs::exists(elsewhere + "/keep.png"), link);
    EXPECT_FALSE(fs::exists(elsewhere + "/imagelist.html"));
  }
}

TEST_F(DiagnosticsTest, VideoStatisticsText) {
  platform::DisplayMachine machine;
  machine.videoMemory = 8u << 20;
  platform::DisplaySystem::Get().Reset(machine);
  StatsApp app;
  // This first call runs without a display or a tester, so it also covers the null cases. Its text
  // gives the number of images to start from.
  app.ShowVideoStats();
  EXPECT_EQ(app.shownCaption, "Video Stats");
  EXPECT_EQ(app.shownType, 0u);
  const size_t baseImages = [&] {
    // Images the application holds of its own before the test adds any.
    const std::string& t = app.shownText;
    // 12 is the length of the label "Num Images: "; std::stoi() then stops at the line end after
    // the number.
    const size_t at = t.find("Num Images: ") + 12;
    return static_cast<size_t>(std::stoi(t.substr(at)));
  }();

  DDInterface display(&app, &app);
  ASSERT_EQ(platform::DirectDrawCreateEx(&display.directDraw7), platform::dderr::kOk);
  platform::SurfaceDesc desc;
  desc.flags = platform::kDescCaps | platform::kDescWidth | platform::kDescHeight;
  desc.caps = platform::kCapsVideoMemory;
  // 1024 x 256 pixels of 4 bytes take 1,024 KB of the machine's 8,192, which is the used part
  // expected below.
  desc.width = 1024;
  desc.height = 256;
  platform::DirectDrawSurface* surface = nullptr;
  ASSERT_EQ(display.directDraw7->CreateSurface(&desc, &surface), platform::dderr::kOk);
  display.is3DMode = true;
  app.ddInterface = &display;
  app.d3dTester = std::make_unique<D3DTester>(&app);
  // A warning with no failure reason gives the middle verdict, "Supported".
  app.d3dTester->warning = "Low video memory.";

  MemoryImage textured(&app), other(&app);
  TextureData textures;
  textures.format = kTexFormatA8R8G8B8;
  // The pieces take 64 x 64 x 4 = 16,384 and 32 x 32 x 4 = 4,096 bytes, together 20 KB. The
  // palettised piece below uses one byte a pixel, 128 x 64 = 8 KB, which makes the 28 KB total.
  textures.pieces = {{platform::d3d::Texture::Make(64, 64, platform::d3d::kTexA8R8G8B8), 64, 64},
                     {platform::d3d::Texture::Make(32, 32, platform::d3d::kTexA8R8G8B8), 32, 32}};
  textured.texData = &textures;
  TextureData palettes;
  palettes.format = kTexFormatPalettized;
  palettes.pieces = {{platform::d3d::Texture::Make(128, 64, platform::d3d::kTexP8), 128, 64}};
  other.texData = &palettes;

  app.ShowVideoStats();
  // The texture data and the display are locals destroyed before the images and the application
  // that point to them, so the pointers are cleared first. The text is already kept in the
  // application and can be compared afterwards.
  textured.texData = nullptr;
  other.texData = nullptr;
  app.ddInterface = nullptr;
  surface->Release();
  EXPECT_EQ(app.shownText,
            "3D-Mode is On (3D is Supported on this system)\r\n\r\n"
            "Num Images: " +
                std::to_string(baseImages + 2) +
                "\r\n"
                "Num Sounds: 0\r\n"
                "Video Memory: 1,024/8,192 KB\r\n"
                "Texture Memory: 28 KB\r\n"
                "A8R8G8B8: 1 - 20 KB\r\n"
                "A4R4G4B4: 0 - 0 KB\r\n"
                "R5G6B5: 0 - 0 KB\r\n"
                "Palette8: 1 - 8 KB\r\n");
}

}  // namespace
}  // namespace Quib
