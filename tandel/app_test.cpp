/*
 * Runs the application on a headless window back end, from start-up through input and ticks to its
 * end, and checks the queues, logs and files it leaves. Injected input is posted as window
 * messages, pumped into the window procedure, kept in the application's input queue and given to
 * the screens by a tick that runs a step. Time is a virtual clock that the tests move themselves,
 * so steps and hover times come out exact. Configuration and property files have to be in place
 * before StartUp, which reads them. The tick tests skip StartUp and wire up the step and the
 * screen system by hand.
 */
#include "tandel/app.h"

#include <gtest/gtest.h>
#include <sched.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>

#include "framework/app/app_test_support.h"
#include "framework/ddimage/dd_image.h"
#include "framework/ddimage/dd_interface.h"
#include "framework/graphics/graphics.h"
#include "framework/graphics/memory_image.h"
#include "framework/widgets/widget_manager.h"
#include "libs/config/config_file.h"
#include "libs/config/path_manager.h"
#include "libs/core/log_capture_test_support.h"
#include "libs/properties/property_manager_registry.h"
#include "platform/virtual_keys.h"
#include "platform/window_service.h"
#include "tandel/app_impl.h"
#include "tandel/controls/dispatch_test_support.h"
#include "tandel/controls/screen_system.h"
#include "tandel/controls/tooltip.h"
#include "tandel/editor/property_window_bridge.h"
#include "tandel/editor/property_wnd_test_support.h"
#include "tandel/editor/visual_holders_manager.h"
#include "tandel/property_registry.h"
#include "tandel/skin/resource_manager.h"
#include "tandel/skin/utils.h"

namespace orvan::tandel {
namespace {

using test::Log;
namespace fs = std::filesystem;
namespace vk = platform::vk;

// Screens that write their updates into the log, in a system over the
// application's widget manager.
class TestApp : public App {
 public:
  TestApp() : system(widgetManager) {}
  // The screens were made with system and a pointer to log, so they are destroyed first, while
  // both members and the base's widget manager still exist.
  ~TestApp() override { screens_.clear(); }
  bool is_finished() override {
    // Both halves are needed: a pushed screen waits in the queue while the stack is still empty,
    // so an empty stack alone would end the application before the first push is served.
    return finish_when_empty && system.is_empty() && system.no_queued_commands();
  }
  ScreenSystem* screen_system() override { return &system; }
  bool StartUpPathHook(const std::string&) override { return true; }
  bool can_close() override { return closable; }

  test::TestScreen& add_screen(const std::string& name) {
    // Held by pointer, so the references already returned stay valid when the vector grows.
    screens_.push_back(std::make_unique<test::TestScreen>(system, &log, name));
    return *screens_.back();
  }

  Log log;
  ScreenSystem system;
  bool finish_when_empty = false;
  bool closable = true;

 private:
  std::vector<std::unique_ptr<test::TestScreen>> screens_;
};

// A file that cannot be opened gives an empty string, so a test looking for text in it fails at
// its own expectation.
std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void write_file(const std::string& path, const std::string& text) {
  fs::create_directories(fs::path(path).parent_path());
  // The stream is a temporary: it is flushed and closed at the end of this statement, so the file
  // is complete when the function returns.
  std::ofstream(path, std::ios::binary) << text;
}

namespace button_place_test {
// A cursor event inside the rectangle.
bool inside(const events::Event& e, int x, int y, int w, int h) {
  auto* c = dynamic_cast<const CursorEvent*>(&e);
  if (c == nullptr) return false;
  const auto p = c->position();
  // The right and bottom edges lie outside. For 100, 100, 50, 30 the accepted points run from
  // 100,100 to 149,129.
  return p.x() >= x && p.y() >= y && p.x() < x + w && p.y() < y + h;
}
}  // namespace button_place_test

class AppTest : public testing::Test {
 protected:
  // Input goes to the shown foreground window.
  static void show(const TestApp& app) {
    platform::Windows().ShowWindow(app.mainWindow, platform::ShowCommand::Show);
    platform::Windows().SetForegroundWindow(app.mainWindow);
  }
  // Dispatches what the injected input posted.
  static void pump() {
    platform::WindowMessage m;
    while (platform::Windows().PeekMessage(m)) platform::Windows().DispatchMessage(m);
  }
  // Ctrl held while H goes down and up; Control is read when H arrives.
  void press_ctrl_h() {
    windows_->InjectKey(platform::vk::Control, true);
    windows_->InjectKey('H', true);
    // Dispatched before the keys are let go. With one pump at the end, Control would already be up
    // when the window procedure handles H.
    pump();
    windows_->InjectKey('H', false);
    windows_->InjectKey(platform::vk::Control, false);
    pump();
  }
  AppTest()
      : runtime_("runtime"),
        runtime_env_("XDG_RUNTIME_DIR", runtime_.Path()),
        data_env_("XDG_DATA_HOME", data_.Path()),
        clock_(1000) {
    // The paths are global to the process. They are cleared first, and the subfolder then puts the
    // player's files under Maker/Game in the temporary data folder.
    reset_paths();
    set_product_subfolder("Maker/Game");
  }
  ~AppTest() override { reset_paths(); }

