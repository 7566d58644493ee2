/*
 * The public push and pop calls only add a command to queue; tick begins with run_commands, which
 * moves the queue into pass and applies it to the stack through the do_ methods. Hooks called on
 * the way may queue more commands or destroy screens. A destroyed screen reports to
 * screen_destroyed_, which turns its stack entry into a null hole and clears it from both command
 * lists. Screens must therefore be destroyed before their system.
 */
#include "tandel/screens/screen_system.h"

#include <algorithm>

#include "libs/core/exception.h"

namespace orvan::screens {

struct Screen::Impl {
  Screen* owner;
  ScreenSystem* system;
  bool active = false;
  // Set by a modal push and left set when the screen is popped.
  bool modal = false;
};

struct ScreenSystem::Impl {
  ScreenSystem* owner;
  std::vector<Screen*> stack;
  std::vector<ScreenCommand> queue;
  // The pass being carried out; a screen destroyed meanwhile is cleared here.
  std::vector<ScreenCommand> pass;
};

Screen::Screen(ScreenSystem& system) : impl_(new Impl{this, &system}) {}

Screen::~Screen() { impl_->system->screen_destroyed_(*this); }

ScreenSystem* Screen::system() const { return impl_->system; }
bool Screen::is_active() const { return impl_->active; }
bool Screen::is_modal() const { return impl_->modal; }

void Screen::set_active(bool active) {
  if (impl_->active == active) return;
  // Stored before the hook runs, so a hook that asks for the same state again returns at once
  // instead of recursing.
  impl_->active = active;
  if (active)
    on_activate();
  else
    on_deactivate();
}

ScreenSystem::ScreenSystem() : impl_(new Impl{this, {}, {}, {}}) {}
ScreenSystem::~ScreenSystem() = default;

void ScreenSystem::queue_(ScreenCommand command) {
  impl_->queue.push_back(command);
  commands_pending_ = true;
  ++commands_queued_;
}

void ScreenSystem::notify_top_of_queued_(bool with_command_queued) {
  if (Screen* top = top_screen()) {
    if (with_command_queued && !top->is_modal()) top->on_command_queued();
    // The first hook may have changed the top.
    if (Screen* now = top_screen()) now->after_command_queued();
  }
}

void ScreenSystem::push_screen(Screen& screen) {
  before_push(screen);
  queue_({ScreenCommand::push, &screen});
  notify_top_of_queued_(true);
}

void ScreenSystem::push_modal_screen(Screen& screen) {
  before_modal_push(screen);
  queue_({ScreenCommand::modal_push, &screen});
  notify_top_of_queued_(true);
}

void ScreenSystem::pop_screen() {
  before_pop();
  queue_({ScreenCommand::pop, nullptr});
  notify_top_of_queued_(true);
}

void ScreenSystem::pop_all_screens() {
  queue_({ScreenCommand::pop_all, nullptr});
  notify_top_of_queued_(false);
}

Screen* ScreenSystem::top_screen() const {
  return impl_->stack.empty() ? nullptr : impl_->stack.back();
}

bool ScreenSystem::contains(const Screen& screen) const {
  return std::find(impl_->stack.begin(), impl_->stack.end(), &screen) != impl_->stack.end();
}

bool ScreenSystem::has_queued_pop() const {
  return std::any_of(impl_->queue.begin(), impl_->queue.end(), [](const ScreenCommand& c) {
    // Looks at the queue alone; commands already taken into the running pass do not count.
    return c.kind == ScreenCommand::pop || c.kind == ScreenCommand::reserved_pop_to ||
           c.kind == ScreenCommand::pop_all;
  });
}

bool ScreenSystem::no_queued_commands() const { return impl_->queue.empty(); }
bool ScreenSystem::is_empty() const { return impl_->stack.empty(); }
const std::vector<Screen*>& ScreenSystem::stack() const { return impl_->stack; }
const std::vector<ScreenCommand>& ScreenSystem::queued_commands() const { return impl_->queue; }

void ScreenSystem::tick() {
  run_commands();
  // Settled before on_update, so a command queued there or by a screen's update raises the flag
  // again until the next tick.
  commands_pending_ = !impl_->queue.empty();
  on_update();
  // By index: an update may destroy a screen, which leaves a hole in place.
  for (size_t i = 0; i < impl_->stack.size(); ++i) {
    Screen* screen = impl_->stack[i];
    if (screen != nullptr && screen->is_active()) screen->update();
  }
}

void ScreenSystem::run_commands() {
  // Commands queued by hooks during a pass land in the queue and run as a further pass in the same
  // call.
  while (!impl_->queue.empty()) {
    impl_->pass.swap(impl_->queue);
    impl_->queue.clear();
    // Clears the pass on a throw as well, so the rest of a failed pass is dropped.
    struct PassReset {
      std::vector<ScreenCommand>& pass;
      ~PassReset() { pass.clear(); }
    } reset{impl_->pass};
    for (size_t i = 0; i < impl_->pass.size(); ++i) {
      const ScreenCommand command = impl_->pass[i];
      switch (command.kind) {
        case ScreenCommand::push:
          // Null when a hook earlier in the pass destroyed the screen; the push is then skipped.
          if (command.screen != nullptr) do_push_screen(*command.screen);
          break;
        case ScreenCommand::modal_push:
          if (command.screen != nullptr) do_push_modal_screen(*command.screen);
          break;
        case ScreenCommand::reserved_replace:
          throw Exception("NOT IMPLEMENTED");
        case ScreenCommand::pop:
          do_pop_screen();
          break;
        // Screens leave one by one, so a lower screen enters the top and becomes active just
        // before it is popped itself.
        case ScreenCommand::pop_all:
          while (!impl_->stack.empty()) do_pop_screen();
          break;
        default:
          break;
      }
    }
  }
}

void ScreenSystem::remove_from_stack_(Screen& screen) {
  auto& stack = impl_->stack;
  stack.erase(std::remove(stack.begin(), stack.end(), &screen), stack.end());
}

void ScreenSystem::do_push_screen(Screen& screen) {
  if (Screen* top = top_screen()) {
    top->set_active(false);
    top->on_leave_top();
  }
  // Done after the old top has left, so a screen pushed over itself leaves and enters again, and
  // the stack holds it once.
  remove_from_stack_(screen);
  impl_->stack.push_back(&screen);
  on_screen_pushed(screen);
  screen.on_enter_top();
  // No on_activate follows if the screen is still active, as when it is brought up from under a
  // modal one.
  screen.set_active(true);
}

void ScreenSystem::do_push_modal_screen(Screen& screen) {
  // The old top leaves the top but is not deactivated, so tick goes on updating it beneath the
  // modal screen.
  if (Screen* top = top_screen()) top->on_leave_top();
  remove_from_stack_(screen);
  screen.impl_->modal = true;
  impl_->stack.push_back(&screen);
  on_modal_screen_pushed(screen);
  screen.on_enter_top();
  screen.set_active(true);
}

void ScreenSystem::do_pop_screen() {
  auto& stack = impl_->stack;
  // Repeats until a live screen is on top. With A, a hole and C stacked, one pop removes C, then
  // the hole, and enters A.
  while (!stack.empty()) {
    if (Screen* top = stack.back()) {
      top->set_active(false);
      top->on_leave_top();
    }
    on_screen_popped();
    // The hooks may have changed the stack, and pop_back on an empty vector is undefined.
    if (stack.empty()) return;
    stack.pop_back();
    if (stack.empty()) return;
    if (Screen* top = stack.back()) {
      top->on_enter_top();
      if (!top->is_active()) top->set_active(true);
      return;
    }
  }
}

void ScreenSystem::screen_destroyed_(Screen& screen) {
  auto& stack = impl_->stack;
  if (contains(screen)) {
    // Queued while the dying screen is still on top, so the notices go to it; its derived part is
    // gone by now and the empty hooks of Screen run. With a pop already in the queue no second one
    // is added.
    if (top_screen() == &screen && screen.is_active() && !has_queued_pop()) pop_screen();
    // Nulled instead of erased, so the positions that tick is walking do not shift.
    std::replace(stack.begin(), stack.end(), &screen, static_cast<Screen*>(nullptr));
  }
  // Commands that name the screen would reach a dead object.
  auto& queue = impl_->queue;
  // Pops carry a null screen and so never match here.
  queue.erase(std::remove_if(queue.begin(), queue.end(),
                             [&](const ScreenCommand& c) { return c.screen == &screen; }),
              queue.end());
  // run_commands walks the pass by index, so entries are blanked and keep their places.
  for (ScreenCommand& c : impl_->pass)
    if (c.screen == &screen) c.screen = nullptr;
}

}  // namespace orvan::screens
