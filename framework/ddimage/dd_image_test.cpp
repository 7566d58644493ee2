/*
 * Runs DDImage on a headless display and compares raw surface values, surface lifetimes and
 * drawing routes with figures worked out beforehand. Each test starts with Open, which resets the
 * display system to one desktop format and builds a display on it; Image then makes images on that
 * display and Raw reads their surfaces. The display system and its surface count are global, so
 * tests compare the count with a value taken earlier in the same test. Images hold a pointer to
 * their display and are therefore cleared before it. For the 3-D target, a recording renderer
 * stands in for the back end.
 */
#include "framework/ddimage/dd_image.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "framework/ddimage/dd_interface.h"
#include "framework/graphics/graphics.h"
#include "framework/graphics/image_host.h"
#include "platform/headless/headless_display_window.h"

namespace Quib {
namespace {

using namespace platform;

// Records what reaches the 3-D back end.
class RecordingRenderer : public DisplayRenderer {
 public:
  bool Init(DDInterface*) override { return true; }
  std::string ErrorText() override { return ""; }
  // The true returned here is what DDImage::FillPolygon is expected to hand on for the 3-D target;
  // for other images the routing test expects false.
  bool FillPoly(const Point*, int, const Rect*, const Color&, int, int, int) override {
    calls.push_back("FillPoly");
    return true;
  }
  void FillRect(const Rect&, const Color&, int) override { calls.push_back("FillRect"); }
  void DrawLine(double, double, double, double, const Color&, int) override {
    calls.push_back("DrawLine");
  }
  void Blit(Image* src, float x, float y, const Rect&, const Color&, int, bool) override {
    // The position is cut to whole numbers so that an entry can be compared as text, such as "Blit
    // 2x1 at 1,1".
    calls.push_back("Blit " + std::to_string(src->width) + "x" + std::to_string(src->height) +
                    " at " + std::to_string(static_cast<int>(x)) + "," +
                    std::to_string(static_cast<int>(y)));
  }
  std::vector<std::string> calls;
};

class DDImageTest : public ::testing::Test {
 protected:
  // Can be called again within one test. It drops the images, then the old display, and only then
  // resets the machine, because the new display reads its desktop size from the machine during
  // Init. Image pointers and the renderer pointer from an earlier call are dead afterwards.
  void Open(const PixelFormat& format, bool threeD = false) {
    images.clear();
    display.reset();
    DisplayMachine machine;
    machine.desktopFormat = format;
    DisplaySystem::Get().Reset(machine);
    settings.width = 64;
    settings.height = 48;
    display = std::make_unique<DDInterface>(&host, &settings);
    if (threeD) {
      auto r = std::make_unique<RecordingRenderer>();
      // SetRenderer takes ownership, so this plain pointer is for inspection and is good only as
      // long as the display keeps the renderer.
      renderer = r.get();
      display->SetRenderer(std::move(r));
      // Must be set before Init, which picks the surface capabilities by this flag and starts the
      // renderer only when it is on.
      display->is3DMode = true;
    }
    ASSERT_EQ(display->Init(&window, true), DDInterface::RESULT_OK) << display->errorText;
  }
  // Images go first because they point at the display, and the display goes before the system
  // whose surfaces it holds. The final reset leaves no machine settings for the next test.
  void TearDown() override {
    images.clear();
    display.reset();
    DisplaySystem::Get().Reset();
  }
  // The fixture owns the image; the returned pointer lasts until images is cleared or the entry is
  // erased. Adding more images does not invalidate it, since a growing vector moves the
  // unique_ptrs and not the images.
  DDImage* Image(const std::vector<uint32_t>& pixels, int w, int h) {
    images.push_back(std::make_unique<DDImage>(display.get()));
    images.back()->SetBits(pixels.data(), w, h, true);
    return images.back().get();
  }
  // Returns the surface's own values row by row without padding, so pixel (x, y) is at y * width +
  // x. 16-bit values are widened unchanged. Lock makes the surface if there is none yet, so
  // calling this can change the state of the image.
  std::vector<uint32_t> Raw(DDImage* image) {
    EXPECT_TRUE(image->Lock());
    std::vector<uint32_t> out;
    const auto& d = image->lockedDesc;
    for (int y = 0; y < d.height; ++y)
      for (int x = 0; x < d.width; ++x) {
        // The pitch counts bytes and may exceed the width of the pixels, so the row address is
        // worked out on bytes before the cast to the pixel type.
        const uint8_t* row = static_cast<uint8_t*>(d.pixels) + y * d.pitch;
        out.push_back(d.format.bitCount == 32 ? reinterpret_cast<const uint32_t*>(row)[x]
                                              : reinterpret_cast<const uint16_t*>(row)[x]);
      }
    image->Unlock();
    return out;
  }

