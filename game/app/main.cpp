// The game's program: `velmora [--data <folder>] [framework options]`.
// The data folder (default: the program's own folder) becomes the current
// folder before anything is read. A real window opens when a display can
// be opened; with VELMORA_HEADLESS set the program runs headless (without
// either it says so and starts nothing). SIGTERM and SIGINT end the run as a window close does.
// SIGUSR1 prints the loop's counts so far to the standard error, for a
// measurement from outside: "velmora: <seconds> s, <updates> updates, <frames> frames".

#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "framework/app/quib_app_base.h"
#include "game/app/app.h"
#include "game/app/game_main.h"
#include "game/screens/main_menu_screen.h"
#include "platform/ddraw.h"
#include "platform/headless/headless_audio_output.h"
#include "platform/headless/headless_window_backend.h"
#include "platform/sdl/sdl_audio_output.h"
#include "platform/sdl/sdl_message_box.h"
#include "platform/sdl/sdl_window_backend.h"
#include "platform/clock.h"
#include "platform/user_folders.h"
#include "platform/window_service.h"

namespace {

std::atomic<Quib::QuibAppBase*> running_app{nullptr};
std::atomic<bool> counts_asked{false};

extern "C" void on_stop_signal(int) {
  if (Quib::QuibAppBase* app = running_app.load()) app->shutdownRequestedElsewhere = true;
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

}  // namespace

int main(int argc, char** argv) {
  std::string data_folder = platform::ProgramFolder();
  std::string passed;  // what the framework reads as its command line
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--data" && i + 1 < argc) {
      data_folder = argv[++i];
    } else {
      passed += " " + arg;
    }
  }
  if (::chdir(data_folder.c_str()) != 0) {
    std::fprintf(stderr, "velmora: the data folder \"%s\" cannot be entered\n",
                 data_folder.c_str());
    return 1;
  }

  const char* headless_env = std::getenv("VELMORA_HEADLESS");
  const bool want_headless = headless_env != nullptr && *headless_env != '\0';
  platform::sdl::SdlWindowBackend sdl;
  platform::headless::HeadlessWindowBackend headless;
  if (!want_headless && sdl.Available()) {
    platform::Windows().InstallBackend(&sdl);
    platform::sdl::InstallSdlMessageBox();
    platform::InstallSdlAudio();
  } else {
    if (!want_headless) {
      std::printf(
          "velmora: no display can be opened (is DISPLAY set?); nothing is started. "
          "VELMORA_HEADLESS=1 runs the game without one.\n");
      return 0;
    }
    std::printf("velmora: running headless\n");
    platform::Windows().InstallBackend(&headless);
    platform::InstallHeadlessAudio();
  }
  platform::DisplayMachine machine;
  const platform::WindowRect desktop = platform::Windows().DesktopRect();
  machine.desktopWidth = desktop.width;
  machine.desktopHeight = desktop.height;
  platform::DisplaySystem::Get().Reset(machine);

  std::signal(SIGTERM, on_stop_signal);
  std::signal(SIGINT, on_stop_signal);
  std::signal(SIGUSR1, on_counts_signal);
  orvan::velmora::entry_parts().make_first_screen = orvan::velmora::make_front_end_screen;
  orvan::velmora::RunOptions options;
  options.keep_current_folder = true;
  options.program_folder = platform::ProgramFolder();
  options.before_start_up = [&passed](orvan::velmora::App& app) {
    app.commandLine = "velmora" + passed;
    running_app = &app;
    app.set_loop_step_hook([&app] { print_counts_when_asked(app); });
  };
  int result = 0;
  {
    orvan::velmora::GameRun run(options);
    if (run.begin()) (void)run.run();
    run.end();
    running_app = nullptr;
  }
  platform::Windows().Reset();
  platform::Windows().InstallBackend(nullptr);
  return result;
}
