#pragma once
#include <cstdint>
#include <string>

namespace Quib {

class DialogListener;
class Font;

// What the widget tree needs of the application that owns its manager: the
// cursor, the 3-D mode, system fonts, the clipboard, and for dialogs the
// listener, one step of the main loop and killing a dialog. The application base derives from it
// and hands itself to the manager's constructor; the widget library cannot
// see the application itself. The defaults answer as if there were none.
class WidgetHost {
 public:
  WidgetHost();
  WidgetHost(const WidgetHost&) = delete;
  WidgetHost& operator=(const WidgetHost&) = delete;

  // 0 arrow, 1 hand, 2 dragging, ... (the application's cursor numbers).
  virtual void SetCursorId(int /*cursorId*/) {}
  virtual bool Is3DMode() { return false; }
  // Whether the application has the input focus.
  virtual bool AppHasFocus() { return true; }
  // A new system font that the caller owns; null when none can be made.
  virtual Font* MakeSysFont(const std::string& /*face*/, int /*pointSize*/, int /*characterSet*/,
                            bool /*bold*/, bool /*italic*/, bool /*underline*/) {
    return nullptr;
  }
  // Where dialogs report (the application itself).
  virtual DialogListener* GetDialogListener() { return nullptr; }
  // One turn of the main loop; false once the program is shutting down.
  virtual bool RunOneStep() { return false; }
  virtual bool KillDialogById(int /*dialogId*/) { return false; }
  // The clipboard's text (narrow, as the edit field passes it).
  virtual void CopyToClipboard(const std::string& /*text*/) {}
  virtual std::string GetClipboardText() { return std::string(); }
  // Whether a press of the mouse (its click code, a double click's second
  // press included) is to reach the widgets, and whether a release ends its
  // press acting: the application may turn away one begun before what is on
  // top of it changed. Told of every press and release, in order.
  virtual bool MouseButtonActs(int /*clickCode*/, bool /*down*/) { return true; }
  // The same for a key's press or repeat, typed text and a turn of the wheel
  // (the window message as the window gave it): false when it is to reach no
  // widget. A key's release is told too, and always reaches them.
  virtual bool KeyboardInputActs(std::uint32_t /*message*/, std::uint32_t /*wparam*/,
                                 std::int32_t /*lparam*/) {
    return true;
  }
  // Whether the message waits, with all that came after it, for a later
  // turn of the loop: typed text for a field that is not shown yet.
  virtual bool KeyboardInputWaits(std::uint32_t /*message*/, std::uint32_t /*wparam*/,
                                  std::int32_t /*lparam*/) {
    return false;
  }

 protected:
  ~WidgetHost();
};

// The living host (the application), null before it is made and after it died.
extern WidgetHost* gWidgetHost;

class WidgetContainer;
// The host of the widget's manager, else the living host; null when none.
WidgetHost* HostOf(const WidgetContainer* widget);

}  // namespace Quib
