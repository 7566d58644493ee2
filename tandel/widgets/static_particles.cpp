#include "tandel/widgets/static_particles.h"

#include <algorithm>

#include "tandel/skin/skin.h"

namespace orvan::tandel {

StaticParticles::StaticParticles() {
  set_mouse_transparent(*this, true);
  draw_clock_.start();
}

StaticParticles::StaticParticles(Control& parent) : BasicStatic(parent, "") {
  set_mouse_transparent(*this, true);
  draw_clock_.start();
}

StaticParticles::~StaticParticles() { manager_.kill_all(); }

ParticleEmitter* StaticParticles::add_emitter(const std::string& path, math::Point2<int> position) {
  return add_emitter(path, math::Point2<float>(static_cast<float>(position.x()),
                                               static_cast<float>(position.y())));
}

ParticleEmitter* StaticParticles::add_emitter(const std::string& path,
                                              math::Point2<float> position) {
  Skin* skin = Skin::instance();
  if (skin == nullptr) return nullptr;
  std::shared_ptr<Quib::Image> image = skin->image_file_at(path);
  if (image == nullptr) return nullptr;
  return spawn(std::move(image), particle_description_at(*skin, path), position.x(), position.y());
}

ParticleEmitter* StaticParticles::spawn(std::shared_ptr<Quib::Image> image,
                                        const ParticleDescription& description, float x, float y) {
  return manager_.spawn(std::move(image), description, x, y);
}

void StaticParticles::update(float dt) {
  const bool had = manager_.has_emitters();
  manager_.update(dt);
  if (had || manager_.has_emitters()) mark_dirty();
}

void StaticParticles::draw(Quib::Graphics& g) {
  if (self_timed_) {
    const uint64_t elapsed = draw_clock_.elapsed_ms();
    if (elapsed > 5) {
      update(static_cast<float>(std::min<uint64_t>(elapsed, 100)) / 1000.0f);
      draw_clock_.set_elapsed(0);
    }
  }
  manager_.draw(g);
}

}  // namespace orvan::tandel
