/*
 * Runs DDInterface against a simulated display machine and compares what reaches a headless window
 * with what was drawn. A test picks a machine, which also builds a fresh display, then calls Init
 * with a window, draws into the draw surface or the screen image and calls Redraw. Pixels are
 * compared in the display's raw format, since 16-bit surfaces cut the low bits of a colour.
 * Failure paths are reached by faults injected into DisplaySystem, a singleton shared by the
 * tests, so the fixture resets it around them.
 */
#include "framework/ddimage/dd_interface.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "framework/ddimage/dd_image.h"
#include "framework/graphics/graphics.h"
#include "framework/graphics/image_host.h"
#include "platform/headless/headless_display_window.h"

namespace Quib {
namespace {

using namespace platform;

// Plays the 3-D back end: the constructor argument decides whether Init succeeds, and a test may
// fill error later to act out a 3-D call that failed after a good start.
class FakeRenderer : public DisplayRenderer {
 public:
  explicit FakeRenderer(bool ok) : ok_(ok) {}
  bool Init(DDInterface*) override { return ok_; }
  // A failed start reports a fixed text; after a good one the text is empty until a test sets
  // error.
  std::string ErrorText() override { return ok_ ? error : "CreateDevice: D3DERR_INITFAILED"; }
  std::string error;

 private:
  bool ok_;
};

// Owns the host, the settings and the display under test. The display keeps pointers to the first
// two, so it is declared last and destroyed first.
class DisplayTest : public ::testing::Test {
 protected:
  void SetUp() override { Machine(DisplayMachine()); }
  void TearDown() override {
    // The display goes before the system is reset, so that it lets go of its surfaces while the
    // machine they came from still exists.
    display.reset();
    DisplaySystem::Get().Reset();
  }
  // Swaps the simulated machine and builds a new display on it, which still needs Init. Only width
  // and height are set again: other settings, such as fullScreenBits, keep their value from an
  // earlier loop pass.
  void Machine(const DisplayMachine& machine) {
    display.reset();
    DisplaySystem::Get().Reset(machine);
    settings.width = 800;
    settings.height = 600;
    display = std::make_unique<DDInterface>(&host, &settings);
  }
  // The draw surface as the display's raw pixel values.
  std::vector<uint32_t> DrawSurfacePixels() {
    // Collects the rows from top to bottom, so pixel (x, y) ends up at index y * width + x, which
    // the tests use throughout.
    SurfaceDesc d;
    EXPECT_EQ(display->drawSurface->Lock(nullptr, &d, kLockWait | kLockReadOnly), dderr::kOk);
    std::vector<uint32_t> out;
    for (int y = 0; y < d.height; ++y)
      for (int x = 0; x < d.width; ++x) {
        // The pitch counts bytes and may exceed the width of a row, so the row is found on a byte
        // pointer before the cast to pixels.
        const uint8_t* p = static_cast<uint8_t*>(d.pixels) + y * d.pitch;
        // 16-bit pixels are widened to 32 bits without conversion, which lets them be compared
        // directly with the window's pixels.
        out.push_back(d.format.bitCount == 32 ? reinterpret_cast<const uint32_t*>(p)[x]
                                              : reinterpret_cast<const uint16_t*>(p)[x]);
      }
    (void)display->drawSurface->Unlock(nullptr);
    return out;
  }
  // The multiplier is odd, so the low 24 bits differ for every index below 2^24, far more than the
  // 480,000 pixels of an 800 x 600 frame. Index 0 gives the seed itself as the colour.
  static uint32_t PatternPixel(int i, uint32_t seed) {
    return 0xFF000000u | ((static_cast<uint32_t>(i) * 2654435761u + seed) & 0xFFFFFF);
  }
  // The same frame written straight into the draw surface (3-D mode refuses locks
  // of the screen image).
  void WritePattern(uint32_t seed) {
    SurfaceDesc d;
    ASSERT_EQ(display->drawSurface->Lock(nullptr, &d, kLockWait), dderr::kOk);
    // Stores whole 32-bit values, so the display must be in a 32-bit format when this is called.
    for (int y = 0; y < d.height; ++y)
      for (int x = 0; x < d.width; ++x)
        reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(d.pixels) + y * d.pitch)[x] =
            DDImage::ToSurfacePixel(PatternPixel(y * d.width + x, seed), *display);
    (void)display->drawSurface->Unlock(nullptr);
  }
  // A frame with a different colour at every pixel, drawn through the screen image.
  void DrawPattern(uint32_t seed) {
    DDImage* screen = display->GetScreenImage();
    uint32_t* bits = screen->GetBits();
    // A failed assertion leaves only this helper, not the calling test.
    ASSERT_NE(bits, nullptr);
    for (int i = 0; i < screen->width * screen->height; ++i) bits[i] = PatternPixel(i, seed);
    // This moves the pixels to the surface and gives up the software copy, so the bits pointer
    // must not be used afterwards.
    screen->MarkBitsChanged();
  }

