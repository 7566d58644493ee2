#include "game/screens/farm_shop_screen.h"

#include "game/app/app.h"
#include "game/app/config_values.h"
#include "game/app/farm_screen_system.h"
#include "game/controls/kept_in_view.h"
#include "game/controls/place_balloon.h"
#include "game/economy/ridges_shop_item.h"
#include "game/economy/medal.h"
#include "game/objects/inventory_manager.h"
#include "game/objects/product.h"
#include "game/objects/water.h"
#include "game/screens/game_menu_screen.h"
#include "game/screens/medal_gained_screen.h"
#include "game/screens/message_screen.h"
#include "game/screens/shop_view_control.h"
#include "tandel/controls/tooltip.h"
#include "game/screens/town_screen.h"
#include "game/screens/tutorial_screen.h"
#include "game/world/farm.h"
#include "game/world/game.h"
#include "game/world/ridge.h"
#include "game/world/game_session.h"
#include "game/world/user.h"
#include "libs/properties/property_manager_registry.h"
#include "libs/properties/tandel_property_holder.h"
#include "tandel/controls/basic_static.h"
#include "tandel/controls/control_property_holder.h"
#include "tandel/controls/static_text.h"
#include "tandel/controls/tooltip.h"
#include "tandel/skin/skin.h"
#include "tandel/widgets/string_button.h"

