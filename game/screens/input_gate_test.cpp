// Every kind of input passes one gate, through the program's wiring: it acts
// only on the top screen, once that screen is shown, and only if it began
// after the screen appeared. A table of inputs (clicks, the wheel, keys, a
// held key's repeats, typed text) met at four moments (begun before the
// screen appeared, during its fade, the second of two 80 ms apart, once it
// is shown) on the screens that come up during play, in 3-D and 2-D mode;
// text typed for a screen as it comes up waits until it is shown.
// A probe on the top screen hears what a control there could act on; one on
// every screen under it must hear nothing but moves and releases.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "game/screens/play_screens_test_support.h"
#include "platform/headless/headless_window_backend.h"
#include "platform/virtual_keys.h"
#include "tandel/widgets/edit_box.h"

namespace orvan::velmora {
namespace {

enum class GateInput {
  left_click,
  right_click,
  double_click,
  wheel,
  enter,
  escape,
  space,
  letter,
  held_key,
  text
};
constexpr GateInput gate_inputs[] = {GateInput::left_click, GateInput::right_click, GateInput::double_click,
                                     GateInput::wheel,      GateInput::enter,       GateInput::escape,
                                     GateInput::space,      GateInput::letter,      GateInput::held_key,
                                     GateInput::text};

const char* gate_input_name(GateInput input) {
  switch (input) {
    case GateInput::left_click: return "a left click";
    case GateInput::right_click: return "a right click";
    case GateInput::double_click: return "a double click";
    case GateInput::wheel: return "a turn of the wheel";
    case GateInput::enter: return "Enter";
    case GateInput::escape: return "Escape";
    case GateInput::space: return "Space";
    case GateInput::letter: return "a letter";
    case GateInput::held_key: return "a held key's repeats";
    case GateInput::text: return "text typed";
  }
  return "";
}

enum class GateMoment { before_it_appeared, during_its_fade, second_of_two, once_shown };
constexpr GateMoment gate_moments[] = {GateMoment::before_it_appeared, GateMoment::during_its_fade,
                                       GateMoment::second_of_two, GateMoment::once_shown};

const char* gate_moment_name(GateMoment moment) {
  switch (moment) {
    case GateMoment::before_it_appeared: return "begun before it appeared";
    case GateMoment::during_its_fade: return "during its fade";
    case GateMoment::second_of_two: return "the second of two 80 ms apart";
    case GateMoment::once_shown: return "once it is shown";
  }
  return "";
}

// A control that hears every event a control of its screen could act on:
// not a move, not a key's release, not a release its press no longer holds.
class GateProbe : public tandel::Control {
 public:
  tandel::EventInterest accepts_event(const tandel::events::Event&) override { return true; }
  tandel::EventTaken on_event(const tandel::events::Event& event) override {
    if (dynamic_cast<const tandel::PositionEvent*>(&event) != nullptr ||
        dynamic_cast<const tandel::KeyReleaseEvent*>(&event) != nullptr)
      return false;
    if (const auto* release = dynamic_cast<const tandel::SelectReleaseEvent*>(&event))
      if (release->cancelled()) return false;
    const auto* key = dynamic_cast<const tandel::KeyPressEvent*>(&event);
    if (event.taken_by() == nullptr) {
      ++untaken;
      if (key != nullptr && key->is_repeat()) ++repeats;
    }
    ++heard;
    if (on_hear && event.taken_by() == nullptr) on_hear();
    return false;
  }
  int heard = 0;
  int untaken = 0;
  int repeats = 0;
  std::function<void()> on_hear;
};

// A screen that comes up during play, with the inputs met on it.
struct GateScreen {
  testing::PlayScreen up;
  // Inputs that make no sense on it, with the reason.
  std::function<const char*(GateInput)> skip;
  // Typed text lands in its field (the name form).
  std::function<std::wstring()> field;
};

class InputGateTest : public testing::PlayScreensTest, public ::testing::WithParamInterface<bool> {
 protected:
  InputGateTest() {
    options.user_files.push_back(testing::acceleration_option(GetParam()));
    options.check_redraws_every = 0;
  }

  tandel::ScreenSystem& system() const { return session->app()->farm_screen_system(); }
  platform::headless::HeadlessWindowBackend& windows() { return driver_->windows(); }

