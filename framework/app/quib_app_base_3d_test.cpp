#include <gtest/gtest.h>

#include <cstring>

#include "framework/app/app_test_support.h"
#include "framework/app/quib_app_base.h"
#include "framework/d3d/d3d_interface.h"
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
  App3DTest()
      : runtime_("runtime"), variable_("XDG_RUNTIME_DIR", runtime_.Path()), registry_("registry") {
    platform::SetUserRegistryFile(registry_.Path() + "/registry.dat");
    platform::DisplaySystem::Get().Reset();
    platform::d3d::D3DSystem::Get().Reset();
  }
  ~App3DTest() override {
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
  auto* renderer = dynamic_cast<D3DInterface*>(app.ddInterface->renderer.get());
  ASSERT_NE(renderer, nullptr);
  ASSERT_NE(renderer->device, nullptr);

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
  ASSERT_EQ(platform::UserRegistry().QueryValue("SOFTWARE\\Maker\\ThreeDTest\\Test3D",
                                                "RuntimeError", nullptr, text, &size),
            platform::RegistryStatus::Ok);
  EXPECT_EQ(std::string(text),
            "DrawPrimitive (Rect): " + GetDXResultName(platform::dderr::kGeneric));

  // The next frame is drawn in 2-D, without the device.
  const int calls = platform::d3d::D3DSystem::Get().TotalCalls();
  screen = app.ddInterface->GetScreenImage();
  ASSERT_FALSE(screen->Is3DTarget());
  screen->FillRect(Rect(0, 0, 10, 10), Color(255, 0, 0), 0);
  app.Redraw(nullptr);
  EXPECT_FALSE(app.presentFailed);
  EXPECT_EQ(platform::d3d::D3DSystem::Get().TotalCalls(), calls);
  app.Shutdown();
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
  const int calls = platform::d3d::D3DSystem::Get().TotalCalls();
  app.ddInterface->GetScreenImage()->FillRect(Rect(0, 0, 10, 10), Color(255, 0, 0), 0);
  EXPECT_FALSE(renderer->BeginScene());
  EXPECT_EQ(platform::d3d::D3DSystem::Get().TotalCalls(), calls);
  app.minimizedNow = false;
  EXPECT_TRUE(renderer->BeginScene());
  app.Shutdown();
}

}  // namespace
}  // namespace Quib
