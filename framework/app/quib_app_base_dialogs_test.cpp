/*
 * Checks the application's dialogs, page opening, popups, message boxes, screen-saver filter and
 * exit questions without a real desktop. AppDialogTest supplies a virtual clock and headless
 * windows, and the other fixtures build on it. DialogApp writes its dialog and button callbacks
 * into a log that the tests compare as a whole, so the order of events is checked too. The page
 * opener and the message box responder are global hooks: whoever sets one must reset it before the
 * objects it captures die.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "framework/app/app_test_support.h"
#include "framework/app/quib_app_base.h"
#include "framework/ddimage/dd_interface.h"
#include "framework/graphics/image_host.h"
#include "framework/util/system_folders.h"
#include "framework/widgets/dialog.h"
#include "framework/widgets/dialog_button.h"
#include "framework/widgets/widget_manager.h"
#include "framework/widgets/widget_test_support.h"
#include "platform/ddraw.h"
#include "platform/message_box.h"
#include "platform/shell_open.h"
#include "platform/window_service.h"

namespace Quib {
namespace {

using widgettest::BoxFont;
using widgettest::Log;
using widgettest::RecordingWidget;
using widgettest::Take;

// An application that reports its button events, gives dialogs box fonts and
// runs scripted input before each loop step.
class DialogApp : public QuibAppBase {
 public:
  // Gives the widget manager the application's size and a one-to-one mouse mapping, so coordinates
  // in the tests are application coordinates.
  DialogApp() {
    widgetManager->width = width;
    widgetManager->height = height;
    widgetManager->SetMouseRemap(Rect(0, 0, width, height), Rect(0, 0, width, height));
  }
  Log log;
  // Each entry runs once, one per loop step. After the last one the loop goes on without scripted
  // input.
  std::vector<std::function<void()>> steps;
  size_t stepsRun = 0;

  void OnButtonPressed(int id) override { log.push_back("pressed " + std::to_string(id)); }
  void OnButtonReleased(int id) override { log.push_back("released " + std::to_string(id)); }
  void OnDialogAdded(Dialog* dialog) override {
    log.push_back("added " + std::to_string(dialog->id));
  }
  void OnDialogKilled(Dialog* dialog) override {
    log.push_back("killed " + std::to_string(dialog->id));
  }
  // Ignores the requested font and returns one with fixed measures, so the tests can work out
  // dialog heights by hand.
  Font* MakeSysFont(const std::string&, int, int, bool, bool, bool) override {
    return new BoxFont();
  }
  bool RunOneStep(bool* updated) override {
    // The index moves on before the step is called, so a step that runs the loop itself continues
    // with the next entry instead of repeating its own.
    if (stepsRun < steps.size()) steps[stepsRun++]();
    return QuibAppBase::RunOneStep(updated);
  }
  // Moves first, so the widget manager sees the pointer enter the widget before the press, then
  // releases at the same spot.
  void Click(int mx, int my) {
    widgetManager->MouseMove(mx, my);
    widgetManager->MouseDown(mx, my, 1);
    widgetManager->MouseUp(mx, my, 1);
  }
};

// Tells when it dies.
class CountedDialog : public Dialog {
 public:
  // The counter is the caller's and must outlive the dialog, whose destructor writes to it. The
  // dialog is not modal, so the modal hooks stay silent for it.
  CountedDialog(int id, int* deaths)
      : Dialog(nullptr, nullptr, id, false, L"", L"", L"", BUTTONS_NONE), deaths_(deaths) {}
  ~CountedDialog() override { ++*deaths_; }

 private:
  int* deaths_;
};

// The window procedure answers 0 to everything, so the tests see the effect of the application's
// own calls alone.
platform::WindowHandle NewWindow() {
  return platform::Windows().CreateWindow(
      {}, [](platform::WindowHandle, uint32_t, platform::WParam, platform::LParam) {
        return platform::LResult(0);
      });
}

class AppDialogTest : public testing::Test {
 protected:
  // The clock must not start at 0, because a monitorPowerTick of 0 counts as no monitor power
  // command.
  test::ScopedVirtualClock clock_{10000};
  platform::headless::ScopedHeadlessWindows windows_;
};

TEST_F(AppDialogTest, DialogOfWidthZeroIsCentredInTheUpperPart) {
  DialogApp app;
  // The application is 640 by 480, and a new dialog has no size, so AddDialog lays it out.
  Dialog* dialog = app.DoDialog(7, false, L"Header", L"", L"", Dialog::BUTTONS_OK_CANCEL);
  // Half the application's width, a fifth of its height down.
  EXPECT_EQ(dialog->GetRect(), Rect(160, 96, 320, dialog->GetPreferredHeight(320)));
  // The box font: header 10 - 1, then 8 + the buttons' row.
  EXPECT_EQ(dialog->height, 48 + 9 + 8 + 24 + 8);
  // The buttons share the width less 24 on either side and a gap of 8: (320 - 48 - 8) / 2 = 132.
  const int buttonWidth = (320 - 48 - 8) / 2;
  // The height above adds up to 97, so the buttons start at y = 96 + 97 - 48 = 145.
  EXPECT_EQ(dialog->yesButton->GetRect(),
            Rect(160 + 24, 96 + dialog->height - 48, buttonWidth, 24));
  // One button and one gap further on: 160 + 24 + 132 + 8 = 324.
  EXPECT_EQ(dialog->noButton->x, 160 + 24 + buttonWidth + 8);
  EXPECT_EQ(app.GetDialog(7), dialog);
  EXPECT_EQ(app.GetDialogCount(), 1);
  EXPECT_TRUE(app.widgetManager->HasWidget(dialog->noButton));
  // A dialog that has its size keeps it.
  auto* sized = app.NewDialog(8, false, L"", L"", L"", Dialog::BUTTONS_NONE);
  // Sized before it is added, so AddDialog finds a nonzero width and skips its layout.
  sized->Resize(1, 2, 30, 40);
  app.AddDialogObject(sized);
  EXPECT_EQ(sized->GetRect(), Rect(1, 2, 30, 40));
}

TEST_F(AppDialogTest, ModalDialogAnswersThroughTheApplicationAndShieldsTheWidgetsBelow) {
  DialogApp app;
  Log below;
  // Covers the whole application, so any click that gets past the modal dialog would land in its
  // log.
  RecordingWidget under(&below, "under", 0, 0, 640, 480);
  app.widgetManager->AddWidget(&under);
  Dialog* dialog = app.DoDialog(5, true, L"Quit?", L"", L"", Dialog::BUTTONS_YES_NO);
  EXPECT_EQ(Take(app.log), (Log{"added 5"}));
  // Copied before waiting, since the scripted click needs the place while WaitForResult is
  // running.
  const Rect yes = dialog->yesButton->GetRect();
  app.steps = {[&] { app.Click(10, 10); },  // outside the dialog: nobody hears it
               [&] { app.Click(yes.x + 2, yes.y + 2); }};
  // Waiting runs the application's loop, which plays the two steps. The first click leaves the
  // dialog unanswered; the second presses the yes button and ends the wait.
  EXPECT_EQ(dialog->WaitForResult(true), DialogListener::kYesButtonId);
  EXPECT_EQ(app.stepsRun, 2u);
  // 2005 is dialog 5 plus the yes offset of 2000. The dialog is killed only after the release was
  // reported.
  EXPECT_EQ(Take(app.log), (Log{"pressed 2005", "released 2005", "killed 5"}));
  // Moves may reach the widget below, but no press may.
  for (const std::string& entry : below) EXPECT_EQ(entry.find("down"), std::string::npos) << entry;
  EXPECT_EQ(app.GetDialog(5), nullptr);
  // The pointer may still be used here: the killed dialog waits in the deferred queue until
  // DeleteDeferredObjects.
  EXPECT_FALSE(app.widgetManager->HasWidget(dialog));
  EXPECT_EQ(app.DeferredCount(), 1u);
  app.DeleteDeferredObjects();
  // The modal layer is gone: the widget below takes clicks again.
  Take(below);
  app.Click(10, 10);
  EXPECT_EQ(Take(below), (Log{"under enter", "under move 10,10", "under down 10,10 b0 c1",
                              "under upat 10,10", "under up 10,10 b0 c1"}));
  // The widget lives on the stack and is destroyed before the application, so it has to leave the
  // tree first.
  app.widgetManager->RemoveWidget(&under);
}

TEST_F(AppDialogTest, SecondButtonIsTheIdPlusThreeThousand) {
  DialogApp app;
  Dialog* dialog = app.DoDialog(5, false, L"", L"", L"", Dialog::BUTTONS_OK_CANCEL);
  const Rect no = dialog->noButton->GetRect();
  // One pixel inside the corner. This dialog is not modal, yet its buttons report through the
  // application in the same way.
  app.Click(no.x + 1, no.y + 1);
  EXPECT_EQ(Take(app.log), (Log{"pressed 3005", "released 3005"}));
  // Pressing a button stores the result but does not kill the dialog when nobody waits for it, so
  // the pointer is still good.
  EXPECT_EQ(dialog->result, DialogListener::kNoButtonId);
}

TEST_F(AppDialogTest, DraggingTheApplicationsDialogClampsToTheScreen) {
  DialogApp app;
  Dialog* dialog = app.DoDialog(1, true, L"Drag me", L"", L"", Dialog::BUTTONS_NONE);
  // The point 200,100 lies in the dialog, which starts at 160,96, and a dialog without buttons
  // offers nothing else to press.
  app.widgetManager->MouseMove(200, 100);
  app.widgetManager->MouseDown(200, 100, 1);
  app.widgetManager->MouseMove(-1000, -1000);
  // The dialog may leave the screen by 8 pixels on each side: no further than -8 here, and 640 -
  // 320 + 8 = 328 at the right.
  EXPECT_EQ(dialog->x, -8);
  EXPECT_EQ(dialog->y, -8);
  app.widgetManager->MouseMove(5000, 5000);
  EXPECT_EQ(dialog->x, 640 - 320 + 8);
  EXPECT_EQ(dialog->y, 480 - dialog->height + 8);
  // The release ends the drag; without it the cursor would not be back at 0.
  app.widgetManager->MouseUp(5000, 5000, 1);
  EXPECT_EQ(app.cursorId, 0);
}

TEST_F(AppDialogTest, SameIdReplacesAndDefersTheOldDialogsDeletion) {
  DialogApp app;
  int deaths = 0;
  auto* first = new CountedDialog(3, &deaths);
  app.AddDialog(3, first);
  Dialog* second = app.DoDialog(3, false, L"again", L"", L"", Dialog::BUTTONS_NONE);
  // Comparing the addresses is meaningful because the first dialog is not yet freed, so the second
  // cannot have been given its memory.
  EXPECT_NE(second, first);
  EXPECT_EQ(app.GetDialog(3), second);
  EXPECT_EQ(app.GetDialogCount(), 1);
  EXPECT_FALSE(app.widgetManager->HasWidget(first));
  EXPECT_EQ(deaths, 0);  // queued, not yet deleted
  app.DeleteDeferredObjects();
  EXPECT_EQ(deaths, 1);
}

TEST_F(AppDialogTest, KillingKeepsOrDeletesAsAsked) {
  DialogApp app;
  int deaths = 0;
  // An unknown id is reported with false and queues nothing.
  EXPECT_FALSE(app.KillDialog(42, true, true));
  EXPECT_FALSE(app.KillDialogById(42));
  EXPECT_EQ(app.DeferredCount(), 0u);

  auto* kept = new CountedDialog(1, &deaths);
  app.AddDialog(1, kept);
  // Set by hand, so that the change to 0 below can only come from the kill.
  kept->result = -1;
  // Neither removed nor deleted: the application merely forgets the dialog, and the test has to
  // take it from the tree and delete it itself.
  EXPECT_TRUE(app.KillDialog(1, false, false));
  EXPECT_EQ(kept->result, 0);
  EXPECT_TRUE(app.widgetManager->HasWidget(kept));  // left in the tree
  EXPECT_EQ(app.GetDialogCount(), 0);
  app.widgetManager->RemoveWidget(kept);
  delete kept;

  auto* removed = new CountedDialog(2, &deaths);
  app.AddDialog(2, removed);
  app.KillDialogObject(removed);
  EXPECT_FALSE(app.widgetManager->HasWidget(removed));
  app.DeleteDeferredObjects();
  // One death from the delete above and one from the deferred queue.
  EXPECT_EQ(deaths, 2);
}

TEST_F(AppDialogTest, TheDestructorDeletesOpenDialogs) {
  int deaths = 0;
  {
    DialogApp app;
    // Stays open, so it is still in the dialog map when the application ends.
    app.AddDialog(1, new CountedDialog(1, &deaths));
    app.AddDialog(2, new CountedDialog(2, &deaths));
    app.KillDialogById(2);  // queued: dies with the application as well
  }
  // Exactly two: the open dialog and the queued one are each deleted once.
  EXPECT_EQ(deaths, 2);
}

// --- URLs ---------------------------------------------------------------------

class UrlTest : public AppDialogTest {
 protected:
  UrlTest() {
    // Stands in for the system's opener: notes each target and fails for those containing
    // "broken".
    platform::SetShellOpener([this](const std::string& target) {
      opened.push_back(target);
      return target.find("broken") == std::string::npos;
    });
  }
  // The opener captures this fixture and must not stay installed after it.
  ~UrlTest() override { platform::SetShellOpener(nullptr); }
  std::vector<std::string> opened;
};

TEST_F(UrlTest, TheSamePageWhilePendingOpensOnce) {
  DialogApp app;
  // Nothing reports the page as opened in this test, so it stays pending for the second call.
  EXPECT_TRUE(app.OpenURL("https://example.com/", false));
  EXPECT_TRUE(app.OpenURL("https://example.com/", false));
  EXPECT_EQ(opened.size(), 1u);
  EXPECT_EQ(app.pendingURL, "https://example.com/");
  // Another page is opened although one is pending.
  EXPECT_TRUE(app.OpenURL("https://example.com/other", false));
  EXPECT_EQ(opened.size(), 2u);
}

TEST_F(UrlTest, AFailingOpenClearsThePendingStateAtOnce) {
  DialogApp app;
  EXPECT_FALSE(app.OpenURL("https://broken.example/", true));
  EXPECT_TRUE(app.pendingURL.empty());
  // The call asked for a shutdown, but that happens in OnURLOpened, which a failed open never
  // reaches.
  EXPECT_FALSE(app.IsShutDown());
  EXPECT_FALSE(app.OpenURL("", false));  // nothing to open: refused before the opener
  EXPECT_EQ(opened.size(), 1u);
}

TEST_F(UrlTest, OpenedMayShutTheProgramDown) {
  DialogApp app;
  ASSERT_TRUE(app.OpenURL("https://example.com/", false));
  app.OnURLOpened(app.pendingURL);
  EXPECT_TRUE(app.pendingURL.empty());
  EXPECT_FALSE(app.IsShutDown());
  // The same address is opened again because OnURLOpened cleared the pending one. This time the
  // request carries the shutdown.
  ASSERT_TRUE(app.OpenURL("https://example.com/", true));
  app.OnURLOpened(app.pendingURL);
  EXPECT_TRUE(app.IsShutDown());
}

// --- popups, message boxes and the window -----------------------------------------

TEST_F(AppDialogTest, FullScreenPopupShowsTheSystemSurfaceAndClearsInputAfterwards) {
  // The application must outlive the popup's display and widget, which are unhooked from it by
  // hand before the test ends.
  DialogApp app;
  DDInterface display(&app);
  platform::DirectDraw* directDraw = nullptr;
  ASSERT_EQ(platform::DirectDrawCreate(&directDraw), 0);
  display.directDraw = directDraw;
  app.SetDisplay(&display);
  app.BeginPopup();
  EXPECT_FALSE(app.inSystemPopup);  // in a window nothing needs preparing
  // From here the application counts as full screen, so the same BeginPopup call now has something
  // to prepare.
  app.windowIsWindowedNow = false;
  app.BeginPopup();
  EXPECT_TRUE(app.inSystemPopup);
  Log held;
  RecordingWidget pressed(&held, "pressed", 0, 0, 20, 20);
  app.widgetManager->AddWidget(&pressed);
  app.widgetManager->MouseMove(5, 5);
  // Leaves a mouse button, key 65 and Ctrl held, as when their releases go to the popup and never
  // reach the application. EndPopup has to undo all three.
  app.widgetManager->MouseDown(5, 5, 1);
  app.widgetManager->keyDown[65] = true;
  app.ctrlDown = true;
  app.EndPopup();
  EXPECT_FALSE(app.inSystemPopup);
  EXPECT_EQ(app.widgetManager->downButtons, 0);  // the pressed widget was told
  // The release is delivered at the last known mouse position, 5,5.
  EXPECT_EQ(held.back(), "pressed up 5,5 b0 c1");
  app.widgetManager->RemoveWidget(&pressed);
  EXPECT_FALSE(app.widgetManager->keyDown[65]);
  EXPECT_FALSE(app.ctrlDown);
  // Detached before the release, so the display is not left with a pointer to a released object.
  display.directDraw = nullptr;
  directDraw->Release();
  app.SetDisplay(nullptr);
}

TEST_F(AppDialogTest, ScreenSaverMessageBoxesGoToTheErrorFile) {
  platform::test_support::TempFolder folder("screrror");
  // The current folder differs from the data folder, so a file written to the wrong one would be
  // noticed.
  platform::test_support::ScopedCurrentFolder in_folder(folder.Path());
  // The player's folder, not the current one (the program's data).
  const std::string player = folder / "player/";
  SetDataFolder(player);
  DialogApp app;
  app.screenSaverMode = true;
  int shown = 0;
  // Any box that did appear would raise the count, which has to stay 0.
  platform::SetMessageBoxResponder([&](const platform::MessageBoxRequest&) { return ++shown; });
  // In screen saver mode the call returns IdOk without asking, even for button style 4.
  EXPECT_EQ(app.MessageBoxW(L"wide \u00e9", L"caption", 4), platform::IdOk);
  EXPECT_EQ(app.MessageBoxA("narrow", "caption", 4), platform::IdOk);
  app.FatalErrorW(L"fatal");
  platform::SetMessageBoxResponder(nullptr);
  EXPECT_EQ(shown, 0);
  // The data folder is global and is reset before the checks, so later tests do not inherit it.
  SetDataFolder(std::string());
  EXPECT_FALSE(std::filesystem::exists("ScrError.txt"));
  std::ifstream in(player + "ScrError.txt");
  std::vector<std::string> lines;
  // Keeps the message and drops what follows it on the line. The search for a space starts at
  // index 5 to get past the one at index 4 in the first message; for "narrow" it stops at index 6.
  for (std::string line; std::getline(in, line);)
    lines.push_back(line.substr(0, line.find(' ', 5)));
  EXPECT_EQ(lines, (std::vector<std::string>{"wide \xE9", "narrow", "fatal"}));
}

TEST_F(AppDialogTest, HideWindowSilencesTheMusicAndHides) {
  DialogApp app;
  app.mainWindow = NewWindow();
  // Shown first, so that the window being invisible at the end is the work of HideWindow.
  platform::Windows().ShowWindow(app.mainWindow, platform::ShowCommand::Show);
  app.HideWindow();
  EXPECT_TRUE(app.windowHidden);
  EXPECT_DOUBLE_EQ(app.GetMusicVolume(), 0.0);
  EXPECT_FALSE(platform::Windows().GetPlacement(app.mainWindow).visible);
}

// --- the screen saver's input filter -----------------------------------------------

class ScreenSaverTest : public AppDialogTest {
 protected:
  ScreenSaverTest() {
    // Set directly, without running a real screen saver, so FilterWindowMessage hands its messages
    // to the filter.
    app.screenSaverMode = true;
    app.mainWindow = NewWindow();
    // A second window, for input that is not meant for the main one.
    other = NewWindow();
  }
  // True when the filter kept the message from the window procedure.
  bool Send(uint32_t message, platform::WParam wparam = 0, platform::LParam lparam = 0,
            platform::WindowHandle window = 0) {
    platform::LResult result = -1;
    // A window of 0 stands for the main window. The reply in result is not checked, only whether
    // the message was kept.
    return app.FilterWindowMessage(window != 0 ? window : app.mainWindow, message, wparam, lparam,
                                   result);
  }
  // Takes messages off the queue up to the first Close for the main window. A second call
  // therefore tells whether another Close was posted.
  bool ClosePosted() {
    platform::WindowMessage message;
    while (platform::Windows().PeekMessage(message))
      if (message.message == platform::wm::Close && message.window == app.mainWindow) return true;
    return false;
  }
  DialogApp app;
  platform::WindowHandle other = 0;
};

TEST_F(ScreenSaverTest, TheFourthMouseMoveEndsIt) {
  namespace wm = platform::wm;
  EXPECT_FALSE(Send(wm::Create));
  // The positions 10, 11 and 12 are three counted moves, all swallowed.
  for (int i = 0; i < 3; ++i)
    EXPECT_TRUE(Send(wm::MouseMove, 0, platform::MakeLParam(10 + i, 10))) << i;
  EXPECT_TRUE(Send(wm::MouseMove, 0, platform::MakeLParam(12, 10)));  // same place: not counted
  EXPECT_FALSE(ClosePosted());
  // The fourth new position ends the screen saver. The move itself is not swallowed, hence false
  // together with a posted Close.
  EXPECT_FALSE(Send(wm::MouseMove, 0, platform::MakeLParam(13, 10)));
  EXPECT_TRUE(ClosePosted());
  // Closing: everything passes from now on.
  EXPECT_FALSE(Send(wm::SysCommand, 0xF060));
  // The Close found above was taken off the queue, so this shows that no second one was posted.
  EXPECT_FALSE(ClosePosted());
}

TEST_F(ScreenSaverTest, KeysAndClicksEndItAndSystemCommandsAreSwallowed) {
  namespace wm = platform::wm;
  // 0xF140 and 0xF060 are the start and close commands, swallowed without ending anything.
  EXPECT_TRUE(Send(wm::SysCommand, 0xF140));  // start the screen saver: already running
  EXPECT_TRUE(Send(wm::SysCommand, 0xF060));
  EXPECT_FALSE(Send(wm::SysCommand, 0xF120));      // restore: not ours
  EXPECT_FALSE(Send(wm::ActivateApp, 1));          // gaining activation passes
  EXPECT_FALSE(Send(wm::KeyDown, 'A', 0, other));  // not for the main window
  EXPECT_FALSE(ClosePosted());
  // The key passes through to the window and the Close is posted besides.
  EXPECT_FALSE(Send(wm::KeyDown, 'A'));
  EXPECT_TRUE(ClosePosted());
}

TEST_F(ScreenSaverTest, RightAfterMonitorPowerMovesAndActivationDoNotEndIt) {
  namespace wm = platform::wm;
  // The command itself passes, but FilterWindowMessage notes its time.
  EXPECT_FALSE(Send(wm::SysCommand, 0xF170, 2));
  // Three moves are swallowed. The fourth and fifth would end the screen saver but fall within the
  // second of grace.
  for (int i = 0; i < 5; ++i) Send(wm::MouseMove, 0, platform::MakeLParam(i, 0));
  // Losing activation is held back by the same second of grace.
  EXPECT_FALSE(Send(wm::ActivateApp, 0));
  EXPECT_FALSE(ClosePosted());
  EXPECT_FALSE(Send(wm::LButtonDown));  // a click still ends it
  EXPECT_TRUE(ClosePosted());
}

TEST_F(ScreenSaverTest, OutsideScreenSaverModeNothingIsFiltered) {
  // The fixture switches the mode on; without it the very messages that were swallowed or ended
  // the run above pass untouched.
  app.screenSaverMode = false;
  EXPECT_FALSE(Send(platform::wm::SysCommand, 0xF060));
  EXPECT_FALSE(Send(platform::wm::KeyDown, 'A'));
  EXPECT_FALSE(ClosePosted());
}

// --- the questions at exit ------------------------------------------------------

// A renderer that failed during the run.
class FailedRenderer : public DisplayRenderer {
 public:
  bool Init(DDInterface*) override { return true; }
  // A text that is not empty is what the exit code takes as a failed renderer.
  std::string ErrorText() override { return "DrawPrimitive: failed"; }
};

class ExitQuestionTest : public AppDialogTest {
 protected:
  ExitQuestionTest() {
    platform::SetMessageBoxResponder([this](const platform::MessageBoxRequest& request) {
      // Only the first line is kept, which is enough to tell the two questions apart.
      asked.push_back(request.text.substr(0, request.text.find('\r')));
      captions.push_back(request.caption);
      // Read at the moment of asking, so a test can change the answer between runs.
      return answer;
    });
  }
  ~ExitQuestionTest() override { platform::SetMessageBoxResponder(nullptr); }
  // Runs an application to its end with the display in 3-D switched on
  // during the run, and answers what is stored afterwards.
  struct Stored {
    bool present = false;
    bool value = false;
  };
  // Stores a previous choice if one is given. The inner block then destroys the application, which
  // is when the questions are asked, and a second application reads back what was stored.
  Stored ExitAfter(bool switchedOn, bool rendererFailed, bool screenSaver,
                   const bool* storedBefore) {
    {
      QuibAppBase app;
      app.registryKey = "Tests\\ExitQuestions";
      app.companyCaptionPrefix = "Maker";
      app.screenSaverMode = screenSaver;
      if (storedBefore != nullptr) {
        EXPECT_TRUE(app.RegistryWriteBoolean("Is3D", *storedBefore));
      }
      // The display's lock is its image host's: one that outlives the application.
      auto* display = new DDInterface(&imageHost_);
      display->is3DMode = true;
      if (rendererFailed) display->SetRenderer(std::make_unique<FailedRenderer>());
      app.SetDisplay(display);
      // The fixture owns the display, so a test can still look at its is3DMode after the
      // application is gone.
      displays.emplace_back(display);
      app.modeChanged3D = switchedOn;
    }
    QuibAppBase reader;
    reader.registryKey = "Tests\\ExitQuestions";
    Stored stored;
    stored.present = reader.RegistryReadBoolean("Is3D", stored.value);
    // Erased, so the next call in the same test starts without a stored choice.
    reader.RegistryEraseValue(L"Is3D");
    return stored;
  }
  // Declared before displays and so destroyed after them, since each display uses its lock.
  ImageHost imageHost_;
  platform::test_support::TempFolder config_{"config"};
  // Must come after config_, whose path it reads.
  platform::test_support::ScopedEnv configHome_{"XDG_CONFIG_HOME", config_.Path()};
  int answer = platform::IdNo;
  std::vector<std::string> asked;
  std::vector<std::string> captions;
  std::vector<std::unique_ptr<DDInterface>> displays;
};

TEST_F(ExitQuestionTest, SwitchedOnWithoutAStoredChoiceAsksAndKeepsTheAnswer) {
  answer = platform::IdNo;
  Stored no = ExitAfter(true, false, false, nullptr);
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0], "Hardware Acceleration was switched on during this session.");
  EXPECT_EQ(captions[0], "Maker Hardware Acceleration Confirmation");
  EXPECT_TRUE(no.present);
  EXPECT_FALSE(no.value);
  // The answer No also switched the display's own flag, from which the stored value was taken.
  EXPECT_FALSE(displays.back()->is3DMode);
  answer = platform::IdYes;
  // The renderer failed as well, yet the count rises by one only.
  Stored yes = ExitAfter(true, true, false, nullptr);
  EXPECT_EQ(asked.size(), 2u);  // the second question is not asked after the first
  EXPECT_TRUE(yes.present && yes.value);
}

TEST_F(ExitQuestionTest, AStoredChoiceIsRewrittenWithoutAsking) {
  const bool off = false;
  // The stored choice was off while the display runs in 3-D. Having a choice stored is enough to
  // skip the question, and the current mode overwrites it.
  Stored stored = ExitAfter(true, false, false, &off);
  EXPECT_TRUE(asked.empty());
  EXPECT_TRUE(stored.present && stored.value);  // the display's flag now
}

TEST_F(ExitQuestionTest, AFailedRendererAsksWhetherToKeepIt) {
  answer = platform::IdNo;
  // 3-D was not changed in this run, so only the failed renderer can lead to a question.
  Stored no = ExitAfter(false, true, false, nullptr);
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0],
            "Hardware Acceleration may not have been working correctly during this session.");
  EXPECT_TRUE(no.present);
  EXPECT_FALSE(no.value);
  answer = platform::IdYes;
  Stored yes = ExitAfter(false, true, false, nullptr);
  EXPECT_FALSE(yes.present);  // kept: nothing written
  // The third run adds no question, so the count stays at the two from the runs before.
  Stored saver = ExitAfter(false, true, true, nullptr);
  EXPECT_EQ(asked.size(), 2u);  // a screen saver asks nothing
  EXPECT_FALSE(saver.present);
}

}  // namespace
}  // namespace Quib
