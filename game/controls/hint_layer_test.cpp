#include "game/controls/hint_layer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "game/controls/field_test_support.h"
#include "game/objects/dropped_item.h"
#include "game/objects/helper.h"
#include "game/objects/product.h"
#include "game/objects/water.h"
#include "game/world/farm_helper_field.h"
#include "game/world/game_event_hub.h"
#include "game/world/product_on_vegetation.h"
#include "game/world/user.h"
#include "game/world/world_test_support.h"

namespace orvan::velmora {
namespace {

using testing::FieldScreen;
using testing::GameDriver;

// The rising texts' words with the amounts they announce ("+12").
int announced_experience(const std::vector<HintLayer::TextView>& texts, size_t from) {
  int sum = 0;
  for (size_t i = from; i < texts.size(); ++i)
    if (texts[i].text.size() > 1 && texts[i].text[0] == L'+' &&
        texts[i].text.find_first_not_of(L"0123456789", 1) == std::wstring::npos)
      sum += std::stoi(texts[i].text.substr(1));
  return sum;
}

class HintLayerTest : public ::testing::Test {
 protected:
  HintLayerTest() {
    testing::use_field_screen([](FieldScreen& screen) {
      ASSERT_TRUE(screen.farm().add_vegetation(make_plant_item("daisy_3")));
      ASSERT_TRUE(screen.farm().add_bug("ladybug", {390, 300}));
    });
    options.data = testing::field_data(true);
  }
  ~HintLayerTest() override { entry_parts() = EntryParts(); }

  static HintLayer& layer() { return testing::field_screen().field().hint_layer(); }
  static GameEventsListener& events() { return *layer().listener(); }
  static Game& game() { return testing::field_screen().game(); }
  static Vegetation* plant() {
    for (const std::shared_ptr<Ridge>& ridge : testing::field_screen().farm().ridges())
      if (auto* p = dynamic_cast<Vegetation*>(ridge->vegetation().get())) return p;
    return nullptr;
  }

