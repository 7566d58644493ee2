/*
 * Carries a particle emitter along a three-key curve and retunes its particles by the time left.
 * Settings are read at construction, set_path places the curve and the emitter, and each update
 * advances the clock, samples the curve and moves the emitter. The setters of InterpolatorManager
 * only store values, so rebuild must run before position_at reflects them. The driven emitter may
 * be null; the position is then still worked out.
 */
#include "game/world/effects_object.h"

#include <algorithm>
#include <memory>

#include "animation/interpolators/cubic_interpolator.h"
#include "libs/properties/tandel_property_holder.h"
#include "tandel/particles/particle_description.h"
#include "tandel/particles/particle_emitter.h"
#include "tandel/skin/skin.h"
#include "tandel/widgets/static_particles.h"

namespace orvan::velmora {

InterpolatorManager::InterpolatorManager() : curve_(new g::CubicInterpolator()) {}

InterpolatorManager::~InterpolatorManager() = default;

void InterpolatorManager::rebuild() {
  g::CubicInterpolator& curve = *curve_.get();
  // Without this a second rebuild would add its keys to the old ones.
  curve.clear_keys();
  curve.add_key(start_, 0.0f);
  // From (0, 0) to (100, 0) with k 30 the middle key is (80, -30); y grows downwards, so
  // subtracting lifts it.
  curve.add_key(Vector2((start_.x() + end_.x()) / 2.0f + k_, (start_.y() + end_.y()) / 2.0f - k_),
                time_ / 2.0f);
  curve.add_key(end_, time_);
  // Tangents depend on the neighbouring keys, so they come after the last key.
  curve.prepare_tangents();
}

InterpolatorManager::Vector2 InterpolatorManager::position_at(float t) const {
  g::CubicInterpolator copy(*curve_.get());
  return copy.value_at(t);
}

EffectsObject::EffectsObject(const std::string& name)
    : interpolator_(new InterpolatorManager()),
      particles_(new tandel::StaticParticles()),
      property_path_("root/effects/" + name),
      name_(name) {
  {
    tandel::TandelPropertyHolder holder(property_path_, true);
    time_ = holder.value_float("time", 0.0f);
    interpolator_k_ = holder.value_float("interpolator_k", 0.0f);
    part_path_ = holder.value("part_path", "");
  }
  InterpolatorManager& path = *interpolator_.get();
  path.set_start(Vector2(0.0f, 0.0f));
  path.set_end(Vector2(0.0f, 0.0f));
  path.set_time(time_);
  path.set_k(interpolator_k_);
  emitter_ = particles_->add_emitter(property_path_ + "/particles", math::Point2<int>(0, 0));
  path.rebuild();
}

EffectsObject::~EffectsObject() = default;

void EffectsObject::spawn_particles(const std::string& image_name) {
  tandel::Skin* skin = tandel::Skin::instance();
  if (skin == nullptr) return;
  // The two parts are joined as they are, so the part path has to bring its own closing slash.
  std::shared_ptr<Quib::Image> image = skin->image_file(part_path_ + image_name);
  if (image == nullptr) return;
  tandel::ParticleEmitter* spawned = particles_->spawn(
      std::move(image), tandel::particle_description_at(*skin, property_path_ + "/particles"), 0.0f,
      0.0f);
  // A full particle control keeps the emitter the effect already drives.
  if (spawned != nullptr) emitter_ = spawned;
}

void EffectsObject::set_path(const Vector2& start, const Vector2& end) {
  InterpolatorManager& path = *interpolator_.get();
  path.set_start(start);
  path.set_end(end);
  if (emitter_ != nullptr) {
    emitter_->fire_at(start.x(), start.y());
    // update scales these remembered sizes, not the ones it wrote last, so the shrinking does not
    // compound from step to step.
    size_start_ = emitter_->description().size_start;
    size_end_ = emitter_->description().size_end;
  }
  path.rebuild();
  // The cast drops the fraction: a lower end at 99.9 counts as 99.
  priority_base_ = static_cast<int>(std::max(start.y(), end.y()));
}

void EffectsObject::update(float dt) {
  interpolator_->update(dt);
  if (emitter_ != nullptr) emitter_->update(dt);
  // Tested before the clock advances, so one step may pass the end and land exactly on the last
  // key; after that the effect stays put while its emitter keeps running.
  if (!(time_ >= elapsed_)) return;
  elapsed_ += dt;
  position_ = interpolator_->position_at(elapsed_);
  remaining_ = time_ - elapsed_;
  if (emitter_ == nullptr) return;
  // The step that passes the end leaves a negative remainder; the particles
  // then vanish instead of turning over.
  const float left = std::max(remaining_, 0.0f);
  tandel::ParticleDescription& d = emitter_->description();
  // The factor is the seconds left, not a share of the whole time: size 2 with 0.5 s left becomes
  // 1, and for "prizes" 1.4.
  if (name_ == "product") {
    d.size_start = size_start_ * left;
    d.size_end = size_end_ * left;
  } else if (name_ == "water") {
    d.gravity_max = left;
  } else if (name_ == "prizes") {
    d.size_start = size_start_ * left + 0.4f;
    d.size_end = size_end_ * left + 0.4f;
  }
  emitter_->move_to(position_.x(), position_.y(), false);
}

void EffectsObject::draw(Quib::Graphics& graphics) {
  if (emitter_ != nullptr) emitter_->draw(graphics);
}

}  // namespace orvan::velmora
