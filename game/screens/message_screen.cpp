/*
 * Asks the player something in a modal box and hands back one answer. The two public constructors
 * share a private one, which builds the widgets and shows the buttons of the chosen set, and then
 * add the text in their own way. Buttons, Enter and Escape all end in close_with(), which records
 * the answer, tells the caller and pops the screen. A caller without a callback can read the
 * recorded answer later through answer(), as long as it keeps the screen alive.
 */
#include "game/screens/message_screen.h"

#include <stdexcept>

#include "framework/graphics/memory_image.h"
#include "game/app/app.h"
#include "game/app/farm_screen_system.h"
#include "game/app/resource_manager.h"
#include "game/screens/fader_push_screen_effect.h"
#include "libs/properties/property_manager_registry.h"
#include "tandel/controls/screen_control.h"
#include "tandel/skin/skin.h"
#include "tandel/widgets/string_button.h"
#include "tandel/widgets/text_spot_prop.h"

namespace orvan::velmora {
namespace {

constexpr const char* message_root_path = "root/message_screen";
constexpr const char* message_button_style = "root/button_styles/normal";

[[noreturn]] void unknown_button_set() { throw std::runtime_error("unknown button set type"); }

// Falls back to the path itself when there is no skin, so a button still gets a label.
std::wstring message_skin_text(const std::string& path) {
  tandel::Skin* skin = tandel::Skin::instance();
  return skin != nullptr ? skin->text(path) : std::wstring(path.begin(), path.end());
}

}  // namespace

MessageScreen::MessageScreen(App& app, ButtonType button_set, AnswerCallback on_answer)
    : tandel::BasicScreen(app.farm_screen_system(), message_root_path),
      on_answer_(std::move(on_answer)),
      button_set_(button_set) {
  // A set is named by its first button, so no_button, though a valid answer, is refused here. The
  // check comes before any widget is built.
  if (button_set_ != ok_button && button_set_ != yes_button) unknown_button_set();
  const std::string root = message_root_path;
  text_ = std::make_unique<tandel::TextSpotProp>(&control(), root + "/text", std::string(),
                                                 properties::lang_property_manager_id);
  text_->spot().set_balanced_lines(true);
  ok_ = std::make_unique<tandel::StringButton>(control(), root + "/ok", message_button_style,
                                               nullptr);
  yes_ = std::make_unique<tandel::StringButton>(control(), root + "/yes", message_button_style,
                                                nullptr);
  no_ = std::make_unique<tandel::StringButton>(control(), root + "/no", message_button_style,
                                               nullptr);
  fade_ = std::make_unique<FaderPushScreenEffect>(*this, app, 0.25f);
  // All three start hidden, and just those of the chosen set are shown further down.
  ok_->hide();
  yes_->hide();
  no_->hide();
  ok_->set_action([this] { close_with(ok_button); });
  yes_->set_action([this] { close_with(yes_button); });
  no_->set_action([this] { close_with(no_button); });
  ok_->set_text(message_skin_text("root/button/ok/@label"));
  yes_->set_text(message_skin_text("root/button/yes/@label"));
  no_->set_text(message_skin_text("root/button/no/@label"));
  if (button_set_ == ok_button) {
    ok_->set_visible(true);
  } else {
    yes_->set_visible(true);
    no_->set_visible(true);
  }
  // The box takes its size from the picture; without one, the control keeps the size it has.
  if (Quib::MemoryImage* background =
          ResourceManager::instance().get_image("common", "data/main_menu/dialog_roll")) {
    if (auto* root_control = dynamic_cast<tandel::ScreenControl*>(&control())) {
      root_control->set_background_image(background);
      root_control->set_dimensions({background->GetWidth(), background->GetHeight()});
    }
  }
}

// A narrow string is a key to look up and a wide one is the finished text, so the type of the
// argument selects the constructor.
MessageScreen::MessageScreen(App& app, ButtonType button_set, const std::string& text_key,
                             AnswerCallback on_answer)
    : MessageScreen(app, button_set, std::move(on_answer)) {
  text_->set_text_path(text_key);
}

MessageScreen::MessageScreen(App& app, ButtonType button_set, const std::wstring& text,
                             AnswerCallback on_answer)
    : MessageScreen(app, button_set, std::move(on_answer)) {
  text_->spot().set_text(text);
}

MessageScreen::~MessageScreen() = default;

bool MessageScreen::answer(ButtonType& out) const {
  if (!answered_) return false;
  out = answer_;
  return true;
}

void MessageScreen::close_with(ButtonType answer) {
  // A click and a key within one tick: the first answer stands.
  if (answered_) return;
  // Marked before the callback runs, so that a callback which closes the box again, or asks for
  // the answer, finds it already given.
  answered_ = true;
  answer_ = answer;
  if (on_answer_) on_answer_(answer);
  screen_system().pop_screen();
}

// Escape takes the declining answer: in a yes/no box it gives no, whereas Enter gives yes.
void MessageScreen::on_escape() {
  if (button_set_ == ok_button) return close_with(ok_button);
  if (button_set_ == yes_button) return close_with(no_button);
  // Not reached after a successful construction, as button_set_ was checked there and isn't
  // changed later.
  unknown_button_set();
}

void MessageScreen::on_enter() {
  if (button_set_ == ok_button) return close_with(ok_button);
  if (button_set_ == yes_button) return close_with(yes_button);
  unknown_button_set();
}

void MessageScreen::draw_overlay(Quib::Graphics& g) { text_->spot().draw(g); }

// The effect stays owned by this screen and must not be used after it is gone.
tandel::PushScreenEffect* MessageScreen::create_push_effect() { return fade_.get(); }

}  // namespace orvan::velmora
