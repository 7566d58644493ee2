/*
 * Runs the campaign map from which the player reaches towns and, through them, farm days. The
 * constructor builds a button for each location, and their clicks set the game's location and push
 * other screens over the map. on_enter_top decides, from the game's marks and visit flags, what
 * opens next and releases screens held from before. update then shows at most one announcement at
 * a time while the map is on top with nothing queued. Pushed screens are passed by reference, so
 * the map's members own them, and a held pointer also tells later calls what was shown last.
 */
#include "game/screens/global_map_screen.h"


#include "framework/graphics/memory_image.h"
#include "game/app/app.h"
#include "game/app/farm_screen_system.h"
#include "game/app/resource_manager.h"
#include "game/controls/place_balloon.h"
#include "game/economy/medal.h"
#include "game/economy/town.h"
#include "game/screens/comics_screen.h"
#include "game/screens/fader_push_screen_effect.h"
#include "game/screens/game_menu_screen.h"
#include "game/screens/high_scores_screen.h"
#include "game/screens/medal_gained_screen.h"
#include "game/screens/message_screen.h"
#include "game/screens/select_difficult_screen.h"
#include "game/screens/tutorial_screen.h"
#include "game/world/balance_tables.h"
#include "game/world/farm.h"
#include "game/world/game.h"
#include "game/world/game_session.h"
#include "game/world/high_scores.h"
#include "game/world/user.h"
#include "libs/properties/property_manager_registry.h"
#include "libs/properties/tandel_property_holder.h"
#include "tandel/controls/basic_static.h"
#include "tandel/controls/control_property_holder.h"
#include "tandel/controls/screen_control.h"
#include "tandel/controls/static_text.h"
#include "tandel/controls/tooltip.h"
#include "tandel/skin/skin.h"
#include "tandel/widgets/image_push_button.h"
#include "tandel/widgets/static_particles.h"

