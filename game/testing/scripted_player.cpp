#include "game/testing/scripted_player.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <list>
#include <map>
#include <set>
#include <memory>
#include <optional>
#include <typeinfo>
#include <utility>
#include <vector>

#include "game/app/app.h"
#include "game/app/farm_screen_system.h"
#include "game/controls/level_up_control.h"
#include "game/controls/stats_panel.h"
#include "game/controls/well_control.h"
#include "game/economy/power_up_shop_item.h"
#include "game/economy/ridges_shop_item.h"
#include "game/objects/altar.h"
#include "game/objects/bug.h"
#include "game/objects/clock.h"
#include "game/objects/horn.h"
#include "game/objects/neptun.h"
#include "game/objects/owl.h"
#include "game/objects/vegetation.h"
#include "game/objects/vegetation_products.h"
#include "game/objects/product.h"
#include "game/world/product_on_vegetation.h"
#include "tandel/controls/screen_system.h"
#include "game/controls/sell_products_control.h"
#include "game/objects/bouquet_data.h"
#include "game/objects/bouquet_item.h"
#include "game/objects/bouquet_items.h"
#include "game/screens/bouquets_screen.h"
#include "game/screens/buy_shop_item_control.h"
#include "game/screens/buy_water_control.h"
#include "game/screens/buy_vegetation_control.h"
#include "game/screens/comics_screen.h"
#include "game/screens/continue_day_screen.h"
#include "game/screens/game_menu_screen.h"
#include "game/screens/farm_shop_screen.h"
#include "game/screens/game_screen.h"
#include "game/screens/global_map_screen.h"
#include "game/screens/high_scores_screen.h"
#include "game/screens/level_loading_screen.h"
#include "game/screens/level_up_screen.h"
#include "game/screens/main_menu_screen.h"
#include "game/screens/message_screen.h"
#include "game/screens/new_or_continue_game_screen.h"
#include "game/screens/new_user_screen.h"
#include "game/screens/quest_choice_screen.h"
#include "game/screens/quest_dialog_screen.h"
#include "game/screens/select_difficult_screen.h"
#include "game/screens/select_user_screen.h"
#include "game/screens/shop_view_control.h"
#include "game/screens/town_screen.h"
#include "game/screens/tutorial_screen.h"
#include "game/world/farm.h"
#include "game/world/game.h"
#include "tandel/spots/text_spot.h"
#include "game/world/game_session.h"
#include "framework/graphics/image.h"
#include "game/world/obstacle.h"
#include "game/world/product_storage.h"
#include "game/world/ridge.h"
#include "game/world/user.h"
#include "game/economy/quest_log.h"
#include "game/economy/quest_manager.h"
#include "game/economy/shop_ridge_node.h"
#include "game/economy/town.h"
#include "game/objects/inventory_manager.h"
#include "game/objects/product.h"
#include "game/objects/water.h"
#include "platform/headless/headless_window_backend.h"
#include "platform/virtual_keys.h"
#include "framework/widgets/widget.h"
#include "tandel/controls/control.h"
#include "tandel/controls/tooltip.h"
#include "tandel/spots/animation_spot.h"
#include "tandel/widgets/image_push_button.h"
#include "tandel/widgets/string_button.h"
#include "tandel/widgets/string_push_button.h"

