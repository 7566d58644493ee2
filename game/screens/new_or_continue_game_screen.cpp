/*
 * Builds the dialogue that offers a new game, the autosave, the load screen or the way back, and
 * turns the choice into a result for the session. Continue and return end it directly through
 * finish_. A new game goes through a yes/no question and the load button through a load screen;
 * both are pushed over the dialogue, which owns them and drops them in on_enter_top when it is on
 * top again. A yes is only noted while the question is up, and acted on at that return.
 */
#include "game/screens/new_or_continue_game_screen.h"

#include "framework/graphics/memory_image.h"
#include "game/app/app.h"
#include "game/app/farm_screen_system.h"
#include "game/app/resource_manager.h"
#include "game/screens/fader_push_screen_effect.h"
#include "game/screens/load_game_screen.h"
#include "game/screens/message_screen.h"
#include "game/world/game_session.h"
#include "libs/properties/property_manager_registry.h"
#include "tandel/controls/control.h"
#include "tandel/controls/screen_control.h"
#include "tandel/skin/skin.h"
#include "tandel/widgets/string_button.h"
#include "tandel/widgets/text_spot_prop.h"

namespace orvan::velmora {
namespace {

constexpr const char* new_or_continue_game_root_path = "root/new_or_continue_game";
constexpr const char* new_or_continue_game_button_style = "root/button_styles/normal";

}  // namespace

// The session needs an app here, as it is dereferenced before the body runs. Session and app are
// kept as references and must outlive the screen.
NewOrContinueGameScreen::NewOrContinueGameScreen(GameSession& session, ResultCallback on_result)
    : tandel::BasicScreen(session.app()->farm_screen_system(), new_or_continue_game_root_path),
      session_(session),
      app_(*session.app()),
      on_result_(std::move(on_result)) {
  const std::string root = new_or_continue_game_root_path;
  tandel::Skin& skin = *tandel::Skin::instance();
  // The name completes the path: "load" gives root/new_or_continue_game/load. The labels set below
  // come from paths under root/button instead, the one for load from menu_load.
  const auto button = [this, &root](const char* name) {
    return std::make_unique<tandel::StringButton>(control(), root + "/" + name,
                                                  new_or_continue_game_button_style, nullptr);
  };
  new_game_ = button("new_game");
  continue_ = button("continue_game");
  load_ = button("load");
  return_ = button("return");
  new_game_->set_action([this] { on_new_game(); });
  continue_->set_action([this] { on_continue(); });
  load_->set_action([this] { on_load(); });
  return_->set_action([this] { on_return(); });
  new_game_->set_text(skin.text("root/button/new_game/@label"));
  continue_->set_text(skin.text("root/button/continue_game/@label"));
  load_->set_text(skin.text("root/button/menu_load/@label"));
  return_->set_text(skin.text("root/button/return/@label"));

  text_ = std::make_unique<tandel::TextSpotProp>(&control(), root + "/text", std::string(),
                                                 properties::lang_property_manager_id);
  text_->set_text_path("root/new_or_continue_game/@text");
  text_->spot().set_rect_alignment_hor(1);
  text_->spot().set_rect_alignment_ver(1);
  fade_ = std::make_unique<FaderPushScreenEffect>(*this, app_, 0.25f);

  if (Quib::MemoryImage* background =
          ResourceManager::instance().get_image("common", "data/main_menu/dialog_roll")) {
    // Without an image both steps are skipped; with one, its size is taken even if the control is
    // not a ScreenControl.
    if (auto* screen_control = dynamic_cast<tandel::ScreenControl*>(&control()))
      screen_control->set_background_image(background);
    control().set_dimensions({background->GetWidth(), background->GetHeight()});
  }
}

NewOrContinueGameScreen::~NewOrContinueGameScreen() = default;

void NewOrContinueGameScreen::finish_(int result) {
  screen_system().pop_screen();
  // The callback may replace the session's hold on this screen.
  ResultCallback callback = on_result_;
  // Called through the local copy, and last: the screen may be gone when it returns, so nothing
  // after it may use a member.
  if (callback) callback(result);
}

void NewOrContinueGameScreen::on_new_game() {
  question_ = std::make_shared<MessageScreen>(
      app_, MessageScreen::yes_button,
      std::string(new_or_continue_game_root_path) + "/@confirmation",
      [this](int answer) { on_new_game_answer(answer); });
  // The push takes a reference, so question_ has to keep the message alive until it has been
  // popped.
  screen_system().push_modal_screen(*question_);
}

// Runs while the question is still on top, before its own pop. Calling finish_ here would pop with
// the wrong screen on top, so a yes only raises the flag.
void NewOrContinueGameScreen::on_new_game_answer(int answer) {
  if (answer == MessageScreen::yes_button) new_game_confirmed_ = true;
}

void NewOrContinueGameScreen::on_continue() { finish_(continue_game); }

void NewOrContinueGameScreen::on_load() {
  load_screen_ = std::make_shared<LoadGameScreen>(session_);
  load_screen_->skip_confirmation();
  screen_system().push_modal_screen(*load_screen_);
}

void NewOrContinueGameScreen::on_return() { finish_(return_to_menu); }

void NewOrContinueGameScreen::on_enter_top() {
  tandel::BasicScreen::on_enter_top();
  question_.reset();
  load_screen_.reset();
  if (!new_game_confirmed_) return;
  // Lowered before finish_, so one yes reports one new game. finish_ stays last, for its callback
  // may let go of this screen.
  new_game_confirmed_ = false;
  finish_(new_game);
}

void NewOrContinueGameScreen::draw_overlay(Quib::Graphics& g) { text_->spot().draw(g); }

// The screen keeps ownership; the bare pointer is good only as long as the screen lives.
tandel::PushScreenEffect* NewOrContinueGameScreen::create_push_effect() { return fade_.get(); }

std::shared_ptr<tandel::BasicScreen> make_new_or_continue_game_screen(
    GameSession& session, std::function<void(int)> on_result) {
  return std::make_shared<NewOrContinueGameScreen>(session, std::move(on_result));
}

void install_new_or_continue_game_screen(SessionScreens& screens) {
  screens.new_or_continue = make_new_or_continue_game_screen;
  // Filled only when empty, so a choice made earlier stands. The one put in here gives null for a
  // session without an app.
  if (!screens.screen_system)
    screens.screen_system = [](GameSession& session) -> tandel::ScreenSystem* {
      return session.app() != nullptr ? &session.app()->farm_screen_system() : nullptr;
    };
}

}  // namespace orvan::velmora
