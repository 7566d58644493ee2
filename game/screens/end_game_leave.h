#pragma once
// How a screen of a running game leaves when the game is asked to end. It
// is told so in on_enter_top, and that may happen inside the very command
// batch whose return to the main menu takes every screen down and pushes
// the main menu: a pop queued there would run after that push and take the
// main menu with it, leaving an empty stack. So the screen only notes the
// request and leaves in its next update, when it is still on top and
// nothing else is queued.

namespace orvan::tandel {
class BasicScreen;
}

namespace orvan::velmora {

class EndGameLeave {
 public:
  void request() { pending_ = true; }
  void cancel() { pending_ = false; }
  bool pending() const { return pending_; }
  // From the screen's update: pops the screen once it is on top with no
  // command queued. True while the leave is pending (the update should do
  // nothing else).
  bool update(tandel::BasicScreen& screen);

 private:
  bool pending_ = false;
};

}  // namespace orvan::velmora
