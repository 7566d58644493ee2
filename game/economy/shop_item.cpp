/*
 * Supplies the default behaviour of shop items, the text, image and price helpers they share, and
 * the decision on what a click opens. resolve_shop_click lets the item handle the click first,
 * then looks for the item's own popup, and finally fills a general buy popup using price_text.
 * Texts come from the skin and are empty without one.
 */
#include "game/economy/shop_item.h"

#include "game/economy/shop_view.h"
#include "game/economy/town.h"
#include "game/world/game.h"
#include "libs/properties/tandel_property_holder.h"
#include "tandel/skin/skin.h"
#include "tandel/skin/named_sound.h"

namespace orvan::velmora {

bool ShopItem::update(float) { return false; }
void ShopItem::draw(Quib::Graphics&) {}
void ShopItem::on_mouse_move(const math::Point2<int>&) {}
// False passes the click on, so an item that does not override this gets the general buy popup,
// provided it has an image and is not disabled.
bool ShopItem::on_click(ShopControl*) { return false; }
void ShopItem::buy() {}
void ShopItem::rebuild_texts() {}
void ShopItem::create_controls(ShopControl*) {}
bool ShopItem::is_offered(Game*) { return true; }
ShopItemOnClickControl* ShopItem::buy_water_control() { return nullptr; }
bool ShopItem::hit_test(const math::Point2<int>&) { return false; }
void ShopItem::on_hover_in() {}
void ShopItem::on_hover_out() {}

void ShopItem::hover_in() {
  // Set before the hook runs, so on_hover_in already sees the new state; hover_out keeps the same
  // order.
  hovered_ = true;
  on_hover_in();
}

void ShopItem::hover_out() {
  hovered_ = false;
  on_hover_out();
}

std::wstring shop_text(const std::string& path) {
  const tandel::Skin* skin = tandel::Skin::instance();
  return skin != nullptr ? skin->text(path) : std::wstring();
}

namespace {
std::function<Quib::MemoryImage*(const std::string&)>& image_source() {
  // A local static is built on first use, so setting a source does not depend on the order in
  // which globals are initialised.
  static std::function<Quib::MemoryImage*(const std::string&)> source;
  return source;
}
}  // namespace

void set_shop_image_source(std::function<Quib::MemoryImage*(const std::string& id)> source) {
  image_source() = std::move(source);
}

Quib::MemoryImage* shop_image(const std::string& id) {
  // A set source replaces the skin entirely, even when it returns null; setting an empty function
  // brings the skin back.
  if (image_source()) return image_source()(id);
  tandel::Skin* skin = tandel::Skin::instance();
  return skin != nullptr ? skin->find_image(id) : nullptr;
}

std::wstring with_thousands(int value, const std::wstring& separator) {
  const bool negative = value < 0;
  std::wstring digits = std::to_wstring(value);
  // With the sign left in, -123456 would become -,123,456. Working from the right keeps the
  // remaining positions valid: 1234567 gets a separator at 4, then at 1, giving 1,234,567.
  if (negative) digits.erase(0, 1);
  if (!separator.empty())
    for (int pos = static_cast<int>(digits.size()) - 3; pos > 0; pos -= 3)
      digits.insert(static_cast<std::size_t>(pos), separator);
  return negative ? L"-" + digits : digits;
}

std::wstring money_name(const Game* game) {
  return shop_text(game != nullptr && game->pays_in_crystals() ? "root/money_names/@crystals"
                                                               : "root/money_names/@coins");
}

std::wstring price_text(const std::string& text_path, int price, bool separators,
                        const Game* game) {
  std::wstring text = shop_text(text_path);
  const auto replace = [&text](const std::wstring& key, const std::wstring& value) {
    // The search resumes behind the inserted value, so a value containing the key cannot loop
    // forever.
    for (auto at = text.find(key); at != std::wstring::npos; at = text.find(key, at + value.size()))
      text.replace(at, key.size(), value);
  };
  replace(L"%price%", separators ? with_thousands(price, shop_text("root/delimiter/@text"))
                                 : std::to_wstring(price));
  replace(L"%money_name%", money_name(game));
  return text;
}

std::string click_panel_path(Game& game, const std::string& kind) {
  std::string town = game.current_location();
  if (!town.empty())
    if (std::shared_ptr<SimpleTown> current = game.current_town()) town = current->name();
  return "root/locations/" + town + "/shop_control/click_obj_buttons/" + kind;
}

std::string shop_property(const std::string& group, const std::string& name,
                          const std::string& fallback) {
  // The holder is local and has no updater, so callers get the value as it is now and do not
  // follow later edits.
  tandel::TandelPropertyHolder holder(group, false);
  return holder.value(name, fallback);
}

ShopClickOutcome resolve_shop_click(ShopItem* item, ShopControl* shop, Game& game,
                                    std::function<void()> close) {
  ShopClickOutcome outcome;
  // on_click comes first and so runs for disabled items too.
  if (item == nullptr || item->on_click(shop) || item->is_disabled()) return outcome;
  if ((outcome.own_popup = item->buy_water_control()) != nullptr) return outcome;
  if (item->image() == nullptr) return outcome;
  outcome.buy_popup = true;
  outcome.content.image = item->image();
  outcome.content.name = item->name();
  outcome.content.description = item->description();
  outcome.content.price_line =
      price_text("root/shop_screen_farm/buy_item_price/@text", item->price(), true, &game);
  // Without enough money the popup still opens, but buy stays empty.
  if (game.money() >= item->price()) {
    Game* player = &game;
    // The callback keeps plain pointers, so item and game must outlive the popup. It takes no
    // money itself; charging is left to the item's buy.
    outcome.content.buy = [item, player, close] {
      // The money may have changed while the popup was open.
      if (player->money() < item->price()) return;
      item->buy();
      if (close) close();
    };
  }
  // Moved only now, because the buy callback above needed its own copy of close.
  outcome.content.close = std::move(close);
  return outcome;
}

void play_shop_sound(const std::string& name) { tandel::play_named_sound(name, false); }

}  // namespace orvan::velmora
