#include "game/testing/game_driver.h"

#include <cxxabi.h>
#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <thread>
#include <typeinfo>
#include <utility>

#include "framework/app/app_test_support.h"
#include "game/app/app.h"
#include "game/app/data_paths.h"
#include "game/app/farm_screen_system.h"
#include "game/app/game_main.h"
#include "game/app/start_files.h"
#include "game/app/static_objects.h"
#include "game/screens/level_loading_screen.h"
#include "game/screens/loading_screen.h"
#include "game/testing/course_log.h"
#include "game/testing/redraw_check.h"
#include "libs/config/path_manager.h"
#include "platform/ddraw.h"
#include "platform/headless/headless_audio_output.h"
#include "platform/headless/headless_display_window.h"
#include "platform/headless/headless_window_backend.h"
#include "platform/registry_store.h"
#include "platform/testing/scoped_env.h"
#include "platform/testing/temp_folder.h"
#include "platform/window_service.h"
#include "tandel/controls/basic_screen.h"

namespace orvan::velmora::testing {
namespace fs = std::filesystem;

std::string demangled(const std::type_info& type) {
  int status = 0;
  char* name = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
  std::string result = status == 0 && name != nullptr ? name : type.name();
  std::free(name);
  return result;
}

std::vector<DataFile> minimal_data() {
  return {
      {"xml/language_id.xml", "<?xml version=\"1.0\"?>\n<language lang=\"en\"/>\n"},
      {"xml/en/skin_en.xml", "<?xml version=\"1.0\"?>\n<root/>\n"},
      {"xml/en/en.xml",
       "<?xml version=\"1.0\"?>\n"
       "<root>\n"
       "  <app title=\"Velmora Test\"/>\n"
       "  <button><ok label=\"OK\"/><yes label=\"Yes\"/><no label=\"No\"/></button>\n"
       "  <delimiter text=\",\"/>\n"
       "</root>\n"},
  };
}

namespace {

void write_file(const std::string& path, const std::string& content) {
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << content;
}

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Every folder from `root` down, but `except` and what is in it.
void set_folder_modes(const fs::path& root, const fs::path& except, fs::perms modes) {
  std::error_code error;
  fs::permissions(root, modes, error);
  for (fs::recursive_directory_iterator it(root, error), end; !error && it != end;
       it.increment(error)) {
    if (it->path() == except) {
      it.disable_recursion_pending();
      continue;
    }
    std::error_code ignored;
    if (it->is_directory(ignored)) fs::permissions(it->path(), modes, ignored);
  }
}

// A loading screen that is shown with its work still running.
bool loading_work_running() {
  if (auto* start = dynamic_cast<LoadingScreen*>(loading_screen_holder().get()))
    if (!start->work().ended) return true;
  if (auto* level = dynamic_cast<BugsLoadingScreen*>(level_loading_screen_holder().get()))
    if (!level->work().ended) return true;
  return false;
}

// The work runs on real time, so it is waited for on real time: as long as a
// loaded machine may need, but not for ever when the work hangs (the test
// then fails on what it sees instead of running into its time limit).
void wait_for_loading_work() {
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::minutes(5);
  while (loading_work_running() && std::chrono::steady_clock::now() < give_up)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

}  // namespace

// While it lives, the thread that made it (and the threads it starts) may
// not write where the permissions forbid it, as root otherwise may.
class PermissionsHeld {
 public:
  PermissionsHeld() {
    header_.version = _LINUX_CAPABILITY_VERSION_3;
    header_.pid = 0;
    if (::syscall(SYS_capget, &header_, saved_) != 0) return;
    __user_cap_data_struct held[2] = {saved_[0], saved_[1]};
    held[CAP_DAC_OVERRIDE / 32].effective &= ~(1u << (CAP_DAC_OVERRIDE % 32));
    active_ = ::syscall(SYS_capset, &header_, held) == 0;
  }
  ~PermissionsHeld() {
    if (active_) (void)::syscall(SYS_capset, &header_, saved_);
  }
  PermissionsHeld(const PermissionsHeld&) = delete;
  PermissionsHeld& operator=(const PermissionsHeld&) = delete;

