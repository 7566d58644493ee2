/*
 * Sets up the farm, the item prototypes and the property nodes that power-up tests share. The
 * PowerUpWorld constructor installs global item resources that call back into the object, and its
 * destructor takes them out again. Tests then describe a kind with define_kind(), adjust single
 * values with set() and load the level afterwards.
 */
#pragma once
// Power-up tests: a real farm on "location_1" whose power-ups read their
// levels from the common property tree, and animation spots made from one
// 4 x 4 picture whose left half is opaque and right half transparent.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "framework/graphics/memory_image.h"
#include "game/objects/altar.h"
#include "game/objects/clock.h"
#include "game/objects/horn.h"
#include "game/objects/item_resources.h"
#include "game/objects/neptun.h"
#include "game/objects/owl.h"
#include "game/world/farm_test_support.h"
#include "libs/properties/tandel_property_holder.h"
#include "platform/random.h"
#include "tandel/spots/animation_spot.h"

namespace orvan::velmora::test {

// The path climbs two levels from TESTDATA_DIR and goes down into objects, so tests in sibling
// directories reach the same data.
inline const std::string power_up_item_data = std::string(TESTDATA_DIR) + "/../../objects/testdata";
inline const std::string power_up_location =
    std::string(TESTDATA_DIR) + "/../../world/testdata/farm_day.xml";

class PowerUpWorld {
 public:
  PowerUpWorld() {
    // A fixed seed makes the random draws repeatable; it is set after `world` is built, since
    // members are constructed before this body runs.
    platform::srand(1);
    // Each row holds two pixels with alpha 0xFF and then two with alpha 0, which gives the hit
    // tests a sharp edge between columns 1 and 2.
    const std::vector<std::uint32_t> bits = {0xFF102030u, 0xFF102030u, 0x00000000u, 0x00000000u,
                                             0xFF102030u, 0xFF102030u, 0x00000000u, 0x00000000u,
                                             0xFF102030u, 0xFF102030u, 0x00000000u, 0x00000000u,
                                             0xFF102030u, 0xFF102030u, 0x00000000u, 0x00000000u};
    picture.SetBits(bits.data(), 4, 4);
    ItemResources resources;
    // The callbacks capture `this`, so they are valid only while this object lives and stays at
    // its address.
    resources.items_document = [this]() -> const tandel::xml::Document& {
      return world.items.items();
    };
    resources.skills_document = [this]() -> const tandel::xml::Document& {
      return world.items.skills();
    };
    resources.spot = [this](const std::string& path) { return make_spot(path); };
    set_item_resources(std::move(resources));
    // A bare game has an empty catalogue: the power-ups' items only.
    ItemCreator& items = game().item_creator();
    items.add_prototype(OwlItem(game().holder()));
    items.add_prototype(AltarItem(game().holder()));
    items.add_prototype(NeptunItem(game().holder()));
    items.add_prototype(HornItem(game().holder()));
    items.add_prototype(ClockItem(game().holder()));
  }
  // Replaces the global resources with empty ones, so that no callback into the destroyed world
  // remains for the next test.
  ~PowerUpWorld() { set_item_resources({}); }

  // Builds a spot from the properties under the path; without settings it plays for 1 s and loops.
  // The spot points at the shared `picture`, so it must not be drawn after this object is gone.
  std::shared_ptr<tandel::AnimationSpot> make_spot(const std::string& path) {
    tandel::TandelPropertyHolder holder(path, true);
    // An empty or absent picture name means no animation, which is how tests take one away from a
    // level.
    if (holder.value("anim_image", "").empty()) return nullptr;
    auto spot = std::make_shared<tandel::AnimationSpot>();
    spot->set_image(&picture);
    spot->set_play_time(holder.value_float("play_time", 1.0f));
    spot->set_loop(holder.value_int("loop", 1) != 0);
    return spot;
  }

  void set(const std::string& group, const std::string& name, const std::string& value) {
    world.set_property(group, name, value);
  }
  static std::string kind_node(const std::string& kind) { return "root/shop/location_1/" + kind; }
  static std::string level_node(const std::string& kind, int level) {
    return kind_node(kind) + "/levels/level_" + std::to_string(level);
  }
  // `count` levels standing 5 s and glowing 2 s, priced 100 × n, at (100, 100);
  // a non-looping action of 0.5 s.
  void define_kind(const std::string& kind, int count) {
    set(kind_node(kind), "position", "100; 100");
    set(kind_node(kind), "dimensions", "4; 4");
    set(kind_node(kind) + "/levels", "count", std::to_string(count));
    // Levels are numbered from 1, as level 0 stands for a power-up not owned.
    for (int n = 1; n <= count; ++n) {
      const std::string level = level_node(kind, n);
      set(level, "price", std::to_string(100 * n));
      // Equal lower and upper bounds leave the random duration a single value, so tests can expect
      // exactly 5 s and 2 s.
      for (const char* name : {"min_stand_time", "max_stand_time"}) set(level, name, "5");
      for (const char* name : {"min_active_time", "max_active_time"}) set(level, name, "2");
      for (const char* state : {"stand", "active", "action"})
        set(level + "/animations/" + state, "anim_image", "power_up");
      set(level + "/animations/action", "loop", "0");
      set(level + "/animations/action", "play_time", "0.5");
    }
  }

  Farm& farm() { return *world.farm; }
  Game& game() { return *world.game; }

  FarmWorld world{power_up_item_data, power_up_location};
  Quib::MemoryImage picture;
};

}  // namespace orvan::velmora::test
