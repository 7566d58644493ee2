#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

#include "framework/app/app_test_support.h"
#include "framework/app/quib_app_base.h"
#include "framework/widgets/widget.h"
#include "framework/widgets/widget_manager.h"
#include "framework/ddimage/dd_image.h"
#include "framework/ddimage/dd_interface.h"
#include "framework/graphics/memory_image.h"
#include "platform/ddraw.h"
#include "platform/registry_store.h"

namespace Quib {
namespace {

// Counts frames and what updated between them.
class LoopApp : public QuibAppBase {
 public:
  std::vector<int> updatesAtFrames;  // the update count at every DrawFrame call
  int presents = 0;
  std::vector<uint32_t> presentTimes;
  bool DrawFrame() override {
    updatesAtFrames.push_back(updateCount);
    return QuibAppBase::DrawFrame();
  }
  void Redraw(const Rect* rect) override {
    ++presents;
    presentTimes.push_back(TimeGetTime());
    QuibAppBase::Redraw(rect);
  }
  // Stands for a widget that changes at every update.
  bool screenMoves = false;
  bool ScreenIsStill(uint32_t now) override {
    return !screenMoves && QuibAppBase::ScreenIsStill(now);
  }
  // The most updates that ran between two frames.
  int MostUpdatesBetweenFrames() const {
    int most = 0;
    for (size_t i = 1; i < updatesAtFrames.size(); ++i)
      most = std::max(most, updatesAtFrames[i] - updatesAtFrames[i - 1]);
    return most;
  }
};

class LoopTest : public testing::Test {
 protected:
  LoopTest() : clock_(100000) {
    // The loading hand-over has happened, as once the loop runs for real.
    app_.loadingThreadFinished = true;
    app_.UpdateGate();
    app_.updateCount = 0;
    app_.ClearUpdateBacklog(false);
  }
  // Steps the loop while the clock moves on by `ms`, `stepUs` per step.
  void RunFor(uint64_t ms, uint64_t stepUs = 250) {
    const uint64_t end = clock_->NowUs() + ms * 1000;
    while (clock_->NowUs() < end) {
      app_.RunOneStep(nullptr);
      clock_->AdvanceUs(stepUs);
    }
  }
  // Steps without time passing until nothing more is due.
  void Drain() {
    for (int i = 0; i < 200; ++i) app_.RunOneStep(nullptr);
  }
  platform::headless::ScopedHeadlessWindows windows_;
  test::ScopedVirtualClock clock_;
  LoopApp app_;
};

TEST_F(LoopTest, OneSecondGivesExactlyOneHundredUpdates) {
  RunFor(1000);
  Drain();
  EXPECT_EQ(app_.updateCount, 100);
  RunFor(1000, 3000);  // coarser steps: the same rate
  Drain();
  EXPECT_EQ(app_.updateCount, 200);
}

TEST_F(LoopTest, AStallAddsOnlyTheCappedBacklogSpreadOverFrames) {
  RunFor(200);
  Drain();
  const int before = app_.updateCount;
  app_.updatesAtFrames.clear();
  clock_->AdvanceMs(500);  // the loop did not run for half a second
  Drain();
  EXPECT_EQ(app_.updateCount - before, 20);  // 200 ms of catch-up, not 500
  EXPECT_EQ(app_.MostUpdatesBetweenFrames(), 9);
}

// Records the waits the loop asks of the window back end.
class WaitRecordingBackend : public platform::headless::HeadlessWindowBackend {
 public:
  std::vector<uint32_t> waits;
  void WaitEvents(uint32_t timeoutMs) override {
    waits.push_back(timeoutMs);
    HeadlessWindowBackend::WaitEvents(timeoutMs);
  }
};

TEST_F(LoopTest, AnIdlePassWaitsForInputUntilTheNextUpdateIsDue) {
  // Something moves on the screen: the loop keeps its pace.
  app_.screenMoves = true;
  WaitRecordingBackend backend;
  platform::WindowBackend* previous = platform::Windows().InstallBackend(&backend);
  RunFor(100);
  Drain();
  app_.ClearUpdateBacklog(false);
  clock_->AdvanceMs(3);
  backend.waits.clear();
  const int updates = app_.updateCount;
  Drain();
  // 3 of the 10 ms have passed: every idle pass waits the other 7.
  EXPECT_EQ(app_.updateCount, updates);
  ASSERT_FALSE(backend.waits.empty());
  EXPECT_EQ(std::count(backend.waits.begin(), backend.waits.end(), 7u),
            static_cast<long>(backend.waits.size()));
  // Input ends the wait at once: with a message queued the back end is not asked.
  backend.waits.clear();
  platform::Windows().PostMessage(app_.mainWindow, platform::wm::User, 0, 0);
  platform::Windows().WaitMessage(7);
  EXPECT_TRUE(backend.waits.empty());
  platform::Windows().InstallBackend(previous);
}

TEST_F(LoopTest, QuarterSpeedAllowsTwoUpdatesBetweenFrames) {
  app_.speedFactor = 0.25;
  RunFor(1000);
  Drain();
  EXPECT_EQ(app_.updateCount, 25);  // 40 ms per update
  app_.updatesAtFrames.clear();
  clock_->AdvanceMs(500);
  Drain();
  EXPECT_EQ(app_.updateCount, 30);
  EXPECT_EQ(app_.MostUpdatesBetweenFrames(), 2);
}

TEST_F(LoopTest, WithNothingDirtyAFrameIsPresentedOncePerSecond) {
  RunFor(3500);
  // The construction time counts as the first draw.
  EXPECT_EQ(app_.presentTimes, (std::vector<uint32_t>{101000, 102000, 103000}));
  app_.forceRedraw = true;
  RunFor(100);
  EXPECT_EQ(app_.presents, 4);
  EXPECT_EQ(app_.drawCount.load(), 4);
}

TEST_F(LoopTest, PausedOrStoppedMeansNoUpdates) {
  WaitRecordingBackend backend;
  platform::WindowBackend* previous = platform::Windows().InstallBackend(&backend);
  for (const bool paused : {true, false}) {
    app_.paused = paused;
    app_.speedFactor = paused ? 1.0 : 0.0;
    backend.waits.clear();
    RunFor(300);
    EXPECT_EQ(app_.updateCount, 0);
    // The loop still reads input (the key that resumes) and waits for it
    // between passes instead of spinning.
    platform::Windows().PostMessage(app_.mainWindow, platform::wm::User, 0, 0);
    app_.RunOneStep(nullptr);
    app_.RunOneStep(nullptr);
    EXPECT_EQ(platform::Windows().QueuedCount(), 0u);
    ASSERT_FALSE(backend.waits.empty());
    EXPECT_EQ(*std::max_element(backend.waits.begin(), backend.waits.end()), 10u);
  }
  platform::Windows().InstallBackend(previous);
}

TEST_F(LoopTest, StepModeRunsOneUpdateAndOneFrameThenWaits) {
  RunFor(50);
  Drain();
  const int before = app_.updateCount;
  const int frames = static_cast<int>(app_.updatesAtFrames.size());
  app_.stepMode = 1;
  RunFor(500);
  EXPECT_EQ(app_.updateCount, before + 1);
  EXPECT_EQ(static_cast<int>(app_.updatesAtFrames.size()), frames + 1);
  EXPECT_EQ(app_.stepMode, 2);
  app_.stepMode = 0;
  app_.ClearUpdateBacklog(false);
  RunFor(100);
  Drain();
  EXPECT_EQ(app_.updateCount, before + 11);
}

TEST_F(LoopTest, BacklogClearedWithRelaxKeepsUpdatesFromCatchingUp) {
  RunFor(100);
  Drain();
  const int before = app_.updateCount;
  app_.ClearUpdateBacklog(true);  // 1000 ms of relaxed updates
  RunFor(500);
  Drain();
  // Every update clears the backlog: one update per due step, no catch-up.
  EXPECT_LE(app_.updateCount - before, 50);
  EXPECT_GT(app_.updateCount - before, 0);
}

// A widget that tells whether it still lives.
struct Tracked : Widget {
  bool* alive;
  explicit Tracked(bool* flag) : alive(flag) { *alive = true; }
  ~Tracked() override { *alive = false; }
};

// An application whose first update runs a modal loop, as a dialog does.
class ModalApp : public LoopApp {
 public:
  bool innerAlive = false;
  bool outerAlive = false;
  bool innerAliveInsideLoop = true;
  int modalSteps = 0;
  bool inModal = false;
  void UpdateTick() override {
    LoopApp::UpdateTick();
    if (inModal) {
      if (!innerAlive) DeferDelete(new Tracked(&innerAlive));
      return;
    }
    if (updateCount != 1) return;
    DeferDelete(new Tracked(&outerAlive));
    inModal = true;
    for (int i = 0; i < 200; ++i) {
      RunOneStep(nullptr);
      platform::GetVirtualClock()->AdvanceMs(1);
      if (i > 50) innerAliveInsideLoop = innerAliveInsideLoop && innerAlive && outerAlive;
    }
    inModal = false;
  }
};

TEST(DeferredDeletion, AnObjectQueuedInANestedLoopDiesAtTheOuterDepth) {
  platform::headless::ScopedHeadlessWindows windows;
  test::ScopedVirtualClock clock(100000);
  ModalApp app;
  app.ClearUpdateBacklog(false);
  bool done = false;
  for (int i = 0; i < 100 && !done; ++i) {
    app.RunOneStep(nullptr);
    clock->AdvanceMs(1);
    done = app.updateCount > 1 && !app.inModal;
  }
  ASSERT_TRUE(done);
  EXPECT_TRUE(app.innerAliveInsideLoop);  // nothing died inside the modal loop
  for (int i = 0; i < 5; ++i) app.RunOneStep(nullptr);
  EXPECT_FALSE(app.innerAlive);
  EXPECT_FALSE(app.outerAlive);
  EXPECT_EQ(app.DeferredCount(), 0u);
}

TEST(DeferredDeletion, TheApplicationDeletesWhatIsLeft) {
  bool alive = false;
  {
    QuibAppBase app;
    app.DeferDelete(new Tracked(&alive));
  }
  EXPECT_FALSE(alive);
}

TEST(IdleBlanking, AnIdleWindowStopsUpdatingAndInputWakesIt) {
  platform::headless::ScopedHeadlessWindows windows;
  windows->SetScreenSaver({5, true, false});  // idle limit: 3 s
  platform::WindowSpec spec;
  spec.visible = true;
  platform::Windows().CreateWindow(spec, nullptr);
  test::ScopedVirtualClock clock(100000);
  LoopApp app;
  app.loadingThreadFinished = true;
  app.ClearUpdateBacklog(false);
  app.lastInputTime = QuibAppBase::TimeGetTime();
  auto run = [&](uint64_t ms) {
    const uint64_t end = clock->NowUs() + ms * 1000;
    while (clock->NowUs() < end) {
      app.RunOneStep(nullptr);
      clock->AdvanceUs(500);
    }
  };
  run(2500);
  EXPECT_FALSE(app.screenBlanked);
  run(2500);
  EXPECT_TRUE(app.screenBlanked);
  const int updates = app.updateCount;
  const int presents = app.presents;
  run(2000);
  EXPECT_EQ(app.updateCount, updates);
  EXPECT_EQ(app.presents, presents);  // no presenting while blanked
  windows->InjectMouseMove(5, 5);
  run(1500);
  EXPECT_FALSE(app.screenBlanked);
  EXPECT_GT(app.updateCount, updates);

  windows->SetScreenSaver({5, false, false});  // no screen saver: never blanks
  run(12000);
  EXPECT_FALSE(app.screenBlanked);
}

}  // namespace
}  // namespace Quib

