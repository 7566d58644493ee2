#pragma once
// A short flying effect on the farm field: a particle emitter carried from
// where something happened to its destination along a bent curve within a
// set time, its particles shrinking as the time runs out.

#include <string>

#include "game/world/visual_object.h"
#include "libs/core/ref_handle.h"
#include "libs/core/vector2.h"

namespace orvan::g {
class CubicInterpolator;
}
namespace orvan::tandel {
class ParticleEmitter;
class StaticParticles;
}  // namespace orvan::tandel

namespace orvan::velmora {

// Three keys: the start at 0, the middle pushed right and up by k at half
// the time, the end at the time; a default cubic curve through them.
class InterpolatorManager {
 public:
  using Vector2 = math::Vector2<float>;

  InterpolatorManager();
  ~InterpolatorManager();
  InterpolatorManager(const InterpolatorManager&) = delete;
  InterpolatorManager& operator=(const InterpolatorManager&) = delete;

  void set_start(const Vector2& start) { start_ = start; }
  void set_end(const Vector2& end) { end_ = end; }
  void set_time(float seconds) { time_ = seconds; }
  void set_k(float pixels) { k_ = pixels; }
  const Vector2& start() const { return start_; }
  const Vector2& end() const { return end_; }
  float time() const { return time_; }
  float k() const { return k_; }

  void rebuild();
  // Evaluated on a copy, so the shared curve stays as built.
  Vector2 position_at(float t) const;
  void update(float dt) { (void)dt; }

  const g::CubicInterpolator& curve() const { return *curve_.get(); }

 private:
  RefHandle<g::CubicInterpolator> curve_;
  Vector2 start_{200.0f, 200.0f};
  Vector2 end_{800.0f, 600.0f};
  float time_ = 10.0f;
  float k_ = 30.0f;
};

class EffectsObject : public VisualObject {
 public:
  using Vector2 = math::Vector2<float>;

  // Reads "time", "interpolator_k" and "part_path" of "root/effects/" + name
  // from the common properties and adds the emitter of its "particles".
  explicit EffectsObject(const std::string& name);
  ~EffectsObject() override;
  EffectsObject(const EffectsObject&) = delete;
  EffectsObject& operator=(const EffectsObject&) = delete;

  // A new emitter with the image file part path + image name; the current
  // one stays when there is no such image.
  void spawn_particles(const std::string& image_name);
  void set_path(const Vector2& start, const Vector2& end);

  int draw_priority() const override { return priority_base_ + 410; }
  void update(float dt) override;
  void draw(Quib::Graphics& graphics) override;

  const std::string& name() const { return name_; }
  const std::string& property_path() const { return property_path_; }
  const std::string& part_path() const { return part_path_; }
  float time() const { return time_; }
  float interpolator_k() const { return interpolator_k_; }
  float elapsed() const { return elapsed_; }
  float remaining() const { return remaining_; }
  const Vector2& position() const { return position_; }
  tandel::ParticleEmitter* emitter() const { return emitter_; }
  tandel::StaticParticles& particles() const { return *particles_.get(); }
  const InterpolatorManager& interpolator() const { return *interpolator_.get(); }

 private:
  RefHandle<InterpolatorManager> interpolator_;
  RefHandle<tandel::StaticParticles> particles_;
  float time_ = 0.0f;
  float elapsed_ = 0.0f;
  float interpolator_k_ = 0.0f;
  int priority_base_ = 0;
  std::string part_path_;
  std::string property_path_;
  std::string name_;
  tandel::ParticleEmitter* emitter_ = nullptr;  // owned by the particle control
  float size_start_ = 0.0f;
  float size_end_ = 0.0f;
  float remaining_ = 0.0f;
  Vector2 position_{0.0f, 0.0f};
};

}  // namespace orvan::velmora
