/*
 * Checks the curve against an independent calculation, then drives EffectsObject with real
 * emitters from a skin built in a temporary folder. Properties are set before an effect is
 * constructed, because the constructor reads them. Tests then call set_path and update in fixed
 * steps and compare position, particle values, priority or pixels.
 */
#include "game/world/effects_object.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <string>
#include <vector>

#include "animation/interpolators/cubic_interpolator.h"
#include "framework/app/quib_app_base.h"
#include "framework/graphics/graphics.h"
#include "framework/graphics/memory_image.h"
#include "framework/resources/resource_test_support.h"
#include "libs/properties/property_file.h"
#include "libs/properties/property_manager.h"
#include "libs/properties/property_manager_registry.h"
#include "libs/properties/tandel_property_holder.h"
#include "platform/testing/temp_folder.h"
#include "tandel/particles/particle_emitter.h"
#include "tandel/skin/skin.h"
#include "tandel/widgets/static_particles.h"

namespace orvan::velmora {
namespace {

using Vec = math::Vector2<float>;

// The curve written out on its own: keys at 0, T/2 and T, chord tangents at
// the ends, the mean of both chords in the middle, one Hermite cubic per
// half, all in double.
Vec reference_path(Vec a, Vec b, float time, float k, float t) {
  const double p[3][2] = {{a.x(), a.y()},
                          {(a.x() + b.x()) / 2.0 + k, (a.y() + b.y()) / 2.0 - k},
                          {b.x(), b.y()}};
  // Outside the time range the curve holds its end points. These two returns also keep a time of 0
  // from reaching the division by h.
  if (t < 0) return a;
  if (t >= time) return b;
  const double h = time / 2.0;
  // The middle moment itself belongs to the second half, where s is 0 and the result is exactly
  // the middle key.
  const int seg = t < h ? 0 : 1;
  const double s = (t - seg * h) / h;
  double r[2];
  for (int c = 0; c < 2; ++c) {
    // The tangents are per half, which needs no further scaling as both halves last equally long.
    // For x from 0 to 100 with k 30 the keys are 0, 80 and 100, so the tangents are 80, 50 and 20.
    const double m[3] = {p[1][c] - p[0][c], 0.5 * ((p[1][c] - p[0][c]) + (p[2][c] - p[1][c])),
                         p[2][c] - p[1][c]};
    const double s2 = s * s, s3 = s2 * s;
    r[c] = (2 * s3 - 3 * s2 + 1) * p[seg][c] + (s3 - 2 * s2 + s) * m[seg] +
           (-2 * s3 + 3 * s2) * p[seg + 1][c] + (s3 - s2) * m[seg + 1];
  }
  return Vec(static_cast<float>(r[0]), static_cast<float>(r[1]));
}

TEST(InterpolatorManagerTest, TheThreeKeyCurveMatchesAnIndependentHermiteCurve) {
  // The second case has a negative k, which bends the path the other way; the third starts and
  // ends at one point with no bend, so it must stand still.
  struct Case {
    Vec start, end;
    float time, k;
  } cases[] = {{{0, 0}, {100, 0}, 1.0f, 30.0f},
               {{200, 500}, {40, 60}, 2.0f, -20.0f},
               {{10, 10}, {10, 10}, 0.5f, 0.0f}};
  for (const Case& c : cases) {
    InterpolatorManager path;
    path.set_start(c.start);
    path.set_end(c.end);
    path.set_time(c.time);
    path.set_k(c.k);
    path.rebuild();
    // Starts before 0 and runs past the end, so the held end points are compared as well.
    for (float t = -0.25f; t <= c.time + 0.5f; t += 0.25f) {
      const Vec want = reference_path(c.start, c.end, c.time, c.k, t);
      const Vec got = path.position_at(t);
      EXPECT_NEAR(got.x(), want.x(), 1e-3) << "time " << c.time << " t " << t;
      EXPECT_NEAR(got.y(), want.y(), 1e-3) << "time " << c.time << " t " << t;
    }
  }
  // By hand: a quarter of the way, halfway through the first half.
  InterpolatorManager path;
  path.set_start({0, 0});
  path.set_end({100, 0});
  path.set_time(1);
  path.set_k(30);
  path.rebuild();
  // At s = 0.5 the Hermite weights are 0.5, 0.125, 0.5 and -0.125. That gives x = 0.125 * 80 + 0.5
  // * 80 - 0.125 * 50 = 43.75 and y = 0.125 * -30 + 0.5 * -30 = -18.75, the middle tangent of y
  // being 0.
  EXPECT_EQ(path.position_at(0.25f), Vec(43.75f, -18.75f));
  EXPECT_EQ(path.position_at(0.5f), Vec(80.0f, -30.0f));
}

TEST(InterpolatorManagerTest, ConstructionValuesAndEvaluationLeaveTheCurveAsBuilt) {
  InterpolatorManager path;
  EXPECT_EQ(path.start(), Vec(200, 200));
  EXPECT_EQ(path.end(), Vec(800, 600));
  EXPECT_EQ(path.time(), 10.0f);
  EXPECT_EQ(path.k(), 30.0f);
  path.rebuild();
  ASSERT_EQ(path.curve().keys.size(), 3u);
  // The middle key comes from the construction values: (200 + 800) / 2 + 30 = 530 and (200 + 600)
  // / 2 - 30 = 370, at half of 10 seconds.
  EXPECT_EQ(path.curve().keys[1].value, Vec(530, 370));
  EXPECT_EQ(path.curve().keys[1].time, 5.0f);
  const auto keys = path.curve().keys;
  // Called only for what it might do to the curve; the keys copied beforehand show whether it
  // changed anything.
  path.position_at(7.0f);
  EXPECT_EQ(path.curve().keys.size(), keys.size());
  EXPECT_EQ(path.curve().keys[2].end_tangent, keys[2].end_tangent);
}

void write_bytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  // The stream is a temporary, so the file is closed by the end of this statement and complete
  // when the skin is loaded.
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Endless white emission, sizes 2 to 1, gravity 0.5 per step.
std::vector<uint8_t> description_file() {
  // Fields not set below stay zero.
  std::vector<uint8_t> bytes(128, 0);
  auto put = [&bytes](std::size_t at, uint32_t word) {
    // Writes the lowest byte first whatever the machine's own order: 100 becomes the bytes 100, 0,
    // 0, 0.
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<uint8_t>(word >> (8 * i));
  };
  put(4, 100);
  put(8, std::bit_cast<uint32_t>(-1.0f));
  put(12, std::bit_cast<uint32_t>(1.0f));
  put(16, std::bit_cast<uint32_t>(1.0f));
  put(44, std::bit_cast<uint32_t>(50.0f));
  put(64, std::bit_cast<uint32_t>(2.0f));
  put(68, std::bit_cast<uint32_t>(1.0f));
  for (std::size_t at = 88; at < 120; at += 4) put(at, std::bit_cast<uint32_t>(1.0f));  // white
  return bytes;
}

// A skin whose effects name a particle picture and description, and the
// common properties of the effects.
class EffectsTest : public testing::Test {
 protected:
  EffectsTest() : here_(folder_.Path()) {
    registry_[properties::common_property_manager_id] =
        std::make_shared<tandel::TandelPropertyManager>();
    registry_[properties::lang_property_manager_id] =
        std::make_shared<tandel::TandelPropertyManager>();
    properties::set_property_manager_registry(&registry_);
    std::string effects;
    for (const char* name : {"product", "water", "prizes", "plain"})
      effects += std::string("<") + name +
                 "><particles path=\"fx/dot.png\" psi=\"fx/dot.psi\"/></" + name + ">";
    // "bare" gets an entry without particles, which gives the tests an effect that has no emitter.
    Quib::test::WriteText(folder_ / "xml/skin.xml",
                          "<?xml version=\"1.0\"?>\n<root><effects>" + effects +
                              "<bare/></effects></root>\n");
    Quib::test::WritePicture(folder_ / "data/fx/dot.png", 4, 4, [](int) { return 0xFFFFFFFFu; });
    Quib::test::WritePicture(folder_ / "data/fx/star.png", 2, 2, [](int) { return 0xFFFF0000u; });
    write_bytes(folder_ / "data/fx/dot.psi", description_file());
    // The skin paths are global, so the old ones are remembered here for the destructor to put
    // back.
    saved_skin_ = tandel::skin_file_path();
    saved_language_ = tandel::skin_language_file();
    tandel::set_skin_file_path("xml/skin.xml");
    tandel::set_skin_language_file("");
    // Comes last, once the files, the current folder, the registry and the skin paths are all in
    // place.
    tandel::create_skin(nullptr);
  }
  ~EffectsTest() override {
    // The skin goes first, while the paths and the registry it was created with are still set.
    tandel::destroy_skin();
    tandel::set_skin_file_path(saved_skin_);
    tandel::set_skin_language_file(saved_language_);
    properties::set_property_manager_registry(nullptr);
  }