  // Returns the application before StartUp, so that a test can still write files or set paths. The
  // temporary program folder keeps its reads and writes away from any real installation.
  std::unique_ptr<TestApp> make_app() {
    auto app = std::make_unique<TestApp>();
    app->enforceSingleInstance = false;
    app->set_program_folder(program_.Path());
    return app;
  }
  // Started and shown, with one screen whose root has a tooltip.
  std::shared_ptr<Tooltip> start_with_tooltip(TestApp& app) {
    app.StartUp();
    show(app);
    test::TestScreen& screen = app.add_screen("S");
    auto tip = std::make_shared<Tooltip>("");
    tip->set_dimensions({20, 10});
    screen.root().set_tooltip(tip);
    app.system.push_screen(screen);
    // The default step is 33 ms, so the tick below runs one step and serves the push. Until then
    // the screen with the tooltip is not on the stack.
    clock_->AdvanceMs(33);
    app.impl().tick();
    return tip;
  }
  std::string app_file() const { return program_.Path() + "/config/config.cfg.xml"; }
  // The player's settings beside the program. When the user folder has none, start-up takes the
  // values from here and writes them to user_file(), leaving this one unchanged.
  std::string fallback_user_file() const { return program_.Path() + "/config/config_user.cfg.xml"; }
  std::string user_file() const { return data_.Path() + "/Maker/Game/config/config_user.cfg.xml"; }

