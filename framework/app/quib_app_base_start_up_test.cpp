#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "framework/app/app_pak_interface.h"
#include "framework/app/app_test_support.h"
#include "framework/app/quib_app_base.h"
#include "framework/ddimage/dd_interface.h"
#include "framework/sound/music_interface.h"
#include "framework/sound/sound_manager.h"
#include "framework/util/app_instance.h"
#include "framework/util/system_folders.h"
#include "platform/ddraw.h"
#include "platform/message_box.h"
#include "platform/service_libraries.h"
#include "platform/window_service.h"

namespace Quib {
namespace {

using platform::headless::ScopedHeadlessWindows;

// Records the hooks of start-up in the order they run.
class OrderApp : public QuibAppBase {
 public:
  // Holds the names in call order. Hooks that only push a name replace the base's work, while
  // ReadCommandLine, CreateMainWindow and CreateMusicInterface record first and then call the
  // base, because the test goes on to look at the real window and music interface.
  std::vector<std::string> steps;
  void BeforeReadSettings() override { steps.push_back("BeforeReadSettings"); }
  void ReadSettings() override { steps.push_back("ReadSettings"); }
  void ReadCommandLine() override {
    steps.push_back("ReadCommandLine");
    QuibAppBase::ReadCommandLine();
  }
  bool StartUpPathHook(const std::string&) override {
    steps.push_back("StartUpPathHook");
    return true;  // stays in the current folder
  }
  void OnStartUpHook() override { steps.push_back("OnStartUpHook"); }
  void CreateMainWindow() override {
    steps.push_back("CreateMainWindow");
    QuibAppBase::CreateMainWindow();
  }
  MusicInterface* CreateMusicInterface(platform::WindowHandle window) override {
    // The handle passed in decides the recorded name, so the expected list also proves that the
    // invisible window exists by now and is the one music is bound to.
    steps.push_back(window == invisibleWindow ? "CreateMusicInterface(invisible)"
                                              : "CreateMusicInterface");
    return QuibAppBase::CreateMusicInterface(window);
  }
  // Recording "late" when the flag is already set pins the order: the hook has to run before
  // startedUp turns true.
  void OnStartUpDone() override { steps.push_back(startedUp ? "late" : "OnStartUpDone"); }
};

// Members are built in the order declared, so runtime_ must stay above variable_, which takes its
// path. On the way out the variable's scope ends first and the folder goes after it. The running
// instance keeps its lock file in that folder, so a test does not meet the lock of a program
// running on the same machine.
class StartUpTest : public testing::Test {
 protected:
  StartUpTest() : runtime_("runtime"), variable_("XDG_RUNTIME_DIR", runtime_.Path()) {}
  ScopedHeadlessWindows windows_;
  platform::test_support::TempFolder runtime_;
  platform::test_support::ScopedEnv variable_;
};

TEST_F(StartUpTest, DefaultsAndStringTable) {
  QuibAppBase app;
  // The constructor publishes the object, so the global is usable before StartUp is called.
  EXPECT_EQ(gQuibAppBase, &app);
  EXPECT_EQ(app.productName, "Product");
  EXPECT_EQ(app.title, L"QuibApp");
  EXPECT_EQ(app.width, 640);
  EXPECT_EQ(app.height, 480);
  EXPECT_DOUBLE_EQ(app.musicVolume, 0.85);
  EXPECT_EQ(app.demoFileName, "quibapp.dmo");
  EXPECT_EQ(app.updatePeriod, 10);
  EXPECT_EQ(app.refreshRate, 100);
  EXPECT_TRUE(app.enforceSingleInstance);
  EXPECT_EQ(app.productVersion, "1.0.0.0");  // the running program's own version
  EXPECT_EQ(app.GetProductVersion("/bin/sh"), "");
  // The fallback "x" differs from the expected text, so a match shows that the table already held
  // the key.
  EXPECT_EQ(app.GetString("DIALOG_BUTTON_CANCEL", L"x"), L"CANCEL");
  EXPECT_EQ(app.GetString("UP_TO_DATE_TITLE", L"x"), L"Up to Date");
  EXPECT_EQ(app.GetString("FATAL_ERROR", L"FATAL ERROR"), L"FATAL ERROR");
  // Once a key is set, its text wins over the fallback passed to GetString. The same call replaces
  // a text that came with the table, as the button below shows.
  app.SetString("FATAL_ERROR", L"FEHLER");
  EXPECT_EQ(app.GetString("FATAL_ERROR", L"FATAL ERROR"), L"FEHLER");
  app.SetString("DIALOG_BUTTON_OK", L"Ja");
  EXPECT_EQ(app.GetString("DIALOG_BUTTON_OK", L"OK"), L"Ja");
  EXPECT_EQ(GetPakInterface(), &AppPakInterface());  // published before main
}

TEST_F(StartUpTest, HooksRunInTheirOrderAndTheWindowIsMade) {
  OrderApp app;
  // The registered message checked at the end is "Notify" followed by this name, so it has to be
  // in place before StartUp.
  app.productName = "OrderTest";
  app.commandLine = "game";
  app.StartUp();
  EXPECT_EQ(app.steps,
            (std::vector<std::string>{"BeforeReadSettings", "ReadSettings", "ReadCommandLine",
                                      "StartUpPathHook", "OnStartUpHook", "CreateMainWindow",
                                      "CreateMusicInterface(invisible)", "OnStartUpDone"}));
  EXPECT_TRUE(app.startedUp);
  // These two are assertions rather than expectations because the handles are looked up and
  // dereferenced further down.
  ASSERT_NE(app.mainWindow, 0u);
  ASSERT_NE(app.invisibleWindow, 0u);
  EXPECT_NE(app.ddInterface, nullptr);
  EXPECT_NE(app.soundManager, nullptr);
  EXPECT_NE(app.musicInterface, nullptr);
  const auto* window = windows_->Find(app.mainWindow);
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->spec.title, L"QuibApp");
  // Centred across, 0.382 of the free height down, on a 1920 by 1080 desktop.
  EXPECT_EQ(window->spec.rect, (platform::WindowRect{640, 229, 640, 480}));
  EXPECT_FALSE(windows_->Find(app.invisibleWindow)->visible);
  EXPECT_GE(app.registeredMessage, platform::wm::FirstRegistered);
  // Registering the same text again gives the same number. That is how two processes with the same
  // product name agree on a message without sharing anything else.
  EXPECT_EQ(app.registeredMessage, platform::Windows().RegisterMessage(L"NotifyOrderTest"));