  ImageHost host;
  DisplaySettings settings;
  HeadlessDisplayWindow window{64, 48};
  std::unique_ptr<DDInterface> display;
  // Not owned. Tests that open a 3-D display set it back to null when done, so a later 2-D pass is
  // not mistaken for one with a renderer.
  RecordingRenderer* renderer = nullptr;
  // Declared after display, so that plain member destruction also takes the images down before the
  // display they point at.
  std::vector<std::unique_ptr<DDImage>> images;
};

// The first transparent pixel is black, which visible pixels use too, so its colour cannot be the
// key and the search moves to the lowest free value. At 16 bits 0 is black and 1 is blue 8, which
// leaves 2; at 32 bits blue 8 lies higher up and 1 is already free.
TEST_F(DDImageTest, SurfaceRoundTripAndColourKeyPerFormat) {
  struct Case {
    PixelFormat format;
    uint32_t key;    // the lowest value no visible pixel uses
    uint32_t white;  // white as the surface holds it
    // White after a trip through the surface. The low bits lost are filled with zeros: five bits
    // give 31 << 3 = 0xF8 and the six green bits of 565 give 63 << 2 = 0xFC.
    uint32_t whiteBack;
  };
  const Case cases[] = {{kFormat565, 2, 0xFFFF, 0xFFF8FCF8},
                        {kFormat555, 2, 0x7FFF, 0xFFF8F8F8},
                        {kFormatRgb32, 1, 0xFFFFFF, 0xFFFFFFFF},
                        {kFormatBgr32, 1, 0xFFFFFF, 0xFFFFFFFF}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.format.redMask);
    Open(c.format);
    // The first transparent pixel is black, as is a visible one; blue 8 is
    // the value 1 at 16 bits, 8 (or 8 << 16) at 32.
    const std::vector<uint32_t> pixels = {0x00000000, 0xFF000000, 0xFF000008,
                                          0xFFFFFFFF, 0x00FFFFFF, 0xFF000000};
    DDImage* image = Image(pixels, 3, 2);
    ASSERT_NE(image->EnsureSurface(), nullptr);
    EXPECT_TRUE(image->keepInSurface);
    const std::vector<uint32_t> raw = Raw(image);
    EXPECT_EQ(raw[0], c.key);
    // This pixel was transparent white, yet it stores the key as well: one key stands for all
    // transparent pixels, whatever colour they had.
    EXPECT_EQ(raw[4], c.key);
    EXPECT_EQ(raw[1], 0u);
    EXPECT_EQ(raw[3], c.white);
    ColorKey key;
    ASSERT_EQ(image->surface->GetColorKey(kColorKeySrcBlt, &key), dderr::kOk);
    // Low and high are equal, so the key is a single value and not a range that could swallow
    // neighbouring colours.
    EXPECT_EQ(key.low, c.key);
    EXPECT_EQ(key.high, c.key);

    // A keyed copy leaves the destination alone under transparent pixels.
    DDImage* dest = Image(std::vector<uint32_t>(6, 0xFF804020), 3, 2);
    ASSERT_NE(dest->EnsureSurface(), nullptr);
    const std::vector<uint32_t> before = Raw(dest);
    ASSERT_EQ(dest->surface->Blt(nullptr, image->surface, nullptr, kBltKeySrc, nullptr),
              dderr::kOk);
    const std::vector<uint32_t> after = Raw(dest);
    EXPECT_EQ(after[0], before[0]);
    EXPECT_EQ(after[4], before[4]);
    EXPECT_EQ(after[3], c.white);

    // Read back from the surface alone: truncated channels; the key reads transparent.
    image->DropSoftwareCopies();
    // With no bits left, the GetBits call below has to rebuild the pixels from the surface.
    ASSERT_EQ(image->bits, nullptr);
    const uint32_t* back = image->GetBits();
    EXPECT_EQ(back[3], c.whiteBack);
    // Only the alpha is checked, because the colour of a transparent pixel was replaced by the key
    // when the surface was filled.
    EXPECT_EQ(back[0] >> 24, 0u);
    EXPECT_EQ(back[1], 0xFF000000u);
  }
}

// The first transparent pixel is pure red, 0xF800 in 565. The visible 0xFF102030 becomes 0x1106,
// so nothing visible is red and the red itself serves as key. The transparent black pixel after it
// is stored as 0xF800 too.
TEST_F(DDImageTest, KeyIsTheFirstTransparentColourWithoutCollision) {
  Open(kFormat565);
  DDImage* image = Image({0xFF102030, 0x00FF0000, 0x00000000}, 3, 1);
  ASSERT_NE(image->EnsureSurface(), nullptr);
  EXPECT_EQ(Raw(image)[1], 0xF800u);
  EXPECT_EQ(Raw(image)[2], 0xF800u);
  // An opaque image gets no key.
  DDImage* opaque = Image({0xFF102030, 0xFF000000}, 2, 1);
  ASSERT_NE(opaque->EnsureSurface(), nullptr);
  ColorKey key;
  EXPECT_TRUE(Failed(opaque->surface->GetColorKey(kColorKeySrcBlt, &key)));
  // A translucent pixel: no surface, no lock.
  DDImage* soft = Image({0xFF102030, 0x80FF0000}, 2, 1);
  // A colour key can only say shown or not shown, so alpha 0x80 has no place in a surface. Lock
  // depends on having a surface and fails with it.
  EXPECT_EQ(soft->EnsureSurface(), nullptr);
  EXPECT_FALSE(soft->Lock());
}

// Palettize gives up the 32-bit bits, so the surface can only be filled by looking each index up
// in the colour table. Two alternating colours show a wrong index at once.
TEST_F(DDImageTest, PalettizedImageFillsItsSurfaceFromTheTable) {
  Open(kFormatRgb32);
  std::vector<uint32_t> pixels(16);
  for (int i = 0; i < 16; ++i) pixels[i] = 0xFF000000u | (i % 3 == 0 ? 0x112233u : 0x445566u);
  DDImage* image = Image(pixels, 4, 4);
  ASSERT_TRUE(image->Palettize());
  EXPECT_EQ(image->bits, nullptr);
  ASSERT_NE(image->EnsureSurface(), nullptr);
  const std::vector<uint32_t> raw = Raw(image);
  // The raw 32-bit surface value carries no alpha here, so it is masked off the expected pixel.
  for (int i = 0; i < 16; ++i) EXPECT_EQ(raw[i], pixels[i] & 0xFFFFFF) << i;
}

// Locks on an image nest by count while the surface itself is locked once. The direct
// surface->Lock calls probe that state from outside: busy while one image lock remains, free after
// the last Unlock.
TEST_F(DDImageTest, LocksAndLifeCycle) {
  Open(kFormatRgb32);
  DDImage* image = Image(std::vector<uint32_t>(4, 0xFF123456), 2, 2);
  EXPECT_TRUE(image->Lock());
  EXPECT_TRUE(image->Lock());
  EXPECT_EQ(image->lockCount, 2);
  EXPECT_TRUE(image->Unlock());
  SurfaceDesc probe;
  EXPECT_EQ(image->surface->Lock(nullptr, &probe, 0), dderr::kSurfaceBusy);  // still locked
  EXPECT_TRUE(image->Unlock());
  EXPECT_EQ(image->surface->Lock(nullptr, &probe, 0), dderr::kOk);
  (void)image->surface->Unlock(nullptr);
  EXPECT_FALSE(image->Unlock());  // unbalanced: refused, the count stays at 0
  EXPECT_EQ(image->lockCount, 0);

  // ReleaseBits keeps the pixels in the surface.
  const int live = DDSurface::LiveCount();
  image->ReleaseBits();
  EXPECT_EQ(image->bits, nullptr);
  ASSERT_NE(image->surface, nullptr);
  // At 32 bits the trip through the surface loses nothing, and an image without a key reads back
  // with alpha 255.
  EXPECT_EQ(image->GetBits()[3], 0xFF123456u);

  // Create lets the surface go without reading it back.
  image->DropSoftwareCopies();
  image->Create(3, 3);
  EXPECT_EQ(image->surface, nullptr);
  EXPECT_EQ(image->bits, nullptr);
  EXPECT_EQ(DDSurface::LiveCount(), live - 1);

  // UseVideoMemory: the second call with the same value does nothing.
  DDImage* other = Image(std::vector<uint32_t>(4, 0xFF0000FF), 2, 2);
  ASSERT_NE(other->EnsureSurface(), nullptr);
  other->DropSoftwareCopies();
  // Changing the kind of memory gives up the present surface. Here it holds the only copy of the
  // pixels, so they have to be saved first; the next EnsureSurface then makes a video memory
  // surface.
  other->UseVideoMemory(true);
  EXPECT_EQ(other->surface, nullptr);
  EXPECT_EQ(other->GetBits()[0], 0xFF0000FFu);  // read back before the surface went
  ASSERT_NE(other->EnsureSurface(), nullptr);
  SurfaceDesc desc;
  ASSERT_EQ(other->surface->GetSurfaceDesc(&desc), dderr::kOk);
  EXPECT_NE(desc.caps & kCapsVideoMemory, 0u);
  DDSurface* kept = other->surface;
  other->UseVideoMemory(true);
  EXPECT_EQ(other->surface, kept);
}

// Covers an image that has given up its bits before it ever had a surface. For 0xFFF8FC08 the 565
// value is 0xFFE1 (31, 63, 1), which reads back as F8, FC, 08, so an exact comparison is possible
// in both formats.
TEST_F(DDImageTest, AnImageWhoseBitsWereReleasedFillsItsLaterSurfaceFromTheDisplayCopy) {
  for (const PixelFormat& format : {kFormatRgb32, kFormat565}) {
    SCOPED_TRACE(format.bitCount);
    Open(format);
    // Exact in both formats: every channel keeps its top bits only.
    const std::vector<uint32_t> pixels = {0xFFF8FC08, 0xFF0804F8, 0xFF000000, 0xFFF8FCF8};
    DDImage* image = Image(pixels, 2, 2);
    image->ReleaseBits();  // no surface yet: the display-format copy stays
    ASSERT_EQ(image->bits, nullptr);
    ASSERT_EQ(image->surface, nullptr);
    ASSERT_NE(image->EnsureSurface(), nullptr);  // a surface draw needs one
    image->DropSoftwareCopies();                 // as the draw does afterwards
    const uint32_t* read = image->GetBits();     // read back from the surface
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(std::vector<uint32_t>(read, read + 4), pixels);
  }
}

// Each operation in the table makes an image let go of its surface at some point. With a lock held
// the letting go must wait, or the pixel pointer given out by Lock would refer to freed memory.
TEST_F(DDImageTest, TheSurfaceOutlivesEveryLockOnIt) {
  Open(kFormatRgb32);
  struct Case {
    const char* what;
    std::function<void(DDImage*)> letGo;
  };
  const Case cases[] = {
      {"MarkBitsChanged", [](DDImage* i) { i->MarkBitsChanged(); }},
      {"ReleaseSurface", [](DDImage* i) { i->ReleaseSurface(); }},
      {"Create", [](DDImage* i) { i->Create(2, 2); }},
      {"Palettize", [](DDImage* i) { ASSERT_TRUE(i->Palettize()); }},
      {"UseVideoMemory", [](DDImage* i) { i->UseVideoMemory(true); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DDImage* image = Image(std::vector<uint32_t>(4, 0xFF123456), 2, 2);
    // Taken before the first Lock, which makes the surface: live + 1 means it still exists, live
    // means it has gone.
    const int live = DDSurface::LiveCount();
    ASSERT_TRUE(image->Lock());
    ASSERT_EQ(DDSurface::LiveCount(), live + 1);
    c.letGo(image);
    // Still locked: a nested lock and writes through the locked pixels stay
    // within the surface, which goes only at the last Unlock.
    ASSERT_TRUE(image->Lock());
    ASSERT_NE(image->lockedDesc.pixels, nullptr);
    static_cast<uint32_t*>(image->lockedDesc.pixels)[0] = 0x00ABCDEF;
    EXPECT_TRUE(image->Unlock());
    EXPECT_EQ(DDSurface::LiveCount(), live + 1);
    EXPECT_TRUE(image->Unlock());
    EXPECT_EQ(DDSurface::LiveCount(), live);
    EXPECT_EQ(image->surface, nullptr);
    // The next lock makes a surface of its own.
    ASSERT_TRUE(image->Lock());
    EXPECT_EQ(DDSurface::LiveCount(), live + 1);
    EXPECT_TRUE(image->Unlock());
  }
}

// An adoption while locked waits for the last Unlock: the locked surface
// stays writable until then, and a later release undoes the adoption.
TEST_F(DDImageTest, AnAdoptionWaitsForTheLastUnlock) {
  Open(kFormatRgb32);
  for (bool releasedAfter : {false, true}) {
    SCOPED_TRACE(releasedAfter ? "released after the adoption" : "adopted");
    DDImage* image = Image(std::vector<uint32_t>(4, 0xFF123456), 2, 2);
    // The lender is 4 x 3 and the borrower 2 x 2, so the size shows below whether the adoption has
    // taken place.
    DDImage* lender = Image(std::vector<uint32_t>(12, 0xFF654321), 4, 3);
    DDSurface* lent = lender->EnsureSurface();
    ASSERT_NE(lent, nullptr);
    // The lent surface is already counted. The image's own surface adds one while it is locked,
    // and after the last Unlock the count returns to live in both passes, whether or not the lent
    // surface was adopted.
    const int live = DDSurface::LiveCount();
    ASSERT_TRUE(image->Lock());
    DDSurface* locked = image->surface;
    ASSERT_EQ(DDSurface::LiveCount(), live + 1);
    image->AdoptSurface(lent);
    if (releasedAfter) image->ReleaseSurface();
    EXPECT_EQ(image->surface, locked);
    ASSERT_TRUE(image->Lock());
    static_cast<uint32_t*>(image->lockedDesc.pixels)[0] = 0x00ABCDEF;
    EXPECT_TRUE(image->Unlock());
    EXPECT_EQ(DDSurface::LiveCount(), live + 1);
    EXPECT_TRUE(image->Unlock());
    EXPECT_EQ(DDSurface::LiveCount(), live);
    if (releasedAfter) {
      EXPECT_EQ(image->surface, nullptr);
      EXPECT_FALSE(image->surfaceAdopted);
    } else {
      EXPECT_EQ(image->surface, lent);
      EXPECT_TRUE(image->surfaceAdopted);
      EXPECT_EQ(image->width, 4);
      EXPECT_EQ(image->height, 3);
    }
    // The lender's reference is untouched either way.
    images.erase(std::remove_if(images.begin(), images.end(),
                                [&](const auto& i) { return i.get() == image; }),
                 images.end());
    // The borrower has just been destroyed. It may give back only its own hold on the lent
    // surface, so the lender must still be able to lock it.
    EXPECT_EQ(lender->surface, lent);
    ASSERT_TRUE(lender->Lock());
    EXPECT_TRUE(lender->Unlock());
  }
}

// The same five draws go to four kinds of image. The 3-D target passes them to the renderer; a
// translucent image is drawn in its bits; an opaque image on a 2-D display is drawn in its
// surface; an opaque image on a 3-D display takes fills and lines in software but spans in a
// surface.
TEST_F(DDImageTest, RoutingOfFillsLinesPolygonsAndSpans) {
  const uint8_t coverage[4] = {255, 255, 255, 255};
  // The fields are row, first column and length, so this span covers (1, 1) and (2, 1).
  const Span span{1, 1, 2};
  const Point points[3] = {{0, 0}, {4, 0}, {0, 4}};
  for (const char* kind : {"target", "translucent", "opaque2D", "opaque3D"}) {
    SCOPED_TRACE(kind);
    const std::string k = kind;
    Open(kFormatRgb32, k == "target" || k == "opaque3D");
    DDImage* image;
    if (k == "target") {
      image = display->GetScreenImage();
    } else {
      std::vector<uint32_t> pixels(16, 0xFF000000);
      // A single pixel with alpha 0x80 is enough to keep the whole image out of a surface.
      if (k == "translucent") pixels[15] = 0x80000000;
      image = Image(pixels, 4, 4);
    }
    const Color red(255, 0, 0);
    const bool isTarget = k == "target";
    EXPECT_EQ(image->FillPolygon(points, 3, Rect(0, 0, 4, 4), red, 0, 0, 0), isTarget);
    image->FillRect(Rect(0, 0, 2, 2), red, 0);
    image->DrawLine(0, 0, 3, 2, red, 0);
    image->DrawLineAA(0, 0, 3, 2, red, 0);
    image->FillSpansWithCoverage(&span, 1, red, 0, coverage, 1, 1, 2);
    if (isTarget) {
      // The anti-aliased line arrives as a plain DrawLine, hence two of them. The spans arrive as
      // a blit of an image the size of their bounding box, 2 x 1 at (1, 1).
      EXPECT_EQ(renderer->calls, (std::vector<std::string>{"FillPoly", "FillRect", "DrawLine",
                                                           "DrawLine", "Blit 2x1 at 1,1"}));
    } else {
      if (renderer != nullptr) {
        EXPECT_TRUE(renderer->calls.empty());
      }
      const bool software = k == "translucent" || k == "opaque3D";
      if (k == "opaque3D") {
        // The spans have no software test: they made a surface and drew there.
        ASSERT_NE(image->surface, nullptr);
        EXPECT_EQ(image->bits, nullptr);
      } else if (software) {
        EXPECT_EQ(image->surface, nullptr);
        ASSERT_NE(image->bits, nullptr);
      } else {
        ASSERT_NE(image->surface, nullptr);
        EXPECT_EQ(image->bits, nullptr);  // drawn in the surface, copies dropped
      }
      // Every path drew the fill (at (0, 1), off the line) and the spans.
      const uint32_t* bits = image->GetBits();
      // Index 4 is pixel (0, 1). A software fill stores red 255 as it is, while the 32-bit surface
      // fill weighs it by 255/256: 255 * 255 >> 8 = 254, or 0xFE. In the opaque3D case the
      // software result was carried into the surface that the spans made, so it still reads 0xFF.
      EXPECT_EQ(bits[4] & 0xFF0000, software ? 0xFF0000u : 0xFE0000u);
      // Index 6 is pixel (2, 1), the last one under the span.
      EXPECT_NE(bits[4 + 2] & 0xFF0000, 0u);
    }
    // The next Open destroys the display and with it the renderer, so the pointer is cleared
    // before the next kind is tried.
    renderer = nullptr;
  }
}

// Pixel values of the surface routines, one case a row.
TEST_F(DDImageTest, SurfaceRoutinePixelValues) {
  struct Case {
    const char* what;
    PixelFormat format;
    uint32_t start;  // every pixel of the 4 x 4 image, ARGB
    std::function<void(DDImage*)> draw;
    int x, y;
    uint32_t expected;  // raw surface value
  };
  const Color white(255, 255, 255);
  // Some of the values worked out: grey 0x808080 is 16, 32, 16 in 565, or 0x8410, so alpha 0 and
  // coverage 0 must leave exactly that. Red at alpha 128 over black gives 15 of 31, or 0x7800.
  // Adding 32, 64, 128 to 0x101010 gives 0x305090, and white added to white stays at the channel
  // maximum. A white 565 line ends at 30, 62, 30, or 0xF7DE, whereas a white 565 fill reaches
  // 0xFFFF.
  const Case cases[] = {
      {"565 solid white", kFormat565, 0xFF000000,
       [&](DDImage* i) { i->FillRect(Rect(0, 0, 4, 4), white, 0); }, 1, 1, 0xFFFF},
      {"32 solid white", kFormatRgb32, 0xFF000000,
       [&](DDImage* i) { i->FillRect(Rect(0, 0, 4, 4), white, 0); }, 1, 1, 0x00FEFEFE},
      {"565 alpha 0", kFormat565, 0xFF808080,
       [&](DDImage* i) { i->FillRect(Rect(0, 0, 4, 4), Color(255, 0, 0, 0), 0); }, 2, 2, 0x8410},
      {"32 alpha 0", kFormatRgb32, 0xFF808080,
       [&](DDImage* i) { i->FillRect(Rect(0, 0, 4, 4), Color(255, 0, 0, 0), 0); }, 2, 2, 0x808080},
      {"565 alpha 128 red over black", kFormat565, 0xFF000000,
       [&](DDImage* i) { i->FillRect(Rect(0, 0, 4, 4), Color(255, 0, 0, 128), 0); }, 0, 0, 0x7800},
      {"additive white on white", kFormat565, 0xFFFFFFFF,
       [&](DDImage* i) { i->FillRect(Rect(0, 0, 4, 4), white, 1); }, 3, 3, 0xFFFF},
      {"additive grey", kFormatRgb32, 0xFF101010,
       [&](DDImage* i) { i->FillRect(Rect(0, 0, 4, 4), Color(32, 64, 128), 1); }, 0, 0, 0x305090},
      {"horizontal line is a fill", kFormatRgb32, 0xFF000000,
       [&](DDImage* i) { i->DrawLine(0.0, 3.0, 3.0, 3.0, white, 0); }, 3, 3, 0x00FEFEFE},
      {"vertical line is a fill", kFormatRgb32, 0xFF000000,
       [&](DDImage* i) { i->DrawLine(2.5, 1.0, 2.5, 3.0, white, 0); }, 2, 3, 0x00FEFEFE},
      {"line colour 5-bit", kFormat565, 0xFF000000,
       [&](DDImage* i) { i->DrawLine(0, 0, 3, 3, white, 0); }, 2, 2, 0xF7DE},
      {"diagonal misses off-pixels", kFormat565, 0xFF000000,
       [&](DDImage* i) { i->DrawLine(0, 0, 3, 3, white, 0); }, 1, 2, 0},
      {"coverage 0 leaves", kFormat565, 0xFF808080,
       [&](DDImage* i) {
         const uint8_t c[1] = {0};
         const Span s{1, 1, 1};
         i->FillSpansWithCoverage(&s, 1, white, 0, c, 1, 1, 1);
       },
       1, 1, 0x8410},
      {"coverage 255 is 255/256", kFormatRgb32, 0xFF000000,
       [&](DDImage* i) {
         // Full coverage still weighs 255/256 on top of the fill's own weighting, so white ends at
         // 0xFD, one step below the 0xFE of a solid fill.
         const uint8_t c[1] = {255};
         const Span s{1, 1, 1};
         i->FillSpansWithCoverage(&s, 1, white, 0, c, 1, 1, 1);
       },
       1, 1, 0x00FDFDFD},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Open(c.format);
    DDImage* image = Image(std::vector<uint32_t>(16, c.start), 4, 4);
    c.draw(image);
    ASSERT_NE(image->surface, nullptr);
    // Null bits show that the draw took the surface route and dropped the older software copies.
    EXPECT_EQ(image->bits, nullptr);
    EXPECT_EQ(Raw(image)[c.y * 4 + c.x], c.expected);
  }
}

TEST_F(DDImageTest, AnAntiAliasedLineWeighsItsEndPixelAsIfTheImageWentOn) {
  // Within one row in reverse order the walk wraps one row down on its first
  // step: below a short image, while its end pixel is still inside.
  for (const PixelFormat& format : {kFormatRgb32, kFormat565}) {
    SCOPED_TRACE(format.bitCount);
    Open(format);
    // At y = 3.5 the line touches rows 3 and 4, and row 4 exists only in the tall image. The first
    // four rows of both must still agree, so clipping may not alter the weights of pixels that are
    // inside.
    DDImage* shortImage = Image(std::vector<uint32_t>(8 * 4, 0xFF000000), 8, 4);
    DDImage* tallImage = Image(std::vector<uint32_t>(8 * 8, 0xFF000000), 8, 8);
    for (DDImage* image : {shortImage, tallImage})
      image->DrawLineAA(1.0, 3.5, 4.5, 3.25, Color(255, 255, 255), 0);
    const std::vector<uint32_t> tall = Raw(tallImage);
    EXPECT_EQ(Raw(shortImage), std::vector<uint32_t>(tall.begin(), tall.begin() + 8 * 4));
  }
}

TEST_F(DDImageTest, DiagonalAndModeTwo) {
  Open(kFormatRgb32);
  DDImage* image = Image(std::vector<uint32_t>(16, 0xFF000000), 4, 4);
  image->DrawLine(0, 0, 3, 3, Color(255, 255, 255), 0);
  const std::vector<uint32_t> raw = Raw(image);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) {
      EXPECT_EQ(raw[y * 4 + x] != 0, x == y) << x << "," << y;
    }
  // Draw mode 2 on the surface path draws nothing and drops the copies.
  image->GetBits();
  image->DrawLine(0, 3, 3, 0, Color(255, 255, 255), 2);
  // GetBits above had just brought the bits back, so finding them null shows that even a draw
  // without effect drops them.
  EXPECT_EQ(image->bits, nullptr);
  EXPECT_EQ(Raw(image), raw);
}

TEST_F(DDImageTest, PartlyOutsideWritesNothingOutside) {
  Open(kFormat565);
  DDImage* image = Image(std::vector<uint32_t>(20, 0xFF000000), 5, 4);
  // The rectangle reaches past all four edges and paints the whole 5 x 4 image white. The additive
  // red line then cannot change white any further.
  image->FillRect(Rect(-3, -2, 20, 20), Color(255, 255, 255), 0);
  image->DrawLine(-10.5, -3.0, 30.0, 11.0, Color(255, 0, 0), 1);
  const Span spans[2] = {{-1, 0, 3}, {2, 3, 9}};
  std::vector<uint8_t> coverage(64, 200);
  // The coverage table starts at column -3, row -1 with 16 bytes a row. The span on row 2 from
  // column 3 therefore begins at 3 * 16 + 6 = 54 and its nine entries end at 62, within the 64
  // supplied. The other span lies on row -1 and must be skipped whole.
  image->FillSpansWithCoverage(spans, 2, Color(0, 0, 255), 0, coverage.data(), -3, -1, 16);
  const std::vector<uint32_t> raw = Raw(image);
  EXPECT_EQ(raw.size(), 20u);  // ASan guards the rest
  // Pixel (0, 0) lies under no span, so it keeps the white of the fill.
  EXPECT_EQ(raw[0], 0xFFFFu);
}

TEST_F(DDImageTest, FailingSurfacesKeepThePixels) {
  Open(kFormatRgb32);
  // Counted after Open, so the display's own surfaces are included and the final comparison
  // concerns the images alone.
  const int live = DDSurface::LiveCount();
  {
    DisplaySystem::Get().InjectFault("CreateSurface", dderr::kOutOfMemory, 0, -1);
    DDImage* image = Image(std::vector<uint32_t>(16, 0xFF010203), 4, 4);
    image->FillRect(Rect(0, 0, 2, 2), Color(255, 0, 0), 0);
    image->DrawLine(0, 0, 3, 2, Color(0, 255, 0), 0);
    // No spans and no coverage table: the call has to accept this and leave the pixels alone.
    image->FillSpansWithCoverage(nullptr, 0, Color(0, 0, 255), 0, nullptr, 0, 0, 0);
    EXPECT_EQ(image->surface, nullptr);
    ASSERT_NE(image->bits, nullptr);  // drawn in software instead
    // Pixel (0, 1) is inside the 2 x 2 fill and off the line, so it shows the plain software red.
    // Index 12, checked below, is (0, 3), which neither draw touches.
    EXPECT_EQ(image->bits[4], 0xFFFF0000u);
    EXPECT_NE(image->bits[0], 0xFFFF0000u);  // the line went over the fill
    EXPECT_EQ(image->bits[12], 0xFF010203u);
    DisplaySystem::Get().ClearFaults();
  }
  {
    // A surface that cannot be locked: nothing is lost.
    DDImage* image = Image(std::vector<uint32_t>(16, 0xFF010203), 4, 4);
    ASSERT_NE(image->EnsureSurface(), nullptr);
    // Leaves the surface as the only holder of the pixels, so a draw that gave it up after a
    // failed lock would lose them.
    image->DropSoftwareCopies();
    DisplaySystem::Get().InjectFault("Lock", dderr::kSurfaceLost, 0, -1);
    image->FillRect(Rect(0, 0, 2, 2), Color(255, 0, 0), 0);
    image->DrawLine(0, 0, 3, 2, Color(0, 255, 0), 1);
    const uint8_t c[1] = {255};
    const Span s{0, 0, 1};
    image->FillSpansWithCoverage(&s, 1, Color(0, 0, 255), 0, c, 0, 0, 1);
    EXPECT_EQ(image->GetBits(), nullptr);
    // A lock that fails must not be counted, or a later Unlock would release a lock that was never
    // taken.
    EXPECT_EQ(image->lockCount, 0);
    DisplaySystem::Get().ClearFaults();
    ASSERT_NE(image->GetBits(), nullptr);
    EXPECT_EQ(image->GetBits()[0], 0xFF010203u);
  }
  {
    // A new surface that cannot be filled is not kept.
    DDImage* image = Image(std::vector<uint32_t>(16, 0xFF010203), 4, 4);
    DisplaySystem::Get().InjectFault("Lock", dderr::kSurfaceLost);
    EXPECT_EQ(image->EnsureSurface(), nullptr);
    // The surface was given up but the bits it was to be filled from are still there.
    EXPECT_EQ(image->GetBits()[5], 0xFF010203u);
  }
  images.clear();
  EXPECT_EQ(DDSurface::LiveCount(), live);
}

TEST_F(DDImageTest, SpansOnTheTargetLeaveTheCallersSpans) {
  Open(kFormatRgb32, true);
  // The spans cover columns 5 to 8 on row 10 and 7 to 8 on row 12, so their bounding box is 4 x 3
  // at (5, 10). Moving them to the box's origin for the blit must happen on a copy: the caller's
  // first span still has to read 5 and 10 afterwards.
  Span spans[2] = {{10, 5, 4}, {12, 7, 2}};
  const uint8_t coverage[64] = {};
  display->GetScreenImage()->FillSpansWithCoverage(spans, 2, Color(1, 2, 3), 0, coverage, 5, 10, 8);
  EXPECT_EQ(spans[0].x, 5);
  EXPECT_EQ(spans[0].y, 10);
  EXPECT_EQ(renderer->calls, std::vector<std::string>{"Blit 4x3 at 5,10"});
  renderer = nullptr;
}

// Life-cycle operations and opaque fills in random order always read back
// what a shadow copy holds (fills applied to it by the documented formula).
TEST_F(DDImageTest, RandomSequenceMatchesAShadow) {
  Open(kFormatRgb32);
  constexpr int kW = 9, kH = 7;
  // A fixed seed repeats the same sequence on each run, so the step number in a failure message
  // can be reproduced.
  std::mt19937 random(5);
  std::vector<uint32_t> shadow(kW * kH);
  // Alpha stays 255 throughout, since any translucent pixel would send the fills down the software
  // route with other rounding.
  for (auto& p : shadow) p = 0xFF000000u | (random() & 0xFFFFFF);
  DDImage* image = Image(shadow, kW, kH);
  // Each channel is brought down to its plain value, multiplied by its mask, shifted right by 8
  // and masked again. Red 0x80 gives 0x80 * 0xFF0000 >> 8 = 0x7F8000, masked to 0x7F0000, so a
  // nonzero channel comes out one lower. The largest product, 255 * 0xFF0000, still fits in 32
  // bits.
  const auto surfaceValue = [](uint32_t c) {  // a solid 32-bit fill of c
    uint32_t v = 0;
    for (uint32_t m : {0xFF0000u, 0xFF00u, 0xFFu}) v |= (((c & m) / (m & (~m + 1))) * m >> 8) & m;
    return v;
  };
  for (int step = 0; step < 400; ++step) {
    switch (random() % 9) {
      case 0:
        image->EnsureSurface();
        break;
      case 1:
        image->DropSoftwareCopies();
        break;
      case 2:
        image->ReleaseSurface();
        break;
      case 3:
        image->ReleaseBits();
        break;
      case 4:
        image->UseVideoMemory(random() % 2 == 0);
        break;
      case 5:
        image->MarkBitsChanged();
        break;
      case 6: {
        const uint32_t c = random() & 0xFFFFFF;
        // Sizes run from 0 to 4 and positions up to the last row and column, so empty rectangles
        // and ones that hang over the right or bottom edge occur. The shadow is filled only within
        // the part cut to the image.
        const Rect r(static_cast<int>(random() % kW), static_cast<int>(random() % kH),
                     static_cast<int>(random() % 5), static_cast<int>(random() % 5));
        const bool onSurface = image->surface != nullptr || image->bits != nullptr;
        image->FillRect(r, Color(0xFF000000u | c), 0);
        if (onSurface) {
          const Rect cut = r.Intersect(Rect(0, 0, kW, kH));
          for (int y = cut.y; y < cut.y + cut.height; ++y)
            for (int x = cut.x; x < cut.x + cut.width; ++x)
              shadow[y * kW + x] = 0xFF000000u | surfaceValue(c);
        }
        break;
      }
      case 7:
        ASSERT_TRUE(image->Lock());
        image->Unlock();
        break;
      case 8:
        // Reading back never changes anything.
        image->GetBits();
        break;
    }
    const uint32_t* bits = image->GetBits();
    ASSERT_NE(bits, nullptr) << step;
    for (int i = 0; i < kW * kH; ++i)
      ASSERT_EQ(bits[i], shadow[i]) << "step " << step << " at " << i;
  }
}

}  // namespace
}  // namespace Quib
