/*
 * Answers the HelperField interface from plain public members that a test fills beforehand and
 * inspects afterwards. Queries read those members directly, while actions change them and most
 * append a line to one shared log, so results and call order can both be checked. Plant state is
 * kept apart from the ridges, in a map keyed by ridge address. Harvested and picked-up products
 * share a single storage counter.
 */
#pragma once
// Helper tests: a field of ridges with plants, products on the ground and
// bugs on the bugs' test field, with the skills and storage the helper asks
// for and its calls written down in order.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "game/objects/bug.h"
#include "game/objects/bug_test_support.h"
#include "game/objects/helper.h"
#include "game/objects/helper_field.h"
#include "game/objects/product.h"
#include "game/world/ridge.h"

namespace orvan::velmora::test {

struct HelperPlant {
  int products = 0;
  // Counts only while products is above zero: has_plain_product is false for an empty plant
  // although this starts out true.
  bool plain = true;
  bool thirsty = false;
  bool dead = false;
};

class HelperTestField : public HelperField {
 public:
  HelperTestField() {
    // icon() hands out this one image for every path, so it gets real pixels before any call.
    std::vector<std::uint32_t> bits(8 * 8, 0xFF0000FFu);
    icon_image.SetBits(bits.data(), 8, 8);
  }

  // A ridge of 60 x 40 pixels centred on the node.
  Ridge& add_ridge(int column, int row, HelperPlant plant) {
    Ridge& ridge = world.add_ridge(column, row, 60, 40, test::plant_of(10));
    // The address kept here is also the key into plants, so the ridge must stay where world put
    // it.
    ridge_list.push_back(&ridge);
    plants[&ridge] = plant;
    return ridge;
  }
  std::shared_ptr<Product> add_ground_product(const std::string& name, float x, float y) {
    auto product = std::make_shared<Product>();
    product->set_name(name);
    // The entry shares the product with the caller, so a test sees the gathered flag through the
    // pointer it got back.
    ground.push_back({product, nullptr, {x, y}});
    return product;
  }
  std::shared_ptr<Bug> add_bug(const std::string& kind, float x, float y) {
    auto bug = std::make_shared<Bug>(kind, math::Vector2<float>(x, y), world);
    bug->init();
    bug_list.push_back(bug);
    return bug;
  }
  void set_helper_parameter(const std::string& name, const std::string& value) {
    world.set_property("root/common/helper", name, value);
  }

  WayMap& way_map() override { return world.grid; }
  bool casual() const override { return casual_game; }
  int skill_level(const std::string& skill) const override {
    auto it = levels.find(skill);
    return it == levels.end() ? 0 : it->second;
  }
  float skill_factor(const std::string& key) const override {
    auto it = factors.find(key);
    return it == factors.end() ? 1.0f : it->second;
  }
  bool has_products_to_gather() override {
    // Picking a product up leaves its entry in ground, so this stays true until the test clears
    // the list.
    if (!ground.empty()) return true;
    for (Ridge* ridge : ridge_list)
      if (has_products(*ridge)) return true;
    return false;
  }
  bool has_thirsty_vegetation() override {
    for (Ridge* ridge : ridge_list)
      if (is_thirsty(*ridge)) return true;
    return false;
  }
  bool has_bugs() override { return !bug_list.empty(); }
  std::vector<Ridge*> ridges() override { return ridge_list; }
  bool has_plant(const Ridge& ridge) const override { return plants.count(&ridge) != 0; }
  // at() throws for a ridge with no entry, so has_plant must hold before this is asked. The
  // product and thirst queries check that themselves.
  bool plant_dead(const Ridge& ridge) const override { return plants.at(&ridge).dead; }
  bool has_products(const Ridge& ridge) const override {
    return has_plant(ridge) && plants.at(&ridge).products > 0;
  }
  bool has_plain_product(const Ridge& ridge) const override {
    return has_products(ridge) && plants.at(&ridge).plain;
  }
  bool is_thirsty(const Ridge& ridge) const override {
    return has_plant(ridge) && plants.at(&ridge).thirsty;
  }
  bool storage_full() override { return stored >= capacity; }
  // Moves products until the plant is empty or storage is full: with 5 products, 98 stored and a
  // capacity of 100, two move and three stay. The log line is written even when nothing moved.
  void gather_products(Ridge& ridge) override {
    HelperPlant& plant = plants.at(&ridge);
    while (plant.products > 0 && stored < capacity) {
      --plant.products;
      ++stored;
    }
    log.push_back("gather");
  }
  void pour(Ridge& ridge) override {
    plants.at(&ridge).thirsty = false;
    log.push_back("pour");
  }
  std::vector<GroundProduct> ground_products() override { return ground; }
  void gather_ground_product(const GroundProduct& item) override {
    item.product->set_gathered(true);
    // Capacity is not checked here, so the caller has to ask storage_full first; stored can
    // otherwise pass the limit, which is why that test uses >=.
    ++stored;
    log.push_back("pick " + item.product->name());
  }
  std::vector<std::shared_ptr<Bug>> bugs() override { return bug_list; }
  void bug_killed(Bug& bug) override { log.push_back("killed " + bug.kind()); }
  bool take_water() override {
    // A refusal leaves no log line, so counting "water used" gives the units really spent.
    if (water == 0) return false;
    --water;
    log.push_back("water used");
    return true;
  }
  void helper_fed(Helper&) override { log.push_back("fed"); }
  void helper_hungry(Helper&) override { log.push_back("hungry"); }
  void helper_no_water(Helper&) override { log.push_back("no water"); }
  void play_sound(const std::string& name) override { log.push_back("play " + name); }
  Quib::MemoryImage* icon(const std::string& path) override {
    icons.push_back(path);
    return &icon_image;
  }

  // Lines of the log that start with the text.
  int count(const std::string& start) const {
    int n = 0;
    // rfind from position 0 can match only at the very start: "water" counts "water used" but not
    // "no water".
    for (const std::string& line : log) n += line.rfind(start, 0) == 0 ? 1 : 0;
    return n;
  }

  // Declared first and so destroyed last, after bug_list, whose bugs were built with a reference
  // to it.
  BugField world;
  bool casual_game = false;
  std::map<std::string, int> levels;
  std::map<std::string, float> factors;
  std::vector<Ridge*> ridge_list;
  std::map<const Ridge*, HelperPlant> plants;
  std::vector<GroundProduct> ground;
  std::vector<std::shared_ptr<Bug>> bug_list;
  int stored = 0;
  int capacity = 100;
  int water = 0;
  std::vector<std::string> log;
  std::vector<std::string> icons;
  Quib::MemoryImage icon_image;
};

}  // namespace orvan::velmora::test