  // A second start-up does nothing once shut down.
  app.Shutdown();
  // Emptied so that a single hook run by the second StartUp would show.
  app.steps.clear();
  app.StartUp();
  EXPECT_TRUE(app.steps.empty());
}

TEST_F(StartUpTest, AWindowThatCannotFitStartsInFullScreen) {
  // The desktop is exactly as large as the default 640 by 480 application. An equal size already
  // counts as not fitting, since a window needs room around its content.
  windows_->SetDesktop(640, 480);
  QuibAppBase app;
  app.productName = "FitTest";
  app.commandLine = "game";
  app.StartUp();
  // windowed holds the mode asked for, now corrected, and windowIsWindowedNow the mode the current
  // window was made in. Both have to agree after the fallback.
  EXPECT_FALSE(app.windowed);
  EXPECT_TRUE(app.windowedModeUnavailable);
  EXPECT_FALSE(app.windowIsWindowedNow);
  EXPECT_TRUE(windows_->Find(app.mainWindow)->spec.fullScreen);
}

TEST_F(StartUpTest, PreferredPlaceStaysInsideTheWorkArea) {
  struct Case {
    int x, y;
    platform::WindowRect expected;
  };
  // The desktop is 1920 by 1080. The first place fits and is kept. In the second, -50 and 1 both
  // lie before the margin and become 4. In the third the far edge limits them: 1920 - 4 - 640 =
  // 1276 and 1080 - 4 - 480 = 596. No case uses -1 for x, because that value means no preference
  // and would centre the window.
  const Case cases[] = {
      {100, 200, {100, 200, 640, 480}},
      {-50, 1, {4, 4, 640, 480}},
      {1500, 900, {1276, 596, 640, 480}},
  };
  for (const Case& c : cases) {
    // A fresh object for each case, so CreateMainWindow starts without an earlier window. It works
    // here without StartUp having run.
    QuibAppBase app;
    app.preferredX = c.x;
    app.preferredY = c.y;
    app.CreateMainWindow();
    EXPECT_EQ(platform::Windows().GetPlacement(app.mainWindow).rect, c.expected) << c.x;
  }
}

// Stands in for the sound manager: keeps the volumes it is sent and the master volume, and answers
// the other calls with a fixed result or does nothing.
class RecordingSound : public SoundManager {
 public:
  std::vector<double> volumes;
  bool Initialized() override { return true; }
  int LoadSoundByName(const std::string&) override { return -1; }
  bool LoadSound(unsigned int, const std::string&) override { return false; }
  void ReleaseSound(unsigned int) override {}
  void SetVolume(double volume) override { volumes.push_back(volume); }
  bool SetBaseVolume(unsigned int, double) override { return true; }
  bool SetBasePan(unsigned int, int) override { return true; }
  // No instance is ever available, which is the case PlaySample has to survive at the end of the
  // volume test.
  SoundInstance* GetSoundInstance(unsigned int) override { return nullptr; }
  void ReleaseSounds() override {}
  void ReleaseChannels() override {}
  double GetMasterVolume() override { return master; }
  void SetMasterVolume(double volume) override { master = volume; }
  void Reserved() override {}
  void SetCooperativeWindow(void*, bool) override {}
  void StopAllSounds() override {}
  int GetFreeSoundId() override { return -1; }
  int GetNumSounds() override { return 0; }
  double master = 1.0;
};

class RecordingMusic : public MusicInterface {
 public:
  std::vector<double> volumes;
  void SetVolume(double volume) override { volumes.push_back(volume); }
};

TEST_F(StartUpTest, VolumesAndMuting) {
  QuibAppBase app;
  auto* sound = new RecordingSound();
  auto* music = new RecordingMusic();
  app.soundManager = sound;
  app.musicInterface = music;
  app.SetSfxVolume(0.5);
  app.SetMusicVolume(0.25);
  // The argument tells an automatic mute from one asked for by the player. muteCount counts both
  // kinds and autoMuteCount the automatic ones, hence 2 and 1 below.
  app.Mute(false);
  app.Mute(true);
  EXPECT_TRUE(app.IsMuted());
  EXPECT_EQ(app.muteCount, 2);
  EXPECT_EQ(app.autoMuteCount, 1);
  // Takes back the automatic mute. One count remains, so the sound stays off until the player's
  // own mute is lifted too.
  app.Unmute(true);
  EXPECT_TRUE(app.IsMuted());
  app.Unmute(false);
  app.Unmute(false);  // not below zero
  EXPECT_FALSE(app.IsMuted());
  EXPECT_EQ(app.muteCount, 0);
  // One entry for each call that touches the volume: 0.5 when set, 0 for the two mutes, 0 again
  // for the first unmute because a count remains, then 0.5 for the unmute that reaches zero and
  // once more for the surplus one. Music follows the same pattern with 0.25.
  EXPECT_EQ(sound->volumes, (std::vector<double>{0.5, 0, 0, 0, 0.5, 0.5}));
  EXPECT_EQ(music->volumes, (std::vector<double>{0.25, 0, 0, 0, 0.25, 0.25}));
  EXPECT_DOUBLE_EQ(app.GetSfxVolume(), 0.5);
  EXPECT_DOUBLE_EQ(app.GetMusicVolume(), 0.25);
  app.SetMasterVolume(0.75);
  EXPECT_DOUBLE_EQ(app.GetMasterVolume(), 0.75);
  // The master volume becomes the effects volume as well: the getter moves from 0.5 to 0.75, not
  // to their product 0.375.
  EXPECT_DOUBLE_EQ(app.GetSfxVolume(), 0.75);
  app.PlaySample(3);  // no instance to be had: nothing happens
}

TEST_F(StartUpTest, FatalErrorsAndMessageBoxesGoThroughThePlatformBox) {
  QuibAppBase app;
  std::vector<platform::MessageBoxRequest> boxes;
  // The responder takes the place of the user. It holds a reference to boxes, so it must be
  // removed before that vector goes out of scope. Answering IdNo lets the test see that the answer
  // travels back through MessageBoxW.
  platform::SetMessageBoxResponder([&](const platform::MessageBoxRequest& r) {
    boxes.push_back(r);
    return platform::IdNo;
  });
  // Whatever is printed meanwhile is caught and dropped, to keep it out of the test's own output.
  testing::internal::CaptureStderr();
  app.FatalErrorA("Font descriptor error");
  // The flags follow the Win32 values: 0x4 for yes and no, 0x20 for the question icon and 0x100
  // for the second button as default, which arrives as index 1 because the platform counts from
  // zero.
  EXPECT_EQ(app.MessageBoxW(L"Caf\u00e9?", L"Question", 0x24 | 0x100), platform::IdNo);
  testing::internal::GetCapturedStderr();
  // Done ahead of the assertion on the size, which leaves the test at once if it fails and would
  // otherwise leave a responder that refers to dead locals.
  platform::SetMessageBoxResponder(nullptr);
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].caption, "FATAL ERROR");
  EXPECT_EQ(boxes[0].text, "Font descriptor error");
  EXPECT_EQ(boxes[0].icon, platform::MessageBoxIcon::Error);
  // The wide text reaches the platform as UTF-8, where the accented letter takes the two bytes C3
  // A9.
  EXPECT_EQ(boxes[1].text, "Caf\xC3\xA9?");
  EXPECT_EQ(boxes[1].buttons, platform::MessageBoxButtons::YesNo);
  EXPECT_EQ(boxes[1].icon, platform::MessageBoxIcon::Question);
  EXPECT_EQ(boxes[1].defaultButton, 1);
}

