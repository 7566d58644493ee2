#pragma once
// A button showing one skin image per state, stretched to its size.

#include <memory>
#include <string>

#include "tandel/widgets/basic_button.h"

namespace orvan::tandel {

class ImagePushButton : public BasicButton {
 public:
  // "/normal", "/active", "/selected" and "/disabled" images under the path.
  ImagePushButton(Control& parent, const std::string& path);
  ~ImagePushButton() override;

  bool is_editable() const override { return true; }
  void draw(Quib::Graphics& g) override;
  void on_selected() override;
  void on_deselected() override;
  void on_activated() override;
  void on_deactivated() override;

  // The images stay the caller's. The normal one shows at once, the others
  // at the next change of state. The program's buttons keep their skin images.
  void set_normal_image(Quib::MemoryImage* image);
  void set_active_image(Quib::MemoryImage* image);
  void set_selected_image(Quib::MemoryImage* image);
  void set_disabled_image(Quib::MemoryImage* image);
  Quib::MemoryImage* current_image() const;
  Quib::MemoryImage* disabled_image() const;
  // What a draw shows now: the disabled image while disabled, if there is one.
  Quib::MemoryImage* shown_image() const;

 private:
  struct Record_;
  void show_(Quib::MemoryImage* image);
  std::unique_ptr<Record_> record_;
};

}  // namespace orvan::tandel
