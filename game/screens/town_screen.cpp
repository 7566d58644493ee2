/*
 * Runs a visit to a town: draws its quest givers, brings one of them forward as a large portrait,
 * and opens dialogs, the menu, medals and the farm shop over itself. Each tick of update() fades
 * portraits, shows balloons and pushes waiting screens, but apart from ending the game it does so
 * only while the town is the top screen. A pushed screen reports nothing by itself; on_enter_top()
 * runs when the town is on top again, reads what the screen left behind and decides what follows.
 * The small portraits, the large one and the raw pointers between them are shared state that must
 * change together. Installers at the start hook the screen into the map, the menu and the stats
 * panel.
 */
#include "game/screens/town_screen.h"

#include <algorithm>
#include <set>
#include <vector>

#include "framework/app/quib_app_base.h"
#include "framework/graphics/graphics.h"
#include "framework/graphics/memory_image.h"
#include "framework/util/app_instance.h"
#include "game/app/app.h"
#include "game/app/custom_cursor.h"
#include "game/app/farm_screen_system.h"
#include "game/app/resource_manager.h"
#include "game/controls/kept_in_view.h"
#include "game/controls/place_balloon.h"
#include "game/controls/stats_panel.h"
#include "game/economy/medal.h"
#include "game/economy/quest_log.h"
#include "game/economy/town.h"
#include "game/screens/game_menu_screen.h"
#include "game/screens/global_map_screen.h"
#include "game/screens/level_up_screen.h"
#include "game/screens/medal_gained_screen.h"
#include "game/screens/message_screen.h"
#include "game/screens/quest_choice_screen.h"
#include "game/screens/quest_dialog_screen.h"
#include "game/screens/quest_list_screen.h"
#include "game/screens/tutorial_screen.h"
#include "game/world/cursor_manager.h"
#include "game/world/game.h"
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

constexpr const char* town_root_path = "root/town_screen";
constexpr const char* town_button_style = "root/button_styles/normal";
constexpr const char* quests_group = "quests";
constexpr const char* giver_images = "data/game/towns/quests/";
constexpr const char* talker_images = "data/game/towns/quests/talkers/";

// The hooks live in a function's static, so they are built at the first call and may be set at any
// time, whatever the order in which other statics start.
TownScreenHooks& installed_hooks() {
  static TownScreenHooks hooks;
  return hooks;
}

// With no skin loaded the path itself becomes the text, widened character by character, so callers
// get a string either way.
std::wstring town_skin_text(const std::string& path) {
  tandel::Skin* skin = tandel::Skin::instance();
  return skin != nullptr ? skin->text(path) : std::wstring(path.begin(), path.end());
}

std::shared_ptr<tandel::Tooltip> character_tooltip(const std::string& name) {
  return tandel::make_text_tooltip("root/tooltip", town_skin_text("root/characters/@" + name));
}

// The picture shrunk to the size given, each pixel the mean of the source
// pixels it covers (colours weighted by their cover), its see-through
// corners kept for the hit test.
std::unique_ptr<Quib::MemoryImage> scaled_copy(Quib::MemoryImage& source, int width, int height) {
  const int sw = source.GetWidth();
  const int sh = source.GetHeight();
  const uint32_t* bits = source.GetBits();
  // Filled with zero, which is fully see-through: a target pixel that is skipped below, or a
  // source without bits, needs no further handling.
  std::vector<uint32_t> pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0);
  for (int y = 0; y < height && bits != nullptr; ++y)
    for (int x = 0; x < width; ++x) {
      // The source columns that target column x covers, the end not included. Shrinking 5 to 2
      // gives 0..2 and 2..5, so no column is lost or counted twice. The max keeps at least one
      // column when enlarging: 2 to 4 at x = 0 would otherwise give 0..0 and a mean over nothing.
      const int x0 = x * sw / width, x1 = std::max(x0 + 1, (x + 1) * sw / width);
      const int y0 = y * sh / height, y1 = std::max(y0 + 1, (y + 1) * sh / height);
      uint64_t a = 0, r = 0, g = 0, b = 0, n = 0;
      for (int v = y0; v < y1; ++v)
        for (int u = x0; u < x1; ++u, ++n) {
          const uint32_t p = bits[static_cast<std::size_t>(v) * static_cast<std::size_t>(sw) + static_cast<std::size_t>(u)];
          const uint32_t alpha = p >> 24;
          a += alpha;
          // Each colour counts by its alpha, so the hidden colour of see-through pixels does not
          // bleed into the edges. One opaque pure red pixel beside one empty pixel gives a = 255
          // and r = 65025, hence red 255 at alpha 127, not a darkened red.
          r += ((p >> 16) & 0xFFu) * alpha;
          g += ((p >> 8) & 0xFFu) * alpha;
          b += (p & 0xFFu) * alpha;
        }
      // The colours are divided by a below, so a wholly see-through patch must leave here; its
      // pixel stays zero.
      if (a == 0) continue;
      // Alpha is the mean over all n covered pixels, the colours over the alpha sum. Each result
      // stays within 0..255, so the four parts fit their bytes without spilling into each other.
      pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)] =
          static_cast<uint32_t>((a / n) << 24 | (r / a) << 16 | (g / a) << 8 | (b / a));
    }
  auto copy = std::make_unique<Quib::MemoryImage>();
  copy->SetBits(pixels.data(), width, height);
  return copy;
}

