/*
 * Checks the order of hooks and the final stack for pushes, pops and screens that die at awkward
 * moments. A system and its screens write to one shared log, so a test can compare the exact
 * sequence across both. Tests queue commands, call tick to carry them out, then read the log or
 * the stack; take empties the log between phases so each comparison covers one phase only. The
 * system is declared before its screens in each test because a screen's destructor calls into it.
 */
#include "tandel/screens/screen_system.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace orvan::screens {
namespace {

using Log = std::vector<std::string>;

// Records each system hook as a "sys" line, in the same list the screens write to.
class LoggingSystem : public ScreenSystem {
 public:
  Log log;

 protected:
  void before_push(Screen&) override { log.push_back("sys before_push"); }
  void before_modal_push(Screen&) override { log.push_back("sys before_modal_push"); }
  void before_pop() override { log.push_back("sys before_pop"); }
  void on_screen_pushed(Screen&) override { log.push_back("sys pushed"); }
  void on_modal_screen_pushed(Screen&) override { log.push_back("sys modal_pushed"); }
  void on_screen_popped() override { log.push_back("sys popped"); }
  void on_update() override { log.push_back("sys update"); }
};

class LoggingScreen : public Screen {
 public:
  LoggingScreen(LoggingSystem& system, std::string name)
      : Screen(system), log_(system.log), name_(std::move(name)) {}
  // Optional code to run from inside on_leave_top, which is how tests queue commands or destroy
  // screens while a pass is running.
  std::function<void()> on_leave;

  void on_activate() override { say("activate"); }
  void on_deactivate() override { say("deactivate"); }
  void on_command_queued() override { say("command_queued"); }
  void on_enter_top() override { say("enter_top"); }
  void on_leave_top() override {
    say("leave_top");
    if (on_leave) on_leave();
  }
  void after_command_queued() override { say("after_command_queued"); }
  void update() override { say("update"); }

