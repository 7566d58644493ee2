/*
 * Runs the form in which a player's name is typed, to create a player or, when given the name of a
 * found one, to rename that one. Each update sets the OK button by valid_name_ and picks the line
 * under the field. on_ok checks the name once more, has the session's user manager create or
 * rename the user, hands the result to the session and pops the form; if no user comes back, a
 * notice is pushed and the form stays. Size, field geometry, colours and font are bound to
 * properties under the form's root.
 */
#include "game/screens/new_user_screen.h"

#include <filesystem>

#include "framework/fonts/font.h"
#include "framework/graphics/image.h"
#include "framework/widgets/edit_widget.h"
#include "framework/widgets/widget_manager.h"
#include "game/app/app.h"
#include "game/screens/fader_push_screen_effect.h"
#include "game/screens/message_screen.h"
#include "game/world/game_session.h"
#include "game/world/user.h"
#include "libs/core/text_conversion.h"
#include "libs/config/config_value.h"
#include "libs/io/directory_listing.h"
#include "libs/properties/property_manager_registry.h"
#include "libs/properties/tandel_property_holder.h"
#include "tandel/controls/control.h"
#include "tandel/controls/screen_control.h"
#include "tandel/controls/screen_system.h"
#include "tandel/skin/skin.h"
#include "tandel/widgets/edit_box.h"
#include "tandel/widgets/string_button.h"
#include "tandel/widgets/text_spot_prop.h"