// The stats panel over a town.
class TownStatsPanel : public TownPanel {
 public:
  // Wraps the stats panel in the interface a Town asks of its panel, so each call is only passed
  // on; the panel's maker is set in install_town_screen().
  TownStatsPanel(tandel::Control& parent, Game& game) : control_(parent, game) {}
  bool menu_requested() const override { return control_.menu_requested(); }
  void clear_menu_request() override { control_.clear_menu_request(); }
  void update_quest_button(float dt) override { control_.update_quest_button(dt); }

 private:
  ItemStatControl control_;
};


// The talker's balloon speaks for the talker: a click on it opens the talk
// as a click on the portrait does, with the same cursor over it.
class TalkerBalloon : public tandel::Tooltip {
 public:
  TalkerBalloon(std::shared_ptr<tandel::Control> content, std::function<void()> on_click)
      : tandel::Tooltip("root/tutorial/baloon", std::move(content)), on_click_(std::move(on_click)) {}

  // Moves are wanted as well as presses: taking a move keeps the pointer with the balloon and not
  // with whatever lies under it.
  tandel::EventInterest accepts_event(const tandel::events::Event& event) override {
    return dynamic_cast<const tandel::SelectPressEvent*>(&event) != nullptr ||
           dynamic_cast<const tandel::PositionEvent*>(&event) != nullptr;
  }
  // An event that something else took, or one outside the balloon, is passed on. A move inside is
  // taken with no further effect; a press inside runs the callback, which opens the talk.
  tandel::EventTaken on_event(const tandel::events::Event& event) override {
    if (event.taken_by() != nullptr || !is_visible()) return false;
    const auto* cursor = dynamic_cast<const tandel::CursorEvent*>(&event);
    if (cursor == nullptr || !contains(cursor->position())) return false;
    if (dynamic_cast<const tandel::PositionEvent*>(&event) != nullptr) return true;
    if (on_click_) on_click_();
    return true;
  }
  int pointer_shape(math::Point2<int>) const override { return cursor_talk; }

 private:
  std::function<void()> on_click_;
};

// Every quest of every town, but the one that opens all locations, is
// finished or has nothing left to offer.
bool all_quests_done(const Game& game) {
  // One unfinished quest with a configured or pending sub-quest is enough for false. Locations
  // without a town and empty quest entries do not count, so a game with no towns gives true.
  for (const auto& [location, entry] : game.towns()) {
    if (!entry.town) continue;
    for (const auto& [name, quest] : entry.town->quests().quests()) {
      if (!quest || name == "open_all_locations" || quest->status() == quest_status_done) continue;
      if (quest->configured_sub_quests().empty() && quest->pending_sub_quests().empty()) continue;
      return false;
    }
  }
  return true;
}

}  // namespace

// Replaces the whole set at once: a hook left empty in the new set is gone, and the screen then
// falls back as on_farm_shop_button() does without a shop.
void set_town_screen_hooks(TownScreenHooks hooks) { installed_hooks() = std::move(hooks); }
const TownScreenHooks& town_screen_hooks() { return installed_hooks(); }

void install_town_screen() {
  // The current set is copied, two entries are changed and the set is put back, so whatever else
  // was installed in it stays. The town resources below are handled the same way.
  GlobalMapScreens screens = global_map_screens();
  screens.town = [](GameSession& session, std::function<void()> enter_farm,
                    std::function<void()> release_game_screen) {
    // The screen's constructor dereferences the app, the game and the current town without asking,
    // so all three are checked here; if one is absent the caller gets a null screen and the
    // callbacks are left unused.
    std::shared_ptr<tandel::BasicScreen> town;
    if (session.app() != nullptr && session.game() && session.game()->current_town())
      town = std::make_shared<TownScreen>(session, std::move(enter_farm),
                                          std::move(release_game_screen));
    return town;
  };
  screens.open_farm_shop = [](tandel::BasicScreen& screen) {
    // Any other kind of screen is left alone. The skip is asked for before the shop is pushed over
    // the town.
    if (auto* town = dynamic_cast<TownScreen*>(&screen)) {
      town->skip_next_enter_top();
      town->open_farm_shop();
    }
  };
  set_global_map_screens(std::move(screens));

  TownResources resources = Town::resources();
  resources.panel = [](tandel::Control& parent, Game& game) -> std::unique_ptr<TownPanel> {
    return std::make_unique<TownStatsPanel>(parent, game);
  };
  Town::set_resources(std::move(resources));

  GameMenuScreen::set_quest_screen_maker([](App& app, Game& game) {
    return std::shared_ptr<tandel::BasicScreen>(std::make_shared<QuestScreen>(app, game));
  });
  // Two openers in a fixed order, first the quests and then the skills. Each pushes its screen by
  // reference and also returns it, so the caller can hold it; without a session or an app nothing
  // is pushed and the result is null.
  ItemStatControl::set_screen_openers(
      {[](Game& game) -> std::shared_ptr<tandel::BasicScreen> {
         GameSession* session = GameSession::instance();
         if (session == nullptr || session->app() == nullptr) return nullptr;
         // The quest button's balloon has done its work.
         if (const std::shared_ptr<User>& user = session->user())
           user->add_shown_hint("quest_button_tt");
         auto screen = std::make_shared<QuestScreen>(*session->app(), game);
         session->app()->farm_screen_system().push_modal_screen(*screen);
         return screen;
       },
       [](Game&) -> std::shared_ptr<tandel::BasicScreen> {
         GameSession* session = GameSession::instance();
         if (session == nullptr || session->app() == nullptr) return nullptr;
         // The level-up screen in browse mode: the skills, nothing to spend.
         auto screen = std::make_shared<LevelUpScreen>(*session, true);
         session->app()->farm_screen_system().push_modal_screen(*screen);
         return screen;
       }});
}

// --- quest givers -----------------------------------------------------------------------

