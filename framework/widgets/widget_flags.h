#pragma once

namespace Quib {

// Per-walk permission bits of the widget tree.
struct WidgetFlag {
  enum : int {
    Update = 0x01,
    MarkDirty = 0x02,  // marked dirty on every update walk
    Draw = 0x04,
    Clip = 0x08,
    Mouse = 0x10,
    Focus = 0x20,
  };
  static constexpr int Default = Update | Draw | Clip | Mouse | Focus;  // 0x3D
};

// Changes the flags of a subtree: (flags | addFlags) & ~removeFlags.
struct FlagsMod {
  int addFlags = 0;
  int removeFlags = 0;

  int Apply(int flags) const { return (flags | addFlags) & ~removeFlags; }
};

// The flags a walk carries: those over the modal widget and those under it.
struct ModalFlags {
  int overFlags = 0;
  int underFlags = 0;
  bool isOver = false;

  int GetFlags() const { return isOver ? overFlags : underFlags; }
};

// Applies a container's mod to both flag words for the life of a scope and
// restores them after it (also on an exception); is-over is left as it is.
class ScopedModalFlags {
 public:
  ScopedModalFlags(ModalFlags& flags, const FlagsMod& mod)
      : flags_(flags), over_(flags.overFlags), under_(flags.underFlags) {
    flags.overFlags = mod.Apply(flags.overFlags);
    flags.underFlags = mod.Apply(flags.underFlags);
  }
  ~ScopedModalFlags() {
    flags_.overFlags = over_;
    flags_.underFlags = under_;
  }
  ScopedModalFlags(const ScopedModalFlags&) = delete;
  ScopedModalFlags& operator=(const ScopedModalFlags&) = delete;

 private:
  ModalFlags& flags_;
  int over_;
  int under_;
};

// Mouse button bits in masks.
enum MouseButtonBit : int { kLeftButtonBit = 1, kRightButtonBit = 2, kMiddleButtonBit = 4 };

// A mouse button and its click count in one int: 1 left, 2 left double,
// -1 right, -2 right double, 3 middle. Any negative code is the right button.
using ClickCode = int;

inline int ClickCodeButtonBit(ClickCode code) {
  if (code < 0) return kRightButtonBit;
  if (code == 3) return kMiddleButtonBit;
  return kLeftButtonBit;
}

struct Insets {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;

  Insets() = default;
  Insets(int l, int t, int r, int b) : left(l), top(t), right(r), bottom(b) {}
};

}  // namespace Quib