  testing::DriverOptions options;
};

// Products gathered with this much of their one-second window left, one
// after another: the bonus and its label by how fast, the streak counted
// in the label; a window that ran out gives the plain amount and ends the
// streak. The experience grows by exactly the amounts shown.
TEST_F(HintLayerTest, FastGathersMultiplyTheExperienceAndCountTheStreak) {
  GameDriver driver(options);
  ASSERT_TRUE(driver.run_to_tick(2));
  struct Case {
    float waited;
    int multiplier;
    std::wstring label;
  };
  const Case cases[] = {
      {0.4f, 4, L"Lightning pick!"},  // 0.6 s left
      {0.7f, 3, L"Quick pick! x2"},   // 0.3 s left
      {0.9f, 2, L"Nice pick! x3"},    // 0.1 s left
      {1.1f, 1, L""},                 // the window ran out
      {0.2f, 4, L"Lightning pick!"},  // the streak starts again
  };
  for (const Case& c : cases) {
    Product product;
    product.set_name("bellflower");
    product.set_position({300, 300});
    const int exp = product.exp();
    ASSERT_GT(exp, 0);
    events().on_product_appeared(plant(), &product);
    events().on_update(c.waited);
    const size_t before_texts = layer().texts().size();
    const int before = game().experience();
    events().on_product_gathered(plant(), &product);
    const std::vector<HintLayer::TextView> texts = layer().texts();
    const int gained = game().experience() - before;
    EXPECT_EQ(gained, exp * c.multiplier) << c.waited;
    EXPECT_EQ(announced_experience(texts, before_texts), gained) << c.waited;
    if (c.label.empty()) {
      ASSERT_EQ(texts.size(), before_texts + 1) << c.waited;
      EXPECT_EQ(texts.back().text, L"+" + std::to_wstring(exp));
    } else {
      ASSERT_EQ(texts.size(), before_texts + 2) << c.waited;
      EXPECT_EQ(texts[before_texts].text, c.label);
    }
  }
}

TEST_F(HintLayerTest, AnEconomicPourWinsOverThePourWindow) {
  GameDriver driver(options);
  ASSERT_TRUE(driver.run_to_tick(2));
  Vegetation* p = plant();
  ASSERT_NE(p, nullptr);
  ASSERT_LE(p->water_left(), 3.0f);
  events().on_vegetation_hungry(p);
  events().on_update(0.1f);
  const int before = game().experience();
  const size_t shown = layer().texts().size();
  events().on_vegetation_watered(p, true);
  const std::vector<HintLayer::TextView> texts = layer().texts();
  ASSERT_EQ(texts.size(), shown + 2);
  EXPECT_EQ(texts[shown].text, L"Water saved!");
  EXPECT_EQ(texts[shown + 1].text, L"+" + std::to_wstring(2 * p->exp_for_pour()));
  EXPECT_EQ(game().experience() - before, 2 * p->exp_for_pour());
  EXPECT_EQ(layer().pour_streak(), 1) << "no fast pour was counted";
}

TEST_F(HintLayerTest, CombosUnderThreeHitsShowNothingAndARepeatedFactorOnlyTheHits) {
  GameDriver driver(options);
  ASSERT_TRUE(driver.run_to_tick(2));
  Bug* bug = testing::field_screen().farm().bugs().front().get();
  struct Case {
    int hits;
    float factor;
    std::wstring shown;  // empty: nothing
  };
  const Case cases[] = {
      {2, 1.5f, L""},
      {3, 1.0f, L"Combo x3"},
      {4, 1.5f, L"Combo x4 Power x1.5"},
      {5, 1.5f, L"Combo x5"},
  };
  for (const Case& c : cases) {
    const size_t before = layer().texts().size();
    events().on_combo(bug, c.hits, c.factor);
    const std::vector<HintLayer::TextView> texts = layer().texts();
    if (c.shown.empty()) {
      EXPECT_EQ(texts.size(), before) << c.hits;
    } else {
      ASSERT_EQ(texts.size(), before + 1) << c.hits;
      EXPECT_EQ(texts.back().text, c.shown);
    }
  }
}

// On the game's clock: nothing in the first three seconds of the field,
// then at most one warning of each kind every three seconds.
TEST_F(HintLayerTest, NoRoomAndNoWaterWarningsAreRateLimited) {
  GameDriver driver(options);
  ASSERT_TRUE(driver.run_to_tick(2));
  const auto count = [](const std::wstring& text) {
    int n = 0;
    for (const HintLayer::TextView& view : layer().texts()) n += view.text == text ? 1 : 0;
    return n;
  };
  const auto warn = [] {
    events().on_no_room(plant(), nullptr);
    events().on_no_water(plant());
  };
  warn();
  EXPECT_EQ(count(L"No room left!"), 0);
  EXPECT_EQ(count(L"No water!"), 0);
  ASSERT_TRUE(driver.run_to_tick(2 + 3100 / 33));
  warn();
  warn();
  EXPECT_EQ(count(L"No room left!"), 1);
  EXPECT_EQ(count(L"No water!"), 1);
  ASSERT_TRUE(driver.run_to_tick(2 + 5000 / 33));
  warn();
  EXPECT_EQ(count(L"No room left!"), 1) << "less than three seconds after the last";
  ASSERT_TRUE(driver.run_to_tick(2 + 6300 / 33));
  warn();
  EXPECT_EQ(count(L"No room left!"), 2);
  EXPECT_EQ(count(L"No water!"), 2);
}

TEST_F(HintLayerTest, TextsRiseFiftyPixelsASecondStayOnScreenAndGoAfterASecond) {
  GameDriver driver(options);
  ASSERT_TRUE(driver.run_to_tick(2));
  events().on_water_dropped(7, {790, 300});  // would cross the right edge
  events().on_water_dropped(7, {100, 300});  // starts left of 150
  std::vector<HintLayer::TextView> texts = layer().texts();
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(texts[0].text, L"+7 water");
  EXPECT_EQ(texts[0].position.x() + texts[0].width, 800);
  EXPECT_EQ(texts[1].position.x(), 150);
  const int y = texts[1].position.y();
  events().on_update(0.5f);
  texts = layer().texts();
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(texts[1].position.y(), y - 24) << "25 steps of the accumulator, the last below 1";
  events().on_update(0.6f);
  EXPECT_TRUE(layer().texts().empty());
}

TEST_F(HintLayerTest, ADayEndClearsIndicatorsAndTextsAndStartsTheStreaksAtTwo) {
  GameDriver driver(options);
  ASSERT_TRUE(driver.run_to_tick(2));
  Bug* bug = testing::field_screen().farm().bugs().front().get();
  events().on_bug_hit(bug, 0.5f);
  events().on_vegetation_hungry(plant());
  events().on_water_dropped(2, {400, 300});
  EXPECT_EQ(layer().indicator_count(), 2);
  // Drawn: the stopped farm marks the field no more, so the layer marks
  // where its texts and bars were.
  layer().widget()->dirty = false;
  events().on_day_end();
  EXPECT_TRUE(layer().widget()->dirty);
  EXPECT_EQ(layer().indicator_count(), 0);
  EXPECT_TRUE(layer().texts().empty());
  EXPECT_EQ(layer().gather_streak(), 2);
  EXPECT_EQ(layer().pour_streak(), 2);
}

// A day's gathering and pouring windows end with it: the next day's flowers
// and plants may be made where today's stood, and earn only the plain amount.
TEST_F(HintLayerTest, NoWindowOutlivesItsDay) {
  GameDriver driver(options);
  ASSERT_TRUE(driver.run_to_tick(2));
  Product product;
  product.set_name("bellflower");
  product.set_position({300, 300});
  events().on_product_appeared(plant(), &product);
  events().on_vegetation_hungry(plant());
  events().on_day_end();
  const int before = game().experience();
  events().on_product_gathered(plant(), &product);
  EXPECT_EQ(game().experience() - before, product.exp());
  EXPECT_EQ(layer().gather_streak(), 2) << "no fast gather was counted";
}

// A creature that leaves the field while its hearts still show is never
// looked at again: its record is dropped at the next redraw.
TEST_F(HintLayerTest, ABugThatLeftTheFieldLosesItsHearts) {
  GameDriver driver(options);
  ASSERT_TRUE(driver.run_to_tick(2));
  Farm& farm = testing::field_screen().farm();
  Bug* bug = farm.bugs().front().get();
  events().on_bug_hit(bug, 0.5f);
  EXPECT_EQ(layer().indicator_count(), 1);
  farm.remove_bug(bug);
  events().on_update(0.1f);
  ASSERT_TRUE(driver.run_to_tick(4));
  EXPECT_EQ(layer().indicator_count(), 0);
}

}  // namespace
}  // namespace orvan::velmora

