/*
 * Runs the whole hardware test against simulated display and 3-D systems and checks the three
 * things a start leaves behind: the outcome on the tester, the values in the registry, and whether
 * anything was drawn. The fixture gives each test its own registry file, working folder and
 * freshly reset systems, and its Run helper builds a new tester every time, so an outcome can pass
 * from one run to the next only through the registry or a demo. Other tests step around Run to
 * call Init or the driver check directly, and the last two exercise the pixel comparison and the
 * surface conversion on hand-made images without the fixture.
 */
#include "framework/app/d3d_tester.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

#include "framework/app/app_test_support.h"
#include "framework/app/quib_app_base.h"
#include "framework/d3d/d3d_span_pipeline.h"
#include "framework/ddimage/dd_interface.h"
#include "framework/ddimage/dx_result_name.h"
#include "platform/registry_store.h"

namespace Quib {
namespace {

using namespace platform;
using namespace platform::d3d;

constexpr const char* kCacheKey = "SOFTWARE\\Maker\\Tester\\Test3D";

// Draws (source alpha, inverse source alpha) as a plain copy: a device that
// does not blend.
class CopyInsteadOfBlend : public PixelPipeline {
 public:
  void DrawSpan(const SpanSetup& setup, const Span& span) override {
    SpanSetup changed = setup;
    // Other blend modes go through unchanged, so only draws with this mode come out wrong. The
    // setup is copied first because the caller's is const.
    if (changed.blend == BlendMode::kOver) changed.blend = BlendMode::kReplace;
    D3DSpanPipeline::Shared().DrawSpan(changed, span);
  }
};

void WriteText(const std::string& name, const std::string& text) {
  FILE* f = std::fopen(name.c_str(), "w");
  // A failed assertion here leaves only this helper; the calling test carries on without the file.
  ASSERT_NE(f, nullptr);
  std::fputs(text.c_str(), f);
  std::fclose(f);
}

// Returns as many bytes as the store reports, so a stored string comes back with its terminating
// zero. An empty stored text is therefore one zero byte long, which keeps it apart from a value
// that is absent.
std::string RegistryText(const char* name) {
  char text[256] = {};
  uint32_t size = sizeof(text);
  if (UserRegistry().QueryValue(kCacheKey, name, nullptr, text, &size) != RegistryStatus::Ok)
    return "<missing>";
  return std::string(text, size);
}

uint32_t RegistryDword(const char* name) {
  uint32_t value = 0;
  uint32_t size = 4;
  EXPECT_EQ(UserRegistry().QueryValue(kCacheKey, name, nullptr, &value, &size), RegistryStatus::Ok);
  return value;
}

class D3DTesterTest : public testing::Test {
 protected:
  // The folder member is declared before the current-folder member, which is built from its path;
  // swapping the declarations would read the path too early.
  D3DTesterTest() : cwd_(work_.Path()) {
    SetUserRegistryFile(work_ / "registry.dat");
    DisplaySystem::Get().Reset();
    D3DSystem::Get().Reset();
    D3DSystem::Get().SetPixelPipeline(&D3DSpanPipeline::Shared());
    app_.registryKey = "Maker\\Tester\\";
  }
  // The pipeline is handed over by pointer and may have been a local of the test body, which is
  // already gone here, so the shared one is put back before the reset.
  ~D3DTesterTest() override {
    D3DSystem::Get().SetPixelPipeline(&D3DSpanPipeline::Shared());
    D3DSystem::Get().Reset();
    DisplaySystem::Get().Reset();
    SetUserRegistryFile("");
  }

  // One start's test: the outcome, and whether the device was asked to draw.
  std::unique_ptr<D3DTester> Run(uint32_t minimum = 6, uint32_t recommended = 14) {
    // The draw counter keeps running across runs, so it is compared with its value just before
    // this run instead of with zero. Both window and DirectDraw are null: the tester has to manage
    // without either.
    auto tester = std::make_unique<D3DTester>(&app_);
    tester->SetVidMemory(minimum, recommended);
    const int before = D3DSystem::Get().CallCount(D3DCall::kDrawPrimitive);
    tester->Run(nullptr, nullptr);
    drew_ = D3DSystem::Get().CallCount(D3DCall::kDrawPrimitive) > before;
    return tester;
  }

