/*
 * Drives the application base's input through a headless window backend and checks what reaches
 * the widgets, the hooks and the application's state. An injected event enters the window's queue,
 * is pumped through the window procedure into the deferred messages, and acts only when those are
 * processed, so tests inject, deliver and then look. Time is virtual, except where a test waits
 * for the cursor thread in real time. Other tests call the key tables directly, or build an
 * application of their own to check the 3-D fallback at start and the loading thread.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "framework/app/app_test_support.h"
#include "framework/app/profiler.h"
#include "framework/app/quib_app_base.h"
#include "framework/ddimage/dd_image.h"
#include "framework/ddimage/dd_interface.h"
#include "framework/widgets/widget.h"
#include "framework/widgets/widget_manager.h"
#include "platform/ddraw.h"
#include "platform/message_box.h"
#include "platform/virtual_keys.h"
#include "platform/window_service.h"

namespace Quib {
namespace {

using platform::MouseButton;
using platform::SystemCursor;
namespace vk = platform::vk;
namespace wm = platform::wm;

// Records what reaches it, in its own coordinates.
class InputWidget : public Widget {
 public:
  std::vector<std::string> seen;
  InputWidget() {
    // Covers x from 150 and y from 80, so a pointer at (200, 100) on the screen is seen here as
    // (50, 20).
    Resize(150, 80, 100, 50);
    wantsFocus = true;
  }
  void MouseDownCode(int mx, int my, ClickCode code) override {
    seen.push_back("down " + std::to_string(mx) + "," + std::to_string(my) + " " +
                   std::to_string(code));
    // The base class still handles the press after it is noted.
    Widget::MouseDownCode(mx, my, code);
  }
  void MouseUpCode(int mx, int my, ClickCode code) override {
    seen.push_back("up " + std::to_string(mx) + "," + std::to_string(my) + " " +
                   std::to_string(code));
    Widget::MouseUpCode(mx, my, code);
  }
  void MouseWheel(int delta) override { seen.push_back("wheel " + std::to_string(delta)); }
  void KeyDown(int key) override { seen.push_back("key " + std::to_string(key)); }
  void KeyUp(int key) override { seen.push_back("keyup " + std::to_string(key)); }
  void KeyChar(wchar_t ch) override { seen.push_back("char " + std::to_string(ch)); }
};

// Counts the hook calls in place of their real work, so no settings or screenshot files are
// written.
class InputApp : public QuibAppBase {
 public:
  int gotFocus = 0;
  int lostFocus = 0;
  int settingsWritten = 0;
  int screenshots = 0;
  void OnGotFocus() override { ++gotFocus; }
  void OnLostFocus() override { ++lostFocus; }
  void WriteSettings() override { ++settingsWritten; }
  void TakeScreenshot() override { ++screenshots; }
};

// The member order matters: clock, windows and environment are built before the application that
// uses them and destroyed after it.
class InputTest : public testing::Test {
 protected:
  InputTest() : clock_(5000), runtime_("runtime"), variable_("XDG_RUNTIME_DIR", runtime_.Path()) {
    // The display system is shared by the whole process, so whatever an earlier test left there is
    // dropped first.
    platform::DisplaySystem::Get().Reset();
    // Answers each message box at once and notes its text, so no test blocks on one. The previous
    // responder is put back in the destructor.
    previousResponder_ =
        platform::SetMessageBoxResponder([this](const platform::MessageBoxRequest& r) {
          boxes_.push_back(r.caption + ": " + r.text);
          return platform::IdOk;
        });
    // The process id keeps the name apart from that of another test process running at the same
    // time.
    app_.productName = "InputTest" + std::to_string(::getpid());
    app_.commandLine = "game";
    app_.StartUp();
    app_.widgetManager->AddWidget(&widget_);
    app_.widgetManager->SetFocus(&widget_);
    platform::Windows().ShowWindow(app_.mainWindow, platform::ShowCommand::Show);
    // Showing the window causes messages of its own. They are delivered and the record is cleared,
    // so each test starts from an empty list.
    Deliver();
    widget_.seen.clear();
  }
  ~InputTest() override {
    // widget_ is declared after app_ and so destroyed before it; the manager must let go of it
    // first.
    app_.widgetManager->RemoveWidget(&widget_);
    platform::SetMessageBoxResponder(previousResponder_);
  }
  // Every waiting event through the window procedure, then every deferred message.
  void Deliver() {
    platform::WindowMessage m;
    while (platform::Windows().PeekMessage(m)) platform::Windows().DispatchMessage(m);
    // False empties the queue instead of stopping after one message.
    app_.ProcessDeferredMessage(false);
  }
  platform::headless::HeadlessWindowBackend& backend() { return windows_.backend(); }

  test::ScopedVirtualClock clock_;
  platform::headless::ScopedHeadlessWindows windows_;
  platform::test_support::TempFolder runtime_;
  platform::test_support::ScopedEnv variable_;
  platform::MessageBoxResponder previousResponder_;
  std::vector<std::string> boxes_;
  InputApp app_;
  InputWidget widget_;
};

TEST_F(InputTest, ClicksArriveAtRemappedCoordinatesWithTheirCounts) {
  // The window shows the screen at half size.
  app_.widgetManager->SetMouseRemap(Rect(0, 0, 640, 480), Rect(0, 0, 320, 240));
  // The remap doubles the coordinates: (100, 50) becomes (200, 100), which is (50, 20) inside the
  // widget.
  backend().InjectClick(100, 50);
  Deliver();
  EXPECT_EQ(widget_.seen, (std::vector<std::string>{"down 50,20 1", "up 50,20 1"}));
  // The button is up again, so the capture is gone.
  EXPECT_FALSE(backend().MouseCaptured());
  widget_.seen.clear();
  // 101 doubles to 202, hence 52 in the widget. The sign of the code tells the button, negative
  // for right, and its size the click count on a press; the release reports 1 or -1 even after a
  // double click.
  backend().InjectClick(101, 50, MouseButton::Left, 2);
  backend().InjectClick(101, 50, MouseButton::Right, 2);
  Deliver();
  EXPECT_EQ(widget_.seen, (std::vector<std::string>{"down 52,20 2", "up 52,20 1", "down 52,20 -2",
                                                    "up 52,20 -1"}));
}

// Capture must last until no button is down, whichever was pressed first.
TEST_F(InputTest, AHeldButtonKeepsTheCaptureUntilTheLastRelease) {
  backend().InjectMouseMove(200, 100);
  backend().InjectMouseButton(MouseButton::Left, true);
  backend().InjectMouseButton(MouseButton::Right, true);
  Deliver();
  EXPECT_TRUE(backend().MouseCaptured());
  backend().InjectMouseButton(MouseButton::Left, false);
  Deliver();
  // The right button is still in actualButtons, so releasing the left one must not end the
  // capture.
  EXPECT_TRUE(backend().MouseCaptured());
  backend().InjectMouseButton(MouseButton::Right, false);
  Deliver();
  EXPECT_FALSE(backend().MouseCaptured());
}

TEST_F(InputTest, WheelNotchesKeysAndCharacters) {
  backend().InjectMouseMove(200, 100);
  backend().InjectWheel(1);
  backend().InjectWheel(-1);
  backend().InjectKeyPress('A');
  // The second character is U+00E9, which arrives as 233. Text gives characters only, and the key
  // press before it gives only key events.
  backend().InjectText(U"a\u00e9");
  Deliver();
  EXPECT_EQ(widget_.seen, (std::vector<std::string>{"wheel 1", "wheel -1", "key 65", "keyup 65",
                                                    "char 97", "char 233"}));
}

// Calls the window procedure directly, so the queue can be examined before anything in it is acted
// on.
TEST_F(InputTest, QueueRules) {
  const platform::WindowHandle w = app_.mainWindow;
  // Drops anything left from the set-up, so the list below holds only this test's messages.
  app_.deferredMessages.clear();
  app_.WindowProc(w, wm::Timer, 100, 0);
  app_.WindowProc(w, wm::Timer, 100, 0);  // collapsed
  app_.WindowProc(w, wm::KeyDown, 'A', 0);
  app_.WindowProc(w, wm::Timer, 100, 0);  // after a key: queued again
  app_.WindowProc(w, wm::DisplayChange, 32, 0);
  app_.WindowProc(w, wm::SysColorChange, 0, 0);  // one system change pending at a time
  app_.WindowProc(w, wm::Close, 0, 0);
  app_.WindowProc(w, wm::Char, 'x', 0);  // nothing after a close
  std::vector<uint32_t> queued;
  for (const platform::WindowMessage& m : app_.deferredMessages) queued.push_back(m.message);
  EXPECT_EQ(queued, (std::vector<uint32_t>{wm::Timer, wm::KeyDown, wm::Timer, wm::DisplayChange,
                                           wm::Close}));
  // One message per step; the close shuts down and nothing follows.
  EXPECT_TRUE(app_.ProcessDeferredMessage(true));
  // Five messages were queued and one step took the first. The true result above says that more
  // are waiting.
  EXPECT_EQ(app_.deferredMessages.size(), 4u);
  app_.ProcessDeferredMessage(false);
  EXPECT_TRUE(app_.IsShutDown());
  EXPECT_TRUE(app_.closedByWindowMessage);
  // Only the A reached the widget; the character sent after the close was never queued.
  EXPECT_EQ(widget_.seen, (std::vector<std::string>{"key 65"}));
}

TEST_F(InputTest, FocusLossMutesReleasesAndCallsTheHook) {
  // Compared with this starting value, since the count need not be zero after the start.
  const int muted = app_.muteCount;
  backend().InjectMouseMove(200, 100);
  backend().InjectMouseButton(MouseButton::Left, true);
  backend().InjectKey('Q', true);
  Deliver();
  // The capture must be held here, or finding it released later would prove nothing.
  ASSERT_TRUE(backend().MouseCaptured());
  widget_.seen.clear();
  backend().InjectFocus(false);
  Deliver();
  EXPECT_EQ(app_.muteCount, muted + 1);
  EXPECT_EQ(app_.lostFocus, 1);
  EXPECT_FALSE(app_.hasFocus);
  EXPECT_FALSE(backend().MouseCaptured());
  // No release of Q was injected: losing the focus has to let go of the held key by itself.
  EXPECT_FALSE(app_.widgetManager->keyDown[int{'Q'}]);
  EXPECT_EQ(app_.widgetManager->actualButtons, 0);
  // The widget is told of that release too, as 'Q' is key 81.
  EXPECT_NE(std::find(widget_.seen.begin(), widget_.seen.end(), "keyup 81"), widget_.seen.end());
  backend().InjectFocus(true);
  Deliver();
  // Exactly the starting count again, so regaining the focus undid the one mute that losing it
  // made.
  EXPECT_EQ(app_.muteCount, muted);
  EXPECT_EQ(app_.gotFocus, 1);
}

TEST_F(InputTest, MinimiseMutesAndRestoreUnmutes) {
  const int muted = app_.muteCount;
  backend().InjectMinimize(true);
  Deliver();
  EXPECT_TRUE(app_.minimized);
  // At least one, because both the size message and the focus change that follows it can mute.
  EXPECT_GE(app_.muteCount, muted + 1);
  backend().InjectMinimize(false);
  Deliver();
  EXPECT_FALSE(app_.minimized);
  // Back to the starting value: however many mutes were made, each had its unmute.
  EXPECT_EQ(app_.muteCount, muted);
  EXPECT_TRUE(widget_.dirty);
}

TEST_F(InputTest, AltEnterRecreatesTheWindowInTheOtherModeAndMarksAllDirty) {
  ASSERT_TRUE(app_.windowed);
  const int created = backend().CreatedCount();
  const platform::WindowHandle before = app_.mainWindow;
  // Cleared so that finding it set later proves the switch marked the widgets.
  widget_.dirty = false;
  // With Alt held, the Return arrives as a system key, the form in which the mode switch is looked
  // for.
  backend().InjectKey(vk::Menu, true);
  backend().InjectKey(vk::Return, true);
  Deliver();
  EXPECT_FALSE(app_.windowed);
  EXPECT_FALSE(app_.windowIsWindowedNow);
  // The mode belongs to the window, so a switch builds a new window under a new handle and the old
  // one must be gone.
  EXPECT_NE(app_.mainWindow, before);
  EXPECT_EQ(backend().CreatedCount(), created + 1);
  ASSERT_NE(backend().Find(app_.mainWindow), nullptr);
  EXPECT_TRUE(backend().Find(app_.mainWindow)->spec.fullScreen);
  EXPECT_EQ(backend().Find(before), nullptr);
  EXPECT_TRUE(widget_.dirty);
  // The manager draws into the display's screen image and has to point at the current one after
  // the switch.
  EXPECT_EQ(app_.widgetManager->screenImage, app_.ddInterface->GetScreenImage());
  EXPECT_FALSE(app_.altDown);                                     // key states cleared
  EXPECT_EQ(widget_.seen, (std::vector<std::string>{"key 18"}));  // Return did not reach it

  // The switch forgot the held keys, so Alt is pressed again for the way back.
  backend().InjectKey(vk::Menu, true);
  backend().InjectKey(vk::Return, true);
  Deliver();
  EXPECT_TRUE(app_.windowed);
  EXPECT_FALSE(backend().Find(app_.mainWindow)->spec.fullScreen);
}

TEST_F(InputTest, AltEnterDoesNothingWhenAModeIsUnavailable) {
  // One unavailable mode is enough to turn the switch off in both directions.
  app_.fullScreenModeUnavailable = true;
  const platform::WindowHandle before = app_.mainWindow;
  backend().InjectKey(vk::Menu, true);
  backend().InjectKey(vk::Return, true);
  Deliver();
  EXPECT_EQ(app_.mainWindow, before);
  EXPECT_TRUE(app_.windowed);
  // Unused, the Return goes to the widget as key 13.
  EXPECT_EQ(widget_.seen.back(), "key 13");
}

TEST_F(InputTest, AltF4EndsTheLoopAndWritesTheSettings) {
  app_.settingsRead = true;
  backend().InjectKey(vk::Menu, true);
  backend().InjectKey(vk::F4, true);
  backend().InjectText(U"late");
  Deliver();
  EXPECT_TRUE(app_.IsShutDown());
  EXPECT_TRUE(app_.closedByWindowMessage);
  EXPECT_EQ(app_.settingsWritten, 1);
  // After the shutdown the step function reports that the loop must not go on.
  EXPECT_FALSE(app_.RunOneStep(nullptr));
  EXPECT_FALSE(backend().Find(app_.mainWindow)->visible);
}

TEST_F(InputTest, DebugKeysOnlyAfterCtrlAltD) {
  backend().InjectKeyPress(vk::F10);
  Deliver();
  EXPECT_EQ(app_.stepMode, 0);  // not enabled: an ordinary key
  // F10 is key 121 and passes through untouched while the debug keys are off.
  EXPECT_EQ(widget_.seen.front(), "key 121");
  // Ctrl and Alt held: Alt comes as a system key, D as an ordinary one.
  backend().InjectKey(vk::Control, true);
  backend().InjectKey(vk::Menu, true);
  // The toggle needs both modifiers already marked as held when the D is delivered.
  backend().InjectKeyPress('D');
  // Both modifiers must be released first: with Control still held, F10 below would change the
  // speed instead of the step mode.
  backend().InjectKey(vk::Menu, false);
  backend().InjectKey(vk::Control, false);
  Deliver();
  EXPECT_TRUE(app_.debugKeysEnabled);
  widget_.seen.clear();
  backend().InjectKeyPress(vk::F10);
  backend().InjectKeyPress(vk::F11);
  backend().InjectKeyPress(vk::F3);
  Deliver();
  EXPECT_EQ(app_.stepMode, 1);
  EXPECT_EQ(app_.screenshots, 1);
  EXPECT_TRUE(app_.showFPS);
  // Used keys stop there; F3 goes on to the widgets.
  EXPECT_EQ(widget_.seen,
            (std::vector<std::string>{"keyup 121", "keyup 122", "key 114", "keyup 114"}));
}

// Calls HandleDebugKey without a window, with the modifiers set by hand in the manager's key
// table.
TEST(DebugKeys, Table) {
  QuibAppBase app;
  DDInterface display(&app, &app);
  app.SetDisplay(&display);
  std::vector<std::string> boxes;
  auto previous = platform::SetMessageBoxResponder([&](const platform::MessageBoxRequest& r) {
    boxes.push_back(r.caption + ": " + r.text);
    return platform::IdOk;
  });
  // Points at the manager's own table, so a value written here counts at once as a held key.
  bool* keys = app.widgetManager->keyDown;
  keys[vk::Control] = true;
  EXPECT_TRUE(app.HandleDebugKey(vk::F10));
  EXPECT_EQ(app.speedFactor, 0.25);
  EXPECT_TRUE(app.HandleDebugKey(vk::F10));
  EXPECT_EQ(app.speedFactor, 1.0);
  keys[vk::Control] = false;
  keys[vk::Shift] = true;
  // Starts at a value other than 0, so the reset by Shift+F10 can be seen.
  app.stepMode = 2;
  EXPECT_TRUE(app.HandleDebugKey(vk::F10));
  EXPECT_EQ(app.stepMode, 0);
  EXPECT_FALSE(app.HandleDebugKey(vk::F3));
  EXPECT_FALSE(app.HandleDebugKey(vk::F3));
  EXPECT_TRUE(app.showFPS);
  EXPECT_EQ(app.fpsMode, 0);  // 0 -> 1 -> 0
  keys[vk::Shift] = false;
  {
    // The profiler is measured in virtual time, so 25 ms of advance must give exactly 25.00 in the
    // report.
    test::ScopedVirtualClock clock(0);
    EXPECT_FALSE(app.HandleDebugKey(vk::F2));
    EXPECT_TRUE(app.profilerRecording);
    EXPECT_TRUE(Profiler::IsRunning());
    clock->AdvanceMs(25);
    EXPECT_FALSE(app.HandleDebugKey(vk::F2));
    EXPECT_FALSE(Profiler::IsRunning());
    EXPECT_EQ(boxes.back(), "Perf Results: Total Time: 25.00\n");
  }
  // Alt+R: a failed re-read clears the held keys.
  keys[vk::Menu] = true;
  keys[int{'Q'}] = true;
  // Replaces the real re-read with one that fails.
  app.reparseTweakables = [] { return false; };
  EXPECT_FALSE(app.HandleDebugKey('R'));
  EXPECT_FALSE(keys[int{'Q'}]);
  // A key without a debug meaning is left to the widgets.
  EXPECT_FALSE(app.HandleDebugKey('Z'));
  platform::SetMessageBoxResponder(previous);
  // The display is destroyed before the application, so it is detached first.
  app.SetDisplay(nullptr);
}

TEST(DemoPlaybackKeys, Table) {
  QuibAppBase app;
  // The length counts updates, and at 10 ms each the whole demo lasts 1000 seconds.
  app.demoLength = 100000;
  app.updatePeriod = 10;
  app.HandleDemoPlaybackKey(L'+');
  EXPECT_DOUBLE_EQ(app.speedFactor, 1.5);
  app.HandleDemoPlaybackKey(L'-');
  app.HandleDemoPlaybackKey(L'-');
  // One step up and two down: 1.5 / 1.5 / 1.5. The comparison allows for rounding, while '=' below
  // sets exactly 1.
  EXPECT_DOUBLE_EQ(app.speedFactor, 1.0 / 1.5);
  app.HandleDemoPlaybackKey(L'=');
  EXPECT_EQ(app.speedFactor, 1.0);
  app.HandleDemoPlaybackKey(L'p');
  EXPECT_TRUE(app.paused);
  app.HandleDemoPlaybackKey(L'P');
  EXPECT_FALSE(app.paused);
  app.updateCount = 41;
  app.HandleDemoPlaybackKey(L'n');
  EXPECT_EQ(app.fastForwardTarget, 42);
  EXPECT_TRUE(app.singleStep);
  struct Case {
    wchar_t key;
    int target;
  };
  // '0' goes to the end itself; the others stop short of it. For '5' that is 90000 / 10 = 9000
  // updates, giving 91000, and for '9' it is 5000 / 10 = 500, giving 99500.
  for (const Case& c : {Case{L'0', 100000}, Case{L'4', 88000}, Case{L'5', 91000}, Case{L'6', 94000},
                        Case{L'7', 97000}, Case{L'8', 99000}, Case{L'9', 99500}}) {
    app.HandleDemoPlaybackKey(c.key);
    EXPECT_EQ(app.fastForwardTarget, c.target) << static_cast<char>(c.key);
  }
  app.HandleDemoPlaybackKey(L'm');
  EXPECT_TRUE(app.fastForwardToEnd);
  EXPECT_TRUE(QuibAppBase::ConsumeSysChar(L'\r'));
  EXPECT_TRUE(QuibAppBase::ConsumeSysChar(L'R'));
  EXPECT_FALSE(QuibAppBase::ConsumeSysChar(L'x'));
}

TEST_F(InputTest, ClipboardKeepsNarrowAndWideText) {
  // The byte E9 of the ANSI code page becomes U+00E9 on the clipboard and must come back as the
  // same byte.
  app_.CopyToClipboard("caf\xE9");
  EXPECT_EQ(backend().Clipboard(), L"caf\u00e9");
  EXPECT_EQ(app_.GetClipboardText(), "caf\xE9");
  // Wide text the narrow form cannot hold reads back with '?'.
  ASSERT_TRUE(platform::Windows().SetClipboardText(L"\u0101b"));
  EXPECT_EQ(app_.GetClipboardText(), "?b");
  backend().SetClipboardReachable(false);
  // A clipboard that cannot be reached reads as empty text, not as an error.
  EXPECT_EQ(app_.GetClipboardText(), "");
  app_.CopyToClipboard("gone");
  backend().SetClipboardReachable(true);
  // The copy made while it was out of reach changed nothing, so the earlier text is still there.
  EXPECT_EQ(backend().Clipboard(), L"\u0101b");
  app_.playing = true;  // a demo sees no clipboard
  EXPECT_EQ(app_.GetClipboardText(), "");
  app_.playing = false;
}

TEST_F(InputTest, CursorFollowsTheIdAndTheMouse) {
  backend().InjectMouseMove(200, 100);
  Deliver();
  // The checks below rely on the mouse being inside, since outside the window the arrow is shown
  // whatever the id.
  ASSERT_TRUE(app_.mouseInWindow);
  app_.SetCursorId(3);
  EXPECT_EQ(backend().NativeCursor(), SystemCursor::IBeam);
  app_.SetCursorId(1);
  EXPECT_EQ(backend().NativeCursor(), SystemCursor::Hand);
  // The override wins over the cursor id until it is cleared.
  app_.SetOverrideCursor(SystemCursor::Wait);
  EXPECT_EQ(backend().NativeCursor(), SystemCursor::Wait);
  app_.SetOverrideCursor(std::nullopt);
  // Id 12 without its image: no cursor at all.
  app_.SetCursorId(12);
  EXPECT_EQ(backend().NativeCursor(), SystemCursor::None);
  EXPECT_EQ(app_.ddInterface->cursorImage, nullptr);
  // An image cursor is drawn by the display and forces a frame.
  DDImage arrow(app_.ddInterface);
  arrow.Create(8, 8);
  // Cleared so that the check below shows it was the image cursor that asked for a frame.
  app_.forceRedraw = false;
  app_.SetImageCursor(12, &arrow);
  EXPECT_EQ(app_.ddInterface->cursorImage, &arrow);
  // The system cursor is hidden while the display draws its own, or two pointers would be seen.
  EXPECT_EQ(backend().NativeCursor(), SystemCursor::None);
  EXPECT_TRUE(app_.forceRedraw);
  EXPECT_FALSE(app_.systemCursorShown);
  app_.SetCursorId(0);  // without custom cursors the arrow is the system's
  EXPECT_EQ(app_.ddInterface->cursorImage, nullptr);
  EXPECT_EQ(backend().NativeCursor(), SystemCursor::Arrow);
  // Something other than the arrow, so its return after the mouse leaves is a visible change.
  app_.SetCursorId(3);
  // The mouse leaves: the timer's check gives the arrow back.
  backend().InjectMouseLeave();
  // The timer handler does its check only while the application is running.
  app_.running = true;
  app_.WindowProc(app_.mainWindow, wm::Timer, 100, 0);
  Deliver();
  app_.running = false;
  EXPECT_FALSE(app_.mouseInWindow);
  EXPECT_EQ(backend().NativeCursor(), SystemCursor::Arrow);
  // The cursor image is a local of this test and must be taken out before it is destroyed.
  app_.SetImageCursor(12, nullptr);
}

TEST_F(InputTest, TheCursorThreadMovesTheDisplayCursorAndEndsBeforeShutdownReturns) {
  DDImage arrow(app_.ddInterface);
  arrow.Create(4, 4);
  app_.SetImageCursor(12, &arrow);
  app_.StartCursorThread();
  // A second start while the thread runs must not add another.
  app_.StartCursorThread();  // one thread only
  EXPECT_TRUE(app_.cursorThreadRunning);
  backend().InjectMouseMove(30, 40);
  Deliver();
  // The thread runs on real time: waited for as long as a loaded machine may need.
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  // Polls for the thread's result and gives up at the deadline, so a thread that never moves the
  // cursor fails the check below instead of hanging the test.
  while (app_.ddInterface->RequestedCursor() != Point(30, 40) &&
         std::chrono::steady_clock::now() < giveUp)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_EQ(app_.ddInterface->RequestedCursor(), Point(30, 40));
  app_.Shutdown();
  // Checked straight after the call: the thread must have ended when Shutdown returns, as it uses
  // the display and the image is withdrawn next.
  EXPECT_FALSE(app_.cursorThreadRunning);
  app_.SetImageCursor(12, nullptr);
}

// The times the threads of this process that are not in `before` went to sleep.
long SleepsOfThreadsBut(const std::set<std::string>& before) {
  long sleeps = 0;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    // Threads that existed before are skipped, so only those started since are counted.
    if (before.count(task.path().filename().string()) != 0) continue;
    // A thread that has ended meanwhile has no file to read and adds nothing.
    std::ifstream status(task.path() / "status");
    std::string line;
    // The match must be at the start of the line, so the count of involuntary switches is not
    // taken as well. The label is 24 characters long and the number follows it.
    while (std::getline(status, line))
      if (line.rfind("voluntary_ctxt_switches:", 0) == 0) sleeps += std::stol(line.substr(24));
  }
  return sleeps;
}

// The entries of this folder are named by thread id.
std::set<std::string> ThreadsNow() {
  std::set<std::string> ids;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task"))
    ids.insert(task.path().filename().string());
  return ids;
}

TEST_F(InputTest, TheCursorThreadRestsWhileThePointerRestsAndFollowsItsNextMove) {
  DDImage arrow(app_.ddInterface);
  arrow.Create(4, 4);
  app_.SetImageCursor(12, &arrow);
  // No frame is near: the thread moves the cursor itself.
  clock_->AdvanceMs(1000);
  // Taken before the start, so the cursor thread is not among the ids to skip.
  const std::set<std::string> before = ThreadsNow();
  app_.StartCursorThread();
  // Moves the pointer, then waits up to 120 seconds for the display cursor to arrive there, and
  // tells whether it did.
  const auto follows = [&](Point to) {
    backend().InjectMouseMove(to.x, to.y);
    Deliver();
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (app_.ddInterface->RequestedCursor() != to && std::chrono::steady_clock::now() < giveUp)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return app_.ddInterface->RequestedCursor() == to;
  };
  EXPECT_TRUE(follows(Point(30, 40)));
  // The pointer rests over the window: polled, the thread woke ten times a
  // second, a hundred with a software cursor.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  // Read after a short pause, so the sleeps that belong to the move itself are not counted.
  const long asleep = SleepsOfThreadsBut(before);
  std::this_thread::sleep_for(std::chrono::seconds(2));
  // Two seconds of polling ten times a second would add about 20 sleeps; a resting thread may add
  // no more than 4.
  EXPECT_LE(SleepsOfThreadsBut(before) - asleep, 4);
  // The resting thread must still wake for the next move.
  EXPECT_TRUE(follows(Point(60, 20)));
  app_.Shutdown();
  app_.SetImageCursor(12, nullptr);
}

TEST_F(InputTest, AThreeDFailureFallsBackToTwoD) {
  // In 2-D without a 3-D renderer, Shift+F8 (debug keys on) tries 3-D, whose init fails.
  app_.Switch3DMode(false, true);
  // Without a renderer the attempt at 3-D has to fail.
  app_.ddInterface->SetRenderer(nullptr);
  // Cleared so that it shows whether the key press changed it.
  app_.modeChanged3D = false;
  app_.debugKeysEnabled = true;
  backend().InjectKey(vk::Shift, true);
  backend().InjectKey(vk::F8, true);
  Deliver();
  // The box tells the mode really reached, not the one asked for.
  EXPECT_EQ(boxes_, (std::vector<std::string>{"Mode Switch: 3D-Mode: OFF"}));
  EXPECT_FALSE(app_.Is3DMode());
  EXPECT_TRUE(app_.modeChanged3D);
  // The failed attempt must leave a display that works in 2-D, with the manager drawing into its
  // current screen image.
  EXPECT_TRUE(app_.ddInterface->initialized);
  EXPECT_EQ(app_.widgetManager->screenImage, app_.ddInterface->GetScreenImage());
}

TEST(StartUp3D, AThreeDFailureAtStartFallsBackToTwoD) {
  test::ScopedVirtualClock clock(5000);
  platform::headless::ScopedHeadlessWindows windows;
  platform::test_support::TempFolder runtime("runtime3d");
  platform::test_support::ScopedEnv variable("XDG_RUNTIME_DIR", runtime.Path());
  platform::DisplaySystem::Get().Reset();
  QuibAppBase app;
  auto display = std::make_unique<DDInterface>(&app, &app);
  // Asks for 3-D before the start, so StartUp itself has to fall back.
  display->is3DMode = true;
  app.SetDisplay(display.get());
  app.productName = "ThreeD" + std::to_string(::getpid());
  app.commandLine = "game";
  app.StartUp();
  EXPECT_FALSE(app.Is3DMode());
  EXPECT_TRUE(display->initialized);
  EXPECT_FALSE(app.IsShutDown());
  // The display is declared after the application and destroyed first, so the application must let
  // go of it.
  app.SetDisplay(nullptr);
  // This image belongs to the display that is about to go, so the manager must not keep the
  // pointer.
  app.widgetManager->screenImage = nullptr;
}

TEST(LoadingThread, ProgressIsOneFromTheHandOver) {
  QuibAppBase app;
  app.loadingThreadFinished = true;
  // The finished flag alone does not count as progress; the hand-over in UpdateGate does.
  EXPECT_EQ(app.GetLoadingProgress(), 0.0);
  app.UpdateGate();
  EXPECT_EQ(app.GetLoadingProgress(), 1.0);
}

TEST(LoadingThread, AShutdownItAsksForIsCarriedOutByTheMainLoop) {
  test::ScopedVirtualClock clock(5000);
  platform::headless::ScopedHeadlessWindows windows;
  platform::test_support::TempFolder runtime("runtime-loading");
  platform::test_support::ScopedEnv variable("XDG_RUNTIME_DIR", runtime.Path());
  platform::DisplaySystem::Get().Reset();
  // The main loop may carry the shutdown out at once, even before the
  // loading thread's next line: the thread that carries it out tells.
  class LoadingApp : public InputApp {
   public:
    // Atomic, as it is written on the loading thread and read on the test's own.
    std::atomic<std::thread::id> loadingThread;
    std::thread::id shutdownThread;
    void LoadingThreadProc() override {
      loadingThread = std::this_thread::get_id();
      // Asked for on the loading thread, where it must not be carried out.
      Shutdown();
    }
    // Notes which thread carries the shutdown out.
    void OnShutdownStarting() override { shutdownThread = std::this_thread::get_id(); }
  };
  LoadingApp app;
  app.productName = "LoadingShutdown" + std::to_string(::getpid());
  app.commandLine = "game";
  app.StartUp();
  EXPECT_EQ(app.GetLoadingProgress(), 0.0);
  std::atomic<bool> stop{false};
  // Virtual time stands still by itself, so this thread moves it on in steps of 100 microseconds
  // while the main loop runs.
  std::thread ticker([&] {
    while (!stop) {
      clock->AdvanceUs(100);
      std::this_thread::yield();
    }
  });
  app.Run();
  // The ticker must go on until Run has returned, since the loop may wait for time to pass.
  stop = true;
  ticker.join();
  // Run was called here, so this is the main loop's thread; the next check rules out the loading
  // thread.
  EXPECT_EQ(app.shutdownThread, std::this_thread::get_id());
  EXPECT_NE(app.shutdownThread, app.loadingThread.load());
  EXPECT_TRUE(app.IsShutDown());
  EXPECT_FALSE(app.cursorThreadRunning);
}

}  // namespace
}  // namespace Quib
