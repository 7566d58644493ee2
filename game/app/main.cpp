// The game's program: `velmora [--data <folder>] [--frame-at <tick> <png>]...
// [framework options]`. The data folder (default: the program's own folder)
// becomes the current folder before anything is read. Each --frame-at writes
// the picture presented when the game's tick count reaches <tick> (see
// TickFrames), to compare a replayed demo with frames kept elsewhere; one
// not written makes the exit status 1. A real window opens when a display can
// be opened; with VELMORA_HEADLESS set the program runs headless (without
// either it says so on the standard error and ends with status 1). SIGTERM
// and SIGINT end the run as a window close does, at any moment of it: one
// during the start ends the start at its next step, with status 0 and,
// before the start was accepted, nothing of the player's written.
// SIGUSR1 prints the loop's counts so far to the standard error, for a
// measurement from outside: "velmora: <seconds> s, <updates> updates, <frames> frames".

#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "framework/app/quib_app_base.h"
#include "framework/util/parse_int_in_range.h"
#include "game/app/app.h"
#include "game/app/farm_screen_system.h"
#include "game/app/game_main.h"
#include "game/app/tick_frames.h"
#include "game/screens/main_menu_screen.h"
#include "platform/ddraw.h"
#include "platform/headless/headless_audio_output.h"
#include "platform/headless/headless_window_backend.h"
#include "platform/sdl/sdl_audio_output.h"
#include "platform/sdl/sdl_display_window.h"
#include "platform/sdl/sdl_message_box.h"
#include "platform/sdl/sdl_window_backend.h"
#include "platform/clock.h"
#include "platform/start_gate.h"
#include "platform/user_folders.h"
#include "platform/window_service.h"

namespace {

std::atomic<bool> counts_asked{false};
pthread_t main_thread;

extern "C" void on_stop_signal(int signal) {
  // Only a flag that lives as long as the process: the start's long steps
  // look at it between their units of work, and the loop at every step
  // (the application may be closing and freed by the time this runs).
  platform::RequestStop();
  // The loop waits on the main thread; a signal that another thread took
  // is passed on, so that the wait ends now rather than when it times out.
  if (!pthread_equal(pthread_self(), main_thread)) (void)pthread_kill(main_thread, signal);
}

extern "C" void on_counts_signal(int) { counts_asked = true; }

// Printed by the loop, not the handler: the counts belong to the main thread.
void print_counts_when_asked(const Quib::QuibAppBase& app) {
  if (!counts_asked.exchange(false)) return;
  std::fprintf(stderr, "velmora: %.3f s, %d updates, %d frames\n",
               static_cast<double>(platform::TickCountMs()) / 1000.0, app.updateCount,
               app.drawCount.load());
  std::fflush(stderr);
}

// The picture the main window presented last, as the player sees it (a
// real window only).
bool read_presented(const orvan::velmora::App& app, platform::sdl::SdlWindowBackend* sdl,
                    std::vector<uint32_t>& pixels, int& width, int& height) {
  if (sdl == nullptr) return false;
  platform::sdl::SdlDisplayWindow* window = sdl->Display(app.mainWindow);
  // Full screen on a desktop of another shape the picture is the whole
  // screen, the game's picture scaled into part of it.
  return window != nullptr && window->ReadBack(pixels, &width, &height);
}

}  // namespace