TEST_F(StartUpTest, ScreenSaverModeLogsInsteadOfShowingBoxes) {
  platform::test_support::TempFolder folder("screensaver");
  platform::test_support::ScopedCurrentFolder in_folder(folder.Path());
  // The player's folder, not the current one (the program's data).
  const std::string player = folder / "player/";
  // The data folder is global state, so it is set back to empty further down for the tests that
  // follow.
  SetDataFolder(player);
  QuibAppBase app;
  app.screenSaverMode = true;
  int shown = 0;
  // Each box that gets through raises the count, so zero at the end means that neither call asked
  // the user.
  platform::SetMessageBoxResponder([&](const platform::MessageBoxRequest&) { return ++shown; });
  app.FatalErrorA("first");
  // Type 4 asks for yes and no, yet the answer is IdOk: in this mode the call returns a fixed
  // result and writes the text to the log.
  EXPECT_EQ(app.MessageBoxA("second", "caption", 4), platform::IdOk);
  platform::SetMessageBoxResponder(nullptr);
  EXPECT_EQ(shown, 0);
  SetDataFolder(std::string());
  EXPECT_FALSE(std::filesystem::exists("ScrError.txt"));
  std::ifstream in(player + "ScrError.txt");
  std::string line1, line2;
  std::getline(in, line1);
  std::getline(in, line2);
  // rfind with position 0 tests for a prefix. What follows the text on the line is left
  // uncompared.
  EXPECT_EQ(line1.rfind("first ", 0), 0u);
  EXPECT_EQ(line2.rfind("second ", 0), 0u);
}