  // Declared first, so it is in place before the other members and outlasts them. An application
  // that is local to a test is gone before any of them.
  platform::headless::ScopedHeadlessWindows windows_;
  platform::test_support::TempFolder runtime_;
  platform::test_support::ScopedEnv runtime_env_;
  platform::test_support::TempFolder data_{"data"};
  platform::test_support::ScopedEnv data_env_;
  platform::test_support::TempFolder program_{"program"};
  Quib::test::ScopedVirtualClock clock_;
};

TEST_F(AppTest, TheLayersResourceManagerIsTheFrameworks) {
  TestApp app;
  ASSERT_NE(app.resource_manager(), nullptr);
  // The cast comes first so that two pointers to the same base are compared. No StartUp is needed:
  // the manager is there once the application is constructed.
  EXPECT_EQ(static_cast<Quib::ResourceManager*>(app.resource_manager()), app.resourceManager);
}

// The processors the program may use, taken before any application was made.
const cpu_set_t program_processors = [] {
  cpu_set_t set;
  CPU_ZERO(&set);
  // A failed query leaves the set empty, which the test below reports through its CPU_COUNT
  // assertion instead of comparing against rubbish.
  if (sched_getaffinity(0, sizeof(set), &set) != 0) CPU_ZERO(&set);
  return set;
}();

// On Linux a new thread inherits the processor mask of the thread that makes it. If constructing
// the application narrowed the main thread's mask, every later worker would be confined as well,
// so both masks are compared with the one taken at program start.
TEST_F(AppTest, AThreadMadeAfterTheApplicationMayRunOnEveryProcessor) {
  const cpu_set_t before = program_processors;
  ASSERT_GT(CPU_COUNT(&before), 0);
  TestApp app;
  cpu_set_t main_after, thread_after;
  ASSERT_EQ(sched_getaffinity(0, sizeof(main_after), &main_after), 0);
  int got = -1;
  // Zero asks about the calling thread, so the query has to run inside the worker. The join comes
  // before got and thread_after are read.
  std::thread worker([&] { got = sched_getaffinity(0, sizeof(thread_after), &thread_after); });
  worker.join();
  ASSERT_EQ(got, 0);
  EXPECT_TRUE(CPU_EQUAL(&before, &main_after));
  EXPECT_TRUE(CPU_EQUAL(&before, &thread_after));
}

// The step is the configured time in whole milliseconds, cut off, plus one: 0.05 gives 50 + 1 =
// 51, while 0.01 as a float falls just short of 10 ms and gives 9 + 1 = 10. The held range of 1 to
// 1000 ms therefore appears as steps of 2 to 1001. Not a number ends at the lower bound.
TEST_F(AppTest, TheStepComesFromTheConfiguredDt) {
  struct Case {
    const char* dt;
    uint64_t step;
  };
  // Outside a millisecond and a second the step is held to the range, with a warning.
  for (const Case& c :
       {Case{nullptr, 33}, Case{"0.032", 33}, Case{"0.05", 51},
        Case{"0.01", 10} /* 0.01f is just below 0.01 */, Case{"-0.5", 2}, Case{"0", 2},
        Case{"1e30", 1001}, Case{"5", 1001}, Case{"nan", 2}, Case{"1", 1001}}) {
    testing_support::CaptureSink sink;
    if (c.dt != nullptr)
      write_file(app_file(),
                 std::string("<?xml version=\"1.0\"?><root><app dt=\"") + c.dt + "\"/></root>");
    else
      fs::remove(app_file());
    auto app = make_app();
    // The file is already written here but not yet read, so the step is still the member's initial
    // value for every case.
    EXPECT_EQ(app->update_step_ms(), 10u);  // before start-up
    app->StartUp();
    EXPECT_EQ(app->update_step_ms(), c.step) << (c.dt ? c.dt : "default");
    bool warned = false;
    for (const auto& e : sink.entries) warned |= e.text.find("\"app/@dt\"") != std::string::npos;
    // A step of 2 in this table comes from a raised value. 1001 comes either from a lowered one or
    // from a dt of exactly 1, which is in range and must not warn. The null dt has step 33, so the
    // string is not built from it.
    const bool held = c.step == 2 || (c.step == 1001 && std::string(c.dt) != "1");
    EXPECT_EQ(warned, held) << (c.dt ? c.dt : "default");
    // The setter adds one millisecond as well, so 40 becomes 41.
    app->set_update_step_ms(40);
    EXPECT_EQ(app->update_step_ms(), 41u);
  }
}

TEST_F(AppTest, MissingConfigurationFilesAreLoggedAndOnlyThePlayersIsWritten) {
  testing_support::CaptureSink sink;
  auto app = make_app();
  app->StartUp();
  // The program ships no application file: only the first start is told.
  std::vector<std::string> lines;
  for (const auto& e : sink.entries) lines.push_back(e.text);
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                          [](const std::string& l) { return l.find("configuration file") != std::string::npos; }),
            0);
  // rfind with position 0 can match only at the start of the line, so this counts lines that begin
  // with the text.
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                          [](const std::string& l) { return l.rfind("first start: the settings", 0) == 0; }),
            1);
  // The defaults hold in memory; the program's folder is left as it was.
  EXPECT_EQ(app->update_step_ms(), 33u);
  // The fallback passed here is 0, so the -1 must be a value that start-up put into the
  // configuration, not one made up by this call.
  EXPECT_EQ(app_config().get<int>("app/@mouse_hover_time", 0), -1);
  EXPECT_TRUE(fs::is_empty(program_.Path()));
  EXPECT_TRUE(fs::exists(user_file()));
  // The two property managers are registered, empty.
  EXPECT_NE(properties::common_property_manager(), nullptr);
  EXPECT_NE(properties::lang_property_manager(), nullptr);
  // The registry is a member of the application's private part, so the global pointer to it must
  // be cleared when the application goes. The folder is looked at once more because the end of a
  // program could write settings too.
  app.reset();
  EXPECT_EQ(properties::property_manager_registry(), nullptr);
  EXPECT_TRUE(fs::is_empty(program_.Path()));
}

TEST_F(AppTest, GarbledConfigurationFilesTakeDefaultsAndOnlyThePlayersIsWrittenAgain) {
  // Broken in two ways: the tag is not closed and the dt is not a number. The step below is the
  // default 33 all the same.
  const std::string garbled_app = "<?xml version=\"1.0\"?><root><app dt=\"fast\" ";
  const std::string garbled_user = "\x01\x02 not xml at all";
  write_file(app_file(), garbled_app);
  write_file(fallback_user_file(), garbled_user);
  testing_support::CaptureSink sink;
  auto app = make_app();
  app->StartUp();
  EXPECT_EQ(app->update_step_ms(), 33u);
  // The player's file is written anew in the user folder as proper XML, although the copy it was
  // read from is garbled.
  EXPECT_NE(read_file(user_file()).find("<root>"), std::string::npos);
  EXPECT_FALSE(sink.entries.empty());
  app.reset();
  // Read as far as they go and left as they are: no copy beside them either.
  EXPECT_EQ(read_file(app_file()), garbled_app);
  EXPECT_EQ(read_file(fallback_user_file()), garbled_user);
  // Counted through all subfolders, so a backup put anywhere below the program folder would raise
  // the number above the two files written here.
  size_t files = 0;
  for (const auto& entry : fs::recursive_directory_iterator(program_.Path()))
    files += entry.is_regular_file() ? 1 : 0;
  EXPECT_EQ(files, 2u);
}

