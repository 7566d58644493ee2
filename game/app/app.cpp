#include "game/app/app.h"

#include <cmath>

#include "framework/app/app_pak_interface.h"
#include "framework/app/d3d_tester.h"
#include "framework/ddimage/dd_image.h"
#include "framework/ddimage/dd_interface.h"
#include "framework/graphics/graphics.h"
#include "framework/resources/data_file_error.h"
#include "framework/util/damaged_data_file.h"
#include "framework/widgets/widget_manager.h"
#include "game/app/config_values.h"
#include "game/app/custom_cursor.h"
#include "game/app/data_paths.h"
#include "game/app/farm_screen_system.h"
#include "game/app/screen_patch.h"
#include "game/app/start_files.h"
#include "game/app/world_services.h"
#include "game/world/game_session.h"
#include "libs/config/config_file.h"
#include "libs/config/path_manager.h"
#include "libs/core/log_channel.h"
#include "libs/core/text_conversion.h"
#include "libs/log/main_log.h"
#include "tandel/app_impl.h"
#include "tandel/skin/music_playlist.h"

namespace orvan::velmora {

App::App()
    : cursor_(make_game_cursor()),
      screen_system_(std::make_unique<FarmScreenSystem>(widgetManager, impl().resource_manager,
                                                        *cursor_, this)),
      play_list_(std::make_unique<tandel::MusicPlaylist>()) {
  // Without the archive every file comes from the disk.
  (void)Quib::AppPakInterface().MountPak("xml.pak");
  companyName = company_name;
  productName = product_name;
  productVersion = product_version;
  string_to_wide(productName, title);
  registryKey = std::string(company_name) + "\\" + product_name;
  refreshSyncedUpdates = true;
  runHardwareTest = true;
  set_publisher_subfolder(publisher_folder());
  tandel::set_product_subfolder(std::string(company_name) + "/" + product_name + "/" +
                                publisher_subfolder());
  tandel::init_paths();
  install_world_services();
}

App::~App() {
  shutdown_listeners_.clear();
  play_list_.reset();
  screen_system_.reset();
  cursor_.reset();
}

void App::OnShutdownStarting() {
  // A copy: a listener may remove itself or others while the list runs.
  const auto listeners = shutdown_listeners_;
  for (const auto& [id, listener] : listeners)
    if (listener) listener();
}

void App::OnLostFocus() { set_paused(true); }

bool App::DrawFrame() {
  if (cursor_ != nullptr && !(cursor_->look() == presented_cursor_)) forceRedraw = true;
  return tandel::App::DrawFrame();
}

void App::Redraw(const Quib::Rect* rect) {
  Quib::DDImage* screen = ddInterface != nullptr ? ddInterface->GetScreenImage() : nullptr;
  const CustomCursor::Look look =
      cursor_ != nullptr && screen != nullptr ? cursor_->look() : CustomCursor::Look();
  ScreenPatch under_cursor;
  bool patched = false;
  // A pointer beyond the picture (a letterbox band, outside the window)
  // leaves nothing of the cursor on the screen image, and nothing to take
  // away after the present.
  const bool drawn = look.picture != nullptr &&
                     !look.area.Intersect(Quib::Rect(0, 0, screen->width, screen->height)).IsEmpty();
  if (drawn) {
    patched = under_cursor.save(*screen, look.area);
    Quib::Graphics g(screen);
    cursor_->draw(g);
  }
  // A part shown alone takes in the picture's old and new places.
  Quib::Rect shown;
  if (rect != nullptr) {
    shown = rect->Union(look.area)
                .Union(presented_cursor_.area)
                .Intersect(Quib::Rect(0, 0, width, height));
    rect = &shown;
  }
  tandel::App::Redraw(rect);
  presented_cursor_ = look;
  if (!drawn) return;
  // A display made again during the present holds a fresh screen image.
  Quib::DDImage* after = ddInterface != nullptr ? ddInterface->GetScreenImage() : nullptr;
  if (after != screen) return;
  if (patched && under_cursor.restore(*screen)) return;
  // The area under the picture could not be kept: the next frame draws
  // everything again so that no trace of it is left behind.
  if (widgetManager != nullptr) widgetManager->MarkAllDirty();
}

bool App::ScreenIsStill(uint32_t now) {
  return (cursor_ == nullptr || cursor_->look() == presented_cursor_) &&
         tandel::App::ScreenIsStill(now);
}

bool App::RunUpdates() {
  play_list_->update();
  return tandel::App::RunUpdates();
}

bool App::RunOneStep(bool* updated) {
  const bool result = tandel::App::RunOneStep(updated);
  if (loop_step_hook_) loop_step_hook_();
  if (!display_fallbacks_.empty()) {
    if (GameSession* session = GameSession::instance()) {
      for (auto& [kind, reason] : display_fallbacks_) session->add_notice({kind, {}, reason, 0});
      display_fallbacks_.clear();
    }
  }
  // Between two steps the game is whole: a damaged data file met during the
  // step ends the run here, where the game can still be saved as it is.
  const Quib::DamagedData damaged = Quib::TakeDamagedData();
  if (!damaged.path.empty())
    throw Quib::DataFileError("data file \"" + damaged.path + "\" is damaged", damaged.path,
                              damaged.world_data);
  return result;
}

void App::OnDisplayFallback(DisplayFallback fallback, const std::string& reason) {
  const char* kind = fallback == DisplayFallback::ToWindow       ? "display_window"
                     : fallback == DisplayFallback::ToFullScreen ? "display_full_screen"
                                                                 : "display_2d";
  default_information_channel.open_entry()
      << "display: " << kind << " instead of the player's choice: " << reason << std::endl;
  // A demo's screens are the recording's: a message it does not hold
  // would take its input.
  if (!playing && !recording) display_fallbacks_.emplace_back(kind, reason);
}

bool App::three_d_for(bool want) {
  if (want && !HasWorking3D() && d3dTester != nullptr)
    TellDisplayFallback(DisplayFallback::To2D, d3dTester->failureReason);
  return want && HasWorking3D();
}

bool App::is_finished() {
  return screen_system_->is_empty() && screen_system_->no_queued_commands();
}

tandel::ScreenSystem* App::screen_system() { return screen_system_.get(); }

void App::StartUp() {
  tandel::App::StartUp();
  // A player's option that does not read is in the file with its default
  // from the start, not only after a clean exit.
  check_user_options();
  // Unless the player's writes are held: then the start writes it once
  // accepted (GameRun).
  (void)save_user_config();
  const float dt = tandel::config_dt;
  const float step = clamped_game_step(dt);
  if (step != dt) {
    default_warning_channel.open_entry()
        << "configuration value \"app/@dt\" = " << dt << " is outside [" << min_game_step << ", "
        << max_game_step << "]; " << step << " is used instead" << std::endl;
    set_update_step_ms(static_cast<uint64_t>(std::trunc(static_cast<double>(step) * 1000.0)));
  }
}

void App::OnHandedOver(const std::string&) {
  // Said once on stderr already; the log's file is the running copy's.
  give_up_main_log();
}

void App::DataFileFault(const std::string& path, const std::string& text) {
  default_error_channel.open_entry() << text << std::endl;
  Quib::TellDamagedDataFile(path, "font");
}

bool App::StartUpPathHook(const std::string& path) {
  return keep_current_folder_ || tandel::App::StartUpPathHook(path);
}

FarmScreenSystem& App::farm_screen_system() { return *screen_system_; }
CustomCursor& App::cursor_manager() { return *cursor_; }

tandel::MusicPlaylist& App::play_list() { return *play_list_; }
tandel::ResourceManager* App::resource_manager() const { return impl().resource_manager; }

int32_t App::add_shutdown_listener(std::function<void()> listener) {
  const int32_t id = next_listener_id_++;
  shutdown_listeners_[id] = std::move(listener);
  return id;
}

void App::remove_shutdown_listener(int32_t id) { shutdown_listeners_.erase(id); }

void App::apply_custom_cursor_option() { cursor_->set_custom_cursor(option_custom_cursor()); }

}  // namespace orvan::velmora
