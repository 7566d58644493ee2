/*
 * Lists the autosave and the used save slots as buttons and turns a press into a load number left
 * with the session. A button's action only stores the number; the next pass through update either
 * loads it or pushes a confirmation screen, whose answer is read in on_enter_top when this screen
 * is on top again. The free functions build the slot texts from a record's day, difficulty and
 * file time, and keep a screen's background in step with a property. Labels, texts and load
 * numbers are filled together, so one index means the same entry in all three lists.
 */
#include "game/screens/load_game_screen.h"

#include <time.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <system_error>

#include "framework/graphics/memory_image.h"
#include "game/app/app.h"
#include "game/app/farm_screen_system.h"
#include "game/app/resource_manager.h"
#include "game/screens/fader_push_screen_effect.h"
#include "game/screens/message_screen.h"
#include "game/world/balance_tables.h"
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

constexpr const char* load_game_root_path = "root/screens/load_game";
constexpr const char* load_game_button_style = "root/button_styles/normal";

// Seconds from 1601 to 1970, the two epochs of file times and of time_t.
constexpr std::int64_t file_time_epoch_offset = 11644473600LL;

std::wstring two_digits(int value) {
  // Pads one digit only: 7 gives "07", 12 gives "12", and a negative number keeps its sign without
  // padding.
  return (value >= 0 && value < 10 ? L"0" : L"") + std::to_wstring(value);
}

// The local time of a file time; false when it cannot be converted.
bool local_time_of(const SaveSlotInfo& info, struct tm& out) {
  // The high half is widened before the shift, because shifting a 32-bit value by 32 is undefined.
  // File times count steps of 100 nanoseconds, so dividing by 10000000 gives seconds:
  // 129067758000000000 becomes 12906775800, and less the offset 1262302200, which is 2009-12-31
  // 23:30 UTC. The subtraction is signed, so a time before 1970 turns negative instead of wrapping
  // round.
  const std::uint64_t file_time =
      (static_cast<std::uint64_t>(info.time_high) << 32) | info.time_low;
  const std::int64_t seconds =
      static_cast<std::int64_t>(file_time / 10000000u) - file_time_epoch_offset;
  const time_t when = static_cast<time_t>(seconds);
  // The zone may have changed since the last conversion (TZ).
  tzset();
  // localtime_r is not required to read TZ itself, hence the call before it. On failure `out` must
  // not be used.
  return localtime_r(&when, &out) != nullptr;
}

// The placeholders of the time a game was saved.
void set_saved_time(tandel::TextReplacements& replacements, const struct tm& local) {
  replacements.set(L"%save_day%", two_digits(local.tm_mday));
  // tm_mon counts from 0 and tm_year from 1900: for July 2009 they hold 6 and 109, which give "07"
  // and, after the remainder by 100, "09".
  replacements.set(L"%save_month%", two_digits(local.tm_mon + 1));
  replacements.set(L"%save_hour%", two_digits(local.tm_hour));
  replacements.set(L"%save_min%", two_digits(local.tm_min));
  replacements.set(L"%save_year%", two_digits((local.tm_year + 1900) % 100));
}

// The text of an empty record. Its label already says the slot is empty,
// so the texts may give the short form beside it ("empty_sb") apart.
std::wstring empty_slot_text(bool long_form) {
  tandel::Skin& skin = *tandel::Skin::instance();
  const char* short_key = "root/save_slot/@empty_sb";
  // A skin without the short text gets the long one for both forms.
  return skin.text(!long_form && skin.text_exists(short_key) ? short_key : "root/save_slot/@empty_text");
}

// The autosave entry's label: when the file holds a game, the time it was
// written, as a used slot's label tells it; else the plain label. Empty
// when the time cannot be told.
std::wstring autosave_saved_label(GameSession& session) {
  tandel::Skin& skin = *tandel::Skin::instance();
  ProfileGames* games = session.saved_slots();
  const char* key = "root/load_slot/@autosave_text";
  // An empty result makes build_slot_buttons_ fall back to the plain label, also when the skin has
  // no text with a time in it.
  if (games == nullptr || !games->has_autosave(ProfileGames::adventure) || !skin.text_exists(key)) return {};
  std::error_code error;
  // The error code form does not throw for a file that cannot be read, for instance one removed
  // since has_autosave looked; the entry then just loses its time.
  const auto written = std::filesystem::last_write_time(games->autosave_path(ProfileGames::adventure), error);
  if (error) return {};
  // The file clock may count from another epoch than time_t, so the time goes through the system
  // clock, which counts from 1970.
  const auto since_epoch = std::chrono::duration_cast<std::chrono::seconds>(
      std::chrono::file_clock::to_sys(written).time_since_epoch());
  const time_t when = static_cast<time_t>(since_epoch.count());
  struct tm local {};
  tzset();
  if (localtime_r(&when, &local) == nullptr) return {};
  tandel::TextReplacements replacements;
  set_saved_time(replacements, local);
  return skin.formatted_text(key, replacements);
}