  void key(uint64_t tick, int vk, bool down) {
    driver_->at(tick, [this, vk, down] { windows().InjectKey(vk, down); });
  }
  void button(uint64_t tick, platform::MouseButton which, bool down, int clicks = 1) {
    driver_->at(tick, [this, which, down, clicks] { windows().InjectMouseButton(which, down, clicks); });
  }
  // The input's start from `tick` on; answers the tick after it.
  uint64_t begin(GateInput input, uint64_t tick) {
    switch (input) {
      case GateInput::left_click:
        button(tick, platform::MouseButton::Left, true);
        return tick + 1;
      case GateInput::right_click:
        button(tick, platform::MouseButton::Right, true);
        return tick + 1;
      case GateInput::double_click:
        button(tick, platform::MouseButton::Left, true);
        button(tick + 1, platform::MouseButton::Left, false);
        button(tick + 2, platform::MouseButton::Left, true, 2);
        return tick + 3;
      case GateInput::wheel:
        driver_->at(tick, [this] { windows().InjectWheel(1); });
        return tick + 1;
      case GateInput::enter:
        key(tick, platform::vk::Return, true);
        return tick + 1;
      case GateInput::escape:
        key(tick, platform::vk::Escape, true);
        return tick + 1;
      case GateInput::space:
        key(tick, platform::vk::Space, true);
        return tick + 1;
      case GateInput::letter:
        key(tick, 'K', true);
        return tick + 1;
      case GateInput::held_key:
        key(tick, platform::vk::Down, true);
        return tick + 1;
      case GateInput::text:
        key(tick, 'B', true);
        driver_->at(tick, [this] { windows().InjectText(U"b"); });
        return tick + 1;
    }
    return tick;
  }
  // The rest of it: a held key repeats (and types again), then everything is let go.
  uint64_t end(GateInput input, uint64_t tick) {
    switch (input) {
      case GateInput::left_click:
      case GateInput::double_click:
        button(tick, platform::MouseButton::Left, false);
        return tick + 1;
      case GateInput::right_click:
        button(tick, platform::MouseButton::Right, false);
        return tick + 1;
      case GateInput::wheel:
        return tick;
      case GateInput::enter:
        key(tick, platform::vk::Return, false);
        return tick + 1;
      case GateInput::escape:
        key(tick, platform::vk::Escape, false);
        return tick + 1;
      case GateInput::space:
        key(tick, platform::vk::Space, false);
        return tick + 1;
      case GateInput::letter:
        key(tick, 'K', false);
        return tick + 1;
      case GateInput::held_key:
        key(tick, platform::vk::Down, true);
        key(tick + 1, platform::vk::Down, true);
        key(tick + 2, platform::vk::Down, false);
        return tick + 3;
      case GateInput::text:
        key(tick, 'B', true);
        driver_->at(tick, [this] { windows().InjectText(U"b"); });
        key(tick + 1, 'B', false);
        return tick + 2;
    }
    return tick;
  }
  uint64_t whole(GateInput input, uint64_t tick) { return end(input, begin(input, tick)); }

  // Runs to the tick, the top probe put on the row's screen as soon as it is there.
  bool run_watching(const GateScreen& row, uint64_t tick) {
    while (driver_->tick() < tick) {
      if (tandel::BasicScreen* shown = row.up.screen()) attach_top_probe(*shown);
      if (!driver_->run_ticks(1)) return false;
    }
    if (tandel::BasicScreen* shown = row.up.screen()) attach_top_probe(*shown);
    return true;
  }
  // Runs until the row's screen is on top and shown.
  bool run_until_shown(const GateScreen& row) {
    for (int i = 0; i < 200; ++i) {
      tandel::BasicScreen* shown = row.up.screen();
      if (shown != nullptr) attach_top_probe(*shown);
      if (shown != nullptr && top_basic() == shown && shown->takes_presses()) return true;
      if (!driver_->run_ticks(1)) return false;
    }
    return false;
  }
  void attach_top_probe(tandel::BasicScreen& screen) {
    if (top_probe_screen == &screen) return;
    top_probe_screen = &screen;
    top_probe = std::make_unique<GateProbe>();
    screen.control().add_child(*top_probe);
  }