TEST_F(StartUpTest, ShutdownFromAnotherThreadWaitsForTheMainThread) {
  test::ScopedVirtualClock clock(5000);
  QuibAppBase app;
  app.productName = "ShutdownTest";
  app.commandLine = "game";
  app.StartUp();
  // The join returns although this thread is doing nothing, so Shutdown from elsewhere may only
  // note the request and must not wait for the main thread.
  std::thread([&] { app.Shutdown(); }).join();
  EXPECT_FALSE(app.IsShutDown());
  app.updateState = 1;
  // The noted request is carried out here, on the thread that owns the window.
  app.UpdateTimed(false);
  EXPECT_TRUE(app.IsShutDown());
  EXPECT_FALSE(app.RunOneStep(nullptr));
  // The window is hidden but can still be looked up by its handle after the shutdown.
  EXPECT_FALSE(windows_->Find(app.mainWindow)->visible);
}

TEST_F(StartUpTest, CloseRequestEndsTheRun) {
  test::ScopedVirtualClock clock(5000);
  QuibAppBase app;
  app.productName = "CloseTest";
  app.commandLine = "game";
  app.StartUp();
  platform::Windows().ShowWindow(app.mainWindow, platform::ShowCommand::Show);
  windows_->InjectClose();
  windows_->InjectKeyPress('A');  // nothing after a close is queued
  app.RunOneStep(nullptr);
  // An assertion, because Run on an application that is not shut down would loop here with nothing
  // left to end it.
  ASSERT_TRUE(app.IsShutDown());
  app.Run();  // already shut down: returns at once
}

