#pragma once
// The scenario runner of the game's tests: boots the real application (the
// entry routine's start-up) on a temporary data folder and a temporary
// per-user folder, with the headless window back end and a virtual clock,
// then runs the real main loop tick by tick.
//
//   entry_parts().make_first_screen = ...;  // the screen under test (else a
//                                           // stand-in message screen)
//   GameDriver game;                        // minimal data, default options
//   game.key_at(3, platform::vk::Return);   // Enter, delivered at tick 3
//   game.run_to_tick(5);                    // false once the program ended
//   EXPECT_EQ(game.stack()[0].path, "root/main_menu");
//   game.finish();                          // the release sequence, now
//
// Ticks are the game's fixed steps (33 ms with the default configuration),
// counted from 0 at start-up; input scheduled "at" tick N reaches the
// screens at the start of tick N, before the tick's queued screen commands
// and updates. Drawing happens in the loop as in a real run; `frame` reads
// the last presented 800x600 picture. Message boxes (error reports) are
// answered with OK and kept. The headless desktop is 800x600 unless the
// options say otherwise; there the game fills it as in full screen,
// whatever its own options say. On a larger desktop a game whose options
// ask for a window keeps one: the pointer's places stay in the game's
// picture, taken where the window shows it, and the window gets the focus
// a window system hands it (see `desktop_click_at`). Screens a test makes
// itself must die before the driver (or be owned by a screen the game
// holds). One driver at a time: it changes the current folder and
// process-wide settings for its lifetime and restores them.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <typeinfo>
#include <utility>
#include <vector>

#include "platform/message_box.h"

namespace platform {
class WindowBackend;
}
namespace platform::headless {
class HeadlessWindowBackend;
}

namespace orvan::velmora {
class App;
class GameRun;
}  // namespace orvan::velmora

namespace orvan::velmora::testing {

// A file of the temporary data folder: its path there and its bytes.
struct DataFile {
  std::string path;
  std::string content;
};

// What a start needs: language "en", an empty skin and a text document
// with the title "Velmora Test" and the button texts.
std::vector<DataFile> minimal_data();

struct DriverOptions {
  std::vector<DataFile> data = minimal_data();
  // Files of the per-user product folder (".../Orvanworks/VelmoraGrand/").
  std::vector<DataFile> user_files;
  // Last-write times of some of `user_files`, by their path (the others
  // carry the time they were written).
  std::map<std::string, std::filesystem::file_time_type> user_file_times;
  // Runs once the user files are written, before anything starts, with the
  // folder the XDG folders are in (the user folder is "Orvanworks/
  // VelmoraGrand/" there): lays what files cannot say (links, folders).
  std::function<void(const std::string& home)> before_start;
  // Runs after start-up, before the first screen is queued.
  std::function<void(App&)> after_start_up;
  // False: nothing is queued (a test pushes its own screens).
  bool queue_first_screen = true;
  // The framework's options after the program's name, as on its command
  // line ("-record -demofile=first_day.dmo"); a demo file is in the
  // per-user folder.
  std::string command_line;
  // The loading screens' work (the start-up loading, the creature kinds)
  // runs beside the loop on real time; under the driver's virtual clock a
  // loading screen waits for it before its tick reads it, so a run takes the
  // same ticks on any machine. The driver also waits for the work of a shown
  // loading screen after every loop turn, so the rest of the next turn never
  // runs beside it either; off, only the screens wait.
  bool wait_for_loading = true;
  // Virtual milliseconds per loop turn. Larger values stand for a machine
  // that draws slowly: several updates then fall due between two frames.
  uint64_t loop_turn_ms = 1;
  // The desktop's size: the game's own (800 x 600) leaves no room for a
  // window, so the game runs full screen; a larger one lets it keep a window.
  int desktop_width = 800;
  int desktop_height = 600;
  // Set: the windows go to this back end (a real window) instead of the
  // headless one, whose input and frames then stay unused.
  platform::WindowBackend* window_backend = nullptr;
  // Every this many ticks (0: never), the frame drawn from the marked areas
  // is compared with a draw from scratch of the same moment; a difference
  // is told to `redraw_difference` (see RedrawCheck and redraw_checked).
  // Between two such ticks, a tick where a shown control appeared, went,
  // moved or changed its size is checked too: a remnant is most often left
  // where a control was.
  uint64_t check_redraws_every = 0;
  std::function<void(const std::string&)> redraw_difference;
  // True: the per-user data folder and every folder in it (the user files
  // written) cannot be written, as on a read-only disk, for the driver's
  // life; the configuration folder can.
  bool read_only_user_folder = false;
};

// A screen of the stack: its type ("orvan::velmora::MessageScreen") and
// skin path ("root/message_screen"); null entries (holes) are "".
struct StackEntry {
  std::string type;
  std::string path;
  bool modal = false;
  bool operator==(const StackEntry&) const = default;
};

class RedrawCheck;

// A type's name as written in the code ("orvan::velmora::MessageScreen").
std::string demangled(const std::type_info& type);

class GameDriver {
 public:
  explicit GameDriver(DriverOptions options = {});
  ~GameDriver();
  GameDriver(const GameDriver&) = delete;
  GameDriver& operator=(const GameDriver&) = delete;

