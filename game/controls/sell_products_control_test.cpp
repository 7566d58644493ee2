/*
 * Tests paging, selling and sorting of the panel against a running game. The fixture starts the
 * game and fills its inventory through give; each test then builds a panel on that game and reads
 * the slots back through shown. The panel is built after the goods are given, and a press of a
 * page button is followed by refresh before anything is checked.
 */
#include "game/controls/sell_products_control.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/objects/inventory_manager.h"
#include "game/objects/product.h"
#include "game/screens/in_game_test_support.h"
#include "game/world/game.h"
#include "tandel/widgets/string_button.h"

namespace orvan::velmora {
namespace {

class SellProductsControlTest : public testing::InGameTest {
 protected:
  void SetUp() override {
    start();
    game->set_location("location_2");
  }
  // Adds count separate products of one name, which the panel gathers into a single slot.
  void give(const std::string& name, int count = 1) {
    for (int i = 0; i < count; ++i) {
      auto product = std::make_shared<Product>();
      product->set_name(name);
      game->add_item(product);
    }
  }
  // Kinds "kind_00", "kind_01" ... without a definition of their own.
  void give_kinds(int count) {
    // The number is padded to two digits, 5 giving "kind_05", so that text order and number order
    // agree for up to a hundred kinds.
    for (int i = 0; i < count; ++i) give("kind_" + std::string(i < 10 ? "0" : "") + std::to_string(i));
  }
  std::vector<std::string> shown(const SellProductsControl& panel) {
    std::vector<std::string> names;
    // Empty slots are skipped, so the size of the result is the number of filled slots and its
    // order is that of the slots.
    for (const auto& slot : panel.slots())
      if (!slot->items().empty()) names.push_back(slot->items().front()->name());
    return names;
  }
};

// One row: the kinds in stock, the presses of next, and the state expected after them. With 19
// kinds and two presses first is 18 and one slot is filled; with 18 kinds one press reaches 9 and
// can_next is false, as a full second page leaves no empty third.
struct PagingCase {
  int kinds;
  int next_presses;
  int first;
  bool can_prev;
  bool can_next;
  size_t shown;
};

class SellPagingTest : public SellProductsControlTest, public ::testing::WithParamInterface<PagingCase> {};

TEST_P(SellPagingTest, PagesHoldNineKindsAndStopAtTheEnds) {
  const PagingCase& c = GetParam();
  give_kinds(c.kinds);
  SellProductsControl panel(game.get(), nullptr);
  ASSERT_EQ(panel.slots().size(), 9u);
  for (int i = 0; i < c.next_presses; ++i) {
    panel.next_page();
    panel.refresh();
  }
  EXPECT_EQ(panel.first(), c.first);
  EXPECT_EQ(panel.can_prev(), c.can_prev);
  EXPECT_EQ(panel.can_next(), c.can_next);
  EXPECT_EQ(shown(panel).size(), c.shown);
  // Back past the first page stays on it.
  for (int i = 0; i < 4; ++i) {
    // Four presses exceed the two steps needed from the furthest case: 18, 9, 0, 0, 0.
    panel.prev_page();
    panel.refresh();
  }
  EXPECT_EQ(panel.first(), 0);
  EXPECT_FALSE(panel.can_prev());
}

INSTANTIATE_TEST_SUITE_P(Kinds, SellPagingTest,
                         ::testing::Values(PagingCase{0, 1, 0, false, false, 0}, PagingCase{5, 1, 0, false, false, 5},
                                           PagingCase{9, 1, 0, false, false, 9}, PagingCase{10, 1, 9, true, false, 1},
                                           PagingCase{18, 1, 9, true, false, 9}, PagingCase{19, 2, 18, true, false, 1},
                                           PagingCase{19, 1, 9, true, true, 9}));

TEST_F(SellProductsControlTest, APageEmptiedBySellingStepsBackToTheLastFullOne) {
  give_kinds(10);
  std::vector<std::string> sold;
  // The callback writes to sold by reference, so sold is declared before the panel and outlives
  // it.
  SellProductsControl panel(game.get(), [&](const std::shared_ptr<InventoryItem>& item) {
    sold.push_back(item->name());
  });
  Product prototype;
  // The test calls no refresh of its own after the sale; this listener does it. It captures the
  // panel by reference, hence its removal below before the panel goes out of scope. The prototype
  // serves only to pick the inventory that holds products.
  const int listener = game->inventory_for(prototype).add_listener([&](InventoryManager&) { panel.refresh(); });
  panel.next_page();
  panel.refresh();
  ASSERT_EQ(shown(panel), std::vector<std::string>{"kind_09"});
  panel.slots()[0]->sell_one();
  EXPECT_EQ(sold, std::vector<std::string>{"kind_09"});
  EXPECT_EQ(panel.first(), 0);
  EXPECT_FALSE(panel.can_next());
  EXPECT_FALSE(panel.can_prev());
  EXPECT_EQ(shown(panel).size(), 9u);
  game->inventory_for(prototype).remove_listener(listener);
}

TEST_F(SellProductsControlTest, KindsSortByTheirIndexAndSlotsWithoutKindsHideTheirButtons) {
  give("rose");
  give("daisy", 2);
  give("tulip");
  give("p_romashka_1");
  SellProductsControl panel(game.get(), nullptr);
  // The expected order is neither the order of giving nor the alphabet, so a panel that used
  // either would fail here.
  EXPECT_EQ(shown(panel), (std::vector<std::string>{"p_romashka_1", "daisy", "tulip", "rose"}));
  EXPECT_EQ(panel.slots()[1]->count_text(), L"2");
  for (size_t i = 0; i < panel.slots().size(); ++i) {
    // Five products make four kinds, the two daisies sharing slot 1, which leaves slots 4 to 8
    // empty.
    const bool filled = i < 4;
    EXPECT_EQ(panel.slots()[i]->sell_button().is_visible(), filled) << i;
    EXPECT_EQ(panel.slots()[i]->sell_all_button().is_visible(), filled) << i;
    EXPECT_EQ(panel.slots()[i]->tooltip_area().tooltip() != nullptr, filled) << i;
  }
}

}  // namespace
}  // namespace orvan::velmora