TownScreen::QuestHolderControl::QuestHolderControl(TownScreen& screen, const std::string& town,
                                                   const std::string& name, ClickAction action)
    : tandel::Control(std::string()), name_(name), action_(std::move(action)), screen_(&screen) {
  holder_ = std::make_unique<tandel::PropertyControlHolder>(
      *this, "root/locations/" + town + "/quest_holders/" + name,
      properties::common_property_manager_id);
  // The picture is read from the property now, and the updater runs set_image() with a new value
  // if the property changes, which also renews the size and the hit mask.
  set_image(holder_->value("image", "",
                           properties::make_property_value_updater<std::string>(
                               [this](const std::string& text) { set_image(text); })));
  set_tooltip(character_tooltip(name));
}

// Reads no properties and sets neither picture nor tooltip. The large portrait builds on it and
// brings its own place and picture; next_talker() adds the tooltip.
TownScreen::QuestHolderControl::QuestHolderControl(TownScreen& screen, ClickAction action,
                                                   const std::string& name)
    : tandel::Control(std::string()), name_(name), action_(std::move(action)), screen_(&screen) {}

TownScreen::QuestHolderControl::~QuestHolderControl() = default;

// The image is not owned here, so it must outlive its use by the control. Drawing, hit mask and
// size are set together so that clicks match what is seen; a null image clears the first two but
// keeps the old size.
void TownScreen::QuestHolderControl::take_image_(Quib::MemoryImage* image) {
  image_ = image;
  set_hit_mask(image);
  if (image != nullptr) set_dimensions({image->GetWidth(), image->GetHeight()});
}

// An empty text takes the picture away. The control then stays in the tree but draws nothing and
// lets every event pass.
void TownScreen::QuestHolderControl::set_image(const std::string& text) {
  take_image_(text.empty()
                  ? nullptr
                  : ResourceManager::instance().get_image(quests_group, giver_images + text));
}

// The sign of speed_ decides between fading in and out. The clamp ends the fade exactly at 0 or 1:
// alpha 0.9 at speed 2 after 0.1 s would be 1.1 and becomes 1. From then on the value repeats, and
// the early return saves the redraw.
void TownScreen::QuestHolderControl::update(float dt) {
  const float alpha = std::clamp(alpha_ + speed_ * dt, 0.0f, 1.0f);
  if (alpha == alpha_) return;
  alpha_ = alpha;
  if (image_ != nullptr) mark_dirty();
}

tandel::EventInterest TownScreen::QuestHolderControl::accepts_event(
    const tandel::events::Event& event) {
  // A portrait still fading is already drawn but cannot be clicked yet, so a talk opens only from
  // a fully shown one.
  if (alpha_ < 1.0f || image_ == nullptr) return false;
  return dynamic_cast<const tandel::SelectPressEvent*>(&event) != nullptr ||
         dynamic_cast<const tandel::PositionEvent*>(&event) != nullptr;
}

tandel::EventTaken TownScreen::QuestHolderControl::on_event(const tandel::events::Event& event) {
  if (event.taken_by() != nullptr || image_ == nullptr || !is_visible()) return false;
  const auto* cursor = dynamic_cast<const tandel::CursorEvent*>(&event);
  if (cursor == nullptr) return false;
  const math::Point2<int> at = cursor->position();
  if (!contains(at)) return false;
  const math::Point2<int> origin = absolute_position();
  // Clicks on see-through pixels fall through to what lies below.
  if (is_transparent_at(image_, {at.x() - origin.x(), at.y() - origin.y()})) return false;
  // A move over a solid pixel is taken so that the controls below do not react to it. Only a press
  // goes on to the action, which gets the giver's name and not a pointer to this control.
  if (dynamic_cast<const tandel::PositionEvent*>(&event) != nullptr) return true;
  if (action_) action_(name_);
  return true;
}

int TownScreen::QuestHolderControl::pointer_shape(math::Point2<int> at) const {
  // The talker speaks where it is drawn, as its clicks take.
  if (image_ == nullptr || alpha_ < 1.0f) return tandel::pointer_shape_none;
  const math::Point2<int> origin = absolute_position();
  return is_transparent_at(image_, {at.x() - origin.x(), at.y() - origin.y()})
             ? tandel::pointer_shape_none
             : cursor_talk;
}

void TownScreen::QuestHolderControl::draw(Quib::Graphics& g) {
  if (image_ == nullptr || alpha_ <= 0.0f) return;
  draw_image_alpha(g, image_, 0.0f, 0.0f, alpha_, 800, 600);
}

TownScreen::LargeQuestHolderControl::LargeQuestHolderControl(TownScreen& screen, ClickAction action,
                                                             const std::string& name)
    : QuestHolderControl(screen, std::move(action), name) {
  tandel::TandelPropertyHolder place("root/town_screen/large_quest_holder",
                                     properties::lang_property_manager_id);
  set_position(place.value_position("position", {0, 0}));
  // Without dimensions in the skin the size is 0 by 0; no scaling takes place then and the
  // portrait shows at the picture's own size.
  const math::Dimensions2<int> size = place.value_dimensions("dimensions", {0, 0});
  set_dimensions(size);
  Quib::MemoryImage* picture = ResourceManager::instance().get_image(quests_group, talker_images + name);
  if (picture != nullptr && size.width() > 0 && size.height() > 0 &&
      (picture->GetWidth() != size.width() || picture->GetHeight() != size.height())) {
    // scaled_ owns the shrunk copy while image_ only points at it, so the copy has to live as long
    // as the portrait shows it. A picture that already fits is used directly from the resource
    // manager.
    scaled_ = scaled_copy(*picture, size.width(), size.height());
    picture = scaled_.get();
  }
  take_image_(picture);
}

