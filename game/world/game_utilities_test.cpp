/*
 * Checks the shared helpers with tables of cases, and along with them Tween, which glides a value
 * over time, and Aura, which takes its settings from markers in a name. Most cases sit at the
 * edges: empty text, values out of range, missing numbers. The last test also installs a property
 * registry for the whole program and removes it again before the registry goes out of scope.
 */
#include "game/world/game_utilities.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/world/aura.h"
#include "game/world/record_file.h"
#include "game/world/tween.h"
#include "framework/graphics/memory_image.h"
#include "libs/properties/property_manager_registry.h"
#include "tandel/spots/animation_spot.h"
#include "libs/io/istream.h"
#include "libs/io/ostream.h"

namespace orvan::velmora {
namespace {

using Strings = std::vector<std::string>;

TEST(Tween, GlidesToItsTargetAndStops) {
  Tween t(2);
  t.start(10, 0.5f);
  // Half of the 0.5 has passed, so the value is 2 + 8 * 0.5 = 6. The next step overshoots the end,
  // lands exactly on 10 and still returns true; only the step after that returns false.
  EXPECT_TRUE(t.step(0.25f));
  EXPECT_FLOAT_EQ(t.value(), 6);
  EXPECT_TRUE(t.step(0.3f));
  EXPECT_FLOAT_EQ(t.value(), 10);
  EXPECT_FALSE(t.running());
  EXPECT_FALSE(t.step(0.1f));

  Tween still(3);
  // A duration of zero or less is ignored: nothing starts and the value stays 3 instead of jumping
  // to 5.
  still.start(5, 0);
  still.start(5, -1);
  EXPECT_FALSE(still.running());
  EXPECT_FALSE(still.step(1));
  EXPECT_FLOAT_EQ(still.value(), 3);

  Tween cut(0);
  cut.start(4, 2);
  cut.set(1);  // keeps running from its start
  EXPECT_TRUE(cut.running());
  cut.finish();
  EXPECT_FLOAT_EQ(cut.value(), 4);
  // Unlike set, reset moves the target along with the value.
  cut.reset(7);
  EXPECT_FLOAT_EQ(cut.target(), 7);
}

TEST(Directions, BetweenNodesAndNames) {
  struct Case {
    WayMap::NodeIndex a, b;
    int code;
    const char* name;
  };
  // A node is written column first, then row. The last row has equal nodes, whose code 8 has no
  // name.
  const Case cases[] = {
      {{3, 4}, {2, 4}, 0, "left"},      {{3, 4}, {4, 4}, 1, "right"},
      {{3, 4}, {3, 3}, 2, "up"},        {{3, 4}, {3, 5}, 3, "down"},
      {{3, 4}, {2, 3}, 4, "left_up"},   {{3, 4}, {4, 3}, 5, "right_up"},
      {{3, 4}, {1, 9}, 6, "left_down"}, {{3, 4}, {4, 5}, 7, "right_down"},
      {{3, 4}, {3, 4}, 8, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(direction_between(c.a, c.b), c.code);
    EXPECT_EQ(direction_name(c.code), c.name);
  }
}

TEST(Lists, SplitAtSemicolons) {
  struct Case {
    const char* text;
    Strings parts;
  };
  const Case cases[] = {
      {"rose; tulip; daisy", {"rose", "tulip", "daisy"}},
      {"rose;", {"rose"}},
      {"rose;;daisy", {"rose", "", "daisy"}},
      {" rose ;\t\n tulip", {" rose ", "tulip"}},
      {"", {}},
      {";", {""}},
      {"rose; ", {"rose"}},
  };
  for (const Case& c : cases) {
    // The old element has to disappear, as the parsers replace the content and do not append. The
    // integer test starts from 42 for the same reason.
    Strings out{"stale"};
    split_list(out, c.text);
    EXPECT_EQ(out, c.parts) << c.text;
  }
}

TEST(Lists, IntegerWordsStopAtTheFirstNonNumber) {
  struct Case {
    const char* text;
    std::vector<int> numbers;
  };
  const Case cases[] = {
      {"10 20", {10, 20}},
      {"  5\t-7\n12 ", {5, -7, 12}},
      {"5 x 7", {5}},
      {"", {}},
      {"99999999999 1", {}},
      {"3;4", {3}},
  };
  for (const Case& c : cases) {
    std::vector<int> out{42};
    parse_int_words(out, c.text);
    EXPECT_EQ(out, c.numbers) << c.text;
  }
}

TEST(Angles, DegreesAndRotation) {
  EXPECT_FLOAT_EQ(degrees_to_radians(180), 3.1415927f);
  // The cosine of a float 90 degrees is not exactly zero, hence the small tolerance.
  const auto v = rotate_vector(math::Vector2<float>(1, 0), degrees_to_radians(90));
  EXPECT_NEAR(v.x(), 0, 1e-6);
  EXPECT_NEAR(v.y(), 1, 1e-6);
}

TEST(Distances, WholePixelsWithTheFractionCutOff) {
  using P = math::Point2<int>;
  EXPECT_EQ(pixel_distance(P(0, 0), P(3, 4)), 5);
  EXPECT_EQ(pixel_distance(P(2, 2), P(1, 1)), 1);  // 1.41...
  EXPECT_EQ(pixel_distance(P(-3, 0), P(0, -4)), 5);
  EXPECT_EQ(pixel_distance(P(7, 7), P(7, 7)), 0);
}

TEST(NameParameters, MarkersAreTakenOutOfTheName) {
  struct Case {
    const char* name;
    bool parsed;
    int number;
    float life, speed;
    int draws;
    float attack;
    const char* rest;
  };
  // The markers are @ for the number, * life, # speed, $ prize draws and + attack. Without @
  // nothing is parsed and the name stays whole. With @0 the marker is removed, yet parsing stops
  // there, so *2 remains and life stays 1. A + without a number is left in the name. "1.2.3" is
  // taken out entirely but reads as 1.2.
  const Case cases[] = {
      {"beetle*1.5#2@3", true, 3, 1.5f, 2, 0, 1, "beetle"},
      {"beetle*1.5#2", false, 0, 1, 1, 0, 1, "beetle*1.5#2"},
      {"beetle@2+", true, 2, 1, 1, 0, 1, "beetle+"},
      {"mole@1$4+0.5", true, 1, 1, 1, 4, 0.5f, "mole"},
      {"mole@0*2", false, 0, 1, 1, 0, 1, "mole*2"},
      {"a@2*1.2.3", true, 2, 1.2f, 1, 0, 1, "a"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string name = c.name;
    Aura aura;
    EXPECT_EQ(aura.parse(name), c.parsed);
    EXPECT_EQ(aura.number(), c.number);
    EXPECT_FLOAT_EQ(aura.life_k(), c.life);
    EXPECT_FLOAT_EQ(aura.speed_k(), c.speed);
    EXPECT_EQ(aura.prize_draws(), c.draws);
    EXPECT_FLOAT_EQ(aura.attack_k(), c.attack);
    EXPECT_EQ(name, c.rest);
  }
  std::string text = "x@";
  std::string value = "kept";
  // A marker with no number after it returns false and must leave the value as it was.
  EXPECT_FALSE(take_name_parameter(text, value, '@'));
  EXPECT_EQ(value, "kept");
  // The result is the index just past the number, 6 for "12.5" starting at 2. A start beyond the
  // text gives the text's size.
  EXPECT_EQ(find_number_end("ab12.5c", 2), 6u);
  EXPECT_EQ(find_number_end("ab", 5), 2u);
}

TEST(NameParameters, AuraRecordRoundTrips) {
  std::string name = "bug@4*2#0.5$3+1.25";
  Aura aura;
  ASSERT_TRUE(aura.parse(name));
  const std::string bytes = record_bytes([&](io::OStream& out) { aura.write(out); });
  // Fixes the size of the record, so a change to its layout is noticed even if write and read
  // still agree with each other.
  EXPECT_EQ(bytes.size(), 21u + 6 * 4);
  Aura back;
  ASSERT_TRUE(read_record_bytes(bytes, [&](io::IStream& in) { back.read(in); }));
  EXPECT_EQ(back.number(), 4);
  EXPECT_FLOAT_EQ(back.life_k(), 2);
  EXPECT_FLOAT_EQ(back.speed_k(), 0.5f);
  EXPECT_EQ(back.prize_draws(), 3);
  EXPECT_FLOAT_EQ(back.attack_k(), 1.25f);
}

TEST(NameParameters, AuraAnimationFromItsProperties) {
  properties::PropertyManagerRegistry registry;
  auto common = std::make_shared<properties::PropertyManager>();
  registry[properties::common_property_manager_id] = common;
  // The program keeps only a pointer to this local registry, which is why the end of the test sets
  // it to null.
  properties::set_property_manager_registry(&registry);
  auto* group = common->add_group("root/aura/aura_2");
  for (const auto& [name, value] : {std::pair<const char*, const char*>{"image", "aura2.png"},
                                    {"play_time", "0.5"},
                                    {"rows", "4"},
                                    {"offset", "3; -2"}})
    group->add_property(std::make_shared<properties::Property>(name, value));
  Quib::MemoryImage strip;
  strip.Create(10, 40);
  std::vector<std::string> asked;
  const ImageLookup images = [&](const std::string& g, const std::string& path) {
    asked.push_back(g + ":" + path);
    return path == "aura2.png" ? &strip : nullptr;
  };

  std::string name = "bug@2";
  Aura aura;
  ASSERT_TRUE(aura.parse(name));
  auto spot = aura.make_animation(images);
  ASSERT_NE(spot, nullptr);
  // Exactly one lookup is expected, in the group "common".
  EXPECT_EQ(asked, Strings{"common:aura2.png"});
  EXPECT_TRUE(spot->is_playing());
  EXPECT_EQ(spot->image(), &strip);
  EXPECT_FLOAT_EQ(spot->play_time(), 0.5f);
  // The row count is written to the image itself, so whoever shares that image sees it too.
  EXPECT_EQ(strip.numRows, 4);
  EXPECT_EQ(aura.offset(), math::Point2<int>(3, -2));

  std::string other = "bug@3";  // no image under aura_3
  Aura missing;
  missing.parse(other);
  // With no image to show, the result is null, both for a number without properties and for an
  // Aura that never parsed a name.
  EXPECT_EQ(missing.make_animation(images), nullptr);
  EXPECT_EQ(Aura().make_animation(images), nullptr);
  properties::set_property_manager_registry(nullptr);
}

}  // namespace
}  // namespace orvan::velmora
