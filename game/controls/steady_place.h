#pragma once
// A shown plate or balloon keeps its place: it gives way only to what has
// stayed under it for longer than a moment (a creature passing by does not
// move it), and never sooner than a second after it last moved. One that
// waits hidden may show at once.

namespace orvan::velmora {

class SteadyPlace {
 public:
  // How long something may pass under it before it gives way.
  static constexpr float moment = 0.5f;
  // The least time between two moves.
  static constexpr float least_stay = 1.0f;

  // One step of `dt` seconds; `covering`: its place covers something now;
  // `standing`: what it covers stays there (no moment to wait out).
  // Answers whether it may move now.
  bool step(float dt, bool covering, bool standing = false) {
    since_move_ += dt;
    covered_for_ = covering ? covered_for_ + dt : 0.0f;
    return covering && (standing || covered_for_ > moment) && since_move_ >= least_stay;
  }
  // It moved or showed: its second starts again.
  void moved() {
    since_move_ = 0.0f;
    covered_for_ = 0.0f;
  }
  float since_move() const { return since_move_; }

 private:
  float since_move_ = least_stay;
  float covered_for_ = 0.0f;
};

}  // namespace orvan::velmora