int main(int argc, char** argv) {
  // Heeded from the first moment: a stop during the start ends it cleanly.
  main_thread = pthread_self();
  std::signal(SIGTERM, on_stop_signal);
  std::signal(SIGINT, on_stop_signal);
  std::string data_folder = platform::ProgramFolder();
  std::string passed;  // what the framework reads as its command line
  orvan::velmora::TickFrames frames;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--data" && i + 1 < argc) {
      data_folder = argv[++i];
    } else if (arg == "--frame-at" && i + 2 < argc) {
      long long tick = 0;
      if (!Quib::ParseIntInRange(argv[i + 1], 0, std::numeric_limits<long long>::max(), &tick)) {
        std::fprintf(stderr, "velmora: --frame-at wants a tick from 0 to %lld, not \"%s\"\n",
                     std::numeric_limits<long long>::max(), argv[i + 1]);
        return 1;
      }
      // Relative to where the program was started, not to its data folder.
      frames.add(static_cast<uint64_t>(tick), std::filesystem::absolute(argv[i + 2]).string());
      i += 2;
    } else {
      passed += " " + arg;
    }
  }
  // Refused by the start, which says so in the log and a box as well.
  std::string data_folder_fault;
  if (::chdir(data_folder.c_str()) != 0)
    data_folder_fault = "The game cannot start: its data folder \"" + data_folder +
                        "\" cannot be entered: " + std::strerror(errno) + ".";

  const char* headless_env = std::getenv("VELMORA_HEADLESS");
  const bool want_headless = headless_env != nullptr && *headless_env != '\0';
  // Made only when a window is wanted: SDL's look for a display says
  // what it finds, which a headless run has not asked about.
  std::optional<platform::sdl::SdlWindowBackend> sdl_backend;
  if (!want_headless) sdl_backend.emplace();
  platform::sdl::SdlWindowBackend* sdl = sdl_backend ? &*sdl_backend : nullptr;
  platform::headless::HeadlessWindowBackend headless;
  if (sdl != nullptr && sdl->Available()) {
    platform::Windows().InstallBackend(sdl);
    platform::sdl::InstallSdlMessageBox();
    platform::InstallSdlAudio();
  } else {
    if (!want_headless) {
      std::fprintf(stderr,
                   "velmora: no display can be opened (is DISPLAY set?); nothing is started. "
                   "VELMORA_HEADLESS=1 runs the game without one.\n");
      return 1;
    }
    std::printf("velmora: running headless\n");
    platform::Windows().InstallBackend(&headless);
    platform::InstallHeadlessAudio();
  }
  platform::DisplayMachine machine;
  // The window scales a full-screen picture to the screen with its aspect kept.
  machine.modesKeepAspect = sdl != nullptr && sdl->Available();
  const platform::WindowRect desktop = platform::Windows().DesktopRect();
  machine.desktopWidth = desktop.width;
  machine.desktopHeight = desktop.height;
  platform::DisplaySystem::Get().Reset(machine);

  std::signal(SIGUSR1, on_counts_signal);
  orvan::velmora::entry_parts().make_first_screen = orvan::velmora::make_front_end_screen;
  orvan::velmora::RunOptions options;
  options.keep_current_folder = true;
  options.check_data_folder = true;
  options.data_folder_fault = data_folder_fault;
  options.program_folder = platform::ProgramFolder();
  options.before_start_up = [&passed, &frames, sdl](orvan::velmora::App& app) {
    app.commandLine = "velmora" + passed;
    if (platform::StopRequested()) app.shutdownRequestedElsewhere = true;
    app.set_loop_step_hook([&app, &frames, sdl] {
      // A stop asked by a signal ends the loop as a window close does.
      if (platform::StopRequested() && !app.shutDown) app.shutdownRequestedElsewhere = true;
      print_counts_when_asked(app);
      if (!frames.empty())
        frames.take(app.farm_screen_system().ticks(),
                    [&](std::vector<uint32_t>& pixels, int& width, int& height) {
                      return read_presented(app, sdl, pixels, width, height);
                    });
    });
  };
  int result = 0;
  {
    orvan::velmora::GameRun run(options);
    if (run.begin()) (void)run.run();
    run.end();
    // A start that could not work, or a run a failure ended, was reported.
    if (run.failed()) result = 1;
  }
  for (const std::string& failure : frames.failures()) {
    std::fprintf(stderr, "velmora: frame %s\n", failure.c_str());
    result = 1;
  }
  platform::Windows().Reset();
  platform::Windows().InstallBackend(nullptr);
  return result;
}
