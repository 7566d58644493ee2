/*
 * Simulates and draws the particles of one emitter. Firing, stopping and moving set its age and
 * its current and previous place; update then ages it, moves and retires the particles and lastly
 * adds new ones, and draw shows the result. The live particles fill the front of the array up to
 * live_count_, and their order is not kept. Births take their numbers from a shared random
 * generator, so a run can be repeated only with the same seed and the same calls.
 */
#include "tandel/particles/particle_emitter.h"

#include <cmath>

#include "framework/graphics/affine_transform.h"
#include "framework/graphics/graphics.h"
#include "framework/graphics/image.h"
#include "framework/graphics/image_host.h"
#include "tandel/particles/particle_random.h"

namespace orvan::tandel {

namespace {

constexpr float half_pi = 1.5707964f;

// Computed in double and rounded once, so the result does not hang on the
// float library's last bit.
float cos_f(float a) { return static_cast<float>(std::cos(static_cast<double>(a))); }
float sin_f(float a) { return static_cast<float>(std::sin(static_cast<double>(a))); }
float atan2_f(float y, float x) {
  return static_cast<float>(std::atan2(static_cast<double>(y), static_cast<double>(x)));
}

// rand(start, start + (end - start) * variation) and its change per second.
void vary(float start, float end, float variation, float life, float& value, float& change) {
  // The rate is worked out from the value drawn, so each particle arrives at end when it dies.
  // From 1 to 3 with variation 0.5 the value starts between 1 and 2; a start of 2 with 4 s to live
  // changes by 0.25 per second.
  value = particle_rand(start, start + (end - start) * variation);
  change = (end - value) / life;
}

// A particle whose numbers ran away (far off every surface, or not finite)
// draws nothing, so the pixel routines only see sane coordinates.
bool drawable(const Particle& p, float angle) {
  constexpr float far = 1.0e6f;
  return std::fabs(p.x) < far && std::fabs(p.y) < far && std::fabs(p.size) < far &&
         std::isfinite(angle);
}

bool draws_3d() { return Quib::gImageHost != nullptr && Quib::gImageHost->Is3DMode(); }

}  // namespace

// The range test is negated so that NaN, which fails both comparisons, also returns INT32_MIN. As
// a float the lower literal rounds to -2^31, so that value takes the same branch, with the right
// result.
int32_t truncate_to_int(float value) {
  // 2^31 is exactly representable; everything below it and above -2^31 - 1 fits.
  if (!(value > -2147483649.0f && value < 2147483648.0f)) return INT32_MIN;
  return static_cast<int32_t>(value);
}

ParticleEmitter::ParticleEmitter(const ParticleDescription& description)
    : description_(description) {
  seed_particle_random_once();
}

void ParticleEmitter::fire_at(float x, float y) {
  // Stopping first makes move_to set the previous place too; otherwise a running emitter would
  // spread births along the way from its last place. Live particles stay.
  stop(false);
  move_to(x, y, false);
  fire();
}

void ParticleEmitter::fire() {
  // The comparison is exact: only -1 means endless, and a lifetime of 0 starts at age 0 like other
  // times.
  age_ = description_.emitter_lifetime == -1.0f ? age_without_end : 0.0f;
}

void ParticleEmitter::stop(bool kill_particles) {
  age_ = age_stopped;
  if (kill_particles) live_count_ = 0;
}

void ParticleEmitter::move_to(float x, float y, bool move_particles) {
  if (move_particles) {
    const float dx = x - position_.x;
    const float dy = y - position_.y;
    for (int i = 0; i < live_count_; ++i) {
      particles_[i].x += dx;
      particles_[i].y += dy;
    }
    // The previous place shifts along, so the stretch still to be filled keeps its length and
    // direction.
    previous_.x += dx;
    previous_.y += dy;
  } else {
    // A running emitter fills the path between the old and new place.
    previous_ = age_ == age_stopped ? ParticlePoint{x, y} : position_;
  }
  position_ = {x, y};
}

void ParticleEmitter::update(float dt) {
  // Both marker ages are negative, so neither an endless nor a stopped emitter ages. Expiry comes
  // before the births below, so the step that reaches the lifetime adds none.
  if (age_ >= 0.0f) {
    age_ += dt;
    if (age_ >= description_.emitter_lifetime) age_ = age_stopped;
  }
  for (int i = 0; i < live_count_;) {
    Particle& p = particles_[i];
    p.age += dt;
    if (p.age >= p.life) {
      // The last live particle fills the gap, and i stays put so that the one moved in is still
      // updated in this step.
      p = particles_[live_count_ - 1];
      --live_count_;
      continue;
    }
    float rx = p.x - position_.x;
    float ry = p.y - position_.y;
    fast_normalize(rx, ry);
    // The tangent is the outward direction turned by a quarter: (1, 0) gives (0, 1), clockwise on
    // a screen whose y grows downward.
    const float tx = -ry;
    const float ty = rx;
    p.vx += (rx * p.radial + tx * p.tangential) * dt;
    p.vy += (ry * p.radial + ty * p.tangential) * dt;
    p.vy += p.gravity * dt;
    // Velocity is already a distance per 0.01 s step, so dt is left out: each update moves the
    // particle one step, whatever dt is.
    p.x += p.vx;
    p.y += p.vy;
    p.spin += p.spin_change * dt;
    p.size += p.size_change * dt;
    for (int c = 0; c < 4; ++c) p.color[c] += p.color_change[c] * dt;
    ++i;
  }
  if (age_ != age_stopped) {
    // At 250 per second and 0.01 s this is 2.5: two births now, 0.5 carried over, three births
    // next time.
    const float needed = static_cast<float>(description_.emission) * dt + emission_remainder_;
    const int32_t n = truncate_to_int(needed);
    // Taken from n, not from the births made, so those lost to a full array are not owed later.
    emission_remainder_ = needed - static_cast<float>(n);
    for (int32_t k = 0; k < n && live_count_ < max_particles; ++k)
      birth_(particles_[live_count_++]);
  }
  // Moved up only after the births, which spread between the two places, so each stretch is filled
  // once.
  previous_ = position_;
}

// The sequence of particle_rand calls is part of the result: adding, dropping or swapping one
// changes what later births get from the same seed. Life must be drawn before the vary calls,
// which divide by it.
void ParticleEmitter::birth_(Particle& p) {
  const ParticleDescription& d = description_;
  p.age = 0.0f;
  p.life = particle_rand(d.life_min, d.life_max);
  const float along = particle_rand(0.0f, 1.0f);
  p.x = previous_.x + (position_.x - previous_.x) * along;
  p.y = previous_.y + (position_.y - previous_.y) * along;
  p.x += particle_rand(-2.0f, 2.0f);
  p.y += particle_rand(-2.0f, 2.0f);
  // Cosine and sine put angle 0 to the right, so a quarter turn is taken off to make direction 0
  // point up. A spread of 1.2 reaches 0.6 to either side.
  float angle = d.direction - half_pi + particle_rand(0.0f, d.spread) - d.spread / 2.0f;
  // The added quarter turn cancels the one above, so direction 0 points back along the path just
  // travelled. An emitter that has not moved gets atan2(0, 0) = 0, and direction 0 then points
  // right.
  if (d.relative) angle += atan2_f(previous_.y - position_.y, previous_.x - position_.x) + half_pi;
  const float speed = particle_rand(d.speed_min, d.speed_max);
  p.vx = cos_f(angle) * speed;
  p.vy = sin_f(angle) * speed;
  p.gravity = particle_rand(d.gravity_min, d.gravity_max);
  p.radial = particle_rand(d.radial_min, d.radial_max);
  p.tangential = particle_rand(d.tangential_min, d.tangential_max);
  vary(d.size_start, d.size_end, d.size_variation, p.life, p.size, p.size_change);
  vary(d.spin_start, d.spin_end, d.spin_variation, p.life, p.spin, p.spin_change);
  for (int c = 0; c < 3; ++c)
    vary(d.color_start[c], d.color_end[c], d.color_variation, p.life, p.color[c],
         p.color_change[c]);
  vary(d.color_start[3], d.color_end[3], d.alpha_variation, p.life, p.color[3], p.color_change[3]);
}

void ParticleEmitter::draw(Quib::Graphics& g) {
  Quib::Image* image = description_.image.get();
  const int old_mode = g.GetDrawMode();
  // Only the normal and additive modes are exchanged; a caller's other mode stays in force.
  if (additive_ && old_mode == Quib::DRAWMODE_NORMAL) g.SetDrawMode(Quib::DRAWMODE_ADDITIVE);
  if (!additive_ && old_mode == Quib::DRAWMODE_ADDITIVE) g.SetDrawMode(Quib::DRAWMODE_NORMAL);
  g.SetTintImages(true);
  const Quib::Color old_color = g.GetColor();
  if (image != nullptr) {
    const bool in_3d = draws_3d();
    const float h = static_cast<float>(image->GetWidth()) * 0.5f;
    const Quib::Rect whole(0, 0, image->GetWidth(), image->GetHeight());
    for (int i = 0; i < live_count_; ++i) {
      const Particle& p = particles_[i];
      const uint32_t packed = (static_cast<uint32_t>(truncate_to_int(p.color[3] * 255.0f)) << 24) +
                              (static_cast<uint32_t>(truncate_to_int(p.color[0] * 255.0f)) << 16) +
                              (static_cast<uint32_t>(truncate_to_int(p.color[1] * 255.0f)) << 8) +
                              static_cast<uint32_t>(truncate_to_int(p.color[2] * 255.0f));
      g.SetColor(Quib::Color(static_cast<int>((packed >> 16) & 0xFF),
                             static_cast<int>((packed >> 8) & 0xFF),
                             static_cast<int>(packed & 0xFF), static_cast<int>(packed >> 24)));
      // The angle is the current spin times the whole age, so no angle needs to be stored.
      const float angle = p.spin * p.age;
      if (!drawable(p, angle)) continue;
      if (in_3d) {
        Quib::AffineTransform transform;
        transform.RotateRadians(angle);
        transform.Scale(p.size, p.size);
        g.DrawImageTransformedAtFloat(image, transform, p.x, p.y);
      } else {
        // Software drawing leaves out p.size and works in whole pixels; half the width serves both
        // axes.
        const int center = truncate_to_int(h);
        g.DrawImageRotated(image, truncate_to_int(p.x - h), truncate_to_int(p.y - h), angle, center,
                           center, &whole);
      }
    }
  }
  // Colour and mode return to the caller's values, but tinting is switched off whatever it was
  // before.
  g.SetColor(old_color);
  g.SetTintImages(false);
  g.SetDrawMode(old_mode);
}

}  // namespace orvan::tandel
