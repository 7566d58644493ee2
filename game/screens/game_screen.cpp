/*
 * Runs a farm day on screen. Each tick update() passes through a row of early returns, from
 * leaving the game through open modal screens, pause, hints, medals and level-ups, and the farm is
 * stepped if none of them applies. The pointers to the pushed screens serve as gates for this:
 * while one is held the farm stands still, and on_enter_top() lets them go when the screen is
 * uncovered. Signs, notices and balloons are made when their condition arises and dropped when it
 * passes. Once the farm reports the day over, end_day_() moves the game to the next day, saves,
 * and shows the continuation screen.
 */
#include "game/screens/game_screen.h"

#include <map>

#include "game/app/app.h"
#include "game/app/farm_screen_system.h"
#include "game/controls/farm_screen_controls.h"
#include "game/controls/field_control.h"
#include "game/controls/hint_layer.h"
#include "game/controls/kept_in_view.h"
#include "game/controls/place_balloon.h"
#include "game/controls/skill_up_control.h"
#include "game/controls/storage_full_sign_control.h"
#include "game/controls/well_control.h"
#include "game/objects/altar.h"
#include "game/objects/bug_arriver.h"
#include "game/objects/clock.h"
#include "game/objects/horn.h"
#include "game/objects/neptun.h"
#include "game/objects/owl.h"
#include "game/objects/product.h"
#include "game/objects/vegetation.h"
#include "game/objects/water.h"
#include "game/screens/continue_day_screen.h"
#include "game/screens/deferred_release.h"
#include "game/screens/game_menu_screen.h"
#include "game/screens/global_map_screen.h"
#include "game/screens/level_loading_screen.h"
#include "game/screens/level_up_screen.h"
#include "game/screens/medal_gained_screen.h"
#include "game/screens/pause_screen.h"
#include "game/screens/tutorial_screen.h"
#include "game/world/farm.h"
#include "game/world/game.h"
#include "game/world/game_session.h"
#include "game/world/ridge.h"
#include "game/world/user.h"
#include "libs/properties/property_manager_registry.h"
#include "libs/properties/tandel_property_holder.h"
#include "platform/virtual_keys.h"
#include "tandel/controls/basic_static.h"
#include "tandel/controls/static_text.h"
#include "tandel/controls/tooltip.h"
#include "tandel/editor/visual_holders_manager.h"
#include "tandel/skin/music_playlist.h"
#include "tandel/skin/skin.h"
#include "tandel/spots/animation_spot.h"

