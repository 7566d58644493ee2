#pragma once
// One emitter: up to 500 live particles held inline (no allocation per
// particle), packed at the front of the array.
#include <array>
#include <cstdint>

#include "tandel/particles/particle_description.h"

namespace Quib {
class Graphics;
}

namespace orvan::tandel {

struct Particle {
  float x = 0, y = 0;
  float vx = 0, vy = 0;  // pixels per 0.01 s step
  float gravity = 0;
  float radial = 0;
  float tangential = 0;
  float spin = 0;
  float spin_change = 0;  // per second
  float size = 0;
  float size_change = 0;
  float color[4] = {0, 0, 0, 0};  // red, green, blue, alpha
  float color_change[4] = {0, 0, 0, 0};
  float age = 0;   // seconds
  float life = 0;  // seconds at which it dies
};

// Float positions of the emitter.
struct ParticlePoint {
  float x = 0, y = 0;
};

// Converts as the x86 truncating conversion does: toward zero, and INT32_MIN
// for NaN and values outside the int range (never undefined).
int32_t truncate_to_int(float value);

class ParticleEmitter {
 public:
  static constexpr int max_particles = 500;
  // Emitter ages that are not times.
  static constexpr float age_without_end = -1.0f;
  static constexpr float age_stopped = -2.0f;

  // Stopped, at (0, 0), with the description's image. The first emitter made
  // seeds the shared generator from the tick count.
  explicit ParticleEmitter(const ParticleDescription& description);

  void fire_at(float x, float y);
  void fire();
  void stop(bool kill_particles);
  void move_to(float x, float y, bool move_particles);
  void update(float dt);
  void draw(Quib::Graphics& g);

  float age() const { return age_; }
  int live_count() const { return live_count_; }
  const Particle* particles() const { return particles_.data(); }
  const ParticleDescription& description() const { return description_; }
  // Owners may retune what later births take (sizes, gravity).
  ParticleDescription& description() { return description_; }
  bool additive() const { return additive_; }
  void set_additive(bool additive) { additive_ = additive; }
  float emission_remainder() const { return emission_remainder_; }
  ParticlePoint position() const { return position_; }
  ParticlePoint previous_position() const { return previous_; }

 private:
  void birth_(Particle& p);

  ParticleDescription description_;
  bool additive_ = true;
  float age_ = age_stopped;
  float emission_remainder_ = 0;
  ParticlePoint previous_;
  ParticlePoint position_;
  int live_count_ = 0;
  std::array<Particle, max_particles> particles_;
};

}  // namespace orvan::tandel
