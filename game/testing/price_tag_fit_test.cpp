// The power-up offers of the two later towns' farm shops, in 3-D and in
// 2-D mode, played through the driver on the game's own data: on each
// offer's panel the price and the money it is paid in stand inside the
// tag's board, clear of its rim, of each other and of the buy button.
// Frames land in <build>/game/testing/power_ups.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "framework/graphics/memory_image.h"
#include "game/app/resource_manager.h"
#include "game/economy/power_up_shop_item.h"
#include "game/economy/shop_item.h"
#include "game/screens/farm_shop_screen.h"
#include "game/screens/shop_view_control.h"
#include "game/testing/game_driver.h"
#include "game/testing/scripted_player.h"
#include "game/testing/shop_setup.h"
#include "tandel/widgets/string_button.h"

namespace orvan::velmora::testing {
namespace {

// A box of pixels, its right and bottom edges outside it; empty when w <= 0.
struct PixelBox {
  int x = 0, y = 0, w = 0, h = 0;
  bool empty() const { return w <= 0 || h <= 0; }
  void add(int px, int py) {
    if (empty()) {
      *this = {px, py, 1, 1};
      return;
    }
    const int right = std::max(x + w, px + 1), bottom = std::max(y + h, py + 1);
    x = std::min(x, px);
    y = std::min(y, py);
    w = right - x;
    h = bottom - y;
  }
  bool inside(const PixelBox& o) const { return x >= o.x && y >= o.y && x + w <= o.x + o.w && y + h <= o.y + o.h; }
  bool meets(const PixelBox& o) const { return x < o.x + o.w && o.x < x + w && y < o.y + o.h && o.y < y + h; }
  std::string str() const {
    std::ostringstream out;
    out << "(" << x << "," << y << " " << w << "x" << h << ")";
    return out.str();
  }
};

uint32_t rgb(uint32_t argb) { return argb & 0xFFFFFFu; }
bool near_colour(uint32_t a, uint32_t b, int tolerance) {
  for (int shift : {0, 8, 16})
    if (std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)) > tolerance)
      return false;
  return true;
}

// The board of the tag (its paper), and the money drawn on it (a gold coin
// or a violet crystal), as the panel's picture has them.
constexpr uint32_t paper = 0xfbf1d2;
constexpr uint32_t coin_gold = 0xf7c633;
constexpr uint32_t crystal_violet = 0xb377e0;

struct TagPicture {
  PixelBox board;
  PixelBox money;
};

TagPicture read_tag(Quib::MemoryImage& image) {
  TagPicture tag;
  const uint32_t* bits = image.GetBits();
  for (int y = 0; y < image.GetHeight(); ++y)
    for (int x = 0; x < image.GetWidth(); ++x) {
      const uint32_t p = bits[y * image.GetWidth() + x];
      if ((p >> 24) != 0xFF) continue;
      if (near_colour(p, paper, 4)) tag.board.add(x, y);
      if (near_colour(p, coin_gold, 24) || near_colour(p, crystal_violet, 24)) tag.money.add(x, y);
    }
  // The money's outline round its fill.
  if (!tag.money.empty()) tag.money = {tag.money.x - 1, tag.money.y - 1, tag.money.w + 2, tag.money.h + 2};
  return tag;
}

class PriceTagFitTest : public ShopFixture<std::tuple<bool, int>> {};

TEST_P(PriceTagFitTest, EveryPowerUpsPriceAndMoneyStandInsideItsTag) {
  const bool three_d = std::get<0>(GetParam());
  const int town = std::get<1>(GetParam());
  GameDriver driver(shop_options(three_d));
  ScriptedPlayer player(driver);
  ShopScreenFarm* shop = open_test_shop(driver, player, town, power_up_marks(2));
  ASSERT_NE(shop, nullptr);
  running_game()->set_money(100000);
  // The pointer off the panels, their prices drawn for the money now held.
  driver.move_at(driver.tick() + 1, 790, 590);
  ASSERT_TRUE(player.wait(10));
  ShopViewControl& view = shop->shop_view();
  const std::vector<uint32_t> frame = driver.frame();
  const std::string mode = three_d ? "3d" : "2d";
  keep_shot(driver, "price_tags_town_" + std::to_string(town) + "_" + mode);
  int checked = 0;
  for (const auto& item : view.items()) {
    auto* offer = dynamic_cast<PowerUpShopItem*>(item.get());
    if (offer == nullptr) continue;
    SCOPED_TRACE(offer->kind());
    const std::shared_ptr<ShopPanel>& panel = offer->panel();
    ASSERT_TRUE(panel != nullptr && panel->is_visible());
    Quib::MemoryImage* picture =
        ResourceManager::instance().get_image("shop", shop_property(offer->panel_path(), "buy_img"));
    ASSERT_NE(picture, nullptr);
    const TagPicture tag = read_tag(*picture);
    ASSERT_FALSE(tag.board.empty());
    ASSERT_FALSE(tag.money.empty()) << "the money the price is paid in";
    EXPECT_TRUE(tag.money.inside(tag.board)) << "money " << tag.money.str() << " off the board " << tag.board.str();

    // The price's ink: what the frame shows over the panel's picture,
    // outside the button, in panel coordinates.
    const math::Point2<int> at = view.absolute_position() + panel->position();
    tandel::StringButton* button = shop_panel_button(view, *panel);
    ASSERT_NE(button, nullptr);
    const math::Point2<int> b = button->absolute_position() - at;
    const PixelBox button_box{b.x(), b.y(), button->dimensions().width(), button->dimensions().height()};
    PixelBox ink;
    const uint32_t* bits = picture->GetBits();
    for (int y = 0; y < picture->GetHeight(); ++y)
      for (int x = 0; x < picture->GetWidth(); ++x) {
        if (PixelBox{x, y, 1, 1}.meets(button_box)) continue;
        const uint32_t p = bits[y * picture->GetWidth() + x];
        if ((p >> 24) != 0xFF) continue;
        const uint32_t shown = frame[static_cast<std::size_t>((at.y() + y) * 800 + at.x() + x)];
        if (!near_colour(rgb(shown), rgb(p), 40)) ink.add(x, y);
      }
    ASSERT_FALSE(ink.empty()) << "no price drawn";
    EXPECT_TRUE(ink.inside(tag.board)) << "price " << ink.str() << " off the board " << tag.board.str();
    EXPECT_FALSE(ink.meets(tag.money)) << "price " << ink.str() << " on the money " << tag.money.str();
    ++checked;
  }
  // The last town sells all five; the town before it all but the clock.
  EXPECT_EQ(checked, town == 5 ? 5 : 4);
}

INSTANTIATE_TEST_SUITE_P(TownsAndModes, PriceTagFitTest,
                         ::testing::Combine(::testing::Bool(), ::testing::Values(4, 5)),
                         [](const ::testing::TestParamInfo<std::tuple<bool, int>>& info) {
                           return std::string(std::get<0>(info.param) ? "3d" : "2d") + "_town_" +
                                  std::to_string(std::get<1>(info.param));
                         });

}  // namespace
}  // namespace orvan::velmora::testing
