// The jump-to-time dialog in a real window on a private Xvfb,
// answered by keys that xdotool types.
#include <SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <memory>
#include <string>

#include "framework/app/quib_app_base.h"
#include "platform/ddraw.h"
#include "platform/sdl/sdl_window_backend.h"
#include "platform/testing/scoped_env.h"
#include "platform/testing/temp_folder.h"
#include "platform/testing/xvfb_display.h"
#include "platform/window_service.h"

namespace Quib {
namespace {

using platform::test_support::XvfbDisplay;

class PresentedDialogDisplayTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    xvfb_ = new XvfbDisplay();
    // SDL keeps its X11 libraries loaded to the end, so the leak check at exit
    // can still read what they hold.
    if (!xvfb_->Display().empty()) SDL_InitSubSystem(SDL_INIT_VIDEO);
  }
  static void TearDownTestSuite() {
    delete xvfb_;
    xvfb_ = nullptr;
  }
  void SetUp() override {
    if (xvfb_->Display().empty()) GTEST_SKIP() << "needs a display: " << xvfb_->Reason();
    if (XvfbDisplay::Run("xdotool version > /dev/null 2>&1") != 0) GTEST_SKIP() << "needs xdotool";
    backend_ = std::make_unique<platform::sdl::SdlWindowBackend>();
    if (!backend_->Available()) GTEST_SKIP() << "needs a display: SDL has no video driver";
    platform::Windows().Reset();
    previous_ = platform::Windows().InstallBackend(backend_.get());
    platform::DisplaySystem::Get().Reset();
    app_ = std::make_unique<QuibAppBase>();
    app_->productName = "PresentedDialogDisplay" + std::to_string(::getpid());
    app_->commandLine = "game";
    app_->StartUp();
    platform::Windows().ShowWindow(app_->mainWindow, platform::ShowCommand::Show);
    app_->running = true;
    Spin(100);
    Xdo("windowfocus --sync " + std::to_string(backend_->X11WindowId(app_->mainWindow)));
    Spin(100);
  }
  void TearDown() override {
    if (app_ != nullptr) {
      app_->running = false;
      app_->Shutdown();
      app_.reset();
    }
    if (backend_ != nullptr && backend_->Available()) {
      platform::Windows().Reset();
      platform::Windows().InstallBackend(previous_);
    }
  }
  void Spin(int ms) {
    const uint32_t end = SDL_GetTicks() + static_cast<uint32_t>(ms);
    while (SDL_GetTicks() < end && app_->RunOneStep(nullptr)) SDL_Delay(1);
  }
  static void Xdo(const std::string& arguments) {
    (void)XvfbDisplay::Run("xdotool " + arguments + " > /dev/null 2>&1");
  }

  static XvfbDisplay* xvfb_;
  platform::test_support::TempFolder runtime_{"runtime"};
  platform::test_support::ScopedEnv variable_{"XDG_RUNTIME_DIR", runtime_.Path()};
  std::unique_ptr<platform::sdl::SdlWindowBackend> backend_;
  platform::WindowBackend* previous_ = nullptr;
  std::unique_ptr<QuibAppBase> app_;
};

XvfbDisplay* PresentedDialogDisplayTest::xvfb_ = nullptr;

TEST_F(PresentedDialogDisplayTest, TypedTimeJumps) {
  app_->updatePeriod = 10;
  app_->demoLength = 20000;
  // The keys come while the dialog waits; an Escape much later ends a dialog
  // that never saw them, so the test cannot hang.
  (void)XvfbDisplay::Run(
      "(sleep 0.5; xdotool type --delay 60 '1:30'; xdotool key Return; sleep 20; "
      "xdotool key Escape) > /dev/null 2>&1 &");
  app_->ShowJumpToTimeDialog();
  EXPECT_EQ(app_->fastForwardTarget, 20000 - 9100);
}

}  // namespace
}  // namespace Quib
