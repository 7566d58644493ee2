#include "tools/window_demo/window_demo_app.h"

#include <SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "framework/ddimage/dd_interface.h"
#include "framework/widgets/widget_manager.h"
#include "platform/ddraw.h"
#include "platform/sdl/sdl_display_window.h"
#include "platform/sdl/sdl_window_backend.h"
#include "platform/testing/scoped_env.h"
#include "platform/testing/temp_folder.h"
#include "platform/testing/xvfb_display.h"
#include "platform/window_service.h"

namespace window_demo {
namespace {

using platform::test_support::XvfbDisplay;

// First in the program: before any test connects SDL to a display.
TEST(WindowDemoProgram, WithoutADisplayItSaysSoAndStartsNothing) {
  platform::test_support::ScopedEnv display("DISPLAY", nullptr);
  platform::test_support::ScopedEnv wayland("WAYLAND_DISPLAY", nullptr);
  testing::internal::CaptureStdout();
  EXPECT_EQ(RunWindowDemo(), 0);
  EXPECT_NE(testing::internal::GetCapturedStdout().find("no display"), std::string::npos);
}

// The demo application in a real SDL window on a private Xvfb,
// its loop stepped here while xdotool types and clicks.
class WindowDemoTest : public testing::Test {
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
  WindowDemoTest() : runtime_("runtime"), variable_("XDG_RUNTIME_DIR", runtime_.Path()) {}
  void SetUp() override {
    if (xvfb_->Display().empty()) GTEST_SKIP() << "needs a display: " << xvfb_->Reason();
    if (XvfbDisplay::Run("xdotool version > /dev/null 2>&1") != 0) GTEST_SKIP() << "needs xdotool";
    backend_ = std::make_unique<platform::sdl::SdlWindowBackend>();
    if (!backend_->Available()) GTEST_SKIP() << "needs a display: SDL has no video driver";
    platform::Windows().Reset();
    previous_ = platform::Windows().InstallBackend(backend_.get());
    platform::DisplaySystem::Get().Reset();
    app_ = std::make_unique<WindowDemoApp>();
    app_->productName = "WindowDemoTest" + std::to_string(::getpid());
    app_->commandLine = "window_demo";
    app_->StartUp();
    platform::Windows().ShowWindow(app_->mainWindow, platform::ShowCommand::Show);
    app_->running = true;
    Focus();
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
  // Steps the loop for a while of real time (the X server answers asynchronously).
  void Spin(int ms) {
    const uint32_t end = SDL_GetTicks() + static_cast<uint32_t>(ms);
    while (SDL_GetTicks() < end && app_->RunOneStep(nullptr)) SDL_Delay(1);
  }
  // Steps the loop until `done` holds: the X server answers when a loaded
  // machine lets it, so the bound is generous.
  template <class Done>
  void SpinUntil(Done done) {
    const uint32_t end = SDL_GetTicks() + 60000;
    while (!done() && SDL_GetTicks() < end && app_->RunOneStep(nullptr)) SDL_Delay(1);
  }
  size_t Logged() const { return app_->board.log.size(); }
  std::string XWindow() { return std::to_string(backend_->X11WindowId(app_->mainWindow)); }
  void Focus() {
    Spin(100);
    Xdo("windowfocus --sync " + XWindow());
    Spin(100);
  }
  static void Xdo(const std::string& arguments) {
    (void)XvfbDisplay::Run("xdotool " + arguments + " > /dev/null 2>&1");
  }
  std::vector<std::string> Log() {
    std::vector<std::string> log;
    log.swap(app_->board.log);
    return log;
  }

  static XvfbDisplay* xvfb_;
  platform::test_support::TempFolder runtime_;
  platform::test_support::ScopedEnv variable_;
  std::unique_ptr<platform::sdl::SdlWindowBackend> backend_;
  platform::WindowBackend* previous_ = nullptr;
  std::unique_ptr<WindowDemoApp> app_;
};

XvfbDisplay* WindowDemoTest::xvfb_ = nullptr;

TEST_F(WindowDemoTest, ClicksWheelAndTypingReachTheWidgets) {
  // The window shows the screen at half size.
  app_->widgetManager->SetMouseRemap(Quib::Rect(0, 0, 640, 480), Quib::Rect(0, 0, 320, 240));
  const std::string w = XWindow();
  Xdo("mousemove --window " + w + " 100 50");
  Spin(100);
  Log();
  Xdo("click 1");
  SpinUntil([&] { return Logged() >= 2; });
  EXPECT_EQ(Log(), (std::vector<std::string>{"down 200,100 1", "up 200,100 1"}));
  Spin(600);  // past the double-click time
  Xdo("click --repeat 2 --delay 60 1");
  SpinUntil([&] { return Logged() >= 4; });
  EXPECT_EQ(Log(), (std::vector<std::string>{"down 200,100 1", "up 200,100 1", "down 200,100 2",
                                             "up 200,100 1"}));
  Xdo("click 4");
  SpinUntil([&] { return Logged() >= 1; });
  Xdo("click 5");
  SpinUntil([&] { return Logged() >= 2; });
  EXPECT_EQ(Log(), (std::vector<std::string>{"wheel 1", "wheel -1"}));
  // xdotool types a character off the keymap through a scratch key that SDL
  // does not read; an input method hands it over as SDL text, pushed here.
  Xdo("type --delay 60 a");
  SpinUntil([&] { return Logged() >= 1; });
  SDL_Event text{};
  text.type = SDL_TEXTINPUT;
  text.text.windowID = SDL_GetWindowID(backend_->NativeWindow(app_->mainWindow));
  std::snprintf(text.text.text, sizeof(text.text.text), "\xC3\xA9");
  SDL_PushEvent(&text);
  SpinUntil([&] { return Logged() >= 2; });
  EXPECT_EQ(Log(), (std::vector<std::string>{"char 97", "char 233"}));
}

TEST_F(WindowDemoTest, AltEnterRecreatesTheWindowInTheOtherModeAndMarksAllDirty) {
  const platform::WindowHandle before = app_->mainWindow;
  app_->board.dirty = false;
  Xdo("key alt+Return");
  SpinUntil([&] { return !app_->windowed; });
  EXPECT_FALSE(app_->windowed);
  EXPECT_NE(app_->mainWindow, before);
  EXPECT_TRUE(app_->board.dirty);
  ASSERT_NE(backend_->NativeWindow(app_->mainWindow), nullptr);
  EXPECT_NE(SDL_GetWindowFlags(backend_->NativeWindow(app_->mainWindow)) & SDL_WINDOW_FULLSCREEN,
            0u);
  EXPECT_EQ(backend_->NativeWindow(before), nullptr);
  Focus();
  Xdo("key alt+Return");
  SpinUntil([&] { return app_->windowed; });
  EXPECT_TRUE(app_->windowed);
  EXPECT_EQ(SDL_GetWindowFlags(backend_->NativeWindow(app_->mainWindow)) & SDL_WINDOW_FULLSCREEN,
            0u);
}

TEST_F(WindowDemoTest, AltF4EndsTheLoopAndTheSettingsAreWritten) {
  app_->settingsRead = true;
  Xdo("key alt+F4");
  SpinUntil([&] { return app_->IsShutDown(); });
  EXPECT_TRUE(app_->IsShutDown());
  EXPECT_TRUE(app_->closedByWindowMessage);
  EXPECT_EQ(app_->settingsWritten, 1);
  EXPECT_FALSE(app_->RunOneStep(nullptr));
}

// kill -TERM, Ctrl+C in the terminal and a session logout end the program
// as closing its window does.
TEST_F(WindowDemoTest, SigtermAndSigintEndTheLoopAndTheSettingsAreWritten) {
  for (int signal : {SIGTERM, SIGINT}) {
    SCOPED_TRACE(signal);
    if (signal != SIGTERM) SetUp();  // a new application in a new window
    app_->settingsRead = true;
    ASSERT_EQ(::kill(::getpid(), signal), 0);
    SpinUntil([&] { return app_->IsShutDown(); });
    EXPECT_TRUE(app_->IsShutDown());
    EXPECT_TRUE(app_->closedByWindowMessage);
    EXPECT_EQ(app_->settingsWritten, 1);
    EXPECT_FALSE(app_->RunOneStep(nullptr));
    TearDown();
  }
}

TEST_F(WindowDemoTest, AScreenshotEqualsTheLastPresentedFrame) {
  app_->widgetManager->MarkAllDirty();
  SpinUntil([&] { return app_->drawCount.load() >= 1; });
  ASSERT_GE(app_->drawCount.load(), 1);
  platform::sdl::SdlDisplayWindow* display = backend_->Display(app_->mainWindow);
  ASSERT_NE(display, nullptr);
  const std::vector<uint32_t> frame = display->Frame();
  ASSERT_EQ(frame.size(), 640u * 480u);
  // The board's colour all over (the drawing may round it).
  EXPECT_NE(frame[240 * 640 + 320], 0xFF000000u);
  EXPECT_EQ(frame[240 * 640 + 320], frame[10 * 640 + 630]);
  std::vector<uint32_t> shown;
  ASSERT_TRUE(display->ReadBack(shown));
  EXPECT_EQ(shown, frame);
}

}  // namespace
}  // namespace window_demo