  platform::headless::ScopedHeadlessWindows windows_;
  platform::test_support::TempFolder work_{"d3dtester"};
  platform::test_support::ScopedCurrentFolder cwd_;
  QuibAppBase app_;
  bool drew_ = false;
};

TEST_F(D3DTesterTest, TheSoftwareDevicePassesAndTheOutcomeIsCachedUntilTheSetUpChanges) {
  auto first = Run();
  EXPECT_TRUE(drew_);
  EXPECT_EQ(first->failureReason, "");
  EXPECT_EQ(first->warning, "");
  EXPECT_TRUE(first->ResultsClean());
  EXPECT_TRUE(first->newResult);
  EXPECT_EQ(RegistryDword("Version"), 2u);
  EXPECT_EQ(RegistryDword("MinVidMemory"), 6u);
  EXPECT_EQ(RegistryDword("RecVidMemory"), 14u);
  EXPECT_EQ(RegistryText("FailureReason"), std::string(1, '\0'));
  EXPECT_EQ(RegistryText("Warning"), std::string(1, '\0'));
  std::array<uint8_t, 16> guid{};
  uint32_t size = sizeof(guid);
  ASSERT_EQ(UserRegistry().QueryValue(kCacheKey, "DisplayGUID", nullptr, guid.data(), &size),
            RegistryStatus::Ok);
  EXPECT_EQ(size, 16u);
  EXPECT_EQ(guid, DisplaySystem::Get().Machine().adapter.deviceGuid);

  // The next start reuses the outcome without drawing.
  auto second = Run();
  EXPECT_FALSE(drew_);
  EXPECT_TRUE(second->ResultsClean());
  EXPECT_FALSE(second->newResult);

  // Changed memory requirements or another adapter test again.
  struct Change {
    const char* what;
    uint32_t minimum, recommended;
    bool otherAdapter;
  };
  // The rows build on each other, so each differs from the run before it in one respect: 6/14
  // becomes 7/14, then 7/20, then 7/20 on another adapter. A retest can then be put down to that
  // single change.
  for (const Change& c : {Change{"minimum", 7, 14, false}, Change{"recommended", 7, 20, false},
                          Change{"adapter", 7, 20, true}}) {
    SCOPED_TRACE(c.what);
    if (c.otherAdapter) {
      DisplayMachine machine;
      // Flipping all bits of one byte gives a different identifier whatever the default is, while
      // the registry file keeps the outcome stored for the old adapter.
      machine.adapter.deviceGuid[0] ^= 0xFF;
      DisplaySystem::Get().Reset(machine);
    }
    auto retest = Run(c.minimum, c.recommended);
    EXPECT_TRUE(drew_);
    EXPECT_TRUE(retest->newResult);
    EXPECT_TRUE(retest->ResultsClean());
    EXPECT_EQ(RegistryDword("MinVidMemory"), c.minimum);
    EXPECT_EQ(RegistryDword("RecVidMemory"), c.recommended);
    // Repeating the same set-up must not draw, which shows that the retest also replaced the
    // stored requirements and adapter.
    Run(c.minimum, c.recommended);
    EXPECT_FALSE(drew_);
  }
}

TEST_F(D3DTesterTest, ADeviceThatDoesNotBlendFailsAndTheDisplayLeaves3D) {
  CopyInsteadOfBlend faulty;
  D3DSystem::Get().SetPixelPipeline(&faulty);
  app_.autoChoose3D = true;
  DDInterface display(&app_, &app_);
  display.is3DMode = true;
  // The return value says that the test was carried out, not that it passed: it is true here
  // although the device fails.
  EXPECT_TRUE(app_.RunHardwareTest(&display, nullptr));
  EXPECT_EQ(app_.d3dTester->failureReason, "Alpha blend Not Supported");
  EXPECT_FALSE(display.is3DMode);
  EXPECT_FALSE(app_.HasWorking3D());
  EXPECT_FALSE(app_.Is3DRecommended());
  EXPECT_EQ(RegistryText("FailureReason"), std::string("Alpha blend Not Supported") + '\0');
  // The test runs once per application.
  EXPECT_FALSE(app_.RunHardwareTest(&display, nullptr));

  // A cached failure is tested again; the new outcome replaces it.
  D3DSystem::Get().SetPixelPipeline(&D3DSpanPipeline::Shared());
  // Run makes its own tester, so the limit of one test per application does not stop it.
  auto again = Run();
  EXPECT_TRUE(drew_);
  EXPECT_TRUE(again->ResultsClean());
  EXPECT_EQ(RegistryText("FailureReason"), std::string(1, '\0'));
}

TEST_F(D3DTesterTest, CleanOutcomeTurnsTheAutomaticChoiceTo3D) {
  app_.autoChoose3D = true;
  DDInterface display(&app_, &app_);
  display.is3DMode = false;
  EXPECT_TRUE(app_.RunHardwareTest(&display, nullptr));
  EXPECT_TRUE(display.is3DMode);
  EXPECT_TRUE(app_.HasWorking3D());
  EXPECT_TRUE(app_.Is3DRecommended());
}

// The desktop format decides the depth of the render target. The exception thrown while reading it
// back must end up as a failure reason and a false result from Init, not escape to the caller.
TEST_F(D3DTesterTest, DesktopDepthsTheReadBackCannotTestFailAndLeaveTheTargetUnlocked) {
  struct Case {
    PixelFormat format;
    const char* failure;
  };
  for (const Case& c :
       {Case{kFormatRgb24, "Can't test 24-bit mode."}, Case{kFormat8, "Invalid Color Depth"}}) {
    SCOPED_TRACE(c.failure);
    DisplayMachine machine;
    machine.desktopFormat = c.format;
    DisplaySystem::Get().Reset(machine);
    D3DTester tester(&app_);
    EXPECT_FALSE(tester.Init(nullptr, nullptr));
    EXPECT_EQ(tester.failureReason, c.failure);
    ASSERT_NE(tester.renderTarget, nullptr);
    SurfaceDesc desc;
    // The target outlives the failed Init, and this lock succeeds only if the read back released
    // its own before giving up.
    EXPECT_EQ(tester.renderTarget->Lock(nullptr, &desc, kLockWait), dderr::kOk);
    EXPECT_EQ(tester.renderTarget->Unlock(nullptr), dderr::kOk);
  }
}

// The rows fix the order of the checks. A match in the bad list rejects even a card the good list
// names; a good list that is present then decides alone, so "NVIDIA other" of 2005 fails while a
// listed card of 1990 passes. Without one, a known vendor or a year from 2002 on is enough.
// Matching ignores case and surrounding blanks and accepts part of the description; blank lines
// match nothing.
TEST_F(D3DTesterTest, DriverListsAndTheYearAndVendorRule) {
  struct Case {
    const char* bad;   // null: no "vhwb.dat"
    const char* good;  // null: no "vhw.dat"
    const char* description;
    int year;
    bool supported;
  };
  const Case cases[] = {
      {nullptr, nullptr, "NVIDIA GeForce2 MX", 1999, true},
      {nullptr, nullptr, "Radeon 7000", 2000, true},
      {nullptr, nullptr, "ATI Rage 128", 2000, true},
      {nullptr, nullptr, "Atimaker 3-D", 2000, false},
      {nullptr, nullptr, "Generic card", 2001, false},
      {nullptr, nullptr, "Generic card", 2002, true},
      {"  bad card  \n", "Bad Card\n", "A Bad Card 2", 2005, false},
      {nullptr, "\n   \ngood card\n", "The Good Card", 1990, true},
      {nullptr, "\n   \t\ngood card\n", "NVIDIA other", 2005, false},
      {"\n  \n", nullptr, "Generic card", 2003, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.description);
    // Lists left by the previous row would decide this one; removing a file that is not there does
    // no harm.
    std::remove("vhwb.dat");
    std::remove("vhw.dat");
    if (c.bad != nullptr) WriteText("vhwb.dat", c.bad);
    if (c.good != nullptr) WriteText("vhw.dat", c.good);
    D3DTester tester(&app_);
    // Set by hand because Init, which looks at the real adapter, is not run here.
    tester.driverYear = c.year;
    EXPECT_EQ(tester.IsSupportedDriver(c.description), c.supported);
  }
}

// The card is in both lists, and the bad one wins. This gives a warning, not a failure, so the
// drawing tests still run and the outcome is reused later, unlike a cached failure.
TEST_F(D3DTesterTest, AListedBadDriverWarnsAndTheCachedWarningIsReused) {
  WriteText("vhwb.dat", "software 3-d\n");
  WriteText("vhw.dat", "Software 3-D adapter\n");
  auto first = Run();
  EXPECT_TRUE(drew_);
  EXPECT_EQ(first->failureReason, "");
  EXPECT_EQ(first->warning, "Unsupported video card: Software 3-D adapter");
  EXPECT_FALSE(first->ResultsClean());
  EXPECT_EQ(RegistryText("Warning"),
            "Unsupported video card: Software 3-D adapter" + std::string(1, '\0'));

  auto second = Run();
  EXPECT_FALSE(drew_);
  EXPECT_FALSE(second->newResult);
  EXPECT_EQ(second->warning, "Unsupported video card: Software 3-D adapter");
}

TEST_F(D3DTesterTest, VideoMemoryLimits) {
  // 64 MB and the 3 MB desktop: 67 MB.
  auto enough = Run(67, 68);
  EXPECT_EQ(enough->failureReason, "");
  EXPECT_EQ(enough->warning, "Low video memory.");
  // One megabyte more than the total fails, and does so before anything is drawn.
  auto tooLittle = Run(68, 80);
  EXPECT_FALSE(drew_);
  EXPECT_EQ(tooLittle->failureReason, "Not enough video memory.");
  EXPECT_EQ(RegistryText("FailureReason"), std::string("Not enough video memory.") + '\0');
}

// The failure code travels as an exception from the drawing step, and Run must catch it and keep
// its text as the reason.
TEST_F(D3DTesterTest, AFailingDeviceCallBecomesTheFailureReason) {
  ASSERT_TRUE(D3DSystem::Get().InjectFault("DrawPrimitive", dderr::kGeneric, 2));
  auto tester = Run();
  EXPECT_EQ(tester->failureReason, "DXError - DrawPrimitive: " + GetDXResultName(dderr::kGeneric));
  EXPECT_FALSE(tester->ResultsClean());
}

TEST_F(D3DTesterTest, OnlyA4R4G4B4TexturesTestWith16BitTextures) {
  D3DMachine machine;
  machine.formats = {kTexA4R4G4B4, kTexR5G6B5};
  D3DSystem::Get().Reset(machine);
  auto tester = Run();
  EXPECT_TRUE(drew_);
  EXPECT_FALSE(gD3DTestTextures32);
  EXPECT_EQ(tester->failureReason, "");
  EXPECT_EQ(tester->warning, "A8R8G8B8 texture format not supported.");

  machine.formats = {kTexR5G6B5};
  D3DSystem::Get().Reset(machine);
  // The new minimum is needed: the previous outcome was only a warning, and changing the texture
  // formats alone would let it be reused from the registry.
  tester = Run(7);
  EXPECT_EQ(tester->failureReason, "A4R4G4B4 and A8R8G8B8 texture formats not supported.");
  // This is a global that the tester changes, so it is put back for the tests that follow.
  gD3DTestTextures32 = true;
}

TEST_F(D3DTesterTest, DemoPlaybackUsesTheRecordedVerdict) {
  app_.demoFileName = "verdict.dmo";
  app_.recording = true;
  // The minimum is far above what the machine has, so the recorded verdict is a failure. The
  // playback below uses the default limits, which this machine meets, so the same failure can only
  // come from the demo.
  auto recorded = Run(500, 600);
  ASSERT_EQ(recorded->failureReason, "Not enough video memory.");
  app_.WriteDemoFile();
  app_.recording = false;
  std::string error;
  ASSERT_TRUE(app_.ReadDemoFile(error)) << error;
  app_.playing = true;
  app_.updateCount = 0;
  // An unchanged creation count shows that playback does not even open DirectDraw.
  const int creations = DisplaySystem::Get().CallCount("DirectDrawCreateEx");
  auto played = Run();
  EXPECT_EQ(DisplaySystem::Get().CallCount("DirectDrawCreateEx"), creations);
  EXPECT_FALSE(drew_);
  EXPECT_EQ(played->failureReason, "Not enough video memory.");
  EXPECT_EQ(played->warning, "");
  EXPECT_TRUE(played->newResult);
  app_.playing = false;
}

TEST(D3DTestImageTest, ComparisonTolerance) {
  // Only the alpha bytes differ, and they do not count.
  EXPECT_EQ(ColorDistance(0xFF102030, 0x00102030), 0);
  // 16^2 + 16^2 + 16^2 = 768 is still correct; one more step is not.
  D3DTestImage image;
  image.Create(2, 1);
  image.At(0, 0) = 0xFF707070;
  image.At(1, 0) = 0xFF707070;
  int wrong = -1;
  EXPECT_TRUE(image.CheckUniform(0x808080, 2, 1, wrong));
  EXPECT_EQ(wrong, 0);
  // Red is now 0x80 - 0x6F = 17 away: 289 + 256 + 256 = 801, above 768. The pixel also differs
  // from the first one, which is what makes the result false.
  image.At(1, 0) = 0xFF6F7070;
  EXPECT_FALSE(image.CheckUniform(0x808080, 2, 1, wrong));
  EXPECT_EQ(wrong, 1);

  image.Create(4, 1);
  image.FillStripes();
  EXPECT_EQ(image.CountStripeErrors(4, 1, 0, 0), 0);
  // The block covers image columns 1 and 2, white then black, but black then white is expected
  // from its left edge, so both are wrong.
  EXPECT_EQ(image.CountStripeErrors(2, 1, 1, 0), 2);  // parity from the block's edge
  // One side that is not positive empties both, so the height of 5 is not kept, nor is the earlier
  // 4 x 1 size.
  image.Create(0, 5);
  EXPECT_EQ(image.width, 0);
  EXPECT_EQ(image.height, 0);
}

TEST(D3DTestImageTest, ReadBackPutsEachChannelsTopBitInPlaceWithoutReplication) {
  D3DTestImage image;
  image.Create(2, 1);
  // Red 31, green 1 and blue 1 become 31 x 8 = 0xF8, 1 x 4 = 0x04 and 1 x 8 = 0x08. The low bits
  // stay zero, so full white reads as F8 FC F8 rather than FF FF FF.
  const uint16_t pixels16[2] = {0xF800 | 0x0020 | 0x0001, 0xFFFF};
  SurfaceDesc desc;
  desc.pixels = const_cast<uint16_t*>(pixels16);
  desc.pitch = 4;
  desc.format = kFormat565;
  image.ReadSurface16(desc);
  EXPECT_EQ(image.At(0, 0), 0xFFF80408u);
  EXPECT_EQ(image.At(1, 0), 0xFFF8FCF8u);
  const uint32_t pixels32[2] = {0x00123456, 0x80FF00FF};
  desc.pixels = const_cast<uint32_t*>(pixels32);
  desc.pitch = 8;
  desc.format = kFormatBgr32;
  image.ReadSurface32(desc);
  // Red comes from the lowest byte in this format, so 12 34 56 turns round to 56 34 12. Alpha is
  // set to FF whatever the surface holds, as the 0x80 of the second pixel shows.
  EXPECT_EQ(image.At(0, 0), 0xFF563412u);
  EXPECT_EQ(image.At(1, 0), 0xFFFF00FFu);
}

}  // namespace
}  // namespace Quib
