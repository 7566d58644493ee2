// Real X input through the SDL window back end reaching a control of a
// pushed screen. Needs a display: a private Xvfb is started for it.
#include <SDL.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "framework/app/app_test_support.h"
#include "framework/widgets/widget_manager.h"
#include "libs/config/path_manager.h"
#include "platform/sdl/sdl_window_backend.h"
#include "platform/testing/scoped_env.h"
#include "platform/testing/temp_folder.h"
#include "platform/testing/xvfb_display.h"
#include "platform/window_service.h"
#include "tandel/app.h"
#include "tandel/app_impl.h"
#include "tandel/controls/control.h"
#include "tandel/controls/screen_control.h"
#include "tandel/controls/screen_system.h"

namespace orvan::tandel {
namespace {

using platform::test_support::XvfbDisplay;

// Hands its root control to the widget manager as soon as it is built, and gives it the whole 640
// by 480 area, so that the root covers the point the test clicks.
class Screen : public screens::Screen {
 public:
  Screen(ScreenSystem& system, Quib::WidgetManager& manager)
      : screens::Screen(system), root(*this) {
    root.set_dimensions({640, 480});
    manager.AddWidget(root.widget());
  }
  ScreenControl root;
};

// Writes the cursor events it gets, with where the cursor was.
class Button : public Control {
 public:
  std::vector<std::string> seen;
  // Takes cursor events inside the control and nothing else. on_event relies on this: it uses the
  // result of the same cast without testing it for null.
  EventInterest accepts_event(const events::Event& e) override {
    auto* c = dynamic_cast<const CursorEvent*>(&e);
    return c != nullptr && contains(c->position());
  }
  EventTaken on_event(const events::Event& e) override {
    auto* c = dynamic_cast<const CursorEvent*>(&e);
    const std::string at =
        " " + std::to_string(c->position().x()) + "," + std::to_string(c->position().y());
    // A cursor event that is neither press nor release adds no entry, so the pointer's moves do
    // not disturb the final comparison.
    if (dynamic_cast<const SelectPressEvent*>(&e)) seen.push_back("press" + at);
    if (dynamic_cast<const SelectReleaseEvent*>(&e)) seen.push_back("release" + at);
    return true;
  }
};

class DisplayApp : public App {
 public:
  DisplayApp() : system(widgetManager) {}
  // Not finished even while no screen is up, so a tick does not shut the application down under
  // the test.
  bool is_finished() override { return false; }
  ScreenSystem* screen_system() override { return &system; }
  bool StartUpPathHook(const std::string&) override { return true; }
  ScreenSystem system;
};

class AppDisplayTest : public testing::Test {
 protected:
  static void SetUpTestSuite() { xvfb_ = new XvfbDisplay(); }
  static void TearDownTestSuite() {
    delete xvfb_;
    xvfb_ = nullptr;
  }
  void SetUp() override {
    // GTEST_SKIP returns from SetUp at once, so after this skip or the next one backend_ is still
    // null, which TearDown tests for.
    if (xvfb_->Display().empty()) GTEST_SKIP() << "needs a display: " << xvfb_->Reason();
    if (XvfbDisplay::Run("xdotool version > /dev/null 2>&1") != 0) GTEST_SKIP() << "needs xdotool";
    backend_ = std::make_unique<platform::sdl::SdlWindowBackend>();
    if (!backend_->Available()) GTEST_SKIP() << "needs a display: SDL has no video driver";
    platform::Windows().Reset();
    // The back end in place before is kept and put back in TearDown. An unavailable back end has
    // been skipped above and is not installed.
    previous_ = platform::Windows().InstallBackend(backend_.get());
    reset_paths();
    set_product_subfolder("Maker/Game");
  }
  void TearDown() override {
    reset_paths();
    if (backend_ == nullptr || !backend_->Available()) return;
    // The window service is reset while backend_ still exists, since the fixture destroys it after
    // TearDown.
    platform::Windows().Reset();
    platform::Windows().InstallBackend(previous_);
  }
  static int Xdo(const std::string& arguments) {
    return XvfbDisplay::Run("xdotool " + arguments + " > /dev/null 2>&1");
  }
  // Pumps the window messages for a while (the X server answers asynchronously).
  static void Pump(int ms) {
    // Measured in real time, not on clock_: the X server and xdotool are separate processes that a
    // virtual clock does not drive.
    const uint32_t end = SDL_GetTicks() + static_cast<uint32_t>(ms);
    platform::WindowMessage m;
    while (SDL_GetTicks() < end) {
      while (platform::Windows().PeekMessage(m)) platform::Windows().DispatchMessage(m);
      SDL_Delay(5);
    }
  }

