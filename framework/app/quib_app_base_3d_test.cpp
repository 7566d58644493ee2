/*
 * Drives the application base through start-up, drawing and present on a headless display, and
 * checks when it works in 3-D and when in 2-D. Each test calls StartUp, then looks at the app, its
 * renderer or the user registry for the outcome. The display, the Direct3D system and the registry
 * setting are process-wide, so the fixture resets them around a test and gives it a registry file
 * of its own. Comparing the device call count before and after a step shows whether that step
 * touched the device.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "framework/app/app_test_support.h"
#include "framework/app/d3d_tester.h"
#include "framework/app/quib_app_base.h"
#include "framework/d3d/d3d_interface.h"
#include "framework/d3d/d3d_span_pipeline.h"
#include "framework/ddimage/dd_image.h"
#include "framework/ddimage/dd_interface.h"
#include "framework/ddimage/dx_result_name.h"
#include "platform/d3d/direct3d.h"
#include "platform/ddraw.h"
#include "platform/registry_store.h"

namespace Quib {
namespace {

using platform::headless::ScopedHeadlessWindows;

class App3DTest : public testing::Test {
 protected:
  // Member order matters: runtime_ must exist before variable_ takes its path, and all members are
  // ready before the body resets the two systems.
  App3DTest()
      : runtime_("runtime"), variable_("XDG_RUNTIME_DIR", runtime_.Path()), registry_("registry") {
    platform::SetUserRegistryFile(registry_.Path() + "/registry.dat");
    platform::DisplaySystem::Get().Reset();
    platform::d3d::D3DSystem::Get().Reset();
  }
  ~App3DTest() override {
    // This body runs before the members are destroyed, so the registry is pointed away from its
    // file while the folder still exists.
    platform::d3d::D3DSystem::Get().Reset();
    platform::SetUserRegistryFile("");
  }
  ScopedHeadlessWindows windows_;
  platform::test_support::TempFolder runtime_;
  platform::test_support::ScopedEnv variable_;
  platform::test_support::TempFolder registry_;
};

// The display starts in 3-D; a failed device call makes the next present fail,
// the display is set up again in 2-D, and the failure's text is in the registry.
TEST_F(App3DTest, FailedDrawFallsBackTo2DAndLeavesTheTextInTheRegistry) {
  QuibAppBase app;
  app.productName = "ThreeDTest";
  app.registryKey = "Maker\\ThreeDTest\\";
  app.commandLine = "game";
  app.StartUp();
  ASSERT_NE(app.ddInterface, nullptr);
  ASSERT_TRUE(app.Is3DMode());
  // The same pointer is read again after the fallback, which therefore has to keep this renderer
  // object and drop only its device.
  auto* renderer = dynamic_cast<D3DInterface*>(app.ddInterface->renderer.get());
  ASSERT_NE(renderer, nullptr);
  ASSERT_NE(renderer->device, nullptr);

  // Armed after StartUp, so that start-up itself still ends in 3-D and the fault hits the fill
  // below.
  ASSERT_TRUE(
      platform::d3d::D3DSystem::Get().InjectFault("DrawPrimitive", platform::dderr::kGeneric));
  DDImage* screen = app.ddInterface->GetScreenImage();
  ASSERT_TRUE(screen->Is3DTarget());
  screen->FillRect(Rect(0, 0, 10, 10), Color(255, 0, 0), 0);
  app.active = true;  // a focused window recovers at once
  app.Redraw(nullptr);
  EXPECT_FALSE(app.Is3DMode());
  EXPECT_EQ(renderer->device, nullptr);
  char text[128] = {};
  uint32_t size = sizeof(text);
  // The key is "SOFTWARE\" plus registryKey plus "Test3D", so registryKey needs its trailing
  // backslash. size goes in as the room in text.
  ASSERT_EQ(platform::UserRegistry().QueryValue("SOFTWARE\\Maker\\ThreeDTest\\Test3D",
                                                "RuntimeError", nullptr, text, &size),
            platform::RegistryStatus::Ok);
  EXPECT_EQ(std::string(text),
            "DrawPrimitive (Rect): " + GetDXResultName(platform::dderr::kGeneric));

  // The next frame is drawn in 2-D, without the device.
  const int calls = platform::d3d::D3DSystem::Get().TotalCalls();
  // Fetched again because the fallback set the display up anew; the earlier pointer was to a 3-D
  // target.
  screen = app.ddInterface->GetScreenImage();
  ASSERT_FALSE(screen->Is3DTarget());
  screen->FillRect(Rect(0, 0, 10, 10), Color(255, 0, 0), 0);
  app.Redraw(nullptr);
  EXPECT_FALSE(app.presentFailed);
  EXPECT_EQ(platform::d3d::D3DSystem::Get().TotalCalls(), calls);
  app.Shutdown();
}

// Draws every blend as a plain copy: a device that does not blend.
class CopyingPipeline : public platform::d3d::PixelPipeline {
 public:
  void DrawSpan(const platform::d3d::SpanSetup& setup, const platform::d3d::Span& span) override {
    // The caller's setup is const, so the blend is changed in a copy and the shared pipeline does
    // the drawing.
    platform::d3d::SpanSetup copy = setup;
    copy.blend = platform::d3d::BlendMode::kReplace;
    D3DSpanPipeline::Shared().DrawSpan(copy, span);
  }
};

class NoticeApp : public QuibAppBase {
 public:
  void OnHardwareTestNotice() override { ++notices; }
  int notices = 0;
};

// A choice stored at an earlier exit is tested again; the failed test turns
// 3-D off, is reported to the application and lets the next start decide.
TEST_F(App3DTest, AStoredChoiceIsTestedAgainAndAFailedTestStartsIn2D) {
  const uint32_t yes = 1;
  ASSERT_EQ(platform::UserRegistry().SetValue("SOFTWARE\\Maker\\ThreeDTest", "Is3D",
                                              platform::kRegDword, &yes, 4),
            platform::RegistryStatus::Ok);
  CopyingPipeline faulty;
  platform::d3d::D3DSystem::Get().SetPixelPipeline(&faulty);
  // Declared after faulty, so it is destroyed first and the system never keeps a pointer to a dead
  // pipeline. It also covers the early return of a failed ASSERT.
  struct Restore {
    ~Restore() { platform::d3d::D3DSystem::Get().SetPixelPipeline(&D3DSpanPipeline::Shared()); }
  } restore;
  {
    NoticeApp app;
    app.productName = "ThreeDTest";
    app.registryKey = "Maker\\ThreeDTest\\";
    app.commandLine = "game";
    // Set on purpose: the stored choice has to clear it and ask for the hardware test instead, as
    // the two flags show after StartUp.
    app.autoChoose3D = true;
    app.StartUp();
    EXPECT_FALSE(app.autoChoose3D);
    EXPECT_TRUE(app.runHardwareTest);
    ASSERT_NE(app.d3dTester, nullptr);
    EXPECT_EQ(app.d3dTester->failureReason, "Alpha blend Not Supported");
    EXPECT_FALSE(app.Is3DMode());
    EXPECT_FALSE(app.HasWorking3D());
    EXPECT_EQ(app.notices, 1);
    // The value must be gone, not stored as 0, and already by the end of StartUp; a 0 would still
    // be a choice.
    uint32_t size = 4;
    uint32_t value = 0;
    EXPECT_EQ(platform::UserRegistry().QueryValue("SOFTWARE\\Maker\\ThreeDTest", "Is3D", nullptr,
                                                  &value, &size),
              platform::RegistryStatus::ValueNotFound);
    app.Shutdown();
  }
}

TEST_F(App3DTest, WhileMinimisedTheRendererDoesNotBeginAScene) {
  QuibAppBase app;
  app.productName = "ThreeDTest";
  app.commandLine = "game";
  app.StartUp();
  auto* renderer = dynamic_cast<D3DInterface*>(app.ddInterface->renderer.get());
  ASSERT_NE(renderer, nullptr);
  app.Redraw(nullptr);
  app.minimizedNow = true;
  // Counted after one ordinary frame, so a difference can come only from the fill and BeginScene
  // below.
  const int calls = platform::d3d::D3DSystem::Get().TotalCalls();
  app.ddInterface->GetScreenImage()->FillRect(Rect(0, 0, 10, 10), Color(255, 0, 0), 0);
  EXPECT_FALSE(renderer->BeginScene());
  EXPECT_EQ(platform::d3d::D3DSystem::Get().TotalCalls(), calls);
  app.minimizedNow = false;
  // Clearing the flag is enough: the scene begins again without a new start-up.
  EXPECT_TRUE(renderer->BeginScene());
  app.Shutdown();
}

}  // namespace
}  // namespace Quib