  App& app();
  GameRun& run();
  platform::headless::HeadlessWindowBackend& windows();

  // --- input, delivered at the start of the given tick --------------------
  void key_at(uint64_t tick, int virtual_key);
  void click_at(uint64_t tick, int x, int y);
  void move_at(uint64_t tick, int x, int y);
  // The same at the point `where` gives at that tick: a hand that follows a
  // moving target.
  using Aim = std::function<std::pair<int, int>()>;
  void click_at(uint64_t tick, Aim where);
  void move_at(uint64_t tick, Aim where);
  void leave_at(uint64_t tick);
  // The left button alone, where the pointer is (a drag's press and release).
  void button_at(uint64_t tick, bool down);
  // The wheel turned where the pointer is, `notches` away from the player.
  void wheel_at(uint64_t tick, int notches);
  // A person's hand anywhere on the desktop: what lies in the game's window
  // reaches it at that place of its picture, with the focus a press there
  // gives a window that has not got it; beside a window, a move takes the
  // pointer off it and a press goes to the desktop, which takes the focus.
  // Full screen, the desktop is the game's picture.
  void desktop_click_at(uint64_t tick, int x, int y);
  void desktop_move_at(uint64_t tick, int x, int y);
  // Where the game's picture stands on the desktop now.
  int picture_left() const;
  int picture_top() const;
  // Anything else, run just before that tick.
  void at(uint64_t tick, std::function<void()> action);
  // Run after every tick from now on (empty: no more): a watch that must
  // see each step, however many steps a player's action takes.
  void after_each_tick(std::function<void()> watch);

  // --- running ---------------------------------------------------------------
  // Runs until `tick` ticks have run in all; false when the program ended
  // (the screen stack emptied, a failure, a close) before.
  bool run_to_tick(uint64_t tick);
  bool run_ticks(uint64_t count);
  uint64_t tick() const;
  // The program ended its loop.
  bool ended() const;
  // The release sequence now (the destructor does it otherwise); the
  // files it writes can be read afterwards.
  void finish();

  // --- reading back ----------------------------------------------------------
  std::vector<StackEntry> stack() const;
  // The last presented frame (the window's client area of a windowed run),
  // 0x00RRGGBB per pixel, row after row; empty
  // before the first present.
  std::vector<uint32_t> frame() const;
  // The same into `pixels`, whose storage is kept for the next call.
  void frame(std::vector<uint32_t>& pixels) const;
  // The frame as the display holds it, in the display's own pixel order
  // (the low 24 bits are the colour): enough to compare two frames.
  void raw_frame(std::vector<uint32_t>& pixels) const;
  // A pixel of a raw frame as 0x00RRGGBB.
  uint32_t rgb_of_raw(uint32_t pixel) const;
  int frame_width() const;
  int frame_height() const;
  uint32_t pixel(int x, int y) const;
  const std::vector<platform::MessageBoxRequest>& message_boxes() const;
  const std::string& data_folder() const;
  // The per-user product folder, with a trailing "/".
  std::string user_folder() const;
  std::string read_data_file(const std::string& path) const;
  std::string read_user_file(const std::string& path) const;
  // The check of partial drawing; null when the options give it no
  // `redraw_difference`.
  const RedrawCheck* redraw_check() const;
  // Checks every this many ticks from now on (0: no more), as
  // `check_redraws_every` does: a run may check only the part it is about.
  void check_redraws_every(uint64_t every);
  // What some frames show from now on that no tick decides (the time a game
  // was saved, the run's own folder), and which frames: those for which
  // `shown` answers yes. The course log writes it in place of the checksum
  // of those frames only. An empty `what` ends it.
  void frames_show_outside(std::string what, std::function<bool()> shown);
  // What the frame on screen now shows that no tick decides; empty when it
  // shows the course alone.
  std::string frames_outside() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace orvan::velmora::testing