TEST_F(StartUpTest, RunReturnsAfterAClose) {
  test::ScopedVirtualClock clock(5000);
  class ClosingApp : public QuibAppBase {
   public:
    int runEnded = 0;
    bool closed = false;
    void UpdateTick() override {
      QuibAppBase::UpdateTick();
      // The close is sent from inside the loop, and not before loading has been dealt with, so
      // both checks after Run can hold. The closed flag keeps later ticks from sending it again.
      if (updateCount >= 30 && loadingCompletionHandled && !closed) {
        closed = true;
        platform::Windows().InputClose(mainWindow);
      }
    }
    void OnRunEnded() override { ++runEnded; }
  } app;
  app.productName = "RunTest";
  app.commandLine = "game";
  app.StartUp();
  // The loop never sleeps; the clock moves on in a thread of its own.
  std::atomic<bool> stop{false};
  // Without this thread virtual time would stand still and Run would wait for its 30 updates
  // without end. It uses the clock by reference, so it is joined before the clock goes out of
  // scope.
  std::thread ticker([&] {
    while (!stop) {
      clock->AdvanceUs(100);
      std::this_thread::yield();
    }
  });
  app.Run();
  stop = true;
  ticker.join();
  // At least 30 and not exactly 30, since more updates may run before the queued close is handled.
  EXPECT_GE(app.updateCount, 30);
  EXPECT_EQ(app.runEnded, 1);
  EXPECT_TRUE(app.loadingCompletionHandled);
}

TEST_F(StartUpTest, TheLoopPresentsIntoTheWindow) {
  test::ScopedVirtualClock clock(5000);
  // Clears display state left by earlier tests. It comes before StartUp, which sets up the
  // display.
  platform::DisplaySystem::Get().Reset();
  QuibAppBase app;
  app.productName = "PresentTest";
  app.commandLine = "game";
  app.StartUp();
  ASSERT_NE(app.ddInterface, nullptr);
  EXPECT_TRUE(app.ddInterface->initialized);
  EXPECT_EQ(app.screenRect, Rect(0, 0, 640, 480));
  const auto& display = windows_->Find(app.mainWindow)->display;
  ASSERT_NE(display, nullptr);
  // Taken after StartUp, so frames presented during start-up do not count.
  const int before = display->PresentCount();
  // Nothing is dirty: the first frame comes a second after construction.
  for (int i = 0; i < 6000; ++i) {
    // 6000 rounds of 250 microseconds make 1.5 seconds of virtual time, half a second more than
    // the first frame needs.
    app.RunOneStep(nullptr);
    clock->AdvanceUs(250);
  }
  EXPECT_GT(display->PresentCount(), before);
  EXPECT_GE(app.drawCount.load(), 1);
}

TEST(StartUpDeathTest, A2DDisplayFailureIsFatalWithExitOne) {
  // In this style the child starts the binary afresh and runs up to the death statement, instead
  // of going on from a fork of a process that may have threads.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The windows, the folder and the faults are set up inside the statement, so they exist in the
  // child alone. Both ways of creating the display object are made to fail, or the second could
  // still succeed after the first. Status 7 would mean that StartUp returned. The last argument is
  // a pattern matched against stderr, which is why the brackets are escaped.
  EXPECT_EXIT(
      {
        ScopedHeadlessWindows windows;
        platform::test_support::TempFolder runtime("runtime-display");
        platform::test_support::ScopedEnv variable("XDG_RUNTIME_DIR", runtime.Path());
        platform::DisplaySystem::Get().Reset();
        platform::DisplaySystem::Get().InjectFault("DirectDrawCreateEx", platform::dderr::kGeneric,
                                                   0, -1);
        platform::DisplaySystem::Get().InjectFault("DirectDrawCreate", platform::dderr::kGeneric, 0,
                                                   -1);
        QuibAppBase app;
        app.productName = "DisplayFailure";
        app.commandLine = "game";
        app.StartUp();
        std::exit(7);
      },
      testing::ExitedWithCode(1),
      "message box \"FATAL ERROR\" \\[OK\\]:\nFailed to initialize DirectDraw: ");
}