// The members of this class die before the base class is torn down. Letting go of the picture
// first keeps the base's image and hit mask from pointing at the freed copy.
TownScreen::LargeQuestHolderControl::~LargeQuestHolderControl() { take_image_(nullptr); }

tandel::EventInterest TownScreen::InputHandler::accepts_event(const tandel::events::Event& event) {
  return dynamic_cast<const tandel::SelectPressEvent*>(&event) != nullptr ||
         dynamic_cast<const tandel::PositionEvent*>(&event) != nullptr;
}

// This control lies under all the others, so it gets what they left. It takes the moves and leaves
// a press untaken.
tandel::EventTaken TownScreen::InputHandler::on_event(const tandel::events::Event& event) {
  return dynamic_cast<const tandel::PositionEvent*>(&event) != nullptr;
}

// --- the screen -------------------------------------------------------------------------

TownScreen::TownScreen(GameSession& session, std::function<void()> play_day,
                       std::function<void()> day_done)
    : tandel::BasicScreen(session.app()->farm_screen_system(), town_root_path),
      session_(&session),
      game_(session.game().get()),
      town_(game_->current_town()),
      step_(static_cast<float>(session.app()->update_step_ms()) / 1000.0f),
      play_day_(std::move(play_day)),
      day_done_(std::move(day_done)),
      fade_(*this, *session.app(), 0.25f) {
  // The initialisers above already used the app, the game and the current town, so a caller must
  // have made sure of them. step_ is the tick in seconds, for example 0.02 for 20 ms, and feeds
  // every fade and countdown.
  const std::string root = town_root_path;
  to_global_map_ = std::make_unique<tandel::StringButton>(control(), root + "/to_global_map",
                                                          town_button_style, nullptr);
  shop_screen_farm_ = std::make_unique<tandel::StringButton>(control(), root + "/shop_screen_farm",
                                                             town_button_style, nullptr);
  input_ = std::make_unique<InputHandler>(control());
  control().set_dimensions({800, 600});
  // Picture and panel over the input handler, the buttons over them.
  control().add_child(*input_);
  town_->show(control());
  control().add_child(*to_global_map_);
  control().add_child(*shop_screen_farm_);
  to_global_map_->set_action([this] { leave_town(); });
  shop_screen_farm_->set_action([this] { on_farm_shop_button(); });
  to_global_map_->set_text(town_skin_text("root/button/town_to_global_map/@label"));
  shop_screen_farm_->set_text(town_skin_text("root/button/shop_screen_farm/@label"));
  shop_screen_farm_->set_enabled(game_->is_farm_enabled(game_->current_location()));
  // The check comes first because the holders are built from the quest manager's active givers. No
  // large portrait is chosen yet; that waits for on_enter_top().
  town_->quest_manager().check_quests();
  update_quest_holders();
}

// The town outlives its screen, so it is taken off while the control tree still stands; after
// leave_town() this is a second hide. The raw pointers into holders_ are cleared before the list
// that owns their targets.
TownScreen::~TownScreen() {
  town_->hide();
  quest_balloon_.reset();
  talker_balloon_.reset();
  medal_screen_.reset();
  game_menu_.reset();
  farm_balloon_.reset();
  talker_source_ = nullptr;
  open_holder_ = nullptr;
  holders_.clear();
  talker_.reset();
  message_.reset();
  quest_choice_.reset();
  farm_shop_.reset();
  dialog_screen_.reset();
  shop_screen_farm_.reset();
  to_global_map_.reset();
  input_.reset();
}

bool TownScreen::is_top_() const { return screen_system().top_screen() == this; }

bool TownScreen::profile_has_(const std::string& hint) const {
  const std::shared_ptr<User>& user = session_->user();
  return user && user->has_shown_hint(hint);
}

bool TownScreen::hints_enabled_() const { return game_->hint_queue().enabled(); }

// The screen system is given only a reference, so the holder takes ownership before the push. The
// holder must not be cleared while the screen is up; on_enter_top() does it once the town is back
// on top. A null screen empties the holder and pushes nothing.
void TownScreen::push_modal_(std::shared_ptr<tandel::BasicScreen>& holder,
                             std::shared_ptr<tandel::BasicScreen> screen) {
  holder = std::move(screen);
  if (holder) screen_system().push_modal_screen(*holder);
}

// Has to run after portraits are added, since later children lie over earlier ones; the panel and
// the quest balloon would otherwise end up behind them.
void TownScreen::raise_panel_() {
  town_->show_panel(control());
  if (!profile_has_("quest_button_tt") && quest_balloon_) control().add_child(*quest_balloon_);
}

