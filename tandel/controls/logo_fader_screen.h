#pragma once
// A queue of logos shown one after another on a background colour: each
// fades in, holds and fades out. A click or key press may skip the rest; a
// callback runs when the queue is done. Each phase lasts
// ceil(phase time / step) updates, because the timer moves only in updates
// that follow a draw.

#include <functional>
#include <memory>
#include <string>

#include "framework/graphics/color.h"
#include "tandel/controls/basic_screen.h"

namespace Quib {
class FlashWidget;
class Graphics;
class MemoryImage;
}  // namespace Quib

namespace orvan::tandel {

class LogoFaderObject {
 public:
  virtual ~LogoFaderObject() = default;
  // alpha 0..1.
  virtual void draw(Quib::Graphics& g, float alpha) = 0;
};

// A picture stretched over the application area.
class ImageLogoFaderObject : public LogoFaderObject {
 public:
  explicit ImageLogoFaderObject(std::shared_ptr<Quib::MemoryImage> image)
      : image_(std::move(image)) {}
  void draw(Quib::Graphics& g, float alpha) override;

 private:
  std::shared_ptr<Quib::MemoryImage> image_;
};

// A movie that fades in and out of black under an opaque cover. Without a
// movie player only the cover is seen.
class FlashLogoFaderObject : public LogoFaderObject {
 public:
  explicit FlashLogoFaderObject(const std::string& movie_file);
  ~FlashLogoFaderObject() override;
  void draw(Quib::Graphics& g, float alpha) override;
  float alpha() const { return alpha_; }

 private:
  std::unique_ptr<Quib::FlashWidget> movie_;
  std::unique_ptr<Quib::MemoryImage> cover_;
  float alpha_ = 0.0f;
};

class LogoFaderScreen : public BasicScreen {
 public:
  enum Phase { idle = 0, fading_in = 1, holding = 2, fading_out = 3 };

  explicit LogoFaderScreen(ScreenSystem& system);
  ~LogoFaderScreen() override;

  void add_image(std::shared_ptr<Quib::MemoryImage> image);
  void add_logo(std::shared_ptr<LogoFaderObject> logo);
  void set_hold_time(float seconds);  // the program keeps the default times
  void set_fade_time(float seconds);  // the program keeps the default times
  // Time taken off per update.
  void set_step(float seconds);
  void set_cancellable(bool cancellable);
  void disable_cancel() { set_cancellable(false); }
  void set_finished_callback(std::function<void()> callback);
  // Re-creates the background filled with the colour; the program keeps black.
  void set_background_colour(const Quib::Color& colour);

  void update() override;
  void draw_overlay(Quib::Graphics& g) override;

  int phase() const;
  float timer() const;
  std::size_t logo_count() const;
  // What a click or key press does.
  void skip();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace orvan::tandel