TEST_F(AppTest, ThePlayerFileBesideTheProgramIsCopiedToTheUserFolder) {
  write_file(app_file(),
             "<?xml version=\"1.0\"?><root><app dt=\"0.032\"/><debug debug_keys=\"true\"/></root>");
  write_file(fallback_user_file(), "<?xml version=\"1.0\"?><root><player name=\"Ann\"/></root>");
  const auto app_before = read_file(app_file());
  const auto fallback_before = read_file(fallback_user_file());
  testing_support::CaptureSink sink;
  auto app = make_app();
  app->StartUp();
  // Shows that the application file was really read, as the setting is given nowhere else in this
  // test.
  EXPECT_TRUE(app->debugKeysEnabled);
  // The file says nothing of property holders, and without that setting no editor list is
  // published.
  EXPECT_EQ(TandelVisualHoldersManager::instance(), nullptr);
  EXPECT_NE(read_file(user_file()).find("name=\"Ann\""), std::string::npos);
  for (const auto& e : sink.entries)
    EXPECT_EQ(e.text.find("Cannot load"), std::string::npos) << e.text;
  app.reset();
  // Values that took their default are not written into the program's folder.
  EXPECT_EQ(read_file(app_file()), app_before);
  EXPECT_EQ(read_file(fallback_user_file()), fallback_before);
}

TEST_F(AppTest, TheHoldersEditorListExistsWhenConfigured) {
  write_file(app_file(),
             "<?xml version=\"1.0\"?><root><app use_visual_property_holders=\"true\"/></root>");
  auto app = make_app();
  app->StartUp();
  // The instance is the member inside the application, not an object of its own. That is why it
  // has to be null again after the reset below.
  EXPECT_EQ(TandelVisualHoldersManager::instance(), &app->impl().visual_holders);
  app.reset();
  EXPECT_EQ(TandelVisualHoldersManager::instance(), nullptr);
}

// The game's input queue, readable: keys by name, mouse messages by kind.
std::vector<std::string> queued(const TestApp& app) {
  const std::map<uint32_t, std::string> kinds = {{message::key_down, "down "},
                                                 {message::key_up, "up "},
                                                 {message::mouse_move, "move"},
                                                 {message::left_down, "press"},
                                                 {message::left_up, "release"}};
  std::vector<std::string> names;
  for (const QueuedMessage& q : app.impl().input_queue) {
    auto kind = kinds.find(q.message);
    // A message of another kind shows up as its number, so unexpected input makes a comparison
    // fail instead of vanishing from the list.
    std::string name = kind != kinds.end() ? kind->second : std::to_string(q.message);
    // For letter keys the key code equals the upper-case character, so the cast gives the name.
    // Control and F9 have no such character and are named by hand.
    if (q.message == message::key_down || q.message == message::key_up)
      name += q.wparam == vk::Control ? "Ctrl"
              : q.wparam == vk::F9    ? "F9"
                                      : std::string(1, static_cast<char>(q.wparam));
    names.push_back(name);
  }
  return names;
}

using Names = std::vector<std::string>;

void configure_editor(const std::string& path, bool on) {
  write_file(path, std::string("<?xml version=\"1.0\"?><root><app use_visual_property_holders=\"") +
                       (on ? "true" : "false") + "\"/></root>");
}

// The key press goes through the window procedure, and the queue shows what was left for the game.
// No tick runs in this test, so the queue keeps everything until it is cleared by hand. Each pass
// has a new application, and the file is overwritten before it starts.
TEST_F(AppTest, CtrlHSwitchesTheHoldersEditorOnlyWhenConfigured) {
  for (bool configured : {false, true}) {
    SCOPED_TRACE(configured ? "configured" : "not configured");
    configure_editor(app_file(), configured);
    auto app = make_app();
    app->StartUp();
    show(*app);
    press_ctrl_h();
    EXPECT_EQ(app->impl().visual_holders.is_open(), configured);
    EXPECT_EQ(TandelVisualHoldersManager::is_editing(), configured);
    windows_->InjectClick(120, 110);
    windows_->InjectKeyPress('A');
    pump();
    if (configured) {
      // Only what came before the editor opened reaches the game.
      EXPECT_EQ(queued(*app), (Names{"down Ctrl"}));
    } else {
      EXPECT_EQ(queued(*app), (Names{"down Ctrl", "down H", "up H", "up Ctrl", "move", "press",
                                     "release", "down A", "up A"}));
    }
    app->impl().input_queue.clear();

    press_ctrl_h();
    EXPECT_FALSE(app->impl().visual_holders.is_open());
    EXPECT_FALSE(TandelVisualHoldersManager::is_editing());
    // H without Control is a plain key.
    windows_->InjectKeyPress('H');
    pump();
    EXPECT_FALSE(app->impl().visual_holders.is_open());
    if (configured) {
      // Control goes down while the editor is still open and is withheld. The H that closes the
      // editor does reach the game, unlike the H that opened it: whether input is withheld depends
      // on the editor's state after the switch.
      EXPECT_EQ(queued(*app), (Names{"down H", "up H", "up Ctrl", "down H", "up H"}));
    } else {
      EXPECT_EQ(queued(*app), (Names{"down Ctrl", "down H", "up H", "up Ctrl", "down H", "up H"}));
    }
  }
}

