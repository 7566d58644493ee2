#pragma once
// Up to 100 emitters advanced in fixed 0.01 s steps, whatever the caller's step.
#include <array>
#include <memory>

#include "tandel/particles/particle_emitter.h"

namespace orvan::tandel {

class ParticleManager {
 public:
  static constexpr int max_emitters = 100;
  static constexpr float step = 0.01f;

  ParticleManager() = default;
  ParticleManager(const ParticleManager&) = delete;
  ParticleManager& operator=(const ParticleManager&) = delete;
  ~ParticleManager() = default;

  // Null when 100 emitters exist. The emitter lives while is_alive says so.
  ParticleEmitter* spawn(std::shared_ptr<Quib::Image> image, const ParticleDescription& description,
                         float x, float y);
  // At most one second of steps per call; the rest of a step is carried.
  void update(float dt);
  void draw(Quib::Graphics& g);
  bool is_alive(const ParticleEmitter* emitter) const;
  void kill(const ParticleEmitter* emitter);
  void kill_all();
  bool has_emitters() const { return count_ > 0; }
  int emitter_count() const { return count_; }
  ParticleEmitter* emitter(int index) const { return emitters_[index].get(); }
  float step_remainder() const { return remainder_; }

 private:
  void remove_at_(int index);

  float remainder_ = 0;
  int count_ = 0;
  std::array<std::unique_ptr<ParticleEmitter>, max_emitters> emitters_;
};

}  // namespace orvan::tandel
