#include "tandel/widgets/static_particles.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>

#include "framework/graphics/graphics.h"
#include "framework/graphics/memory_image.h"
#include "framework/widgets/widget.h"
#include "platform/clock.h"
#include "tandel/particles/particle_random.h"

namespace orvan::tandel {
namespace {

ParticleDescription ten_second_emitter() {
  ParticleDescription d;
  d.emission = 100;
  d.emitter_lifetime = 10.0f;
  d.life_min = d.life_max = 5.0f;
  return d;
}

TEST(StaticParticlesTest, BothConstructorsMakeTheWidgetTransparentToTheMouse) {
  StaticParticles alone;
  Control parent;
  StaticParticles child(parent);
  for (StaticParticles* c : {&alone, &child}) {
    EXPECT_EQ(c->widget()->widgetFlagsMod.removeFlags, Quib::WidgetFlag::Mouse);
    EXPECT_EQ(c->widget()->widgetFlagsMod.addFlags, 0);
    EXPECT_TRUE(c->path().empty());
  }
  EXPECT_EQ(child.parent(), &parent);
}

TEST(StaticParticlesTest, NoSkinImageAddsNothing) {
  StaticParticles particles;
  EXPECT_EQ(particles.add_emitter("fx/sparkle", math::Point2<int>(3, 4)), nullptr);
  EXPECT_FALSE(particles.manager().has_emitters());
}

TEST(StaticParticlesTest, UpdateMarksDirtyWhileEmittersExistBeforeOrAfter) {
  StaticParticles particles;
  Quib::Widget* w = particles.widget();
  w->dirty = false;
  particles.update(0.01f);
  EXPECT_FALSE(w->dirty);  // nothing before, nothing after

  seed_particle_random(4);
  ParticleDescription once;  // the zero description ends after its first step
  ParticleEmitter* e = particles.spawn(nullptr, once, 1, 1);
  ASSERT_TRUE(particles.is_alive(e));
  particles.update(0.01f);
  EXPECT_FALSE(particles.is_alive(e));
  EXPECT_TRUE(w->dirty);  // it existed before the step

  w->dirty = false;
  particles.update(0.01f);
  EXPECT_FALSE(w->dirty);
}

TEST(StaticParticlesTest, SelfTimedDrawAdvancesByTheClockCappedAtATenthOfASecond) {
  platform::VirtualClock clock(1000);
  platform::SetVirtualClock(&clock);
  struct Case {
    bool self_timed;
    uint64_t wait_ms;
    float want_step;  // seconds the emitters should have advanced; 0 = none
  } cases[] = {{true, 3, 0.0f}, {true, 2000, 0.1f}, {true, 40, 0.04f}, {false, 2000, 0.0f}};
  for (const Case& c : cases) {
    StaticParticles particles;
    particles.set_self_timed(c.self_timed);
    ParticleEmitter* e = particles.spawn(nullptr, ten_second_emitter(), 10, 10);
    ParticleManager reference;
    ParticleEmitter* r = reference.spawn(nullptr, ten_second_emitter(), 10, 10);
    reference.update(c.want_step);

    Quib::MemoryImage target;
    target.Create(8, 8);
    Quib::Graphics g(&target);
    clock.AdvanceMs(c.wait_ms);
    particles.draw(g);
    EXPECT_EQ(std::bit_cast<uint32_t>(e->age()), std::bit_cast<uint32_t>(r->age()))
        << c.self_timed << " " << c.wait_ms;
    EXPECT_EQ(e->live_count(), r->live_count()) << c.self_timed << " " << c.wait_ms;
    // A second draw at once advances nothing: the clock was restarted.
    const float age = e->age();
    particles.draw(g);
    EXPECT_EQ(e->age(), age);
  }
  platform::SetVirtualClock(nullptr);
}

}  // namespace
}  // namespace orvan::tandel