TEST_F(AppTest, AnEditorOpenAtExitGoesWithTheWidgetTree) {
  configure_editor(app_file(), true);
  auto app = make_app();
  app->StartUp();
  show(*app);
  press_ctrl_h();
  ASSERT_TRUE(TandelVisualHoldersManager::is_editing());
  // The editor is left open on purpose: ending the application has to clear both the instance and
  // the editing state, or the next application would begin with its input withheld.
  app.reset();
  EXPECT_EQ(TandelVisualHoldersManager::instance(), nullptr);
  EXPECT_FALSE(TandelVisualHoldersManager::is_editing());
}

TEST_F(AppTest, WhileTheEditorIsOpenTheRestingCursorShowsNoTooltip) {
  configure_editor(app_file(), true);
  auto app = make_app();
  auto tip = start_with_tooltip(*app);
  // The cursor moves to x and rests for the hover time.
  auto rest_at = [&](int x) {
    // The two calls use different positions, 300 and 301, so each begins with a cursor move from
    // which the rest is measured.
    windows_->InjectMouseMove(x, 200);
    pump();
    // Exactly the default hover time, so the poll that follows is the first one that may show the
    // tooltip. No tick is needed, as the test polls directly.
    clock_->AdvanceMs(400);
    app->impl().poll_hover();
    return app->system.shown_tooltip();
  };
  app->impl().visual_holders.open();
  EXPECT_EQ(rest_at(300), nullptr);
  app->impl().visual_holders.close();
  EXPECT_EQ(rest_at(301), tip);
  app->system.hide_tooltip();
}

// The two property files beside the program, set before start-up, with
// modification times an hour old so that a write shows.
class PropertyWindowKeyTest : public AppTest {
 protected:
  // The two property paths are set between construction and StartUp. The files need not exist: a
  // test that leaves out write_property_files starts with two empty managers.
  std::unique_ptr<TestApp> start() {
    auto app = make_app();
    app->set_common_properties_file(common_file_);
    app->set_language_properties_file(lang_file_);
    app->StartUp();
    show(*app);
    return app;
  }
  void write_property_files() {
    write_file(common_file_, "<?xml version=\"1.0\"?><root><play position=\"1; 2\"/></root>");
    write_file(lang_file_, "<?xml version=\"1.0\"?><root><play font=\"big\"/></root>");
    for (const std::string& path : {common_file_, lang_file_})
      fs::last_write_time(path, an_hour_ago_);
  }
  void press_f9() {
    windows_->InjectKeyPress(vk::F9);
    pump();
  }

  // Built from program_, a member of the base class, which is constructed before the members here.
  const std::string common_file_ = program_.Path() + "/xml/properties.xml";
  const std::string lang_file_ = program_.Path() + "/xml/english.xml";
  const fs::file_time_type an_hour_ago_ = fs::file_time_type::clock::now() - std::chrono::hours(1);
};

TEST_F(PropertyWindowKeyTest, WithoutAModuleF9DoesNothingAndWritesNoPropertyFile) {
  auto app = start();
  // Both managers have changes that a save would write.
  test::TwoManagers::set(*properties::common_property_manager(), "root/play", "position", "7; 8");
  test::TwoManagers::set(*properties::lang_property_manager(), "root/play", "font", "small");
  // Three presses rather than one: if the key switched the window without a module, the second
  // press would hide it and save the changed managers.
  for (int press = 0; press < 3; ++press) {
    press_f9();
    EXPECT_FALSE(PropertyWindowBridge::instance().is_window_shown());
  }
  EXPECT_FALSE(fs::exists(common_file_));
  EXPECT_FALSE(fs::exists(lang_file_));
  // Saving clears this flag, so its staying set shows that no save took place, in addition to the
  // missing files.
  EXPECT_TRUE(properties::common_property_manager()->modified());
  // The key still reaches the game.
  EXPECT_EQ(queued(*app), (Names{"down F9", "up F9", "down F9", "up F9", "down F9", "up F9"}));
}

