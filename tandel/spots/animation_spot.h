#pragma once
// Plays a strip animation: one frame of the strip image at a time, advanced by
// the game tick, forwards or backwards, once or in a loop, optionally
// additive, tinted, scaled and rotated. Scaling and turning about the frame's
// centre with sub-pixel placement happen only in 3-D mode; 2-D mode scales
// about the centre at whole pixels and ignores the angle.

#include <memory>
#include <string>

#include "framework/graphics/color.h"
#include "libs/core/vector2.h"
#include "tandel/spots/basic_spot.h"

namespace Quib {
class MemoryImage;
}

namespace orvan::tandel {

class AnimationData;

class AnimationSpot : public BasicSpot {
 public:
  AnimationSpot();
  ~AnimationSpot() override;

  // Takes the strip's frame data (cached by the language skin when there is
  // one) and gives the spot the frame size.
  void set_image(Quib::MemoryImage* image);
  Quib::MemoryImage* image() const;
  bool has_image() const;

  // Set the image first. Without frames the frame time is 100 ms.
  void set_play_time(float seconds);
  float play_time() const;
  void set_time(float seconds);
  float time() const;

  void play();
  void stop();
  void pause();
  void resume();
  // Playing and not paused.
  bool is_playing() const;
  bool is_finished() const;
  void set_loop(bool loop);
  bool loop() const;
  void set_additive();
  bool is_additive() const;
  // When false, a finished animation stays drawn at the frame it was rewound to.
  void set_hide_when_finished(bool hide);
  // 0 forward, 1 backward; another value throws at the next advance.
  void set_direction(int direction);
  int direction() const;
  void set_angle(float radians);
  float angle() const;
  void set_scale(float scale);
  float scale() const;
  void set_color(const Quib::Color& color);
  const Quib::Color& color() const;
  float alpha() const;
  // Clamped to 0..255 after scaling.
  void set_alpha(float alpha);
  void set_exact_position(const math::Vector2<float>& p);
  math::Vector2<float> exact_position() const;

  std::shared_ptr<AnimationData> animation_data() const;
  int frame_count() const;
  // The frame to show at the current time.
  int frame_index() const;
  math::Rect2 frame_rect() const;

  virtual AnimationSpot* clone() const;

 protected:
  void draw_impl(Quib::Graphics& g) override;
  bool update_impl(float dt) override;
  void on_position_changed() override;

 private:
  struct State;
  bool recompute_frame_();
  std::unique_ptr<State> anim_;
};

// Sets the spot up from a skin path of the language skin: its position, the
// loaded image resource whose id is the path itself, the values "play_time"
// (required), "loop" and "additive". The spot is not started. Raises the
// skin's errors (a missing image, a missing or bad play time).
void load_animation_spot(AnimationSpot& spot, const std::string& path);

}  // namespace orvan::tandel
