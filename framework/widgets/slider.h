#pragma once
#include "framework/widgets/widget.h"

namespace Quib {

class Image;

// Hears a slider's value (0 to 1).
class SliderListener {
 public:
  virtual void OnSliderValue(int /*sliderId*/, double /*value*/) {}

 protected:
  ~SliderListener() = default;
};

// A slider drawn from a track strip of three cells (cap, middle, cap) and a
// thumb image. A press beside the thumb jumps there and reports at the
// release; dragging the thumb reports every change.
class Slider : public Widget {
 public:
  SliderListener* listener;  // not owned
  double value = 0;          // 0 to 1
  int id;
  Image* trackImage;  // not owned
  Image* thumbImage;  // not owned
  bool dragging = false;
  int grabOffsetX = 0;  // where the thumb was grabbed
  int grabOffsetY = 0;
  bool horizontal = true;

  Slider(Image* track, Image* thumb, int sliderId, SliderListener* sliderListener);

  virtual void SetValue(double newValue);
  virtual bool AlwaysTrue();

  void Draw(Graphics* g) override;
  void MouseLeave() override;
  void MouseMove(int mx, int my) override;
  void MouseDownCode(int mx, int my, ClickCode code) override;
  void MouseUpAt(int mx, int my) override;
  void MouseDrag(int mx, int my) override;

 private:
  int ThumbLength() const;
  // How far the thumb can move; 0 or less when it cannot.
  int Travel() const;
  bool OverThumb(int mx, int my) const;
  void SetCursor(int cursorId);
};

}  // namespace Quib
