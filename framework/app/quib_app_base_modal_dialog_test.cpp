// The playback dialogs drawn in the main window and answered by its input.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "framework/app/app_test_support.h"
#include "framework/app/drawn_modal_dialog.h"
#include "framework/app/quib_app_base.h"
#include "framework/graphics/graphics.h"
#include "framework/widgets/widget.h"
#include "framework/widgets/widget_manager.h"
#include "platform/ddraw.h"
#include "platform/message_box.h"
#include "platform/modal_dialog.h"
#include "platform/registry_store.h"
#include "platform/system_font.h"
#include "platform/virtual_keys.h"
#include "platform/window_service.h"

namespace Quib {
namespace {

namespace vk = platform::vk;

// Fills the screen and logs the keys that reach it.
class Backdrop : public Widget {
 public:
  Backdrop() { Resize(0, 0, 640, 480); }
  void Draw(Graphics* g) override {
    g->SetColor(Color(40, 160, 90));
    g->FillRect(0, 0, width, height);
    g->SetColor(Color(250, 240, 20));
    g->FillRect(300, 200, 40, 40);
  }
  void KeyDown(int key) override { keys.push_back(key); }
  void KeyChar(wchar_t ch) override { keys.push_back(static_cast<int>(ch)); }
  std::vector<int> keys;
};

std::vector<uint32_t> Colours(std::vector<uint32_t> pixels) {
  for (uint32_t& pixel : pixels) pixel &= 0xFFFFFF;
  return pixels;
}

class PresentedDialogTest : public testing::Test {
 protected:
  PresentedDialogTest() {
    platform::SetUserRegistryFile(folder_ / "registry.dat");
    previousBox_ =
        platform::SetMessageBoxResponder([](const platform::MessageBoxRequest&) { return 1; });
    platform::DisplaySystem::Get().Reset();
    app_.productName = "PresentedDialog" + std::to_string(::getpid());
    app_.commandLine = "game";
    app_.StartUp();
    platform::Windows().ShowWindow(app_.mainWindow, platform::ShowCommand::Show);
    app_.Switch3DMode(false, true);
    app_.widgetManager->AddWidget(&backdrop_);
    app_.widgetManager->SetFocus(&backdrop_);
    app_.widgetManager->DrawScreen();
    app_.Redraw(nullptr);
    // A demo of 200 s at 10 ms an update, played up to update 1000.
    app_.updatePeriod = 10;
    app_.demoLength = 20000;
    app_.updateCount = 1000;
    app_.demoMarkers = {{"Start", 500}, {"Farm", 5000}, {"Boss", 10000}};
  }
  ~PresentedDialogTest() override {
    app_.widgetManager->RemoveWidget(&backdrop_);
    platform::SetMessageBoxResponder(previousBox_);
    platform::SetUserRegistryFile("");
  }

  platform::headless::HeadlessWindowBackend& backend() { return windows_.backend(); }
  platform::HeadlessDisplayWindow& display() { return *backend().Find(app_.mainWindow)->display; }
  // Hands every waiting message to the application, as its loop does.
  void Deliver() {
    platform::WindowMessage m;
    while (platform::Windows().PeekMessage(m)) platform::Windows().DispatchMessage(m);
    app_.ProcessDeferredMessage(false);
  }

