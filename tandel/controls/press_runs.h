#pragma once
// A press can act only on the screens it began on: each mouse button's press
// (its click run, for a double click) remembers the change of the top screen
// it began at, and a press swallowed whole is void.
#include <cstdint>

namespace orvan::tandel {

class PressRuns {
 public:
  // A press or release of `button` (0 left, 1 right, 2 middle) at the top
  // change `top_changes`; `second`: a double click's second press, which
  // belongs to the run its first began; `shut`: the screens turn presses
  // away now (the press is swallowed, its release too). Whether it acts.
  bool follow(int button, bool down, bool second, std::uint64_t top_changes, bool shut) {
    Press& press = buttons_[button];
    if (down) {
      if (!second || !press.seen) press = {top_changes, false, true};
      if (shut) press.void_ = true;
    }
    return press.acts(top_changes);
  }
  // Whether what `button` holds began at `top_changes` (and is not void).
  bool acts(int button, std::uint64_t top_changes) const {
    return buttons_[button].acts(top_changes);
  }

 private:
  struct Press {
    std::uint64_t began_at = 0;
    bool void_ = false;
    bool seen = false;
    bool acts(std::uint64_t top_changes) const {
      return !seen || (!void_ && began_at == top_changes);
    }
  };
  Press buttons_[3];
};

}  // namespace orvan::tandel
