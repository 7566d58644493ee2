/*
 * Runs the three drop controllers side by side: the quest item and the product, which speed up,
 * and the prize, which keeps its speed and sags. The tests count updates until landing, cover
 * flights of no length and random ones, and send flights through a save and load. Landing exactly
 * on the target is the rule they share, whatever the path or the time step.
 */
#include "game/objects/drop_bug_item_controller.h"

#include <gtest/gtest.h>

#include <cmath>
#include <list>
#include <memory>

#include "game/objects/drop_bug_prize_controller.h"
#include "game/objects/drop_product_controller.h"
#include "game/objects/dropped_item_test_support.h"
#include "game/objects/quest_item.h"
#include "libs/io/container_io.h"
#include "libs/io/object_stream_test_support.h"
#include "libs/io/refs_io.h"
#include "platform/random.h"

namespace orvan::velmora {
namespace {

using io::test::MemoryBuf;
using math::Point2;

// The update on which the controller finished; 0 when it did not within the bound.
int updates_to_finish(Controller& controller, float dt, int bound = 5000) {
  // Counting starts at 1, so 0 is free to mean that the bound ran out.
  for (int n = 1; n <= bound; ++n) {
    controller.update(dt);
    if (controller.is_finished()) return n;
  }
  return 0;
}

class DropControllersTest : public testing::Test {
 protected:
  test::PickupWorld world;
};

TEST_F(DropControllersTest, ThrownItemsSpeedUpAndLandOnTheSixthUpdateOfAHundredPixels) {
  const Point2<int> from(200, 200);
  // Each target is 100 pixels away, the last one diagonally: 60 and 80 across make 100. The update
  // counts below therefore hold for all of them.
  const Point2<int> targets[] = {{300, 200}, {100, 200}, {200, 300}, {200, 100}, {260, 280}};
  for (const Point2<int>& to : targets) {
    auto item = std::make_shared<QuestItem>();
    DropBugItemController drop(from, to, item);
    EXPECT_EQ(item->position(), from);
    // Five updates cover 0.033 * (5 * 500 + 3.3 * 15), about 84 pixels, and the sixth brings it to
    // about 101. Without the acceleration six steps would give only 99.
    EXPECT_EQ(updates_to_finish(drop, 0.033f), 6) << to.x() << "," << to.y();
    EXPECT_EQ(item->position(), to);
    EXPECT_EQ(drop.position(), to);

    DropProductController product(from, to);
    EXPECT_EQ(updates_to_finish(product, 0.033f), 6) << to.x() << "," << to.y();
    EXPECT_EQ(product.position(), math::to_vector2f(to));

    // The prize keeps its speed: 16.5 px a step takes a seventh.
    auto prize = std::make_shared<DroppedItem>();
    DropBugPrizeController fall(from, to, prize);
    EXPECT_EQ(updates_to_finish(fall, 0.033f), 7) << to.x() << "," << to.y();
    EXPECT_EQ(prize->position(), to);
    // The sag must be there but stay under a pixel on so short a flight.
    EXPECT_GT(fall.drop(), 0.0f);
    EXPECT_LT(fall.drop(), 1.0f);
    ASSERT_EQ(prize->trail().size(), 8u);  // the start and each update
    EXPECT_EQ(prize->trail().front(), from);
  }
}

TEST_F(DropControllersTest, ADropOntoItsOwnStartFinishesOnTheFirstUpdate) {
  const Point2<int> spot(150, 90);
  for (float dt : {0.033f, 0.0f}) {
    auto item = std::make_shared<QuestItem>();
    DropBugItemController drop(spot, spot, item);
    // With a bound of 1 the helper returns 1 only if the very first update finishes the flight,
    // even when dt is zero.
    EXPECT_EQ(updates_to_finish(drop, dt, 1), 1) << dt;
    EXPECT_EQ(item->position(), spot);
    DropProductController product(spot, spot);
    EXPECT_EQ(updates_to_finish(product, dt, 1), 1) << dt;
    EXPECT_EQ(product.position(), math::to_vector2f(spot));
    auto prize = std::make_shared<DroppedItem>();
    DropBugPrizeController fall(spot, spot, prize);
    EXPECT_EQ(updates_to_finish(fall, dt, 1), 1) << dt;
    EXPECT_EQ(prize->position(), spot);
  }
}

TEST_F(DropControllersTest, RandomDropsLandOnTheirTargetsWithoutNaN) {
  // A fixed seed makes the same drops come up on each run, so a reported drop number can be
  // reproduced.
  platform::srand(11);
  auto coordinate = [] { return platform::rand() % 801; };
  for (int drop = 0; drop < 200; ++drop) {
    const Point2<int> from(coordinate(), coordinate());
    // Every fifth drop starts on its target, 40 of the 200, because a path of length zero is where
    // a division could produce NaN.
    const Point2<int> to = drop % 5 == 0 ? from : Point2<int>(coordinate(), coordinate());
    // Steps range from 0.001 to 0.1 seconds.
    const float dt = static_cast<float>(1 + platform::rand() % 100) / 1000.0f;
    DropProductController product(from, to);
    auto prize = std::make_shared<DroppedItem>();
    DropBugPrizeController fall(from, to, prize);
    // The bound leaves room for the slowest case: at 500 pixels per second and 0.001 s a step
    // covers half a pixel, so the longest diagonal, about 1131 pixels, takes some 2263 steps.
    for (int step = 0; step < 5000 && !(product.is_finished() && fall.is_finished()); ++step) {
      product.update(dt);
      fall.update(dt);
      ASSERT_FALSE(std::isnan(product.position().x()) || std::isnan(product.position().y()) ||
                   std::isnan(fall.drop()))
          << drop;
    }
    ASSERT_TRUE(product.is_finished() && fall.is_finished()) << drop;
    // The product keeps a float position, so it is rounded before comparing; the prize already
    // holds whole pixels.
    EXPECT_EQ(math::round_to_point(product.position()), to) << drop;
    EXPECT_EQ(prize->position(), to) << drop;
  }
}

TEST_F(DropControllersTest, AGameSavedInMidFlightLoadsWithEverythingLanded) {
  world.files["data/prize_items/coin.png"] = nullptr;
  Quib::MemoryImage fallback;
  fallback.Create(2, 2);
  world.fallback = &fallback;
  auto prize = std::make_shared<DroppedItem>();
  prize->set_name("coin");
  // Must follow set_name, which clears the prize flag.
  prize->set_prize(true);
  auto quest = std::make_shared<QuestItem>();
  quest->set_name("key");
  // What the farm keeps: the items lying on the field, and the flights.
  std::list<std::shared_ptr<InventoryItem>> field{prize, quest};
  ControllerList flights{
      std::make_shared<DropBugPrizeController>(Point2<int>(10, 10), Point2<int>(400, 300), prize),
      std::make_shared<DropBugItemController>(Point2<int>(500, 500), Point2<int>(520, 560), quest),
      std::make_shared<DropProductController>(Point2<int>(0, 0), Point2<int>(80, 60))};
  // Two updates carry each flight about 33 pixels, while the shortest of them is about 63 long, so
  // all three are still in the air when saved.
  update_controllers(flights, 0.033f);
  update_controllers(flights, 0.033f);
  ASSERT_NE(prize->position(), Point2<int>(400, 300));

  MemoryBuf buffer;
  {
    io::OStream out(&buffer);
    out.write_header();
    // The field goes out before the flights, and both refer to the same items. Reading must follow
    // the same order for the references to meet again.
    io::write_container(out, field);
    write_controller_list(out, flights);
  }
  MemoryBuf input(buffer.bytes());
  io::IStream in(&input);
  in.read_header();
  std::list<std::shared_ptr<InventoryItem>> read_field;
  io::read_sequence(in, read_field);
  ControllerList read_flights;
  read_controller_list(in, read_flights);
  ASSERT_FALSE(in.fail());
  ASSERT_EQ(read_field.size(), 2u);
  ASSERT_EQ(read_flights.size(), 3u);

  auto it = read_flights.begin();
  auto* fall = dynamic_cast<DropBugPrizeController*>((it++)->get());
  auto* drop = dynamic_cast<DropBugItemController*>((it++)->get());
  auto* product = dynamic_cast<DropProductController*>((it++)->get());
  ASSERT_TRUE(fall && drop && product);
  // Loading alone finishes the flights; no update has run on them yet.
  for (const ControllerPtr& flight : read_flights) EXPECT_TRUE(flight->is_finished());
  EXPECT_EQ(fall->prize(), read_field.front());  // one object, not two
  EXPECT_EQ(drop->item(), read_field.back());
  EXPECT_EQ(fall->prize()->position(), Point2<int>(400, 300));
  EXPECT_TRUE(fall->prize()->is_prize());
  EXPECT_EQ(drop->item()->position(), Point2<int>(520, 560));
  EXPECT_EQ(product->position(), math::Vector2<float>(80, 60));

  // Finished controllers leave the list at the next update.
  update_controllers(read_flights, 0.033f);
  EXPECT_TRUE(read_flights.empty());
}

}  // namespace
}  // namespace orvan::velmora
