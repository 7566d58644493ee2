#pragma once
#include <array>
#include <memory>

#include "animation/a3d/texture_animation.h"
#include "animation/controllers/controller.h"
#include "animation/interpolators/linear_interpolator.h"
#include "animation/math/matrix4.h"

namespace orvan::tandel::a3d {

// Sets its material's texture index from a texture animation.
class TextureAnimationController : public g::Controller {
 public:
  static constexpr const char* factory_name =
      "class orvan::tandel::a3d::TextureAnimationController";

  // Shared with the copies of the controller and with other controllers.
  std::shared_ptr<TextureAnimation> animation;

  // Without a texture animation, or without a material as target, nothing.
  void update(float time) override;
  void write(io::OStream& out) const override;
  // The time range becomes the texture animation's.
  void read(io::IStream& in) override;
};

// Moves, turns and scales its material's texture about the texture's centre.
class TextureTransformationController : public g::Controller {
 public:
  static constexpr const char* factory_name =
      "class orvan::tandel::a3d::TextureTransformationController";
  enum Channel { offset_u, offset_v, scale_u, scale_v, angle };

  std::array<g::LinearFloatInterpolator, 5> channels;
  std::array<float, 5> defaults{0.0f, 0.0f, 1.0f, 1.0f, 0.0f};
  float key_range_start = 0.0f;
  float key_range_end = 1.0f;
  math::Matrix4 matrix;

  void update(float time) override;
  // The texture matrix at a local time.
  math::Matrix4 texture_matrix(float local_time) const;
  void write(io::OStream& out) const override;
  // The time range becomes the channels' key range.
  void read(io::IStream& in) override;
  void take_key_range();
};

}  // namespace orvan::tandel::a3d