  static void set_property(const std::string& name, const std::string& key,
                           const std::string& text) {
    tandel::TandelPropertyHolder holder("root/effects/" + name, true);
    // The text passed here is the default for a key not there yet; set_value then stores it even
    // where the property already has another value.
    holder.value(key, text);
    holder.group()->find_own_property(key)->set_value(text);
  }

  // The order of these two matters: here_ is built from the path of folder_, and is destroyed
  // before it.
  platform::test_support::TempFolder folder_{"effects"};
  platform::test_support::ScopedCurrentFolder here_;
  Quib::QuibAppBase app_;
  properties::PropertyManagerRegistry registry_;
  std::string saved_skin_;
  std::string saved_language_;
};

TEST_F(EffectsTest, PropertiesAndTheEmitterOfTheSkin) {
  set_property("product", "time", "1.5");
  set_property("product", "interpolator_k", "25");
  set_property("product", "part_path", "fx/");
  EffectsObject effect("product");
  EXPECT_EQ(effect.property_path(), "root/effects/product");
  EXPECT_EQ(effect.time(), 1.5f);
  EXPECT_EQ(effect.interpolator_k(), 25.0f);
  EXPECT_EQ(effect.part_path(), "fx/");
  EXPECT_EQ(effect.interpolator().time(), 1.5f);
  EXPECT_EQ(effect.interpolator().k(), 25.0f);
  ASSERT_NE(effect.emitter(), nullptr);
  EXPECT_EQ(effect.emitter()->description().size_start, 2.0f);

  EffectsObject bare("bare");  // no particles in the skin, no properties
  EXPECT_EQ(bare.emitter(), nullptr);
  EXPECT_EQ(bare.time(), 0.0f);
  // No path has been set yet, so the base is 0 and only the constant 410 remains.
  EXPECT_EQ(bare.draw_priority(), 410);
  bare.set_path({5, 6}, {7, 8});
  // With no emitter and a time of 0 the update must still work out a position, here the end of the
  // path.
  bare.update(0.1f);
  EXPECT_EQ(bare.position(), Vec(7, 8));
}

TEST_F(EffectsTest, WithoutATimeTheFirstUpdateJumpsToTheEndAndLaterOnesStay) {
  EffectsObject effect("plain");
  ASSERT_NE(effect.emitter(), nullptr);
  effect.set_path({10, 20}, {300, 400});
  EXPECT_EQ(effect.emitter()->position().x, 10.0f);
  // The time is 0 and so is the clock, so 0 >= 0 lets this one step through; it asks the curve at
  // 0.033, past its end.
  effect.update(0.033f);
  EXPECT_EQ(effect.emitter()->position().x, 300.0f);
  EXPECT_EQ(effect.emitter()->position().y, 400.0f);
  const float elapsed = effect.elapsed();
  effect.set_path({10, 20}, {50, 60});  // fired again at the start, it is no longer moved
  // Now 0 >= 0.033 fails, so the clock, the position and the emitter's place all stay. The emitter
  // is at x = 10 because set_path fired it there.
  effect.update(0.033f);
  EXPECT_EQ(effect.elapsed(), elapsed);
  EXPECT_EQ(effect.emitter()->position().x, 10.0f);
  EXPECT_EQ(effect.position(), Vec(300, 400));
}

TEST_F(EffectsTest, QuarterStepsFollowTheCurveAndTheFifthAsksPastTheEnd) {
  set_property("plain", "time", "1");
  set_property("plain", "interpolator_k", "30");
  EffectsObject effect("plain");
  const Vec start(0, 0), end(100, 0);
  effect.set_path(start, end);
  // The fifth step starts at exactly 1.0, which still counts as within the time, and so reaches
  // 1.25; the later ones change nothing. Quarters are exact in binary, which lets the clock be
  // compared with EXPECT_EQ.
  const float asked[] = {0.25f, 0.5f, 0.75f, 1.0f, 1.25f, 1.25f, 1.25f};
  for (float t : asked) {
    effect.update(0.25f);
    EXPECT_EQ(effect.elapsed(), t);
    const Vec want = reference_path(start, end, 1.0f, 30.0f, t);
    EXPECT_NEAR(effect.position().x(), want.x(), 1e-3) << t;
    EXPECT_NEAR(effect.position().y(), want.y(), 1e-3) << t;
    EXPECT_EQ(effect.emitter()->position().x, effect.position().x());
    EXPECT_EQ(effect.emitter()->position().y, effect.position().y());
  }
  EXPECT_EQ(effect.position(), end);
}

TEST_F(EffectsTest, EachKindRetunesItsParticlesByTheTimeLeft) {
  // The description starts with sizes 2 and 1 and gravity 0.5. After two steps 0.5 s are left, so
  // "product" has 2 * 0.5 = 1 and "prizes" 2 * 0.5 + 0.4 = 1.4. After five steps the remainder is
  // -0.25, which counts as 0.
  struct Case {
    const char* name;
    float steps;  // updates of 0.25 s in an effect of 1 s
    float size_start, size_end, gravity_max;
  } cases[] = {
      {"product", 2, 1.0f, 0.5f, 0.5f},    // halfway: half the starting sizes
      {"product", 5, 0.0f, 0.0f, 0.5f},    // past the end the particles vanish
      {"water", 1, 2.0f, 1.0f, 0.75f},     // gravity max is the time left
      {"water", 5, 2.0f, 1.0f, 0.0f},
      {"prizes", 2, 1.4f, 0.9f, 0.5f},     // never below 0.4
      {"prizes", 4, 0.4f, 0.4f, 0.5f},
      {"plain", 3, 2.0f, 1.0f, 0.5f},      // other names only move
  };
  for (const Case& c : cases) {
    set_property(c.name, "time", "1");
    EffectsObject effect(c.name);
    ASSERT_NE(effect.emitter(), nullptr) << c.name;
    effect.set_path({0, 0}, {50, 50});
    for (int i = 0; i < c.steps; ++i) effect.update(0.25f);
    const tandel::ParticleDescription& d = effect.emitter()->description();
    EXPECT_FLOAT_EQ(d.size_start, c.size_start) << c.name << " " << c.steps;
    EXPECT_FLOAT_EQ(d.size_end, c.size_end) << c.name << " " << c.steps;
    EXPECT_FLOAT_EQ(d.gravity_max, c.gravity_max) << c.name << " " << c.steps;
  }
}

TEST_F(EffectsTest, TheLowerEndOfThePathSetsTheDrawPriority) {
  // The larger y plus 410, whichever end it belongs to: 300 gives 710, and 99.9 is cut to 99 and
  // gives 509.
  struct Case {
    Vec start, end;
    int priority;
  } cases[] = {{{0, 100}, {0, 300}, 710}, {{0, 300}, {0, 100}, 710}, {{5, 99.9f}, {5, -4}, 509}};
  for (const Case& c : cases) {
    EffectsObject effect("plain");
    effect.set_path(c.start, c.end);
    EXPECT_EQ(effect.draw_priority(), c.priority);
  }
}

TEST_F(EffectsTest, SpawnedParticlesReplaceTheDrivenEmitterOnlyWhenThePictureExists) {
  set_property("plain", "part_path", "data/fx/");
  EffectsObject effect("plain");
  tandel::ParticleEmitter* first = effect.emitter();
  ASSERT_NE(first, nullptr);
  // The missing picture ends the call before anything is spawned, so the driven emitter must be
  // the same object.
  effect.spawn_particles("missing.png");
  EXPECT_EQ(effect.emitter(), first);
  effect.spawn_particles("star.png");
  ASSERT_NE(effect.emitter(), first);
  ASSERT_NE(effect.emitter(), nullptr);
  EXPECT_TRUE(effect.particles().is_alive(first));  // kept, but no longer driven
  effect.set_path({0, 0}, {10, 10});
  // Taken after set_path, which already acts on the new emitter only; the update must not move the
  // old one either.
  const tandel::ParticlePoint before = first->position();
  effect.update(0.1f);
  EXPECT_EQ(first->position().x, before.x);
  EXPECT_EQ(effect.emitter()->position().x, 10.0f);
}

TEST_F(EffectsTest, DrawingShowsTheParticlesOfTheDrivenEmitter) {
  set_property("plain", "time", "1");
  Quib::MemoryImage canvas;
  canvas.Create(64, 64);
  Quib::Graphics g(&canvas);
  EffectsObject bare("bare");
  bare.draw(g);  // nothing to draw
  EffectsObject effect("plain");
  // Start and end share the centre of the canvas, so the particles begin well inside it.
  effect.set_path({32, 32}, {32, 32});
  effect.update(0.1f);
  // Without a live particle the pixel count below could say nothing about drawing.
  ASSERT_GT(effect.emitter()->live_count(), 0);
  effect.draw(g);
  int lit = 0;
  for (int i = 0; i < 64 * 64; ++i) lit += canvas.GetBits()[i] != 0;
  EXPECT_GT(lit, 0);
}

}  // namespace
}  // namespace orvan::velmora
