#pragma once
// The input translator's live state: where the cursor is and which keys are
// held. Events read it at the moment they are asked, not when they were made.

#include <array>
#include <cstdint>

#include "libs/core/point2.h"

namespace orvan::tandel {

class Input {
 public:
  static constexpr int key_count = 256;

  Input() = default;
  virtual ~Input() = default;

  // Screen coordinates; (0, 0) until the first mouse move.
  math::Point2<int> position() const { return position_; }
  void set_position(math::Point2<int> position) { position_ = position; }
  // Keys outside 0..255 are never down and cannot be set.
  bool is_key_down(int key) const { return key >= 0 && key < key_count && keys_[key] == 1; }
  void set_key_down(int key, bool down) {
    if (key >= 0 && key < key_count) keys_[key] = down ? 1 : 0;
  }

 private:
  math::Point2<int> position_{0, 0};
  std::array<uint8_t, key_count> keys_{};
};

}  // namespace orvan::tandel
