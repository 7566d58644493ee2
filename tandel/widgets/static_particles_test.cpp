/*
 * Tests how StaticParticles steps its emitters and when it marks its widget dirty. Most cases
 * spawn emitters on the widget, clear the dirty flag, advance time and look at the flag again. The
 * self-timed case goes through a WidgetManager and compares the emitter with an identical one in a
 * separate ParticleManager that the test steps by hand.
 */
#include "tandel/widgets/static_particles.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>

#include "framework/graphics/graphics.h"
#include "framework/graphics/memory_image.h"
#include "framework/widgets/widget.h"
#include "framework/widgets/widget_manager.h"
#include "libs/config/config_value.h"
#include "tandel/particles/particle_random.h"

namespace orvan::tandel {
namespace {

// Equal life_min and life_max fix every particle's life at 5 seconds, and the 10 second emitter is
// meant to outlast the few steps taken here.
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

  // The emitter was already gone before this step, so neither the check before nor the one after
  // finds one and the flag stays clear.
  w->dirty = false;
  particles.update(0.01f);
  EXPECT_FALSE(w->dirty);
}

// Self-timed emitters step by the configured step at each update walk of
// the tree they are in, marking their area while they run; a draw moves
// nothing, so a still screen shows them as they are.
TEST(StaticParticlesTest, SelfTimedEmittersStepAtEachUpdateWalkAndNeverInDraw) {
  for (const bool self_timed : {true, false}) {
    SCOPED_TRACE(self_timed ? "self-timed" : "stepped by its owner");
    Quib::WidgetManager manager(nullptr);
    StaticParticles particles;
    particles.set_dimensions({20, 20});
    manager.AddWidget(particles.widget());
    particles.set_self_timed(self_timed);
    ParticleEmitter* e = particles.spawn(nullptr, ten_second_emitter(), 10, 10);
    // The reference belongs to no widget, so it ages only when the loop calls its update.
    ParticleManager reference;
    ParticleEmitter* r = reference.spawn(nullptr, ten_second_emitter(), 10, 10);

    Quib::MemoryImage target;
    target.Create(8, 8);
    Quib::Graphics g(&target);
    for (int step = 0; step < 3; ++step) {
      particles.widget()->dirty = false;
      // Both the flag and the area are cleared for each step; otherwise marks left from the
      // previous pass would satisfy the checks.
      manager.dirtyArea = Quib::Rect();
      (void)manager.UpdateFrame();
      if (self_timed) reference.update(config_dt.get());
      // Comparing the bits demands exactly the same float, with no tolerance for a step of another
      // size.
      EXPECT_EQ(std::bit_cast<uint32_t>(e->age()), std::bit_cast<uint32_t>(r->age()));
      EXPECT_EQ(e->live_count(), r->live_count());
      EXPECT_EQ(particles.widget()->dirty, self_timed);
      EXPECT_EQ(manager.dirtyArea == Quib::Rect(0, 0, 20, 20), self_timed);
      const float age = e->age();
      particles.draw(g);
      EXPECT_EQ(e->age(), age);
    }
    // The particles are declared after the manager and so destroyed first; removing the widget
    // keeps the manager from holding a pointer to it.
    manager.RemoveWidget(particles.widget());
  }
}

}  // namespace
}  // namespace orvan::tandel