 private:
  void say(const char* what) { log_.push_back(name_ + " " + what); }
  Log& log_;
  std::string name_;
};

// Takes the log gathered so far.
Log take(LoggingSystem& system) {
  Log out;
  // The swap leaves the system's log empty for the next phase.
  out.swap(system.log);
  return out;
}

TEST(ScreenStackTest, TranscriptOfPushesModalPushAndPops) {
  LoggingSystem system;
  LoggingScreen a(system, "A"), b(system, "B"), c(system, "C");

  system.push_screen(a);
  EXPECT_FALSE(system.no_queued_commands());
  EXPECT_TRUE(system.is_empty());  // nothing happens before the tick
  // The stack is still empty, so there is no top screen to notify and only the system hook shows.
  EXPECT_EQ(take(system), (Log{"sys before_push"}));
  system.tick();
  EXPECT_EQ(take(system),
            (Log{"sys pushed", "A enter_top", "A activate", "sys update", "A update"}));

  system.push_screen(b);
  EXPECT_EQ(take(system), (Log{"sys before_push", "A command_queued", "A after_command_queued"}));
  system.tick();
  EXPECT_EQ(take(system), (Log{"A deactivate", "A leave_top", "sys pushed", "B enter_top",
                               "B activate", "sys update", "B update"}));

  system.push_modal_screen(c);
  EXPECT_EQ(take(system),
            (Log{"sys before_modal_push", "B command_queued", "B after_command_queued"}));
  system.tick();
  // B stays active under the modal screen and keeps updating.
  EXPECT_EQ(take(system), (Log{"B leave_top", "sys modal_pushed", "C enter_top", "C activate",
                               "sys update", "B update", "C update"}));
  EXPECT_TRUE(c.is_modal());

  system.pop_screen();
  // A modal top hears only after_command_queued.
  EXPECT_EQ(take(system), (Log{"sys before_pop", "C after_command_queued"}));
  system.tick();
  // B was active: entering the top does not activate it again.
  EXPECT_EQ(take(system), (Log{"C deactivate", "C leave_top", "sys popped", "B enter_top",
                               "sys update", "B update"}));

  system.pop_all_screens();
  // pop_all_screens has no system hook of its own and skips on_command_queued, although B is not
  // modal.
  EXPECT_EQ(take(system), (Log{"B after_command_queued"}));
  EXPECT_TRUE(system.has_queued_pop());
  system.tick();
  // A was deactivated when B covered it, so it is activated on B's departure and deactivated again
  // at once as its own turn comes.
  EXPECT_EQ(take(system),
            (Log{"B deactivate", "B leave_top", "sys popped", "A enter_top", "A activate",
                 "A deactivate", "A leave_top", "sys popped", "sys update"}));
  EXPECT_TRUE(system.is_empty());
  EXPECT_TRUE(system.no_queued_commands());
  EXPECT_FALSE(system.commands_pending());
}

TEST(ScreenStackTest, PushingAStackedScreenMovesItToTheTop) {
  LoggingSystem system;
  LoggingScreen a(system, "A"), b(system, "B");
  system.push_screen(a);
  system.push_screen(b);
  // The third push finds A at the bottom and B on top: B leaves, A is taken out of its old place
  // and appended, so the stack goes from A, B to B, A.
  system.push_screen(a);
  system.tick();
  ASSERT_EQ(system.stack().size(), 2u);
  EXPECT_EQ(system.stack()[0], &b);
  EXPECT_EQ(system.top_screen(), &a);
  EXPECT_TRUE(a.is_active());
  EXPECT_FALSE(b.is_active());
}

TEST(ScreenStackTest, TwoPopsInOneStepAndAPushFromLeaveTopRunInTheSameTick) {
  LoggingSystem system;
  LoggingScreen a(system, "A"), b(system, "B"), c(system, "C"), d(system, "D");
  system.push_screen(a);
  system.push_screen(b);
  system.push_screen(c);
  system.tick();
  bool pushed = false;
  // Set only after the first tick, because B already left the top there when C was pushed over it.
  b.on_leave = [&] {
    if (!pushed) {
      pushed = true;
      system.push_screen(d);
    }
  };
  system.pop_screen();
  system.pop_screen();
  system.tick();
  // The first pop removes C and enters B. The second makes B leave, which queues the push of D,
  // and then enters A. The queue is no longer empty after that pass, so a second pass puts D over
  // A within the same tick.
  EXPECT_EQ(system.stack(), (std::vector<Screen*>{&a, &d}));
  EXPECT_TRUE(d.is_active());
  EXPECT_TRUE(system.no_queued_commands());
}

TEST(ScreenStackTest, PopOfAnEmptyStackDoesNothing) {
  LoggingSystem system;
  system.pop_screen();
  system.tick();
  EXPECT_TRUE(system.is_empty());
  // before_pop fires when the pop is queued, whatever the stack holds. Carrying it out finds
  // nothing to remove, so no popped notice follows.
  EXPECT_EQ(take(system), (Log{"sys before_pop", "sys update"}));
}

TEST(ScreenStackTest, DestroyingTheActiveTopQueuesAPopAndLeavesAHole) {
  LoggingSystem system;
  LoggingScreen a(system, "A");
  auto b = std::make_unique<LoggingScreen>(system, "B");
  system.push_screen(a);
  system.push_screen(*b);
  system.tick();
  take(system);
  // B is the active top and no pop is waiting, so its destructor queues one before its entry
  // becomes null.
  b.reset();
  EXPECT_TRUE(system.has_queued_pop());
  EXPECT_EQ(system.top_screen(), nullptr);  // a hole on top
  EXPECT_EQ(system.stack().size(), 2u);
  system.tick();
  // The queued pop takes the hole away and goes on to A, which enters the top and becomes active
  // again.
  EXPECT_EQ(system.stack(), (std::vector<Screen*>{&a}));
  EXPECT_TRUE(a.is_active());
}

// The pop the dying top queues comes after a push queued before it, so the
// screen pushed to replace it goes at once: replace a screen by popping it
// first, or by letting it go only after the tick that pushed the next one.
TEST(ScreenStackTest, APushThenTheTopsDeathPopsTheScreenJustPushed) {
  LoggingSystem system;
  LoggingScreen under(system, "U");
  auto a = std::make_unique<LoggingScreen>(system, "A");
  LoggingScreen b(system, "B");
  system.push_screen(under);
  system.push_screen(*a);
  system.tick();
  system.push_screen(b);
  // Only a push is waiting, so the dying top adds its own pop behind it.
  a.reset();
  // B goes on above the hole, giving U, hole, B. The pop then removes B, meets the hole, removes
  // that too and stops at U.
  system.tick();
  EXPECT_FALSE(system.contains(b));
  EXPECT_EQ(system.stack(), (std::vector<Screen*>{&under}));  // A's hole went with B
}

TEST(ScreenStackTest, ADestroyedLowerScreenIsAHoleThatTheNextPopRemoves) {
  LoggingSystem system;
  LoggingScreen a(system, "A");
  auto b = std::make_unique<LoggingScreen>(system, "B");
  LoggingScreen c(system, "C");
  system.push_screen(a);
  system.push_screen(*b);
  system.push_screen(c);
  system.tick();
  // The stack is now A, hole, C, with C still the active top.
  b.reset();
  EXPECT_TRUE(system.no_queued_commands());  // not the top: no pop queued
  system.tick();                             // the hole is skipped by updates
  take(system);
  system.pop_screen();
  system.tick();
  EXPECT_EQ(system.stack(), (std::vector<Screen*>{&a}));
  // The hole is passed over: one pop notice for it, no enter_top for it.
  EXPECT_EQ(take(system), (Log{"sys before_pop", "C command_queued", "C after_command_queued",
                               "C deactivate", "C leave_top", "sys popped", "sys popped",
                               "A enter_top", "A activate", "sys update", "A update"}));
}

TEST(ScreenStackTest, AScreenDestroyedWhileQueuedLeavesTheQueue) {
  LoggingSystem system;
  LoggingScreen a(system, "A");
  auto b = std::make_unique<LoggingScreen>(system, "B");
  system.push_screen(a);
  system.push_screen(*b);
  // B was never stacked, so no hole and no pop result; only the command that names it is dropped.
  b.reset();
  ASSERT_EQ(system.queued_commands().size(), 1u);
  EXPECT_EQ(system.queued_commands()[0].screen, &a);
  system.tick();
  EXPECT_EQ(system.stack(), (std::vector<Screen*>{&a}));
}

TEST(ScreenStackTest, AScreenDestroyedByAHookDuringThePassIsNotPushed) {
  LoggingSystem system;
  LoggingScreen a(system, "A");
  auto b = std::make_unique<LoggingScreen>(system, "B");
  system.push_screen(a);
  system.tick();
  a.on_leave = [&] { b.reset(); };
  system.push_screen(a);  // the push of A makes A leave the top first
  system.push_screen(*b);
  // A is pushed over itself: it leaves the top, its hook destroys B.
  system.tick();
  // By the time B dies both pushes are in the running pass, so its entry there is blanked and
  // skipped. A was removed and appended again, so it appears once.
  EXPECT_EQ(system.stack(), (std::vector<Screen*>{&a}));
}

TEST(ScreenStackTest, ModalPopReturnsToAScreenThatStayedActive) {
  LoggingSystem system;
  LoggingScreen a(system, "A"), m(system, "M");
  system.push_screen(a);
  system.tick();
  system.push_modal_screen(m);
  system.tick();
  // Drops the lines from the two pushes, so the next comparison shows a tick without commands.
  take(system);
  system.tick();
  EXPECT_EQ(take(system), (Log{"sys update", "A update", "M update"}));
  system.pop_screen();
  system.tick();
  const Log log = take(system);
  EXPECT_NE(std::find(log.begin(), log.end(), "A enter_top"), log.end());
  // Entering the top without being activated shows that A stayed active the whole time M was above
  // it.
  EXPECT_EQ(std::find(log.begin(), log.end(), "A activate"), log.end());
}

TEST(ScreenStackTest, APlainPushOverAModalScreenDeactivatesOnlyTheModalOne) {
  LoggingSystem system;
  LoggingScreen a(system, "A"), m(system, "M"), p(system, "P");
  system.push_screen(a);
  system.push_modal_screen(m);
  // Three pushes run in one tick: M leaves A active, then P deactivates only the top it covers,
  // which is M.
  system.push_screen(p);
  system.tick();
  EXPECT_TRUE(a.is_active());
  EXPECT_FALSE(m.is_active());
  EXPECT_TRUE(p.is_active());
  // A popped screen keeps its modal flag.
  system.pop_screen();
  // The first pop brings M back to the top and the second removes it, leaving A.
  system.pop_screen();
  system.tick();
  EXPECT_TRUE(m.is_modal());
}

}  // namespace
}  // namespace orvan::screens