TEST_F(PropertyWindowKeyTest, F9ShowsAndTheNextF9HidesAndSavesOnlyTheModifiedManagers) {
  write_property_files();
  const std::string lang_before = read_file(lang_file_);
  test::FakePropertyWnd window;
  // Installed before the application starts. Both window and module are declared ahead of app, so
  // the application can still let go of the window when it ends.
  test::InstalledModule module(&window);
  auto app = start();
  press_f9();
  EXPECT_TRUE(PropertyWindowBridge::instance().is_window_shown());
  // The callback is set before the window is shown, so an edit has somewhere to go from the moment
  // the window is visible.
  EXPECT_EQ(window.log, (Names{"set_callback", "show"}));

  // An edit in the window changes the common tree only.
  properties::Properties* play = properties::common_property_manager()->find_group("root/play");
  ASSERT_NE(play, nullptr);
  ASSERT_NE(window.callback, nullptr);
  // Edits the way the window does, through the callback. The manager of the common file becomes
  // modified while the language manager stays untouched.
  window.callback->set_value(play->find_own_property("position"), "9; 9");
  EXPECT_EQ(fs::last_write_time(common_file_), an_hour_ago_);  // not written on a change
  press_f9();
  EXPECT_FALSE(PropertyWindowBridge::instance().is_window_shown());
  EXPECT_EQ(window.log.back(), "hide");
  EXPECT_NE(read_file(common_file_).find("9; 9"), std::string::npos) << read_file(common_file_);
  EXPECT_NE(fs::last_write_time(common_file_), an_hour_ago_);
  // Text and time are both compared: a save of the unmodified manager could produce the same text,
  // and the time would still give it away.
  EXPECT_EQ(read_file(lang_file_), lang_before);
  EXPECT_EQ(fs::last_write_time(lang_file_), an_hour_ago_);
  EXPECT_FALSE(properties::common_property_manager()->modified());

  // The application lets the module's window go when it ends.
  app.reset();
  // The fake outlives the application, so a callback left in it would point at something that may
  // be gone.
  EXPECT_EQ(window.callback, nullptr);
  EXPECT_EQ(window.log.back(), "set_callback null");
}

// The tick, with the step set by hand and the virtual clock moved by the test.
class TickTest : public AppTest {
 protected:
  TickTest() {
    app_ = make_app();
    // One is added to the value, so every step in these tests is 33 ms.
    app_->set_update_step_ms(32);  // 33 ms
    // StartUp is not run here, so the tick is told its screen system directly.
    app_->impl().screen_system = &app_->system;
    a_ = &app_->add_screen("A");
    // Only queues the push. The first step of the first tick serves it and then updates the
    // screen, so that step is counted like the others.
    app_->system.push_screen(*a_);
  }
  // Number of steps the next tick call runs after `ms` more milliseconds.
  int steps_after(uint64_t ms) {
    clock_->AdvanceMs(ms);
    // Cleared just before the tick, so the count covers this call alone. The screen writes one
    // update line per step.
    app_->log.clear();
    app_->impl().tick();
    return static_cast<int>(std::count(app_->log.begin(), app_->log.end(), "A update"));
  }
  std::unique_ptr<TestApp> app_;
  test::TestScreen* a_;
};

TEST_F(TickTest, CallsTenMillisecondsApartWaitUntilAStepIsWorthIt) {
  EXPECT_EQ(steps_after(10), 0);
  EXPECT_EQ(steps_after(10), 0);
  EXPECT_EQ(steps_after(10), 0);
  // Time too short for a step stays on the clock and is not taken in: after 30 ms the accumulator
  // is still 0. The next call takes 40 ms, runs one step and keeps 40 - 33 = 7.
  EXPECT_EQ(app_->impl().accumulator, 0u);
  EXPECT_EQ(steps_after(10), 1);  // 40 ms taken in at once
  EXPECT_EQ(app_->impl().accumulator, 7u);
  EXPECT_EQ(steps_after(10), 0);  // 7 + 10 < 33
  EXPECT_EQ(steps_after(16), 1);  // 7 + 26 = 33
  EXPECT_EQ(app_->impl().accumulator, 0u);
}

TEST_F(TickTest, AOneSecondStallRunsExactlyFiveSteps) {
  EXPECT_EQ(steps_after(40), 1);
  EXPECT_EQ(app_->impl().accumulator, 7u);
  // At most five steps' worth is taken in: 5 * 33 = 165 ms of the 1000. With the 7 left over that
  // makes 172, which is five steps and again 7.
  EXPECT_EQ(steps_after(1000), 5);
  EXPECT_EQ(app_->impl().accumulator, 7u);  // the rest of the stall is dropped
  // 7 + 26 = 33 gives one step, so the stall leaves no debt to be caught up later.
  EXPECT_EQ(steps_after(26), 1);
}

