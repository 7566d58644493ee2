#pragma once
// The one random generator of every particle emitter and the fast vector
// normalisation of their accelerations. Both are exact float arithmetic so a
// seeded run repeats bit for bit.
#include <cstdint>

namespace orvan::tandel {

// The generator's 32-bit state.
uint32_t particle_random_state();
// Sets the state; the tick-count seeding of the first emitter is then skipped.
void seed_particle_random(uint32_t seed);
// Seeds from the tick count unless seeded before (the first emitter does it).
void seed_particle_random_once();
// One step of the generator: a + (state >> 16) / 65535 * (b - a); both ends can occur.
float particle_rand(float a, float b);

// Scales (x, y) to about unit length with the bit-level inverse square root;
// a zero vector stays zero.
void fast_normalize(float& x, float& y);

}  // namespace orvan::tandel