namespace Quib {
namespace {

// Time passes only while the loop waits (and while the display flips): the
// wait moves the virtual clock on.
class ClockedWindows : public platform::headless::HeadlessWindowBackend {
 public:
  void WaitEvents(uint32_t timeoutMs) override {
    if (platform::VirtualClock* clock = platform::GetVirtualClock()) clock->AdvanceMs(timeoutMs);
  }
};

// Changes every update, so that every frame draws; ends the run at update 300
// and notes the time of update 100.
class EveryUpdateWidget : public Widget {
 public:
  explicit EveryUpdateWidget(QuibAppBase* app) : app_(app) { Resize(0, 0, 50, 50); }
  void Update() override {
    MarkDirty();
    if (app_->updateCount == 100) timeAt100 = platform::TickCountMs();
    if (app_->updateCount == 300) {
      timeAt300 = platform::TickCountMs();
      app_->Shutdown();
    }
  }
  uint64_t timeAt100 = 0;
  uint64_t timeAt300 = 0;

 private:
  QuibAppBase* app_;
};

// Ends a run that stalls rather than hanging the test.
class GuardedApp : public QuibAppBase {
 public:
  bool RunOneStep(bool* updated) override {
    if (++steps_ > 1000000) Shutdown();
    return QuibAppBase::RunOneStep(updated);
  }

