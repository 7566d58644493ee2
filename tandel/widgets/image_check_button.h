#pragma once
// A button with an unchecked and a checked set of four skin images; every
// completed press toggles the check state, wherever it is released.

#include <functional>
#include <memory>
#include <string>

#include "tandel/widgets/basic_button.h"

namespace orvan::tandel {

class ImageCheckButton : public BasicButton {
 public:
  // "/normal", "/active", "/selected", "/disabled" and their "/checked-"
  // forms under the path.
  ImageCheckButton(Control& parent, const std::string& path);
  ~ImageCheckButton() override;

  void draw(Quib::Graphics& g) override;
  void on_selected() override;
  void on_deselected() override;
  void on_activated() override;
  void on_deactivated() override;

  // A change calls the toggle callback with the new state.
  void set_checked(bool checked);
  bool is_checked() const;
  void set_on_toggle(std::function<void(bool)> callback);
  Quib::MemoryImage* current_image() const;

 private:
  struct Record_;
  void choose_image_();
  std::unique_ptr<Record_> record_;
};

}  // namespace orvan::tandel
