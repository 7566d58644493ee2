#pragma once
// The set-up of the played tests of the towns' farm shops: the program's own
// parts on the project's data from the main menu, in 3-D or 2-D mode; a
// town's farm shop opened with the power-ups on offer; a bed's plant choice
// and a plant bought from it; frames kept as PNGs in VELMORA_SHOT_DIR, which
// the tests' program names.
//
//   class PricesTest : public ShopModeTest {};
//   TEST_P(PricesTest, ...) {
//     GameDriver driver(shop_options(GetParam()));
//     ScriptedPlayer player(driver);
//     ShopScreenFarm* shop = open_test_shop(driver, player, 5, power_up_marks(1));
//     ASSERT_NE(shop, nullptr);

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "framework/imagelib_png/png_image.h"
#include "game/app/app.h"
#include "game/app/farm_screen_system.h"
#include "game/economy/ridges_shop_item.h"
#include "game/economy/shop_ridge_node.h"
#include "game/economy/shop_view.h"
#include "game/screens/buy_vegetation_control.h"
#include "game/screens/front_end_test_support.h"
#include "game/screens/shop_view_control.h"
#include "game/testing/game_driver.h"
#include "game/testing/program_entry.h"
#include "game/testing/scripted_player.h"
#include "game/testing/town_visit.h"
#include "game/world/game.h"
#include "game/world/game_session.h"
#include "game/world/ridge.h"
#include "tandel/controls/tooltip.h"
#include "tandel/widgets/string_button.h"

namespace orvan::velmora::testing {

// The power-ups the last town's shop sells, in the order it lists them.
inline constexpr const char* shop_power_ups[] = {"owl", "altar", "neptun", "horn", "clock"};

// The marks that open the beds and the plants, and every power-up's levels
// up to `level` (none for 0).
inline std::vector<std::string> power_up_marks(int level) {
  std::vector<std::string> marks = {"shop_ridges", "shop_vegetation", "first_vegetation"};
  for (const char* kind : shop_power_ups)
    for (int l = 1; l <= level; ++l)
      marks.push_back(std::string("shop_") + kind + "_" + std::to_string(l));
  return marks;
}

// A test that plays the program's own parts, for its whole life.
template <typename Param>
class ShopFixture : public ::testing::TestWithParam<Param> {
 protected:
  ShopFixture() { entry_parts() = program_entry_parts(); }
  ~ShopFixture() override { entry_parts() = EntryParts(); }
};

// The same in 3-D (true) or 2-D mode.
class ShopModeTest : public ShopFixture<bool> {
 protected:
  std::string mode() const { return GetParam() ? "3d" : "2d"; }
};

// The project's data from the main menu, in 3-D (true) or 2-D mode.
inline DriverOptions shop_options(bool three_d) {
  DriverOptions options;
  options.data = project_data_menu_first();
  options.user_files = {acceleration_option(three_d)};
  return options;
}

// The town's farm shop on top, opened with `marks` (see open_farm_shop);
// null when the way failed, which fails the test with the reason.
inline ShopScreenFarm* open_test_shop(GameDriver& driver, ScriptedPlayer& player, int town,
                                      const std::vector<std::string>& marks) {
  std::string failure;
  ShopScreenFarm* shop = open_farm_shop(driver, player, town, marks, failure);
  EXPECT_NE(shop, nullptr) << failure;
  return shop;
}

// Glimmerdale's farm shop with every power-up's levels up to `level` on
// offer and money enough for them (see open_test_shop).
inline ShopScreenFarm* open_last_town_shop(GameDriver& driver, ScriptedPlayer& player, int level) {
  ShopScreenFarm* shop = open_test_shop(driver, player, 5, power_up_marks(level));
  if (shop != nullptr) running_game()->set_money(100000);
  return shop;
}

// The last frame as <VELMORA_SHOT_DIR>/<name>.png, to look at.
inline void keep_shot(const GameDriver& driver, const std::string& name) {
  const std::filesystem::path folder(VELMORA_SHOT_DIR);
  std::filesystem::create_directories(folder);
  std::vector<uint32_t> pixels = driver.frame();
  for (uint32_t& p : pixels) p |= 0xFF000000u;
  (void)Quib::WritePngFile((folder / (name + ".png")).string(), pixels.data(), driver.frame_width(),
                           driver.frame_height());
}

// The button on a panel of the view; null for none shown.
inline tandel::StringButton* shop_panel_button(ShopViewControl& view, const ShopPanel& panel) {
  const math::Point2<int> origin = view.absolute_position();
  const int x = origin.x() + panel.position().x(), y = origin.y() + panel.position().y();
  return dynamic_cast<tandel::StringButton*>(find_control(view, [&](tandel::Control& c) {
    const math::Point2<int> p = c.absolute_position();
    return dynamic_cast<tandel::StringButton*>(&c) != nullptr && c.is_visible() && p.x() >= x &&
           p.y() >= y && p.x() < x + panel.width() && p.y() < y + panel.height();
  }));
}

// The text of the tooltip shown; empty for none.
inline std::wstring shown_tooltip_text() {
  const auto* shown = dynamic_cast<const tandel::TextTooltip*>(
      GameSession::instance()->app()->farm_screen_system().shown_tooltip().get());
  return shown != nullptr ? shown->text() : std::wstring();
}

// The shop's last empty bed and the plant choice its button opened.
struct PlantChoice {
  RidgesShopItem* ridges = nullptr;
  std::shared_ptr<ShopRidgeNode> bed;
  BuyVegetationControl* choice = nullptr;
};

// Opens the plant choice of the view's last empty bed, as its button does.
inline void open_plant_choice(ShopViewControl& view, ScriptedPlayer& player, PlantChoice& plant) {
  plant.ridges = view.ridges_item();
  ASSERT_NE(plant.ridges, nullptr);
  for (const auto& node : plant.ridges->nodes())
    if (node->installed() && node->ridge() != nullptr && node->ridge()->vegetation() == nullptr)
      plant.bed = node;
  ASSERT_NE(plant.bed, nullptr);
  plant.ridges->on_vegetation_button(plant.bed);
  ASSERT_TRUE(player.wait(20));
  ASSERT_NE(view.vegetation_balloon(), nullptr);
  plant.choice = dynamic_cast<BuyVegetationControl*>(view.vegetation_balloon()->content().get());
  ASSERT_NE(plant.choice, nullptr);
}

// The choice's first plant bought onto its bed, by a click at its price.
inline void buy_first_plant(ScriptedPlayer& player, const PlantChoice& plant) {
  const math::Point2<int> at = plant.choice->absolute_position();
  player.click_point(at.x() + plant.choice->entries().front().position.x() + 5,
                     at.y() + plant.choice->dimensions().height() - 5, 20);
  ASSERT_NE(plant.bed->ridge()->vegetation(), nullptr) << "a plant bought";
}

}  // namespace orvan::velmora::testing