 private:
  int steps_ = 0;
};

TEST(FullScreenLoop, RefreshSynchronisedUpdatesKeepTheUpdateRate) {
  test::ScopedVirtualClock clock(100000);
  platform::headless::ScopedHeadlessWindows headless;
  ClockedWindows windows;
  platform::WindowBackend* previous = platform::Windows().InstallBackend(&windows);
  platform::test_support::TempFolder folder("full-screen-loop");
  platform::test_support::ScopedEnv runtime("XDG_RUNTIME_DIR", folder.Path());
  platform::SetUserRegistryFile(folder / "registry.dat");
  platform::DisplaySystem::Get().Reset();
  {
    GuardedApp app;
    app.productName = "FullScreenLoop" + std::to_string(::getpid());
    app.commandLine = "game";
    app.windowed = false;
    app.refreshSyncedUpdates = true;
    app.StartUp();
    ASSERT_FALSE(app.windowIsWindowedNow);
    EveryUpdateWidget widget(&app);
    app.widgetManager->AddWidget(&widget);
    // Loading is over before the run: no thread whose end the virtual clock
    // would have to wait for.
    app.loadingThreadStarted = true;
    app.loadingThreadFinished = true;
    app.Run();
    app.widgetManager->RemoveWidget(&widget);
    // 200 updates of 10 ms, paced by the display's refresh: two seconds, give
    // or take a frame, and the synchronisation never found unreliable.
    ASSERT_NE(widget.timeAt300, 0u);
    EXPECT_NEAR(static_cast<double>(widget.timeAt300 - widget.timeAt100), 2000.0, 20.0);
    EXPECT_FALSE(app.refreshSyncUnreliable);
  }
  platform::SetUserRegistryFile("");
  platform::Windows().Reset();
  platform::Windows().InstallBackend(previous);
}

// Counts the updates, changes (marks itself) at the ones asked for, and
// notes the wall time of updates 100 and 300, where the run ends.
class StillTestWidget : public Widget {
 public:
  explicit StillTestWidget(QuibAppBase* app) : app_(app) { Resize(0, 0, 50, 50); }
  void Update() override {
    if (changeEvery > 0 && app_->updateCount % changeEvery == 0) MarkDirty();
    if (app_->updateCount == inputAt) platform::Windows().InputMouseMove(app_->mainWindow, 10, 10);
    if (app_->updateCount == 100) timeAt100 = platform::TickCountMs();
    if (app_->updateCount == 300) {
      timeAt300 = platform::TickCountMs();
      app_->Shutdown();
    }
  }
  int changeEvery = 0;  // updates; 0 never
  int inputAt = -1;
  uint64_t timeAt100 = 0;
  uint64_t timeAt300 = 0;

