/*
 * Keeps live emitters packed at the front of a fixed array, slots 0 to count_ - 1: spawn appends
 * there and remove_at_ closes gaps. Time passed to update collects in remainder_ and is spent in
 * equal steps, so no emitter sees the caller's frame length. A removal can move an emitter to
 * another slot, so an index is not a lasting handle.
 */
#include "tandel/particles/particle_manager.h"

namespace orvan::tandel {

ParticleEmitter* ParticleManager::spawn(std::shared_ptr<Quib::Image> image,
                                        const ParticleDescription& description, float x, float y) {
  if (count_ >= max_emitters) return nullptr;
  const bool additive = description.draws_additively();
  ParticleDescription with_image = description;
  with_image.image = std::move(image);
  auto emitter = std::make_unique<ParticleEmitter>(with_image);
  emitter->set_additive(additive);
  emitter->fire_at(x, y);
  emitters_[count_] = std::move(emitter);
  return emitters_[count_++].get();
}

void ParticleManager::update(float dt) {
  remainder_ += dt;
  // Capped after the carry is added: with nothing carried, 5.0 and 1.0 both leave 1.0 to spend.
  if (remainder_ > 1.0f) remainder_ = 1.0f;
  while (remainder_ >= step) {
    remainder_ -= step;
    for (int i = 0; i < count_;) {
      ParticleEmitter& e = *emitters_[i];
      e.update(step);
      if (e.age() == ParticleEmitter::age_stopped && e.live_count() == 0) {
        // Removal may put the last emitter into slot i, so i stays put; advancing would skip that
        // emitter's step.
        remove_at_(i);
        continue;
      }
      ++i;
    }
  }
}

void ParticleManager::draw(Quib::Graphics& g) {
  for (int i = 0; i < count_; ++i) emitters_[i]->draw(g);
}

bool ParticleManager::is_alive(const ParticleEmitter* emitter) const {
  if (emitter == nullptr) return false;
  for (int i = 0; i < count_; ++i)
    if (emitters_[i].get() == emitter) return true;
  return false;
}

void ParticleManager::kill(const ParticleEmitter* emitter) {
  for (int i = 0; i < count_; ++i)
    if (emitters_[i].get() == emitter) {
      remove_at_(i);
      return;
    }
}

void ParticleManager::kill_all() {
  for (int i = 0; i < count_; ++i) emitters_[i].reset();
  count_ = 0;
}

void ParticleManager::remove_at_(int index) {
  --count_;
  emitters_[index].reset();
  // The move leaves the old last slot null, so slots from count_ up hold nothing.
  if (index != count_) emitters_[index] = std::move(emitters_[count_]);
}

}  // namespace orvan::tandel