namespace orvan::velmora {
namespace {

// Picked prizes credit their amount and announce it; water fills only the
// room left but announces the whole amount, and nothing without room.
TEST_F(HintLayerTest, PickedPrizesCreditTheirAmounts) {
  GameDriver driver(options);
  ASSERT_TRUE(driver.run_to_tick(2));
  test::set_common_property("root/dropped_items/water", "value", "7");
  Game& g = game();
  InventoryManager& water_stock = g.inventory_for(Water());
  // A barrel with some room (a new game's is full).
  const int capacity = testing::field_screen().farm().water_capacity();
  if (water_stock.count_of(Water()) > capacity - 3) g.take_items(Water(), water_stock.count_of(Water()) - (capacity - 3));
  const int room = capacity - water_stock.count_of(Water());
  ASSERT_GT(room, 0);
  ASSERT_LT(room, 7);
  struct Case {
    std::string name;
    std::wstring text;  // empty: nothing shown
    int experience, money, water;
  };
  const Case cases[] = {
      {"exp", L"+10 xp", 10, 0, 0}, {"gold", L"+5", 0, 5, 0},  {"water", L"+7 water", 0, 0, room},
      {"water", L"", 0, 0, 0},      {"crystal", L"", 0, 0, 0},
  };
  for (const Case& c : cases) {
    DroppedItem item;
    item.set_name(c.name);
    item.set_position({400, 300});
    const int experience = g.experience(), money = g.money();
    const int water = water_stock.count_of(Water());
    const size_t shown = layer().texts().size();
    events().on_dropped_item_picked(&item, &g);
    EXPECT_EQ(g.experience() - experience, c.experience) << c.name;
    EXPECT_EQ(g.money() - money, c.money) << c.name;
    EXPECT_EQ(water_stock.count_of(Water()) - water, c.water) << c.name;
    const std::vector<HintLayer::TextView> texts = layer().texts();
    if (c.text.empty()) {
      EXPECT_EQ(texts.size(), shown) << c.name;
    } else {
      ASSERT_EQ(texts.size(), shown + 1) << c.name;
      EXPECT_EQ(texts.back().text, c.text);
    }
  }
}

}  // namespace
}  // namespace orvan::velmora