void TownScreen::update() {
  tandel::BasicScreen::update();
  if (end_game_leave_.update(*this)) return;
  // The medal screen is released in on_enter_top(); until then the town stands still, and no
  // second medal is taken from the queue.
  if (medal_screen_) return;
  const bool top = is_top_();
  if (game_->has_queued_medal() && top) {
    // Popping removes the name even when there is no user or no such medal; the tick then simply
    // goes on, so an unknown name cannot block the queue.
    const std::string name = game_->pop_queued_medal();
    const std::shared_ptr<User>& user = session_->user();
    if (const MedalPtr medal = user ? find_medal(user->medals(), name) : nullptr) {
      medal->level_up();
      push_modal_(medal_screen_, std::make_shared<GainMedalScreen>(*session_, medal));
      return;
    }
  }
  if (!top) return;
  if (town_->menu_requested()) {
    // Cleared before the menu is pushed, or the same request would open it again when the town
    // comes back.
    town_->clear_menu_request();
    push_modal_(game_menu_, std::make_shared<GameMenuScreen>(*session_));
    return;
  }
  // The hints wait for the portrait of the one with news to fade in, and
  // the first points at it.
  const bool talker_ready = !talker_pending_ && (!talker_ || talker_->is_shown());
  // The hint points at the middle of the portrait's lower edge: a portrait at 100,50 of size 200
  // by 300 gives 200,350. It is set each tick before hints are shown, because another giver may
  // have come forward.
  if (talker_ && talker_ready) {
    const math::Point2<int> at = talker_->absolute_position();
    game_->hint_queue().set_hint_position("town_" + town_->name(), "town_talker",
                                          {at.x() + talker_->dimensions().width() / 2,
                                           at.y() + talker_->dimensions().height()});
  }
  if (talker_ready && show_pending_hints(*session_, *this, "town_" + town_->name())) return;
  // The talker's balloon was closed by opening a talk, and the quest button is known by now, so
  // the way to the farm is shown at once without waiting for the countdown.
  if (talker_balloon_dismissed_ && profile_has_("quest_button_tt")) {
    talker_balloon_dismissed_ = false;
    show_farm_balloon();
  }
  // A portrait that came in since, or hints switched off, send it away.
  if (farm_balloon_ && (!hints_enabled_() || covers_quest_giver_(balloon_body(*farm_balloon_)))) {
    drop_farm_balloon_();
    farm_balloon_countdown_ = farm_balloon_interval;
  }
  if (!farm_balloon_ && shop_screen_farm_->is_enabled() && !talker_balloon_ && !quest_balloon_) {
    // Counts only while no balloon is up and the button can be pressed. The interval restarts
    // before the attempt, so a balloon that finds no place tries again one full interval later.
    farm_balloon_countdown_ -= step_;
    if (farm_balloon_countdown_ <= 0.0f) {
      farm_balloon_countdown_ = farm_balloon_interval;
      show_farm_balloon();
    }
  }
  town_->update(step_);
  if (talker_) {
    talker_->update(step_);
    if (talker_->is_shown() && !talker_balloon_) show_talker_balloon();
  }
  // The lessons follow each other: the quest button's balloon is built only after the talker's has
  // been learned, and goes as soon as its own hint is recorded, for instance by opening the quest
  // list.
  if (profile_has_("quest_button_tt")) quest_balloon_.reset();
  if (!profile_has_("quest_button_tt") && profile_has_("town_talker_large") && hints_enabled_() &&
      !quest_balloon_)
    build_quest_balloon_();
  for (const auto& holder : holders_) holder->update(step_);
  // on_enter_top() put off the choice of a talker because the screen was still being pushed with
  // an effect; with the effect over it is made up for here, once.
  if (talker_pending_ && push_effect() == nullptr) {
    talker_pending_ = false;
    next_talker();
  }
}

void TownScreen::quest_balloon_seen_() {
  // Shown through a visit of the town, the quest button's balloon has made its point.
  if (!quest_balloon_) return;
  if (const std::shared_ptr<User>& user = session_->user()) user->add_shown_hint("quest_button_tt");
  quest_balloon_->detach();
  quest_balloon_.reset();
}

void TownScreen::build_quest_balloon_() {
  tandel::Skin* skin = tandel::Skin::instance();
  if (skin == nullptr) return;
  tandel::TandelPropertyHolder style("root/tutorial/quest_tooltip",
                                     properties::lang_property_manager_id);
  auto text = std::make_shared<tandel::StaticText>();
  text->set_font(skin->find_font(style.value("font", "")));
  text->set_color(style.value_color("color", {0, 0, 0, 255}));
  const math::Point2<int> at = style.value_position("position", {0, 0});
  // Laid out with ample room first, then shrunk to the text, so the balloon's frame fits closely
  // around it.
  text->set_dimensions({800, 800});
  text->set_text(skin->text("root/tutorial/@quest_tooltip"));
  text->fit_to_text();
  tandel::set_mouse_transparent(*text, true);
  quest_balloon_ = std::make_shared<tandel::Tooltip>("root/tutorial/baloon", text);
  // The balloon opens away from the window's edge that its tail points at
  // (the quest button may sit at the top or at the bottom of the screen).
  if (at.y() < 300) quest_balloon_->flip_vertically();
  // The halves are those of the 800 by 600 window. A tail at 700,560 flips nothing, one at 100,40
  // flips both ways. The flips come before placing, which works from the balloon's final shape.
  if (at.x() < 400) quest_balloon_->flip_horizontally();
  tandel::set_mouse_transparent(*quest_balloon_, true);
  control().add_child(*quest_balloon_);
  place_balloon(*quest_balloon_, at.x(), at.y(), 20);
}

