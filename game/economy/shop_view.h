#pragma once
// What the farm shop's items need of the shop view that shows them: the
// button panels over the farm, the buy and sell popups, the plant choice
// balloon and the tutorial balloon. The shop screen implements it; the
// items only talk to this contract, so they sit below the screens.
#include <functional>
#include <memory>
#include <string>

#include "libs/core/point2.h"

namespace Quib {
class MemoryImage;
}

namespace orvan::velmora {

class Farm;
class Game;
class ShopControl;
class ShopItem;
class Vegetation;

// A button panel over the farm view: a background from the resource group
// "shop", one button in the style "root/button_styles/shop" and at most one
// price line. A panel made with a skin path takes its place from there.
class ShopPanel {
 public:
  // Gets the screen centre of the button that was pressed.
  using Action = std::function<void(const math::Point2<int>& button_centre)>;

  virtual ~ShopPanel() = default;
  // The image at the skin path; the panel fits itself to it.
  virtual void set_background(const std::string& image_path) = 0;
  virtual void add_button(const std::string& skin_path, const std::wstring& label) = 0;
  virtual void set_action(Action action) = 0;
  // A price line centred on the panel.
  virtual void add_price_line(const std::string& skin_path) = 0;
  virtual void set_price_line(const std::wstring& text) = 0;
  // What the panel says while the pointer rests on it.
  virtual void set_hover_text(const std::wstring& text) { (void)text; }
  // The price line as the panel shows it.
  virtual std::wstring price_line() const { return {}; }
  // At once: jumps; otherwise fades out, jumps and fades in.
  virtual void move_to(const math::Point2<int>& point, bool at_once) = 0;
  virtual math::Point2<int> position() const = 0;
  virtual int width() const = 0;
  virtual int height() const = 0;
  virtual void set_visible(bool visible) = 0;
  virtual bool is_visible() const = 0;
  // Advances a running fade; true while it wants a redraw.
  virtual bool update(float dt) = 0;
};

// An open popup of an item; closing shrinks it to a point and detaches it.
class ShopPopup {
 public:
  virtual ~ShopPopup() = default;
  virtual void close(const math::Point2<int>& to) = 0;
};

// The balloon with the plant choice that points at an empty ridge.
class VegetationBalloon {
 public:
  virtual ~VegetationBalloon() = default;
  // True when the plant choice wants a redraw.
  virtual bool update(float dt) = 0;
  // The balloon is the screen's current popup.
  virtual bool is_open() const = 0;
  virtual void close() = 0;
};

// A shop item's own popup, shown instead of the standard buy popup.
class ShopItemOnClickControl {
 public:
  virtual ~ShopItemOnClickControl() = default;
};

struct BuyItemPopupContent {
  Quib::MemoryImage* image = nullptr;
  std::wstring name;
  std::wstring price_line;
  std::wstring description;
  // Empty when the player cannot pay: the popup offers no purchase then.
  std::function<void()> buy;
  std::function<void()> close;
};

struct SellVegetationPopupContent {
  Quib::MemoryImage* image = nullptr;
  std::wstring title;
  std::wstring price_line;
  std::function<void()> sell;
  std::function<void()> close;
};

// What a click on a shop item opens: nothing, the item's own popup, or the
// standard buy popup (its buy action present only while the player can pay).
struct ShopClickOutcome {
  ShopItemOnClickControl* own_popup = nullptr;
  bool buy_popup = false;
  BuyItemPopupContent content;
};

// The shop view's rule for `ShopControl::show_buy_popup`: nothing for a null
// item, an item that took the click itself or a disabled one (in this
// order; the click reaches disabled items too); then the item's own popup;
// then, for an item with an image, the buy popup whose buy action buys the
// item, when money still covers the price, and then runs `close`.
ShopClickOutcome resolve_shop_click(ShopItem* item, ShopControl* shop, Game& game,
                                    std::function<void()> close);

class ShopControl {
 public:
  using BuyVegetation = std::function<void(const std::shared_ptr<Vegetation>& vegetation)>;

  virtual ~ShopControl() = default;

  // The standard purchase: asks the item's click first, then opens its own
  // popup or the buy popup built from its image, name, price and text.
  virtual void show_buy_popup(ShopItem* item, const math::Point2<int>& point) = 0;
  virtual void hide_tutorial_balloon() = 0;
  virtual math::Point2<int> cursor_position() const = 0;

  // A new panel as a child of the view: placed from the skin path when one
  // is given; fading panels (no path) move with a cross-fade.
  virtual std::shared_ptr<ShopPanel> create_panel(const std::string& skin_path, bool fading) = 0;
  // Popups centred in the view, growing from `origin` in 0.15 seconds.
  virtual std::shared_ptr<ShopPopup> open_buy_item_popup(const BuyItemPopupContent& content,
                                                         const math::Point2<int>& origin) = 0;
  virtual std::shared_ptr<ShopPopup> open_sell_vegetation_popup(
      const SellVegetationPopupContent& content, const math::Point2<int>& origin) = 0;
  // The plant choice of the farm in a balloon whose pointer touches `point`.
  virtual std::shared_ptr<VegetationBalloon> open_vegetation_balloon(
      Farm& farm, BuyVegetation buy, std::function<void()> close,
      const math::Point2<int>& point) = 0;
  // The buy-water popup for the game; `bought` runs after each purchase.
  virtual std::shared_ptr<ShopItemOnClickControl> create_buy_water_control(
      Game& game, std::function<void()> bought) = 0;
  // Pushes the bouquet screen as a modal screen.
  virtual void show_bouquets_screen() = 0;
};

}  // namespace orvan::velmora