 private:
  QuibAppBase* app_;
};

// Waits move the virtual clock on, as real waits move the wall clock; each
// is noted with the update count it began at.
class StillTestWindows : public platform::headless::HeadlessWindowBackend {
 public:
  explicit StillTestWindows(const QuibAppBase* app) : app_(app) {}
  void WaitEvents(uint32_t timeoutMs) override {
    if (app_->updateCount >= 100 && app_->updateCount < 300) waits.push_back(timeoutMs);
    if (platform::VirtualClock* clock = platform::GetVirtualClock()) clock->AdvanceMs(timeoutMs);
  }
  std::vector<uint32_t> waits;

 private:
  const QuibAppBase* app_;
};

// A still screen lets the loop sleep through several updates and run them
// together on waking; the program still sees a hundred updates a second.
// Something that moves (even only ten times a second), or input, keeps the
// pace of a wake per update.
TEST(StillScreen, TheLoopWakesSeldomAndKeepsTheUpdateRate) {
  const struct {
    const char* name;
    bool refreshSynced;
    int changeEvery;
    int inputAt;
    size_t fewestWaits, mostWaits;
  } cases[] = {
      {"still", false, 0, -1, 15, 30},
      {"still, paced by the refresh", true, 0, -1, 15, 30},
      {"moving", false, 1, -1, 190, 400},
      {"changing ten times a second", false, 10, -1, 190, 400},
      {"still, with input half way", false, 0, 200, 60, 120},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::ScopedVirtualClock clock(100000);
    platform::headless::ScopedHeadlessWindows headless;
    platform::test_support::TempFolder folder("still-screen");
    platform::test_support::ScopedEnv runtime("XDG_RUNTIME_DIR", folder.Path());
    platform::SetUserRegistryFile(folder / "registry.dat");
    platform::DisplaySystem::Get().Reset();
    {
      GuardedApp app;
      StillTestWindows windows(&app);
      platform::WindowBackend* previous = platform::Windows().InstallBackend(&windows);
      app.productName = "StillScreen" + std::to_string(::getpid());
      app.commandLine = "game";
      app.refreshSyncedUpdates = c.refreshSynced;
      app.StartUp();
      ASSERT_TRUE(app.windowIsWindowedNow);
      StillTestWidget widget(&app);
      widget.changeEvery = c.changeEvery;
      widget.inputAt = c.inputAt;
      app.widgetManager->AddWidget(&widget);
      app.loadingThreadStarted = true;
      app.loadingThreadFinished = true;
      app.Run();
      app.widgetManager->RemoveWidget(&widget);
      platform::Windows().Reset();
      platform::Windows().InstallBackend(previous);
      ASSERT_NE(widget.timeAt300, 0u);
      EXPECT_NEAR(static_cast<double>(widget.timeAt300 - widget.timeAt100), 2000.0, 100.0);
      EXPECT_GE(windows.waits.size(), c.fewestWaits);
      EXPECT_LE(windows.waits.size(), c.mostWaits);
      // Never longer than the catch-up that one frame may run.
      EXPECT_LE(*std::max_element(windows.waits.begin(), windows.waits.end()), 90u);
    }
    platform::SetUserRegistryFile("");
  }
}

}  // namespace
}  // namespace Quib