  static XvfbDisplay* xvfb_;
  std::unique_ptr<platform::sdl::SdlWindowBackend> backend_;
  platform::WindowBackend* previous_ = nullptr;
  platform::test_support::TempFolder runtime_{"runtime"};
  // Reads runtime_ in its initialiser, so it must stay declared after it. Going in reverse order,
  // it also ends before the folder is removed. The pair below follows the same rule.
  platform::test_support::ScopedEnv runtime_env_{"XDG_RUNTIME_DIR", runtime_.Path()};
  platform::test_support::TempFolder data_{"data"};
  platform::test_support::ScopedEnv data_env_{"XDG_DATA_HOME", data_.Path()};
  platform::test_support::TempFolder program_{"program"};
  Quib::test::ScopedVirtualClock clock_{1000};
};

XvfbDisplay* AppDisplayTest::xvfb_ = nullptr;

TEST_F(AppDisplayTest, AnXdotoolClickReachesAControlOfAPushedScreen) {
  auto app = std::make_unique<DisplayApp>();
  app->enforceSingleInstance = false;
  app->set_program_folder(program_.Path());
  app->StartUp();
  ASSERT_NE(app->mainWindow, 0u);
  platform::Windows().ShowWindow(app->mainWindow, platform::ShowCommand::Show);
  platform::Windows().SetForegroundWindow(app->mainWindow);
  Screen screen(app->system, *app->widgetManager);
  Button button;
  button.set_position({100, 100});
  button.set_dimensions({50, 30});
  screen.root.add_child(button);
  app->system.push_screen(screen);
  // The push is queued, and the virtual clock stands still by itself: without these 33 ms the tick
  // would have no step to run.
  clock_->AdvanceMs(33);
  app->impl().tick();  // the push is served
  Pump(200);

  // xdotool knows windows by their X11 id, so the back end is asked for it instead of using the
  // handle in mainWindow.
  const unsigned long id = backend_->X11WindowId(app->mainWindow);
  ASSERT_NE(id, 0u) << "the window is not an X11 window";
  const std::string window = std::to_string(id);
  Xdo("windowfocus --sync " + window);
  Pump(100);
  // The point is relative to the window. The button covers x from 100 to 149 and y from 100 to
  // 129, so 120,110 lies inside.
  Xdo("mousemove --window " + window + " 120 110");
  Pump(100);
  Xdo("click 1");
  // The X server answers when a loaded machine lets it: ticks go on until the
  // button heard both halves of the click, within a generous bound.
  for (const uint32_t end = SDL_GetTicks() + 60000; button.seen.size() < 2 && SDL_GetTicks() < end;) {
    Pump(50);
    // One step of virtual time for every turn, as queued input is delivered within a step. The
    // loop's bound, by contrast, is in real milliseconds.
    clock_->AdvanceMs(33);
    app->impl().tick();
  }
  EXPECT_EQ(button.seen, (std::vector<std::string>{"press 120,110", "release 120,110"}));
  // button is declared after screen and is destroyed first, so it leaves the root's children while
  // both still exist.
  button.detach();
}

}  // namespace
}  // namespace orvan::tandel