 private:
  __user_cap_header_struct header_{};
  __user_cap_data_struct saved_[2]{};
  bool active_ = false;
};

struct GameDriver::Impl {
  platform::test_support::TempFolder data{"velmora-data"};
  platform::test_support::TempFolder user{"velmora-user"};
  platform::test_support::TempFolder runtime{"velmora-runtime"};
  platform::test_support::ScopedEnv data_home{"XDG_DATA_HOME", user.Path()};
  platform::test_support::ScopedEnv config_home{"XDG_CONFIG_HOME", user.Path() + "/config"};
  platform::test_support::ScopedEnv runtime_dir{"XDG_RUNTIME_DIR", runtime.Path()};
  platform::headless::ScopedHeadlessWindows windows;
  platform::WindowBackend* headless_backend = nullptr;
  Quib::test::ScopedVirtualClock clock{100000};
  std::string previous_folder = fs::current_path().string();
  platform::MessageBoxResponder previous_responder;
  std::vector<platform::MessageBoxRequest> boxes;
  std::multimap<uint64_t, std::function<void()>> actions;
  std::unique_ptr<GameRun> run;
  bool ended = false;
  bool finished = false;
  // Where the driver last put the mouse; none after it left the window.
  std::optional<std::pair<int, int>> mouse;
  std::optional<PermissionsHeld> read_only;
  uint64_t check_redraws_every = 0;
  std::unique_ptr<RedrawCheck> redraw_check;
  std::unique_ptr<CourseLog> course = CourseLog::from_environment();
  std::function<void()> each_tick;
  std::string frames_outside;
  std::function<bool()> frames_outside_shown;