  test::ScopedVirtualClock clock_{5000};
  platform::headless::ScopedHeadlessWindows windows_;
  platform::test_support::TempFolder runtime_{"runtime"};
  platform::test_support::ScopedEnv variable_{"XDG_RUNTIME_DIR", runtime_.Path()};
  platform::test_support::TempFolder folder_{"presented-dialog"};
  platform::MessageBoxResponder previousBox_;
  QuibAppBase app_;
  Backdrop backdrop_;
};

TEST_F(PresentedDialogTest, MarkerListIsDrawnOverTheFrameAndPickedByKeys) {
  const std::vector<uint32_t> before = display().Frame();
  ASSERT_FALSE(before.empty());
  std::vector<uint32_t> shown;
  // Runs while the dialog waits for input: it sees what the window shows.
  backend().InjectFor(app_.mainWindow,
                      [&](platform::WindowService& service, platform::WindowHandle window) {
                        shown = display().Frame();
                        for (int key : {vk::Down, vk::Return}) {
                          service.InputKey(window, key, true);
                          service.InputKey(window, key, false);
                        }
                      });
  app_.ShowDemoMarkerList();
  // "Farm" and "Boss" are listed (Start lies behind); Down picks Boss.
  EXPECT_EQ(app_.fastForwardTarget, 10000);
  EXPECT_TRUE(Colours(shown) != Colours(before));
  // The frame comes back as it was (the screen's unused alpha byte aside),
  // and the dialog's keys reached no widget.
  EXPECT_TRUE(Colours(display().Frame()) == Colours(before));
  Deliver();
  EXPECT_EQ(backdrop_.keys, std::vector<int>{});
}

TEST_F(PresentedDialogTest, ClickOnAScaledWindowPicksTheLineUnderIt) {
  // The window shows the screen at half size.
  app_.widgetManager->SetMouseRemap(Rect(0, 0, 640, 480), Rect(0, 0, 320, 240));
  // The same dialog, to find where "Boss" is drawn on the screen.
  platform::ModalDialogRequest request;
  request.caption = "Marker List";
  request.lines = {"Farm (00:02:30)", "Boss (00:01:40)"};
  platform::FontDescription face;
  face.face = "DejaVu Sans";
  face.height = -13;
  const auto font = platform::SystemFont::Create(face);
  const DrawnModalDialog twin(request, 640, 480, font.get());
  const Rect line = twin.LineRect(1);
  const int x = twin.PanelRect().x + line.x + line.width / 2;
  const int y = twin.PanelRect().y + line.y + line.height / 2;
  backend().InjectClick(x / 2, y / 2, platform::MouseButton::Left, 1);
  backend().InjectClick(x / 2, y / 2, platform::MouseButton::Left, 2);
  app_.ShowDemoMarkerList();
  EXPECT_EQ(app_.fastForwardTarget, 10000);
}

TEST_F(PresentedDialogTest, JumpToTimeTakesTheTypedTime) {
  backend().InjectText(U"1:30");
  backend().InjectKeyPress(vk::Return);
  app_.ShowJumpToTimeDialog();
  // 91 seconds before the end.
  EXPECT_EQ(app_.fastForwardTarget, 20000 - 9100);
  // Input after the dialog reaches the widgets again.
  backend().InjectText(U"x");
  Deliver();
  EXPECT_EQ(backdrop_.keys, std::vector<int>{'x'});
}

TEST_F(PresentedDialogTest, EscapeAndClosingTheWindowAnswerNothing) {
  app_.fastForwardTarget = 0;
  backend().InjectKeyPress(vk::Escape);
  app_.ShowDemoMarkerList();
  EXPECT_EQ(app_.fastForwardTarget, 0);

  backend().InjectText(U"0:05");
  backend().InjectClose();
  app_.ShowJumpToTimeDialog();
  EXPECT_EQ(app_.fastForwardTarget, 0);
  // The window still gets its close after the dialog.
  bool closed = false;
  platform::WindowMessage m;
  while (platform::Windows().PeekMessage(m))
    closed = closed || (m.window == app_.mainWindow && m.message == platform::wm::Close);
  EXPECT_TRUE(closed);
}

TEST_F(PresentedDialogTest, ScriptedResponderStillAnswersFirst) {
  const auto previous = platform::SetModalDialogResponder([](const platform::ModalDialogRequest&) {
    platform::ModalDialogAnswer answer;
    answer.accepted = true;
    answer.line = 0;
    return answer;
  });
  app_.ShowDemoMarkerList();
  platform::SetModalDialogResponder(previous);
  EXPECT_EQ(app_.fastForwardTarget, 5000);
}

TEST(PresentedDialogWithoutWindowTest, DialogCountsAsClosed) {
  QuibAppBase app;
  app.demoLength = 100;
  app.demoMarkers = {{"Late", 50}};
  app.fastForwardTarget = 0;
  app.ShowDemoMarkerList();
  EXPECT_EQ(app.fastForwardTarget, 0);
}

}  // namespace
}  // namespace Quib
