// A scripted headless session is recorded and played back: the widgets see the
// same events and the screen ends the same, with the registry and clipboard
// answers taken from the demo instead of the machine.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "framework/app/app_test_support.h"
#include "framework/app/quib_app_base.h"
#include "framework/ddimage/dd_image.h"
#include "framework/ddimage/dd_interface.h"
#include "framework/graphics/graphics.h"
#include "framework/widgets/widget.h"
#include "framework/widgets/widget_manager.h"
#include "platform/ddraw.h"
#include "platform/message_box.h"
#include "platform/registry_store.h"
#include "platform/virtual_keys.h"
#include "platform/window_service.h"

namespace Quib {
namespace {

using platform::MouseButton;

// Logs what reaches it and draws a mark at every click, in a colour that
// follows everything it saw.
class SessionWidget : public Widget {
 public:
  explicit SessionWidget(QuibAppBase* app) : app_(app) {
    Resize(0, 0, 640, 480);
    wantsFocus = true;
  }
  std::vector<std::string> log;

  void MouseMove(int x, int y) override {
    // Moves to where the mouse already is carry nothing.
    if (x == lastX_ && y == lastY_) return;
    lastX_ = x;
    lastY_ = y;
    Add("move " + std::to_string(x) + "," + std::to_string(y));
  }
  void MouseDownCode(int x, int y, ClickCode code) override {
    Add("down " + std::to_string(x) + "," + std::to_string(y) + " " + std::to_string(code));
    marks_.push_back(Rect(x - 2, y - 2, 5, 5));
  }
  void MouseUpCode(int x, int y, ClickCode code) override {
    Add("up " + std::to_string(x) + "," + std::to_string(y) + " " + std::to_string(code));
  }
  void MouseWheel(int delta) override { Add("wheel " + std::to_string(delta)); }
  void KeyDown(int key) override {
    Add("key " + std::to_string(key));
    if (key == 'R') {
      int value = -1;
      const bool found = app_->RegistryReadInteger("Stored", value);
      Add("registry " + std::to_string(found) + " " + std::to_string(value));
    }
  }
  void KeyUp(int key) override { Add("keyup " + std::to_string(key)); }
  void KeyChar(wchar_t ch) override {
    Add("char " + std::to_string(ch));
    if (ch == 0x16) Add("paste " + app_->GetClipboardText());
  }
  void GotFocus() override { Add("gotfocus"); }
  void LostFocus() override { Add("lostfocus"); }
  void Draw(Graphics* g) override {
    g->SetColor(Color(static_cast<int>(hash_ & 0xFF), static_cast<int>((hash_ >> 8) & 0xFF), 90));
    g->FillRect(0, 0, width, height);
    g->SetColor(Color(255, 255, 255));
    for (const Rect& r : marks_) g->FillRect(r);
  }

 private:
  void Add(const std::string& entry) {
    log.push_back(entry);
    for (char c : entry) hash_ = hash_ * 31 + static_cast<unsigned char>(c);
    MarkDirty();
  }
  QuibAppBase* app_;
  int lastX_ = -100000;
  int lastY_ = -100000;
  uint32_t hash_ = 7;
  std::vector<Rect> marks_;
};

struct SessionResult {
  std::vector<std::string> log;
  std::vector<uint32_t> pixels;
  int updates = 0;
  // The update count and the screen's checksum at every frame drawn.
  std::vector<std::pair<int, uint32_t>> frames;
};

// Time passes only while the loop waits: what it waits moves the virtual clock on.
class ClockedBackend : public platform::headless::HeadlessWindowBackend {
 public:
  void WaitEvents(uint32_t timeoutMs) override {
    if (platform::VirtualClock* clock = platform::GetVirtualClock()) clock->AdvanceMs(timeoutMs);
  }
};

// The application as the program runs it, through Run(), with a script of
// input injected right after given updates.
class SessionApp : public QuibAppBase {
 public:
  std::map<int, std::function<void()>> script;
  std::vector<std::pair<int, uint32_t>> frames;

