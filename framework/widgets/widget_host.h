#pragma once

namespace Quib {

// What the widget tree needs of the application that owns its manager: the
// cursor and the 3-D mode. The application base derives from it and hands
// itself to the manager's constructor; the widget library cannot see the
// application itself.
class WidgetHost {
 public:
  // 0 arrow, 1 hand, ... (the application's cursor numbers).
  virtual void SetCursorId(int /*cursorId*/) {}
  virtual bool Is3DMode() { return false; }

 protected:
  ~WidgetHost() = default;
};

}  // namespace Quib
