#pragma once
// The behaviour every button shares: it follows the cursor events it is
// offered, keeps a hovered and a selected (pressed) flag, announces each
// change through four operations with a state sound, and runs its action when
// a press is released over it. It draws nothing; derived buttons pick their
// look in the four state operations.

#include <functional>
#include <memory>
#include <string>

#include "tandel/controls/control.h"

namespace Quib {
class MemoryImage;
}

namespace orvan::tandel {

class BasicButton : public Control {
 public:
  // Position and size, an "/input_mask" image and a "/sound" path from the
  // skin; the widget shows the hand cursor.
  BasicButton(Control& parent, const std::string& path);
  BasicButton();
  ~BasicButton() override;

  std::shared_ptr<Tooltip> tooltip() const override;
  EventInterest accepts_event(const events::Event& event) override;
  EventTaken on_event(const events::Event& event) override;
  int pointer_shape(math::Point2<int> point) const override;

  virtual void on_selected();
  virtual void on_deselected();
  virtual void on_activated();
  virtual void on_deactivated();

  void set_action(std::function<void()> action);
  void set_hover_callback(std::function<void(bool)> callback);  // the program sets none
  // A mask switches to own-cursor mode; null gives the widget's hand cursor back.
  void set_input_mask(std::shared_ptr<Quib::MemoryImage> mask);  // the program sets none
  void use_own_cursor();
  // "%state%" in the template stands for the state word.
  void set_sound(const std::string& sound_template);

  bool is_selected() const;
  bool is_hovered() const;
  // 3 disabled, 2 selected, 1 hovered, 0 normal.
  int state() const;
  // A change to true also runs the action.
  void set_selected(bool selected);
  void deselect() { set_selected(false); }
  bool hit_test(math::Point2<int> screen_point) const;
  void play_state_sound(const std::string& state_word);

 private:
  struct Record_;
  std::unique_ptr<Record_> record_;
};

}  // namespace orvan::tandel