namespace orvan::velmora {
namespace {

// Locations are numbered 1 to 5, and the same number picks the location's name and its town and
// farm entries in the skin.
constexpr int location_count = 5;
constexpr const char* map_group = "global_map";
constexpr const char* map_images = "data/game/global_map/";
constexpr const char* hint_key = "global_map";
// The particles move on by this fixed amount each update, whatever step_ is.
constexpr float particle_step = 0.03f;

// The static inside the function is built on first use, so hooks can be installed at any point of
// start-up.
GlobalMapScreens& installed_screens() {
  static GlobalMapScreens screens;
  return screens;
}

// Absolute coordinates with integer halves: a control at x 100 that is 65 wide gives 132.
math::Point2<int> centre_of(const tandel::Control& control) {
  const math::Point2<int> at = control.absolute_position();
  return {at.x() + control.dimensions().width() / 2, at.y() + control.dimensions().height() / 2};
}

}  // namespace

// Replaces the whole set of hooks at once. They are looked up each time a screen is opened, so a
// change takes effect from the next opening.
void set_global_map_screens(GlobalMapScreens screens) { installed_screens() = std::move(screens); }
const GlobalMapScreens& global_map_screens() { return installed_screens(); }

void install_adventure_screens(SessionScreens& screens) {
  screens.select_difficulty = [](GameSession& session, std::function<void()> done) {
    auto screen = std::make_shared<SelectDifficultScreen>(session);
    screen->set_start_action(std::move(done));
    return std::shared_ptr<tandel::BasicScreen>(std::move(screen));
  };
  screens.global_map = [](GameSession& session) {
    return std::shared_ptr<tandel::BasicScreen>(std::make_shared<GlobalMapScreen>(session));
  };
  // A screen system already supplied by the caller is kept, while the two makers above are
  // overwritten.
  if (!screens.screen_system)
    screens.screen_system = [](GameSession& session) -> tandel::ScreenSystem* {
      // A session without an app yields null here, but the map's constructor dereferences the app
      // and so needs one.
      return session.app() != nullptr ? &session.app()->farm_screen_system() : nullptr;
    };
}

// Counts from 1: 3 gives "location_3".
std::string make_location_name(int n) { return "location_" + std::to_string(n); }

GlobalMapScreen::LocData::LocData() = default;
GlobalMapScreen::LocData::~LocData() = default;

// The session must have its app by now, because the base class is built from it. The game is taken
// once, here, and may be null, which the other methods check. step_ is in seconds: an update step
// of 20 ms gives 0.02.
GlobalMapScreen::GlobalMapScreen(GameSession& session)
    : tandel::BasicScreen(session.app()->farm_screen_system(), ""),
      session_(&session),
      game_(session.game()),
      step_(static_cast<float>(session.app()->update_step_ms()) / 1000.0f) {
  fade_ = std::make_unique<FaderPushScreenEffect>(*this, *session.app(), 0.25f);
  particles_ = std::make_unique<tandel::StaticParticles>();
  // The order matters: element i of towns_ stands for location i + 1, which refresh_locations
  // counts on.
  for (int n = 1; n <= location_count; ++n) towns_.push_back(make_button_(n, true));
  for (int n = 1; n <= location_count; ++n) farms_.push_back(make_button_(n, false));
  // Needs both the buttons and particles_, since it places emitters at the buttons' centres.
  refresh_locations();

  if (Quib::MemoryImage* back = ResourceManager::instance().get_image(
          map_group, std::string(map_images) + "global_map_back")) {
    if (auto* root = dynamic_cast<tandel::ScreenControl*>(&control())) root->set_background_image(back);
    control().set_dimensions({back->GetWidth(), back->GetHeight()});
  }
  // Comes after the background has set the map's size, so that the particles cover the same area.
  particles_->set_dimensions(control().dimensions());
  control().add_child(*particles_);
}

GlobalMapScreen::~GlobalMapScreen() {
  // The order the held screens and balloons go in.
  fade_.reset();
  first_town_balloon_.reset();
  medal_screen_.reset();
  final_message_.reset();
  high_scores_.reset();
  particles_.reset();
  town_balloon_.reset();
  game_menu_.reset();
  // The fade was built on the last comics screen, so it goes before the screens in comics_.
  comics_fade_.reset();
  comics_.clear();
  town_screen_.reset();
  game_screen_.reset();
  farms_.clear();
  towns_.clear();
}

// Builds one location's button and the property holder that reads its skin entry. Towns read the
// common properties and get a tooltip; farms read the language's properties and get none.
std::shared_ptr<GlobalMapScreen::LocData> GlobalMapScreen::make_button_(int n, bool town) {
  auto data = std::make_shared<LocData>();
  data->button = std::make_shared<tandel::ImagePushButton>(control(), "");
  const std::string location = make_location_name(n);
  if (town) {
    data->button->set_action([this, location] { on_town_clicked(location); });
    data->button->set_tooltip(tandel::make_text_tooltip(
        "root/tooltip", tandel::Skin::instance()->text("root/global_map/@town_" + std::to_string(n))));
    data->holder = std::make_shared<tandel::PropertyControlHolder>(
        *data->button, "root/global_map/town_" + std::to_string(n),
        properties::common_property_manager_id);
  } else {
    data->button->set_action([this, location] { on_farm_clicked(location); });
    data->holder = std::make_shared<tandel::PropertyControlHolder>(
        *data->button, "root/global_map/farm_" + std::to_string(n),
        properties::lang_property_manager_id);
  }
  using Setter = void (tandel::ImagePushButton::*)(Quib::MemoryImage*);
  const std::pair<const char*, Setter> states[] = {
      {"normal_image", &tandel::ImagePushButton::set_normal_image},
      {"active_image", &tandel::ImagePushButton::set_active_image},
      {"selected_image", &tandel::ImagePushButton::set_selected_image},
      {"disabled_image", &tandel::ImagePushButton::set_disabled_image}};
  // The callback below takes plain pointers: LocData owns both objects, and an owning pointer to
  // the holder inside its own callback could keep it alive for good.
  tandel::ImagePushButton* button = data->button.get();
  tandel::PropertyControlHolder* holder = data->holder.get();
  for (const auto& state : states) {
    const Setter setter = state.second;
    const auto apply = [button, holder, setter](const std::string& file) {
      Quib::MemoryImage* image =
          ResourceManager::instance().get_image(map_group, std::string(map_images) + file);
      (button->*setter)(image);
      // The last state whose image loads decides the button's size: a 60x40 normal image followed
      // by a 64x44 active one leaves 64x44. A missing image leaves the size alone.
      if (image != nullptr) holder->set_dimensions({image->GetWidth(), image->GetHeight()});
    };
    // The same function serves twice: it applies the present value at once and is handed to the
    // holder as the updater for the property.
    apply(holder->value(state.first, "", properties::make_property_value_updater<std::string>(apply)));
  }
  return data;
}

bool GlobalMapScreen::is_top_() const { return screen_system().top_screen() == this; }

// Brings buttons and particles in line with the game. Without a game every town is disabled.
void GlobalMapScreen::refresh_locations() {
  // The emitters are added anew below, so without this each refresh would stack another set on the
  // enabled towns.
  particles_->kill_all();
  for (std::size_t i = 0; i < towns_.size(); ++i) {
    const std::string location = make_location_name(static_cast<int>(i) + 1);
    tandel::ImagePushButton& button = *towns_[i]->button;
    if (!game_ || !game_->is_town_enabled(location)) {
      button.set_enabled(false);
      continue;
    }
    button.set_enabled(true);
    bool quests_waiting = false;
    if (const std::shared_ptr<SimpleTown> town = game_->town(location)) {
      // Must run before the active holders are read, as they decide which emitter the town gets.
      town->quest_manager().check_quests();
      quests_waiting = !town->quest_manager().active_holders().empty();
    }
    (void)particles_->add_emitter(quests_waiting ? "root/particles/level-available-quests"
                                                 : "root/particles/level-available",
                                  centre_of(button));
  }
  // A farm is reached only through its town and its farm shop, where the
  // day's seeds are bought: the map's farm buttons show and take no click.
  for (const auto& farm : farms_) farm->button->set_enabled(false);
}

// Works as a chain of steps, with early returns so that an ending, a waiting load or a leave
// request is not covered by a town or farm. Releasing the held screens comes before opening new
// ones, since the same members are used again.
void GlobalMapScreen::on_enter_top() {
  tandel::BasicScreen::on_enter_top();
  // Drops a leave requested on an earlier entry; it is asked for again below if the session still
  // wants it.
  end_game_leave_.cancel();
  // -1 means no load is waiting. Otherwise nothing is opened or released for a game about to be
  // replaced.
  if (session_->pending_load() != -1) return;
  if (!game_) return;
  if (is_top_()) {
    // A won game passes here over several entries. The first sets "highscored" and shows the
    // table; the next finds high_scores_ still held and shows the final message; the one after
    // finds neither and goes on normally.
    if (game_->has_mark("win") && !game_->has_mark("highscored")) return enter_high_score_();
    if (high_scores_) {
      // The high-score table has just closed: the final word.
      high_scores_.reset();
      final_message_ = std::make_unique<MessageScreen>(*session_->app(), MessageScreen::ok_button,
                                                       "root/tutorial/@game_fin");
      screen_system().push_modal_screen(*final_message_);
      return;
    }
    if (game_->intro_shown()) show_first_town_balloon_();
  }
  final_message_.reset();
  high_scores_.reset();
  medal_screen_.reset();
  if (game_->intro_shown()) {
    comics_fade_.reset();
    comics_.clear();
  } else {
    // Marked before the push, so the next entry takes the other branch and releases the comics.
    game_->set_intro_shown();
    // This is the mark on_town_clicked looks for, so the first click on town 1 brings no comics of
    // its own.
    game_->set_mark("location_1_comix");
    push_comics_("first_comics");
  }
  town_screen_.reset();
  game_screen_.reset();
  game_menu_.reset();
  // Only requests the leave; update carries it out.
  if (session_->end_game_requested()) {
    end_game_leave_.request();
    return;
  }
  if (game_->has_new_location()) game_->clear_new_location();
  // The town goes up before the farm, so the game screen lies over it and the farm shop has a town
  // screen to open on.
  if (game_->is_town_visit()) open_town_();
  if (game_->is_farm_visit()) {
    const GlobalMapScreens& hooks = global_map_screens();
    if (town_screen_ && hooks.open_farm_shop) hooks.open_farm_shop(*town_screen_);
    // A visit already under way is shown as it stands: unlike enter_farm_from_town, this neither
    // starts a new day nor finishes one.
    if (hooks.game) game_screen_ = hooks.game(*session_);
    if (game_screen_) screen_system().push_screen(*game_screen_);
  }
  refresh_locations();
}

// Enters the won game in the score table, shows the table, and then settles the two medals for
// finishing. Without a user the score still goes in, with no name set, and the medals are skipped.
void GlobalMapScreen::enter_high_score_() {
  game_->set_mark("highscored");
  // The game is saved with its mark before the score goes into the shared
  // table: a run cut short in between never enters the same score twice.
  session_->autosave();
  ScoreEntry record;
  const std::shared_ptr<User>& user = session_->user();
  if (user) record.name = user->name();
  record.days = game_->day();
  record.money = game_->total_earned();
  const int place = score_table(score_key(*game_)).add(record);
  // Holding this screen is also what makes the next on_enter_top show the final message.
  high_scores_ = std::make_unique<HighScoresScreen>(*session_->app(), game_->name(), place, record);
  screen_system().push_modal_screen(*high_scores_);
  if (!user) return;
  if (const MedalPtr complete = find_medal(user->medals(), "game_complete")) {
    bool rose = false;
    const auto rise_if = [&](bool condition) {
      if (condition && complete->can_level_up()) {
        complete->level_up();
        rose = true;
      }
    };
    // The checks run in order, so one win can climb several levels. From level 0, place 1 passes
    // the first two and stops at 2, while place 0 passes all three. A negative place earns only
    // the first.
    rise_if(complete->level() == 0);
    rise_if(complete->level() == 1 && place >= 0 && place <= 2);
    rise_if(complete->level() == 2 && place == 0);
    // Queued once however many levels it rose.
    if (rose) game_->queue_medal("game_complete");
  }
  // Only queued here: its level rises in announce_medal_, unlike "game_complete", which has risen
  // already.
  if (const MedalPtr win = find_medal(user->medals(), "game_win"))
    if (win->level() == 0) game_->queue_medal("game_win");
}

// The town screen gets two callbacks into the map, one to start the farm day and one to release
// the game screen. Without a town hook nothing opens.
void GlobalMapScreen::open_town_() {
  const GlobalMapScreens& hooks = global_map_screens();
  if (!hooks.town) return;
  town_screen_ = hooks.town(*session_, [this] { enter_farm_from_town(); },
                            [this] { release_game_screen(); });
  if (town_screen_) screen_system().push_screen(*town_screen_);
}

// A list, because another comics can be pushed while an earlier one is still held. All are
// released together in on_enter_top.
void GlobalMapScreen::push_comics_(const std::string& name) {
  comics_.push_back(std::make_unique<ComicsScreen>(*session_, name));
  comics_fade_ = std::make_unique<FaderPushScreenEffect>(*comics_.back(), *session_->app(), 0.25f);
  screen_system().push_screen(*comics_.back());
}

// The location is set first, since entering the town works on the current one. The town is pushed
// before the comics, so the story plays over it.
void GlobalMapScreen::on_town_clicked(const std::string& location) {
  if (!game_) return;
  game_->set_location(location);
  (void)game_->enter_current_town();
  open_town_();
  // One string is both the mark and the comics' name: "location_2" gives "location_2_comix".
  // Setting the mark before the push keeps it to one showing per game.
  const std::string mark = location + "_comix";
  if (!game_->has_mark(mark)) {
    game_->set_mark(mark);
    push_comics_(mark);
  }
}

void GlobalMapScreen::on_farm_clicked(const std::string& location) {
  if (!game_) return;
  game_->set_location(location);
  enter_farm_from_town();
}

// The farm is entered and its day started before the game screen is made, so the screen finds the
// new day in place; finish_day follows the push.
void GlobalMapScreen::enter_farm_from_town() {
  if (!game_) return;
  if (const std::shared_ptr<Farm> farm = game_->enter_current_farm()) farm->start_new_day();
  // Destroys the previous day's screen before the new one is built, so the two never exist side by
  // side.
  game_screen_.reset();
  const GlobalMapScreens& hooks = global_map_screens();
  if (hooks.game) game_screen_ = hooks.game(*session_);
  if (game_screen_) screen_system().push_screen(*game_screen_);
  game_->finish_day();
}

void GlobalMapScreen::release_game_screen() { game_screen_.reset(); }

// Returns true when a medal was taken up, which ends the map's update for this tick. Names the
// user has no medal for are used up and dropped: with two of these queued before a real one, the
// real one waits for the next update.
bool GlobalMapScreen::announce_medal_() {
  const std::shared_ptr<User>& user = session_->user();
  // One update looks at two queued names at most.
  for (int tries = 0; tries < 2 && game_->has_queued_medal(); ++tries) {
    const std::string name = game_->pop_queued_medal();
    const MedalPtr medal = user ? find_medal(user->medals(), name) : nullptr;
    if (!medal) continue;
    // "game_complete" rose when it was queued.
    if (name != "game_complete" && medal->can_level_up()) medal->level_up();
    const GlobalMapScreens& hooks = global_map_screens();
    medal_screen_ = hooks.gain_medal ? hooks.gain_medal(*session_, medal)
                                     : std::make_shared<GainMedalScreen>(*session_, medal);
    if (medal_screen_) medal_screen_->push_modal_by_itself();
    return true;
  }
  return false;
}

void GlobalMapScreen::update() {
  tandel::BasicScreen::update();
  // Once the leave is under way, the rest of the update is skipped.
  if (end_game_leave_.update(*this)) return;
  if (!game_) return;
  // A push queued this tick makes the map leave the top before anything shows.
  if (is_top_() && screen_system().no_queued_commands() && comics_.empty() && !medal_screen_) {
    // Medals come before hints, and each returns, so two announcements never open in the same
    // tick.
    if (game_->has_queued_medal() && announce_medal_()) return;
    if (show_pending_hints(*session_, *this, hint_key)) return;
    if (!first_town_balloon_ && !town_balloon_) {
      balloon_countdown_ -= step_;
      if (balloon_countdown_ <= 0.0f) {
        // Reset before the balloon is tried, so when none can be shown the next try comes a full
        // period later, not on the next tick.
        balloon_countdown_ = balloon_period;
        show_town_balloon_();
      }
    }
  }
  // Each ending needs its own mark and "win". The "_comics" mark, set before the push, stops it
  // from being pushed again on the next update.
  for (const char* ending : {"win_var_1", "win_var_2"}) {
    const std::string comics = std::string(ending) + "_comics";
    if (game_->has_mark(ending) && game_->has_mark("win") && !game_->has_mark(comics)) {
      game_->set_mark(comics);
      push_comics_(comics);
    }
  }
  if (const std::shared_ptr<SimpleTown> town = game_->current_town())
    game_->quest_log().remove_done_quest(town->quests(), game_->current_location());
  particles_->update(particle_step);
}

void GlobalMapScreen::show_first_town_balloon_() {
  const std::shared_ptr<User>& user = session_->user();
  if (!user || user->has_shown_hint("first_town") || towns_.empty()) return;
  // Counted as shown even when hints are switched off, so turning them on later does not bring it
  // up.
  user->add_shown_hint("first_town");
  if (!game_->hint_queue().enabled()) return;
  tandel::Skin& skin = *tandel::Skin::instance();
  tandel::TandelPropertyHolder style("root/tutorial", properties::lang_property_manager_id);
  auto text = std::make_shared<tandel::StaticText>();
  text->set_position({0, 0});
  text->set_dimensions(style.value_dimensions("text_dim", {300, 200}));
  text->set_font(skin.find_font(style.value("text_font", "")));
  text->set_color(style.value_color("text_color", {255, 255, 255, 255}));
  text->set_text(skin.text("root/tutorial/@first_town"));
  // Comes last, as the fit depends on the font, the text and the dimensions set above.
  text->fit_to_text();
  first_town_balloon_ = std::make_unique<tandel::Tooltip>("root/tutorial/baloon", text);
  control().add_child(*first_town_balloon_);
  const tandel::Control& first = *towns_.front()->button;
  // The balloon points at the middle of the button's top edge: a button at (100, 50) that is 40
  // wide gives (120, 50).
  const math::Point2<int> at = first.absolute_position();
  place_balloon(*first_town_balloon_, at.x() + first.dimensions().width() / 2, at.y(), 20);
}

void GlobalMapScreen::show_town_balloon_() {
  // A lesson for beginners: after the campaign's end the player knows the way.
  if (game_->has_mark("win")) return;
  // Searches from the back, so the enabled town with the highest number is chosen: with 1, 2 and 3
  // open it is 3.
  const tandel::ImagePushButton* chosen = nullptr;
  for (auto it = towns_.rbegin(); it != towns_.rend() && chosen == nullptr; ++it)
    if ((*it)->button->is_enabled()) chosen = (*it)->button.get();
  if (chosen == nullptr) return;
  tandel::Skin& skin = *tandel::Skin::instance();
  tandel::TandelPropertyHolder style("root/global_map/show_town_tt",
                                     properties::lang_property_manager_id);
  auto text = std::make_shared<tandel::StaticText>();
  text->set_text(skin.text("root/tutorial/@global_map_show_town_baloon"));
  text->set_font(skin.find_font(style.value("font", "")));
  text->set_color(style.value_color("color", {0, 0, 0, 255}));
  // Gives the text a width of 800 to lay itself out in before it is fitted.
  text->set_dimensions({800, text->dimensions().height()});
  text->fit_to_text();
  // The balloon points at the button's centre and may lie over it, so text and frame both let the
  // mouse through to the town.
  tandel::set_mouse_transparent(*text, true);
  town_balloon_ = std::make_unique<tandel::Tooltip>("root/tutorial/baloon", text);
  tandel::set_mouse_transparent(*town_balloon_, true);
  control().add_child(*town_balloon_);
  const math::Point2<int> point = centre_of(*chosen);
  place_balloon(*town_balloon_, point.x(), point.y(), 20);
}

void GlobalMapScreen::remove_balloons_() {
  first_town_balloon_.reset();
  town_balloon_.reset();
}

// The balloons belong to the map on top only. The countdown is not reset, so it goes on from where
// it stood.
void GlobalMapScreen::on_leave_top() {
  tandel::BasicScreen::on_leave_top();
  remove_balloons_();
}

// The menu stays held until the map is entered on top again.
void GlobalMapScreen::on_escape() {
  const GlobalMapScreens& hooks = global_map_screens();
  game_menu_ = hooks.game_menu ? hooks.game_menu(*session_) : std::make_shared<GameMenuScreen>(*session_);
  if (game_menu_) screen_system().push_modal_screen(*game_menu_);
}

// While comics are held the map uses their fade; after on_enter_top releases it, its own is used
// again.
tandel::PushScreenEffect* GlobalMapScreen::create_push_effect() {
  if (comics_fade_) return comics_fade_.get();
  return fade_.get();
}

}  // namespace orvan::velmora
