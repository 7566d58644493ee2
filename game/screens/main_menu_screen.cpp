/*
 * Builds the main menu, ties its buttons to the screens they open, and supplies the functions that
 * put up the menu or the logos and report damaged files. Each opened screen is kept in a member
 * while the screen system shows it, and dropped when the menu is on top again. That return is also
 * where a player is asked for if the session has none. The session is shared with the rest of the
 * game: the menu registers itself there, fills in the screen makers still missing, and on its
 * updates picks up a load that was requested elsewhere.
 */
#include "game/screens/main_menu_screen.h"

#include <filesystem>

#include "framework/graphics/graphics.h"
#include "framework/graphics/memory_image.h"
#include "game/app/app.h"
#include "game/app/farm_screen_system.h"
#include "game/app/resource_manager.h"
#include "game/app/static_objects.h"
#include "game/controls/kept_in_view.h"
#include "game/economy/medal.h"
#include "game/screens/continue_day_screen.h"
#include "game/screens/credits_screen.h"
#include "game/screens/deferred_release.h"
#include "game/screens/global_map_screen.h"
#include "game/screens/high_scores_screen.h"
#include "game/screens/level_loading_screen.h"
#include "game/screens/loading_screen.h"
#include "game/screens/logo_screen.h"
#include "game/screens/message_screen.h"
#include "game/screens/new_or_continue_game_screen.h"
#include "game/screens/options_screen.h"
#include "game/screens/select_user_screen.h"
#include "game/screens/trophy_room_screen.h"
#include "game/world/game_session.h"
#include "game/world/user.h"
#include "libs/config/config_file.h"
#include "libs/io/directory_listing.h"
#include "libs/properties/tandel_property_holder.h"
#include "tandel/skin/skin.h"
#include "tandel/widgets/string_button.h"