TEST(StartUpDeathTest, WithoutTheDisplayLibraryTheProgramEnds) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The library is switched off in the child alone, so later tests in the parent still have a
  // display. It happens before the application is built.
  EXPECT_EXIT(
      {
        platform::SetServiceLibraryAvailable(platform::ServiceLibrary::Display, false);
        ScopedHeadlessWindows windows;
        QuibAppBase app;
        app.StartUp();
        std::exit(7);
      },
      testing::ExitedWithCode(1),
      "message box \"You need DirectX\" \\[OK\\]:\nThis application requires DirectX to run.  You "
      "can get DirectX at ");
}

// The second instance, run as a process of its own by the tests below.
TEST(SingleInstanceChild, Run) {
  // In an ordinary run of the suite the variable is unset and the test skips itself;
  // RunSecondInstance sets it for the child.
  const char* product = std::getenv("QUIB_SECOND_INSTANCE");
  if (product == nullptr) GTEST_SKIP() << "run by SingleInstance tests only";
  ScopedHeadlessWindows windows;
  QuibAppBase app;
  app.productName = product;
  app.commandLine = std::getenv("QUIB_SECOND_COMMAND_LINE");
  // An instance that gives way ends inside this call with status 0. One that is let run makes the
  // main and the invisible window, so two or more created windows give 3 and fewer give 4.
  app.StartUp();
  // Only an instance that is let run gets here.
  std::_Exit(windows->CreatedCount() >= 2 ? 3 : 4);
}

// The second instance's exit status; what it wrote to stderr goes to `said`.
int RunSecondInstance(const std::string& product, const std::string& commandLine,
                      std::string* said = nullptr) {
  // The process number keeps test runs that go on side by side from writing to the same file.
  const std::string saidFile = ::testing::TempDir() + "second-" + std::to_string(::getpid());
  const pid_t pid = ::fork();
  if (pid == 0) {
    // Redirected before execl, because the open descriptor carries over into the new program.
    if (said != nullptr) (void)std::freopen(saidFile.c_str(), "w", stderr);
    ::setenv("QUIB_SECOND_INSTANCE", product.c_str(), 1);
    ::setenv("QUIB_SECOND_COMMAND_LINE", commandLine.c_str(), 1);
    ::execl("/proc/self/exe", "second", "--gtest_filter=SingleInstanceChild.Run", nullptr);
    // Reached when execl fails. _Exit skips the exit handlers and buffered output copied from the
    // test process by fork.
    std::_Exit(127);
  }
  // Waiting blocks the first instance, whose loop does not run meanwhile. The second therefore has
  // to leave without an answer from it.
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (said != nullptr) {
    std::ifstream in(saidFile);
    said->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    std::remove(saidFile.c_str());
  }
  // -1 stands for a child ended by a signal, which no status of its own can equal.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST_F(StartUpTest, ASecondInstanceRaisesTheFirstAndExits) {
  // The process number keeps lock and message names apart between test runs. The child inherits
  // the fixture's runtime folder through its environment and so finds the same lock.
  const std::string product = "SingleTest" + std::to_string(::getpid());
  QuibAppBase app;
  app.productName = product;
  app.commandLine = "game";
  app.StartUp();
  // Minimized first, so that the handover has to restore the window as well as raise it.
  platform::Windows().ShowWindow(app.mainWindow, platform::ShowCommand::Minimize);
  const int raisedBefore = windows_->Find(app.mainWindow)->raiseCount;

  std::string said;
  EXPECT_EQ(RunSecondInstance(product, "game", &said), 0);  // gave way before making a window
  // It says so, and where the running one holds the lock.
  EXPECT_NE(said.find(product + " is already running (" + runtime_.Path() + "/" + product +
                      "Mutex.lock): handed over to it"),
            std::string::npos)
      << said;
  // The request waits as a message until the first instance runs its loop; a few steps give it the
  // chance to arrive.
  for (int i = 0; i < 3; ++i) app.RunOneStep(nullptr);
  EXPECT_EQ(windows_->Find(app.mainWindow)->raiseCount, raisedBefore + 1);
  EXPECT_FALSE(windows_->Find(app.mainWindow)->minimized);

  // With this command line the second instance does not give way, and the unchanged raise count
  // below shows that it sent no request either.
  EXPECT_EQ(RunSecondInstance(product, "game -screensaver"), 3);  // both run
  for (int i = 0; i < 3; ++i) app.RunOneStep(nullptr);
  EXPECT_EQ(windows_->Find(app.mainWindow)->raiseCount, raisedBefore + 1);
}

}  // namespace
}  // namespace Quib