TEST_F(TickTest, QueuedInputReachesTheControlsBeforeTheScreensUpdate) {
  test::RecordingControl button(&app_->log, "button");
  button.set_dimensions({50, 50});
  a_->root().add_child(button);
  EXPECT_EQ(steps_after(33), 1);  // the push
  // No window exists in this test; any handle will do, because the messages are given to
  // window_proc directly.
  const platform::WindowHandle window = 0x77;
  // StartUp would have saved a real procedure. window_proc passes messages on to this one, so it
  // needs something to call.
  app_->impl().saved_window_proc = [](platform::WindowHandle, uint32_t, platform::WParam,
                                      platform::LParam) -> platform::LResult { return 0; };
  app_->window_proc(window, message::mouse_move, 0, platform::MakeLParam(10, 10));
  app_->window_proc(window, message::left_down, 0, platform::MakeLParam(10, 10));
  app_->window_proc(window, 0x0010, 0, 0);  // a close request is not input
  EXPECT_EQ(app_->impl().input_queue.size(), 2u);
  app_->log.clear();
  // Two steps' worth. The whole queue goes out in the first step, so both events come before the
  // first update and the second update has no input ahead of it.
  clock_->AdvanceMs(66);
  app_->impl().tick();
  EXPECT_EQ(app_->log, (Log{"button move", "button select_press", "A update", "A update"}));
  EXPECT_TRUE(app_->impl().input_queue.empty());
}

TEST_F(TickTest, TheApplicationFinishesOnTheTickThatEmptiesStackAndQueue) {
  app_->finish_when_empty = true;
  EXPECT_EQ(steps_after(33), 1);
  // The pop is only queued, so the screen is still on the stack and the application must not count
  // as finished until a tick has served it.
  app_->system.pop_all_screens();
  EXPECT_FALSE(app_->IsShutDown());
  // The number of steps is ignored on purpose, as the screen may or may not be updated in the tick
  // that removes it.
  steps_after(33);
  EXPECT_TRUE(app_->system.is_empty());
  EXPECT_TRUE(app_->IsShutDown());
}

TEST_F(TickTest, ARefusedCloseRequestIsSwallowed) {
  int passed = 0;
  app_->impl().saved_window_proc = [&](platform::WindowHandle, uint32_t, platform::WParam,
                                       platform::LParam) -> platform::LResult {
    ++passed;
    // Differs from the 0 of a refused request, so the results below show whether the answer came
    // from the saved procedure.
    return 5;
  };
  app_->closable = false;
  EXPECT_EQ(app_->window_proc(1, 0x0010, 0, 0), 0);
  EXPECT_EQ(passed, 0);
  app_->closable = true;
  EXPECT_EQ(app_->window_proc(1, 0x0010, 0, 0), 5);
  EXPECT_EQ(passed, 1);
}

// The timer starts with the first call without focus and the sleep begins once more than 5000 ms
// have passed. In the last expectation of the first round, 5011 is 5000 + 1 + the 10 ms slept.
TEST_F(TickTest, AfterFiveSecondsWithoutFocusEachTurnSleeps) {
  app_->active = false;
  const uint64_t start = clock_->NowUs();
  app_->impl().handle_inactivity();  // the timer starts
  EXPECT_EQ(clock_->NowUs(), start);
  clock_->AdvanceMs(5000);
  app_->impl().handle_inactivity();
  EXPECT_EQ(clock_->NowUs(), start + 5000 * 1000);  // not yet more than five seconds
  clock_->AdvanceMs(1);
  app_->impl().handle_inactivity();
  EXPECT_EQ(clock_->NowUs(), start + 5011 * 1000);  // slept 10 ms on the virtual clock
  app_->active = true;
  // A call while active ends the count. Without it the next call would find the old timer past
  // five seconds and sleep at once.
  app_->impl().handle_inactivity();
  app_->active = false;
  const uint64_t again = clock_->NowUs();
  app_->impl().handle_inactivity();  // restarted from zero
  EXPECT_EQ(clock_->NowUs(), again);
}

TEST_F(AppTest, WindowInputReachesAControlOfAPushedScreen) {
  auto app = make_app();
  app->StartUp();
  ASSERT_NE(app->mainWindow, 0u);
  show(*app);
  // Centred on the 1920 by 1080 desktop.
  EXPECT_EQ(platform::Windows().GetPlacement(app->mainWindow).rect,
            (platform::WindowRect{640, 300, 640, 480}));
  test::TestScreen& screen = app->add_screen("S");
  test::RecordingControl button(&app->log, "button");
  button.set_position({100, 100});
  button.set_dimensions({50, 30});
  // Limits the control to its own area in window coordinates. The click at 120,110 is inside, so
  // all three of its messages are logged.
  button.interest = [](const events::Event& e) {
    return button_place_test::inside(e, 100, 100, 50, 30);
  };
  screen.root().add_child(button);
  app->system.push_screen(screen);
  clock_->AdvanceMs(33);
  app->impl().tick();  // the push is served
  app->log.clear();
  windows_->InjectClick(120, 110);
  platform::WindowMessage m;
  while (platform::Windows().PeekMessage(m)) platform::Windows().DispatchMessage(m);
  EXPECT_EQ(app->impl().input_queue.size(), 3u);  // move, press, release
  clock_->AdvanceMs(33);
  app->impl().tick();
  // One step's worth of time, hence one update, and it comes after all the input.
  EXPECT_EQ(app->log,
            (Log{"button move", "button select_press", "button select_release", "S update"}));
  EXPECT_EQ(app->system.input().position(), math::Point2<int>(120, 110));
  // button is a local declared after app and is destroyed first, so it leaves the screen's tree
  // while that tree still exists.
  button.detach();
}

