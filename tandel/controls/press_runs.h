#pragma once
// An input can act only on the screens it began on: each mouse button's
// press (its click run, for a double click) and each key's press (its
// repeats and the text it types) remember the change of the top screen they
// began at, and one begun while the top was not yet shown is void.
#include <array>
#include <cstdint>

namespace orvan::tandel {

class PressRuns {
 public:
  static constexpr int key_count = 256;

  // A press or release of `button` (0 left, 1 right, 2 middle) at the top
  // change `top_changes`; `second`: a double click's second press, which
  // belongs to the run its first began; `shut`: the top screen is not shown
  // yet (the press is swallowed, its release too). Whether it acts.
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

  // A key going down (a first press, or a repeat while it is held) or up,
  // at step `now`. A repeat belongs to its key's press; a release always
  // comes through, as it only ends what the press held. A second press
  // within `double_press` steps of the first belongs to the first's run, as
  // a double click's second press does: Enter or Escape pressed twice fast
  // acts once, not on a screen the first one opened or revealed.
  bool follow_key(int key, bool down, bool repeat, std::uint64_t top_changes, bool shut, std::uint64_t now,
                  std::uint64_t double_press) {
    if (key < 0 || key >= key_count) return !down || !shut;
    Press& press = keys_[static_cast<std::size_t>(key)];
    if (!down) {
      press.held = false;
      return true;
    }
    if (!repeat || !press.held) {
      const bool second = !repeat && press.seen && now - press.at < double_press;
      if (second) {
        press.held = true;
        if (shut) press.void_ = true;
      } else {
        press = {top_changes, shut, true, true};
      }
      press.at = now;
    }
    last_key_ = key;
    return press.acts(top_changes);
  }
  // Text typed belongs to the key held that typed it; text no key holds
  // (pasted, composed) only waits for the top to be shown.
  bool follow_text(std::uint64_t top_changes, bool shut) const {
    if (last_key_ < 0) return !shut;
    const Press& press = keys_[static_cast<std::size_t>(last_key_)];
    return press.held ? press.acts(top_changes) : !shut;
  }

 private:
  struct Press {
    std::uint64_t began_at = 0;
    bool void_ = false;
    bool seen = false;
    bool held = false;
    std::uint64_t at = 0;
    bool acts(std::uint64_t top_changes) const {
      return !seen || (!void_ && began_at == top_changes);
    }
  };
  Press buttons_[3];
  std::array<Press, key_count> keys_{};
  int last_key_ = -1;
};

}  // namespace orvan::tandel