namespace orvan::velmora {
namespace {

// The helper's hunger hearts follow it until it is fed, then fade; it is
// drawn among the field's objects; its no-water warning shares the
// plants' timer.
TEST_F(HintLayerTest, TheHelpersHungerShowsUntilItIsFed) {
  GameDriver driver(options);
  ASSERT_TRUE(driver.run_to_tick(2));
  Game& g = game();
  g.set_helper(std::make_shared<Helper>());
  Helper* helper = g.helper().get();
  helper->position() = {300.0f, 320.0f};
  const std::vector<VisualObject*>& objects = testing::field_screen().field().collect_objects();
  EXPECT_NE(std::find(objects.begin(), objects.end(), helper), objects.end());
  events().on_helper_hungry(helper);
  EXPECT_EQ(layer().indicator_count(), 1);
  events().on_update(0.5f);
  EXPECT_EQ(layer().indicator_count(), 1);
  events().on_helper_fed(helper);
  events().on_update(0.6f);
  EXPECT_EQ(layer().indicator_count(), 0) << "faded in half a second";
  events().on_helper_no_water(helper);
  EXPECT_TRUE(layer().texts().empty()) << "not in the first three seconds";
  ASSERT_TRUE(driver.run_to_tick(2 + 3100 / 33));
  events().on_helper_no_water(helper);
  events().on_no_water(plant());
  ASSERT_EQ(layer().texts().size(), 1u);
  EXPECT_EQ(layer().texts()[0].text, L"No water!");
  // A helper the game no longer has loses its record at the next step.
  events().on_helper_hungry(helper);
  g.set_helper(nullptr);
  events().on_update(0.1f);
  EXPECT_EQ(layer().indicator_count(), 0);
}

}  // namespace
}  // namespace orvan::velmora

namespace orvan::velmora {
namespace {

// The first time a plant finds no water (hints on, the profile has not
// seen the hint) the tutorial hint is queued instead of the warning and
// the first barrel fills within half a second.
TEST_F(HintLayerTest, TheFirstDryPlantQueuesItsHintAndFillsTheFirstBarrel) {
  GameDriver driver(options);
  ASSERT_TRUE(driver.run_to_tick(2 + 3100 / 33));
  User user("Ann", "ann");
  const FarmHost saved = Farm::host();
  FarmHost host = saved;
  host.profile = [&user] { return &user; };
  Farm::set_host(host);
  Farm& farm = testing::field_screen().farm();
  Game& g = game();
  InventoryManager& stock = g.inventory_for(Water());
  // The barrel has run dry (a new game's starts full).
  g.take_items(Water(), stock.count_of(Water()));
  const int water = stock.count_of(Water());
  const int barrel = farm.water_storage().barrel_capacity(0);
  ASSERT_GT(barrel, 0);
  events().on_no_water(plant());
  EXPECT_TRUE(layer().texts().empty()) << "the hint speaks instead";
  const std::list<std::string>& queued = g.hint_queue().queues().at("farm_location_1");
  EXPECT_NE(std::find(queued.begin(), queued.end(), "first_no_water"), queued.end());
  events().on_update(0.1f);
  const int halfway = stock.count_of(Water()) - water;
  events().on_update(0.45f);
  const int filled = stock.count_of(Water()) - water;
  EXPECT_GT(halfway, 0);
  EXPECT_LT(halfway, filled);
  EXPECT_EQ(filled, std::min(barrel, farm.water_capacity() - water));
  // Once the profile has seen it, the plain warning shows.
  user.add_shown_hint("first_no_water");
  events().on_no_water(plant());
  ASSERT_EQ(layer().texts().size(), 1u);
  EXPECT_EQ(layer().texts()[0].text, L"No water!");
  Farm::set_host(saved);
}

// A plant lost or set back a stage, by thirst or by pests, is told by a
// mark at its bed naming it as it stood, so nothing on the field is lost
// unseen: a planted first stage stands as its kind, not as the seeds, bulb
// or cutting it was bought as. A dead plant leaves its bed at once; a new
// loss on the bed takes the place of the last one's mark.
TEST_F(HintLayerTest, APlantLostOrSetBackIsToldAtItsBed) {
  struct Case {
    const char* plant;
    const char* what;
    const wchar_t* word;
    const wchar_t* name;
    const wchar_t* unnamed;
  };
  const Case cases[] = {
      {"daisy_3", "dries up", L"dried up", L"Daisy", L"seeds"},
      {"daisy_3", "runs dry", L"ran dry and went back", L"Daisy", L"seeds"},
      {"daisy_3", "is bitten to nothing", L"Daisy bitten by pests: back", L"Daisy", L"seeds"},
      {"daisy_2", "runs dry", L"Young daisy ran dry", L"Young daisy", L"seeds"},
      {"daisy_0", "dries up", L"Daisy dried up", L"Daisy", L"seeds"},
      {"daisy_0", "is bitten to nothing", L"Daisy eaten by pests", L"Daisy", L"seeds"},
      {"tulip_0", "dries up", L"Tulip dried up", L"Tulip", L"bulb"},
      {"rose_0", "is bitten to nothing", L"Rose eaten by pests", L"Rose", L"cutting"},
  };
  GameDriver driver(options);
  ASSERT_TRUE(driver.run_to_tick(4));
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.plant) + " " + c.what);
    Vegetation* plant = HintLayerTest::plant();
    ASSERT_NE(plant, nullptr);
    ASSERT_NE(plant->ridge(), nullptr);
    plant->set_name(c.plant);
    const math::Point2<int> bed = plant->ridge()->position();
    const std::string what = c.what;
    if (what == "dries up") events().on_vegetation_died(plant);
    else if (what == "runs dry") events().on_vegetation_wilted(plant);
    else plant->attack(plant->life() + 1.0f);
    const std::vector<FieldMarks::View> marks = layer().marks();
    ASSERT_EQ(marks.size(), 1u);
    const FieldMarks::View& told = marks.back();
    EXPECT_NE(told.text.find(c.word), std::wstring::npos) << std::string(told.text.begin(), told.text.end());
    EXPECT_NE(told.text.find(c.name), std::wstring::npos) << "named as it stood";
    EXPECT_EQ(told.text.find(c.unnamed), std::wstring::npos) << std::string(told.text.begin(), told.text.end());
    // At the bed, though kept inside the field.
    EXPECT_EQ(told.bed, bed);
    EXPECT_LT(std::abs(told.area.y - bed.y()), 80);
    if (what == "runs dry") {
      // The plant stays and wants water: the plate touches it, hiding none of it.
      const Quib::Rect shown = plant->shown_area();
      EXPECT_TRUE(told.area.Intersect(shown).IsEmpty());
      const Quib::Rect near(told.area.x - 2, told.area.y - 2, told.area.width + 4, told.area.height + 4);
      EXPECT_FALSE(near.Intersect(shown).IsEmpty());
    } else {
      EXPECT_LE(told.area.x, bed.x());
      EXPECT_GE(told.area.x + told.area.width, bed.x());
    }
  }
}