namespace orvan::velmora::testing {
namespace {

// "orvan::velmora::MainMenuScreen" -> "MainMenuScreen".
std::string short_type(const std::string& type) {
  const size_t at = type.rfind("::");
  return at == std::string::npos ? type : type.substr(at + 2);
}

bool can_press(const tandel::Control& control) { return control.is_visible() && control.is_enabled(); }

// Ticks a person leaves between actions: fades and pushes take a few.
constexpr uint64_t settle = 14;


// The share of its water a thirsty plant has left when its hunger bar asks
// for water before anything else: a few seconds before it runs dry.
constexpr float drying_share = 0.2f;

tandel::Control* find_in(Quib::WidgetContainer& widget, const std::function<bool(tandel::Control&)>& match) {
  if (tandel::Control* control = tandel::control_of(&widget); control != nullptr && match(*control))
    return control;
  for (Quib::Widget* child : widget.widgets)
    if (child != nullptr)
      if (tandel::Control* found = find_in(*child, match)) return found;
  return nullptr;
}

}  // namespace

tandel::Control* find_control(tandel::Control& root, const std::function<bool(tandel::Control&)>& match) {
  return root.widget() != nullptr ? find_in(*root.widget(), match) : nullptr;
}

ScriptedPlayer::ScriptedPlayer(GameDriver& game, PlayerGoals goals)
    : game_(game), goals_(std::move(goals)), hand_(goals_.hand) {
  note_top_();
}

tandel::BasicScreen* ScriptedPlayer::top() const {
  GameSession* session = GameSession::instance();
  if (session == nullptr || session->app() == nullptr || game_.ended()) return nullptr;
  return dynamic_cast<tandel::BasicScreen*>(session->app()->farm_screen_system().top_screen());
}

std::string ScriptedPlayer::top_type() const {
  tandel::BasicScreen* screen = top();
  if (screen != nullptr) return short_type(game_.stack().empty() ? "" : game_.stack().back().type);
  return {};
}

void ScriptedPlayer::note_top_() {
  forget_closed_screens_();
  const std::string type = top_type();
  if (!type.empty() && (visited_.empty() || visited_.back() != type)) visited_.push_back(type);
}

void ScriptedPlayer::forget_closed_screens_() {
  GameSession* session = GameSession::instance();
  const std::vector<screens::Screen*>* stack =
      session != nullptr && session->app() != nullptr && !game_.ended()
          ? &session->app()->farm_screen_system().stack()
          : nullptr;
  for (const screens::Screen** known : {&talk_town_, &day_screen_, &summary_, &bouquet_screen_, &read_hint_})
    if (*known != nullptr && (stack == nullptr || std::find(stack->begin(), stack->end(), *known) == stack->end()))
      *known = nullptr;
}

bool ScriptedPlayer::wait(uint64_t ticks) {
  for (uint64_t i = 0; i < ticks; ++i)
    if (!tick_(goals_.fast_forward - 1)) return false;
  return true;
}

Farm* ScriptedPlayer::fast_farm_() {
  if (goals_.fast_forward <= 1 || !goals_.campaign) return nullptr;
  auto* screen = dynamic_cast<GameScreen*>(top());
  if (screen == nullptr || screen->day_over() || screen->farm().is_day_over()) return nullptr;
  if (GameSession::instance()->app()->is_paused()) return nullptr;
  return &screen->farm();
}

void ScriptedPlayer::note_farm_() {
  GameSession* session = GameSession::instance();
  std::shared_ptr<Game> game = session != nullptr && !game_.ended() ? session->game() : nullptr;
  if (std::shared_ptr<Farm> farm = game ? game->current_farm() : nullptr) {
    watch_.note(*farm, clock_ms_, hand_);
    note_power_ups_(*farm);
  }
}

void ScriptedPlayer::note_power_ups_(Farm& farm) {
  const auto note = [this](const std::string& kind, const std::string& state) {
    std::string& was = power_up_states_[kind];
    if (state == "action" && was != "action") ++deeds_.power_up_uses[kind];
    was = state;
  };
  note("owl", farm.owl().state());
  for (PowerUpObject* power_up : {static_cast<PowerUpObject*>(&farm.altar()), static_cast<PowerUpObject*>(&farm.neptun()),
                                  static_cast<PowerUpObject*>(&farm.horn()), static_cast<PowerUpObject*>(&farm.clock())})
    note(power_up->name(), power_up->state());
}

int ScriptedPlayer::farm_steps_(int extra, const std::function<bool()>& stop) {
  const uint64_t step_ms = game_.app().update_step_ms();
  int ran = 0;
  if (Farm* farm = fast_farm_()) {
    // The screen runs one step in the tick; the others run here, before it.
    const float step = static_cast<float>(step_ms) / 1000.0f;
    for (; ran < extra && !farm->is_day_over() && !(stop && stop()); ++ran) {
      farm->update(step);
      clock_ms_ += step_ms;
      watch_.note(*farm, clock_ms_, hand_);
      note_power_ups_(*farm);
    }
  }
  return ran;
}

bool ScriptedPlayer::tick_(int extra, const std::function<bool()>& stop) {
  const uint64_t step_ms = game_.app().update_step_ms();
  (void)farm_steps_(extra, stop);
  if (!game_.run_ticks(1)) return false;
  clock_ms_ += step_ms;
  note_farm_();
  note_top_();
  return true;
}

void ScriptedPlayer::click_point(int x, int y, uint64_t ticks) {
  click_following([x, y] { return math::Point2<int>(x, y); }, 0, ticks);
}

void ScriptedPlayer::click_following(const std::function<math::Point2<int>()>& where, int width, uint64_t ticks) {
  const HandPace& pace = hand_.pace();
  const uint64_t step_ms = std::max<uint64_t>(1, game_.app().update_step_ms());
  // The gaps counted are those between two presses of one farm day.
  auto* screen = dynamic_cast<GameScreen*>(top());
  const Farm* farm = screen != nullptr && !screen->day_over() ? &screen->farm() : nullptr;
  if (farm == nullptr || farm != press_farm_ || farm->time_left() > press_time_left_) pressed_ = false;
  const uint64_t start = clock_ms_;
  const math::Point2<int> from = hand_.pointer();
  uint64_t press_at = start + static_cast<uint64_t>(hand_.travel_ms(where(), std::max(width, 24)));
  // The shortest gap holds between any two presses, on the farm or off it.
  if (any_press_) press_at = std::max(press_at, last_press_ms_ + static_cast<uint64_t>(pace.press_gap_ms));
  // On the field a press lands where the hand's spread puts it (a miss is
  // a person's); a control's press stays within a quarter of its size.
  math::Point2<int> off = hand_.scatter(width);
  if (farm == nullptr || width <= 0) {
    const int most = std::max(width, 0) / 4;
    off = {std::clamp(off.x(), -most, most), std::clamp(off.y(), -most, most)};
  }
  // On the way the pointer heads for where the target is seen, arriving a
  // step before the press.
  const uint64_t arrive = std::max(start, press_at > start + step_ms ? press_at - step_ms : start);
  const GameDriver::Aim on_the_way = [this, where, from, start, arrive] {
    const math::Point2<int> to = where();
    const double share = arrive > start ? std::min(1.0, static_cast<double>(clock_ms_ - start) /
                                                             static_cast<double>(arrive - start))
                                        : 1.0;
    const auto between = [share](int a, int b) { return a + static_cast<int>(std::lround((b - a) * share)); };
    return std::make_pair(between(from.x(), to.x()), between(from.y(), to.y()));
  };
  const GameDriver::Aim press = [this, where, off] {
    const math::Point2<int> to = where();
    const math::Point2<int> p(std::clamp(to.x() + off.x(), 0, 799), std::clamp(to.y() + off.y(), 0, 599));
    hand_.set_pointer(p);
    return std::make_pair(p.x(), p.y());
  };
  // Ticks, each a move, until the press is due within the next one; the
  // pointer rests over the point for a tick before it goes down (what it
  // points at is known to the screen only after an update).
  bool over = false;
  int unseen_waits = 0;
  for (;;) {
    const uint64_t per_tick = fast_farm_() != nullptr ? static_cast<uint64_t>(goals_.fast_forward) : 1;
    const uint64_t due = press_at > clock_ms_ ? (press_at - clock_ms_ + step_ms - 1) / step_ms : 0;
    if (due < per_tick && !over) {
      game_.move_at(game_.tick() + 1, press);
      if (!tick_(0)) return;
      over = true;
      continue;
    }
    // A person presses on what is shown: a screen still fading in, or not
    // yet drawn, is waited for.
    if (due < per_tick && unseen_waits < 200 && top() != nullptr && !top()->takes_presses()) {
      ++unseen_waits;
      if (!tick_(0)) return;
      continue;
    }
    if (due < per_tick) {
      // A day that ends before the hand gets there takes no press.
      if (farm_steps_(static_cast<int>(due)) < static_cast<int>(due)) {
        (void)wait(ticks);
        return;
      }
      game_.move_at(game_.tick() + 1, press);
      game_.click_at(game_.tick() + 1, press);
      if (!tick_(0)) return;
      break;
    }
    game_.move_at(game_.tick() + 1, on_the_way);
    if (!tick_(static_cast<int>(per_tick) - 1)) return;
  }
  // The press landed at the start of the last tick, after its farm steps.
  const uint64_t pressed = clock_ms_ - step_ms;
  any_press_ = true;
  last_press_ms_ = pressed;
  if (farm != nullptr) {
    ++deeds_.farm_clicks;
    if (pressed_) {
      const int gap = static_cast<int>(pressed - press_ms_);
      ++deeds_.click_gaps;
      deeds_.click_gap_ms += gap;
      if (deeds_.shortest_gap_ms < 0 || gap < deeds_.shortest_gap_ms) deeds_.shortest_gap_ms = gap;
    }
    pressed_ = true;
    press_ms_ = pressed;
    press_farm_ = farm;
    press_time_left_ = farm->time_left();
  }
  // What a press closes or opens is done in the update after it: a tick
  // (a single farm step) at least before the next look.
  if (ticks == 0) (void)tick_(0);
  else (void)wait(ticks);
}

void ScriptedPlayer::click(const tandel::Control& control, uint64_t ticks) {
  const math::Point2<int> at = control.absolute_position();
  const math::Point2<int> middle(at.x() + control.dimensions().width() / 2,
                                 at.y() + control.dimensions().height() / 2);
  click_following([middle] { return middle; },
                  std::min(control.dimensions().width(), control.dimensions().height()), ticks);
}

void ScriptedPlayer::key(int virtual_key, uint64_t ticks) {
  // The same key pressed again within a double press's time acts only
  // where the first press did: a person who means a second press on what
  // the first one brought up presses it after that.
  if (virtual_key == last_key_) {
    const uint64_t apart = tandel::ScreenSystem::double_press_steps() + 2;
    const uint64_t next = game_.tick() + 1;
    if (next < last_key_tick_ + apart && !wait(last_key_tick_ + apart - next)) return;
  }
  // A person presses a key on what is shown, not into a screen's fade.
  for (int i = 0; i < 200; ++i) {
    const tandel::BasicScreen* screen = top();
    if (screen == nullptr || screen->takes_presses()) break;
    if (!wait(1)) return;
  }
  game_.key_at(game_.tick() + 1, virtual_key);
  last_key_ = virtual_key;
  last_key_tick_ = game_.tick() + 1;
  (void)wait(ticks);
}

bool ScriptedPlayer::play_until(const std::function<bool()>& done, int actions) {
  for (int i = 0; i < actions; ++i) {
    if (done()) return true;
    const uint64_t began = game_.tick();
    const bool going = act();
    actions_.push_back(std::to_string(began) + ": " + last_action_);
    if (!going) return false;
  }
  return done();
}

bool ScriptedPlayer::open_game_menu() {
  tandel::BasicScreen* screen = top();
  if (screen == nullptr) return false;
  last_action_ = "opens the game menu on " + top_type();
  auto* panel = find_control<ItemStatControl>(screen->control());
  if (panel != nullptr && can_press(panel->menu_button()))
    click(panel->menu_button(), settle);
  else
    key(platform::vk::Escape, settle);
  return top_type() == "GameMenuScreen";
}

bool ScriptedPlayer::choose_main_menu() {
  auto* menu = top_as<GameMenuScreen>();
  if (menu == nullptr) return false;
  last_action_ = "leaves for the main menu";
  ++exits_;
  exit_pending_return_ = true;
  click(menu->exit(), settle);
  return !game_.ended();
}

bool ScriptedPlayer::act() {
  if (game_.ended()) return false;
  tandel::BasicScreen* screen = top();
  if (screen == nullptr) return wait(1);
  // A screen that opened by itself is let settle first, as a person reads
  // it before pressing.
  if (!screen->takes_presses()) return wait(1);
  if (top_type() != "GameScreen") day_screen_ = nullptr;
  if (exit_pending_return_ && top_type() == "GlobalMapScreen") {
    exit_pending_return_ = false;
    ++returns_;
  }
  if (goals_.exit_after_days > 0 && exits_ == 0 && static_cast<int>(days_.size()) >= goals_.exit_after_days &&
      top_type() == "GlobalMapScreen") {
    if (!open_game_menu()) return !game_.ended();
    return choose_main_menu();
  }

  if (auto* form = dynamic_cast<NewUserScreen*>(screen)) {
    if (!typed_name_) {
      last_action_ = "types the profile name";
      typed_name_ = true;
      const std::u32string name = goals_.name;
      game_.at(game_.tick() + 1, [this, name] { game_.windows().InjectText(name); });
      return wait(3);
    }
    last_action_ = "confirms the profile";
    if (can_press(form->ok())) click(form->ok(), settle);
    else key(platform::vk::Return, settle);
    return !game_.ended();
  }
  if (auto* choice = dynamic_cast<SelectUserScreen*>(screen)) {
    last_action_ = "chooses a profile";
    if (can_press(choice->ok())) click(choice->ok(), settle);
    else click(choice->new_user(), settle);
    return !game_.ended();
  }
  if (dynamic_cast<MainMenuScreen*>(screen) != nullptr) {
    GameSession* session = GameSession::instance();
    auto* menu = dynamic_cast<MainMenuScreen*>(screen);
    last_action_ = "clicks Adventure";
    if (session != nullptr && session->has_user()) click(menu->adventure(), settle);
    else wait(settle);
    return !game_.ended();
  }
  if (auto* ask = dynamic_cast<NewOrContinueGameScreen*>(screen)) {
    if ((goals_.continue_game || exit_pending_return_) && can_press(ask->continue_button())) {
      last_action_ = "continues the saved game";
      click(ask->continue_button(), settle);
    } else {
      last_action_ = "starts a new game";
      click(ask->new_game_button(), settle);
    }
    return !game_.ended();
  }
  if (auto* difficulty = dynamic_cast<SelectDifficultScreen*>(screen)) {
    if (goals_.hardcore) {
      last_action_ = "chooses hardcore";
      click(difficulty->hardcore(), settle);
      return !game_.ended();
    }
    last_action_ = "chooses casual";
    click(difficulty->casual(), settle);
    return !game_.ended();
  }
  if (auto* comics = dynamic_cast<ComicsScreen*>(screen)) {
    last_action_ = "reads the story";
    if (can_press(comics->continue_button())) click(comics->continue_button(), settle);
    else key(platform::vk::Escape, settle);
    return !game_.ended();
  }
  if (auto* hint = dynamic_cast<TutorialScreen*>(screen)) {
    last_action_ = "follows the hint \"" + hint->hint() + "\"";
    if (hint->content().close_button() != nullptr && can_press(*hint->content().close_button())) {
      // The lesson is read before its button is pressed.
      if (read_hint_ != static_cast<const screens::Screen*>(hint)) {
        read_hint_ = hint;
        read_from_ms_ = clock_ms_;
      }
      const uint64_t read_at = read_from_ms_ + static_cast<uint64_t>(hand_.reading_ms(word_count(
                                                   hint->content().text().text())));
      if (clock_ms_ < read_at) {
        last_action_ = "reads the hint \"" + hint->hint() + "\"";
        const uint64_t step_ms = std::max<uint64_t>(1, game_.app().update_step_ms());
        return wait((read_at - clock_ms_ + step_ms - 1) / step_ms);
      }
      read_hint_ = nullptr;
      click(*hint->content().close_button(), settle);
      return !game_.ended();
    }
    // A hint done by doing it: pick or water its plant.
    GameSession* session = GameSession::instance();
    std::shared_ptr<Game> game = session ? session->game() : nullptr;
    Farm* farm = game ? game->current_farm().get() : nullptr;
    // The water hint waits for its plant to be watered: a bloom picked elsewhere
    // would leave it open for ever.
    const bool water_first = hint->hint() == "water";
    reading_hint_ = true;
    const bool done =
        farm != nullptr && (water_first ? (water_(*farm) || gather_(*farm)) : (gather_(*farm) || water_(*farm)));
    reading_hint_ = false;
    if (done) return !game_.ended();
    // A press that missed the bloom leaves the hint waiting: the player
    // looks again for a while before giving up on it.
    if (read_hint_ != static_cast<const screens::Screen*>(hint)) {
      read_hint_ = hint;
      read_from_ms_ = clock_ms_;
    }
    if (clock_ms_ < read_from_ms_ + static_cast<uint64_t>(hand_.reading_ms(0)) * 10) return wait(settle);
    key(platform::vk::Escape, settle);
    return !game_.ended();
  }
  if (auto* dialog = dynamic_cast<QuestDialogScreen*>(screen)) {
    QuestDialogScreen::DialogPage& page = dialog->page().shown_page();
    last_action_ = "talks: " + dialog->text_path();
    if (goals_.campaign && goals_.ending > 1 && dialog->text_path().find("/the_end/") != std::string::npos &&
        !can_press(page.next_button())) {
      // The question of the two endings: the answer asked for.
      int left = goals_.ending;
      for (const auto& button : page.buttons())
        if (button && can_press(*button) && --left == 0) {
          last_action_ += " (ending " + std::to_string(goals_.ending) + ")";
          click(*button, settle);
          return !game_.ended();
        }
    }
    if (goals_.campaign && !can_press(page.next_button()) && saves_for_road_(dialog->text_path())) {
      for (auto it = page.buttons().rbegin(); it != page.buttons().rend(); ++it)
        if (*it && can_press(**it)) {
          last_action_ += " (saves on)";
          click(**it, settle);
          return !game_.ended();
        }
    }
    if (goals_.campaign && dialog->text_path().find("_sword/") != std::string::npos &&
        !can_press(page.next_button())) {
      // The weapons on offer are not needed: the last answer declines.
      for (auto it = page.buttons().rbegin(); it != page.buttons().rend(); ++it)
        if (*it && can_press(**it)) {
          last_action_ += " (declines)";
          click(**it, settle);
          return !game_.ended();
        }
    }
    if (can_press(page.next_button())) {
      click(page.next_button(), settle);
      return !game_.ended();
    }
    for (const auto& button : page.buttons())
      if (button && can_press(*button)) {
        click(*button, settle);
        return !game_.ended();
      }
    return wait(settle);
  }
  if (auto* quests = dynamic_cast<SelectQuestDialogScreen*>(screen)) {
    last_action_ = "picks a quest";
    for (const auto& button : quests->buttons())
      if (button && can_press(*button)) {
        click(*button, settle);
        return !game_.ended();
      }
    key(platform::vk::Escape, settle);
    return !game_.ended();
  }
  if (auto* message = dynamic_cast<MessageScreen*>(screen)) {
    last_action_ = "answers a message";
    if (can_press(message->ok())) click(message->ok(), settle);
    else if (can_press(message->yes())) click(message->yes(), settle);
    else key(platform::vk::Return, settle);
    return !game_.ended();
  }
  if (auto* over = dynamic_cast<ContinueDayScreen*>(screen)) {
    last_action_ = "closes the day's summary";
    if (summary_ != over) {
      ++deeds_.days_ended;
      GameSession* session = GameSession::instance();
      if (std::shared_ptr<Game> game = session ? session->game() : nullptr)
        days_.push_back({game->current_location(), game->day(), game->money()});
    }
    summary_ = over;
    if (can_press(over->close_button())) click(over->close_button(), settle);
    else key(platform::vk::Return, settle);
    return !game_.ended();
  }
  if (auto* scores = dynamic_cast<HighScoresScreen*>(screen)) {
    last_action_ = "closes the high scores";
    if (can_press(scores->ok())) click(scores->ok(), settle);
    else key(platform::vk::Return, settle);
    return !game_.ended();
  }
  if (auto* map = dynamic_cast<GlobalMapScreen*>(screen); map != nullptr && goals_.campaign)
    return on_map_campaign_(*map);
  if (auto* town = dynamic_cast<TownScreen*>(screen); town != nullptr && goals_.campaign)
    return on_town_campaign_(*town);
  if (auto* shop = dynamic_cast<ShopScreenFarm*>(screen); shop != nullptr && goals_.campaign)
    return on_shop_campaign_(*shop);
  if (auto* bouquets = dynamic_cast<BouquetsScreen*>(screen)) return on_bouquets_(*bouquets);
  if (auto* map = dynamic_cast<GlobalMapScreen*>(screen)) {
    last_action_ = "goes to the first town";
    talk_town_ = nullptr;
    if (!map->towns().empty() && map->towns()[0]->button) click(*map->towns()[0]->button, settle);
    else wait(settle);
    return !game_.ended();
  }
  if (auto* town = dynamic_cast<TownScreen*>(screen)) return on_town_(*town);
  if (auto* shop = dynamic_cast<ShopScreenFarm*>(screen)) return on_shop_(*shop);
  if (auto* day = dynamic_cast<GameScreen*>(screen)) return on_farm_(*day);
  // Loading bars: their work runs beside the loop, so the ticks they take
  // vary; a person waits them out, as one action.
  if (top_type() == "LoadingScreen" || top_type() == "BugsLoadingScreen") {
    last_action_ = "waits out the " + top_type();
    for (int i = 0; i < 20000 && top() == screen; ++i)
      if (!wait(1)) return false;
    return true;
  }
  // Logos and notices: a person waits, then dismisses.
  last_action_ = "waits on " + top_type();
  if (auto* level_up = dynamic_cast<LevelUpScreen*>(screen);
      level_up != nullptr && !level_up->level_up().is_browsing()) {
    // A point to spend: the first skill offered, then the level-up button.
    LevelUpControl& choice = level_up->level_up();
    if (choice.selected() == nullptr) {
      for (const auto& [name, offer] : choice.skills())
        if (LevelUpControl::SkillSelecter* selecter = choice.selecter(name);
            selecter != nullptr && can_press(*selecter)) {
          last_action_ = "picks the skill " + name;
          click(*selecter, settle);
          return !game_.ended();
        }
      // Nothing left to raise: the point goes all the same.
      if (can_press(choice.level_up_button())) {
        last_action_ = "spends a point with nothing to raise";
        click(choice.level_up_button(), settle);
        return !game_.ended();
      }
    } else if (can_press(choice.level_up_button())) {
      last_action_ = "raises " + choice.selected()->name();
      click(choice.level_up_button(), settle);
      return !game_.ended();
    }
  }
  if (auto* level_up = dynamic_cast<LevelUpScreen*>(screen)) {
    const LevelUpControl& choice = level_up->level_up();
    last_action_ += std::string(choice.is_browsing() ? " (browsing" : " (choosing") +
                    (choice.selected() != nullptr ? ", " + choice.selected()->name() : std::string()) +
                    (can_press(choice.level_up_button()) ? ", can raise" : "") +
                    (choice.is_done() ? ", done" : "") + ")";
  }
  if (top_type() == "GainMedalScreen" || top_type() == "LevelUpScreen") {
    key(platform::vk::Return, settle);
    return !game_.ended();
  }
  return wait(settle);
}

bool ScriptedPlayer::on_town_(TownScreen& town) {
  if (talk_town_ != &town) {
    talk_town_ = &town;
    talks_ = 0;
  }
  if (town.talker() != nullptr && town.talker()->image() != nullptr && talks_ < goals_.talks_per_visit) {
    ++talks_;
    last_action_ = "talks to " + town.talker()->name();
    // The portrait's lower middle: its corners are see-through.
    const math::Point2<int> at = town.talker()->absolute_position();
    click_point(at.x() + town.talker()->dimensions().width() / 2,
                at.y() + town.talker()->dimensions().height() * 2 / 3, settle);
    return !game_.ended();
  }
  if (can_press(town.shop_screen_farm())) {
    last_action_ = "goes to the farm";
    click(town.shop_screen_farm(), settle);
    return !game_.ended();
  }
  last_action_ = "leaves the town";
  click(town.to_global_map(), settle);
  return !game_.ended();
}

bool ScriptedPlayer::on_shop_(ShopScreenFarm& shop) {
  ShopViewControl& view = shop.shop_view();
  if (!view.first_vegetation_done() && view.ridges_item() != nullptr) {
    // The plant button of the first empty bed, then the first affordable plant.
    if (view.vegetation_balloon() == nullptr) {
      last_action_ = "opens the plants of an empty bed";
      for (const auto& node : view.ridges_item()->nodes())
        if (node->installed() && node->ridge() != nullptr && node->ridge()->vegetation() == nullptr) {
          view.ridges_item()->on_vegetation_button(node);
          break;
        }
      return wait(3);
    }
    auto* choice = dynamic_cast<BuyVegetationControl*>(view.vegetation_balloon()->content().get());
    // A plant that bears flowers now, else the first one affordable.
    const BuyVegetationControl::Entry* pick = nullptr;
    if (choice != nullptr)
      for (const auto& entry : choice->entries()) {
        if (!entry.affordable || entry.plant == nullptr) continue;
        const bool bears = entry.plant->products() != nullptr && entry.plant->products()->has_free_node();
        if (pick == nullptr || (bears && !(pick->plant->products() != nullptr &&
                                           pick->plant->products()->has_free_node())))
          pick = &entry;
      }
    if (!goals_.plants.empty()) pick = chosen_plant_(choice);
    if (pick != nullptr)
      for (const auto& entry : choice->entries())
        if (&entry == pick) {
          if (!goals_.plants.empty()) ++next_plant_;
          last_action_ = "buys " + entry.plant->name() + " of " + std::to_string(choice->entries().size());
          const math::Point2<int> at = choice->absolute_position();
          click_point(at.x() + entry.position.x() + 5,
                      at.y() + choice->dimensions().height() - 5, 3);
          if (view.first_vegetation_done()) ++deeds_.plants_bought;
          return !game_.ended();
        }
  }
  last_action_ = "starts the day";
  ++deeds_.days_started;
  click(shop.start_day_button(), settle);
  return !game_.ended();
}

bool ScriptedPlayer::gather_(Farm& farm) {
  if (goals_.campaign) {
    // A full box takes nothing: the blooms stay where they are.
    std::shared_ptr<Game> game = GameSession::instance() ? GameSession::instance()->game() : nullptr;
    const Product probe;
    if (game && probe.is_full(*game)) return false;
  }
  for (const std::shared_ptr<Ridge>& ridge : farm.ridges()) {
    auto* plant = dynamic_cast<Vegetation*>(ridge->vegetation().get());
    if (plant == nullptr || !plant->has_products() || plant->products() == nullptr ||
        !ready_(watch_.bloom_ready_at(*ridge)))
      continue;
    auto* nodes = dynamic_cast<ProductOnVegetation*>(plant->products());
    if (nodes == nullptr) continue;
    // The eye takes the bloom nearest the pointer: a disc at its node.
    const math::Point2<int> origin = plant->position();
    std::shared_ptr<Product> bloom;
    math::Point2<int> middle;
    int radius = 0;
    double nearest = 0.0;
    for (size_t i = 0; i < nodes->slots().size() && i < nodes->nodes().size(); ++i) {
      const std::shared_ptr<Product>& product = nodes->slots()[i];
      if (!product) continue;
      const math::Point2<int> at = origin + nodes->nodes()[i]->offset;
      if (at.x() < 0 || at.y() < 0 || at.x() >= 800 || at.y() >= 600) continue;
      const double d = std::hypot(at.x() - hand_.pointer().x(), at.y() - hand_.pointer().y());
      if (bloom && d >= nearest) continue;
      bloom = product;
      middle = at;
      radius = product->radius_of(product->name());
      nearest = d;
    }
    if (!bloom) continue;
    last_action_ = "gathers from " + plant->name();
    ++deeds_.gather_clicks;
    const size_t before = nodes->products().size();
    const std::weak_ptr<Ridge> bed = ridge;
    click_following([middle] { return middle; }, 2 * radius, 0);
    // Taken when the plant (still the same one) bears fewer blooms: a
    // thief or a press off the bloom leaves it as it was.
    if (const std::shared_ptr<Ridge> r = bed.lock(); r && r->vegetation().get() == plant && plant->products() == nodes &&
                                                     nodes->products().size() < before)
      ++deeds_.gathered;
    return true;
  }
  return false;
}

bool ScriptedPlayer::water_(Farm& farm, float below) {
  for (const auto& ridge : farm.ridges()) {
    auto* plant = dynamic_cast<Vegetation*>(ridge->vegetation().get());
    if (plant == nullptr || !plant->is_thirsty() || plant->water_left() >= below * plant->water_full() ||
        !ready_(watch_.thirst_ready_at(*ridge)))
      continue;
    last_action_ = "waters " + plant->name();
    const math::Point2<int> bed = ridge->position();
    click_following([bed] { return bed; }, 40, 0);
    if (!plant->is_thirsty()) ++deeds_.watered;
    return true;
  }
  return false;
}

bool ScriptedPlayer::use_well_(Farm& farm) {
  auto* well = dynamic_cast<WellControl*>(farm.well_control().get());
  std::shared_ptr<Game> game = GameSession::instance() ? GameSession::instance()->game() : nullptr;
  if (well == nullptr || !game || well->available_units() <= 0 || !well->is_visible()) return false;
  const Water water;
  if (game->inventory_for(water).count_of(water) >= farm.water_capacity()) return false;
  // A point of the pail itself: the control's box has see-through corners.
  const math::Point2<int> at = well->absolute_position();
  const math::Dimensions2<int> size = well->dimensions();
  for (int y = size.height() / 2; y < size.height(); y += 4)
    for (int x = size.width() / 4; x < size.width(); x += 4)
      if (well->contains({at.x() + x, at.y() + y})) {
        last_action_ = "draws water from the well";
        const math::Point2<int> pail(at.x() + x, at.y() + y);
        click_following([pail] { return pail; }, 0, 0);
        return true;
      }
  return false;
}

ScriptedPlayer::BugTarget& ScriptedPlayer::target_of_(const std::shared_ptr<Bug>& bug) {
  std::erase_if(bug_targets_, [](const BugTarget& t) { return t.bug.expired(); });
  for (BugTarget& target : bug_targets_)
    if (target.bug.lock() == bug) {
      // Turned into another kind: a new creature to try.
      if (target.kind != bug->kind()) target = {bug, bug->kind(), 0};
      return target;
    }
  bug_targets_.push_back({bug, bug->kind(), 0});
  return bug_targets_.back();
}

bool ScriptedPlayer::pest_lesson_shown_() const {
  GameSession* session = GameSession::instance();
  const std::shared_ptr<User> user = session != nullptr ? session->user() : nullptr;
  return user != nullptr && user->has_shown_hint("bug_0");
}

bool ScriptedPlayer::hit_bug_(Farm& farm) {
  // A creature that shrugged off this many clicks in a row is left alone for
  // a while (it may have stood under a panel), longer after each further try.
  constexpr int give_up_after = 3;
  constexpr float rest_seconds = 5.0f;
  if (goals_.pests_after_lesson && !pest_lesson_shown_()) return false;
  for (const std::shared_ptr<Bug>& listed : farm.bugs()) {
    if (listed == nullptr || listed->is_dead() || listed->is_gone() || listed->is_leaving() ||
        !ready_(watch_.bug_ready_at(*listed)))
      continue;
    // A copy: the creature may leave the farm's list while the click is on its way.
    const std::shared_ptr<Bug> bug = listed;
    const std::optional<math::Point2<int>> seen = watch_.bug_at(*bug, clock_ms_);
    const math::Vector2<float>& now = bug->position();
    if (!seen || now.x() < 0 || now.y() < 0 || now.x() >= 800 || now.y() >= 600) continue;
    BugTarget& target = target_of_(bug);
    if (target.harmless >= give_up_after && farm.time_left() > target.rest_until) continue;
    last_action_ = "hits a bug";
    const std::string kind = bug->kind();
    const float life = bug->life();
    ++deeds_.bug_clicks;
    // The eye lags the creature by a reaction time: the hand goes for where
    // it was a moment before, on the way and as the button goes down.
    const std::weak_ptr<Bug> followed = bug;
    const int aim_lag = hand_.pace().aim_lag_ms > 0 ? hand_.pace().aim_lag_ms : watch_.bug_reaction_ms(*bug);
    const uint64_t lag = static_cast<uint64_t>(reading_hint_ ? 0 : aim_lag);
    click_following(
        [this, followed, lag, last = *seen]() mutable {
          if (const std::shared_ptr<Bug> now = followed.lock())
            if (const std::optional<math::Point2<int>> then =
                    watch_.bug_at(*now, clock_ms_ > lag ? clock_ms_ - lag : 0))
              last = *then;
          return last;
        },
        2 * bug->click_radius(), 0);
    const bool hurt = bug->life() < life || bug->is_dead() || bug->kind() != kind;
    if (hurt) {
      ++deeds_.bug_hits;
      target_of_(bug).harmless = 0;
    } else if (BugTarget& shrugged = target_of_(bug); ++shrugged.harmless >= give_up_after) {
      shrugged.rest_until = farm.time_left() - rest_seconds * static_cast<float>(shrugged.harmless - give_up_after + 1);
    }
    return true;
  }
  return false;
}

bool ScriptedPlayer::watch_farm_() {
  last_action_ = "watches the farm";
  const uint64_t from = clock_ms_;
  const auto seen = [&] { return watch_.next_ready_after(from) <= clock_ms_; };
  for (int i = 0; i < 5 && !seen(); ++i)
    if (!tick_(goals_.fast_forward - 1, seen)) return false;
  return true;
}

bool ScriptedPlayer::on_farm_(GameScreen& screen) {
  if (day_screen_ != &screen) {
    day_screen_ = &screen;
    day_began_ = game_.tick();
  }
  Farm& farm = screen.farm();
  if (screen.day_over() || farm.is_day_over()) {
    last_action_ = "waits for the day's end";
    return wait(3);
  }
  deeds_.bugs_seen = std::max<int>(deeds_.bugs_seen, static_cast<int>(farm.bugs().size()));
  if (goals_.campaign && use_power_up_(farm)) return !game_.ended();
  if (goals_.campaign) {
    // A plant whose hunger bar is nearly empty is watered at once; then the
    // creatures are driven off (a click at one takes the hand's real time,
    // little of the day), an open bloom is picked before a thief reaches it,
    // and only then the other thirsty plants get their water.
    // Water only while the barrel has some: a dry click waters nothing.
    const Water water;
    GameSession* session = GameSession::instance();
    std::shared_ptr<Game> game = session ? session->game() : nullptr;
    const bool has_water = game && game->inventory_for(water).count_of(water) > 0;
    if ((has_water && water_(farm, drying_share)) || hit_bug_(farm) || gather_(farm) ||
        (has_water && water_(farm)) || use_well_(farm))
      return !game_.ended();
    return watch_farm_();
  }
  if (hit_bug_(farm) || water_(farm) || gather_(farm)) return !game_.ended();
  if (goals_.farm_ticks != 0 && game_.tick() - day_began_ >= goals_.farm_ticks) {
    // The rest of the day runs out at once, in the steps the loop takes: a
    // single step of the whole rest let a bloom open and its plant die of
    // thirst in one go, and the bloom's hint then waited for a flower no
    // longer on the field. The run stops where the screen would stop the
    // farm (a hint, a medal or a level to show); the ticks then show it.
    last_action_ = "lets the day run out";
    std::shared_ptr<Game> game = GameSession::instance() ? GameSession::instance()->game() : nullptr;
    const float step = static_cast<float>(game_.app().update_step_ms()) / 1000.0f;
    const auto screen_waits = [&] {
      return game && (game->hint_queue().queues().count("farm_" + farm.location_name()) != 0 ||
                      game->has_queued_medal() || game->points() > 0);
    };
    while (farm.time_left() > 1.0f + step && !screen_waits()) farm.update(step);
    return wait(3);
  }
  return watch_farm_();
}

// --- the whole game -------------------------------------------------------------------

namespace {

std::shared_ptr<Game> current_game() {
  GameSession* session = GameSession::instance();
  return session != nullptr ? session->game() : nullptr;
}

// "location_3" -> 3; 0 for anything else.
int location_number(const std::string& location) {
  const std::string prefix = "location_";
  if (location.compare(0, prefix.size(), prefix) != 0) return 0;
  return std::atoi(location.c_str() + prefix.size());
}

// The product a plant bears: "daisy_0" -> "daisy".
std::string product_of(const std::string& plant) {
  const size_t at = plant.rfind('_');
  return at == std::string::npos ? plant : plant.substr(0, at);
}

// How many of the product the player holds.
int owned_count(Game& game, const std::string& product) {
  if (!game.item_creator().has(product)) return 0;
  const InventoryItemPtr item = game.item_creator().create(product);
  return item ? game.inventory_for(*item).count_of(*item) : 0;
}

// Plants on the farm's beds by the flower they bear.
std::map<std::string, int> growing_on(Farm& farm) {
  std::map<std::string, int> growing;
  for (const auto& ridge : farm.ridges())
    if (ridge->vegetation()) ++growing[product_of(ridge->vegetation()->name())];
  return growing;
}

int highest_open_town(const Game& game) {
  int best = 0;
  for (int n = 1; n <= 9; ++n)
    if (game.is_town_enabled("location_" + std::to_string(n))) best = n;
  return best;
}

}  // namespace

bool ScriptedPlayer::saves_for_road_(const std::string& text_path) const {
  // The road's price paid, a new farm must still be planted: the player
  // goes on with that much more (the last town has a purse of its own).
  constexpr int start_up = 250;
  std::shared_ptr<Game> game = current_game();
  if (!game || game->current_location() == "location_4") return false;
  for (const auto& [key, entry] : game->quest_log().entries()) {
    if (entry.location != game->current_location() ||
        text_path.find("/quests/" + entry.quest_name + "/") == std::string::npos)
      continue;
    for (const QuestLogTask& task : entry.tasks)
      if (task.item == "money" && task.with_count && game->money() < task.count + start_up) return true;
  }
  return false;
}

int ScriptedPlayer::wanted_(const std::string& product) const {
  std::shared_ptr<Game> game = current_game();
  if (!game) return 0;
  int count = 0;
  for (const auto& [key, entry] : game->quest_log().entries()) {
    if (entry.location != game->current_location()) continue;
    for (const QuestLogTask& task : entry.tasks)
      if (task.item == product && task.with_count) count += task.count;
  }
  return count;
}

void ScriptedPlayer::note_orders_() {
  std::shared_ptr<Game> game = current_game();
  if (!game) return;
  std::map<std::string, int> since;
  for (const auto& [key, entry] : game->quest_log().entries()) {
    if (entry.location != game->current_location()) continue;
    for (const QuestLogTask& task : entry.tasks) {
      if (!task.with_count || task.item == "money" || owned_count(*game, task.item) >= wanted_(task.item)) continue;
      const auto known = short_since_.find(task.item);
      since[task.item] = known != short_since_.end() ? known->second : deeds_.days_started;
    }
  }
  short_since_ = std::move(since);
}

bool ScriptedPlayer::stalled_(const std::string& product) const {
  constexpr int patience_days = 2;
  const auto found = short_since_.find(product);
  return found != short_since_.end() && deeds_.days_started - found->second >= patience_days;
}

bool ScriptedPlayer::on_map_campaign_(GlobalMapScreen& map) {
  talk_town_ = nullptr;
  std::shared_ptr<Game> game = current_game();
  const int town = game ? highest_open_town(*game) : 0;
  if (town >= 1 && static_cast<size_t>(town) <= map.towns().size() && map.towns()[town - 1]->button &&
      can_press(*map.towns()[town - 1]->button)) {
    last_action_ = "goes to town " + std::to_string(town);
    click(*map.towns()[town - 1]->button, settle);
    return !game_.ended();
  }
  last_action_ = "waits on the map";
  return wait(settle);
}

bool ScriptedPlayer::on_town_campaign_(TownScreen& town) {
  std::shared_ptr<Game> game = current_game();
  if (!game) return wait(settle);
  if (talk_day_ != deeds_.days_started || talk_town_ != &town) {
    talk_day_ = deeds_.days_started;
    talk_town_ = &town;
    talked_.clear();
    talk_waits_ = 0;
  }
  // Every giver with something to say, once for each of its sub-quests a day.
  QuestManager& quests = town.town().quest_manager();
  bool someone_waits = false;
  for (const std::string& name : quests.active_holders()) {
    SubQuests subs;
    if (!quests.sub_quests_of(name, subs) || subs.empty()) continue;
    std::string key = name;
    for (const SubQuest* sub : subs)
      key += ":" + (sub->quest() != nullptr ? sub->quest()->name() : std::string()) + "/" + sub->name();
    if (std::find(talked_.begin(), talked_.end(), key) != talked_.end()) continue;
    const TownScreen::QuestHolderControl* target = nullptr;
    if (town.talker() != nullptr && town.talker()->name() == name && town.talker()->image() != nullptr &&
        town.talker()->is_shown() && town.talker()->is_visible())
      target = town.talker();
    else if (const TownScreen::QuestHolderControl* small = town.find_holder(name);
             small != nullptr && small->is_visible() && small->is_shown() && small->image() != nullptr)
      target = small;
    if (target == nullptr) {
      someone_waits = true;
      continue;
    }
    talked_.push_back(key);
    last_action_ = "talks to " + name;
    const math::Point2<int> at = target->absolute_position();
    click_point(at.x() + target->dimensions().width() / 2, at.y() + target->dimensions().height() * 2 / 3,
                settle);
    return !game_.ended();
  }
  if (someone_waits && ++talk_waits_ < 10) {
    last_action_ = "waits for a giver";
    return wait(settle);
  }
  if (highest_open_town(*game) > location_number(game->current_location()) || game->has_mark("win")) {
    last_action_ = "leaves for the next town";
    click(town.to_global_map(), settle);
    return !game_.ended();
  }
  if (can_press(town.shop_screen_farm())) {
    town_day_ = deeds_.days_started;
    last_action_ = "goes to the farm";
    click(town.shop_screen_farm(), settle);
    return !game_.ended();
  }
  last_action_ = "leaves the town";
  click(town.to_global_map(), settle);
  return !game_.ended();
}

std::map<std::string, int> ScriptedPlayer::keeps_() const {
  // What the quests ask for is kept, the smallest order first, while the
  // box keeps room for the day's gathering; the rest is for sale.
  std::map<std::string, int> keeps;
  std::shared_ptr<Game> game = current_game();
  if (!game) return keeps;
  const Product probe;
  InventoryGroup* group = game->inventory_for(probe).find_group(probe.group());
  if (group == nullptr) return keeps;
  std::shared_ptr<Farm> farm = game->current_farm();
  int room = farm ? std::max(0, farm->product_capacity() - 6) : 0;
  std::vector<std::pair<int, std::string>> orders;
  for (const auto& [name, items] : group->items())
    if (const int wanted = wanted_(name); wanted > 0) orders.emplace_back(wanted, name);
  std::sort(orders.begin(), orders.end());
  for (const auto& [wanted, name] : orders) {
    keeps[name] = std::min(wanted, room);
    room -= keeps[name];
  }
  return keeps;
}

bool ScriptedPlayer::on_bouquets_(BouquetsScreen& screen) {
  if (bouquet_screen_ != &screen) {
    bouquet_screen_ = &screen;
    bouquet_drags_ = 0;
  }
  std::map<std::string, int> spare;
  {
    std::map<std::string, int> keeps = keeps_();
    for (const BouquetItemPtr& item : screen.basket().loose_items())
      if (auto* flower = dynamic_cast<ProductBouquetItem*>(item.get()); flower && flower->product())
        ++spare[flower->product()->name()];
    for (auto& [name, count] : spare) count -= keeps[name];
  }
  // A bouquet of spare flowers: an order whose empty places they fill, one
  // flower dragged at a time from the basket onto its place.
  Farm* farm = screen.farm();
  if (farm != nullptr && bouquet_drags_ < 80) {
    // Copies: a finished order is paid and replaced at once.
    const Farm::BouquetOrders orders = farm->bouquets();
    for (const std::shared_ptr<Farm::BouquetData>& held : orders) {
      Farm::BouquetData* order = held.get();
      if (order == nullptr) continue;
      std::map<std::string, int> needs;
      int empty = -1;
      for (int j = 0; j < order->flower_count(); ++j) {
        if (order->placed_item_at(j) != nullptr) continue;
        auto* wanted = dynamic_cast<ProductBouquetItem*>(order->flower_at(j).get());
        if (wanted == nullptr || !wanted->product()) {
          needs["?"] = 1 << 20;
          continue;
        }
        ++needs[wanted->product()->name()];
        if (empty < 0) empty = j;
      }
      if (empty < 0) continue;
      bool fits = true;
      for (const auto& [name, count] : needs) fits = fits && spare[name] >= count;
      if (!fits) continue;
      const BouquetItemPtr wanted = order->flower_at(empty);
      const std::list<BouquetItemPtr> basket = screen.basket().loose_items();
      for (const BouquetItemPtr& item : basket) {
        if (!wanted->same_kind(*item)) continue;
        const math::Point2<int> origin = screen.input_handler().absolute_position();
        const math::Point2<int> from(origin.x() + item->position().x(), origin.y() + item->position().y());
        const math::Point2<int> place = order->flower_point(empty);
        const math::Point2<int> to(origin.x() + place.x(), origin.y() + place.y());
        ++bouquet_drags_;
        last_action_ = "ties a flower into a bouquet";
        drag(from, to);
        const bool open = std::find(farm->bouquets().begin(), farm->bouquets().end(), held) != farm->bouquets().end();
        if (open && held->placed_item_at(empty) == nullptr) bouquet_drags_ += 10;  // a drag that missed
        return !game_.ended();
      }
    }
  }
  // The rest the quests do not ask for goes over the sell panel.
  for (const auto& slot : screen.sell_panel().slots()) {
    if (!slot || slot->items().empty() || !slot->items().front()) continue;
    const std::string name = slot->items().front()->name();
    const int count = static_cast<int>(slot->items().size());
    const std::map<std::string, int> keeps = keeps_();
    const auto kept = keeps.find(name);
    const int keep = kept == keeps.end() ? 0 : kept->second;
    if (count <= keep) continue;
    if (keep == 0 && can_press(slot->sell_all_button())) {
      last_action_ = "sells all " + name;
      deeds_.products_sold += count;
      click(slot->sell_all_button(), 4);
      return !game_.ended();
    }
    if (can_press(slot->sell_button())) {
      last_action_ = "sells one " + name;
      ++deeds_.products_sold;
      click(slot->sell_button(), 2);
      return !game_.ended();
    }
  }
  last_action_ = "leaves the bouquets";
  click(screen.exit_button(), settle);
  return !game_.ended();
}

void ScriptedPlayer::drag(const math::Point2<int>& from, const math::Point2<int>& to) {
  // The hand's travel to the thing and on to where it goes, a move on
  // every tick of the way; the button goes down a tick after the pointer
  // arrives and comes up a tick after it arrives at the end.
  const uint64_t step_ms = std::max<uint64_t>(1, game_.app().update_step_ms());
  const auto glide = [&](const math::Point2<int>& to_point, int width) {
    const math::Point2<int> start = hand_.pointer();
    const uint64_t steps =
        std::max<uint64_t>(1, (static_cast<uint64_t>(hand_.travel_ms(to_point, width)) + step_ms - 1) / step_ms);
    for (uint64_t i = 1; i <= steps; ++i) {
      const double share = static_cast<double>(i) / static_cast<double>(steps);
      game_.move_at(game_.tick() + 1, start.x() + static_cast<int>(std::lround((to_point.x() - start.x()) * share)),
                    start.y() + static_cast<int>(std::lround((to_point.y() - start.y()) * share)));
      if (!tick_(0)) return false;
    }
    hand_.set_pointer(to_point);
    return tick_(0);
  };
  if (!glide(from, 40)) return;
  game_.button_at(game_.tick() + 1, true);
  if (!tick_(0) || !glide(to, 60)) return;
  game_.button_at(game_.tick() + 1, false);
  any_press_ = true;
  last_press_ms_ = clock_ms_;
  (void)wait(3);
}

bool ScriptedPlayer::bouquets_stacked_() const {
  for (const StackEntry& entry : game_.stack())
    if (short_type(entry.type) == "BouquetsScreen") return true;
  return false;
}

void ScriptedPlayer::sell_spare_products_() {
  // Stands in for the bouquets screen's sell panel: every product the open
  // quests do not ask for is sold at the panel's price.
  std::shared_ptr<Game> game = current_game();
  if (!game) return;
  const Product probe;
  InventoryGroup* group = game->inventory_for(probe).find_group(probe.group());
  if (group == nullptr) return;
  std::map<std::string, int> keeps = keeps_();
  int sold = 0;
  for (const auto& [name, items] : group->items()) {
    int keep = keeps[name];
    for (const InventoryItemPtr& item : items) {
      if (!item || item->is_used()) continue;
      if (keep > 0) {
        --keep;
        continue;
      }
      const int money = sell_goods_price(*item, game->skills());
      game->add_money(money);
      game->events().raise_goods_sold(money);
      item->mark_used();
      ++sold;
    }
  }
  if (sold == 0) return;
  deeds_.products_sold += sold;
  game->refresh_inventories();
  last_action_ = "sells " + std::to_string(sold) + " products";
}

void ScriptedPlayer::buy_upgrades_(ShopViewControl& view) {
  std::shared_ptr<Game> game = current_game();
  if (!game) return;
  // Seeds for the beds are kept back; once the purse nears what the road
  // to the next town costs (a quest asking for money), that sum is too.
  int reserve = 120;
  const int road = wanted_("money");
  if (road > 0 && game->money() * 5 >= road * 3) reserve += road;
  const auto found = game->farms().find(game->current_location());
  if (found == game->farms().end() || !found->second.services) return;
  FarmServices& services = *found->second.services;
  // Stands in for the storages' buy popups; as a purchase there does, the
  // storage bought is drawn on the field at once (it may stand over another).
  if (services.has_next_box() && game->money() >= services.next_box_price() + reserve) {
    game->add_money(-services.next_box_price());
    services.add_box();
    view.mark_dirty();
    ++deeds_.storages_bought;
    last_action_ = "buys a bigger box";
    return;
  }
  if (RidgesShopItem* ridges = view.ridges_item()) {
    const std::list<std::shared_ptr<ShopRidgeNode>> nodes = ridges->nodes();
    for (const std::shared_ptr<ShopRidgeNode>& node : nodes) {
      if (node->installed() || game->money() < node->price() + reserve) continue;
      ridges->on_ridge_button(node);
      if (ridges->ridge_node_to_buy() != node.get()) continue;
      ridges->buy();
      ++deeds_.ridges_bought;
      last_action_ = "buys a bed";
      return;
    }
  }
  if (services.has_next_barrel() && game->money() >= services.next_barrel_price() + 2 * reserve) {
    game->add_money(-services.next_barrel_price());
    services.add_barrel();
    view.mark_dirty();
    ++deeds_.storages_bought;
    last_action_ = "buys a bigger barrel";
  }
}

bool ScriptedPlayer::plant_bed_(ShopViewControl& view) {
  RidgesShopItem* ridges = view.ridges_item();
  if (ridges == nullptr) return false;
  if (view.vegetation_balloon() == nullptr) {
    for (const auto& node : ridges->nodes())
      if (node->installed() && node->ridge() != nullptr && node->ridge()->vegetation() == nullptr) {
        last_action_ = "opens the plants of an empty bed";
        ridges->on_vegetation_button(node);
        (void)wait(3);
        return view.vegetation_balloon() != nullptr;
      }
    return replace_plant_(view);
  }
  auto* choice = dynamic_cast<BuyVegetationControl*>(view.vegetation_balloon()->content().get());
  if (choice == nullptr) return false;
  std::shared_ptr<Game> game = current_game();
  if (!game) return false;
  // An order that has waited comes first, then what the quests still lack,
  // then the plant least grown on the farm, then the dearest.
  std::map<std::string, int> growing = growing_on(view.farm());
  if (offered_at_ != game->current_location()) offered_.clear();
  offered_at_ = game->current_location();
  for (const auto& entry : choice->entries())
    if (entry.plant != nullptr) offered_.insert(product_of(entry.plant->name()));
  const BuyVegetationControl::Entry* pick = nullptr;
  long best = 0;
  for (const auto& entry : choice->entries()) {
    if (!entry.affordable || entry.plant == nullptr) continue;
    const std::string product = product_of(entry.plant->name());
    const int lack = wanted_(product) - owned_count(*game, product) - 4 * growing[product];
    const long score = (stalled_(product) ? 1000000L : 0L) + (lack > 0 ? 100000L + lack * 1000L : 0L) -
                       growing[product] * 100L + entry.plant->buy_price();
    if (pick == nullptr || score > best) {
      pick = &entry;
      best = score;
    }
  }
  if (!goals_.plants.empty()) pick = chosen_plant_(choice);
  if (pick == nullptr) {
    view.close_popup();
    return false;
  }
  if (!goals_.plants.empty()) ++next_plant_;
  last_action_ = "buys " + pick->plant->name() + " of " + std::to_string(choice->entries().size());
  const math::Point2<int> at = choice->absolute_position();
  click_point(at.x() + pick->position.x() + 5, at.y() + choice->dimensions().height() - 5, 3);
  ++deeds_.plants_bought;
  return true;
}

const BuyVegetationControl::Entry* ScriptedPlayer::chosen_plant_(const BuyVegetationControl* choice) const {
  if (choice == nullptr || goals_.plants.empty()) return nullptr;
  const std::string& wanted = goals_.plants[next_plant_ % goals_.plants.size()];
  for (const auto& entry : choice->entries())
    if (entry.affordable && entry.plant != nullptr && entry.plant->name() == wanted) return &entry;
  return nullptr;
}

bool ScriptedPlayer::replace_plant_(ShopViewControl& view) {
  // A flower the quests ask for that grows on no bed, every bed taken: a
  // plant of a flower nobody asks for is sold back to make room.
  std::shared_ptr<Game> game = current_game();
  RidgesShopItem* ridges = view.ridges_item();
  if (!game || ridges == nullptr || replaced_day_ == deeds_.days_started) return false;
  std::map<std::string, int> growing = growing_on(view.farm());
  // An order that has waited two days gets another bed a day, up to a bed
  // for every two flowers it asks.
  bool missing = false;
  for (const auto& [key, entry] : game->quest_log().entries())
    if (entry.location == game->current_location())
      for (const QuestLogTask& task : entry.tasks)
        missing = missing || (task.with_count && task.item != "money" &&
                              (growing[task.item] == 0 ||
                               (stalled_(task.item) && offered_at_ == game->current_location() &&
                                offered_.count(task.item) != 0 &&
                                2 * growing[task.item] < wanted_(task.item))));
  if (!missing) return false;
  // A copy: a sale rebuilds the shop's beds. A plant of a flower nobody
  // asks for goes first; of a flower asked for, one of several, never of a
  // waiting order's.
  const std::list<std::shared_ptr<ShopRidgeNode>> nodes = ridges->nodes();
  const auto spare = [&](const std::shared_ptr<ShopRidgeNode>& node, bool asked) {
    Ridge* ridge = node->ridge();
    auto* plant = node->installed() && ridge != nullptr ? dynamic_cast<Vegetation*>(ridge->vegetation().get())
                                                        : nullptr;
    if (plant == nullptr) return false;
    const std::string product = product_of(plant->name());
    if (wanted_(product) == 0) return !asked;
    return asked && growing[product] > 1 && !stalled_(product);
  };
  for (const bool asked : {false, true})
    for (const std::shared_ptr<ShopRidgeNode>& node : nodes) {
      if (!spare(node, asked)) continue;
      Ridge* ridge = node->ridge();
      auto* plant = dynamic_cast<Vegetation*>(ridge->vegetation().get());
      const std::string name = plant->name();
      ridges->on_sell_button(node);
      ridges->sell_vegetation(plant);
      if (ridge->vegetation() != nullptr) return false;
      last_action_ = "sells back " + name;
      replaced_day_ = deeds_.days_started;
      ++deeds_.plants_sold;
      (void)wait(3);
      return true;
    }
  return false;
}

bool ScriptedPlayer::on_shop_campaign_(ShopScreenFarm& shop) {
  ShopViewControl& view = shop.shop_view();
  if (upkeep_day_ != deeds_.days_started) {
    upkeep_day_ = deeds_.days_started;
    plant_tries_ = 0;
    note_orders_();
    // The box's bouquets screen: bouquets and sales. Where the game offers
    // no such screen, the sell panel's prices are paid here instead.
    view.show_bouquets_screen();
    // A lesson's hint may stand over the screen: the screen opened all the
    // same, and what it shows is sold there, never behind its back.
    if (!wait(settle) || bouquets_stacked_()) {
      last_action_ = "opens the bouquets";
      return !game_.ended();
    }
    sell_spare_products_();
  }
  // The town first each day: its givers may take what the farm gave.
  if (town_day_ != deeds_.days_started && can_press(shop.to_town_button())) {
    town_day_ = deeds_.days_started;
    last_action_ = "goes to the town";
    click(shop.to_town_button(), settle);
    return !game_.ended();
  }
  if (plant_tries_ < 40) {
    ++plant_tries_;
    if (plant_bed_(view)) return !game_.ended();
    const std::string bought = last_action_;
    buy_upgrades_(view);
    if (last_action_ != bought && last_action_.rfind("buys a", 0) == 0) return wait(3);
    if (buy_power_up_(view)) return !game_.ended();
    plant_tries_ = 40;
  }
  if (buy_water_(shop)) return !game_.ended();
  last_action_ = "starts the day";
  ++deeds_.days_started;
  click(shop.start_day_button(), settle);
  return !game_.ended();
}

bool ScriptedPlayer::buy_water_(ShopScreenFarm& shop) {
  // Once a day, as the shop warns of it: a day begun with a dry barrel and
  // no well dries the plants out.
  if (!goals_.buys_water || water_day_ == deeds_.days_started || !shop.is_water_low()) return false;
  water_day_ = deeds_.days_started;
  ShopViewControl& view = shop.shop_view();
  Farm& farm = view.farm();
  WaterStorage& storage = farm.water_storage();
  if (storage.installed_count() <= 0) return false;
  const std::string& name = storage.level(storage.installed_count() - 1).object;
  if (!farm.has_dynamic_obstacle(name)) return false;
  const Obstacle& barrel = *farm.dynamic_obstacle(name);
  if (barrel.image() == nullptr) return false;
  // The middle of the barrel's picture opens its offer.
  const math::Point2<int> corner = barrel.position() + barrel.image_offset();
  last_action_ = "buys water";
  click_point(corner.x() + barrel.image()->GetWidth() / 2, corner.y() + barrel.image()->GetHeight() / 2, settle);
  if (view.popup() == nullptr) return true;
  if (auto* buy = find_control<BuyWaterControl>(*view.popup())) {
    if (can_press(buy->buy_all_button())) click(buy->buy_all_button(), settle);
    if (view.popup() != nullptr && can_press(buy->exit_button())) click(buy->exit_button(), settle);
  }
  if (view.popup() != nullptr) view.close_popup();
  return true;
}

// --- power-ups --------------------------------------------------------------------------

namespace {

// A point of the power-up's picture, from its middle outwards; false when
// nothing of it is drawn.
template <typename PowerUp>
bool point_on(const PowerUp& power_up, const tandel::AnimationSpot* spot, math::Point2<int>& point) {
  if (spot == nullptr) return false;
  const math::Point2<int> at = spot->position();
  const math::Dimensions2<int> size = spot->dimensions();
  for (int dy = 0; dy < size.height(); dy += 3)
    for (const int y : {at.y() + size.height() / 2 + dy / 2, at.y() + size.height() / 2 - dy / 2 - 1})
      for (int x = at.x() + size.width() / 4; x < at.x() + size.width() * 3 / 4; x += 3)
        if (power_up.hit_test({x, y})) {
          point = {x, y};
          return true;
        }
  return false;
}

int living_bugs(Farm& farm) {
  int count = 0;
  for (const std::shared_ptr<Bug>& bug : farm.bugs())
    if (bug != nullptr && !bug->is_dead() && !bug->is_gone() && !bug->is_leaving()) ++count;
  return count;
}

}  // namespace

bool ScriptedPlayer::buy_power_up_(ShopViewControl& view) {
  std::shared_ptr<Game> game = current_game();
  if (!game || view.is_popup_open()) return false;
  // The seeds' money and, near it, the road's are kept back, as for the storages.
  int reserve = 120;
  const int road = wanted_("money");
  if (road > 0 && game->money() * 5 >= road * 3) reserve += road;
  // A kind bought on no farm yet is what a person tries first: it is saved
  // for, at the seeds' reserve; a kind known already, or its next level,
  // waits for twice that to spare.
  const auto novel = [&](const std::string& kind) { return deeds_.power_ups_bought.count(kind) == 0; };
  bool saving = false;
  for (const std::shared_ptr<ShopItem>& item : view.items())
    if (auto* offer = dynamic_cast<PowerUpShopItem*>(item.get()); offer != nullptr && !offer->is_disabled())
      saving = saving || novel(offer->kind());
  for (const std::shared_ptr<ShopItem>& item : view.items()) {
    auto* offer = dynamic_cast<PowerUpShopItem*>(item.get());
    if (offer == nullptr || offer->is_disabled() || (saving && !novel(offer->kind())) ||
        game->money() < offer->price() + (novel(offer->kind()) ? reserve : 2 * reserve))
      continue;
    const std::shared_ptr<ShopPanel>& panel = offer->panel();
    if (panel == nullptr || !panel->is_visible()) continue;
    // The panel's own button, then the buy popup's.
    const math::Point2<int> origin = view.absolute_position();
    const math::Point2<int> at(origin.x() + panel->position().x(), origin.y() + panel->position().y());
    auto* button = dynamic_cast<tandel::StringButton*>(find_control(view, [&](tandel::Control& c) {
      const math::Point2<int> p = c.absolute_position();
      return dynamic_cast<tandel::StringButton*>(&c) != nullptr && p.x() >= at.x() && p.y() >= at.y() &&
             p.x() < at.x() + panel->width() && p.y() < at.y() + panel->height();
    }));
    if (button == nullptr || !can_press(*button)) continue;
    const std::string kind = offer->kind();
    const int level = offer->shown_level();
    const int money = game->money();
    last_action_ = "opens the " + kind + " of level " + std::to_string(level);
    click(*button, settle);
    auto* popup = view.is_popup_open() && view.popup() != nullptr
                      ? dynamic_cast<BuyShopItemControl*>(view.popup()->content().get())
                      : nullptr;
    if (popup == nullptr || !can_press(popup->buy_button())) {
      view.close_popup();
      return false;
    }
    last_action_ = "buys the " + kind + " of level " + std::to_string(level);
    click(popup->buy_button(), settle);
    if (game->money() < money) ++deeds_.power_ups_bought[kind];
    return true;
  }
  return false;
}

bool ScriptedPlayer::use_power_up_(Farm& farm) {
  // The owl and the altar give at every glow; the trident and the clock
  // are for pests on the field; the horn calls pests while the field is
  // calm and the day has long to run.
  const int bugs = living_bugs(farm);
  math::Point2<int> point;
  std::string kind;
  if (farm.owl().level() > 0 && farm.owl().state() == "active" &&
      point_on(farm.owl(), farm.owl().animation().get(), point)) {
    kind = "owl";
  }
  const auto glowing = [&](PowerUpObject& power_up, bool wanted) {
    if (!kind.empty() || !wanted || power_up.level() <= 0 || power_up.state() != "active") return;
    if (!point_on(power_up, power_up.main_animation().get(), point)) return;
    kind = power_up.name();
  };
  glowing(farm.altar(), true);
  glowing(farm.neptun(), bugs > 0);
  glowing(farm.clock(), bugs > 0);
  glowing(farm.horn(), bugs == 0 && farm.time_left() > 30.0f);
  if (kind.empty()) return false;
  last_action_ = "clicks the glowing " + kind;
  click_point(point.x(), point.y(), 3);
  ++deeds_.power_up_clicks[kind];
  return true;
}

}  // namespace orvan::velmora::testing