// The short form of a saved game's text: its day.
std::wstring short_slot_text(const SaveSlotInfo& info) {
  tandel::TextReplacements replacements;
  // Day 0 is shown as day 1, here and in the long form.
  replacements.set_number(L"%game_day%", info.day == 0 ? 1 : info.day);
  return tandel::Skin::instance()->formatted_text("root/save_slot/@sb", replacements);
}

}  // namespace

std::wstring save_slot_text(GameSession& session, int record, bool long_form) {
  tandel::Skin& skin = *tandel::Skin::instance();
  SavedSlots* slots = session.slots();
  struct tm local {};
  // The order matters: the range is checked before the record is touched, and the time is
  // converted only for a used record. Anything that fails, an unconvertible time included, ends at
  // the empty text below.
  if (slots != nullptr && record >= 0 && record < slots->slot_count() &&
      !slots->slot(record).is_empty() && local_time_of(slots->slot(record), local)) {
    const SaveSlotInfo& info = slots->slot(record);
    if (!long_form) return short_slot_text(info);
    tandel::TextReplacements replacements;
    const std::string difficulty = difficult_name(static_cast<int>(info.difficulty));
    replacements.set(L"%difficult%", skin.text("root/button/difficult/@" + difficulty));
    replacements.set_number(L"%game_day%", info.day == 0 ? 1 : info.day);
    set_saved_time(replacements, local);
    return skin.formatted_text("root/save_slot/@text", replacements);
  }
  return empty_slot_text(long_form);
}

LoadGameScreen::LoadGameScreen(GameSession& session)
    : tandel::BasicScreen(session.app()->farm_screen_system(), load_game_root_path),
      session_(session) {
  const std::string root = load_game_root_path;
  tandel::Skin& skin = *tandel::Skin::instance();
  no_slots_text_ = std::make_unique<tandel::TextSpotProp>(
      &control(), root + "/no_slots_text", std::string(), properties::lang_property_manager_id);
  title_ = std::make_unique<tandel::TextSpotProp>(&control(), root + "/title", std::string(),
                                                  properties::lang_property_manager_id);
  back_ = std::make_unique<tandel::StringButton>(control(), root + "/back", load_game_button_style,
                                                 nullptr);
  // The button belongs to this screen, so the captured pointer stays valid as long as the button
  // does.
  back_->set_action([this] { on_escape(); });
  back_->set_text(skin.text("root/button/back/@label"));
  title_->spot().set_text(skin.text("root/load_slot/@title"));

  fade_ = std::make_unique<FaderPushScreenEffect>(*this, *session.app(), 0.25f);
  properties_ = std::make_unique<tandel::TandelPropertyHolder>(root, false);
  follow_slot_background(*this, *properties_);

  ProfileGames* games = session.saved_slots();
  SavedSlots* slots = session.slots();
  // The text appears only when both sources exist and hold nothing. Without a player neither is
  // there: the code goes on to build_slot_buttons_, which adds nothing, and only the title and the
  // back button remain.
  if (games != nullptr && slots != nullptr && !games->has_autosave(ProfileGames::adventure) &&
      !slots->has_saved_slot()) {
    no_slots_text_->spot().set_text(skin.text("root/load_slot/@no_slots"));
    no_slots_shown_ = true;
    return;
  }
  no_slots_text_->spot().hide();
  build_slot_buttons_();
}

void show_slot_background(tandel::BasicScreen& screen, const std::string& image) {
  Quib::MemoryImage* picture =
      image.empty() ? nullptr : ResourceManager::instance().get_image("common", image);
  auto* screen_control = dynamic_cast<tandel::ScreenControl*>(&screen.control());
  // An empty name or a missing picture leaves the present background and size as they are.
  if (screen_control == nullptr || picture == nullptr) return;
  screen_control->set_background_image(picture);
  screen.control().set_dimensions({picture->GetWidth(), picture->GetHeight()});
}

void follow_slot_background(tandel::BasicScreen& screen, tandel::TandelPropertyHolder& holder) {
  // The callback refers to the screen, so `holder` must not outlive it. LoadGameScreen keeps its
  // holder as a member, which is destroyed before the base class.
  auto follow = [&screen](std::string image) { show_slot_background(screen, image); };
  show_slot_background(
      screen,
      holder.value("background", "",
                   properties::make_property_value_updater<std::string>(std::move(follow))));
}

// Defined here because the header only forward declares the types its unique pointers hold, and
// deleting them needs the full types.
LoadGameScreen::~LoadGameScreen() = default;