  void LoopUntilShutdown() override {
    // Loading ends before the first step, so that its hand-over comes at the
    // same update in every run.
    while (!loadingThreadFinished) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    QuibAppBase::LoopUntilShutdown();
  }
  bool RunOneStep(bool* updated) override {
    // A run that stalls ends the test rather than hanging it.
    if (++steps_ > 1000000) Shutdown();
    return QuibAppBase::RunOneStep(updated);
  }
  void UpdateTick() override {
    QuibAppBase::UpdateTick();
    auto it = script.find(updateCount);
    if (it != script.end()) it->second();
  }
  bool DrawFrame() override {
    const bool drew = QuibAppBase::DrawFrame();
    if (drew) {
      DDImage* screen = ddInterface->GetScreenImage();
      const uint32_t* bits = screen->GetBits();
      uint32_t sum = 0;
      for (int i = 0; i < screen->width * screen->height; ++i) sum = sum * 31 + bits[i];
      frames.push_back({updateCount, sum});
    }
    return drew;
  }

 private:
  int steps_ = 0;
};

class DemoSessionTest : public testing::Test {
 protected:
  DemoSessionTest()
      : clock_(5000), runtime_("runtime"), variable_("XDG_RUNTIME_DIR", runtime_.Path()) {
    previousBackend_ = platform::Windows().InstallBackend(&backend_);
    platform::SetUserRegistryFile(folder_ / "registry.dat");
    previousResponder_ =
        platform::SetMessageBoxResponder([](const platform::MessageBoxRequest&) { return 1; });
  }
  ~DemoSessionTest() override {
    platform::SetMessageBoxResponder(previousResponder_);
    platform::SetUserRegistryFile("");
    platform::Windows().Reset();
    platform::Windows().InstallBackend(previousBackend_);
  }

  platform::headless::HeadlessWindowBackend& backend() { return backend_; }

  // Starts an application with the command line's demo option.
  void Start(QuibAppBase& app, const std::string& option) {
    platform::DisplaySystem::Get().Reset();
    app.productName = "DemoSession" + std::to_string(::getpid());
    app.productVersion = "1.0";
    app.registryKey = "Maker\\Game";
    app.commandLine = "game " + option + " -demofile=" + demoFile_;
    app.StartUp();
    // The frames are compared through the software screen image, which 2-D mode draws into.
    app.Switch3DMode(false, true);
  }
  static std::vector<uint32_t> Screen(QuibAppBase& app) {
    app.widgetManager->DrawScreen();
    DDImage* screen = app.ddInterface->GetScreenImage();
    const uint32_t* bits = screen->GetBits();
    return std::vector<uint32_t>(bits, bits + screen->width * screen->height);
  }
  static SessionResult Result(SessionApp& app, SessionWidget& widget) {
    SessionResult result;
    result.log = widget.log;
    result.pixels = Screen(app);
    result.updates = app.updateCount;
    result.frames = app.frames;
    return result;
  }

  SessionResult Record() {
    SessionResult result;
    {
      SessionApp app;
      Start(app, "-record");
      SessionWidget widget(&app);
      app.widgetManager->AddWidget(&widget);
      app.widgetManager->SetFocus(&widget);
      // Input after given updates; a stretch without input at the end (fillers
      // in the demo), then the window is closed.
      const std::vector<std::function<void()>> script = {
          [&] { backend().InjectMouseMove(100, 100); },
          [&] { backend().InjectMouseMove(131, 100); },  // 31 px: a relative move
          [&] { backend().InjectMouseMove(163, 100); },  // 32 px: an absolute move
          [&] { backend().InjectClick(163, 100); },
          [&] { backend().InjectClick(170, 120, MouseButton::Left, 2); },  // a double click
          [&] { backend().InjectClick(300, 200, MouseButton::Right); },
          [&] { backend().InjectKeyPress('R'); },  // reads the registry
          [&] { backend().InjectText(U"hi"); },
          [&] { backend().InjectWheel(-2); },
          [&] { backend().InjectText(U"\x16"); },  // a paste
          [&] { backend().InjectFocus(false); },
          [&] { backend().InjectFocus(true); },
          [&] { backend().InjectMouseMove(20, 400); },
      };
      int at = 5;
      for (const auto& step : script) {
        app.script[at] = step;
        at += 3;
      }
      app.script[at + 40] = [&] { backend().InjectClick(50, 60); };
      app.script[at + 45] = [&] { backend().InjectClose(); };
      app.Run();
      result = Result(app, widget);
      app.widgetManager->RemoveWidget(&widget);
    }  // the demo file is written as the application ends
    return result;
  }

