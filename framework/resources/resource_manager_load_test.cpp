/*
 * Declares images, sounds and fonts in an XML manifest, loads them through a ResourceManager and
 * checks the finished objects, the error texts and the use counts. A test writes its pictures and
 * text into a temporary folder, makes that folder current, parses the manifest and then loads a
 * group, step by step or at once. Sounds and shared images live in the ResourceTestApp, whose
 * address the manager is given, so the app is declared before the manager. Parsing has to come
 * before loading, because loading works from the records that parsing leaves behind. One test runs
 * twice, with the same files on the disk and in a pak archive.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "framework/app/app_pak_interface.h"
#include "framework/ddimage/dd_image.h"
#include "framework/fonts/image_font.h"
#include "framework/fonts/sys_font.h"
#include "framework/resources/resource_manager.h"
#include "framework/resources/resource_test_support.h"
#include "framework/util/pak_writer.h"
#include "platform/testing/temp_folder.h"

namespace Quib {
namespace {

namespace fs = std::filesystem;
using platform::test_support::ScopedCurrentFolder;
using platform::test_support::TempFolder;
using test::ResourceTestApp;
using test::WritePicture;
using test::WriteText;

// "Init" counts five resources, not six: tree, grid, glow, click and boom. SCRATCH has the path
// "!program", which stands for an image the program supplies, so it is declared but not counted
// for the group. The first Sound of "Game" stands before that group's SetDefaults on purpose, to
// show that defaults outlive the group that set them.
const char kManifest[] =
    "<?xml version=\"1.0\"?>\n"
    "<ResourceManifest>\n"
    "  <Resources id=\"Init\">\n"
    "    <SetDefaults path=\"gfx/\" idprefix=\"IMAGE_\"/>\n"
    "    <Image path=\"tree.png\" alphaimage=\"tree_mask.png\"/>\n"
    "    <Image id=\"GRID\" path=\"grid\" alphagrid=\"grid_alpha\" cols=\"2\" anim=\"loop\"\n"
    "           framedelay=\"7\"/>\n"
    "    <Image path=\"glow\" alphacolor=\"FF0000\" nopal=\"\"/>\n"
    "    <Image id=\"SCRATCH\" path=\"!program\"/>\n"
    "    <SetDefaults path=\"sfx\" idprefix=\"SOUND_\"/>\n"
    "    <Sound path=\"click\" volume=\"0.5\" pan=\"-300\"/>\n"
    "    <Sound id=\"BOOM\" path=\"boom\"/>\n"
    "  </Resources>\n"
    "  <Resources id=\"Game\">\n"
    "    <Sound path=\"hit\"/>\n"
    "    <SetDefaults path=\"fonts\" idprefix=\"FONT_\"/>\n"
    "    <Font id=\"SYS\" path=\"!sys:DejaVu Sans\" size=\"12\"/>\n"
    "    <Font id=\"HELLO\" path=\"hello16.txt\" tags=\"shadow,\tBig\n\"/>\n"
    "    <Font id=\"COPY\" path=\"!ref:FONT_HELLO\"/>\n"
    "    <Font id=\"STRIP\" path=\"strip.txt\" image=\"fonts/strip.png\"/>\n"
    "  </Resources>\n"
    "</ResourceManifest>\n";

// The files of the manifest above, below the folder.
void WriteResources(const std::string& root) {
  WriteText(root + "/resources.xml", kManifest);
  // The pixels of each picture differ by index, so a test can tell which source pixel ended up
  // where. Mask pixel i has the value i * 80, so pixel 0 gets alpha 0 and pixel 3 gets 240, which
  // is 0xF0.
  WritePicture(root + "/gfx/tree.png", 2, 2, [](int i) { return 0xFF102030u + i; });
  WritePicture(root + "/gfx/tree_mask.png", 2, 2, [](int i) { return 0xFF000000u | (i * 80); });
  WritePicture(root + "/gfx/grid.png", 4, 2, [](int i) { return 0xFFFFFFFFu - i; });
  // The product wraps around in 32 bits, but the low byte stays exact: 0x10, 0x20, 0x30 and 0x40
  // for the four pixels. That byte is the one that turns up as alpha in the loaded grid.
  WritePicture(root + "/gfx/grid_alpha.png", 2, 2, [](int i) { return 0xFF000010u * (i + 1); });
  // Only the alpha image of "glow" exists.
  WritePicture(root + "/gfx/_glow.png", 1, 2,
               [](int i) { return 0xFF000000u | (i ? 0x40 : 0xC0); });
  WritePicture(root + "/fonts/strip.png", 8, 4, [](int) { return 0xFFFFFFFFu; });
  // The line "a 4" is where the width 4 checked for L'a' comes from.
  WriteText(root + "/fonts/strip.txt", "3 4\na 4\nb 4\n");
  // copy_file does not create folders, so this has to follow the strip files, which are written
  // into the same "fonts" folder.
  for (const char* name : {"hello16.txt", "hello16.png"})
    fs::copy_file(fs::path(TESTDATA_DIR) / "fonts" / name, fs::path(root) / "fonts" / name);
}

// Reads one pixel by its index, row by row. A missing image or missing bits give 0xDEAD, which
// matches none of the expected values (its top byte is 0), so the comparison fails instead of the
// test crashing. The index is not checked against the size of the image.
uint32_t Pixel(const ImageHandle& handle, int i) {
  MemoryImage* image = handle.GetMemoryImage();
  return image != nullptr && image->GetBits() != nullptr ? image->GetBits()[i] : 0xDEADu;
}

// The whole manifest, read from the disk or from a pak archive.
class ResourceManagerEndToEnd : public ::testing::TestWithParam<bool> {};

// Takes one manager through the whole life of two groups: stepping, look-up, loading at once,
// counted unloading, clean-up and loading again. The parts build on each other, so their order
// matters.
TEST_P(ResourceManagerEndToEnd, LoadsEveryKindInSteps) {
  const bool fromPak = GetParam();
  TempFolder files("resources_files");
  // The archive gets a folder of its own, so it is neither packed into itself nor deleted together
  // with the source files.
  TempFolder run("resources_run");
  WriteResources(files.Path());
  if (fromPak) {
    PakWriter writer;
    ASSERT_TRUE(writer.AddFolder(files.Path()));
    ASSERT_TRUE(writer.WriteTo(run / "main.pak"));
    fs::remove_all(files.Path());
    fs::create_directories(files.Path());  // nothing left on the disk
    ASSERT_TRUE(AppPakInterface().MountPak(run / "main.pak"));
  }
  // The manifest and its resources are named by relative paths, so the folder must be current
  // before parsing and stay so while loading. Being declared after the folder object, this one is
  // destroyed before it.
  ScopedCurrentFolder here(files.Path());
  ResourceTestApp app;
  {
    ResourceManager manager(&app);
    ASSERT_TRUE(manager.ParseResourcesFile("resources.xml")) << manager.GetErrorText();

    // Step loading: one resource per call, as many calls as resources.
    EXPECT_EQ(manager.GetNumResources("Init"), 5);
    // Starting only prepares the group; each LoadNextResource call that returns true stands for
    // one loaded resource, and false ends the loop, on the end of the group as well as on an
    // error. That is why HadError is asked afterwards.
    manager.StartLoadResources("Init");
    int steps = 0;
    while (manager.LoadNextResource()) ++steps;
    EXPECT_FALSE(manager.HadError()) << manager.GetErrorText();
    EXPECT_EQ(steps, manager.GetNumResources("Init"));
    EXPECT_FALSE(manager.IsGroupLoaded("Init"));  // only LoadResources marks it
    manager.MarkGroupLoaded("Init");

    ImageHandle tree = manager.GetImageThrow("IMAGE_tree");
    // Colour comes from tree.png and alpha from the mask. Pixel 0 is 0xFF102030 with alpha 0,
    // pixel 3 is 0xFF102033 with alpha 0xF0.
    EXPECT_EQ(Pixel(tree, 0), 0x00102030u);
    EXPECT_EQ(Pixel(tree, 3), 0xF0102033u);
    ImageHandle grid = manager.GetImageThrow("IMAGE_GRID");
    ASSERT_NE(grid.GetImage(), nullptr);
    EXPECT_EQ(grid.GetImage()->numCols, 2);
    ASSERT_NE(grid.GetImage()->animInfo, nullptr);
    EXPECT_EQ(grid.GetImage()->animInfo->frameDelay, 7);
    // Each cel takes the grid's alpha: 0x10, 0x20 over 0x30, 0x40.
    EXPECT_EQ(Pixel(grid, 0) >> 24, 0x10u);
    // The grid is 4 pixels wide with two columns, so a cel is 2 x 2. Pixel 2 is the first pixel of
    // the second cel and takes alpha pixel 0 again; pixel 7 is the last of that cel and takes
    // alpha pixel 3.
    EXPECT_EQ(Pixel(grid, 2) >> 24, 0x10u);
    EXPECT_EQ(Pixel(grid, 7) >> 24, 0x40u);
    EXPECT_EQ(Pixel(grid, 7) & 0xFFFFFF, (0xFFFFFFFFu - 7) & 0xFFFFFF);
    ImageHandle glow = manager.GetImageThrow("IMAGE_glow");
    EXPECT_EQ(Pixel(glow, 0), 0xC0FF0000u);  // the alpha colour of the record
    EXPECT_EQ(Pixel(glow, 1), 0x40FF0000u);
    EXPECT_EQ(ImageLib::AlphaComposeColor, 0xFFFFFFu);  // set back after the load

    const int click = manager.GetSoundThrow("SOUND_click");
    ASSERT_EQ(app.sounds->sounds.count(click), 1u);
    EXPECT_EQ(app.sounds->sounds[click].name, "sfx/click");
    EXPECT_DOUBLE_EQ(app.sounds->sounds[click].baseVolume, 0.5);
    EXPECT_EQ(app.sounds->sounds[click].basePan, -300);
    const int boom = manager.GetSoundThrow("SOUND_BOOM");
    EXPECT_NE(boom, click);
    EXPECT_DOUBLE_EQ(app.sounds->sounds[boom].baseVolume, 1.0);  // no volume given
    // The record exists, but nothing has supplied its image, so the throwing look-up fails. The
    // load of "Game" that follows must succeed all the same.
    EXPECT_THROW(manager.GetImageThrow("IMAGE_SCRATCH"), ResourceManagerException);

    // The second group, at once; its sound keeps the first group's defaults.
    EXPECT_TRUE(manager.LoadResources("Game")) << manager.GetErrorText();
    EXPECT_TRUE(manager.IsGroupLoaded("Game"));
    EXPECT_EQ(app.sounds->sounds[manager.GetSoundThrow("SOUND_hit")].name, "sfx/hit");
    EXPECT_NE(dynamic_cast<SysFont*>(manager.GetFontThrow("FONT_SYS")), nullptr);
    auto* hello = dynamic_cast<ImageFont*>(manager.GetFontThrow("FONT_HELLO"));
    ASSERT_NE(hello, nullptr);
    // Tags are split at the comma, stripped of the tab and the line break around them and turned
    // to upper case.
    EXPECT_EQ(hello->tags, (std::vector<std::wstring>{L"SHADOW", L"BIG"}));
    auto* copy = dynamic_cast<ImageFont*>(manager.GetFontThrow("FONT_COPY"));
    ASSERT_NE(copy, nullptr);
    // A "!ref:" font is an object of its own that shares the font data of the font it names, so
    // the glyphs exist once.
    EXPECT_NE(copy, hello);
    EXPECT_EQ(copy->fontData, hello->fontData);
    auto* strip = dynamic_cast<ImageFont*>(manager.GetFontThrow("FONT_STRIP"));
    ASSERT_NE(strip, nullptr);
    EXPECT_EQ(strip->CharWidth(L'a'), 4);

    // Use counts: loaded twice, unloaded once, still there.
    EXPECT_TRUE(manager.LoadResources("Init"));
    // The stepped load together with MarkGroupLoaded was the first use and LoadResources the
    // second, so it takes two UnloadGroup calls to free the objects.
    EXPECT_EQ(manager.GetUseCount("Init"), 2);
    manager.UnloadGroup("Init");
    EXPECT_TRUE(manager.IsGroupLoaded("Init"));
    EXPECT_NE(manager.GetImage("IMAGE_tree").GetImage(), nullptr);
    manager.UnloadGroup("Init");
    EXPECT_FALSE(manager.IsGroupLoaded("Init"));
    EXPECT_EQ(manager.GetImage("IMAGE_tree").GetImage(), nullptr);
    EXPECT_EQ(app.sounds->sounds.count(click), 0u);
    EXPECT_THROW(manager.GetSoundThrow("SOUND_click"), ResourceManagerException);
    EXPECT_EQ(manager.GetNumResources("Init"), 5);  // the records stay declared
    // The group's shared images are gone at the next clean-up once the test
    // lets go of its handles too (the font's image of the other group stays).
    const int shared = app.SharedImageCount();
    // The handles held here keep the images in use even though the group is unloaded. The count is
    // taken before they are released, so exactly tree, grid and glow make up the difference of 3.
    tree.Release();
    grid.Release();
    glow.Release();
    app.ReleaseUnusedSharedImages();
    EXPECT_EQ(app.SharedImageCount(), shared - 3);

    // And they load again.
    EXPECT_TRUE(manager.LoadResources("Init"));
    EXPECT_EQ(Pixel(manager.GetImage("IMAGE_tree"), 0), 0x00102030u);
  }
}

INSTANTIATE_TEST_SUITE_P(FromDiskAndPak, ResourceManagerEndToEnd, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Pak" : "Disk"; });

// Gives each test a folder with three small pictures, made the current one, and a manager with no
// records. The sizes are chosen for the alpha checks: a.png is 4 x 2, a2.png is 2 x 2 and fits one
// cel of it at two columns, a3.png is 3 x 2 and does not.
class ResourceLoadTest : public ::testing::Test {
 protected:
  ResourceLoadTest() : here_(folder_.Path()) {
    WritePicture(folder_ / "a.png", 4, 2, [](int) { return 0xFF808080u; });
    WritePicture(folder_ / "a2.png", 2, 2, [](int) { return 0xFF0000FFu; });
    WritePicture(folder_ / "a3.png", 3, 2, [](int) { return 0xFF0000FFu; });
  }
  // Wraps the elements into a single group "g", so a test writes just the resources it is about.
  bool Parse(const std::string& body) {
    WriteText(folder_ / "m.xml", "<ResourceManifest><Resources id=\"g\">\n" + body +
                                     "\n</Resources></ResourceManifest>\n");
    return manager_.ParseResourcesFile("m.xml");
  }

  // Members are built in this order: the folder must exist before here_ enters it, and the app
  // before the manager that gets its address.
  TempFolder folder_{"resources_load"};
  ScopedCurrentFolder here_;
  ResourceTestApp app_;
  ResourceManager manager_{&app_};
};

// Each failure of loading, with its text; no place is told outside parsing.
TEST_F(ResourceLoadTest, LoadErrors) {
  struct Case {
    std::string element;
    std::string error;
  };
  // An alphaimage must match the whole picture and an alphagrid one cel. The "!ref:later" case
  // fails because a group loads in manifest order and the named font comes after the reference. In
  // the last case w.txt is missing as well, yet the error names the image, so the image is tried
  // first.
  const Case cases[] = {
      {"<Image path=\"none.png\"/>", "Failed to load image: none.png"},
      {"<Image path=\"a.png\" alphaimage=\"none\"/>", "Failed to load image: none"},
      {"<Image path=\"a.png\" alphaimage=\"a2.png\"/>",
       "AlphaImage size mismatch between a.png and a2.png"},
      {"<Image path=\"a.png\" alphagrid=\"a3.png\" cols=\"2\"/>",
       "GridAlphaImage size mismatch between a.png and a3.png"},
      // A grid of no columns (or a column count that is no number) has no cel.
      {"<Image path=\"a.png\" alphagrid=\"a2.png\" cols=\"0\"/>",
       "GridAlphaImage size mismatch between a.png and a2.png"},
      {"<Image path=\"a.png\" alphagrid=\"a2.png\" rows=\"x\" cols=\"2\"/>",
       "GridAlphaImage size mismatch between a.png and a2.png"},
      {"<Sound path=\"missing\"/>", "Failed to load sound: missing"},
      {"<Font path=\"!ref:later\"/><Font id=\"later\" path=\"!sys:DejaVu Sans\" size=\"9\"/>",
       "Ref font not found: later"},
      {"<Font path=\"nothing.txt\"/>", "Failed to load font: nothing.txt"},
      {"<Font path=\"w.txt\" image=\"none.png\"/>", "Failed to load image: none.png"},
  };
  for (const Case& c : cases) {
    // Each case needs a fresh manager, since the group id "g" and the image id "a" come up again
    // and a manager keeps its records and its first error. The app is shared by the cases.
    ResourceManager manager(&app_);
    WriteText(folder_ / "m.xml", "<ResourceManifest><Resources id=\"g\">" + c.element +
                                     "</Resources></ResourceManifest>");
    ASSERT_TRUE(manager.ParseResourcesFile("m.xml")) << manager.GetErrorText();
    EXPECT_FALSE(manager.LoadResources("g")) << c.element;
    EXPECT_EQ(manager.GetErrorText(), c.error);
    EXPECT_FALSE(manager.IsGroupLoaded("g"));
    EXPECT_EQ(manager.GetUseCount("g"), 1);  // stays raised
    // Deleting the image records lets go of the handles they hold; the clean-up on the next line
    // frees just the images that are no longer in use.
    manager.DeleteMap(manager.imageMap);
    app_.ReleaseUnusedSharedImages();  // the next case loads its images anew
  }
}

TEST_F(ResourceLoadTest, OutOfSoundIdsAndAFailureStopsTheGroup) {
  // One free id is enough for the first sound. The second one fails, and the image behind it is
  // never tried.
  app_.sounds->freeIds = 1;
  ASSERT_TRUE(Parse("<Sound path=\"one\"/><Sound path=\"two\"/><Image path=\"a.png\"/>"));
  EXPECT_FALSE(manager_.LoadResources("g"));
  EXPECT_EQ(manager_.GetErrorText(), "Out of free sound ids");
  EXPECT_NO_THROW(manager_.GetSoundThrow("one"));         // loaded before the failure
  EXPECT_EQ(manager_.GetImage("a").GetImage(), nullptr);  // not reached
  // While the error lives, stepping stops, and a look-up that throws carries it.
  EXPECT_FALSE(manager_.LoadNextResource());
  // Caught by hand because the text matters: the exception carries the earlier sound error, not a
  // complaint about the missing image.
  try {
    manager_.GetImageThrow("a");
    ADD_FAILURE() << "no exception";
  } catch (const ResourceManagerException& e) {
    EXPECT_EQ(e.message, "Out of free sound ids");
    EXPECT_STREQ(e.what(), "Out of free sound ids");
  }
  // A new start clears it; the missing image is then its own error.
  manager_.StartLoadResources("g");
  EXPECT_FALSE(manager_.HadError());
  EXPECT_THROW(manager_.GetImageThrow("a"), ResourceManagerException);
  EXPECT_EQ(manager_.GetErrorText(), "Image resource not found: a");
}

// Loading a loaded group again only raises its use count; the objects stay until the count is back
// at 0.
TEST_F(ResourceLoadTest, GroupsAlreadyLoadedAndNeverStarted) {
  ASSERT_TRUE(Parse("<Image path=\"a.png\"/><Sound path=\"s\"/>"));
  EXPECT_TRUE(manager_.LoadResources("g"));
  const size_t soundsLoaded = app_.sounds->sounds.size();
  EXPECT_TRUE(manager_.LoadResources("g"));  // nothing more loaded
  EXPECT_EQ(app_.sounds->sounds.size(), soundsLoaded);
  EXPECT_EQ(manager_.GetUseCount("g"), 2);
  manager_.UnloadGroup("g");
  EXPECT_TRUE(manager_.IsGroupLoaded("g"));
  manager_.UnloadGroup("g");
  EXPECT_FALSE(manager_.IsGroupLoaded("g"));

  // A group never started frees its objects at once.
  EXPECT_NE(manager_.GetImageOrLoad("a").GetImage(), nullptr);
  // GetImageOrLoad loaded a single image without raising the count of the group. Unloading at
  // count 0 still frees that image, and the count stays at 0 instead of going negative.
  manager_.UnloadGroup("g");
  EXPECT_EQ(manager_.GetImage("a").GetImage(), nullptr);
  EXPECT_EQ(manager_.GetUseCount("g"), 0);
}

TEST_F(ResourceLoadTest, ImageOptionsReachTheImage) {
  // Pixel 0 is opaque and pixel 1 has alpha 0x80; that one pixel is enough to change how ddsurface
  // turns out for this image.
  WritePicture(folder_ / "half.png", 2, 1, [](int i) { return i ? 0x80FFFFFFu : 0xFFFFFFFFu; });
  ASSERT_TRUE(Parse(
      "<Image id=\"plain\" path=\"a.png\" nopal=\"\" a4r4g4b4=\"\" minsubdivide=\"\" rows=\"2\"/>\n"
      "<Image id=\"pal\" path=\"a.png\" variant=\"pal\" nobits=\"\"/>\n"
      "<Image id=\"surf\" path=\"a.png\" variant=\"surface\" nopal=\"\" ddsurface=\"\"/>\n"
      "<Image id=\"soft\" path=\"half.png\" nopal=\"\" ddsurface=\"\"/>\n"
      "<Image id=\"same\" path=\"A.PNG\" nopal=\"\" rows=\"2\"/>"));
  EXPECT_TRUE(manager_.LoadResources("g")) << manager_.GetErrorText();
  // The checks run after the whole group is loaded, so they also see what loading "same" did to
  // the image it shares with "plain".
  auto* plain = manager_.GetImage("plain").GetSharedDDImage();
  ASSERT_NE(plain, nullptr);
  EXPECT_FALSE(plain->IsPalettized());
  // 5 is 4 + 1, so both bits have to be set; one of them alone fails.
  EXPECT_EQ(plain->texFlags & 5, 5);
  EXPECT_EQ(plain->numRows, 2);
  EXPECT_EQ(plain->animInfo, nullptr);
  // The same file under the same variant is one shared image (names match
  // without regard to case).
  EXPECT_EQ(manager_.GetImage("same").GetSharedDDImage(), plain);
  // Same file as "plain", but another variant, so it is a separate image and can keep its palette.
  auto* pal = manager_.GetImage("pal").GetSharedDDImage();
  ASSERT_NE(pal, nullptr);
  EXPECT_NE(pal, plain);
  EXPECT_TRUE(pal->IsPalettized());
  EXPECT_TRUE(pal->purgeBits);
  auto* surf = manager_.GetImage("surf").GetSharedDDImage();
  EXPECT_TRUE(surf->keepInSurface);
  // This record has no "nobits": the bits are released because the picture is kept in a surface.
  EXPECT_TRUE(surf->purgeBits);
  auto* soft = manager_.GetImage("soft").GetSharedDDImage();
  EXPECT_FALSE(soft->keepInSurface);  // a partly transparent pixel keeps it in software
  EXPECT_FALSE(soft->purgeBits);
}

}  // namespace
}  // namespace Quib
