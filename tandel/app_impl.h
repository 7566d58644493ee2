#pragma once
// The private part of the application, open to its tests.

#include <cstdint>
#include <string>
#include <vector>

#include "libs/core/interval_timer.h"
#include "libs/log/rate_statistics.h"
#include "platform/window_service.h"
#include "tandel/editor/visual_holders_manager.h"
#include "tandel/property_registry.h"

namespace orvan::tandel {

class App;
class ResourceManager;
class ScreenSystem;

struct QueuedMessage {
  uint32_t message;
  uint32_t wparam;
  int32_t lparam;
};

class App_Impl_ {
 public:
  explicit App_Impl_(App& owner);
  ~App_Impl_();

  // The fixed-step loop: takes time in when it is worth a step (at most five
  // steps' worth), then runs every whole step, each with the queued input
  // first and the screen system's tick after it.
  void tick();
  // Hands the queue to the screen system in arrival order and clears it.
  void deliver_queued_input();
  // The sleep after five seconds without focus.
  void handle_inactivity();
  // Sends the hover message once the cursor rested for the hover time.
  void poll_hover();
  void request_hover_tracking(int hover_ms);
  // The layer's time in ms: the clock's, or while a demo records or plays,
  // the framework's updates so far, so that steps and hovers fall on the
  // same updates when the demo plays.
  uint64_t now_ms() const;

  App* owner;
  ScreenSystem* screen_system = nullptr;
  // The layer's resource manager, also the framework's (owned by the
  // framework's application).
  ResourceManager* resource_manager = nullptr;
  PropertyRegistry registry;
  TandelVisualHoldersManager visual_holders;
  IntervalTimer inactivity_timer;
  IntervalTimer tick_clock;
  uint64_t tick_step = 10;
  uint64_t accumulator = 0;
  uint64_t last_reading = 0;
  RateStatistics tick_rate;
  platform::WindowProc saved_window_proc;
  platform::WindowHandle hooked_window = 0;
  std::string config_name = "config";
  std::string common_property_file = "xml/properties.xml";
  std::string language_property_file;
  std::string program_folder;  // with a trailing separator; empty: unknown
  bool program_folder_known = false;
  // The player's settings were read while the player's writes were held:
  // a damaged file was left where it was, to be kept aside once released.
  bool user_config_read_held = false;
  std::vector<QueuedMessage> input_queue;

  // Hover tracking: armed by a request, fired once after the cursor rests.
  bool hover_armed = false;
  int hover_ms = 400;
  uint64_t last_move_ms = 0;
  int32_t last_move_lparam = 0;
  bool cursor_known = false;  // no hover before the first move in the window
};

}  // namespace orvan::tandel
