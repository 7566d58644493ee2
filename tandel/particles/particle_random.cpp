/*
 * Holds one process-wide generator state that each draw advances, and scales vectors by an
 * approximate inverse square root. The order of draws among emitters therefore decides which
 * values each one gets.
 */
#include "tandel/particles/particle_random.h"

#include <bit>

#include "platform/clock.h"

namespace orvan::tandel {

namespace {

uint32_t state_ = 0;
bool seeded_ = false;

}  // namespace

uint32_t particle_random_state() { return state_; }

void seed_particle_random(uint32_t seed) {
  state_ = seed;
  seeded_ = true;
}

void seed_particle_random_once() {
  if (!seeded_) seed_particle_random(static_cast<uint32_t>(platform::TickCountMs()));
}

float particle_rand(float a, float b) {
  state_ = state_ * 214013u + 2531011u;
  // The top 16 bits run from 0 to 65535, so unit covers 0 to 1 inclusive. Seed 1 steps to 2745024,
  // whose top half is 41, giving about 0.0006.
  const float unit = static_cast<float>(state_ >> 16) * (1.0f / 65535.0f);
  return a + unit * (b - a);
}

void fast_normalize(float& x, float& y) {
  const float s = x * x + y * y;
  const int32_t bits = std::bit_cast<int32_t>(s);
  // Unsigned so a NaN with its sign bit set wraps instead of overflowing.
  const float y0 = std::bit_cast<float>(0x5F3759DFu - static_cast<uint32_t>(bits >> 1));
  // One Newton step refines the estimate. For a zero vector y0 is large but finite, so k is finite
  // too and the products stay zero.
  const float k = y0 * (1.5f - y0 * y0 * s * 0.4999f);
  x *= k;
  y *= k;
}

}  // namespace orvan::tandel