  ImageHost host;
  DisplaySettings settings;
  std::unique_ptr<DDInterface> display;
};

// In a window the format comes from the desktop; in full screen it comes from fullScreenBits, and
// at 16 bits the machine's format16 decides between 565 and 555.
TEST_F(DisplayTest, PixelFormatPerDesktopAndMode) {
  struct Case {
    PixelFormat desktop;
    bool windowed;
    int fullScreenBits;
    // Matters only for 16-bit full-screen rows: the last row has a 565 desktop and still ends up
    // with 555.
    PixelFormat format16;
    int bits;
    // The three arrays hold red, green and blue in that order.
    int masks[3];
    int shifts[3];
    int widths[3];
  };
  const Case cases[] = {
      {kFormatRgb32, true, 32, kFormat565, 32, {0xFF0000, 0xFF00, 0xFF}, {16, 8, 0}, {8, 8, 8}},
      {kFormatBgr32, true, 32, kFormat565, 32, {0xFF, 0xFF00, 0xFF0000}, {0, 8, 16}, {8, 8, 8}},
      {kFormat565, true, 32, kFormat565, 16, {0xF800, 0x7E0, 0x1F}, {11, 5, 0}, {5, 6, 5}},
      {kFormat555, true, 32, kFormat565, 16, {0x7C00, 0x3E0, 0x1F}, {10, 5, 0}, {5, 5, 5}},
      {kFormatRgb32, false, 32, kFormat565, 32, {0xFF0000, 0xFF00, 0xFF}, {16, 8, 0}, {8, 8, 8}},
      {kFormatRgb32, false, 16, kFormat565, 16, {0xF800, 0x7E0, 0x1F}, {11, 5, 0}, {5, 6, 5}},
      {kFormat565, false, 16, kFormat555, 16, {0x7C00, 0x3E0, 0x1F}, {10, 5, 0}, {5, 5, 5}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.desktop.bitCount << " " << c.desktop.redMask << " "
                                    << c.windowed << " " << c.fullScreenBits);
    DisplayMachine machine;
    machine.desktopFormat = c.desktop;
    machine.format16 = c.format16;
    Machine(machine);
    settings.fullScreenBits = c.fullScreenBits;
    HeadlessDisplayWindow window(800, 600);
    ASSERT_EQ(display->Init(&window, c.windowed), DDInterface::RESULT_OK) << display->errorText;
    EXPECT_EQ(display->rgbBits, c.bits);
    const int masks[] = {display->redMask, display->greenMask, display->blueMask};
    const int shifts[] = {display->redShift, display->greenShift, display->blueShift};
    const int widths[] = {display->redBits, display->greenBits, display->blueBits};
    const std::vector<int>* saturation[] = {&display->redSaturation, &display->greenSaturation,
                                            &display->blueSaturation};
    const uint32_t* tables[] = {display->redTable, display->greenTable, display->blueTable};
    for (int ch = 0; ch < 3; ++ch) {
      EXPECT_EQ(masks[ch], c.masks[ch]);
      EXPECT_EQ(shifts[ch], c.shifts[ch]);
      EXPECT_EQ(widths[ch], c.widths[ch]);
      // The saturation table clamps the sum of two channel values: with 5 bits the maximum is 31,
      // sums run from 0 to 62, and so it has 63 entries, the last one being 31.
      const int max = (1 << c.widths[ch]) - 1;
      ASSERT_EQ(saturation[ch]->size(), static_cast<size_t>(2 * max + 1));
      EXPECT_EQ((*saturation[ch])[max - 1], max - 1);
      EXPECT_EQ(saturation[ch]->back(), max);
      // The channel tables map an 8-bit value to bits already shifted into place, so 255 must give
      // the whole mask.
      EXPECT_EQ(tables[ch][255], static_cast<uint32_t>(c.masks[ch]));
      EXPECT_EQ(tables[ch][0], 0u);
    }
    // The flag means that blue has the lowest mask and red the highest; of these rows only the
    // kFormatBgr32 one has it false.
    EXPECT_EQ(gDisplayHasRgbOrder.load(), c.masks[2] < c.masks[1] && c.masks[1] < c.masks[0]);
    ASSERT_NE(display->GetScreenImage(), nullptr);
    EXPECT_EQ(display->GetScreenImage()->surface, display->drawSurface);
    EXPECT_EQ(display->GetScreenImage()->width, 800);
    EXPECT_TRUE(display->initialized);
  }
}

TEST_F(DisplayTest, ChannelTablesOf565) {
  DisplayMachine machine;
  machine.desktopFormat = kFormat565;
  Machine(machine);
  HeadlessDisplayWindow window(800, 600);
  ASSERT_EQ(display->Init(&window, true), DDInterface::RESULT_OK);
  // Five bits give 2 * 31 + 1 = 63 entries, the six bits of green 2 * 63 + 1 = 127.
  EXPECT_EQ(display->redSaturation.size(), 63u);
  EXPECT_EQ(display->greenSaturation.size(), 127u);
  EXPECT_EQ(display->blueSaturation.size(), 63u);
  EXPECT_EQ(display->redTable[255], 0xF800u);
  // The value is scaled and rounded down, not shifted: 128 * 31 / 255 is 15.6, so 15 << 11 =
  // 0x7800, while 128 >> 3 would give 16 and 0x8000.
  EXPECT_EQ(display->redTable[128], 0x7800u);
  EXPECT_EQ(display->redTable[1], 0u);
  // Green works the same way with 63 steps: 128 * 63 / 255 is 31.6, and 31 << 5 = 0x3E0.
  EXPECT_EQ(display->greenTable[128], 0x3E0u);
}

TEST_F(DisplayTest, RedrawCopiesTheScreenImageExactly) {
  for (const PixelFormat& format : {kFormatRgb32, kFormat565, kFormat555}) {
    for (bool windowed : {true, false}) {
      SCOPED_TRACE(testing::Message() << format.redMask << " windowed " << windowed);
      DisplayMachine machine;
      machine.desktopFormat = format;
      // Both fields get the same format, so the windowed and the full-screen pass run with the
      // same pixel layout.
      machine.format16 = format;
      Machine(machine);
      settings.fullScreenBits = static_cast<int>(format.bitCount);
      // The odd window position makes a mix-up of client and screen coordinates show as wrong
      // pixels.
      HeadlessDisplayWindow window(800, 600, windowed ? 37 : 0, windowed ? 11 : 0);
      ASSERT_EQ(display->Init(&window, windowed), DDInterface::RESULT_OK) << display->errorText;
      DrawPattern(12345);
      const std::vector<uint32_t> frame = DrawSurfacePixels();
      // The surface holds the top bits of each channel of what was drawn.
      const uint32_t first = 0xFF000000u | (12345u & 0xFFFFFF);
      EXPECT_EQ(frame[0], DDImage::ToSurfacePixel(first, *display));
      ASSERT_TRUE(display->Redraw());
      const int ox = window.ClientX();
      const int oy = window.ClientY();
      // Mismatches are counted, as one expectation per pixel could print 480,000 messages.
      int wrong = 0;
      for (int y = 0; y < 600; ++y)
        for (int x = 0; x < 800; ++x)
          wrong += window.Pixel(ox + x, oy + y) != frame[static_cast<size_t>(y) * 800 + x];
      EXPECT_EQ(wrong, 0);
      if (windowed) {
        EXPECT_EQ(window.Pixel(ox - 1, oy), 0u);  // the desktop around stays
      }
      // A partial redraw copies only its rectangle.
      DrawPattern(999);
      // The arguments are x, y, width and height, so (10, 20) is the first pixel inside and (9,
      // 20) lies just outside.
      const Rect part(10, 20, 30, 40);
      ASSERT_TRUE(display->Redraw(&part));
      const std::vector<uint32_t> next = DrawSurfacePixels();
      EXPECT_EQ(window.Pixel(ox + 10, oy + 20), next[20 * 800 + 10]);
      // In a window the rest stays; a flip shows the back buffer's older frame.
      if (windowed) {
        EXPECT_EQ(window.Pixel(ox + 9, oy + 20), frame[20 * 800 + 9]);
      }
      // Reading back gives the surface's colours, opaque.
      DDImage* screen = display->GetScreenImage();
      // Without the software copies GetBits has to read the surface again, which is what the next
      // lines check.
      screen->DropSoftwareCopies();
      EXPECT_EQ(screen->GetBits()[0], DDImage::FromSurfacePixel(next[0], *display));
      EXPECT_EQ(screen->GetBits()[0] >> 24, 0xFFu);
    }
  }
}

// 565 keeps five or six bits per channel, so a colour that went through the surface comes back
// changed.
TEST_F(DisplayTest, WhiteReadsBackWithTheLowBitsClear) {
  DisplayMachine machine;
  machine.desktopFormat = kFormat565;
  Machine(machine);
  HeadlessDisplayWindow window(800, 600);
  ASSERT_EQ(display->Init(&window, true), DDInterface::RESULT_OK);
  DDImage* screen = display->GetScreenImage();
  screen->GetBits()[5] = 0xFFFFFFFF;
  screen->MarkBitsChanged();
  EXPECT_EQ(screen->bits, nullptr);  // the surface holds the only copy
  // Red and blue come back as 31 << 3 = 0xF8 and green as 63 << 2 = 0xFC; the lost low bits are
  // zero, not filled up.
  EXPECT_EQ(screen->GetBits()[5], 0xFFF8FCF8u);
}

// Desktops of 24 and 8 bits are refused by a code of their own, without an error text, since no
// display call failed.
TEST_F(DisplayTest, InvalidColourDepths) {
  for (const PixelFormat& format : {kFormatRgb24, kFormat8}) {
    DisplayMachine machine;
    machine.desktopFormat = format;
    Machine(machine);
    HeadlessDisplayWindow window(800, 600);
    EXPECT_EQ(display->Init(&window, true), DDInterface::RESULT_INVALID_COLORDEPTH);
    EXPECT_EQ(display->errorText, "");
    EXPECT_EQ(DDInterface::GetResultName(6), "RESULT_INVALID_COLORDEPTH");
    EXPECT_FALSE(display->Redraw());
    // The refused Init leaves no primary surface behind, and Redraw reports failure instead of
    // using one.
    EXPECT_EQ(display->primarySurface, nullptr);
    // Images cannot get surfaces on such a display.
    SurfaceDesc desc;
    desc.flags = kDescCaps | kDescWidth | kDescHeight;
    desc.width = desc.height = 4;
    DDSurface* surface = nullptr;
    EXPECT_TRUE(Failed(display->CreateSurface(&desc, &surface)));
    EXPECT_EQ(surface, nullptr);
  }
}

TEST_F(DisplayTest, FailuresGiveTheirCodesAndTexts) {
  struct Case {
    bool windowed;
    const char* operation;
    HResult result;
    // How many calls of the operation succeed before the fault strikes. A windowed Init creates
    // the draw surface second and the OldCursorArea surface third, hence 1 and 2.
    int skip;
    int code;
    // The expected text is the label of the failing step, a colon and the name of the result code.
    const char* text;
  };
  const Case cases[] = {
      {false, "SetDisplayMode", dderr::kUnsupportedMode, 0, DDInterface::RESULT_DISPCHANGE_FAIL,
       "SetDisplayMode FullScreen: DDERR_UNSUPPORTEDMODE"},
      {false, "SetCooperativeLevel", dderr::Make(581), 0, DDInterface::RESULT_EXCLUSIVE_FAIL,
       "SetCooperativeLevel FullScreen: DDERR_EXCLUSIVEMODEALREADYSET"},
      {true, "CreateSurface", dderr::kOutOfVideoMemory, 1, DDInterface::RESULT_SURFACE_FAIL,
       "CreateSurface Windowed DrawSurface: DDERR_OUTOFVIDEOMEMORY"},
      {false, "CreateSurface", dderr::kOutOfMemory, 1, DDInterface::RESULT_SURFACE_FAIL,
       "CreateSurface FullScreen DrawSurface: E_OUTOFMEMORY"},
      {false, "GetAttachedSurface", dderr::kNotFound, 0, DDInterface::RESULT_SURFACE_FAIL,
       "GetAttachedSurface: DDERR_NOTFOUND"},
      {true, "CreateSurface", dderr::kOutOfMemory, 2, DDInterface::RESULT_SURFACE_FAIL,
       "CreateSurface OldCursorArea: E_OUTOFMEMORY"},
      {true, "CreateClipper", dderr::kOutOfMemory, 0, DDInterface::RESULT_FAIL,
       "CreateClipper Windowed: E_OUTOFMEMORY"},
      {true, "DirectDrawCreateEx", dderr::kGeneric, 0, DDInterface::RESULT_DD_CREATE_FAIL,
       "DirectDrawCreateEx: DSERR_GENERIC"},
      {true, "QueryInterface", dderr::kGeneric, 0, DDInterface::RESULT_DD_CREATE_FAIL,
       "QueryrInterface IID_IDirectDraw: DSERR_GENERIC"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Machine(DisplayMachine());
    HeadlessDisplayWindow window(800, 600);
    // The fault must be armed after Machine, which resets the system, and before Init. It strikes
    // once, so the second Init below runs undisturbed.
    DisplaySystem::Get().InjectFault(c.operation, c.result, c.skip);
    EXPECT_EQ(display->Init(&window, c.windowed), c.code);
    EXPECT_EQ(display->errorText, c.text);
    EXPECT_FALSE(display->initialized);
    EXPECT_FALSE(display->Redraw());
    // The next Init starts afresh and succeeds.
    EXPECT_EQ(display->Init(&window, c.windowed), DDInterface::RESULT_OK);
  }
  // A mode the machine does not have.
  Machine(DisplayMachine());
  // Here no fault is injected: the simulated machine itself rejects the 24-bit mode.
  settings.fullScreenBits = 24;
  HeadlessDisplayWindow window(800, 600);
  EXPECT_EQ(display->Init(&window, false), DDInterface::RESULT_DISPCHANGE_FAIL);
  EXPECT_EQ(display->errorText, "SetDisplayMode FullScreen: DDERR_INVALIDMODE");
}

// When the machine lacks DirectDrawCreateEx, Init falls back to DirectDrawCreate.
TEST_F(DisplayTest, OlderCreationEntryIsTestedLate) {
  DisplayMachine machine;
  machine.hasCreateEx = false;
  Machine(machine);
  HeadlessDisplayWindow window(800, 600);
  EXPECT_EQ(display->Init(&window, true), DDInterface::RESULT_OK);
  // The first Init succeeded through the old entry; a fault there now shows that its result is
  // checked too.
  DisplaySystem::Get().InjectFault("DirectDrawCreate", dderr::kGeneric);
  EXPECT_EQ(display->Init(&window, true), DDInterface::RESULT_DD_CREATE_FAIL);
  EXPECT_EQ(display->errorText, "DirectDrawCreate: DSERR_GENERIC");
  // With neither entry present the code is the same as for an entry that fails.
  machine.hasCreate = false;
  Machine(machine);
  EXPECT_EQ(display->Init(&window, true), DDInterface::RESULT_DD_CREATE_FAIL);
}

TEST_F(DisplayTest, ResultNames) {
  const char* names[] = {"RESULT_OK",
                         "RESULT_FAIL",
                         "RESULT_DD_CREATE_FAIL",
                         "RESULT_SURFACE_FAIL",
                         "RESULT_EXCLUSIVE_FAIL",
                         "RESULT_DISPCHANGE_FAIL",
                         "RESULT_INVALID_COLORDEPTH",
                         "RESULT_UNKNOWN",
                         "RESULT_UNKNOWN"};
  // Codes 0 to 6 have names; 7, 8 and anything outside the range fall back to RESULT_UNKNOWN.
  for (int code = 0; code <= 8; ++code) EXPECT_EQ(DDInterface::GetResultName(code), names[code]);
  EXPECT_EQ(DDInterface::GetResultName(-1), "RESULT_UNKNOWN");
  // CheckDDResult returns true for a failure. A result counts as failed when its top bit is set,
  // so the positive code 1 passes.
  EXPECT_FALSE(display->CheckDDResult(1, "x"));
  EXPECT_TRUE(display->CheckDDResult(static_cast<HResult>(0x88760001u), "Op"));
  // A code without a name appears in the text as lowercase hexadecimal.
  EXPECT_EQ(display->errorText, "Op: 88760001");
}

TEST_F(DisplayTest, AspectCorrectionIn3DModeOnly) {
  DisplayMachine machine;
  machine.desktopWidth = 1680;
  machine.desktopHeight = 1050;
  Machine(machine);
  HeadlessDisplayWindow window(1680, 1050);
  // 2-D: the mode is the application's size.
  ASSERT_EQ(display->Init(&window, false), DDInterface::RESULT_OK);
  EXPECT_FALSE(display->aspectCorrected);
  EXPECT_EQ(DisplaySystem::Get().ScreenWidth(), 800);
  EXPECT_EQ(display->presentationRect, Rect(0, 0, 800, 600));

  // The renderer and the 3-D flag have to be in place before Init, which starts the renderer.
  display->SetRenderer(std::make_unique<FakeRenderer>(true));
  display->is3DMode = true;
  ASSERT_EQ(display->Init(&window, false), DDInterface::RESULT_OK);
  EXPECT_TRUE(display->aspectCorrected);
  EXPECT_EQ(display->displayWidth, 1680);
  EXPECT_EQ(display->displayHeight, 1050);
  // 1680 and 1050 share the factor 210, which leaves 8:5.
  EXPECT_EQ(display->displayRatio, Ratio(8, 5));
  // The 4:3 picture takes the full height of 1050 and is 1050 * 4 / 3 = 1400 wide; the remaining
  // 280 columns are split into two bars of 140.
  EXPECT_EQ(display->presentationRect, Rect(140, 0, 1400, 1050));
  EXPECT_EQ(DisplaySystem::Get().ScreenWidth(), 1680);
  WritePattern(7);
  const std::vector<uint32_t> frame = DrawSurfacePixels();
  ASSERT_TRUE(display->Redraw());
  // Scaled into the rectangle, black bars left and right.
  EXPECT_EQ(window.Pixel(139, 500), 0u);
  // The picture ends at 140 + 1400, so column 1540 is the first of the right bar and 1539 the last
  // of the picture.
  EXPECT_EQ(window.Pixel(1540, 500), 0u);
  EXPECT_EQ(window.Pixel(140, 0), frame[0]);
  EXPECT_EQ(window.Pixel(1539, 1049), frame.back());

  // A renderer that cannot start: result 7 with its text.
  display->SetRenderer(std::make_unique<FakeRenderer>(false));
  EXPECT_EQ(display->Init(&window, false), DDInterface::RESULT_3D_FAIL);
  EXPECT_EQ(display->errorText, "3D init error: CreateDevice: D3DERR_INITFAILED");
  EXPECT_EQ(DDInterface::GetResultName(7), "RESULT_UNKNOWN");
  // The mode is switched off before the renderer is taken away, so the display is not left in 3-D
  // mode without one.
  display->is3DMode = false;
  display->SetRenderer(nullptr);
}

TEST_F(DisplayTest, A3DFailureMakesTheNextPresentFailAndLeave3D) {
  auto renderer = std::make_unique<FakeRenderer>(true);
  // The display takes ownership below; this pointer stays usable while the display keeps the
  // renderer.
  FakeRenderer* fake = renderer.get();
  display->SetRenderer(std::move(renderer));
  display->is3DMode = true;
  HeadlessDisplayWindow window(800, 600);
  ASSERT_EQ(display->Init(&window, true), DDInterface::RESULT_OK);
  EXPECT_TRUE(display->Redraw());
  // A text set after a good start stands for a failed 3-D call; the next Redraw finds it, fails
  // and drops to 2-D mode.
  fake->error = "DrawPrimitive: D3DERR_INVALIDVERTEXTYPE";
  EXPECT_FALSE(display->Redraw());
  EXPECT_FALSE(display->is3DMode);
  // The flag must be cleared on the failing path too, or later cursor moves would only be recorded
  // and not drawn.
  EXPECT_FALSE(display->presenting);
}

// Rates are held between 60 and 100 Hz, and the period is 1000 / rate in whole milliseconds: 75 Hz
// gives 13. Both limits count as reliable; only a rate that had to be changed sets the unreliable
// flag.
TEST_F(DisplayTest, MonitorFrequencyClamps) {
  struct Case {
    unsigned hz;
    unsigned rate;
    unsigned period;
    bool unreliable;
  };
  for (const Case& c :
       {Case{120, 100, 10, true}, Case{0, 60, 16, true}, Case{59, 60, 16, true},
        Case{75, 75, 13, false}, Case{100, 100, 10, false}, Case{60, 60, 16, false}}) {
    DisplayMachine machine;
    machine.monitorFrequency = c.hz;
    Machine(machine);
    // The settings outlive each pass, so the flag is cleared to keep the previous case from
    // deciding this one.
    settings.refreshSyncUnreliable = false;
    HeadlessDisplayWindow window(800, 600);
    ASSERT_EQ(display->Init(&window, true), DDInterface::RESULT_OK);
    EXPECT_EQ(display->refreshRate, c.rate) << c.hz;
    EXPECT_EQ(display->framePeriod, c.period) << c.hz;
    EXPECT_EQ(settings.refreshSyncUnreliable, c.unreliable) << c.hz;
  }
  Machine(DisplayMachine());
  HeadlessDisplayWindow window(800, 600);
  // A failed query is treated like an unknown rate and gives 60.
  DisplaySystem::Get().InjectFault("GetMonitorFrequency", dderr::kGeneric);
  ASSERT_EQ(display->Init(&window, true), DDInterface::RESULT_OK);
  EXPECT_EQ(display->refreshRate, 60u);
}

TEST_F(DisplayTest, TraceLines) {
  HeadlessDisplayWindow window(800, 600);
  // Trace output reaches stderr here, and capturing has to begin before Init, which writes the
  // lines.
  testing::internal::CaptureStderr();
  ASSERT_EQ(display->Init(&window, true), DDInterface::RESULT_OK);
  const std::string trace = testing::internal::GetCapturedStderr();
  EXPECT_NE(trace.find("Application requests  800 x  600 [ 4: 3]\n"), std::string::npos) << trace;
  EXPECT_NE(trace.find("Window is             800 x  600 [ 4: 3]\n"), std::string::npos);
  EXPECT_NE(trace.find("Draw buffer is        800 x  600 [ 4: 3]\n"), std::string::npos);
}

// A 16 x 16 cursor: an opaque border, a transparent middle and one colour.
std::unique_ptr<MemoryImage> MakeCursor(ImageHost* host) {
  auto cursor = std::make_unique<MemoryImage>(host);
  std::vector<uint32_t> pixels(16 * 16);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) {
      // The border is two pixels thick: columns and rows 0, 1, 14 and 15.
      const bool edge = x < 2 || y < 2 || x > 13 || y > 13;
      // The added value is at most 15 * 16 + 15 = 255, so it stays in the blue byte; the top left
      // corner is exactly 0xFF00FF00.
      pixels[y * 16 + x] = edge ? 0xFF00FF00u + static_cast<uint32_t>(x * 16 + y) : 0;
    }
  cursor->SetBits(pixels.data(), 16, 16, true);
  return cursor;
}

TEST_F(DisplayTest, CursorInTheCornerAndRemoval) {
  HeadlessDisplayWindow window(800, 600);
  ASSERT_EQ(display->Init(&window, true), DDInterface::RESULT_OK);
  auto cursor = std::make_unique<MemoryImage>(&host);
  std::vector<uint32_t> red(64 * 64, 0xFFFF0000u);
  cursor->SetBits(red.data(), 64, 64, true);
  EXPECT_TRUE(display->SetCursorImage(cursor.get()));
  // Setting the same image again reports that nothing changed.
  EXPECT_FALSE(display->SetCursorImage(cursor.get()));
  DrawPattern(3);
  // Taken before the cursor is shown, this is the reference for every pixel the cursor should
  // leave alone or give back.
  const std::vector<uint32_t> frame = DrawSurfacePixels();
  // The image is centred on the position, so at (0, 0) it covers -32 to 31 in both directions and
  // column 32 is already bare.
  display->MoveCursor(0, 0);
  ASSERT_TRUE(display->Redraw());
  EXPECT_TRUE(display->cursorOnScreen);
  // Only the lower right quarter of the 64 x 64 area is on the screen.
  EXPECT_EQ(window.Pixel(0, 0), 0xFFFF0000u);  // opaque pixels are copied with their alpha byte
  EXPECT_EQ(window.Pixel(31, 31), 0xFFFF0000u);
  EXPECT_EQ(window.Pixel(32, 0), frame[32]);
  EXPECT_EQ(window.Pixel(0, 32), frame[32 * 800]);
  // The frame itself keeps no cursor.
  EXPECT_EQ(DrawSurfacePixels(), frame);
  // Moving away restores the corner.
  display->MoveCursor(400, 300);
  EXPECT_EQ(window.Pixel(0, 0), frame[0]);
  EXPECT_EQ(window.Pixel(400, 300), 0xFFFF0000u);

  // While a present runs a move only records the place; the present draws there.
  display->presenting = true;
  display->MoveCursor(100, 100);
  // The drawn position still is the old one, which the next present needs to know where the cursor
  // was.
  EXPECT_EQ(display->drawnCursorX, 400);
  EXPECT_EQ(window.Pixel(100, 100), frame[100 * 800 + 100]);
  display->presenting = false;
  ASSERT_TRUE(display->Redraw());
  EXPECT_EQ(window.Pixel(100, 100), 0xFFFF0000u);
  EXPECT_EQ(window.Pixel(400, 300), frame[300 * 800 + 400]);

  // Without an image the present shows the bare frame.
  EXPECT_TRUE(display->SetCursorImage(nullptr));
  ASSERT_TRUE(display->Redraw());
  EXPECT_FALSE(display->cursorOnScreen);
  EXPECT_EQ(window.Pixel(100, 100), frame[100 * 800 + 100]);
  display->MoveCursor(5, 5);
  EXPECT_FALSE(display->cursorOnScreen);
  EXPECT_EQ(window.Pixel(5, 5), frame[5 * 800 + 5]);
}

TEST_F(DisplayTest, FullScreenCursorIsDrawnIntoTheFlippedBuffer) {
  HeadlessDisplayWindow window(800, 600);
  ASSERT_EQ(display->Init(&window, false), DDInterface::RESULT_OK);
  auto cursor = MakeCursor(&host);
  display->SetCursorImage(cursor.get());
  DrawPattern(11);
  const std::vector<uint32_t> frame = DrawSurfacePixels();
  display->MoveCursor(200, 200);
  ASSERT_TRUE(display->Redraw());
  // Centred on (200, 200), the 16 x 16 image starts at 192.
  EXPECT_EQ(window.Pixel(192, 192), 0xFF00FF00u);             // the border's corner
  EXPECT_EQ(window.Pixel(200, 200), frame[200 * 800 + 200]);  // its transparent middle
  // The move takes effect at once, without a Redraw: the image now starts at (202, 197), and (192,
  // 192) lies outside it and must show the frame again.
  display->MoveCursor(210, 205);
  EXPECT_EQ(window.Pixel(192, 192), frame[192 * 800 + 192]);
  EXPECT_EQ(window.Pixel(202, 197), 0xFF00FF00u);
  // In a system popup the frame is blitted and no cursor drawn.
  settings.inSystemPopup = true;
  ASSERT_TRUE(display->Redraw());
  EXPECT_EQ(window.Pixel(202, 197), frame[197 * 800 + 202]);
  settings.inSystemPopup = false;
}

// Video drawing moves the screen image to a separate back surface in video memory, which is
// created on demand and refuses locks.
TEST_F(DisplayTest, VideoDrawingPutsTheScreenImageOnTheBackSurface) {
  HeadlessDisplayWindow window(800, 600);
  ASSERT_EQ(display->Init(&window, true), DDInterface::RESULT_OK);
  EXPECT_EQ(display->backSurface, nullptr);
  display->SetVideoDraw(true);
  ASSERT_NE(display->backSurface, nullptr);
  EXPECT_EQ(display->GetScreenImage()->surface, display->backSurface);
  EXPECT_TRUE(display->GetScreenImage()->lockRefused);
  EXPECT_TRUE(display->GetScreenImage()->inVideoMemory);
  EXPECT_TRUE(display->Redraw());
  // Without room in video memory the draw surface stays.
  ASSERT_EQ(display->Init(&window, true), DDInterface::RESULT_OK);  // survives re-init
  EXPECT_TRUE(display->videoDraw);
  DisplaySystem::Get().InjectFault("CreateSurface", dderr::kOutOfVideoMemory);
  display->SetVideoDraw(false);
  // The back surface is released and cleared by hand, so that switching video drawing on has to
  // create a new one and runs into the armed fault.
  display->backSurface->Release();
  display->backSurface = nullptr;
  display->SetVideoDraw(true);
  // A failed creation switches the flag off again, and the screen image goes back to the draw
  // surface.
  EXPECT_FALSE(display->videoDraw);
  EXPECT_EQ(display->GetScreenImage()->surface, display->drawSurface);
}

// An image enters itself in the display's set when constructed and leaves it when destroyed.
TEST_F(DisplayTest, ImageSetAndRemovalFromTheDisplay) {
  auto image = std::make_unique<DDImage>(display.get());
  EXPECT_TRUE(display->HasDDImage(image.get()));
  // Kept only as a key for the lookup; the object behind it is gone by then.
  DDImage* raw = image.get();
  image.reset();
  EXPECT_FALSE(display->HasDDImage(raw));
  // This image outlives its display, whose destructor must clear the back pointer, or the image
  // would be left pointing at a destroyed display.
  DDImage survivor(display.get());
  display.reset();
  EXPECT_EQ(survivor.display, nullptr);
}

}  // namespace
}  // namespace Quib
