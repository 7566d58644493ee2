/*
 * Runs emitters and checks first their numbers, then their drawing. The first test replays a
 * recorded run bit for bit through a ParticleManager; the next ones drive an emitter by hand in
 * 0.01 s steps and check counts, places and the rules for stopping. The drawing tests take one
 * still particle from one_particle and look either at the calls that reach a recording target or
 * at the finished pixels. The random generator is shared, so each emitter run seeds it first.
 */
#include "tandel/particles/particle_emitter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "framework/graphics/graphics.h"
#include "framework/graphics/image_host.h"
#include "framework/graphics/memory_image.h"
#include "tandel/particles/particle_manager.h"
#include "tandel/particles/particle_random.h"

namespace orvan::tandel {
namespace {

std::vector<uint32_t> particle_bits(const Particle& p) {
  // The order has to match the columns of the golden file, since the two are compared as plain
  // lists. Comparing bits instead of floats lets no rounding difference pass and tells 0 from -0.
  const float values[] = {p.x,
                          p.y,
                          p.vx,
                          p.vy,
                          p.gravity,
                          p.radial,
                          p.tangential,
                          p.spin,
                          p.spin_change,
                          p.size,
                          p.size_change,
                          p.color[0],
                          p.color[1],
                          p.color[2],
                          p.color[3],
                          p.color_change[0],
                          p.color_change[1],
                          p.color_change[2],
                          p.color_change[3],
                          p.age,
                          p.life};
  std::vector<uint32_t> out;
  for (float v : values) out.push_back(std::bit_cast<uint32_t>(v));
  return out;
}

std::vector<uint32_t> hex_words(const std::string& line) {
  std::istringstream in(line);
  std::vector<uint32_t> out;
  std::string word;
  while (in >> word) out.push_back(static_cast<uint32_t>(std::stoul(word, nullptr, 16)));
  return out;
}

// The golden numbers were written by testdata/particle_model.py, a model of the
// generator, the inverse square root and the step written apart from this code;
// the run here is the model's run.
TEST(ParticleEmitterTest, SeededRunEqualsTheIndependentModelBitForBit) {
  std::ifstream golden(std::string(TESTDATA_DIR) + "/particle_golden.txt");
  ASSERT_TRUE(golden.good());
  std::vector<std::string> lines;
  for (std::string line; std::getline(golden, line);)
    if (!line.empty() && line[0] != '#') lines.push_back(line);
  ASSERT_GE(lines.size(), 1u);
  std::istringstream head(lines[0]);
  uint32_t seed = 0;
  int steps = 0, live = 0;
  // Kept as text because the file holds them as hexadecimal words, which are parsed with base 16
  // further down.
  std::string state, age, remainder;
  head >> seed >> steps >> state >> age >> remainder >> live;

  const ParticleDescription description =
      load_particle_description(std::string(TESTDATA_DIR) + "/sparks.psi");
  // The generator has to be in the recorded state when the first birth draws from it, so no other
  // draw may come between this and the run.
  seed_particle_random(seed);
  ParticleManager manager;
  ParticleEmitter* e = manager.spawn(nullptr, description, 100.0f, 80.0f);
  ASSERT_NE(e, nullptr);
  EXPECT_FALSE(e->additive());  // the description sets the normal-draw bit
  for (int step = 0; step < steps; ++step) {
    // Moves at steps 4, 9, 14 and so on make births spread along a path and turn the relative
    // direction; step 4 goes to (112, 72). The steps between them cover an emitter at rest.
    if (step % 5 == 4) e->move_to(100.0f + 3 * step, 80.0f - 2 * step, false);
    manager.update(ParticleManager::step);
  }
  // The manager can drop a finished emitter during update, so e is checked before it is read.
  ASSERT_TRUE(manager.is_alive(e));
  // The generator's state shows a draw too many or too few even where the surviving particles
  // happen to agree.
  EXPECT_EQ(particle_random_state(), std::stoul(state, nullptr, 16));
  EXPECT_EQ(std::bit_cast<uint32_t>(e->age()), std::stoul(age, nullptr, 16));
  EXPECT_EQ(std::bit_cast<uint32_t>(e->emission_remainder()), std::stoul(remainder, nullptr, 16));
  ASSERT_EQ(e->live_count(), live);
  // One line for each live particle follows the head line, so a missing or extra line fails here
  // before the loop indexes into them.
  ASSERT_EQ(lines.size(), static_cast<std::size_t>(live) + 1);
  for (int i = 0; i < live; ++i)
    EXPECT_EQ(particle_bits(e->particles()[i]), hex_words(lines[i + 1])) << "particle " << i;
}

// Speed, gravity and all variations stay 0, so particles rest where they are born, white and of
// size 1. What a test sees then depends only on emission, lifetime, life and the emitter's moves.
ParticleDescription steady(int emission, float lifetime, float life) {
  ParticleDescription d;
  d.emission = emission;
  d.emitter_lifetime = lifetime;
  d.life_min = d.life_max = life;
  d.size_start = d.size_end = 1.0f;
  d.color_start[0] = d.color_start[1] = d.color_start[2] = d.color_start[3] = 1.0f;
  d.color_end[0] = d.color_end[1] = d.color_end[2] = d.color_end[3] = 1.0f;
  return d;
}

TEST(ParticleEmitterTest, EndlessEmitterRunsUntilStoppedAndTheStoppedOneLetsParticlesFinish) {
  seed_particle_random(7);
  ParticleEmitter e(steady(100, -1.0f, 0.05f));
  e.fire_at(10, 10);
  EXPECT_EQ(e.age(), ParticleEmitter::age_without_end);
  // Three seconds, sixty times a particle's life. The age is compared exactly because an endless
  // emitter's age is never added to.
  for (int i = 0; i < 300; ++i) e.update(0.01f);
  EXPECT_EQ(e.age(), ParticleEmitter::age_without_end);
  EXPECT_GT(e.live_count(), 0);
  e.stop(false);
  const int live = e.live_count();
  e.update(0.01f);
  EXPECT_LE(e.live_count(), live);  // no births once stopped
  // Ten more steps make 0.1 s, twice the life of 0.05 s, so even the last one born is gone.
  for (int i = 0; i < 10; ++i) e.update(0.01f);
  EXPECT_EQ(e.live_count(), 0);
  e.fire();
  e.update(0.01f);
  // 100 times 0.01f rounds to exactly 1, so each step gives one birth and the first run left no
  // fraction behind to add another.
  EXPECT_EQ(e.live_count(), 1);
  e.stop(true);
  EXPECT_EQ(e.live_count(), 0);
}

TEST(ParticleEmitterTest, EmissionBelowOneParticlePerStepCarriesTheFraction) {
  seed_particle_random(7);
  // 25 per second is a quarter per step: births at the 4th and 8th step.
  ParticleEmitter e(steady(25, -1.0f, 100.0f));
  e.fire_at(0, 0);
  std::vector<int> counts;
  for (int i = 0; i < 10; ++i) {
    e.update(0.01f);
    counts.push_back(e.live_count());
  }
  // 25 times 0.01f rounds to exactly 0.25, and quarters add up without error, so the carried
  // fraction runs 0.25, 0.5, 0.75, 0 and no birth slips to a neighbouring step.
  EXPECT_EQ(counts, (std::vector<int>{0, 0, 0, 1, 1, 1, 1, 2, 2, 2}));
}

TEST(ParticleEmitterTest, BirthsStopAtFiveHundredAndTheOverflowIsNotKept) {
  seed_particle_random(7);
  ParticleEmitter e(steady(100000, -1.0f, 100.0f));  // 1000 per step
  e.fire_at(0, 0);
  e.update(0.01f);
  EXPECT_EQ(e.live_count(), ParticleEmitter::max_particles);
  // 1000 births were due and 500 found room. The remainder is what was due minus its whole part,
  // so the other 500 are forgotten instead of filling places that come free later.
  EXPECT_EQ(e.emission_remainder(), 0.0f);
}

TEST(ParticleEmitterTest, MovingFillsThePathOrCarriesTheParticles) {
  seed_particle_random(7);
  ParticleEmitter e(steady(100, -1.0f, 100.0f));
  e.fire_at(0, 0);
  e.move_to(100, 0, false);  // running: the next births spread over the path
  // No update has run since the move, so the previous place is still the start of the path.
  EXPECT_EQ(e.previous_position().x, 0.0f);
  for (int i = 0; i < 20; ++i) e.update(0.01f);
  // 20 steps: the first birth lies on the path, the rest at the new place.
  const Particle* p = e.particles();
  // A birth lies between 0 and 100 on the path and is then scattered by up to 2 pixels either way.
  EXPECT_GE(p[0].x, -2.0f);
  EXPECT_LE(p[0].x, 102.0f);
  const float before = p[5].x;
  // The particles shift by the emitter's own move, here (50, 30).
  e.move_to(150, 30, true);
  EXPECT_EQ(p[5].x, before + 50.0f);
  // The last update had brought the previous place to (100, 0); the same shift takes it to the new
  // place, leaving no path to fill.
  EXPECT_EQ(e.previous_position().x, 150.0f);
  EXPECT_EQ(e.previous_position().y, 30.0f);
  e.stop(false);
  e.move_to(7, 8, false);  // stopped: no path to fill
  EXPECT_EQ(e.previous_position().x, 7.0f);
  EXPECT_EQ(e.previous_position().y, 8.0f);
}

TEST(ParticleEmitterTest, TruncationIsTowardZeroAndDefinedOutOfRange) {
  struct Case {
    float in;
    int32_t want;
  } cases[] = {{2.9f, 2},
               {-2.9f, -2},
               {255.0f, 255},
               {2147483520.0f, 2147483520},
               {2147483648.0f, INT32_MIN},
               {-2147483648.0f, INT32_MIN},
               {-1e20f, INT32_MIN},
               {std::bit_cast<float>(0x7FC00000u), INT32_MIN}};
  // 2147483520 is the largest float below 2^31, so the first value that no longer fits is its
  // direct neighbour. For -2^31 the out-of-range answer and the true one are the same number.
  for (const Case& c : cases) EXPECT_EQ(truncate_to_int(c.in), c.want) << c.in;
}

// --- drawing ------------------------------------------------------------------

struct Host3D : Quib::ImageHost {
  bool three_d = false;
  bool Is3DMode() override { return three_d; }
};

std::shared_ptr<Quib::Image> white_square(int side) {
  auto image = std::make_shared<Quib::MemoryImage>();
  image->Create(side, side);
  std::fill(image->GetBits(), image->GetBits() + side * side, 0xFFFFFFFFu);
  image->MarkBitsChanged();
  return image;
}

// One particle of size 2 that neither moves nor spins, tinted with `color`.
ParticleEmitter one_particle(std::shared_ptr<Quib::Image> image, bool normal_draw,
                             const float color[4]) {
  ParticleDescription d = steady(100, -1.0f, 10.0f);
  d.size_start = d.size_end = 2.0f;
  std::copy(color, color + 4, d.color_start);
  std::copy(color, color + 4, d.color_end);
  d.image = std::move(image);
  ParticleEmitter e(d);
  // The constructor does not read the draw flags, so the mode is set here by hand.
  e.set_additive(!normal_draw);
  e.fire_at(32, 32);
  e.update(0.01f);
  // Ends the births but keeps the particle from the single update, so a draw meets exactly one.
  e.stop(false);
  return e;
}

// Records where the particle draws land instead of drawing them.
struct RecordingTarget : Quib::MemoryImage {
  struct Draw {
    bool transformed;
    float x, y, scale_x, scale_y, cx, cy;
  };
  std::vector<Draw> draws;
  void BlitRotated(Quib::Image*, float x, float y, const Quib::Rect&, const Quib::Rect&,
                   const Quib::Color&, int, double, float cx, float cy) override {
    // This call carries no scale, so 1 is recorded.
    draws.push_back({false, x, y, 1, 1, cx, cy});
  }
  void BlitTransformed(Quib::Image*, float x, float y, const Quib::Matrix3x3& m, const Quib::Rect&,
                       const Quib::Color&, int, const Quib::Rect&, bool) override {
    // The diagonal of the matrix is the scale only while the angle is 0, which holds for a
    // particle that does not spin.
    draws.push_back({true, x, y, m.m[0][0], m.m[1][1], 0, 0});
  }
};

TEST(ParticleEmitterTest, SoftwareDrawsAtTheImageSizeAndThreeDScalesBySize) {
  const float white[4] = {1, 1, 1, 1};
  for (bool three_d : {false, true}) {
    Host3D host;
    host.three_d = three_d;
    // The same seed in both rounds gives the same particle, so only the drawing path differs.
    seed_particle_random(3);
    // An odd side makes half the width 4.5, which shows the truncation: the corner is taken from
    // p.x - 4.5 and the centre becomes 4.
    ParticleEmitter e = one_particle(white_square(9), true, white);
    ASSERT_EQ(e.live_count(), 1);
    const Particle& p = e.particles()[0];
    RecordingTarget target;
    target.Create(64, 64);
    Quib::Graphics g(&target);
    e.draw(g);
    ASSERT_EQ(target.draws.size(), 1u);
    const RecordingTarget::Draw& d = target.draws[0];
    EXPECT_EQ(d.transformed, three_d);
    if (three_d) {
      // The centre lands on the particle, the image twice as large.
      EXPECT_EQ(d.x, p.x);
      EXPECT_EQ(d.y, p.y);
      EXPECT_EQ(d.scale_x, 2.0f);
      EXPECT_EQ(d.scale_y, 2.0f);
    } else {
      // Unscaled, from the truncated corner half a width up-left, about the truncated centre.
      EXPECT_EQ(d.x, static_cast<float>(static_cast<int>(p.x - 4.5f)));
      EXPECT_EQ(d.y, static_cast<float>(static_cast<int>(p.y - 4.5f)));
      EXPECT_EQ(d.cx, 4.0f);
      EXPECT_EQ(d.cy, 4.0f);
    }
  }
}

TEST(ParticleEmitterTest, DrawModeFollowsTheFlagAndColourChannelsTruncate) {
  // The caller's mode before the draw is either of the two, so both the switch and the case that
  // needs none are covered.
  struct Case {
    bool normal_draw;
    int mode_before;
    int mode_drawn;
  } cases[] = {
      {true, Quib::DRAWMODE_NORMAL, Quib::DRAWMODE_NORMAL},
      {true, Quib::DRAWMODE_ADDITIVE, Quib::DRAWMODE_NORMAL},
      {false, Quib::DRAWMODE_NORMAL, Quib::DRAWMODE_ADDITIVE},
      {false, Quib::DRAWMODE_ADDITIVE, Quib::DRAWMODE_ADDITIVE},
  };
  // 64.7 and 32.7 truncate to 64 and 32 (rounding would give 65 and 33).
  const float color[4] = {64.7f / 255.0f, 32.7f / 255.0f, 0.0f, 1.0f};
  auto grey_target = [](Quib::MemoryImage& target) {
    target.Create(64, 64);
    // The background is nonzero in each channel, so adding to it and replacing it give different
    // pixels and a wrong mode shows up.
    std::fill(target.GetBits(), target.GetBits() + 64 * 64, 0xFF102010u);
    target.MarkBitsChanged();
  };
  for (const Case& c : cases) {
    seed_particle_random(3);
    auto image = white_square(4);
    ParticleEmitter e = one_particle(image, c.normal_draw, color);
    Quib::MemoryImage target;
    grey_target(target);
    Quib::Graphics g(&target);
    g.SetDrawMode(c.mode_before);
    // A colour the particle itself would not leave behind, so the check below proves it was put
    // back.
    g.SetColor(Quib::Color(1, 2, 3, 4));
    e.draw(g);
    EXPECT_EQ(g.GetDrawMode(), c.mode_before);
    EXPECT_FALSE(g.GetTintImages());
    EXPECT_EQ(g.GetColor().ToARGB(), Quib::Color(1, 2, 3, 4).ToARGB());

    // The same image drawn by hand in the expected mode and colour.
    Quib::MemoryImage expected;
    grey_target(expected);
    Quib::Graphics h(&expected);
    h.SetDrawMode(c.mode_drawn);
    h.SetTintImages(true);
    h.SetColor(Quib::Color(64, 32, 0, 255));
    const Particle& p = e.particles()[0];
    // For a side of 4, half the width is 2, which gives both the corner and the centre; the
    // particle does not spin, so the angle is 0.
    h.DrawImageRotated(image.get(), static_cast<int>(p.x - 2.0f), static_cast<int>(p.y - 2.0f), 0.0,
                       2, 2, nullptr);
    EXPECT_TRUE(std::equal(target.GetBits(), target.GetBits() + 64 * 64, expected.GetBits()))
        << c.normal_draw << " " << c.mode_before;
    // Equal pictures would also result if neither draw did anything, so the pixel under the
    // particle must have changed.
    EXPECT_NE(target.GetBits()[static_cast<int>(p.y) * 64 + static_cast<int>(p.x)], 0xFF102010u);
  }
}

}  // namespace
}  // namespace orvan::tandel