namespace orvan::velmora {
namespace {

constexpr const char* farm_shop_root_path = "root/shop_screen_farm";
constexpr const char* farm_shop_button_style = "root/button_styles/normal";

bool& on_top_flag() {
  static bool flag = false;
  return flag;
}

// The ridges of the shown farm may be edited while the shop is on top.
void set_shop_on_top(bool on_top) {
  on_top_flag() = on_top;
  set_farm_shop_active(on_top);
}

std::wstring farm_shop_skin_text(const std::string& path) {
  tandel::Skin* skin = tandel::Skin::instance();
  return skin != nullptr ? skin->text(path) : std::wstring();
}

}  // namespace

bool farm_shop_on_top() { return on_top_flag(); }

void install_farm_shop_screen() {
  TownScreenHooks hooks;
  hooks.farm_shop = [](GameSession& session,
                       std::function<void()> start_day) -> std::shared_ptr<tandel::BasicScreen> {
    if (session.app() == nullptr || !session.game() || !session.game()->current_farm())
      return nullptr;
    return std::make_shared<ShopScreenFarm>(session, std::move(start_day));
  };
  hooks.to_town_pressed = [](tandel::BasicScreen& shop) {
    auto* farm_shop = dynamic_cast<ShopScreenFarm*>(&shop);
    return farm_shop != nullptr && farm_shop->to_town_pressed();
  };
  set_town_screen_hooks(std::move(hooks));
}

tandel::EventInterest ShopScreenFarm::InputHandler::accepts_event(
    const tandel::events::Event& event) {
  return dynamic_cast<const tandel::CursorEvent*>(&event) != nullptr;
}

tandel::EventTaken ShopScreenFarm::InputHandler::on_event(const tandel::events::Event& event) {
  if (dynamic_cast<const tandel::SelectPressEvent*>(&event) != nullptr)
    screen_->balloon_countdown_ = balloon_period;
  return false;
}

ShopScreenFarm::ShopScreenFarm(GameSession& session, std::function<void()> start_day_callback)
    : tandel::BasicScreen(session.app()->farm_screen_system(), farm_shop_root_path),
      session_(&session),
      step_(static_cast<float>(session.app()->update_step_ms()) / 1000.0f),
      start_day_callback_(std::move(start_day_callback)),
      fade_(*this, *session.app(), 0.25f) {
  const std::string root = farm_shop_root_path;
  std::shared_ptr<Farm> farm = session.game() ? session.game()->current_farm() : nullptr;
  if (farm) shop_view_ = std::make_unique<ShopViewControl>(control(), *farm);
  to_town_button_ = std::make_unique<tandel::StringButton>(control(), root + "/to_town",
                                                           farm_shop_button_style, nullptr);
  start_day_button_ = std::make_unique<tandel::StringButton>(control(), root + "/start_day",
                                                             farm_shop_button_style, nullptr);
  input_handler_ = std::make_shared<InputHandler>(*this);
  control().add_child(*input_handler_);
  to_town_button_->set_action([this] { on_to_town(); });
  to_town_button_->set_text(farm_shop_skin_text("root/button/to_town_from_shop/@label"));
  start_day_button_->set_action([this] { on_start_day(); });
  start_day_button_->set_text(farm_shop_skin_text("root/button/start_new_day/@label"));
}

ShopScreenFarm::~ShopScreenFarm() {
  if (on_top_) set_shop_on_top(false);
  drop_start_day_balloon_();
}

bool ShopScreenFarm::is_top_() const { return screen_system().top_screen() == this; }

void ShopScreenFarm::start_day() {
  // The day starts once, however often it is asked for.
  if (!start_day_callback_ || day_started_) return;
  day_started_ = true;
  if (shop_view_) shop_view_->note_lesson_balloons_seen();
  screen_system().pop_screen();
  std::function<void()> callback = start_day_callback_;
  callback();
}

void ShopScreenFarm::on_to_town() {
  if (day_started_ || to_town_pressed_) return;
  to_town_pressed_ = true;
  screen_system().pop_screen();
}

int ShopScreenFarm::products_held_() const {
  const std::shared_ptr<Game> game = session_->game();
  if (!game) return 0;
  return game->products_in_box();
}

bool ShopScreenFarm::is_water_low() const {
  const std::shared_ptr<Game> game = session_->game();
  std::shared_ptr<Farm> farm = game ? game->current_farm() : nullptr;
  if (!farm || !farm->is_buy_water_enabled() || farm->has_well()) return false;
  const Water water(game->current_location());
  const int held = game->inventory_for(water).count_of(water);
  return held < farm->planted_ridge_count() && held < farm->water_capacity();
}

bool ShopScreenFarm::is_storage_low() const {
  const std::shared_ptr<Game> game = session_->game();
  std::shared_ptr<Farm> farm = game ? game->current_farm() : nullptr;
  if (!farm) return false;
  const int held = products_held_();
  return held > 0 && farm->product_capacity() - held < 2 * farm->planted_ridge_count();
}

bool ShopScreenFarm::is_storage_full() const {
  const std::shared_ptr<Game> game = session_->game();
  std::shared_ptr<Farm> farm = game ? game->current_farm() : nullptr;
  return farm && products_held_() == farm->product_capacity();
}

void ShopScreenFarm::on_start_day() {
  if (!shop_view_) {
    start_day();
    return;
  }
  shop_view_->start_balloon_blink();
  if (!shop_view_->first_vegetation_done()) return;
  drop_start_day_balloon_();
  // The visit is over: a warning on top would take the lesson balloons down
  // before the day starts, unnoted, and they would stand again next day.
  shop_view_->note_lesson_balloons_seen();
  const bool water_low = is_water_low();
  const bool storage_low = is_storage_low();
  const bool storage_full = is_storage_full();
  if (!option_game_warnings() || (!water_low && !storage_low)) {
    start_day();
    return;
  }
  std::string key = water_low ? "root/farm_warning/@low_water" : "root/farm_warning/@low_storage_capacity";
  if (storage_full) key = "root/farm_warning/@full_storage";
  warning_accepted_ = false;
  warning_screen_ = std::make_shared<MessageScreen>(*session_->app(), MessageScreen::yes_button, key,
                                                    [this](int result) { on_warning_answer(result); });
  screen_system().push_modal_screen(*warning_screen_);
}

void ShopScreenFarm::update() {
  tandel::BasicScreen::update();
  if (end_game_leave_.update(*this)) return;
  if (shop_view_) shop_view_->update(step_);
  // The balloon is drawn under the view's popups: it waits hidden while one
  // stands, grows or shrinks, and shows again when it has gone.
  const bool popup_open = holds_popup();
  keep_start_day_balloon_clear_(popup_open);
  if (medal_screen_ || !is_top_()) return;
  const std::shared_ptr<Game> game = session_->game();
  if (!game) return;
  // A medal and a hint wait while a popup stands (may_open_by_itself), and
  // so do the game menu and new offers: the player is in the middle of a
  // choice there, and offers built again would close it.
  if (announce_queued_medal(*session_, *this, medal_screen_)) return;
  if (!popup_open && shop_view_ && shop_view_->menu_requested()) {
    shop_view_->clear_menu_request();
    game_menu_screen_ = std::make_shared<GameMenuScreen>(*session_);
    screen_system().push_modal_screen(*game_menu_screen_);
    return;
  }
  // The hints first: the view's balloons come back when they are read.
  if (show_pending_hints(*session_, *this, "shop_" + game->current_location())) return;
  if (!popup_open && rebuild_pending_) {
    rebuild_pending_ = false;
    if (shop_view_) shop_view_->rebuild_items();
  }
  // Ten seconds without a click once the first plant stands, the day's
  // start is pointed at, whatever beds are still empty and whatever lesson
  // stands or waits: the lesson's balloon waits while this one shows. An open
  // popup does not stop the count, only a click does; the balloon waits under it.
  if (!start_day_balloon_ && shop_view_ && shop_view_->first_vegetation_done()) {
    balloon_countdown_ -= step_;
    if (balloon_countdown_ <= 0.0f && game->day() < 3) {
      balloon_countdown_ = balloon_period;
      show_start_day_balloon();
      // Balloons show alone: the lessons give way before it looks for its place.
      if (shop_view_) shop_view_->hold_lesson_balloons(true);
      keep_start_day_balloon_clear_(popup_open);
    }
  }
  if (shop_view_) shop_view_->hold_lesson_balloons(start_day_balloon_ != nullptr);
}

bool ShopScreenFarm::holds_popup() const {
  return shop_view_ && (shop_view_->is_popup_open() || shop_view_->is_animating() ||
                        shop_view_->vegetation_balloon() != nullptr);
}

tandel::Control* ShopScreenFarm::modal_popup() const {
  return shop_view_ && shop_view_->is_popup_open() ? shop_view_->popup() : nullptr;
}

void ShopScreenFarm::on_enter_top() {
  tandel::BasicScreen::on_enter_top();
  on_top_ = true;
  set_shop_on_top(true);
  if (session_->pending_load() != -1) return;
  game_menu_screen_.reset();
  medal_screen_.reset();
  end_game_leave_.cancel();
  if (session_->end_game_requested()) {
    end_game_leave_.request();
    return;
  }
  if (warning_screen_) {
    warning_screen_.reset();
    if (warning_accepted_) {
      start_day();
      return;
    }
  }
  rebuild_pending_ = true;
}

void ShopScreenFarm::on_leave_top() {
  tandel::BasicScreen::on_leave_top();
  drop_start_day_balloon_();
  if (shop_view_) shop_view_->drop_lesson_balloons();
  on_top_ = false;
  set_shop_on_top(false);
}

void ShopScreenFarm::keep_start_day_balloon_clear_(bool popup_open) {
  if (!start_day_balloon_) return;
  if (popup_open) {
    if (start_day_balloon_->is_visible()) start_day_balloon_->set_visible(false);
    return;
  }
  // Its tail in the button; clear of every offer (the well's too), price and bed.
  const std::vector<KeptArea> kept = kept_in_view(*this, start_day_balloon_.get());
  const math::Point2<int> at = start_day_button_->absolute_position();
  const Quib::Rect button(at.x(), at.y(), start_day_button_->dimensions().width(),
                          start_day_button_->dimensions().height());
  // With no clear place the lesson of the day's start hides the least it
  // can of the shop's own pictures, never an offer, a bed or a button; with
  // none such it waits hidden.
  const BalloonCovers covers = [&](const Quib::Rect& body) {
    return covers_any(body, kept) || (shop_view_ && shop_view_->covers_offer_or_bed(body));
  };
  // Shown, it keeps its place: what comes under it stays.
  keep_steady_around(
      *start_day_balloon_, start_day_steady_, step_, button, 20, covers, covers, 360,
      [&](const Quib::Rect& body) {
        if (shop_view_ && shop_view_->covers_offer_or_bed(body)) return never_covered;
        return covered_area(body, kept, picture_first);
      });
}

void ShopScreenFarm::drop_start_day_balloon_() {
  start_day_balloon_holder_.reset();
  if (start_day_balloon_) start_day_balloon_->detach();
  start_day_balloon_.reset();
  // The lessons' balloons take their places again.
  if (shop_view_) shop_view_->hold_lesson_balloons(false);
}

void ShopScreenFarm::show_start_day_balloon() {
  const std::string path = std::string(farm_shop_root_path) + "/show_start_tt";
  start_day_balloon_ = std::make_shared<tandel::Tooltip>("root/tutorial/baloon");
  start_day_steady_ = SteadyPlace();
  start_day_balloon_holder_ = std::make_unique<tandel::PropertyControlHolder>(
      *start_day_balloon_, path, properties::lang_property_manager_id);
  tandel::TandelPropertyHolder style(path, properties::lang_property_manager_id);
  auto text = std::make_shared<tandel::StaticText>();
  tandel::Skin* skin = tandel::Skin::instance();
  if (skin != nullptr) text->set_font(skin->find_font(style.value("font", "")));
  text->set_color(style.value_color("color", {0, 0, 0, 255}));
  text->set_dimensions({800, 0});
  text->set_text(farm_shop_skin_text("root/tutorial/@start_day_baloon"));
  text->fit_to_text();
  tandel::set_mouse_transparent(*text, true);
  start_day_balloon_->set_content(text);
  start_day_balloon_->set_dimensions(start_day_balloon_->dimensions());
  tandel::set_mouse_transparent(*start_day_balloon_, true);
  control().add_child(*start_day_balloon_);
}

}  // namespace orvan::velmora
