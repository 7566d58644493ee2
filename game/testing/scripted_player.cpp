#include "game/testing/scripted_player.h"

#include <cmath>
#include <memory>
#include <typeinfo>

#include "game/app/app.h"
#include "game/app/farm_screen_system.h"
#include "game/controls/level_up_control.h"
#include "game/economy/ridges_shop_item.h"
#include "game/objects/bug.h"
#include "game/objects/vegetation.h"
#include "game/objects/vegetation_products.h"
#include "game/screens/buy_vegetation_control.h"
#include "game/screens/comics_screen.h"
#include "game/screens/continue_day_screen.h"
#include "game/screens/farm_shop_screen.h"
#include "game/screens/game_screen.h"
#include "game/screens/global_map_screen.h"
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
#include "game/world/game_session.h"
#include "game/world/ridge.h"
#include "platform/headless/headless_window_backend.h"
#include "platform/virtual_keys.h"
#include "tandel/controls/control.h"
#include "tandel/controls/tooltip.h"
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

}  // namespace

ScriptedPlayer::ScriptedPlayer(GameDriver& game, PlayerGoals goals)
    : game_(game), goals_(std::move(goals)) {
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
  const std::string type = top_type();
  if (!type.empty() && (visited_.empty() || visited_.back() != type)) visited_.push_back(type);
}

bool ScriptedPlayer::wait(uint64_t ticks) {
  for (uint64_t i = 0; i < ticks; ++i) {
    if (!game_.run_ticks(1)) return false;
    note_top_();
  }
  return true;
}

void ScriptedPlayer::click_point(int x, int y, uint64_t ticks) {
  const uint64_t at = game_.tick() + 1;
  game_.move_at(at, x, y);
  game_.click_at(at + 1, x, y);
  (void)wait(ticks + 1);
}

void ScriptedPlayer::click(const tandel::Control& control, uint64_t ticks) {
  const math::Point2<int> at = control.absolute_position();
  click_point(at.x() + control.dimensions().width() / 2, at.y() + control.dimensions().height() / 2,
              ticks);
}

void ScriptedPlayer::key(int virtual_key, uint64_t ticks) {
  game_.key_at(game_.tick() + 1, virtual_key);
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

bool ScriptedPlayer::act() {
  if (game_.ended()) return false;
  tandel::BasicScreen* screen = top();
  if (screen == nullptr) return wait(1);
  if (top_type() != "GameScreen") day_screen_ = nullptr;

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
    if (goals_.continue_game && can_press(ask->continue_button())) {
      last_action_ = "continues the saved game";
      click(ask->continue_button(), settle);
    } else {
      last_action_ = "starts a new game";
      click(ask->new_game_button(), settle);
    }
    return !game_.ended();
  }
  if (auto* difficulty = dynamic_cast<SelectDifficultScreen*>(screen)) {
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
      click(*hint->content().close_button(), settle);
      return !game_.ended();
    }
    // A hint done by doing it: pick or water its plant.
    GameSession* session = GameSession::instance();
    std::shared_ptr<Game> game = session ? session->game() : nullptr;
    Farm* farm = game ? game->current_farm().get() : nullptr;
    if (farm != nullptr && (gather_(*farm) || water_(*farm))) return !game_.ended();
    key(platform::vk::Escape, settle);
    return !game_.ended();
  }
  if (auto* dialog = dynamic_cast<QuestDialogScreen*>(screen)) {
    QuestDialogScreen::DialogPage& page = dialog->page().shown_page();
    last_action_ = "talks: " + dialog->text_path();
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
    if (summary_ != over) ++deeds_.days_ended;
    summary_ = over;
    if (can_press(over->close_button())) click(over->close_button(), settle);
    else key(platform::vk::Return, settle);
    return !game_.ended();
  }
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
    } else if (can_press(choice.level_up_button())) {
      last_action_ = "raises " + choice.selected()->name();
      click(choice.level_up_button(), settle);
      return !game_.ended();
    }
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
    if (pick != nullptr)
      for (const auto& entry : choice->entries())
        if (&entry == pick) {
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
  for (const auto& ridge : farm.ridges()) {
    auto* plant = dynamic_cast<Vegetation*>(ridge->vegetation().get());
    if (plant == nullptr || !plant->has_products() || plant->products() == nullptr) continue;
    for (int y = 0; y < 600; y += 3)
      for (int x = 0; x < 800; x += 3)
        if (plant->products()->hit_test({x, y}, plant->position()) != 0) {
          last_action_ = "gathers from " + plant->name();
          click_point(x, y, 3);
          if (!plant->has_products() || plant->products()->hit_test({x, y}, plant->position()) == 0)
            ++deeds_.gathered;
          return true;
        }
  }
  return false;
}

bool ScriptedPlayer::water_(Farm& farm) {
  for (const auto& ridge : farm.ridges()) {
    auto* plant = dynamic_cast<Vegetation*>(ridge->vegetation().get());
    if (plant == nullptr || !plant->is_thirsty()) continue;
    last_action_ = "waters " + plant->name();
    const math::Point2<int> bed = ridge->position();
    click_point(bed.x(), bed.y(), 3);
    if (!plant->is_thirsty()) ++deeds_.watered;
    return true;
  }
  return false;
}

bool ScriptedPlayer::hit_bug_(Farm& farm) {
  for (const auto& bug : farm.bugs()) {
    if (bug == nullptr || bug->is_dead() || bug->is_gone() || bug->is_leaving()) continue;
    const math::Vector2<float>& at = bug->position();
    const int x = static_cast<int>(std::lround(at.x()));
    const int y = static_cast<int>(std::lround(at.y()));
    if (x < 0 || y < 0 || x >= 800 || y >= 600) continue;
    last_action_ = "hits a bug";
    ++deeds_.bug_hits;
    click_point(x, y, 2);
    return true;
  }
  return false;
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
  if (hit_bug_(farm) || water_(farm) || gather_(farm)) return !game_.ended();
  if (goals_.farm_ticks != 0 && game_.tick() - day_began_ >= goals_.farm_ticks) {
    // The rest of the day runs out at once.
    last_action_ = "lets the day run out";
    if (farm.time_left() > 1.0f) farm.update_field(farm.time_left() - 1.0f);
    return wait(3);
  }
  last_action_ = "watches the farm";
  return wait(5);
}

}  // namespace orvan::velmora::testing