// Runs on the first showing and after every screen that closed over the town. The steps are
// ordered by urgency, and a step that pushes a screen or leaves the town returns at once; what was
// skipped is done on a later arrival.
void TownScreen::on_enter_top() {
  tandel::BasicScreen::on_enter_top();
  if (session_->pending_load() != -1) return;
  if (skip_enter_) {
    skip_enter_ = false;
    return;
  }
  if (all_quests_done(*game_)) {
    // The mark keeps the message to one showing. When it closes, this method runs again, finds the
    // mark and goes on to the rest. New quests remove the mark, so the message can come again once
    // they too are done.
    if (!game_->has_mark("all_quests_done")) {
      push_modal_(message_,
                  std::make_shared<MessageScreen>(*session_->app(), MessageScreen::ok_button,
                                                  "root/tutorial/@game_quests_done"));
      game_->set_mark("all_quests_done");
      return;
    }
  } else {
    game_->reset_mark("all_quests_done");
  }
  const bool top = is_top_();
  if (top && game_->has_mark("win") && !game_->has_mark("highscored")) {
    leave_town();
    return;
  }
  // The town is on top, so these screens are finished and can be released; for the medal screen
  // this also lets update() work again. The shop and the quest choice are kept a little longer
  // because their answers are read first.
  dialog_screen_.reset();
  game_menu_.reset();
  medal_screen_.reset();
  message_.reset();
  shop_screen_farm_->set_enabled(game_->is_farm_enabled(game_->current_location()));
  if (farm_shop_) {
    const TownScreenHooks& hooks = town_screen_hooks();
    // If the player left the shop by its way to the town, after_day_ is dropped, otherwise the
    // shop could open again further down.
    if (hooks.to_town_pressed && hooks.to_town_pressed(*farm_shop_)) after_day_ = false;
    farm_shop_.reset();
  }
  // An earlier leave in progress is dropped and started afresh only if the session still wants to
  // end the game.
  end_game_leave_.cancel();
  if (session_->end_game_requested()) {
    end_game_leave_.request();
    return;
  }
  if (quest_choice_) {
    // The choice must be read before its screen is released. The cast holds because
    // open_quest_holder() puts nothing else into quest_choice_. No choice means the player backed
    // out, and the arrival goes on as usual.
    SubQuest* chosen = static_cast<SelectQuestDialogScreen*>(quest_choice_.get())->chosen();
    quest_choice_.reset();
    if (chosen != nullptr) {
      push_modal_(dialog_screen_,
                  std::make_shared<QuestDialogScreen>(*session_->app(), *chosen,
                                                      town_->quest_manager(), town_->name()));
      return;
    }
  }
  // A new location sends the player to the map, unless a giver still has an opened talk to
  // deliver; that one comes first.
  if (game_->has_new_location() && top && !has_pending_open()) {
    leave_town();
    return;
  }
  // start_day_() sets the flag before the farm is played, or right after asking for it, and the
  // next arrival reports the day as done once. An arrival during a farm visit only sets the flag,
  // so the report falls to the arrival after it.
  if (day_played_) {
    day_played_ = false;
    if (day_done_) day_done_();
  } else if (game_->is_farm_visit()) {
    day_played_ = true;
  }
  // After a day the shop opens again if the quests stand as they did when remember_state() was
  // called; if something changed the player stays in the town to see it. A day asked for from the
  // shop starts here, now that the shop is closed.
  if (after_day_) {
    after_day_ = false;
    town_->quest_manager().check_quests();
    if (!town_->quest_manager().state_changed()) open_farm_shop();
  } else if (day_requested_) {
    start_day_();
  }
  town_->quest_manager().check_quests();
  // Must precede the choice of a talker: it drops givers without quests and clears the pointers to
  // them, so the lines below never touch a removed one.
  update_quest_holders();
  talker_pending_ = false;
  // While a push effect runs the choice waits for update(). Otherwise a new talker is sought only
  // after a talk, or when there is none; closing the menu, for example, keeps the present
  // portrait.
  if (push_effect() != nullptr)
    talker_pending_ = true;
  else if (open_holder_ != nullptr || !talker_)
    next_talker();
  if (open_holder_ != nullptr) open_holder_->set_visible(true);
  if (talker_) talker_->set_visible(true);
}

// The request is cleared first so it cannot start a second day. The two flags set at the end are
// used up by on_enter_top(): one reports the day, the other decides whether the shop reopens.
void TownScreen::start_day_() {
  day_requested_ = false;
  if (play_day_) play_day_();
  day_played_ = true;
  after_day_ = true;
}

// The countdown starts again in full, so the farm balloon does not appear the moment the player
// returns. The quest button's balloon is left in place.
void TownScreen::on_leave_top() {
  tandel::BasicScreen::on_leave_top();
  farm_balloon_.reset();
  talker_balloon_.reset();
  farm_balloon_countdown_ = farm_balloon_interval;
}

// Only leaves a request with the town; update() picks it up and pushes the menu.
void TownScreen::on_escape() { town_->request_menu(); }

// The pointer stays owned by holders_ and is good only until update_quest_holders() removes that
// giver; null means the name has no portrait here.
TownScreen::QuestHolderControl* TownScreen::find_holder(const std::string& name) const {
  for (const auto& holder : holders_)
    if (holder->name() == name) return holder.get();
  return nullptr;
}

bool TownScreen::has_pending_open() const {
  for (const std::string& name : town_->quest_manager().active_holders())
    if (town_->quest_manager().has_opened_sub_quest(name)) return true;
  return false;
}

void TownScreen::update_quest_holders() {
  std::set<std::string> names = town_->quest_manager().active_holders();
  const auto by_y = [](const std::shared_ptr<QuestHolderControl>& a,
                       const std::shared_ptr<QuestHolderControl>& b) {
    return a->position().y() < b->position().y();
  };
  holders_.sort(by_y);
  for (auto it = holders_.begin(); it != holders_.end();) {
    // Erasing the name tells whether the giver is still active and also strikes it from the list
    // of newcomers. With portraits A and B and active names B and C, A is removed, B stays, and
    // the remaining C gets a new portrait.
    if (names.erase((*it)->name()) != 0) {
      ++it;
      continue;
    }
    // The large portrait goes together with the small one it stands for, and both raw pointers are
    // cleared before the erase frees their target.
    if (it->get() == talker_source_) {
      talker_source_ = nullptr;
      talker_.reset();
    }
    if (it->get() == open_holder_) open_holder_ = nullptr;
    it = holders_.erase(it);
  }
  for (const std::string& name : names)
    holders_.push_back(std::make_shared<QuestHolderControl>(
        *this, town_->name(), name,
        [this](const std::string& holder) { open_quest_holder(holder); }));
  // Sorted from top to bottom and added in that order, so a giver standing lower in the picture
  // lies over one behind it. The large portrait comes after them, the panel last.
  holders_.sort(by_y);
  for (const auto& holder : holders_) control().add_child(*holder);
  if (talker_) control().add_child(*talker_);
  raise_panel_();
}