namespace orvan::velmora {
namespace {

constexpr const char* new_user_root_path = "root/new_user";
constexpr const char* new_user_button_style = "root/button_styles/normal";
constexpr const char* default_font = "data/fonts/stat_control_fonts_1.txt";
constexpr const char* name_full_path = "root/headers/@new_user_name_full";
constexpr const char* name_taken_path = "root/headers/@new_user_name_taken";
constexpr const char* letter_refused_path = "root/headers/@new_user_letter_refused";
// Long enough to read the line once.
constexpr float refusal_told_seconds = 4.0f;

// The edit field the box just added to the container.
Quib::EditWidget* last_edit_widget(Quib::WidgetContainer& container) {
  // Searched from the end, where the newest widget stands.
  for (auto it = container.widgets.rbegin(); it != container.widgets.rend(); ++it)
    if (auto* found = dynamic_cast<Quib::EditWidget*>(*it)) return found;
  return nullptr;
}

}  // namespace

// An empty renamed means a new player; otherwise it names the player to rename, and the title
// changes with it. first_profile only turns off the fade.
NewUserScreen::NewUserScreen(tandel::ScreenSystem& system, GameSession& session, bool first_profile,
                             std::string renamed)
    : tandel::BasicScreen(system, new_user_root_path),
      session_(session),
      first_profile_(first_profile),
      renamed_(std::move(renamed)) {
  const std::string root = new_user_root_path;
  tandel::Skin& skin = *tandel::Skin::instance();
  Quib::Widget& widget = *control().widget();
  title_ = std::make_unique<tandel::TextSpotProp>(&control(), root + "/title", std::string(),
                                                  properties::lang_property_manager_id);
  full_sign_ = std::make_unique<tandel::TextSpotProp>(&control(), root + "/full_sign", std::string(),
                                                      properties::lang_property_manager_id);
  edit_ = std::make_unique<tandel::EditBox>(widget, root + "/edit");
  // Taken right after the box is made, before another edit field could be added. It may be null,
  // so each use below checks it first.
  edit_widget_ = last_edit_widget(widget);
  ok_ = std::make_unique<tandel::StringButton>(control(), root + "/ok", new_user_button_style,
                                               nullptr);
  cancel_ = std::make_unique<tandel::StringButton>(control(), root + "/cancel",
                                                   new_user_button_style, nullptr);
  properties_ = std::make_unique<tandel::TandelPropertyHolder>(root, false);
  // A session without an app leaves the fade null, and the form then opens without an effect.
  if (App* app = session.app()) fade_ = std::make_unique<FaderPushScreenEffect>(*this, *app, 0.25f);
  font_loader_ = std::make_unique<tandel::UniversalFontLoader>();

  ok_->set_action([this] { on_ok(); });
  cancel_->set_action([this] { on_cancel(); });
  ok_->set_text(skin.text("root/button/ok/@label"));
  cancel_->set_text(skin.text("root/button/cancel/@label"));
  edit_->set_max_width(max_name_width);
  title_->set_text_path(renamed_.empty() ? "root/headers/@enter_new_user_name"
                                         : "root/headers/@name_found_player");
  // A name is stored in Latin-1: the field holds only what will be saved.
  edit_->set_letter_rule([](wchar_t ch) { return static_cast<unsigned>(ch) <= 0xFF; },
                         [this](wchar_t) { refusal_left_ = refusal_told_seconds; });

  math::Dimensions2<int> size{800, 600};
  if (auto* screen_control = dynamic_cast<tandel::ScreenControl*>(&control()))
    if (Quib::Image* background = screen_control->background_image())
      size = {background->GetWidth(), background->GetHeight()};
  // The size has three sources: 800 by 600, replaced by the background's size if there is one,
  // which in turn is only the default for the "dimensions" property.
  control().set_dimensions(properties_->value_dimensions(
      "dimensions", size,
      properties::make_property_value_updater<math::Dimensions2<int>>(
          [this](math::Dimensions2<int> d) { control().set_dimensions(d); })));
  if (edit_widget_ != nullptr) {
    Quib::EditWidget& field = *edit_widget_;
    const auto geometry = [this, &field](const char* name, int current, int which) {
      properties_->value_int(name, current,
                             properties::make_property_value_updater<int>([&field, which](int v) {
                               // The rectangle is read afresh and one value replaced, so the other
                               // three keep what they have: a width of 200 for a field at 10, 20
                               // sized 100 by 30 gives 10, 20, 200, 30.
                               int x = field.x, y = field.y, w = field.width, h = field.height;
                               (which == 0 ? x : which == 1 ? y : which == 2 ? w : h) = v;
                               field.Resize(x, y, w, h);
                             }));
    };
    geometry("edit_x", field.x, 0);
    geometry("edit_y", field.y, 1);
    geometry("width", field.width, 2);
    geometry("height", field.height, 3);
  }
  const std::pair<const char*, std::pair<tandel::EditBox::ColorIndex, Quib::Color>> colours[] = {
      {"text_color", {tandel::EditBox::text_color, Quib::Color(255, 255, 255, 255)}},
      {"highlight_color", {tandel::EditBox::selection_color, Quib::Color(0, 0, 0, 255)}},
      {"highlight_text_color",
       {tandel::EditBox::selected_text_color, Quib::Color(255, 255, 255, 255)}}};
  for (const auto& [name, entry] : colours) {
    // Copied out of the loop entry, because the updater outlives both the entry and the table.
    const tandel::EditBox::ColorIndex index = entry.first;
    properties_->value_color(name, entry.second,
                             properties::make_property_value_updater<Quib::Color>(
                                 [this, index](Quib::Color c) { edit_->set_color(index, c); }));
  }
  font_path_ = properties_->value(
      "font", default_font,
      properties::make_property_value_updater<std::string>([this](std::string p) {
        font_path_ = std::move(p);
        apply_font_();
      }));
  // The starting path came back as a return value and is applied here; the updater applies the
  // paths it is given itself.
  apply_font_();
}

NewUserScreen::~NewUserScreen() = default;

void NewUserScreen::apply_font_() {
  // An empty path leaves the field with the font it has.
  if (font_path_.empty()) return;
  edit_->set_font(font_loader_->load(font_path_));
}

// Gives the typed name if it can be used, otherwise an empty string, which callers take as a no.
// Nothing is trimmed: " Otto" comes back with its space, while "   " and a listed name give the
// empty string. In a rename the old name counts as taken too, as long as it is listed.
std::string NewUserScreen::valid_name_() const {
  const std::string name = to_narrow_string(edit_->text());
  // Only the space counts as blank; other white space is a character.
  if (name.find_first_not_of(' ') == std::string::npos) return std::string();
  if (session_.user_manager().names().count(name) != 0) return std::string();
  return name;
}

void NewUserScreen::update() {
  tandel::BasicScreen::update();
  // Set at each update, so OK follows the text: "Bert" turns it off while a Bert is listed, and
  // one more letter, "Berta", turns it on.
  ok_->set_enabled(!valid_name_().empty());
  // Counted down before the sign is chosen, so a refusal that runs out now is gone in this same
  // update.
  if (refusal_left_ > 0.0f) refusal_left_ -= tandel::config_dt.get();
  follow_sign_();
}

// Chooses one line by rank: a refused letter first, then a taken name, then a full field. While a
// refusal is being told, a taken name waits for its line, though OK is already off.
void NewUserScreen::follow_sign_() {
  const std::string name = to_narrow_string(edit_->text());
  const char* path = refusal_left_ > 0.0f                                 ? letter_refused_path
                     : session_.user_manager().names().count(name) != 0 ? name_taken_path
                     : is_name_full()                                   ? name_full_path
                                                                        : "";
  // Most updates change nothing; leaving here spares a redraw for them.
  if (sign_path_ == path) return;
  sign_path_ = path;
  // The empty path is not passed on: the text spot keeps its old text, and draw_overlay leaves it
  // out.
  if (!sign_path_.empty()) full_sign_->set_text_path(sign_path_);
  control().mark_dirty();
}

void NewUserScreen::on_ok() {
  if (!ok_->is_enabled()) return;
  // The name is checked again: the text may have changed since the update.
  const std::string name = valid_name_();
  if (name.empty()) return;
  UserManager& users = session_.user_manager();
  std::shared_ptr<User> user =
      renamed_.empty() ? users.create_user(name) : users.rename_user(renamed_, name);
  // No user means that the create or rename failed; the session keeps the user it had.
  if (!user) {
    tell_not_made_();
    return;
  }
  session_.set_user(std::move(user));
  // Keeps a second on_ok that comes before the form is gone from getting past the first check.
  ok_->set_enabled(false);
  screen_system().pop_screen();
}

// Without an app no notice can be built, so the form just stays as it is.
void NewUserScreen::tell_not_made_() {
  App* app = session_.app();
  if (app == nullptr) return;
  UserManager& users = session_.user_manager();
  std::string reason = users.write_fault();
  if (reason.empty()) reason = "its file could not be written";
  tandel::TextReplacements replacements;
  // Tidies the path by its text alone, without asking the disk: "saves/../users" is shown as
  // "users".
  replacements.set(L"%folder%",
                   ansi_to_wide(std::filesystem::path(users.folder()).lexically_normal().string()));
  replacements.set(L"%reason%", ansi_to_wide(reason));
  // The form stays for another try or Cancel.
  message_ = std::make_shared<MessageScreen>(
      *app, MessageScreen::ok_button,
      tandel::Skin::instance()->formatted_text("root/messages/@new_user_failed", replacements));
  // The push takes a reference; message_ keeps the notice alive after this method returns, until
  // another failure replaces it.
  screen_system().push_modal_screen(*message_);
}

// Only a rename with no user yet in the session loads the found player here. If that load fails,
// the form closes all the same and the session stays without a user.
void NewUserScreen::on_cancel() {
  // A found profile left unnamed is played as it is listed.
  if (!renamed_.empty() && !session_.has_user())
    if (std::shared_ptr<User> user = session_.user_manager().load_user(renamed_))
      session_.set_user(std::move(user));
  screen_system().pop_screen();
}

// Runs again when a notice over the form closes, so the field gets the keys back without a click.
void NewUserScreen::on_enter_top() {
  tandel::BasicScreen::on_enter_top();
  edit_->set_focus();
  // Typing reaches the field only through the manager's focus.
  if (edit_widget_ != nullptr && edit_widget_->widgetManager != nullptr)
    edit_widget_->widgetManager->SetFocus(edit_widget_);
}

// Tells whether one more wide letter would go past the limit. Were the limit 200, a name 190 wide
// with a W of 15 would come to 205 and count as full, though an i might still fit; exactly 200 is
// not full. Without a field or a font the answer is no.
bool NewUserScreen::is_name_full() const {
  if (edit_widget_ == nullptr || edit_widget_->font == nullptr) return false;
  // The widest letter of the alphabet stands for whatever comes next.
  return edit_widget_->font->StringWidth(edit_->text() + L"W") > max_name_width;
}

void NewUserScreen::draw_overlay(Quib::Graphics& g) {
  title_->spot().draw(g);
  // The path decides, not the text, since the spot still holds the last line shown.
  if (!sign_path_.empty()) full_sign_->spot().draw(g);
}

// Null means no effect. Otherwise the screen still owns the fade, and the pointer is good only
// while the screen lives.
tandel::PushScreenEffect* NewUserScreen::create_push_effect() {
  return first_profile_ ? nullptr : fade_.get();
}

}  // namespace orvan::velmora
