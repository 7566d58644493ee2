#pragma once
// Controls that only draw: a picture or a filled rectangle. A static never
// takes input events.

#include <memory>
#include <string>

#include "framework/graphics/color.h"
#include "framework/graphics/rect.h"
#include "tandel/controls/control.h"

namespace Quib {
class MemoryImage;
}

namespace orvan::tandel {

class BasicStatic : public Control {
 public:
  BasicStatic();
  explicit BasicStatic(const std::string& path);
  BasicStatic(Control& parent, const std::string& path);
  ~BasicStatic() override;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// With on, neither the control's widget nor its children take mouse input.
void set_mouse_transparent(Control& control, bool on);

// A picture named by a skin path: the image file of the path's "path" value.
// Drawn unscaled and cut to the control at scale 1, else stretched to the
// control's size times the scale.
class StaticImage : public BasicStatic {
 public:
  explicit StaticImage(const std::string& path);
  StaticImage(Control& parent, const std::string& path);
  explicit StaticImage(Control& parent);
  ~StaticImage() override;

  void reload();
  // A different key is stored and reloaded; the program keeps the skin's.
  void set_image_key(const std::string& key);
  const std::string& image_key() const;
  // Not owned. A picture resizes the control to it; null keeps the size.
  void set_image(Quib::MemoryImage* image);
  Quib::MemoryImage* image() const;
  math::Dimensions2<int> image_size() const;
  void set_scale(float scale);
  float scale() const;

  void draw(Quib::Graphics& g) override;
  void on_resized() override;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// A filled rectangle relative to the control, drawn whole even where it
// leaves the control: the modal shade of a screen is one.
class StaticFillRect : public BasicStatic {
 public:
  explicit StaticFillRect(const std::string& path);
  explicit StaticFillRect(Control& parent);
  StaticFillRect(Control& parent, const std::string& path);

  void set_color(const Quib::Color& color);
  const Quib::Color& color() const { return color_; }
  // The control takes the rectangle's size; its position stays.
  void set_rect(const Quib::Rect& rect);
  const Quib::Rect& rect() const { return rect_; }
  math::Dimensions2<int> fill_size() const { return {rect_.width, rect_.height}; }

  void draw(Quib::Graphics& g) override;

 private:
  Quib::Color color_{0, 0, 0, 255};
  Quib::Rect rect_;
};

}  // namespace orvan::tandel
