#pragma once
// A static control that owns a particle manager, draws it, and adds emitters
// by skin path. Transparent to the mouse. Self-timed, it advances itself at
// each update of its screen by the configured step; otherwise only its
// owner's update calls advance it. Drawing never moves it.
#include <memory>
#include <string>

#include "libs/core/point2.h"
#include "tandel/controls/basic_static.h"
#include "tandel/particles/particle_manager.h"

namespace orvan::tandel {

class StaticParticles : public BasicStatic {
 public:
  StaticParticles();
  explicit StaticParticles(Control& parent);
  ~StaticParticles() override;

  // The image of the path's "path" value and the description of its "psi"
  // value; null, and nothing added, without an image.
  ParticleEmitter* add_emitter(const std::string& path, math::Point2<int> position);
  ParticleEmitter* add_emitter(const std::string& path, math::Point2<float> position);
  ParticleEmitter* spawn(std::shared_ptr<Quib::Image> image, const ParticleDescription& description,
                         float x, float y);
  bool is_alive(const ParticleEmitter* emitter) const { return manager_.is_alive(emitter); }
  void kill_all() { manager_.kill_all(); }
  void set_self_timed(bool self_timed) { self_timed_ = self_timed; }
  bool self_timed() const { return self_timed_; }
  // Advances the emitters; marks the control dirty while any exist before or after.
  void update(float dt);
  const ParticleManager& manager() const { return manager_; }

  void draw(Quib::Graphics& g) override;

 private:
  // A hidden child widget whose update walk steps a self-timed manager.
  class Stepper;

  ParticleManager manager_;
  bool self_timed_ = false;
  std::unique_ptr<Stepper> stepper_;
};

}  // namespace orvan::tandel
