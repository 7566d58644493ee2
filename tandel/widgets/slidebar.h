#pragma once
// The framework's slider with its track and thumb from the skin; values in
// percent.

#include <functional>
#include <memory>
#include <string>

namespace Quib {
class WidgetContainer;
}

namespace orvan::tandel {

class Slidebar {
 public:
  // Raises the skin's error when the thumb image is missing.
  Slidebar(Quib::WidgetContainer& parent, const std::string& skin_path);
  ~Slidebar();
  Slidebar(const Slidebar&) = delete;
  Slidebar& operator=(const Slidebar&) = delete;

  int value() const;
  void set_value(int percent);
  // Told the new value in percent whenever the player moves the slider.
  void set_on_change(std::function<void(int)> on_change);
  // Places the slider in its parent.
  void resize(int x, int y, int width, int height);

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace orvan::tandel
