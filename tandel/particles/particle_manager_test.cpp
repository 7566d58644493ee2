/*
 * Drives ParticleManager with a seeded generator and checks its fixed stepping, its slot handling
 * and the additive flag it sets at spawn. The generator is shared by the process, so each test
 * seeds it first and does not depend on what ran before. Runs are compared through a list of raw
 * float bits, where even a rounding difference would show.
 */
#include "tandel/particles/particle_manager.h"

#include <gtest/gtest.h>

#include <bit>
#include <vector>

#include "tandel/particles/particle_random.h"

namespace orvan::tandel {
namespace {

// Emits without being stopped and gives its particles at least half a second of life, so short
// runs lose none of them.
ParticleDescription busy() {
  ParticleDescription d;
  d.emission = 200;
  d.emitter_lifetime = -1.0f;
  d.life_min = 0.5f;
  d.life_max = 2.0f;
  d.spread = 6.0f;
  d.speed_min = 0.5f;
  d.speed_max = 2.0f;
  d.gravity_min = 0.1f;
  d.gravity_max = 0.3f;
  return d;
}

// Every bit the emitters hold, for comparing two runs.
std::vector<uint32_t> snapshot(const ParticleManager& m) {
  // The generator state comes first, so two runs that drew a different count of random numbers
  // differ even if their particles agree.
  std::vector<uint32_t> out{particle_random_state(), std::bit_cast<uint32_t>(m.step_remainder())};
  for (int i = 0; i < m.emitter_count(); ++i) {
    const ParticleEmitter& e = *m.emitter(i);
    out.push_back(std::bit_cast<uint32_t>(e.age()));
    for (int k = 0; k < e.live_count(); ++k) {
      out.push_back(std::bit_cast<uint32_t>(e.particles()[k].x));
      out.push_back(std::bit_cast<uint32_t>(e.particles()[k].y));
    }
  }
  return out;
}

TEST(ParticleManagerTest, TinyStepsAddUpToOneFixedStep) {
  seed_particle_random(11);
  ParticleManager m;
  ParticleEmitter* e = m.spawn(nullptr, busy(), 5, 5);
  m.update(0.005f);
  EXPECT_EQ(e->live_count(), 0);  // half a step: nothing ran
  // 0.005f is exactly half of 0.01f in binary, so the two halves meet the step and leave a
  // remainder of exactly zero.
  m.update(0.005f);
  EXPECT_EQ(e->live_count(), 2);  // exactly one step of 200 per second
  EXPECT_EQ(m.step_remainder(), 0.0f);
}

TEST(ParticleManagerTest, HugeStepRunsAsManyStepsAsOneSecond) {
  std::vector<uint32_t> runs[2];
  const float steps[2] = {1.0f, 5.0f};
  for (int r = 0; r < 2; ++r) {
    // Seeded again for each run; otherwise the second would go on from the state the first left.
    seed_particle_random(11);
    ParticleManager m;
    (void)m.spawn(nullptr, busy(), 5, 5);
    (void)m.spawn(nullptr, busy(), 50, 5);
    m.update(steps[r]);
    runs[r] = snapshot(m);
  }
  EXPECT_EQ(runs[0], runs[1]);
  // Rules out two runs that match only because they hold almost nothing.
  EXPECT_GT(runs[0].size(), 100u);
}

TEST(ParticleManagerTest, SpawnBeyondTheLimitReturnsNullAndKillingClosesTheGap) {
  seed_particle_random(11);
  ParticleManager m;
  std::vector<ParticleEmitter*> made;
  for (int i = 0; i < ParticleManager::max_emitters; ++i)
    made.push_back(m.spawn(nullptr, busy(), 0, 0));
  EXPECT_EQ(m.spawn(nullptr, busy(), 0, 0), nullptr);
  EXPECT_EQ(m.emitter_count(), ParticleManager::max_emitters);

  m.kill(made[10]);
  EXPECT_FALSE(m.is_alive(made[10]));
  EXPECT_EQ(m.emitter(10), made.back());  // the last one moved into the gap
  // This emitter now sits in slot 10, so kill must find it by address and not by its old place.
  m.kill(made.back());
  EXPECT_TRUE(m.is_alive(made[0]));
  EXPECT_NE(m.spawn(nullptr, busy(), 0, 0), nullptr);

  m.kill_all();
  EXPECT_EQ(m.emitter_count(), 0);
  EXPECT_FALSE(m.has_emitters());
  EXPECT_FALSE(m.is_alive(made[0]));
}

TEST(ParticleManagerTest, StoppedEmitterStaysUntilItsLastParticleDies) {
  seed_particle_random(11);
  ParticleManager m;
  ParticleDescription d = busy();
  // Equal bounds give every particle the same 0.1 s life.
  d.life_min = d.life_max = 0.1f;
  ParticleEmitter* e = m.spawn(nullptr, d, 0, 0);
  ParticleEmitter* other = m.spawn(nullptr, d, 0, 0);
  m.update(0.05f);
  e->stop(false);
  m.update(0.05f);
  // The youngest particles are about 0.05 s old here, half their life, so the stopped emitter must
  // still be kept.
  EXPECT_TRUE(m.is_alive(e));
  EXPECT_GT(e->live_count(), 0);
  m.update(0.06f);
  // About 0.11 s after the stop the last particle is past its 0.1 s, and the other emitter moves
  // down into slot 0.
  EXPECT_FALSE(m.is_alive(e));
  EXPECT_TRUE(m.is_alive(other));
  EXPECT_EQ(m.emitter(0), other);
}

TEST(ParticleManagerTest, AdditiveComesFromTheNormalDrawBit) {
  seed_particle_random(11);
  ParticleManager m;
  ParticleDescription d = busy();
  // Only bit 0x20000 decides: 0xFFFDFFFF sets every other bit and is still additive, while 0x20001
  // adds another bit and is still not.
  struct Case {
    uint32_t flags;
    bool additive;
  } cases[] = {{0, true}, {0x20000, false}, {0xFFFDFFFF, true}, {0x20001, false}};
  for (const Case& c : cases) {
    d.draw_flags = c.flags;
    EXPECT_EQ(m.spawn(nullptr, d, 0, 0)->additive(), c.additive) << std::hex << c.flags;
  }
}

}  // namespace
}  // namespace orvan::tandel