void TownScreen::next_talker() {
  if (holders_.empty()) return;
  QuestManager& quests = town_->quest_manager();
  SubQuests subs;
  const auto has_work = [&](const std::string& name) {
    subs.clear();
    return quests.sub_quests_of(name, subs) && !subs.empty();
  };
  // Counts the givers who have something to say. The loop below passes over the one just talked
  // to, but not when it is the only one left.
  int count = 0;
  for (const auto& holder : holders_) count += has_work(holder->name()) ? 1 : 0;
  const std::size_t size = holders_.size();
  for (std::size_t i = 0; i < size; ++i) {
    // Takes the front and moves it to the back, at most one full turn. With A and B both having
    // work and A just talked to, A is passed over and B comes forward. If nobody has work, the
    // talker stays as it is.
    std::shared_ptr<QuestHolderControl> h = holders_.front();
    bool done = false;
    if ((h.get() != open_holder_ || count == 1) && has_work(h->name())) {
      // This giver already stands forward, so the portrait is kept and does not fade in again.
      // With a single giver it is built anew each time.
      if (count != 1 && talker_ && talker_->name() == h->name()) {
        done = true;
      } else {
        talker_ = std::make_shared<LargeQuestHolderControl>(
            *this, [this](const std::string& holder) { open_quest_holder(holder); }, h->name());
        talker_->set_tooltip(character_tooltip(h->name()));
        talker_->set_alpha(0.0f);
        talker_->show();
        // The player has just been talking to this giver, so the portrait returns at full
        // strength; any other one starts at zero and fades in.
        if (h.get() == open_holder_) talker_->set_alpha(1.0f);
        control().add_child(*talker_);
        h->hide();
        // A giver is seen either small or large: the one coming forward has its small portrait
        // hidden, and the one stepping back gets its own again.
        if (talker_source_ != nullptr && talker_source_ != h.get()) talker_source_->show();
        talker_source_ = h.get();
        done = true;
      }
    }
    holders_.pop_front();
    holders_.push_back(h);
    if (done) {
      talker_->set_visible(true);
      break;
    }
  }
  // A sub-quest marked as opened starts its talk without a click. Only the first giver is served,
  // since the talk covers the town; others get their turn on a later arrival.
  for (const auto& holder : holders_) {
    if (quests.has_opened_sub_quest(holder->name())) {
      open_quest_holder(holder->name());
      break;
    }
  }
  raise_panel_();
}

void TownScreen::open_quest_holder(const std::string& name) {
  // Opening a talk by any way while the balloon is up proves the lesson learned. The flag lets
  // update() bring the farm balloon next.
  if (talker_balloon_) {
    if (const std::shared_ptr<User>& user = session_->user())
      user->add_shown_hint("town_talker_large");
    talker_balloon_dismissed_ = true;
    talker_balloon_.reset();
  }
  SubQuests subs;
  if (!town_->quest_manager().sub_quests_of(name, subs) || subs.empty()) return;
  QuestHolderControl* small = find_holder(name);
  // A single sub-quest goes straight to its dialog. With several the player picks one first, and
  // on_enter_top() opens the dialog for the pick.
  if (subs.size() == 1) {
    SubQuest& sub_quest = **subs.begin();
    push_modal_(dialog_screen_,
                std::make_shared<QuestDialogScreen>(*session_->app(), sub_quest,
                                                    town_->quest_manager(), town_->name()));
    if (sub_quest.is_opened()) {
      // Cleared as soon as its dialog is pushed, or next_talker() would open the same talk again
      // on the way back.
      sub_quest.set_opened(false);
      if (small != nullptr) {
        small->set_visible(false);
        small->clear_alpha();
      }
    }
  } else {
    push_modal_(quest_choice_, std::make_shared<SelectQuestDialogScreen>(*session_->app(), subs));
  }
  // Both portraits of the giver are out of sight during the talk; on_enter_top() shows them again.
  // open_holder_ remembers who spoke, so next_talker() can prefer someone else.
  if (talker_) talker_->set_visible(false);
  open_holder_ = small;
  if (open_holder_ != nullptr) open_holder_->set_visible(false);
}

void TownScreen::leave_town() {
  // Recorded while the balloon still exists, so a player who saw it during this visit is not shown
  // it again.
  quest_balloon_seen_();
  town_->hide();
  game_->leave_current_town();
  screen_system().pop_screen();
  open_holder_ = nullptr;
}

void TownScreen::on_farm_shop_button() {
  quest_balloon_seen_();
  if (const std::shared_ptr<User>& user = session_->user()) user->add_shown_hint(farm_way_known);
  drop_farm_balloon_();
  // The state kept here is what on_enter_top() compares with after the day, so it must be taken
  // before the player goes to the farm.
  town_->quest_manager().remember_state();
  // Until the farm shop is installed the way to the farm starts the day.
  if (!town_screen_hooks().farm_shop) {
    open_holder_ = nullptr;
    start_day_();
    return;
  }
  open_farm_shop();
}

