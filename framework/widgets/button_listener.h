#pragma once

namespace Quib {

// What a button reports to its owner; every report starts with the button's
// id so that one listener serves many buttons. An interface without data:
// implementers override what they need.
class ButtonListener {
 public:
  virtual void OnButtonPress(int id, int /*clickCount*/) { OnButtonPressed(id); }
  virtual void OnButtonPressed(int /*id*/) {}
  virtual void OnButtonReleased(int /*id*/) {}
  virtual void OnButtonHeld(int /*id*/) {}
  virtual void OnButtonMouseEnter(int /*id*/) {}
  virtual void OnButtonMouseLeave(int /*id*/) {}
  virtual void OnButtonMouseMove(int /*id*/, int /*x*/, int /*y*/) {}

 protected:
  // Never deleted through this interface; virtual so that a listener
  // class that others derive from can still be owned by its own type.
  virtual ~ButtonListener() = default;
};

}  // namespace Quib
