#pragma once
// The stack of screens and the queue of commands that changes it. Every push
// and pop is carried out at the start of the next tick, so nothing is removed
// from under a running update and a screen may ask to be replaced from inside
// its own update or input handling.

#include <cstdint>
#include <memory>
#include <vector>

namespace orvan::screens {

class ScreenSystem;

struct ScreenCommand {
  enum Kind : uint32_t {
    push = 0,
    modal_push = 1,
    reserved_replace = 2,  // carrying it out raises "NOT IMPLEMENTED"
    pop = 3,
    reserved_pop_to = 4,  // never queued
    pop_all = 5,
  };
  uint32_t kind = push;
  class Screen* screen = nullptr;  // null for pops
};

// A screen of one system for its whole life. The hooks are empty here.
class Screen {
 public:
  explicit Screen(ScreenSystem& system);
  // A stacked screen leaves a hole in the stack (queuing a pop first when it
  // is the active top); commands that name it leave the queue.
  virtual ~Screen();
  Screen(const Screen&) = delete;
  Screen& operator=(const Screen&) = delete;

  virtual void on_activate() {}
  virtual void on_deactivate() {}
  // A command was queued while this non-modal screen is on top.
  virtual void on_command_queued() {}
  virtual void on_enter_top() {}
  virtual void on_leave_top() {}
  // A command was queued while this screen is on top (modal or not).
  virtual void after_command_queued() {}
  virtual void update() {}

  ScreenSystem* system() const;
  bool is_active() const;
  bool is_modal() const;
  // Calls on_activate or on_deactivate when the state changes.
  void set_active(bool active);
  void deactivate() { set_active(false); }

 private:
  friend class ScreenSystem;
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// The stack (bottom first) and the command queue (oldest first). The system
// does not own the screens; callers keep them alive while stacked or queued.
class ScreenSystem {
 public:
  ScreenSystem();
  virtual ~ScreenSystem();
  ScreenSystem(const ScreenSystem&) = delete;
  ScreenSystem& operator=(const ScreenSystem&) = delete;

  void push_screen(Screen& screen);
  void push_modal_screen(Screen& screen);
  void pop_screen();
  void pop_all_screens();

  // The last entry; null when the stack is empty or its top is a hole.
  Screen* top_screen() const;
  bool contains(const Screen& screen) const;
  bool has_queued_pop() const;
  bool no_queued_commands() const;
  bool is_empty() const;
  bool commands_pending() const { return commands_pending_; }
  // The commands queued so far: what began before one was queued began
  // before the top it makes.
  std::uint64_t commands_queued() const { return commands_queued_; }
  // The stack as it stands (holes are null), bottom first.
  const std::vector<Screen*>& stack() const;
  const std::vector<ScreenCommand>& queued_commands() const;

  // One game step: the queued commands, then on_update, then the update of
  // every active screen from the bottom up.
  void tick();
  void run_commands();

 protected:
  virtual void before_push(Screen&) {}
  virtual void before_modal_push(Screen&) {}
  virtual void before_pop() {}
  virtual void on_screen_pushed(Screen&) {}
  virtual void on_modal_screen_pushed(Screen&) {}
  // The leaving entry is still on top.
  virtual void on_screen_popped() {}
  virtual void on_update() {}

  void do_push_screen(Screen& screen);
  void do_push_modal_screen(Screen& screen);
  void do_pop_screen();

 private:
  friend class Screen;
  void queue_(ScreenCommand command);
  void notify_top_of_queued_(bool with_command_queued);
  void screen_destroyed_(Screen& screen);
  void remove_from_stack_(Screen& screen);

  struct Impl;
  std::unique_ptr<Impl> impl_;
  bool commands_pending_ = false;
  std::uint64_t commands_queued_ = 0;
};

}  // namespace orvan::screens
