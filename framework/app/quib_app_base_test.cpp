/*
 * Checks the parts of the application base that work without StartUp: the global pointers, the
 * choice of display, the shared image cache, image copying and the pass over registered images.
 * Images find their host through a global pointer set by the application, so each test builds the
 * application first and lets its images go before it. The cache test swaps in file readers that
 * serve pixels from memory, and puts none back at the end because the reader is shared by all
 * applications.
 */
#include "framework/app/quib_app_base.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "framework/ddimage/dd_image.h"
#include "framework/ddimage/dd_interface.h"
#include "framework/graphics/graphics.h"
#include "framework/util/app_instance.h"
#include "platform/clock.h"

namespace Quib {
namespace {

int gReads = 0;
// Accepts two spellings because the cache ignores case and may ask with either. Each call counts,
// failed ones too, so the tests can tell a cached answer from a new read.
bool ReadTestImage(const std::string& name, std::vector<uint32_t>& pixels, int& w, int& h) {
  ++gReads;
  if (name != "data/a.png" && name != "DATA/A.PNG") return false;
  w = 2;
  h = 1;
  pixels = {0xFF112233, 0x80445566};
  return true;
}
// Claims 100 by 100, which is 10000 pixels, but delivers 3. The loader has to compare the two
// before it copies anything.
bool ReadLyingImage(const std::string&, std::vector<uint32_t>& pixels, int& w, int& h) {
  w = 100;
  h = 100;
  pixels.assign(3, 0);
  return true;
}

// Collects fatal errors instead of letting the base handle them.
class RecordingApp : public QuibAppBase {
 public:
  std::vector<std::string> errors;
  void FatalErrorA(const std::string& text) override { errors.push_back(text); }
};

TEST(QuibAppBase, GlobalPointersLiveWithTheObject) {
  EXPECT_EQ(gQuibAppBase, nullptr);
  {
    QuibAppBase app;
    EXPECT_EQ(gQuibAppBase, &app);
    EXPECT_EQ(gImageHost, &app);
    EXPECT_FALSE(app.Is3DMode());  // no display: 2-D
    // An image registers with the application when it is built, with no call from the test.
    MemoryImage image;
    EXPECT_TRUE(app.HasMemoryImage(&image));
  }
  EXPECT_EQ(gQuibAppBase, nullptr);
  EXPECT_EQ(gImageHost, nullptr);
}

TEST(QuibAppBase, DisplayDecidesModeFormatAndThreeDTarget) {
  QuibAppBase app;
  DDInterface display(&app);
  // The masks describe a 16-bit format with five bits of red, six of green and five of blue.
  display.SetPixelFormat(16, 0xF800, 0x07E0, 0x001F);
  app.SetDisplay(&display);
  EXPECT_EQ(app.GetDisplayFormat(), &display);
  const uint32_t red = 0x80FF0000;
  DDImage image(&display);
  image.SetBits(&red, 1, 1, true);
  // Alpha 0x80 stays in the top byte. Red is scaled by it to about 0x80, whose upper five bits are
  // 16, and 16 shifted up by 11 gives the 0x8000 in the lower half.
  EXPECT_EQ(image.GetDisplayFormatBits(nullptr)[0], 0x80008000u);
  display.is3DMode = true;
  EXPECT_TRUE(app.Is3DMode());
  EXPECT_FALSE(IsImage3DTarget(&image));
  // Only compared, never dereferenced. Being in 3-D mode is not enough: the image must also share
  // the display's drawing surface.
  auto* surface = reinterpret_cast<DDSurface*>(&display);  // any distinct address
  display.drawSurface = surface;
  image.surface = surface;
  EXPECT_TRUE(IsImage3DTarget(&image));
  Graphics g(&image);
  EXPECT_TRUE(g.is3D);
  image.surface = nullptr;
  display.drawSurface = nullptr;  // not a real surface: the display must not release it
  // The display is a local declared after the application and dies first, so the application has
  // to let go of it here.
  app.SetDisplay(nullptr);
}

TEST(QuibAppBase, SharedImagesByCaseInsensitiveNames) {
  RecordingApp app;
  QuibAppBase::SetImageFileReader(ReadTestImage);
  gReads = 0;
  bool created = false;
  {
    ImageHandle a = app.GetSharedImage("!Scratch", "v", &created);
    EXPECT_TRUE(created);
    // Name and variant both ignore case, so this finds the entry made above and reports it as not
    // created.
    ImageHandle b = app.GetSharedImage("!SCRATCH", "V", &created);
    EXPECT_FALSE(created);
    ASSERT_NE(a.GetImage(), nullptr);
    EXPECT_EQ(a.GetImage(), b.GetImage());
    EXPECT_EQ(gReads, 0);  // "!" names are made empty, not loaded

    ImageHandle loaded = app.GetSharedImage("data/a.png", "", &created);
    ASSERT_NE(loaded.GetMemoryImage(), nullptr);
    EXPECT_EQ(loaded.GetImage()->filePath, "data/a.png");
    EXPECT_EQ(loaded.GetMemoryImage()->GetBits()[1], 0x80445566u);
    ImageHandle missing = app.GetSharedImage("nope.png", "", &created);
    EXPECT_TRUE(created);
    EXPECT_EQ(missing.GetImage(), nullptr);
    ImageHandle again = app.GetSharedImage("NOPE.png", "");
    // One read for data/a.png and one for nope.png. The failed name keeps an entry without an
    // image, which is also why three entries are counted below.
    EXPECT_EQ(gReads, 2);  // a failed load is not retried while the entry lives
    EXPECT_EQ(app.SharedImageCount(), 3);
    app.ReleaseUnusedSharedImages();
    // The handles in this block are still alive, so the clean-up finds nothing it may delete.
    EXPECT_EQ(app.SharedImageCount(), 3);
  }
  EXPECT_TRUE(app.cleanSharedImages);
  EXPECT_EQ(app.SharedImageCount(), 3);  // deleted at the next clean-up, not at once
  app.ReleaseUnusedSharedImages();
  EXPECT_EQ(app.SharedImageCount(), 0);
  EXPECT_FALSE(app.cleanSharedImages);

  QuibAppBase::SetImageFileReader(ReadLyingImage);
  EXPECT_EQ(app.LoadImageFile("x", true), nullptr);  // fewer pixels than its size
  QuibAppBase::SetImageFileReader(nullptr);
  EXPECT_EQ(app.LoadImageFile("data/a.png", true), nullptr);
}

TEST(QuibAppBase, CopyImageCopiesPixelsAndCels) {
  QuibAppBase app;
  MemoryImage source;
  const uint32_t pixels[] = {1, 2, 3, 0xFF000000, 5, 6};
  source.SetBits(pixels, 3, 2, true);
  source.numCols = 3;
  source.animInfo = new AnimInfo();
  // Drops the plain pixels before the copy, so CopyImage has to obtain them another way and leave
  // the source released afterwards.
  source.ReleaseBits();
  DDImage* copy = app.CopyImage(&source);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->width, 3);
  EXPECT_EQ(copy->numCols, 3);
  ASSERT_NE(copy->animInfo, nullptr);
  EXPECT_EQ(copy->GetBits()[3], 0xFF000000u);
  // Three by two makes six pixels, so index 6 is the word just past them, where a marker value is
  // expected.
  EXPECT_EQ(copy->GetBits()[6], 0x4BEEFADEu);
  EXPECT_EQ(source.bits, nullptr);  // still released
  delete copy;
  EXPECT_EQ(app.CopyImage(nullptr), nullptr);

  // A palettized source stays palettized.
  MemoryImage indexed;
  indexed.SetBits(pixels, 3, 2, true);
  ASSERT_TRUE(indexed.Palettize());
  copy = app.CopyImage(&indexed);
  EXPECT_TRUE(indexed.IsPalettized());
  // Reading the copy's pixels turns palette entries back into colours, and they must match the
  // originals exactly.
  EXPECT_EQ(std::vector<uint32_t>(copy->GetBits(), copy->GetBits() + 6),
            std::vector<uint32_t>(pixels, pixels + 6));
  delete copy;
}

TEST(QuibAppBase, PendingOptionsOverEveryImage) {
  QuibAppBase app;
  MemoryImage a, b;
  const uint32_t pixels[] = {1, 2};
  a.SetBits(pixels, 2, 1, true);
  b.SetBits(pixels, 2, 1, true);
  // Marked on one image alone, so the other shows that the pass respects each image's own options.
  a.purgeBits = true;
  app.ForEachImageA();
  EXPECT_EQ(a.bits, nullptr);
  EXPECT_NE(b.bits, nullptr);
}

}  // namespace
}  // namespace Quib