void LoadGameScreen::add_slot_(const std::string& name, const std::wstring& label,
                               const std::wstring& text, int load_number) {
  // The name picks the places in the skin for both parts: "slot_0" gives ".../slots/slot_0" for
  // the button and ".../slots/slot_0_text" for the text.
  const std::string root = std::string(load_game_root_path) + "/slots/" + name;
  auto button =
      std::make_shared<tandel::StringButton>(control(), root, load_game_button_style, nullptr);
  button->disable_size_property();
  button->set_text(label);
  // Only notes the choice. Loading changes the screen stack, so it waits for update instead of
  // happening inside the button's own action.
  button->set_action([this, load_number] { request_load(load_number); });
  auto spot = std::make_shared<tandel::TextSpotProp>(&control(), root + "_text", std::string(),
                                                     properties::lang_property_manager_id);
  spot->spot().set_text(text);
  slot_buttons_.push_back(std::move(button));
  slot_texts_.push_back(std::move(spot));
  slot_loads_.push_back(load_number);
}

void LoadGameScreen::build_slot_buttons_() {
  slot_buttons_.clear();
  slot_texts_.clear();
  slot_loads_.clear();
  SavedSlots* slots = session_.slots();
  if (slots == nullptr) return;
  tandel::Skin& skin = *tandel::Skin::instance();
  // The autosave entry never reads as empty while the file holds a game.
  ProfileGames* games = session_.saved_slots();
  const bool has_autosave = games != nullptr && games->has_autosave(ProfileGames::adventure);
  const std::wstring saved = autosave_saved_label(session_);
  // The autosave's day stands beside it as a slot's does.
  SaveSlotInfo autosave;
  // There are three outcomes: no autosave reads as empty, one that can be described shows its day,
  // and one that exists but cannot be described keeps a blank text.
  std::wstring autosave_text = has_autosave ? std::wstring() : empty_slot_text(true);
  if (has_autosave && games->describe_autosave(ProfileGames::adventure, autosave))
    autosave_text = short_slot_text(autosave);
  // The autosave always comes first with load number 0, even when only slots are used, so the
  // numbered slots start at index 1.
  add_slot_("slot_autosave", saved.empty() ? skin.text("root/load_slot/@autosave") : saved,
            autosave_text, 0);
  // `i` is the slot number the player sees and `k` the next free place on the screen. With only
  // slot 3 used, record 2 goes to place "slot_0", is labelled "3. ..." and requests load 3.
  int k = 0;
  for (int i = 1; i <= slots->slot_count(); ++i) {
    if (slots->slot(i - 1).is_empty()) continue;
    add_slot_("slot_" + std::to_string(k),
              std::to_wstring(i) + L". " + save_slot_text(session_, i - 1, true),
              save_slot_text(session_, i - 1, false), i);
    ++k;
  }
}

void LoadGameScreen::load_(int load_number) {
  session_.return_to_main_menu();
  session_.set_pending_load(load_number);
}

void LoadGameScreen::update() {
  // The base update runs first, so a request made during it is served in the same tick.
  tandel::BasicScreen::update();
  // Only a negative number means no request, as 0 is the autosave.
  if (requested_load_ < 0) return;
  if (load_without_confirmation_) {
    load_(requested_load_);
  } else if (!confirmation_) {
    // Kept apart because requested_load_ is cleared at the end of this pass, while the answer
    // comes ticks later.
    load_awaiting_confirmation_ = requested_load_;
    confirmation_ = std::make_shared<MessageScreen>(*session_.app(), MessageScreen::yes_button,
                                                    std::string("root/load_slot/@confirm"));
    screen_system().push_modal_screen(*confirmation_);
  }
  // Cleared in every case, so a request made while a confirmation is open is dropped and does not
  // replace the one being asked about.
  requested_load_ = -1;
}

void LoadGameScreen::on_enter_top() {
  tandel::BasicScreen::on_enter_top();
  // The screen also reaches the top when it is first opened, with no confirmation to read.
  if (!confirmation_) return;
  // Starts as no, and a confirmation that closed without an answer loads nothing either.
  MessageScreen::ButtonType answer = MessageScreen::no_button;
  if (confirmation_->answer(answer) && answer == MessageScreen::yes_button &&
      load_awaiting_confirmation_ >= 0)
    load_(load_awaiting_confirmation_);
  load_awaiting_confirmation_ = -1;
  // Dropping the answered screen lets the next choice ask again, since update makes a new one only
  // while this is null.
  confirmation_.reset();
}

void LoadGameScreen::on_escape() { screen_system().pop_screen(); }

void LoadGameScreen::draw_overlay(Quib::Graphics& g) {
  no_slots_text_->spot().draw(g);
  title_->spot().draw(g);
  for (const auto& text : slot_texts_) text->spot().draw(g);
}

// The effect is only lent: fade_ keeps owning it, so the caller must not delete it.
tandel::PushScreenEffect* LoadGameScreen::create_push_effect() { return fade_.get(); }

}  // namespace orvan::velmora