TEST_F(AppTest, TheCursorRestingForTheHoverTimeShowsATooltip) {
  auto app = make_app();
  auto tip = start_with_tooltip(*app);
  windows_->InjectMouseMove(300, 200);
  pump();
  // One millisecond short of the default 400. The single millisecond added afterwards must make
  // the difference, so the limit itself counts as rested.
  clock_->AdvanceMs(399);
  app->impl().poll_hover();
  EXPECT_EQ(app->system.shown_tooltip(), nullptr);
  clock_->AdvanceMs(1);
  app->impl().poll_hover();
  EXPECT_EQ(app->system.shown_tooltip(), tip);
  // With the cursor at 300,200 the 20 by 10 tooltip has its corner 10 to the left and 8 above.
  EXPECT_EQ(tip->position(), math::Point2<int>(290, 192));
  app->system.hide_tooltip();
}

TEST_F(AppTest, TheScreenIsCapturedAtTheApplicationsSize) {
  auto app = make_app();
  app->StartUp();
  Quib::MemoryImage wrong;
  // Half the width is enough to be refused: the image must match the application's size, as it is
  // neither scaled nor filled in part.
  wrong.Create(app->width / 2, app->height);
  EXPECT_THROW(capture_screen(&wrong), std::runtime_error);
  ASSERT_NE(app->ddInterface, nullptr);
  {
    // The block ends the drawing object's life before the screen is captured.
    Quib::Graphics g(app->ddInterface->GetScreenImage());
    g.SetColor(Quib::Color(255, 0, 0));
    g.FillRect(0, 0, 10, 10);
  }
  Quib::MemoryImage shot;
  shot.Create(app->width, app->height);
  capture_screen(&shot);
  // Red, as exact as the display's pixel format keeps it.
  EXPECT_GE((shot.GetBits()[0] >> 16) & 0xFF, 0xF0u);
  EXPECT_EQ(shot.GetBits()[0] & 0xFFFF, 0u);
  // Rows follow each other, so this is the pixel at 20,20, outside the 10 by 10 red square. The
  // top byte is masked off as it is not colour.
  EXPECT_EQ(shot.GetBits()[app->width * 20 + 20] & 0xFFFFFF, 0u);
  EXPECT_NE(app->ddInterface->drawSurface, nullptr);  // given back
  auto rendered = render_screen_image(*app);
  EXPECT_EQ(rendered->GetWidth(), app->width);
  EXPECT_EQ(rendered->GetHeight(), app->height);
}

TEST(PropertyRegistryTest, AddFindReplaceAndRemove) {
  platform::test_support::TempFolder folder("registry");
  write_file(folder / "p.xml", "<?xml version=\"1.0\"?><root><group value=\"1\"/></root>");
  {
    PropertyRegistry registry;
    // Constructing a registry makes it the global one, with no application needed.
    EXPECT_EQ(properties::property_manager_registry(), &registry.managers());
    EXPECT_EQ(registry.find_property_manager("x"), nullptr);
    registry.add_property_manager("x", folder / "p.xml");
    properties::PropertyManager* first = registry.find_property_manager("x");
    ASSERT_NE(first, nullptr);
    EXPECT_NE(first->find_group("root/group"), nullptr);
    EXPECT_FALSE(first->modified());
    // Adding under a name in use replaces the manager, and a file that does not exist gives an
    // empty manager rather than a failure. The tests below look it up again instead of using
    // first, which belonged to the replaced one.
    registry.add_property_manager("x", folder / "missing.xml");
    EXPECT_NE(registry.find_property_manager("x"), nullptr);
    EXPECT_EQ(registry.find_property_manager("x")->find_group("root/group"), nullptr);
    registry.remove_property_manager("x");
    // Asked through the free function, so the removal is seen by code that knows only the global
    // registry.
    EXPECT_EQ(properties::property_manager("x"), nullptr);
  }
  // The inner block has destroyed the registry, which must take back the global pointer it set.
  EXPECT_EQ(properties::property_manager_registry(), nullptr);
}

}  // namespace
}  // namespace orvan::tandel