  GateProbe host_probe;
  GateProbe filler_probe;
  std::unique_ptr<GateProbe> top_probe;
  tandel::BasicScreen* top_probe_screen = nullptr;
};

TEST_P(InputGateTest, AnInputActsOnlyOnTheShownTopScreenItBeganOn) {
  testing::GameDriver& driver = start_play();
  App& app = *session->app();
  tandel::ScreenSystem& screens = system();
  host->control().add_child(host_probe);
  day_screen->control().add_child(filler_probe);
  const uint64_t apart = 80 / app.update_step_ms();
  ASSERT_GE(apart, 2u);

  const auto no_text = [](GateInput input) -> const char* {
    return input == GateInput::text ? "no field there takes text" : nullptr;
  };
  // Every input meets the name form and the day's end; the other screens,
  // behind the same gate, meet the presses that act on them, so the table
  // stays short.
  const auto acting_inputs = [](GateInput input) -> const char* {
    switch (input) {
      case GateInput::left_click:
      case GateInput::double_click:
      case GateInput::enter:
      case GateInput::escape:
      case GateInput::held_key:
        return nullptr;
      default:
        return "met on the name form and the day's end";
    }
  };
  std::vector<GateScreen> rows;
  for (testing::PlayScreen& up : play_screens()) {
    // The press timing's test meets a hint's presses; the lessons pass the same gate.
    if (std::string(up.name) == "a hint") continue;
    GateScreen row;
    row.up = up;
    row.skip = acting_inputs;
    const std::string name = up.name;
    if (name == "the name form opened by a press") {
      row.skip = [](GateInput) -> const char* { return nullptr; };
      row.field = [&] { return dynamic_cast<NewUserScreen&>(*opened).edit().text(); };
    } else if (name == "the day's end") {
      row.skip = no_text;
    }
    rows.push_back(std::move(row));
  }

  for (const GateScreen& row : rows) {
    SCOPED_TRACE(row.up.name);
    for (const GateInput input : gate_inputs) {
      if (row.skip(input) != nullptr) continue;
      SCOPED_TRACE(gate_input_name(input));
      for (const GateMoment moment : gate_moments) {
        SCOPED_TRACE(gate_moment_name(moment));
        // A held key has one press, so no second one; text has nothing
        // left of it once typed unless its key is held.
        if (moment == GateMoment::second_of_two && input == GateInput::held_key) continue;
        ASSERT_EQ(top_basic(), host.get());
        host_probe.heard = filler_probe.heard = 0;
        top_probe.reset();
        top_probe_screen = nullptr;
        // The host opens a screen opened by a press on the first input it
        // hears; what a screen under the top one hears is counted.
        bool armed = row.up.opened_by_press;
        int heard_under = 0;
        host_probe.on_hear = [&] {
          if (top_basic() != host.get()) ++heard_under;
          if (armed && top_basic() == host.get()) {
            armed = false;
            row.up.open();
          }
        };
        filler_probe.on_hear = [&] {
          if (top_basic() != day_screen.get()) ++heard_under;
        };
        // A cell's presses are new ones, not the second of the last cell's.
        ASSERT_TRUE(driver.run_ticks(20));
        driver.move_at(driver.tick() + 1, 30, 30);
        const uint64_t t = driver.tick() + 2;
        // The opening press for the moments where the input itself does not open it.
        const auto bring_up = [&](uint64_t at) {
          if (row.up.opened_by_press) {
            button(at, platform::MouseButton::Left, true);
            button(at + 1, platform::MouseButton::Left, false);
          } else {
            driver.at(at, [&] { row.up.open(); });
          }
        };
        uint64_t until = t + 4;
        switch (moment) {
          case GateMoment::before_it_appeared:
            if (row.up.opened_by_press) {
              (void)begin(input, t);  // it opens the screen
            } else {
              (void)begin(input, t);
              bring_up(t + 2);
            }
            break;
          case GateMoment::during_its_fade:
            bring_up(t);
            break;
          case GateMoment::second_of_two: {
            const uint64_t after = whole(input, t);
            if (!row.up.opened_by_press) bring_up(after);
            (void)whole(input, t + apart);
            until = t + apart + 4;
            break;
          }
          case GateMoment::once_shown:
            bring_up(t);
            break;
        }
        ASSERT_TRUE(run_watching(row, until));
        if (moment == GateMoment::during_its_fade) {
          tandel::BasicScreen* fading = row.up.screen();
          ASSERT_NE(fading, nullptr);
          attach_top_probe(*fading);
          ASSERT_NE(fading->push_effect(), nullptr) << "no fade to press in";
          const uint64_t after = begin(input, driver.tick() + 1);
          // The fade still runs as the input's last message comes in.
          bool fading_then = false;
          driver.at(after - 1, [&] { fading_then = fading->push_effect() != nullptr; });
          ASSERT_TRUE(run_watching(row, after));
          ASSERT_TRUE(fading_then) << "the input came after the fade";
        }
        ASSERT_TRUE(run_until_shown(row)) << "never shown; on top: " << driver.stack().back().type;
        uint64_t done = driver.tick() + 1;
        switch (moment) {
          case GateMoment::before_it_appeared:
          case GateMoment::during_its_fade:
            done = end(input, done);
            break;
          case GateMoment::second_of_two:
            break;
          case GateMoment::once_shown:
            done = whole(input, done);
            break;
        }
        ASSERT_TRUE(run_watching(row, done + 3));
        // Typed text is never lost: text typed for the screen as it comes up
        // lands once it is shown, but none that the press opening it typed.
        const bool text = input == GateInput::text;
        const bool acts = moment == GateMoment::once_shown || (text && moment == GateMoment::during_its_fade);
        if (input == GateInput::held_key) {
          EXPECT_EQ(top_probe->repeats > 0, acts) << "its repeats";
        }
        EXPECT_EQ(top_probe->untaken > 0, acts) << top_probe->untaken << " events acted";
        if (row.field && text) {
          const std::wstring now = row.field();
          EXPECT_EQ(now, moment == GateMoment::before_it_appeared ? L"" : L"bb")
              << "the field holds \"" << std::string(now.begin(), now.end()) << "\"";
        }
        EXPECT_EQ(heard_under, 0) << "a screen under the top one heard it";
        host_probe.on_hear = nullptr;
        filler_probe.on_hear = nullptr;
        top_probe.reset();
        top_probe_screen = nullptr;
        // Back to the host for the next cell.
        for (int i = 0; i < 8 && top_basic() != host.get(); ++i) {
          driver.at(driver.tick() + 1, [&] {
            if (top_basic() != host.get() && screens.no_queued_commands()) screens.pop_screen();
          });
          ASSERT_TRUE(driver.run_ticks(2));
        }
        opened.reset();
        ASSERT_EQ(top_basic(), host.get()) << driver.stack().back().type;
      }
    }
  }
}

// Enter or Escape pressed twice 80 or 100 ms apart on the shown day's end,
// a notice or the ending pictures closes it once: the screen it reveals
// takes nothing of the second press.
TEST_P(InputGateTest, AKeyPressedTwiceOnAClosingScreenActsOnceNotOnWhatItReveals) {
  testing::GameDriver& driver = start_play();
  host->control().add_child(host_probe);
  const uint64_t step = session->app()->update_step_ms();
  for (testing::PlayScreen& up : play_screens()) {
    const std::string name = up.name;
    if (name != "the day's end" && name != "a notice" && name != "the ending pictures") continue;
    SCOPED_TRACE(name);
    for (const int key_code : {platform::vk::Escape, platform::vk::Return}) {
      SCOPED_TRACE(key_code == platform::vk::Escape ? "Escape" : "Enter");
      for (const uint64_t apart_ms : {80, 100}) {
        SCOPED_TRACE(std::to_string(apart_ms) + " ms apart");
        const uint64_t apart = (apart_ms + step / 2) / step;
        ASSERT_EQ(top_basic(), host.get()) << driver.stack().back().type;
        host_probe.heard = host_probe.untaken = 0;
        GateScreen row;
        row.up = up;
        driver.at(driver.tick() + 1, [&] { up.open(); });
        ASSERT_TRUE(run_until_shown(row));
        const uint64_t t = driver.tick() + 1;
        key(t, key_code, true);
        key(t + 1, key_code, false);
        key(t + apart, key_code, true);
        key(t + apart + 1, key_code, false);
        ASSERT_TRUE(driver.run_ticks(apart + 4));
        EXPECT_EQ(top_basic(), host.get()) << driver.stack().back().type;
        EXPECT_EQ(host_probe.untaken, 0) << "the second press acted on the screen the first revealed";
        opened.reset();
        top_probe.reset();
        top_probe_screen = nullptr;
        ASSERT_TRUE(driver.run_ticks(20));
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(BothModes, InputGateTest, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return std::string(info.param ? "ThreeD" : "TwoD");
                         });

}  // namespace
}  // namespace orvan::velmora
