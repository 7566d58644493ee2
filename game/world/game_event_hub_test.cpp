/*
 * Checks how a GameEventHub delivers events: to the sound player first, then to its listeners in
 * order, and what happens when the listener list changes while a broadcast runs. The fixture's
 * sound player and the Recorder listeners all append to one shared log, so comparing a single
 * vector proves both which calls were made and in what order. A Recorder can also run a callback
 * once it has logged, which lets the later tests change the list or raise another event from
 * inside a broadcast.
 */
#include "game/world/game_event_hub.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace orvan::velmora {
namespace {

using Log = std::vector<std::string>;

// Turns a callback into one log line of the form name:event. Numbers are added only for goods sold
// and water dropped; pointer arguments are never looked at, so the tests can raise events with
// null objects.
class Recorder : public GameEventsListener {
 public:
  Recorder(std::string name, Log& log) : name_(std::move(name)), log_(log) {}
  void on_update(float) override { note("update"); }
  void on_bug_hit(Bug*, float) override { note("bug_hit"); }
  void on_bug_killed(Bug*) override { note("bug_killed"); }
  void on_product_appeared(Vegetation*, Product*) override { note("product_appeared"); }
  void on_product_gathered(Vegetation*, Product*) override { note("product_gathered"); }
  void on_vegetation_killed(Vegetation*) override { note("vegetation_killed"); }
  void on_vegetation_died(Vegetation*) override { note("vegetation_died"); }
  void on_vegetation_hungry(Vegetation*) override { note("vegetation_hungry"); }
  void on_helper_hungry(Helper*) override { note("helper_hungry"); }
  void on_day_end() override { note("day_end"); }
  void on_no_room(Vegetation*, Product*) override { note("no_room"); }
  void on_no_water(Vegetation*) override { note("no_water"); }
  void on_helper_no_water(Helper*) override { note("helper_no_water"); }
  void on_goods_sold(int money) override { note("goods_sold " + std::to_string(money)); }
  void on_water_dropped(int units, const math::Point2<int>& at) override {
    note("water_dropped " + std::to_string(units) + " " + std::to_string(at.x()) + "," +
         std::to_string(at.y()));
  }

  // Empty by default, and note() then skips it. A test sets it to act in the middle of a
  // broadcast.
  std::function<void()> on_call;

 private:
  void note(const std::string& what) {
    // Logged before the callback runs, so whatever the callback raises appears in the log after
    // this line.
    log_.push_back(name_ + ":" + what);
    if (on_call) on_call();
  }
  std::string name_;
  // A reference to the fixture's log, shared by all recorders of a test; separate logs could not
  // show the order between listeners.
  Log& log_;
};

class HubTest : public ::testing::Test {
 protected:
  HubTest() {
    // Sounds go into the same log with the prefix "sound ", which has no colon and so cannot be
    // mistaken for a listener's line.
    hub.set_sound_player([this](const std::string& name) { log.push_back("sound " + name); });
  }
  // Declared before hub, so it is built first and destroyed last; the hub's sound player writes to
  // it through the fixture.
  Log log;
  GameEventHub hub;
};

TEST_F(HubTest, EachEventPlaysItsSoundFirstThenTellsListenersInOrder) {
  struct Case {
    // Exactly the text a Recorder logs for the event, arguments included: raise_water_dropped(3,
    // (7, 9)) gives "water_dropped 3 7,9".
    const char* event;
    std::function<void(GameEventHub&)> raise;
    const char* sound;  // null: the event is silent
  };
  // Some events share a sound: killed and died vegetation both play vegetation_die, and a hungry
  // helper plays the sound of hungry vegetation.
  const Case cases[] = {
      {"update", [](GameEventHub& h) { h.raise_update(0.033f); }, nullptr},
      {"bug_hit", [](GameEventHub& h) { h.raise_bug_hit(nullptr, 1); }, "data/sounds/bug_hit"},
      {"bug_killed", [](GameEventHub& h) { h.raise_bug_killed(nullptr); }, "data/sounds/bug_die"},
      {"product_appeared", [](GameEventHub& h) { h.raise_product_appeared(nullptr, nullptr); },
       "data/sounds/product_appear"},
      {"product_gathered", [](GameEventHub& h) { h.raise_product_gathered(nullptr, nullptr); },
       "data/sounds/product_harvest"},
      {"vegetation_killed", [](GameEventHub& h) { h.raise_vegetation_killed(nullptr); },
       "data/sounds/vegetation_die"},
      {"vegetation_died", [](GameEventHub& h) { h.raise_vegetation_died(nullptr); },
       "data/sounds/vegetation_die"},
      {"vegetation_hungry", [](GameEventHub& h) { h.raise_vegetation_hungry(nullptr); },
       "data/sounds/vegetation_hunger"},
      {"helper_hungry", [](GameEventHub& h) { h.raise_helper_hungry(nullptr); },
       "data/sounds/vegetation_hunger"},
      {"day_end", [](GameEventHub& h) { h.raise_day_end(); }, "data/sounds/day_end"},
      {"no_room", [](GameEventHub& h) { h.raise_no_room(nullptr, nullptr); },
       "data/sounds/no_room"},
      {"no_water", [](GameEventHub& h) { h.raise_no_water(nullptr); }, "data/sounds/no_water"},
      {"helper_no_water", [](GameEventHub& h) { h.raise_helper_no_water(nullptr); },
       "data/sounds/no_water"},
      {"goods_sold 40", [](GameEventHub& h) { h.raise_goods_sold(40); }, nullptr},
      {"water_dropped 3 7,9",
       [](GameEventHub& h) { h.raise_water_dropped(3, math::Point2<int>(7, 9)); }, nullptr},
  };
  Recorder a("a", log), b("b", log);
  hub.add_listener(&a);
  hub.add_listener(&b);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.event);
    log.clear();
    c.raise(hub);
    // For bug_hit this becomes the sound line, "a:bug_hit", "b:bug_hit"; for update, which has no
    // sound, only the two listener lines.
    Log expected;
    if (c.sound) expected.push_back(std::string("sound ") + c.sound);
    expected.push_back(std::string("a:") + c.event);
    expected.push_back(std::string("b:") + c.event);
    EXPECT_EQ(log, expected);
  }
}

