#pragma once
// One thing the farm shop sells, drawn on the farm view: the shop view
// builds, ticks, draws, hovers and clicks its items through these
// operations. Helpers shared by the kinds of items stand below.
#include <functional>
#include <memory>
#include <string>

#include "libs/core/point2.h"

namespace Quib {
class Graphics;
class MemoryImage;
}  // namespace Quib

namespace orvan::velmora {

class Game;
class ShopControl;
class ShopItemOnClickControl;

class ShopItem {
 public:
  virtual ~ShopItem() = default;

  // True asks the view to redraw.
  virtual bool update(float dt);
  virtual void draw(Quib::Graphics& graphics);
  virtual void on_mouse_move(const math::Point2<int>& position);
  // True: the item handled the click and no buy popup opens.
  virtual bool on_click(ShopControl* shop);
  virtual void buy();
  virtual void rebuild_texts();
  virtual void create_controls(ShopControl* shop);
  // Asked once after creation; false drops the item.
  virtual bool is_offered(Game* game);
  virtual const std::wstring& name() const = 0;
  virtual int price() const = 0;
  // Null: no buy popup.
  virtual Quib::MemoryImage* image() const = 0;
  virtual const std::wstring& description() const = 0;
  // What the item says while the pointer rests on it; empty: nothing.
  virtual std::wstring hover_text() const { return {}; }
  virtual bool is_disabled() const = 0;
  virtual ShopItemOnClickControl* buy_water_control();
  virtual bool hit_test(const math::Point2<int>& position);
  // The pointer at the position, on a control over the view (an offer's
  // button), is still on this hovered item: it went there on its way.
  virtual bool keeps_hover_at(const math::Point2<int>& position) const {
    (void)position;
    return false;
  }
  // A fresh item of the same class on the same game; no state is copied.
  virtual std::shared_ptr<ShopItem> clone() const = 0;
  virtual int cursor_kind() const = 0;
  virtual void on_hover_in();
  virtual void on_hover_out();

  void hover_in();
  void hover_out();
  bool is_hovered() const { return hovered_; }

 private:
  bool hovered_ = false;
};

// The skin's text at the path; empty without a skin.
std::wstring shop_text(const std::string& path);
// The skin's image resource, null when missing or without a skin.
Quib::MemoryImage* shop_image(const std::string& id);
// Replaces where shop_image looks (empty: the skin again).
// The game looks in the skin; only tests replace it.
void set_shop_image_source(std::function<Quib::MemoryImage*(const std::string& id)> source);
// The value with a separator every three digits ("1,500").
std::wstring with_thousands(int value, const std::wstring& separator);
// The money the game's current town pays in, as its prices name it
// ("coins", or "crystals" where the purse holds crystals).
std::wstring money_name(const Game* game);
// The skin text at the path with "%price%" replaced by the price, with the
// separator "root/delimiter/@text" or as plain digits, and "%money_name%"
// by the game's money_name.
std::wstring price_text(const std::string& text_path, int price, bool separators, const Game* game);
// "root/locations/<town>/shop_control/click_obj_buttons/<kind>": the town is
// the current town's name, else the current location.
std::string click_panel_path(Game& game, const std::string& kind);
// A text property of the language property tree; `fallback` when absent.
std::string shop_property(const std::string& group, const std::string& name,
                          const std::string& fallback = "");
void play_shop_sound(const std::string& name);

}  // namespace orvan::velmora
