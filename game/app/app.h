#pragma once
// The game's application object: the layer's application with the game's
// screen system and custom cursor, the music play list, the pause flag and
// the listeners run when the program starts shutting down. It fixes the
// program's identity (names, version, registry key, per-user folders).

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "game/app/custom_cursor.h"
#include "tandel/app.h"

namespace orvan::tandel {
class MusicPlaylist;
class ResourceManager;
}  // namespace orvan::tandel

namespace orvan::velmora {

class FarmScreenSystem;

inline constexpr const char* company_name = "Orvanworks";
inline constexpr const char* product_name = "VelmoraGrand";
inline constexpr const char* product_version = "1.72";

class App : public tandel::App {
 public:
  App();
  ~App() override;

  // --- the framework's and the layer's virtual operations --------------------
  void OnShutdownStarting() override;
  void OnLostFocus() override;
  // A frame is presented when the custom cursor moved or changed picture,
  // even with no widget to draw.
  bool DrawFrame() override;
  // The custom cursor drawn on the screen image, presented, and taken away
  // again: the screen image keeps only what the widgets drew.
  void Redraw(const Quib::Rect* rect) override;
  // Still while the custom cursor shows what was presented.
  bool ScreenIsStill(uint32_t now) override;
  bool RunUpdates() override;
  using tandel::App::RunOneStep;
  // The framework's step, then the step hook; a damaged data file told
  // during the step is thrown as a Quib::DataFileError after it.
  bool RunOneStep(bool* updated) override;
  bool is_finished() override;
  tandel::ScreenSystem* screen_system() override;
  // The layer's start-up, then the game step brought inside its sane range.
  void StartUp() override;
  bool StartUpPathHook(const std::string& path) override;
  // A second copy's hand-over to the running one, in the log.
  void OnHandedOver(const std::string& text) override;
  // Told to the player over the top screen once the game's session is up.
  void OnDisplayFallback(DisplayFallback fallback, const std::string& reason) override;
  // Logged and told as damaged data: the run ends with one message.
  void DataFileFault(const std::string& path, const std::string& text) override;

  // --- the game's operations ----------------------------------------------------
  FarmScreenSystem& farm_screen_system();
  CustomCursor& cursor_manager();
  tandel::MusicPlaylist& play_list();
  tandel::ResourceManager* resource_manager() const;
  void set_paused(bool paused) { paused_ = paused; }
  bool is_paused() const { return paused_; }
  // Ids count up from 0 and are never reused.
  int32_t add_shutdown_listener(std::function<void()> listener);
  void remove_shutdown_listener(int32_t id);
  void apply_custom_cursor_option();
  // Whether the game draws in 3-D when the player's options `want` it:
  // where the machine's 3-D failed its test, 2-D, and the player is told.
  bool three_d_for(bool want);

  // The run stays in the current folder instead of changing to the
  // program's (the data folder was chosen before the application was made).
  void keep_current_folder(bool keep) { keep_current_folder_ = keep; }
  // Runs after every step of the framework's loop: a run on a virtual clock
  // moves the clock here, as time passes between steps of a real run.
  // A real run needs none; the tests' game driver installs it.
  void set_loop_step_hook(std::function<void()> hook) { loop_step_hook_ = std::move(hook); }

 private:
  std::unique_ptr<CustomCursor> cursor_;
  std::unique_ptr<FarmScreenSystem> screen_system_;
  std::unique_ptr<tandel::MusicPlaylist> play_list_;
  bool paused_ = false;
  int32_t next_listener_id_ = 0;
  std::map<int32_t, std::function<void()>> shutdown_listeners_;
  bool keep_current_folder_ = false;
  // The cursor as the last present showed it.
  CustomCursor::Look presented_cursor_;
  std::function<void()> loop_step_hook_;
  // Display fallbacks not yet handed to the session: kind and reason.
  std::vector<std::pair<std::string, std::string>> display_fallbacks_;
};

}  // namespace orvan::velmora