// The sound must not depend on there being anyone in the listener list.
TEST_F(HubTest, SoundPlaysWithoutListeners) {
  hub.raise_day_end();
  EXPECT_EQ(log, Log{"sound data/sounds/day_end"});
}

TEST_F(HubTest, RegistrationKeepsOneEntryAndReRegisteringMovesToTheEnd) {
  Recorder a("a", log), b("b", log), c("c", log);
  hub.add_listener(&a);
  hub.add_listener(&b);
  hub.add_listener(&c);
  // The second registration of a moves its entry instead of adding another, so a, b, c becomes b,
  // c, a.
  hub.add_listener(&a);
  // Removing null, or a listener that was never added, must leave the list as it is.
  hub.remove_listener(nullptr);
  Recorder stranger("x", log);
  hub.remove_listener(&stranger);
  EXPECT_EQ(hub.listeners(), (std::vector<GameEventsListener*>{&b, &c, &a}));
  hub.raise_fast_pour();  // overridden by nobody: nothing logged, nothing breaks
  hub.raise_update(1);
  EXPECT_EQ(log, (Log{"b:update", "c:update", "a:update"}));
}

// A listener that unregisters and frees another one, or itself, in the middle
// of a broadcast: ASan sees any later call into freed memory.
TEST_F(HubTest, ListenersRemovedDuringABroadcastAreNotCalledAgain) {
  // Held by pointer so that a callback can free a recorder while the broadcast is still running.
  auto a = std::make_unique<Recorder>("a", log);
  auto b = std::make_unique<Recorder>("b", log);
  auto c = std::make_unique<Recorder>("c", log);
  hub.add_listener(a.get());
  hub.add_listener(b.get());
  hub.add_listener(c.get());
  a->on_call = [&] {
    // Unregistered before it is freed, so the hub is not left with a pointer to a dead listener. b
    // stands after a in the list and has not been called yet, so this same broadcast must skip it.
    hub.remove_listener(b.get());
    b.reset();
  };
  hub.raise_update(1);
  EXPECT_EQ(log, (Log{"a:update", "c:update"}));

  log.clear();
  c->on_call = [&] {
    hub.remove_listener(c.get());
    hub.add_listener(c.get());  // moved to the end while the broadcast runs
  };
  // The callback of a still runs here, but b is null by now, so it only removes a null listener,
  // which changes nothing.
  hub.raise_update(1);
  // c appears once: its new entry at the end must not be visited by the broadcast during which it
  // was added.
  EXPECT_EQ(log, (Log{"a:update", "c:update"}));
  EXPECT_EQ(hub.listeners(), (std::vector<GameEventsListener*>{a.get(), c.get()}));

  log.clear();
  c->on_call = [&] {
    hub.remove_listener(c.get());
    c.reset();
  };
  // This time c removes and frees itself during its own call, so the hub must not use its pointer
  // once the call returns.
  hub.raise_update(1);
  EXPECT_EQ(log, (Log{"a:update", "c:update"}));
  EXPECT_EQ(hub.listeners(), (std::vector<GameEventsListener*>{a.get()}));
}

TEST_F(HubTest, ListenerAddedDuringABroadcastHearsTheNextOne) {
  Recorder a("a", log), late("late", log);
  hub.add_listener(&a);
  a.on_call = [&] { hub.add_listener(&late); };
  hub.raise_update(1);
  EXPECT_EQ(log, (Log{"a:update"}));
  // Otherwise a would register late again during the second broadcast and so move its entry while
  // that broadcast runs.
  a.on_call = nullptr;
  log.clear();
  hub.raise_update(1);
  EXPECT_EQ(log, (Log{"a:update", "late:update"}));
}

TEST_F(HubTest, NestedBroadcastsKeepTheListIntact) {
  Recorder a("a", log), b("b", log);
  hub.add_listener(&a);
  hub.add_listener(&b);
  a.on_call = [&] {
    a.on_call = nullptr;
    hub.remove_listener(&a);
    hub.raise_day_end();  // raised from inside a listener
  };
  hub.raise_update(1);
  // After a has left the list, the inner day end reaches only b. The outer update then goes on
  // where it stopped, so b hears the inner event before the outer one.
  EXPECT_EQ(log, (Log{"a:update", "sound data/sounds/day_end", "b:day_end", "b:update"}));
  EXPECT_EQ(hub.listeners(), (std::vector<GameEventsListener*>{&b}));
}

}  // namespace
}  // namespace orvan::velmora
