/*
 * Checks the parser against a fixture, the loader against files around the 128-byte limit, and
 * what becomes of an emitter whose description came from no file.
 */
#include "tandel/particles/particle_description.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "platform/testing/captured_warnings.h"
#include "platform/testing/temp_folder.h"
#include "tandel/particles/particle_manager.h"
#include "tandel/particles/particle_random.h"

namespace orvan::tandel {
namespace {

std::vector<uint8_t> read_fixture() {
  std::ifstream in(std::string(TESTDATA_DIR) + "/sparks.psi", std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

TEST(ParticleDescriptionTest, FieldsComeFromTheirOffsetsAndRatesArePerStep) {
  const std::vector<uint8_t> bytes = read_fixture();
  // A fixture that cannot be opened reads as an empty vector, so this stops the test before any
  // field is compared.
  ASSERT_EQ(bytes.size(), particle_description_size);
  const ParticleDescription d = parse_particle_description(bytes.data(), bytes.size());
  EXPECT_EQ(d.draw_flags, 0x20000u);
  EXPECT_FALSE(d.draws_additively());
  EXPECT_EQ(d.emission, 250);
  EXPECT_EQ(d.emitter_lifetime, 0.45f);
  EXPECT_EQ(d.life_min, 0.15f);
  EXPECT_EQ(d.spread, 1.2f);
  EXPECT_TRUE(d.relative);
  // Repeats the parser's own division, so the exact comparison holds: 60 in the file becomes 0.6
  // per step.
  EXPECT_EQ(d.speed_min, 60.0f / 100.0f);
  EXPECT_EQ(d.tangential_max, 35.0f / 100.0f);
  EXPECT_EQ(d.size_variation, 0.4f);
  EXPECT_EQ(d.color_start[1], 0.8f);
  EXPECT_EQ(d.color_end[3], 0.0f);
  EXPECT_EQ(d.alpha_variation, 0.3f);
}

TEST(ParticleDescriptionTest, ShortMissingAndLongFiles) {
  platform::test_support::TempFolder folder("psi");
  platform::test_support::CapturedWarnings warnings;
  std::vector<uint8_t> bytes = read_fixture();
  bytes.resize(140, 0xEE);  // bytes past the description are ignored
  // The sizes sit on both sides of the limit: 127 is refused with a warning, 128 and 140 give the
  // same description.
  struct Case {
    const char* name;
    std::size_t size;  // bytes written; SIZE_MAX writes no file
    int want_emission;
    bool warns;
  } cases[] = {
      {"missing.psi", SIZE_MAX, 0, false}, {"empty.psi", 0, 0, true},
      {"short.psi", 127, 0, true},         {"exact.psi", 128, 250, false},
      {"long.psi", 140, 250, false},
  };
  for (const Case& c : cases) {
    warnings.Clear();
    const std::string path = folder / c.name;
    if (c.size != SIZE_MAX) {
      std::ofstream out(path, std::ios::binary);
      out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(c.size));
    }
    const ParticleDescription d = load_particle_description(path);
    EXPECT_EQ(d.emission, c.want_emission) << c.name;
    // The warning quotes the whole path, so the case's file name is enough to find it, and a
    // missing file has to stay silent.
    EXPECT_EQ(warnings.Contains(c.name), c.warns) << c.name;
  }
}

TEST(ParticleDescriptionTest, MissingFileGivesAnEmptyDescriptionThatExpires) {
  platform::test_support::TempFolder folder("psi");
  const ParticleDescription d = load_particle_description(folder / "none.psi");
  seed_particle_random(5);
  ParticleManager m;
  ParticleEmitter* e = m.spawn(nullptr, d, 10, 10);
  ASSERT_NE(e, nullptr);
  // A zero flag word has the normal-draw bit clear, which means additive.
  EXPECT_TRUE(e->additive());
  // Lifetime 0 is not the endless -1, so the emitter starts at age 0 and is past its end after one
  // step. With emission 0 it has no particles to wait for either.
  m.update(0.01f);
  EXPECT_FALSE(m.is_alive(e));
  EXPECT_FALSE(m.has_emitters());
}

}  // namespace
}  // namespace orvan::tandel
