#pragma once
// Screens with a root control in a widget manager, and controls that write
// the events they receive into a log.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "framework/widgets/widget_manager.h"
#include "tandel/controls/control.h"
#include "tandel/controls/screen_control.h"
#include "tandel/controls/screen_system.h"

namespace orvan::tandel::test {

using Log = std::vector<std::string>;

std::string event_name(const events::Event& event);

// Interested in every event (or only those `interest` accepts); takes the
// events `take` answers true for; writes "<name> <event> [taken by <other>]".
class RecordingControl : public Control {
 public:
  RecordingControl(Log* log, std::string name) : log_(log), name_(std::move(name)) {}
  std::function<bool(const events::Event&)> interest;
  std::function<bool(const events::Event&)> take;
  std::function<void(const events::Event&)> also;

  EventInterest accepts_event(const events::Event& event) override {
    return !interest || interest(event);
  }
  EventTaken on_event(const events::Event& event) override;
  const std::string& name() const { return name_; }

 private:
  Log* log_;
  std::string name_;
};

// A screen whose root control spans the screen and lies in the manager.
class TestScreen : public screens::Screen {
 public:
  TestScreen(ScreenSystem& system, Log* log, std::string name);
  ~TestScreen() override;
  ScreenControl& root() { return root_; }
  void update() override {
    if (log_) log_->push_back(name_ + " update");
  }

 private:
  Log* log_;
  std::string name_;
  ScreenControl root_;
};

inline std::string event_name(const events::Event& event) {
  if (dynamic_cast<const PositionEvent*>(&event)) return "move";
  if (dynamic_cast<const SelectPressEvent*>(&event)) return "select_press";
  if (dynamic_cast<const SelectReleaseEvent*>(&event)) return "select_release";
  if (dynamic_cast<const OpenEvent_*>(&event)) return "open";
  if (dynamic_cast<const ContextPressEvent*>(&event)) return "context_press";
  if (dynamic_cast<const ContextReleaseEvent*>(&event)) return "context_release";
  if (dynamic_cast<const ContextOpenEvent*>(&event)) return "context_open";
  if (dynamic_cast<const MiddlePressEvent*>(&event)) return "middle_press";
  if (dynamic_cast<const MiddleReleaseEvent*>(&event)) return "middle_release";
  if (dynamic_cast<const WheelEvent*>(&event)) return "wheel";
  if (dynamic_cast<const KeyPressEvent*>(&event)) return "key_press";
  if (dynamic_cast<const KeyReleaseEvent*>(&event)) return "key_release";
  if (dynamic_cast<const CharEvent*>(&event)) return "char";
  return "event";
}

inline EventTaken RecordingControl::on_event(const events::Event& event) {
  std::string line = name_ + " " + event_name(event);
  if (auto* by = dynamic_cast<RecordingControl*>(event.taken_by()))
    line += " taken by " + by->name();
  else if (event.taken_by() != nullptr)
    line += " taken";
  if (log_) log_->push_back(line);
  if (also) also(event);
  return take && take(event);
}

// The test screens live in a manager; this file's tests keep them in a
// system whose widget manager is set.
inline TestScreen::TestScreen(ScreenSystem& system, Log* log, std::string name)
    : screens::Screen(system), log_(log), name_(std::move(name)), root_(*this) {
  root_.set_dimensions({800, 600});
  if (system.widget_manager() != nullptr) system.widget_manager()->AddWidget(root_.widget());
}

inline TestScreen::~TestScreen() = default;

}  // namespace orvan::tandel::test
