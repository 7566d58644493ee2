/*
 * Sells water for the current location, either one unit at a time or until the store is full or
 * the money no longer covers the price. The constructor creates the text lines and buttons from
 * skin paths, then calls update_buttons() and update_texts(), which both purchase handlers repeat
 * before they tell on_bought_. Price, fullness and amounts are read from the Game each time and
 * not kept here, so the display follows the game's state only when those two methods run.
 */
#include "game/screens/buy_water_control.h"

#include "game/app/resource_manager.h"
#include "game/economy/shop_item.h"
#include "game/objects/water.h"
#include "game/world/farm.h"
#include "game/world/game.h"
#include "libs/properties/property_manager_registry.h"
#include "tandel/skin/named_sound.h"
#include "tandel/skin/skin.h"
#include "tandel/spots/text_spot.h"
#include "tandel/widgets/string_button.h"
#include "tandel/widgets/text_spot_prop.h"

namespace orvan::velmora {
namespace {

constexpr const char* root_path = "root/controls/buy_water";
constexpr const char* button_style = "root/button_styles/normal";

std::wstring buy_water_skin_text(const std::string& path) {
  tandel::Skin* skin = tandel::Skin::instance();
  return skin != nullptr ? skin->text(path) : std::wstring();
}

std::wstring formatted(const std::string& path, const tandel::TextReplacements& replacements) {
  tandel::Skin* skin = tandel::Skin::instance();
  return skin != nullptr ? skin->formatted_text(path, replacements) : std::wstring();
}

}  // namespace

BuyWaterControl::BuyWaterControl(Game& game, std::function<void()> on_bought)
    : game_(&game), on_bought_(std::move(on_bought)) {
  const std::string root = root_path;
  // update_texts() makes the same choice of path again, so both places have to change together.
  const std::string texts = is_location_5_() ? "root/buy_water_loc5/@" : "root/buy_water/@";
  auto spot = [&](const std::string& name, const std::string& text) {
    auto prop = std::make_unique<tandel::TextSpotProp>(this, root + "/" + name, text,
                                                       properties::lang_property_manager_id);
    prop->spot().set_align(1);
    return prop;
  };
  title_ = spot("title", texts + "title");
  description_ = spot("desc", texts + "desc");
  // The water, money and price lines are filled in again by update_texts() below, with their
  // numbers; the title and description keep the text given here.
  water_line_ = spot("water", texts + "water");
  money_line_ = spot("money", texts + "money");
  price_line_ = spot("water_price", "root/button/water_price/@label");
  buy_button_ = std::make_unique<tandel::StringButton>(*this, root + "/buy", button_style, nullptr);
  buy_all_button_ =
      std::make_unique<tandel::StringButton>(*this, root + "/buy_all", button_style, nullptr);
  exit_button_ = std::make_unique<tandel::StringButton>(*this, root + "/exit", button_style, nullptr);
  // The lambdas hold this pointer, which works because the control owns the buttons and they go
  // away with it.
  buy_button_->set_action([this] { on_buy(); });
  buy_all_button_->set_action([this] { on_buy_all(); });
  exit_button_->set_action([this] { on_exit(); });
  buy_button_->set_text(buy_water_skin_text("root/button/buy_water/@label"));
  buy_all_button_->set_text(buy_water_skin_text("root/button/buy_water_all/@label"));
  exit_button_->set_text(buy_water_skin_text("root/button/buy_water_exit/@label"));
  math::Dimensions2<int> size(400, 300);
  if (tandel::Skin* skin = tandel::Skin::instance()) {
    // The skin's size counts only if both sides are positive; 500x0, for example, keeps the
    // default of 400x300.
    const math::Dimensions2<int> skinned = skin->dimensions(root);
    if (skinned.width() > 0 && skinned.height() > 0) size = skinned;
  }
  set_dimensions(size);
  // Both calls use the buttons and text lines through their pointers, so they have to come after
  // all of them are created.
  update_buttons();
  update_texts();
}

BuyWaterControl::~BuyWaterControl() = default;

bool BuyWaterControl::is_location_5_() const { return game_->current_location() == "location_5"; }

int BuyWaterControl::water_price() const {
  const int price = buy_goods_price(Water(game_->current_location()), game_->skills());
  // A floor of 1 means a purchase is never free, and it lets the money limit in on_buy_all() take
  // hold even if a skill brings the price down to 0.
  return price > 0 ? price : 1;
}

bool BuyWaterControl::water_full_() const { return Water(game_->current_location()).is_full(*game_); }

void BuyWaterControl::update_buttons() {
  const bool full = water_full_();
  const bool can_buy = game_->money() >= water_price() && !full;
  buy_button_->set_enabled(can_buy);
  buy_all_button_->set_enabled(can_buy);
  // on_buy() and on_buy_all() go on using the members after this, so close() must not destroy the
  // control at once. The constructor can reach this line too, when the water is already full.
  if (full) close();
}

void BuyWaterControl::update_texts() {
  const std::string texts = is_location_5_() ? "root/buy_water_loc5/@" : "root/buy_water/@";
  price_line_->spot().set_text(
      price_text("root/button/water_price/@label", water_price(), false, game_));
  const Water water(game_->current_location());
  std::shared_ptr<Farm> farm = game_->current_farm();
  tandel::TextReplacements held;
  held.set_number(L"%current%", game_->inventory_for(water).count_of(water));
  // There may be no current farm, in which case the capacity is shown as 0.
  held.set_number(L"%total%", farm ? farm->water_capacity() : 0);
  water_line_->spot().set_text(formatted(texts + "water", held));
  tandel::TextReplacements money;
  money.set(L"%money%",
            format_thousands(game_->money(), buy_water_skin_text("root/delimiter/@text")));
  money_line_->spot().set_text(formatted(texts + "money", money));
  mark_dirty();
}

// Checks neither room nor money. It relies on update_buttons() having disabled both buttons when
// one more unit does not fit or cannot be paid.
void BuyWaterControl::add_one_() {
  game_->add_item(std::make_shared<Water>(game_->current_location()));
  game_->add_money(-water_price());
}

void BuyWaterControl::on_buy() {
  tandel::play_named_sound("data/sounds/buy_water", false);
  add_one_();
  update_buttons();
  update_texts();
  // Told last, so that the listener finds the purchase booked and the dialog already refreshed.
  if (on_bought_) on_bought_();
}

void BuyWaterControl::on_buy_all() {
  tandel::play_named_sound("data/sounds/buy_water_all", false);
  // The first unit is bought without a test, since the enabled button already vouches for it; the
  // condition then checks before each further one. With 10 money, a steady price of 3 and enough
  // room, it buys three units and leaves 1.
  do {
    add_one_();
  } while (!water_full_() && game_->money() >= water_price());
  // Refreshed once after the loop, so a full store closes the dialog only when all units are
  // booked.
  update_buttons();
  update_texts();
  if (on_bought_) on_bought_();
}

void BuyWaterControl::draw(Quib::Graphics& g) {
  title_->spot().draw(g);
  description_->spot().draw(g);
  water_line_->spot().draw(g);
  money_line_->spot().draw(g);
  price_line_->spot().draw(g);
}

}  // namespace orvan::velmora