namespace orvan::velmora {
namespace {

constexpr const char* game_root_path = "root/game_screen";

// One flag for the whole process, not one for each screen, so that code without a GameScreen at
// hand can ask.
bool& game_screen_on_top() {
  static bool on_top = false;
  return on_top;
}

// Changes both records of the state together; writing the flag directly would leave
// set_game_screen_active() out of step.
void set_on_top(bool on_top) {
  game_screen_on_top() = on_top;
  set_game_screen_active(on_top);
}

}  // namespace

bool is_game_screen_on_top() { return game_screen_on_top(); }

void install_game_screen() {
  install_farm_screen_controls();
  // The present hooks are read, one is replaced and the set is written back, so hooks installed by
  // others survive.
  GlobalMapScreens hooks = global_map_screens();
  hooks.game = [](GameSession& session) {
    return std::shared_ptr<tandel::BasicScreen>(std::make_shared<GameScreen>(session));
  };
  set_global_map_screens(std::move(hooks));
}

// --- the key handler, the sign listeners ------------------------------------------

GameScreen::InputHandler::InputHandler(tandel::Control& parent, App& app)
    : tandel::Control(parent, ""), app_(&app) {}

tandel::EventInterest GameScreen::InputHandler::accepts_event(const tandel::events::Event& event) {
  return dynamic_cast<const tandel::KeyPressEvent*>(&event) != nullptr;
}

tandel::EventTaken GameScreen::InputHandler::on_event(const tandel::events::Event& event) {
  // A key that another control has already taken must not pause the game too.
  if (event.taken_by() != nullptr) return false;
  const auto* key = dynamic_cast<const tandel::KeyPressEvent*>(&event);
  // This just raises the flag; update() pushes the pause screen when it sees it. The key is left
  // untaken, so others may still get it.
  if (key != nullptr && key->key() == platform::vk::Space) app_->set_paused(true);
  return false;
}

// The sign is a plain pointer, so the listener has to leave the event hub before its sign is
// destroyed. The update methods and the destructor keep that order.
void GameScreen::NoWaterListener::on_no_water(Vegetation*) { sign_->blink(); }

void GameScreen::NoRoomListener::on_no_room(Vegetation*, Product*) { sign_->blink(); }

// --- life -------------------------------------------------------------------------------

GameScreen::GameScreen(GameSession& session)
    : tandel::BasicScreen(session.app()->farm_screen_system(), game_root_path),
      session_(&session),
      game_holder_(session.game()),
      farm_holder_(game_holder_->current_farm()),
      game_(game_holder_.get()),
      farm_(farm_holder_.get()),
      step_(static_cast<float>(session.app()->update_step_ms()) / 1000.0f),
      fade_(*this, *session.app(), 0.25f) {
  // The field covers the whole window.
  control().set_dimensions({session.app()->width, session.app()->height});
  input_handler_ = std::make_shared<InputHandler>(control(), *session.app());
  // A pause flag left from before would make the first update() open the pause screen.
  session.app()->set_paused(false);
  // Comes after the root control got its size. The destructor undoes it with
  // destroy_screen_controls().
  farm_->create_screen_controls(control());
}

// The hub was given plain pointers, so the listeners are taken out before the members holding them
// go. The farm is still alive here through farm_holder_, which lets its controls be taken down.
// The flag is lowered in case the screen goes without on_leave_top() having run.
GameScreen::~GameScreen() {
  if (no_water_listener_) game_->events().remove_listener(no_water_listener_.get());
  if (no_room_listener_) game_->events().remove_listener(no_room_listener_.get());
  farm_->destroy_screen_controls();
  if (game_screen_on_top()) set_on_top(false);
}

bool GameScreen::is_top_() const { return screen_system().top_screen() == this; }

// The holder is filled before the push, because it both owns the screen and tells update() that
// one is open. A null screen leaves the holder and the stack as they were.
void GameScreen::push_modal_(std::shared_ptr<tandel::BasicScreen>& holder,
                             std::shared_ptr<tandel::BasicScreen> screen) {
  if (!screen) return;
  holder = std::move(screen);
  screen_system().push_modal_screen(*holder);
}

void GameScreen::open_game_menu() {
  // Escape and the farm's own menu request both lead here; a second call while a menu is held does
  // nothing.
  if (game_menu_screen_) return;
  push_modal_(game_menu_screen_, std::make_shared<GameMenuScreen>(*session_));
}

void GameScreen::on_activate() {
  tandel::BasicScreen::on_activate();
  if (BugArriver* arriver = farm_->bug_arriver()) {
    const std::set<std::string> kinds = arriver->bug_kinds();
    // One missing kind is enough to start loading, and the loading screen is given the whole set,
    // so the loop ends at the first one found.
    for (const std::string& kind : kinds) {
      if (is_bug_kind_loaded(*farm_, kind)) continue;
      show_bugs_loading_screen(*session_, kinds);
      // The farm is not drawn while the worker fills the caches it draws from.
      if (is_level_loading()) control().set_visible(false);
      break;
    }
  }
  tandel::MusicPlaylist& music = session_->app()->play_list();
  if (music.load("data/music/game_list.txt")) {
    music.set_mode(1);
    music.play();
  }
}

void GameScreen::on_deactivate() {
  tandel::BasicScreen::on_deactivate();
  tandel::MusicPlaylist& music = session_->app()->play_list();
  if (music.load("data/music/menu_list.txt")) music.play();
}

// Runs on the first showing and again whenever a screen above closes, so everything reset here
// starts afresh after a pause or a menu too.
void GameScreen::on_enter_top() {
  tandel::BasicScreen::on_enter_top();
  set_on_top(true);
  // A value other than -1 means that a load is waiting. Returning here keeps the closed menu in
  // its holder, and that holder keeps update() from stepping a farm about to be replaced.
  if (session_->pending_load() != -1) return;
  pause_screen_.reset();
  level_up_screen_.reset();
  medal_screen_.reset();
  continue_day_screen_.reset();
  game_menu_screen_.reset();
  day_over_ = false;
  // A leave asked for earlier is dropped first, then asked for again if the session still wants
  // the game ended.
  end_game_leave_.cancel();
  if (session_->end_game_requested()) {
    end_game_leave_.request();
    return;
  }
  well_balloon_.reset();
  // The wait starts over on each return: after a pause the well must again stay ready for the full
  // 5 seconds.
  well_balloon_delay_ = balloon_wait_seconds;
  first_flower_balloon_.reset();
  first_flower_wanted_ = false;
  well_hint_done_ = false;
  User* user = session_->user().get();
  // Without a user there is no record of shown hints, so the first flower stays unwanted for this
  // visit.
  if (user == nullptr) return;
  well_hint_done_ = user->has_shown_hint("well_tt");
  // Outside the first location these three hints count as already shown.
  if (game_->current_location() != "location_1") {
    for (const char* hint : {"first_no_water", "first_no_room", "first_vegetation_dead"})
      user->add_shown_hint(hint);
  }
  // From day 2 on, or with hints off, the hint is marked as shown, and the next line then finds it
  // no longer wanted. On day 1 with hints on it stays wanted unless the user has seen it.
  if (game_->day() > 1 || !game_->hint_queue().enabled()) user->add_shown_hint("first_flower");
  first_flower_wanted_ = !user->has_shown_hint("first_flower");
}

void GameScreen::on_leave_top() {
  tandel::BasicScreen::on_leave_top();
  // The balloons go, but the promised plant and its life are kept, so on return the same plant
  // gets its balloon back if it can still bloom.
  first_flower_balloon_.reset();
  well_balloon_.reset();
  well_balloon_delay_ = balloon_wait_seconds;
  set_on_top(false);
}

// --- the tick ------------------------------------------------------------------------------

void GameScreen::update() {
  // A level loading screen popped last tick is gone now, outside its pop.
  release_deferred_screens();
  tandel::BasicScreen::update();
  // While the game is being left, nothing below may open a screen or step the farm.
  if (end_game_leave_.update(*this)) return;
  if (pause_screen_ || continue_day_screen_ || game_menu_screen_) return;
  if (tandel::TandelVisualHoldersManager::is_editing() || is_level_loading()) return;
  // Undoes the hiding done in on_activate(), now that the loading check above has passed.
  if (!control().is_visible()) control().set_visible(true);
  App& app = *session_->app();
  if (app.is_paused()) {
    if (!pause_screen_ && is_top_()) push_modal_(pause_screen_, std::make_shared<PauseScreen>(app));
  } else {
    pause_screen_.reset();
  }
  if (level_up_screen_ || medal_screen_) return;
  // Also covers screens this class holds no pointer to, such as those opened by the hints below.
  if (!is_top_()) return;
  if (farm_->menu_requested()) {
    // Cleared before the menu opens; otherwise the request would open it again as soon as the
    // player came back.
    farm_->clear_menu_request();
    open_game_menu();
    return;
  }
  // Hints, medals and level-ups are tried in this order, and the first to open something ends the
  // tick. The key is built from the location: one named location_1 gives "farm_location_1".
  if (show_pending_hints(*session_, *this, "farm_" + farm_->location_name())) return;
  if (announce_queued_medal(*session_, *this, medal_screen_)) return;
  // Notices advance while there are no points. With points in hand the level-up screen is tried
  // instead, and the notices keep their remaining time.
  if (game_->points() <= 0) {
    update_skill_notices_();
  } else if (open_level_up_if_due(*session_, *this, level_up_screen_)) {
    return;
  }
  // Stops the day from ending twice; on_enter_top() clears the flag.
  if (day_over_) return;
  if (!farm_->is_day_over()) {
    // The signs come before the farm's step, so a sign due now is already listening when the step
    // raises its event. The balloons come after it, to be placed by the farm's new state.
    update_no_water_sign_();
    update_storage_full_sign_();
    farm_->update(step_);
    update_well_balloon_();
    update_first_flower_balloon_();
    tell_field_balloons_();
    return;
  }
  end_day_();
}

// The order matters: the day's end is announced while the old day still stands, then the new day
// starts, the visit is closed, and the save comes after all of these so that it holds the next
// day.
void GameScreen::end_day_() {
  skill_notices_.clear();
  game_->events().raise_day_end();
  game_->refresh_inventories();
  day_over_ = true;
  farm_->start_new_day();
  // The visit ends with the day: from here on the panel, the scroll and the
  // game saved now all tell the day the player goes on to.
  game_->leave_current_farm();
  // The day's closing bookkeeping runs when the next day starts; saving
  // here too keeps the day's gains should the program end before then.
  (void)session_->autosave();
  // Stored before it pushes itself, since update() stands still for as long as this pointer is
  // held.
  continue_day_screen_ = std::make_shared<ContinueDayScreen>(*session_);
  continue_day_screen_->push_modal_by_itself();
}

// Shows the notices one after another. Just the front one is a child of the root control and has
// its time run down. Three that arrive together on an empty queue show for about 0-10, 10-20 and
// 20-30 seconds.
void GameScreen::update_skill_notices_() {
  if (!skill_notices_.empty()) {
    SkillNotice& first = skill_notices_.front();
    first.control->update(step_);
    first.seconds_left -= step_;
    if (first.seconds_left <= 0.0f) {
      skill_notices_.pop_front();
      if (!skill_notices_.empty()) control().add_child(*skill_notices_.front().control);
    }
  }
  std::map<std::string, float> progress;
  if (!game_->skill_events().take_pending(progress)) return;
  // The map is sorted by skill name, so notices gathered in one tick queue up in that order.
  for (const auto& [name, amount] : progress) {
    auto notice = std::make_shared<SkillUpControl>(game_->skills(), name, amount);
    // Must be tested before the push below: a notice joining an empty queue is shown at once, the
    // others when the one ahead is popped.
    if (skill_notices_.empty()) control().add_child(*notice);
    skill_notices_.push_back({notice, skill_notice_seconds});
  }
}

// Keeps the sign in being exactly while there is no water: it is made on the first dry tick,
// updated on later ones and removed when water is back. The local Water object serves to find the
// right inventory and count.
void GameScreen::update_no_water_sign_() {
  const Water water;
  const bool has_water = game_->inventory_for(water).count_of(water) >= 1;
  if (no_water_sign_) {
    if (!has_water) return no_water_sign_->update(step_);
    // The listener leaves the hub and is freed before the sign it points to.
    game_->events().remove_listener(no_water_listener_.get());
    no_water_listener_.reset();
    no_water_sign_.reset();
    return;
  }
  if (has_water) return;
  no_water_sign_ = std::make_unique<StorageFullSignControl>(farm_->location_name(), "no_water_sign");
  control().add_child(*no_water_sign_);
  no_water_listener_ = std::make_shared<NoWaterListener>(no_water_sign_.get());
  game_->events().add_listener(no_water_listener_.get());
}

// Works like the no-water sign, with the storage count against the farm's capacity as its
// condition. Without a product group it leaves things as they are, a sign already shown included.
void GameScreen::update_storage_full_sign_() {
  const Product product;
  InventoryGroup* group = game_->inventory_for(product).find_group("product");
  if (group == nullptr) return;
  const bool full = game_->products_in_box() == farm_->product_capacity();
  if (storage_full_sign_) {
    if (full) return storage_full_sign_->update(step_);
    game_->events().remove_listener(no_room_listener_.get());
    no_room_listener_.reset();
    storage_full_sign_.reset();
    return;
  }
  if (!full) return;
  storage_full_sign_ =
      std::make_unique<StorageFullSignControl>(farm_->location_name(), "storage_full_sign");
  control().add_child(*storage_full_sign_);
  no_room_listener_ = std::make_shared<NoRoomListener>(storage_full_sign_.get());
  game_->events().add_listener(no_room_listener_.get());
}

// --- tutorial balloons ---------------------------------------------------------------

std::unique_ptr<tandel::Tooltip> GameScreen::make_balloon_(const std::string& text_key) {
  // The caller owns the balloon; the root control just gets it as a child. Missing style values
  // fall back to a 300 by 200 text area and white text.
  auto balloon = std::make_unique<tandel::Tooltip>("root/tutorial/baloon");
  tandel::TandelPropertyHolder style("root/tutorial", false);
  const math::Dimensions2<int> size = style.value_dimensions("text_dim", {300, 200});
  const std::string font = style.value("text_font", "");
  const Quib::Color colour = style.value_color("text_color", Quib::Color(255, 255, 255, 255));
  tandel::Skin& skin = *tandel::Skin::instance();
  auto text = std::make_shared<tandel::StaticText>();
  text->set_dimensions(size);
  text->set_position({0, 0});
  text->set_font(font.empty() ? nullptr : skin.find_font(font));
  text->set_color(colour);
  text->set_text(skin.text(text_key));
  // Comes after size, font and text are set, since the fit depends on them.
  text->fit_to_text();
  balloon->set_content(text);
  // A press on what it points at goes through it.
  tandel::set_mouse_transparent(*text, true);
  tandel::set_mouse_transparent(*balloon, true);
  // It shows once it finds a clear place.
  balloon->set_visible(false);
  control().add_child(*balloon);
  return balloon;
}

std::vector<KeptArea> GameScreen::kept_for_balloon_(const tandel::Tooltip* self, math::Point2<int> bed) const {
  std::vector<KeptArea> kept = kept_in_view(*this, self);
  // Pictures not there yet are skipped; the others add their bounds as one more area to leave
  // clear.
  const auto add = [&kept](const std::shared_ptr<tandel::AnimationSpot>& picture) {
    if (picture == nullptr) return;
    const math::Point2<int> at = picture->position();
    const math::Dimensions2<int> size = picture->dimensions();
    kept.push_back({"a power-up", Quib::Rect(at.x(), at.y(), size.width(), size.height())});
  };
  if (farm_->owl().level() > 0) add(farm_->owl().animation());
  // The casts give the list one element type, so four different classes can share the loop. A
  // power-up at level 0 is left out, as is the owl above.
  for (const PowerUpObject* power_up : {static_cast<const PowerUpObject*>(&farm_->altar()),
                                        static_cast<const PowerUpObject*>(&farm_->neptun()),
                                        static_cast<const PowerUpObject*>(&farm_->horn()),
                                        static_cast<const PowerUpObject*>(&farm_->clock())})
    if (power_up->level() > 0) add(power_up->main_animation());
  if (auto* controls = dynamic_cast<FarmScreenControls*>(farm_->hud())) {
    const HintLayer& layer = controls->field().hint_layer();
    const math::Point2<int> origin = layer.absolute_position();
    // The layer answers in its own coordinates, while the balloon is placed on the window. With
    // the layer at (100, 50), an area at (20, 30) becomes (120, 80). Each area is a copy, so the
    // shift stays local.
    for (Quib::Rect area : layer.kept_round(bed)) {
      area.x += origin.x();
      area.y += origin.y();
      kept.push_back({"the field", area});
    }
  }
  return kept;
}

void GameScreen::keep_field_balloon_(tandel::Tooltip& balloon, SteadyPlace& steady, const Quib::Rect& named,
                                     math::Point2<int> bed) {
  // Gathered anew on each call, because plants, creatures and plates come and go between ticks.
  // The test below turns down a place where the balloon's body would cover one of these areas.
  const std::vector<KeptArea> kept = kept_for_balloon_(&balloon, bed);
  keep_steady_around(balloon, steady, step_, named, 20,
                     [&](const Quib::Rect& body) { return covers_any(body, kept); });
}

void GameScreen::tell_field_balloons_() {
  auto* controls = dynamic_cast<FarmScreenControls*>(farm_->hud());
  if (controls == nullptr) return;
  std::vector<Quib::Rect> shown;
  // A balloon waiting hidden takes no room, so it is left out. The list is handed over even when
  // empty, so that a balloon gone since the last tick no longer counts.
  for (const tandel::Tooltip* balloon : {well_balloon_.get(), first_flower_balloon_.get()})
    if (balloon != nullptr && balloon->is_visible()) shown.push_back(balloon_body(*balloon));
  controls->field().hint_layer().keep_plates_off(std::move(shown));
}

void GameScreen::update_well_balloon_() {
  auto* well = dynamic_cast<WellControl*>(farm_->well_control().get());
  if (well == nullptr || well_hint_done_) return;
  const Water water;
  const int room = farm_->water_capacity() - game_->inventory_for(water).count_of(water);
  // Ready means that the well is full and its whole load fits. With a well of 10 and a water
  // capacity of 30, holding 20 leaves room for 10 and is ready; holding 21 leaves 9 and is not.
  const bool ready = well->available_units() == well->capacity() && well->capacity() <= room;
  if (!ready) {
    well_balloon_.reset();
    // The wait must be one unbroken stretch: any tick in which the well is not ready sets it back
    // to 5 seconds.
    well_balloon_delay_ = balloon_wait_seconds;
    return;
  }
  if (!well_balloon_) {
    if (well_balloon_delay_ > 0.0f) {
      well_balloon_delay_ -= step_;
      return;
    }
    well_balloon_ = make_balloon_("root/tutorial/@well_tt");
    // A new balloon must choose its place afresh, not inherit that of the one before.
    well_steady_ = SteadyPlace();
  }
  const math::Point2<int> at = well->absolute_position();
  const math::Dimensions2<int> size = well->dimensions();
  // Off the beds: every plant on the field is another's.
  keep_field_balloon_(*well_balloon_, well_steady_, Quib::Rect(at.x(), at.y(), size.width(), size.height()),
                      {-10000, -10000});
}

// The bed must hold this very plant, which rules out one that has been replaced there. The pointer
// tests come first, as the later ones go through them.
bool GameScreen::can_bloom_(Vegetation& plant) {
  return !plant.is_dead() && plant.ridge() != nullptr && plant.ridge()->vegetation().get() == &plant &&
         plant.products() != nullptr && plant.products()->has_free_node() && !plant.has_products();
}

// The plant is kept as a plain pointer beside a weak reference to its life, so a destroyed plant
// reads as null here. Use this instead of the member.
Vegetation* GameScreen::first_flower_plant() const {
  return first_flower_life_.expired() ? nullptr : first_flower_plant_;
}

// Picks a plant, speeds up its bloom and keeps a balloon beside it until a bloom is seen. The
// plant's product timer is cut to at most 3 seconds: 40 becomes 3, while 2 stays 2, so the cut can
// be repeated each tick.
void GameScreen::update_first_flower_balloon_() {
  if (!first_flower_wanted_) return;
  User* user = session_->user().get();
  Vegetation* plant = first_flower_plant();
  // Its word is kept once the plant bloomed; any first bloom makes the point.
  if (user == nullptr || user->has_shown_hint("first_flower") || (plant != nullptr && plant->has_products())) {
    // Ends the matter for this visit: the first line of this method returns from now on.
    first_flower_wanted_ = false;
    first_flower_balloon_.reset();
    first_flower_plant_ = nullptr;
    first_flower_life_.reset();
    return;
  }
  if (plant != nullptr && !can_bloom_(*plant)) {
    // Eaten, dried or grown into a stage with no bloom: the promise goes with it.
    first_flower_balloon_.reset();
    // Falls through to the search below, so another plant can take over in the same tick.
    plant = nullptr;
  }
  if (plant == nullptr) {
    first_flower_life_.reset();
    first_flower_plant_ = nullptr;
    for (const std::shared_ptr<Ridge>& ridge : farm_->ridges()) {
      // A missing bed, an empty one or one holding something other than a plant all give null and
      // are passed over. The first fit in the farm's own order wins.
      auto* each = ridge ? dynamic_cast<Vegetation*>(ridge->vegetation().get()) : nullptr;
      if (each == nullptr || !can_bloom_(*each)) continue;
      plant = each;
      break;
    }
    // No plant that can bloom yet: it waits for one.
    if (plant == nullptr) return;
    // Pointer and life are set together; first_flower_plant() trusts the one only while the other
    // lasts.
    first_flower_plant_ = plant;
    first_flower_life_ = plant->lifetime();
  }
  // The bloom it promises comes within a few seconds.
  if (plant->product_timer() > first_bloom_seconds) plant->set_product_timer(first_bloom_seconds);
  if (!first_flower_balloon_) {
    first_flower_balloon_ = make_balloon_("root/tutorial/@first_flower");
    first_flower_steady_ = SteadyPlace();
  }
  Quib::Rect named = plant->shown_area();
  // Moves the plant's area from the field layer's coordinates to the window's, in which the
  // balloon is placed.
  if (auto* controls = dynamic_cast<FarmScreenControls*>(farm_->hud())) {
    const math::Point2<int> origin = controls->field().hint_layer().absolute_position();
    named.x += origin.x();
    named.y += origin.y();
  }
  // The bed is known to exist, since can_bloom_() passed for this plant in this same tick. Its
  // position is handed on so that the plant being named is not among those to keep clear of.
  keep_field_balloon_(*first_flower_balloon_, first_flower_steady_, named, plant->ridge()->position());
}

}  // namespace orvan::velmora
