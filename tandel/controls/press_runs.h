#pragma once
// An input can act only on the screens it began on: each mouse button's
// press (its click run, for a double click) and each key's press (its
// repeats) remember the change of the top screen they began at, and one
// begun while the top was not yet shown is void.
//
// A run of presses of one key or button begins with a press that acted;
// within the double-press time of that first press (never of a later one),
// a further press is bound to it only when the top changed since: Enter or
// Escape pressed twice fast acts once, not on a screen the first opened or
// revealed. A void press begins no run, a press past the time begins a new
// one, and a key tapped on a screen it does not change acts on every tap.
#include <array>
#include <cstdint>

namespace orvan::tandel {

class PressRuns {
 public:
  static constexpr int key_count = 256;

  // A press or release of `button` (0 left, 1 right, 2 middle) at the top
  // change `top_changes`, at step `now`; `second`: a double click's second
  // press; `shut`: the top screen is not shown yet (the press is swallowed,
  // its release too). Whether it acts.
  bool follow(int button, bool down, bool second, std::uint64_t top_changes, bool shut, std::uint64_t now,
              std::uint64_t double_press) {
    Press& press = buttons_[button];
    if (down) press.begin(second && press.binds(top_changes, now, double_press), top_changes, shut, now, double_press);
    return press.acts(top_changes);
  }
  // Whether what `button` holds began at `top_changes` (and is not void).
  bool acts(int button, std::uint64_t top_changes) const {
    return buttons_[button].acts(top_changes);
  }

  // A key going down (a first press, or a repeat while it is held) or up,
  // at step `now`. A repeat belongs to its key's press; a release always
  // comes through, as it only ends what the press held.
  bool follow_key(int key, bool down, bool repeat, std::uint64_t top_changes, bool shut, std::uint64_t now,
                  std::uint64_t double_press) {
    if (key < 0 || key >= key_count) return !down || !shut;
    Press& press = keys_[static_cast<std::size_t>(key)];
    if (!down) {
      press.held = false;
      return true;
    }
    if (!repeat || !press.held) press.begin(press.binds(top_changes, now, double_press), top_changes, shut, now, double_press);
    return press.acts(top_changes);
  }

 private:
  struct Press {
    std::uint64_t began_at = 0;
    bool void_ = false;
    bool seen = false;
    bool held = false;
    // The run's first press: its step and top change; whether it acted.
    std::uint64_t run_at = 0;
    std::uint64_t run_top = 0;
    bool run_acted = false;
    bool acts(std::uint64_t top_changes) const {
      return !seen || (!void_ && began_at == top_changes);
    }
    // A press now belongs to the run, on a top its first press changed.
    bool binds(std::uint64_t top_changes, std::uint64_t now, std::uint64_t double_press) const {
      return seen && run_acted && now - run_at < double_press && top_changes != run_top;
    }
    void begin(bool bound, std::uint64_t top_changes, bool shut, std::uint64_t now, std::uint64_t double_press) {
      seen = true;
      held = true;
      if (bound) {
        void_ = true;
        return;
      }
      began_at = top_changes;
      void_ = shut;
      // Within the time of a first press that acted, the run goes on.
      if (run_acted && now - run_at < double_press && run_top == top_changes) return;
      run_at = now;
      run_top = top_changes;
      run_acted = !shut;
    }
  };
  Press buttons_[3];
  std::array<Press, key_count> keys_{};
};

}  // namespace orvan::tandel
