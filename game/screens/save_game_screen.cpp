/*
 * Lets the player save the session into one of its slots, asking first when the slot is taken. A
 * slot button only records a request; update picks it up and either saves at once or pushes a
 * modal question. When the screen comes back to the top, on_enter_top reads the answer and goes on
 * to save or stays open. A save that succeeds pops this screen, while a failed one pushes a
 * message, and the screen is popped once that message has closed.
 */
#include "game/screens/save_game_screen.h"

#include "framework/graphics/memory_image.h"
#include "game/app/app.h"
#include "game/app/farm_screen_system.h"
#include "game/app/resource_manager.h"
#include "game/screens/fader_push_screen_effect.h"
#include "game/screens/load_game_screen.h"
#include "game/screens/main_menu_screen.h"
#include "game/screens/message_screen.h"
#include "game/world/game_session.h"
#include "game/world/saved_slots.h"
#include "libs/properties/property_manager_registry.h"
#include "libs/properties/tandel_property_holder.h"
#include "tandel/controls/control.h"
#include "tandel/controls/screen_control.h"
#include "tandel/skin/skin.h"
#include "tandel/widgets/string_button.h"
#include "tandel/widgets/text_spot_prop.h"

namespace orvan::velmora {
namespace {

constexpr const char* save_game_root_path = "root/screens/save_game";
constexpr const char* save_game_button_style = "root/button_styles/normal";
constexpr const char* save_failed_key = "root/save_slot/@save_failed";

}  // namespace

// The session is kept by reference and used on every later save, so it must outlive the screen.
SaveGameScreen::SaveGameScreen(GameSession& session)
    : tandel::BasicScreen(session.app()->farm_screen_system(), save_game_root_path),
      session_(session) {
  const std::string root = save_game_root_path;
  tandel::Skin& skin = *tandel::Skin::instance();
  back_ = std::make_unique<tandel::StringButton>(control(), root + "/back", save_game_button_style,
                                                 nullptr);
  title_ = std::make_unique<tandel::TextSpotProp>(&control(), root + "/title", std::string(),
                                                  properties::lang_property_manager_id);
  back_->set_action([this] { on_escape(); });
  back_->set_text(skin.text("root/button/back/@label"));
  title_->spot().set_text(skin.text("root/save_slot/@title"));
  fade_ = std::make_unique<FaderPushScreenEffect>(*this, *session.app(), 0.25f);
  properties_ = std::make_unique<tandel::TandelPropertyHolder>(root, false);
  follow_slot_background(*this, *properties_);
  build_slot_buttons_();
}

SaveGameScreen::~SaveGameScreen() = default;

// Buttons and texts are filled in step, so index i in either list stands for slot i. Without saved
// slots both lists stay empty and the back button is what remains to press.
void SaveGameScreen::build_slot_buttons_() {
  slot_buttons_.clear();
  slot_texts_.clear();
  SavedSlots* slots = session_.slots();
  if (slots == nullptr) return;
  const int count = slots->slot_count();
  slot_buttons_.reserve(static_cast<size_t>(count));
  slot_texts_.reserve(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) {
    const std::string path = std::string(save_game_root_path) + "/slots/slot_" + std::to_string(i);
    auto button =
        std::make_shared<tandel::StringButton>(control(), path, save_game_button_style, nullptr);
    button->disable_size_property();
    // Slots count from 0 in paths and from 1 for the player: index 0 uses slot_0 and is labelled
    // "1. ".
    button->set_text(std::to_wstring(i + 1) + L". " + save_slot_text(session_, i, true));
    // The index is captured by value, so each button keeps its own slot number after the loop has
    // moved on.
    button->set_action([this, i] { request_slot(i); });
    auto spot = std::make_shared<tandel::TextSpotProp>(&control(), path + "_text", std::string(),
                                                       properties::lang_property_manager_id);
    spot->spot().set_text(save_slot_text(session_, i, false));
    slot_buttons_.push_back(std::move(button));
    slot_texts_.push_back(std::move(spot));
  }
}

void SaveGameScreen::save_(int index) {
  saved_ = session_.save_slot(index);
  if (saved_) {
    screen_system().pop_screen();
    return;
  }
  // The slot's old file is untouched; the player learns why nothing was
  // saved before the screen closes: where and why when the disk said so.
  tandel::Skin& skin = *tandel::Skin::instance();
  // If the skin lacks the text, its key is widened char by char and shown instead, so the message
  // is never blank for want of a translation.
  std::wstring text =
      skin.text_exists(save_failed_key)
          ? skin.text(save_failed_key)
          : std::wstring(save_failed_key,
                         save_failed_key + std::char_traits<char>::length(save_failed_key));
  const std::vector<DamageNotice> failures = session_.take_write_notices();
  // Just the first notice is shown, and it replaces the general text; with no notices the general
  // text stays.
  if (!failures.empty()) text = damage_text(failures.front());
  // The member keeps the message alive while it is on the stack, and also tells on_enter_top that
  // the next return to the top follows a failed save.
  error_ = std::make_shared<MessageScreen>(*session_.app(), MessageScreen::ok_button, text);
  screen_system().push_modal_screen(*error_);
}

void SaveGameScreen::update() {
  tandel::BasicScreen::update();
  const int index = requested_slot_;
  // The request is cleared before any check, so one that is turned down below is dropped and not
  // tried again on the next update.
  requested_slot_ = -1;
  // While a question or a message is held, further slot requests are ignored, so a second modal
  // screen can't be pushed over the first.
  if (index < 0 || confirmation_ || error_) return;
  SavedSlots* slots = session_.slots();
  // The index has to fit both the buttons built earlier and the slots as they are now, since the
  // two counts are taken at different times.
  if (slots == nullptr || index >= static_cast<int>(slot_buttons_.size()) ||
      index >= slots->slot_count())
    return;
  if (slots->slot(index).is_empty()) {
    save_(index);
    return;
  }
  // The slot number is set aside here because requested_slot_ has already been cleared and the
  // answer arrives in a later call.
  slot_awaiting_confirmation_ = index;
  confirmation_ = std::make_shared<MessageScreen>(*session_.app(), MessageScreen::yes_button,
                                                  std::string("root/save_slot/@confirm"));
  screen_system().push_modal_screen(*confirmation_);
}

void SaveGameScreen::on_enter_top() {
  tandel::BasicScreen::on_enter_top();
  // The message comes first: it ends the visit whatever the slot was. With neither a message nor a
  // question held, coming to the top needs no further work.
  if (error_) {
    error_.reset();
    screen_system().pop_screen();
    return;
  }
  if (!confirmation_) return;
  MessageScreen::ButtonType answer = MessageScreen::no_button;
  const int index = slot_awaiting_confirmation_;
  // A question closed without an answer counts as no, so a taken slot is overwritten only after an
  // explicit yes.
  const bool yes = confirmation_->answer(answer) && answer == MessageScreen::yes_button;
  slot_awaiting_confirmation_ = -1;
  // The answer and index are copied out and the question released before save_ runs, because save_
  // may pop this screen or push the error message. A question still held then would be read a
  // second time on the next return to the top.
  confirmation_.reset();
  if (yes && index >= 0 && index < static_cast<int>(slot_buttons_.size()) &&
      session_.slots() != nullptr)
    save_(index);
}

void SaveGameScreen::on_escape() { screen_system().pop_screen(); }

void SaveGameScreen::draw_overlay(Quib::Graphics& g) {
  title_->spot().draw(g);
  for (const auto& text : slot_texts_) text->spot().draw(g);
}

tandel::PushScreenEffect* SaveGameScreen::create_push_effect() { return fade_.get(); }

}  // namespace orvan::velmora