  // What a hand does at a place.
  enum class Reach { move, click };
  // A window of the player's own: a replayed demo takes its input and focus
  // from the demo, whatever window it plays in.
  bool windowed() const { return run && run->app().windowIsWindowedNow && !run->app().playing; }
  platform::WindowRect client_on_desktop();
  void give_focus(bool active);
  // The hand at the point of the desktop.
  void reach(int x, int y, Reach what);
  // A point of the game's picture, where the picture stands on the desktop.
  void reach_picture(int x, int y, Reach what);
};

platform::WindowRect GameDriver::Impl::client_on_desktop() {
  App& app = run->app();
  if (const auto* window = windows.backend().Find(app.mainWindow)) return window->spec.rect;
  return {0, 0, app.width, app.height};
}

void GameDriver::Impl::give_focus(bool active) {
  // The back end sends no activation of its own, as a window system does.
  windows.backend().InjectFor(run->app().mainWindow, [active](platform::WindowService& service,
                                                              platform::WindowHandle window) {
    service.InputActivate(window, active);
  });
}

void GameDriver::Impl::reach(int x, int y, Reach what) {
  platform::headless::HeadlessWindowBackend& backend = windows.backend();
  if (!windowed()) {
    // Full screen the window covers the desktop: its points are the picture's.
    const std::pair<int, int> to{x, y};
    if (what == Reach::click) {
      mouse = to;
      backend.InjectClick(x, y);
    } else if (mouse != to) {
      // A window sends no move for a mouse that stays put.
      mouse = to;
      backend.InjectMouseMove(x, y);
    }
    return;
  }
  const platform::WindowRect client = client_on_desktop();
  const std::pair<int, int> to{x - client.x, y - client.y};
  const bool inside = to.first >= 0 && to.second >= 0 && to.first < client.width && to.second < client.height;
  // A window that holds the mouse gets its moves wherever they go.
  if (!inside && !backend.MouseCaptured()) {
    if (mouse) {
      mouse.reset();
      backend.InjectMouseLeave();
    }
    // A press beside the window is the desktop's, which takes the focus.
    if (what == Reach::click && run->app().active) give_focus(false);
    return;
  }
  if (what == Reach::move) {
    if (mouse == to) return;
    mouse = to;
    backend.InjectMouseMove(to.first, to.second);
    return;
  }
  // A press gives a window without the focus the focus first.
  if (!run->app().active) give_focus(true);
  mouse = to;
  backend.InjectClick(to.first, to.second);
}

void GameDriver::Impl::reach_picture(int x, int y, Reach what) {
  if (!windowed()) return reach(x, y, what);
  const platform::WindowRect client = client_on_desktop();
  reach(client.x + x, client.y + y, what);
}

GameDriver::GameDriver(DriverOptions options) : impl_(std::make_unique<Impl>()) {
  Impl& s = *impl_;
  tandel::reset_paths();
  reset_data_paths();
  reset_start_files();
  // The settings store is the driver's player's own, read from its folder: a
  // driver before it in the same process neither lends it values nor has its
  // folder written again.
  platform::SetUserRegistryFile(std::string());
  if (options.window_backend != nullptr)
    s.headless_backend = platform::Windows().InstallBackend(options.window_backend);
  // A desktop of the game's size by default: full screen presents the
  // picture as it is drawn (a larger desktop would scale it), and a window
  // covers it.
  s.windows.backend().SetDesktop(options.desktop_width, options.desktop_height);
  // The surfaces see the same desktop as the windows, as in the program.
  platform::DisplayMachine machine;
  const platform::WindowRect desktop = platform::Windows().DesktopRect();
  machine.desktopWidth = desktop.width;
  machine.desktopHeight = desktop.height;
  platform::DisplaySystem::Get().Reset(machine);
  platform::InstallHeadlessAudio();
  s.previous_responder =
      platform::SetMessageBoxResponder([this](const platform::MessageBoxRequest& r) {
        impl_->boxes.push_back(r);
        return static_cast<int>(platform::IdOk);
      });
  for (const DataFile& file : options.data) write_file(s.data / file.path, file.content);
  for (const DataFile& file : options.user_files)
    write_file(user_folder() + file.path, file.content);
  for (const auto& [path, time] : options.user_file_times)
    fs::last_write_time(user_folder() + path, time);
  if (options.before_start) options.before_start(s.user.Path());
  if (options.read_only_user_folder) {
    const fs::path config = s.user.Path() + "/config";
    fs::create_directories(config);
    set_folder_modes(s.user.Path(), config, fs::perms::owner_read | fs::perms::owner_exec);
    s.read_only.emplace();
  }
  fs::current_path(s.data.Path());
  s.check_redraws_every = options.check_redraws_every;
  if (s.check_redraws_every > 0 || options.redraw_difference)
    s.redraw_check = std::make_unique<RedrawCheck>(options.redraw_difference);

  RunOptions run_options;
  run_options.program_folder = s.data.Path();
  run_options.keep_current_folder = true;
  const std::string command_line = options.command_line;
  const bool wait_for_loading = options.wait_for_loading;
  const uint64_t loop_turn_ms = options.loop_turn_ms;
  run_options.before_start_up = [this, command_line, wait_for_loading, loop_turn_ms](App& app) {
    app.enforceSingleInstance = false;
    // Not the test program's own arguments.
    app.commandLine = "velmora" + (command_line.empty() ? "" : " " + command_line);
    app.set_loop_step_hook([this, wait_for_loading, loop_turn_ms] {
      if (wait_for_loading) wait_for_loading_work();
      impl_->clock->AdvanceMs(loop_turn_ms);
    });
  };
  s.run = std::make_unique<GameRun>(run_options);
  // The clock moves by loop turns: a windowed frame's wait for the vertical
  // sync would add virtual time to every frame (a demo plays in a window,
  // its recording may have filled the screen), and updates would crowd out
  // the frames.
  s.run->app().waitForVSync = false;
  if (options.after_start_up) options.after_start_up(s.run->app());
  if (options.queue_first_screen && !s.run->begin()) s.ended = true;
  // Shown and focused, as Run does before its loop.
  App& app = s.run->app();
  platform::Windows().ShowWindow(app.mainWindow, platform::ShowCommand::Show);
  platform::Windows().SetForegroundWindow(app.mainWindow);
  // A window system hands the focus to the window it shows and raises.
  if (s.windowed() && !app.active) s.give_focus(true);
}

GameDriver::~GameDriver() {
  finish();
  if (impl_->read_only) {
    impl_->read_only.reset();
    set_folder_modes(impl_->user.Path(), impl_->user.Path() + "/config", fs::perms::owner_all);
  }
  if (impl_->headless_backend != nullptr) {
    platform::Windows().Reset();
    platform::Windows().InstallBackend(impl_->headless_backend);
  }
  std::error_code ec;
  fs::current_path(impl_->previous_folder, ec);
  platform::SetMessageBoxResponder(impl_->previous_responder);
  tandel::reset_paths();
  reset_data_paths();
  reset_start_files();
  // Its folder goes with the driver.
  platform::UserRegistry().Reopen(std::string());
}

App& GameDriver::app() { return impl_->run->app(); }
GameRun& GameDriver::run() { return *impl_->run; }
platform::headless::HeadlessWindowBackend& GameDriver::windows() {
  return impl_->windows.backend();
}

void GameDriver::at(uint64_t tick, std::function<void()> action) {
  impl_->actions.emplace(tick, std::move(action));
}

void GameDriver::key_at(uint64_t tick, int virtual_key) {
  at(tick, [this, virtual_key] { windows().InjectKeyPress(virtual_key); });
}

void GameDriver::click_at(uint64_t tick, int x, int y) {
  click_at(tick, [x, y] { return std::make_pair(x, y); });
}

void GameDriver::move_at(uint64_t tick, int x, int y) {
  move_at(tick, [x, y] { return std::make_pair(x, y); });
}

void GameDriver::click_at(uint64_t tick, Aim where) {
  at(tick, [this, where = std::move(where)] {
    const std::pair<int, int> to = where();
    impl_->reach_picture(to.first, to.second, Impl::Reach::click);
  });
}

void GameDriver::move_at(uint64_t tick, Aim where) {
  at(tick, [this, where = std::move(where)] {
    const std::pair<int, int> to = where();
    impl_->reach_picture(to.first, to.second, Impl::Reach::move);
  });
}

void GameDriver::desktop_click_at(uint64_t tick, int x, int y) {
  at(tick, [this, x, y] { impl_->reach(x, y, Impl::Reach::click); });
}

void GameDriver::desktop_move_at(uint64_t tick, int x, int y) {
  at(tick, [this, x, y] { impl_->reach(x, y, Impl::Reach::move); });
}

void GameDriver::leave_at(uint64_t tick) {
  at(tick, [this] {
    impl_->mouse.reset();
    windows().InjectMouseLeave();
  });
}

void GameDriver::button_at(uint64_t tick, bool down) {
  at(tick, [this, down] {
    Impl& s = *impl_;
    if (s.windowed() && !s.mouse && !windows().MouseCaptured()) {
      // The pointer is beside the window: the desktop takes the press.
      if (down && s.run->app().active) s.give_focus(false);
      return;
    }
    if (s.windowed() && down && !s.run->app().active) s.give_focus(true);
    windows().InjectMouseButton(platform::MouseButton::Left, down);
  });
}

void GameDriver::wheel_at(uint64_t tick, int notches) {
  at(tick, [this, notches] {
    // Beside a window the wheel turns what lies there.
    if (impl_->windowed() && !impl_->mouse) return;
    windows().InjectWheel(notches);
  });
}

int GameDriver::picture_left() const { return impl_->run ? impl_->client_on_desktop().x : 0; }
int GameDriver::picture_top() const { return impl_->run ? impl_->client_on_desktop().y : 0; }

uint64_t GameDriver::tick() const { return impl_->run->app().farm_screen_system().ticks(); }

bool GameDriver::ended() const { return impl_->ended || impl_->finished; }

bool GameDriver::run_to_tick(uint64_t target) {
  Impl& s = *impl_;
  while (!ended() && tick() < target) {
    // What is due at the next tick goes in before the loop turns that make it.
    const uint64_t next = tick() + 1;
    for (auto it = s.actions.begin(); it != s.actions.end() && it->first <= next;) {
      auto action = std::move(it->second);
      it = s.actions.erase(it);
      action();
    }
    const uint64_t before = tick();
    while (!ended() && tick() == before) {
      if (!s.run->step()) s.ended = true;
    }
    if (s.redraw_check && s.check_redraws_every > 0) {
      const bool due = tick() % s.check_redraws_every == 0;
      // The layout is followed at every tick, checked or not.
      const bool moved = s.check_redraws_every > 1 && s.redraw_check->layout_changed(*this);
      if (due || moved) s.redraw_check->check(*this);
    }
    if (s.course && !ended()) s.course->after_tick(*this);
    if (s.each_tick && !ended()) s.each_tick();
  }
  return !ended();
}

void GameDriver::after_each_tick(std::function<void()> watch) { impl_->each_tick = std::move(watch); }

bool GameDriver::run_ticks(uint64_t count) { return run_to_tick(tick() + count); }

void GameDriver::finish() {
  Impl& s = *impl_;
  if (s.finished || !s.run) return;
  s.finished = true;
  s.run->end();
  s.run.reset();
}

std::vector<StackEntry> GameDriver::stack() const {
  std::vector<StackEntry> out;
  if (!impl_->run) return out;
  for (screens::Screen* screen : impl_->run->app().farm_screen_system().stack()) {
    StackEntry entry;
    if (screen != nullptr) {
      entry.type = demangled(typeid(*screen));
      if (auto* basic = dynamic_cast<tandel::BasicScreen*>(screen)) entry.path = basic->path();
      entry.modal = screen->is_modal();
    }
    out.push_back(entry);
  }
  return out;
}

namespace {
const platform::HeadlessDisplayWindow* display_of(GameDriver& driver) {
  if (const auto* window = driver.windows().Find(driver.app().mainWindow))
    return window->display.get();
  return nullptr;
}

// Where the program's picture lies in what the display keeps: a windowed run
// presents the whole desktop, and the window's client area is cut out.
struct ClientArea {
  int left = 0, top = 0, width = 0, height = 0;
};

ClientArea client_area(const platform::HeadlessDisplayWindow& display, const App& app) {
  ClientArea area;
  const int whole_width = display.FrameWidth();
  const int whole_height = display.FrameHeight();
  area.width = std::min(app.width, whole_width);
  area.height = std::min(app.height, whole_height);
  if (whole_width > area.width) area.left = std::clamp(display.ClientX(), 0, whole_width - area.width);
  if (whole_height > area.height)
    area.top = std::clamp(display.ClientY(), 0, whole_height - area.height);
  return area;
}

uint32_t as_rgb(uint32_t p, const platform::PixelFormat& format) {
  if (format == platform::kFormatBgr32) return ((p & 0xFF) << 16) | (p & 0xFF00) | ((p >> 16) & 0xFF);
  return p & 0xFFFFFF;
}
}  // namespace

std::vector<uint32_t> GameDriver::frame() const {
  std::vector<uint32_t> pixels;
  frame(pixels);
  return pixels;
}

void GameDriver::frame(std::vector<uint32_t>& pixels) const {
  raw_frame(pixels);
  if (pixels.empty()) return;
  auto& self = const_cast<GameDriver&>(*this);
  const platform::PixelFormat format = display_of(self)->FrameFormat();
  for (uint32_t& p : pixels) p = as_rgb(p, format);
}

void GameDriver::raw_frame(std::vector<uint32_t>& pixels) const {
  auto& self = const_cast<GameDriver&>(*this);
  const platform::HeadlessDisplayWindow* display = impl_->run ? display_of(self) : nullptr;
  if (display == nullptr || display->FrameWidth() == 0) {
    pixels.clear();
    return;
  }
  const ClientArea area = client_area(*display, self.app());
  (void)display->CopyFrame(area.left, area.top, area.width, area.height, pixels);
}

uint32_t GameDriver::rgb_of_raw(uint32_t pixel) const {
  auto& self = const_cast<GameDriver&>(*this);
  const platform::HeadlessDisplayWindow* display = impl_->run ? display_of(self) : nullptr;
  return display != nullptr ? as_rgb(pixel, display->FrameFormat()) : pixel & 0xFFFFFFu;
}

int GameDriver::frame_width() const {
  auto& self = const_cast<GameDriver&>(*this);
  const platform::HeadlessDisplayWindow* display = impl_->run ? display_of(self) : nullptr;
  return display != nullptr ? std::min(self.app().width, display->FrameWidth()) : 0;
}

int GameDriver::frame_height() const {
  auto& self = const_cast<GameDriver&>(*this);
  const platform::HeadlessDisplayWindow* display = impl_->run ? display_of(self) : nullptr;
  return display != nullptr ? std::min(self.app().height, display->FrameHeight()) : 0;
}

uint32_t GameDriver::pixel(int x, int y) const {
  auto& self = const_cast<GameDriver&>(*this);
  const platform::HeadlessDisplayWindow* display = impl_->run ? display_of(self) : nullptr;
  if (display == nullptr) return 0;
  const ClientArea area = client_area(*display, self.app());
  if (x < 0 || y < 0 || x >= area.width || y >= area.height) return 0;
  return as_rgb(display->Pixel(area.left + x, area.top + y), display->FrameFormat());
}

const std::vector<platform::MessageBoxRequest>& GameDriver::message_boxes() const {
  return impl_->boxes;
}

const RedrawCheck* GameDriver::redraw_check() const { return impl_->redraw_check.get(); }

void GameDriver::check_redraws_every(uint64_t every) {
  impl_->check_redraws_every = impl_->redraw_check ? every : 0;
}

void GameDriver::frames_show_outside(std::string what, std::function<bool()> shown) {
  impl_->frames_outside = std::move(what);
  impl_->frames_outside_shown = std::move(shown);
}

std::string GameDriver::frames_outside() const {
  const Impl& s = *impl_;
  if (s.frames_outside.empty() || !s.frames_outside_shown || !s.frames_outside_shown()) return {};
  return s.frames_outside;
}

const std::string& GameDriver::data_folder() const { return impl_->data.Path(); }

std::string GameDriver::user_folder() const {
  return impl_->user.Path() + "/Orvanworks/VelmoraGrand/";
}

std::string GameDriver::read_data_file(const std::string& path) const {
  return read_file(impl_->data / path);
}

std::string GameDriver::read_user_file(const std::string& path) const {
  return read_file(user_folder() + path);
}

}  // namespace orvan::velmora::testing
