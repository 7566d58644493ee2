#include "tandel/app.h"

#include <sys/stat.h>

#include <algorithm>
#include <cfenv>
#include <cmath>

#include "framework/widgets/widget_manager.h"
#include "libs/config/config_file.h"
#include "libs/config/config_value.h"
#include "libs/config/path_manager.h"
#include "libs/core/log_channel.h"
#include "libs/io/file_system.h"
#include "libs/log/profile_scope.h"
#include "libs/properties/property_manager_registry.h"
#include "platform/atomic_file.h"
#include "platform/clock.h"
#include "platform/file_names.h"
#include "platform/start_gate.h"
#include "platform/virtual_keys.h"
#include "tandel/app_impl.h"
#include "tandel/controls/control.h"
#include "tandel/controls/screen_system.h"
#include "tandel/editor/property_window_bridge.h"
#include "tandel/particles/particle_random.h"
#include "tandel/skin/resource_manager.h"

namespace orvan::tandel {

namespace {

constexpr uint32_t close_message = 0x0010;
constexpr int system_hover_ms = 400;

bool is_queued_input(uint32_t m) {
  return (m >= message::mouse_move && m <= message::mouse_last) ||
         (m >= message::key_down && m <= 0x0108) || m == message::nc_mouse_move ||
         m >= message::application;
}

// Takes every widget out of the tree. Widgets of controls belong to their
// controls and are only taken out; the others are deleted.
void clear_widget_tree(Quib::WidgetContainer& container) {
  while (!container.widgets.empty()) {
    Quib::Widget* child = container.widgets.front();
    container.RemoveWidget(child);
    if (!container.widgets.empty() && container.widgets.front() == child)
      container.widgets.pop_front();
    if (control_of(child) != nullptr) continue;
    clear_widget_tree(*child);
    delete child;
  }
}

}  // namespace

// --- App_Impl_ -------------------------------------------------------------------

App_Impl_::App_Impl_(App& app) : owner(&app) {
  tick_clock.start();
  inactivity_timer.start();
  inactivity_timer.pause();
  // No processor affinity: the platform clock reads the same on every
  // processor, and threads made later (the loading worker, the sound) would
  // inherit a pinned mask and share one processor with the game loop.
  tick_rate.restart_interval();
}

App_Impl_::~App_Impl_() {
  registry.remove_property_manager(properties::common_property_manager_id);
  registry.remove_property_manager(properties::lang_property_manager_id);
}

void App_Impl_::tick() {
  ProfileScope scope("App_Impl_::tick()");
  tick_rate.sample();
  tick_rate.restart_interval();
  const uint64_t now = now_ms();
  uint64_t d = now - last_reading;
  if (accumulator + d >= tick_step) {
    if (d > 5 * tick_step) d = 5 * tick_step;
    accumulator += d;
    last_reading = now;
  }
  while (accumulator >= tick_step) {
    std::fesetenv(FE_DFL_ENV);
    accumulator -= tick_step;
    deliver_queued_input();
    if (screen_system != nullptr) {
      screen_system->tick();
      // A demo meets its screens at the ticks it was made at, whatever frames
      // the machine drew: there each tick counts as a frame seen.
      if (owner->recording || owner->playing) screen_system->frame_presented();
    }
  }
  if (owner->is_finished()) owner->Shutdown();
}

uint64_t App_Impl_::now_ms() const {
  if (owner->recording || owner->playing)
    return static_cast<uint64_t>(std::max(owner->updateCount, 0)) *
           static_cast<uint64_t>(std::max(owner->updatePeriod, 0));
  return tick_clock.elapsed_ms();
}

void App_Impl_::deliver_queued_input() {
  if (screen_system != nullptr && !input_queue.empty()) {
    // A control may queue more input while it runs: deliver what is here now.
    std::vector<QueuedMessage> queue;
    queue.swap(input_queue);
    for (const QueuedMessage& m : queue)
      screen_system->on_window_message(m.message, m.wparam, m.lparam);
    queue.clear();
    if (input_queue.empty()) input_queue.swap(queue);
    return;
  }
  input_queue.clear();
}

void App_Impl_::handle_inactivity() {
  if (!owner->active && inactivity_timer.paused()) {
    inactivity_timer.set_elapsed(0);
    inactivity_timer.resume();
  } else if (owner->active && !inactivity_timer.paused()) {
    inactivity_timer.pause();
  }
  if (!owner->active && inactivity_timer.elapsed_ms() > 5000) platform::SleepMs(10);
}

void App_Impl_::request_hover_tracking(int requested_ms) {
  hover_armed = true;
  hover_ms = requested_ms < 0 ? system_hover_ms : requested_ms;
}

void App_Impl_::poll_hover() {
  if (!hover_armed || !cursor_known || owner->mainWindow == 0) return;
  if (now_ms() - last_move_ms < static_cast<uint64_t>(hover_ms)) return;
  hover_armed = false;
  owner->window_proc(owner->mainWindow, message::mouse_hover, 0, last_move_lparam);
}

// --- App ---------------------------------------------------------------------------

App::App() : impl_(std::make_unique<App_Impl_>(*this)) {
  // The layer's resource manager stands in for the framework's.
  auto* resources = new ResourceManager(this);
  ReplaceResourceManager(resources, [](Quib::ResourceManager* manager) { delete manager; });
  impl_->resource_manager = resources;
  // The still screen's wait follows the tick's step.
  set_update_step_ms(impl_->tick_step - 1);
}

ResourceManager* App::resource_manager() const { return impl_->resource_manager; }

App::~App() {
  // The bridge's callback leaves the managers while they are still registered.
  PropertyWindowBridge::destroy_instance();
  platform::WindowService& windows = platform::Windows();
  if (impl_->hooked_window != 0 && impl_->saved_window_proc &&
      windows.IsWindow(impl_->hooked_window))
    windows.SetWindowProc(impl_->hooked_window, impl_->saved_window_proc);
  if (widgetManager != nullptr) clear_widget_tree(*widgetManager);
  (void)save_user_config();
  impl_.reset();
}

void App::reread_user_config_read_held() {
  if (!impl_->user_config_read_held) return;
  impl_->user_config_read_held = false;
  const std::string user_path = user_config_path();
  // A missing file leaves the values as the fallback file gave them.
  if (path_exists(user_path.c_str()) && user_config().load(user_path.c_str()))
    (void)user_config().load_values();
}

void App::write_user_config_at_start() {
  const std::string user_path = user_config_path();
  // Writes of the settings an earlier run did not finish are swept.
  (void)platform::RemoveLeftoversOf(platform::ResolveFileName(user_path));
  (void)save_user_config();
}

bool App::save_user_config() const {
  if (platform::PlayerWritesHeld()) return false;
  const std::string user_path = user_config_path();
  (void)create_directories_for(user_path.c_str());
  return user_config().save(user_path.c_str());
}

void App::CreateMainWindow() {
  QuibAppBase::CreateMainWindow();
  if (mainWindow == 0) return;
  platform::WindowService& windows = platform::Windows();
  platform::WindowProc previous = windows.SetWindowProc(
      mainWindow, [this](platform::WindowHandle w, uint32_t m, platform::WParam wp,
                         platform::LParam lp) { return window_proc(w, m, wp, lp); });
  // The same window hooked again keeps the framework's procedure saved.
  if (impl_->hooked_window != mainWindow || !impl_->saved_window_proc)
    impl_->saved_window_proc = std::move(previous);
  impl_->hooked_window = mainWindow;
  impl_->request_hover_tracking(-1);
  if (windowIsWindowedNow) {
    const platform::WindowRect desktop = windows.DesktopRect();
    platform::WindowRect rect = windows.GetPlacement(mainWindow).rect;
    rect.x = (desktop.width - rect.width) / 2;
    rect.y = (desktop.height - rect.height) / 2;
    windows.MoveWindow(mainWindow, rect);
  }
}

void App::StartUp() {
  ConfigFile& app_file = app_config();
  const std::string app_path = app_config_path();
  // The program ships no such file: its values are the built-in defaults,
  // and only a file that is there but cannot be read is worth a word.
  if (!app_file.load(app_path.c_str(), false) && path_exists(app_path.c_str()))
    default_warning_channel.open_entry()
        << "application configuration file \"" << app_path
        << "\" cannot be read; its values take their defaults" << std::endl;
  // The application file lies in the program's folder, which may be
  // read-only: missing or unreadable values take their defaults in memory
  // only, and the file is never written back.
  (void)app_file.load_values();

  ConfigFile& user_file = user_config();
  const std::string user_path = user_config_path();
  // While held, a damaged file is left where it is and not told: it is read
  // again, kept aside and told once the start is accepted.
  impl_->user_config_read_held = platform::PlayerWritesHeld();
  const bool final_read = !impl_->user_config_read_held;
  if (!user_file.load(user_path.c_str(), final_read, final_read)) {
    const std::string fallback = fallback_user_config_path();
    if (!user_file.load(fallback.c_str(), false)) {
      struct stat standing;
      if (::lstat(platform::ResolveFileName(user_path).c_str(), &standing) == 0) {
        // Something stands there: a file that cannot be read says so; what
        // is no file of the program's (a link leading nowhere) was told by
        // the load.
        if (path_exists(user_path.c_str()))
          default_warning_channel.open_entry()
              << "settings file \"" << user_path
              << "\" cannot be read; the settings take their defaults" << std::endl;
      } else
        default_information_channel.open_entry()
            << "first start: the settings are written to \"" << user_path << "\"" << std::endl;
    }
  }
  (void)user_file.load_values();
  if (!platform::PlayerWritesHeld()) write_user_config_at_start();

  // A hand-edited step outside a millisecond and a second (or not a number)
  // would give no tick or a step of ages: it is held to that range.
  constexpr double lowest_dt = 0.001, highest_dt = 1.0;
  double dt = static_cast<double>(static_cast<float>(config_dt));
  if (!(dt >= lowest_dt && dt <= highest_dt)) {
    const double held = dt > highest_dt ? highest_dt : lowest_dt;
    default_warning_channel.open_entry()
        << "configuration value \"app/@dt\" = " << dt << " is outside " << lowest_dt << ".."
        << highest_dt << "; " << held << " is used" << std::endl;
    dt = held;
  }
  set_update_step_ms(static_cast<uint64_t>(std::trunc(dt * 1000.0)));
  debugKeysEnabled = config_debug_keys;

  QuibAppBase::StartUp();
  // Particles follow the run's seed, which a demo carries.
  seed_particle_random(randomSeed);
  impl_->screen_system = screen_system();
  TandelVisualHoldersManager::set_instance(
      config_use_visual_property_holders ? &impl_->visual_holders : nullptr);

  impl_->registry.add_property_manager(properties::common_property_manager_id,
                                       impl_->common_property_file);
  impl_->registry.add_property_manager(properties::lang_property_manager_id,
                                       impl_->language_property_file);
}

void App::LoopUntilShutdown() { QuibAppBase::LoopUntilShutdown(); }

bool App::RunUpdates() {
  QuibAppBase::RunUpdates();
  impl_->tick();
  impl_->poll_hover();
  impl_->handle_inactivity();
  return true;
}

uint64_t App::update_step_ms() const { return impl_->tick_step; }
void App::set_update_step_ms(uint64_t ms) {
  impl_->tick_step = ms + 1;
  // The tick catches up at most five steps of time: a still screen's wait
  // stays under that (with room for a late wake), so no screen time is lost.
  const uint64_t most = impl_->tick_step * 5;
  stillWaitLimitMs = static_cast<uint32_t>(std::min<uint64_t>(90, most > 10 ? most - 5 : 0));
}
void App::set_config_name(const std::string& name) { impl_->config_name = name; }
void App::set_common_properties_file(const std::string& path) {
  impl_->common_property_file = path;
}
void App::set_language_properties_file(const std::string& path) {
  impl_->language_property_file = path;
}
float App::ticks_per_second() const { return impl_->tick_rate.rate(); }
float App::lowest_tick_rate() const {
  const float longest = impl_->tick_rate.longest_interval();
  return longest > 0.0f ? 1.0f / longest : 0.0f;
}
PropertyRegistry& App::property_registry() { return impl_->registry; }

void App::set_program_folder(const std::string& folder) {
  impl_->program_folder = folder;
  if (!folder.empty() && folder.back() != '/' && folder.back() != '\\')
    impl_->program_folder += '/';
  impl_->program_folder_known = true;
}

namespace {
std::string program_file_name() {
  PathBuffer module;
  if (module_path(module) <= 0) return std::string();
  const SplitPath parts = split_path(module.c_str());
  return std::string(parts.name.begin, parts.name.end);
}
}  // namespace

std::string App::app_config_path() const {
  if (!impl_->program_folder_known) {
    init_paths();
    impl_->program_folder = program_folder();
    impl_->program_folder_known = true;
  }
  if (impl_->program_folder.empty()) return "_orvan.cfg.xml";
  return impl_->program_folder + "config/" + impl_->config_name + ".cfg.xml";
}

std::string App::fallback_user_config_path() const {
  app_config_path();
  if (impl_->program_folder.empty()) return "_orvan.cfg.xml";
  return impl_->program_folder + "config/" + impl_->config_name + "_user.cfg.xml";
}

std::string App::user_config_path() const {
  std::string name = impl_->config_name;
  if (name.empty()) name = program_file_name();
  if (name.empty()) name = "config";
  return user_file_path("config/" + name + "_user.cfg.xml");
}

platform::LResult App::window_proc(platform::WindowHandle window, uint32_t m,
                                   platform::WParam wparam, platform::LParam lparam) {
  platform::WindowService& windows = platform::Windows();
  if (!impl_->saved_window_proc) return windows.DefaultWindowProc(window, m, wparam, lparam);
  if (m == close_message && wparam == 0 && !can_close()) return 0;
  const platform::LResult result = impl_->saved_window_proc(window, m, wparam, lparam);
  // While a demo plays, the screens take its input alone (OnDemoInput).
  if (playing && is_queued_input(m) && m < message::application) return result;
  take_input_(m, wparam, lparam);
  return result;
}

void App::OnScreenCurrent() {
  if (impl_->screen_system != nullptr && !recording && !playing) impl_->screen_system->frame_presented();
}

void App::OnDemoInput(uint32_t m, platform::WParam wparam, platform::LParam lparam) {
  take_input_(m, wparam, lparam);
}

bool App::MouseButtonActs(int click_code, bool down) {
  return impl_->screen_system == nullptr ||
         impl_->screen_system->widget_button_acts(click_code, down);
}

bool App::KeyboardInputActs(std::uint32_t m, std::uint32_t wparam, std::int32_t lparam) {
  return impl_->screen_system == nullptr || impl_->screen_system->widget_input_acts(m, wparam, lparam);
}

bool App::KeyboardInputWaits(std::uint32_t m, std::uint32_t wparam, std::int32_t) {
  // The editor's fields take text the screens never see.
  return impl_->screen_system != nullptr && m == message::character &&
         !TandelVisualHoldersManager::is_editing() && impl_->screen_system->widget_text_waits(wparam);
}

void App::take_input_(uint32_t m, platform::WParam wparam, platform::LParam lparam) {
  platform::WindowService& windows = platform::Windows();
  const int hover_time = config_mouse_hover_time;
  switch (m) {
    case message::mouse_move:
      impl_->last_move_ms = impl_->now_ms();
      impl_->last_move_lparam = static_cast<int32_t>(lparam);
      impl_->cursor_known = true;
      impl_->request_hover_tracking(hover_time);
      break;
    case message::mouse_hover:
      if (impl_->screen_system != nullptr && !TandelVisualHoldersManager::is_editing())
        impl_->screen_system->on_window_message(m, static_cast<uint32_t>(wparam),
                                                static_cast<int32_t>(lparam));
      break;
    case message::mouse_leave:
      impl_->request_hover_tracking(hover_time);
      break;
    case message::key_down:
      if (wparam == platform::vk::F9) {
        PropertyWindowBridge::instance().toggle_window();
      } else if (wparam == 'H' && windows.IsKeyDown(platform::vk::Control)) {
        if (TandelVisualHoldersManager* editor = TandelVisualHoldersManager::instance())
          editor->toggle();
      }
      break;
    default:
      break;
  }
  // The editor takes all input while it is open; the game gets none of it.
  if (impl_->screen_system != nullptr && !TandelVisualHoldersManager::is_editing() &&
      is_queued_input(m))
    impl_->input_queue.push_back({m, static_cast<uint32_t>(wparam), static_cast<int32_t>(lparam)});
}

}  // namespace orvan::tandel
