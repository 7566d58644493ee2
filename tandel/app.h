#pragma once
// The maker's application over the framework's: the two configuration
// files, a fixed game tick of whole milliseconds run after every framework
// update, a window procedure that queues input for the next tick and
// switches the property window (F9) and the holders editor (Ctrl+H), the
// property-manager registry and a sleep after a long loss of focus.

#include <cstdint>
#include <memory>
#include <string>

#include "framework/app/quib_app_base.h"

namespace orvan::tandel {

class App_Impl_;
class PropertyRegistry;
class ResourceManager;
class ScreenSystem;

class App : public Quib::QuibAppBase {
 public:
  App();

  // --- virtual operations, in the framework's order ------------------------
  void CreateMainWindow() override;
  ~App() override;
  void StartUp() override;
  void LoopUntilShutdown() override;
  // The framework's updates, then the game tick, then the inactivity sleep.
  bool RunUpdates() override;
  // The window shows the screens as they stand: their top counts as seen
  // from then on (a demo's ticks stand in for frames, see tick).
  void OnScreenCurrent() override;
  // Asked after every tick call; true ends the program.
  virtual bool is_finished() = 0;
  virtual ScreenSystem* screen_system() = 0;
  // Asked on a close request of the window.
  virtual bool can_close() { return true; }
  // A demo's input reaches the screens as the window's own input does.
  void OnDemoInput(uint32_t message, platform::WParam wparam, platform::LParam lparam) override;
  // The framework's own widgets (a list, an edit field, a slider) take a
  // press by the screens' rule: none begun before the top screen changed.
  bool MouseButtonActs(int click_code, bool down) override;
  // And a key's press, its repeats and the text it types, and the wheel.
  bool KeyboardInputActs(std::uint32_t message, std::uint32_t wparam, std::int32_t lparam) override;
  // Text typed for a screen that is not shown yet waits for it.
  bool KeyboardInputWaits(std::uint32_t message, std::uint32_t wparam, std::int32_t lparam) override;

  // --- non-virtual operations ----------------------------------------------
  uint64_t update_step_ms() const;
  // Stores ms + 1.
  void set_update_step_ms(uint64_t ms);
  void set_config_name(const std::string& name);  // the program keeps "config"
  void set_common_properties_file(const std::string& path);
  void set_language_properties_file(const std::string& path);
  float ticks_per_second() const;
  float lowest_tick_rate() const;
  platform::LResult window_proc(platform::WindowHandle window, uint32_t message,
                                platform::WParam wparam, platform::LParam lparam);
  PropertyRegistry& property_registry();
  // The layer's resource manager, which stands in for the framework's.
  ResourceManager* resource_manager() const;

  // The configuration files: the application's beside the program, the
  // player's in the user folder and its fallback beside the program.
  std::string app_config_path() const;
  std::string user_config_path() const;
  std::string fallback_user_config_path() const;
  // Writes the player's settings as they are now; false when the file could
  // not be written (it keeps its earlier bytes; the failure is kept by the
  // settings for the notices).
  // Nothing is written while the player's writes are held
  // (platform/start_gate.h): false then.
  bool save_user_config() const;
  // The player's settings as the start leaves them: leftovers of an earlier
  // run's interrupted writes swept, the file written. Done by the start
  // unless the player's writes are held; then once they are released.
  void write_user_config_at_start();
  // Read while the player's writes were held, the settings are read again,
  // a damaged file kept aside this time.
  void reread_user_config_read_held();
  // The folder the program's files are looked for in (tests point it
  // elsewhere); by default the program's own folder.
  void set_program_folder(const std::string& folder);

  App_Impl_& impl() const { return *impl_; }

 private:
  // Input of the window (or of a demo): hover tracking, the editor's keys
  // and the queue the screens read at their next tick.
  void take_input_(uint32_t message, platform::WParam wparam, platform::LParam lparam);

  std::unique_ptr<App_Impl_> impl_;
};

}  // namespace orvan::tandel