namespace orvan::velmora {
namespace {

constexpr const char* main_menu_root_path = "root/main_menu";
constexpr const char* menu_style = "root/button_styles/menu";

// The button takes its layout from the menu's own node, so "exit" reads "root/main_menu/exit". An
// empty label key leaves the text unset; the version button uses that and gets its text
// afterwards.
std::unique_ptr<tandel::StringButton> menu_button(tandel::Control& parent, const std::string& name,
                                                  const std::string& style,
                                                  const std::string& label_key) {
  auto button = std::make_unique<tandel::StringButton>(
      parent, std::string(main_menu_root_path) + "/" + name, style, nullptr);
  if (!label_key.empty()) button->set_text(tandel::Skin::instance()->text(label_key));
  return button;
}

}  // namespace

void install_notice_screen(SessionScreens& screens) {
  screens.notice = [](GameSession& session,
                      const DamageNotice& notice) -> std::shared_ptr<tandel::BasicScreen> {
    // A null result means that no message screen is made for this notice.
    if (session.app() == nullptr) return nullptr;
    // These leave by popping the top screen, which would take the message.
    screens::Screen* top = session.app()->farm_screen_system().top_screen();
    if (dynamic_cast<LogoScreen*>(top) != nullptr || dynamic_cast<LoadingScreen*>(top) != nullptr ||
        dynamic_cast<BugsLoadingScreen*>(top) != nullptr ||
        dynamic_cast<ContinueDayScreen*>(top) != nullptr)
      return nullptr;
    return std::make_shared<MessageScreen>(*session.app(), MessageScreen::ok_button,
                                           damage_text(notice));
  };
}

std::wstring damage_text(const DamageNotice& notice) {
  // The kind picks the text: "folder" has a fixed key, a kind beginning with "display_" is used as
  // it stands, and another such as "settings_moved" becomes
  // "root/messages/@damaged_settings_moved".
  const std::string key = notice.kind == "folder" ? std::string("root/messages/@unwritable_folder")
                          : notice.kind.starts_with("display_") ? "root/messages/@" + notice.kind
                                                                : "root/messages/@damaged_" + notice.kind;
  tandel::Skin& skin = *tandel::Skin::instance();
  if (!skin.text_exists(key)) return ansi_to_wide(key);
  tandel::TextReplacements replacements;
  // A notice of a file at a path names the file and its folder apart.
  const bool at_path = notice.kind == "settings_moved" || notice.kind == "read_settings";
  // For the two kinds with a path, "saves/a.cfg" gives "a.cfg" as the file and "saves" as the
  // folder. With the other kinds both marks receive the whole string.
  const std::filesystem::path path(notice.file);
  replacements.set(L"%file%", ansi_to_wide(at_path ? path.filename().string() : notice.file));
  replacements.set(L"%folder%", ansi_to_wide(at_path ? path.parent_path().string() : notice.file));
  replacements.set(L"%reason%", ansi_to_wide(notice.reason));
  replacements.set(L"%slot%", std::to_wstring(notice.slot));
  return skin.formatted_text(key, replacements);
}

MainMenuScreen::MainMenuScreen(App& app)
    : tandel::BasicScreen(app.farm_screen_system(), main_menu_root_path), app_(app) {
  const std::string root = main_menu_root_path;
  adventure_ = menu_button(control(), "adventure", menu_style, "root/button/game_adventure/@label");
  options_ = menu_button(control(), "options", menu_style, "root/button/options/@label");
  high_scores_ =
      menu_button(control(), "highscores", menu_style, "root/button/menu_highscores/@label");
  exit_ = menu_button(control(), "exit", menu_style, "root/button/menu_exit/@label");
  trophy_room_ =
      menu_button(control(), "trophy_room", menu_style, "root/button/menu_trophy_room/@label");
  version_ = menu_button(control(), "version", "root/button_styles/version", "");
  version_->set_text(std::wstring(product_version, product_version + std::char_traits<char>::length(product_version)));
  change_user_ = std::make_unique<tandel::StringButton>(control(), root + "/logoff", std::wstring());
  change_user_layout_ = std::make_unique<tandel::TandelPropertyHolder>(root + "/logoff", false);
  change_user_layout2_ = std::make_unique<tandel::TandelPropertyHolder>(root + "/logoff2", false);

  logotype_holder_ = std::make_unique<tandel::TandelPropertyHolder>(root + "/logotype", false);
  const std::string image = logotype_holder_->value("image", "");
  // The picture may be null, so both the centring below and the drawing test for it.
  logotype_ = ResourceManager::instance().get_image("common", image);
  logotype_position_ = logotype_holder_->value_position("position", {0, 0});
  if (logotype_ != nullptr) {
    // A picture narrower than its place is centred in it.
    const math::Dimensions2<int> place =
        logotype_holder_->value_dimensions("dimensions", {logotype_->GetWidth(), logotype_->GetHeight()});
    // Half the spare room is added on each axis: a picture 300 wide in a place 400 wide at x 100
    // starts at 150. Without dimensions in the layout the place equals the picture and nothing
    // moves.
    logotype_position_ = {logotype_position_.x() + (place.width() - logotype_->GetWidth()) / 2,
                          logotype_position_.y() + (place.height() - logotype_->GetHeight()) / 2};
  }

  options_->set_action([this] { open_options(); });
  exit_->set_action([this] { screen_system().pop_screen(); });
  version_->set_action([this] { open_credits(); });
  trophy_room_->set_action([this] { open_trophy_room(); });
  high_scores_->set_action([this] {
    // The push is given the object and not the shared pointer, so this member keeps the screen
    // alive while it is shown. The other opening methods do the same.
    high_scores_screen_ = std::make_shared<HighScoresScreen>(app_, "adventure", -1, ScoreEntry());
    screen_system().push_modal_screen(*high_scores_screen_);
  });
  // Playing and the players' list come with the game's
  // session; until then these stay without effect.
  session_ = GameSession::instance();
  if (session_ != nullptr) {
    session_->set_main_menu(this);
    // The screens play opens, where the run left them to the screens layer.
    SessionScreens screens = session_->screens();
    if (!screens.new_or_continue) install_new_or_continue_game_screen(screens);
    if (!screens.select_difficulty || !screens.global_map) install_adventure_screens(screens);
    if (!screens.notice) install_notice_screen(screens);
    session_->set_screens(std::move(screens));
    adventure_->set_action([this] { session_->play(ProfileGames::adventure); });
  } else {
    adventure_->set_action([] {});
  }
  change_user_->set_action([this] { on_change_user(); });
}

// The session pointer is compared with the live instance before it is used, since the session may
// have gone or been replaced. The registration is cleared only if it is still this menu's: a newer
// menu registers in its constructor, before the older one is destroyed.
MainMenuScreen::~MainMenuScreen() {
  if (session_ != nullptr && GameSession::instance() == session_ && session_->main_menu() == this)
    session_->set_main_menu(nullptr);
}

void MainMenuScreen::on_change_user() {
  if (session_ == nullptr) return;
  // The save must come before the user is cleared, while the session still has the player whose
  // game is saved.
  session_->autosave();
  session_->set_user(nullptr);
  change_user_->hide();
  profile_screen_ = std::make_shared<SelectUserScreen>(*session_, false);
  screen_system().push_modal_screen(*profile_screen_);
}

void MainMenuScreen::open_options() {
  options_screen_ = std::make_shared<OptionsScreen>(app_);
  screen_system().push_modal_screen(*options_screen_);
}

void MainMenuScreen::open_trophy_room() {
  // The playing profile's medals; a fresh list when nobody plays.
  User* user = session_ != nullptr ? session_->user().get() : nullptr;
  if (user != nullptr) {
    // The missing medals are added to the player's own list before the screen is built from it.
    user->fill_missing_medals();
    trophy_room_screen_ = std::make_shared<TrophyRoomScreen>(app_, user->medals());
    screen_system().push_modal_screen(*trophy_room_screen_);
    return;
  }
  // The substitute list is made once and kept, so opening the room again shows the same medals.
  if (medals_.empty()) {
    fill_missing_medals(medals_);
    // Nothing was earned: nothing to celebrate.
    for (const auto& medal : medals_) medal->set_new(false);
  }
  trophy_room_screen_ = std::make_shared<TrophyRoomScreen>(app_, medals_);
  screen_system().push_modal_screen(*trophy_room_screen_);
}

void MainMenuScreen::open_credits() { open_credits_screen(app_); }

// By now the screens opened from the menu have left the top, so their owners can be emptied. A
// session without a user gets the player selection at once, and again on each return here until
// someone is chosen.
void MainMenuScreen::on_enter_top() {
  tandel::BasicScreen::on_enter_top();
  profile_screen_.reset();
  options_screen_.reset();
  high_scores_screen_.reset();
  trophy_room_screen_.reset();
  if (session_ == nullptr) {
    change_user_->hide();
    return;
  }
  if (session_->has_user()) {
    tandel::TextReplacements replacements;
    replacements.set(L"%name%", ansi_to_wide(session_->user()->name()));
    change_user_->set_text(
        tandel::Skin::instance()->formatted_text("root/main_change_user/@text", replacements));
    change_user_->set_visible(true);
    if (session_->end_game_requested()) {
      // The request is cleared before it is carried out, so that coming back to this method does
      // not end the game twice.
      session_->set_end_game_requested(false);
      session_->end_game();
    }
  } else {
    profile_screen_ = std::make_shared<SelectUserScreen>(*session_, true);
    screen_system().push_modal_screen(*profile_screen_);
    change_user_->hide();
  }
}

void MainMenuScreen::update() {
  // Screens that gave themselves up while leaving are destroyed here, where none of their own
  // methods is expected to be running.
  release_deferred_screens();
  tandel::BasicScreen::update();
  // A load chosen on the load screen runs once every screen above is gone.
  if (session_ != nullptr && session_->pending_load() != -1 &&
      screen_system().top_screen() == this) {
    // -1 means that nothing is waiting. The request is copied and reset before the load starts;
    // left in place, it would start the same load again at a later update.
    const int request = session_->pending_load();
    session_->set_pending_load(-1);
    session_->load_pending(request);
  }
}

void MainMenuScreen::draw_overlay(Quib::Graphics& g) {
  if (logotype_ != nullptr) g.DrawImage(logotype_, logotype_position_.x(), logotype_position_.y());
}

void show_main_menu(App& app) {
  auto screen = std::make_shared<MainMenuScreen>(app);
  // The new menu is already complete when the holder lets go of the old one, so the old destructor
  // finds the new menu registered with the session and leaves it there.
  main_menu_holder() = screen;
  app.farm_screen_system().push_screen(*screen);
}

// Unlike show_main_menu, this neither stores the screen in a holder nor pushes it; both are left
// to the caller.
std::shared_ptr<tandel::BasicScreen> make_front_end_screen(App& app, bool show_load_progress) {
  // Every hover tooltip of the game keeps clear of what the player needs.
  place_tooltips_clear(app.farm_screen_system());
  if (show_load_progress) return std::make_shared<LogoScreen>(app);
  return std::make_shared<MainMenuScreen>(app);
}

}  // namespace orvan::velmora