// The helper's picking is announced like the player's: blooms it takes off
// a plant are marked gathered and earn their experience; a bloom it picks
// off the ground goes into the box and earns nothing.
TEST_F(HintLayerTest, TheHelperEarnsForBloomsOffAPlantNotForThoseOffTheGround) {
  GameDriver driver(options);
  ASSERT_TRUE(driver.run_to_tick(2));
  Game& g = game();
  Vegetation* bearing = plant();
  ASSERT_NE(bearing, nullptr);
  bearing->start_products();
  auto* nodes = dynamic_cast<ProductOnVegetation*>(bearing->products());
  ASSERT_TRUE(nodes != nullptr && !nodes->products().empty());
  const std::list<std::shared_ptr<Product>> picked = nodes->products();
  FarmHelperField field(testing::field_screen().farm());
  const int before = g.experience();
  field.gather_products(*bearing->ridge());
  for (const std::shared_ptr<Product>& product : picked) EXPECT_TRUE(product->is_gathered());
  EXPECT_GT(g.experience(), before);

  auto ground = std::make_shared<Product>();
  ground->set_name("bellflower");
  ground->set_position({300, 300});
  const int earned = g.experience();
  const size_t shown = layer().texts().size();
  const int boxed = g.inventory_for(*ground).count_of(*ground);
  field.gather_ground_product({ground, nullptr, {300.0f, 300.0f}});
  EXPECT_TRUE(ground->is_gathered());
  EXPECT_EQ(g.experience(), earned);
  EXPECT_EQ(announced_experience(layer().texts(), shown), 0);
  EXPECT_EQ(g.inventory_for(*ground).count_of(*ground), boxed + 1);
}

}  // namespace
}  // namespace orvan::velmora