  SessionResult Replay() {
    SessionApp app;
    Start(app, "-play");
    SessionWidget widget(&app);
    app.widgetManager->AddWidget(&widget);
    app.widgetManager->SetFocus(&widget);
    // Real input during playback reaches nothing.
    app.script[3] = [&] { backend().InjectClick(400, 400); };
    app.Run();
    SessionResult result = Result(app, widget);
    app.widgetManager->RemoveWidget(&widget);
    return result;
  }

  test::ScopedVirtualClock clock_;
  platform::headless::ScopedHeadlessWindows windows_;
  ClockedBackend backend_;
  platform::WindowBackend* previousBackend_ = nullptr;
  platform::test_support::TempFolder runtime_;
  platform::test_support::ScopedEnv variable_;
  platform::test_support::TempFolder folder_{"demo-session"};
  std::string demoFile_ = folder_ / "session.dmo";
  platform::MessageBoxResponder previousResponder_;
};

TEST_F(DemoSessionTest, AReplayMatchesTheRecordedSession) {
  const uint32_t stored = 5;
  ASSERT_EQ(platform::UserRegistry().SetValue("SOFTWARE\\Maker\\Game", "Stored",
                                              platform::kRegDword, &stored, 4),
            platform::RegistryStatus::Ok);
  ASSERT_TRUE(platform::Windows().SetClipboardText(L"seed"));
  const SessionResult recorded = Record();

  // The machine's answers change before the replay.
  const uint32_t changed = 9;
  ASSERT_EQ(platform::UserRegistry().SetValue("SOFTWARE\\Maker\\Game", "Stored",
                                              platform::kRegDword, &changed, 4),
            platform::RegistryStatus::Ok);
  ASSERT_TRUE(platform::Windows().SetClipboardText(L"other"));
  // Twice: a replay leaves nothing behind that changes the next.
  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(run);
    const SessionResult replayed = Replay();
    EXPECT_EQ(replayed.updates, recorded.updates);
    EXPECT_EQ(replayed.log, recorded.log);
    EXPECT_TRUE(replayed.pixels == recorded.pixels);
    EXPECT_EQ(replayed.frames, recorded.frames);
  }
  EXPECT_GT(recorded.updates, 80);
  EXPECT_GE(recorded.frames.size(), 10u);
  // What the session saw, so the comparison above is not of two empty runs.
  const auto has = [&](const std::string& entry) {
    return std::find(recorded.log.begin(), recorded.log.end(), entry) != recorded.log.end();
  };
  EXPECT_TRUE(has("registry 1 5"));
  EXPECT_TRUE(has("paste seed"));
  EXPECT_TRUE(has("down 170,120 2"));
  EXPECT_TRUE(has("down 300,200 -1"));
  EXPECT_TRUE(has("wheel -2"));
  EXPECT_TRUE(has("lostfocus"));
  EXPECT_TRUE(has("move 131,100"));
  EXPECT_TRUE(has("move 163,100"));
  EXPECT_TRUE(has("down 50,60 1"));
}

}  // namespace
}  // namespace Quib
