#pragma once
// An arrow button of a skinned scroll bar: normal, active and selected images
// from the skin, stepping its bar when pressed.

#include <memory>
#include <string>

#include "framework/widgets/button_listener.h"
#include "framework/widgets/scrollbutton_widget.h"

namespace Quib {
class Image;
}

namespace orvan::tandel {

class ScrollBar;

class ScrollBarButton : public Quib::ScrollbuttonWidget {
 public:
  // type: 1 up, 2 down (3 and 4 act as 1 and 2). Adds itself to the bar.
  ScrollBarButton(ScrollBar* bar, int type, const std::string& skin_path);
  ~ScrollBarButton() override;

  void Draw(Quib::Graphics* g) override;
  void MouseEnter() override;
  void MouseLeave() override;
  void MouseDownCode(int mx, int my, Quib::ClickCode code) override;
  void MouseUpAt(int mx, int my) override;

  class BL : public Quib::ButtonListener {
   public:
    explicit BL(ScrollBarButton* button) : button(button) {}
    void OnButtonPressed(int id) override;
    ScrollBarButton* button;
  };

 private:
  void show(Quib::Image* image);

  ScrollBar* bar_;
  Quib::Image* normal_ = nullptr;
  Quib::Image* active_ = nullptr;
  Quib::Image* selected_ = nullptr;
  Quib::Image* shown_ = nullptr;
  std::unique_ptr<BL> listener_;
};

}  // namespace orvan::tandel