void TownScreen::open_farm_shop() {
  const TownScreenHooks& hooks = town_screen_hooks();
  if (!hooks.farm_shop) return;
  // The shop gets a callback into this screen, and farm_shop_ keeps the shop alive while it is up.
  // A null shop pushes nothing, and the town stays on top.
  farm_shop_ = hooks.farm_shop(*session_, [this] { on_day_requested(); });
  if (farm_shop_) screen_system().push_screen(*farm_shop_);
  open_holder_ = nullptr;
}

// Called while the shop is still open, so it only notes the wish; the day itself starts in
// on_enter_top().
void TownScreen::on_day_requested() {
  day_requested_ = true;
  open_holder_ = nullptr;
}

void TownScreen::show_farm_balloon() {
  tandel::Skin* skin = tandel::Skin::instance();
  if (skin == nullptr || !hints_enabled_() || profile_has_(farm_way_known) ||
      !shop_screen_farm_->is_enabled())
    return;
  tandel::TandelPropertyHolder style("root/town_screen/show_farm_tt",
                                     properties::lang_property_manager_id);
  auto text = std::make_shared<tandel::StaticText>();
  text->set_font(skin->find_font(style.value("font", "")));
  text->set_color(style.value_color("color", {0, 0, 0, 255}));
  text->set_dimensions({800, text->dimensions().height()});
  text->set_text(skin->text("root/tutorial/@town_show_farm_baloon"));
  text->fit_to_text();
  // Text and balloon both let the mouse through, so the button and everything else under them can
  // still be clicked.
  tandel::set_mouse_transparent(*text, true);
  auto balloon = std::make_shared<tandel::Tooltip>("root/tutorial/baloon", text);
  tandel::set_mouse_transparent(*balloon, true);
  const math::Point2<int> at = shop_screen_farm_->absolute_position();
  const math::Dimensions2<int> size = shop_screen_farm_->dimensions();
  // The one rule: its tail in the way to the farm, clear of the quest givers
  // and of all the town shows; with no clear place it waits for the next turn.
  const std::vector<KeptArea> kept = kept_in_view(*this, balloon.get(), shop_screen_farm_.get());
  // If no place is free the new balloon is still only a local and vanishes on return;
  // farm_balloon_ stays empty and the countdown in update() leads to another try.
  if (!place_around(*balloon, Quib::Rect(at.x(), at.y(), size.width(), size.height()), 20,
                    [&](const Quib::Rect& body) { return covers_quest_giver_(body) || covers_any(body, kept); }))
    return;
  farm_balloon_ = std::move(balloon);
  control().add_child(*farm_balloon_);
}

bool TownScreen::covers_quest_giver_(const Quib::Rect& body) const {
  const auto covers = [&body](const tandel::Control& giver) {
    // A hidden giver takes no room. For a visible one the whole rectangle counts, see-through
    // corners included, so this is stricter than the click test.
    if (!giver.is_visible()) return false;
    const math::Point2<int> at = giver.absolute_position();
    const math::Dimensions2<int> size = giver.dimensions();
    return !body.Intersect(Quib::Rect(at.x(), at.y(), size.width(), size.height())).IsEmpty();
  };
  if (talker_ && covers(*talker_)) return true;
  return std::any_of(holders_.begin(), holders_.end(),
                     [&covers](const std::shared_ptr<QuestHolderControl>& holder) {
                       return holder && covers(*holder);
                     });
}

void TownScreen::drop_farm_balloon_() {
  if (farm_balloon_) farm_balloon_->detach();
  farm_balloon_.reset();
}

void TownScreen::show_talker_balloon() {
  if (!hints_enabled_() || profile_has_("town_talker_large") || !talker_) return;
  tandel::Skin* skin = tandel::Skin::instance();
  if (skin == nullptr) return;
  tandel::TandelPropertyHolder style("root/tutorial", properties::lang_property_manager_id);
  auto text = std::make_shared<tandel::StaticText>();
  text->set_position({0, 0});
  text->set_dimensions(style.value_dimensions("text_dim", {300, 200}));
  text->set_font(skin->find_font(style.value("text_font", "")));
  text->set_color(style.value_color("text_color", {255, 255, 255, 255}));
  text->set_text(skin->text("root/tutorial/@town_talker_large"));
  text->fit_to_text();
  // Only the text lets the mouse through here. The balloon itself must catch the press, which is
  // how a click on the words opens the talk.
  tandel::set_mouse_transparent(*text, true);
  // The talker is looked up at the time of the click and not stored, since it may have changed or
  // gone after the balloon was made.
  talker_balloon_ = std::make_shared<TalkerBalloon>(text, [this] {
    if (talker_ && talker_->is_shown()) open_quest_holder(talker_->name());
  });
  control().add_child(*talker_balloon_);
  const math::Point2<int> at = talker_->absolute_position();
  const math::Dimensions2<int> size = talker_->dimensions();
  // A portrait near the window's top gets the balloon under it.
  if (at.y() < talker_balloon_->dimensions().height()) {
    talker_balloon_->flip_vertically();
    // The balloon needs its own height above the portrait. At 500,80 with size 200 by 260, a
    // balloon 120 high does not fit, so it is flipped and its tail goes to 600,340, the middle of
    // the lower edge. From 120 down it stands above, with the tail at the middle of the upper
    // edge.
    place_balloon(*talker_balloon_, at.x() + size.width() / 2, at.y() + size.height(), 20);
    return;
  }
  place_balloon(*talker_balloon_, at.x() + size.width() / 2, at.y(), 20);
}

}  // namespace orvan::velmora