namespace Quib {
namespace {

// The pixels of the overlay's place at the bottom right of the screen.
std::vector<uint32_t> OverlayArea(QuibAppBase& app) {
  DDImage* screen = app.ddInterface->GetScreenImage();
  const uint32_t* bits = screen->GetBits();
  const int h = app.fpsOverlay != nullptr ? app.fpsOverlay->height : 0;
  std::vector<uint32_t> area;
  for (int y = app.height - h - 10; y < app.height - 10; ++y)
    for (int x = app.width - 60; x < app.width - 10; ++x) area.push_back(bits[y * screen->width + x]);
  return area;
}

TEST(DiagnosticOverlays, TheFrameRateOrTheMousePositionShowAtTheBottomRight) {
  test::ScopedVirtualClock clock(100000);
  platform::headless::ScopedHeadlessWindows headless;
  platform::test_support::TempFolder folder("overlays");
  platform::test_support::ScopedEnv runtime("XDG_RUNTIME_DIR", folder.Path());
  platform::SetUserRegistryFile(folder / "registry.dat");
  platform::DisplaySystem::Get().Reset();
  {
    QuibAppBase app;
    app.productName = "Overlays" + std::to_string(::getpid());
    app.commandLine = "game";
    app.StartUp();
    app.Switch3DMode(false, true);
    app.showFPS = true;
    // 41 frames over one second: 41 frames per second.
    for (int i = 0; i < 41; ++i) {
      app.forceRedraw = true;
      ASSERT_TRUE(app.DrawFrame());
      if (i < 40) clock->AdvanceMs(25);
    }
    EXPECT_EQ(app.fpsFigure, 41);
    ASSERT_NE(app.fpsOverlay, nullptr);
    const std::vector<uint32_t> rate = OverlayArea(app);
    EXPECT_EQ(rate.front() & 0xFFFFFF, 0u);  // the black ground
    EXPECT_TRUE(std::any_of(rate.begin(), rate.end(),
                            [](uint32_t p) { return ((p >> 16) & 0xFF) > 128; }));  // the text
    // The mouse position instead: other text in the same place.
    app.fpsMode = 1;
    app.widgetManager->lastMouseX = 12;
    app.widgetManager->lastMouseY = 34;
    app.forceRedraw = true;
    ASSERT_TRUE(app.DrawFrame());
    const std::vector<uint32_t> mouse = OverlayArea(app);
    EXPECT_NE(mouse, rate);
    EXPECT_EQ(mouse.front() & 0xFFFFFF, 0u);
  }
  platform::SetUserRegistryFile("");
}

}  // namespace
}  // namespace Quib
