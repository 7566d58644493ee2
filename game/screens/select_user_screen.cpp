/*
 * Lets the player pick, create or delete a profile and makes the picked one the session's user.
 * Control comes back to on_enter_top() at the first showing and after each form or message closes;
 * from the session's state it decides whether to show a notice, close, or refill the list and
 * select a row. The buttons lead to choose_selected(), on_new() and on_delete(), which all work on
 * the selected row. sub_screen_ keeps the form or message on top alive, and keep_list_ carries
 * word from a delete answer to the next entry.
 */
#include "game/screens/select_user_screen.h"

#include "framework/graphics/image.h"
#include "framework/widgets/list_widget.h"
#include "framework/widgets/scrollbar_widget.h"
#include "framework/widgets/widget_manager.h"
#include "game/app/app.h"
#include "game/app/farm_screen_system.h"
#include "game/controls/list_box_control.h"
#include "game/screens/main_menu_screen.h"
#include "game/screens/message_screen.h"
#include "game/screens/new_user_screen.h"
#include "game/world/game_session.h"
#include "game/world/user.h"
#include "libs/core/text_conversion.h"
#include "libs/io/directory_listing.h"
#include "libs/properties/property_manager_registry.h"
#include "libs/properties/tandel_property_holder.h"
#include "tandel/controls/control.h"
#include "tandel/controls/screen_control.h"
#include "tandel/skin/skin.h"
#include "tandel/widgets/scroll_bar.h"
#include "tandel/widgets/string_button.h"
#include "tandel/widgets/text_spot_prop.h"

namespace orvan::velmora {
namespace {

constexpr const char* select_user_root_path = "root/select_user";
constexpr const char* select_user_button_style = "root/button_styles/normal";

// Used while the base class is being built, so the session must have its app by then.
tandel::ScreenSystem& screens_of(GameSession& session) {
  return session.app()->farm_screen_system();
}

}  // namespace

SelectUserScreen::SelectUserScreen(GameSession& session, bool automatic_choice)
    : tandel::BasicScreen(screens_of(session), select_user_root_path),
      session_(session),
      automatic_choice_(automatic_choice) {
  const std::string root = select_user_root_path;
  tandel::Skin& skin = *tandel::Skin::instance();
  ok_ = std::make_unique<tandel::StringButton>(control(), root + "/ok", select_user_button_style,
                                               nullptr);
  new_ = std::make_unique<tandel::StringButton>(control(), root + "/new", select_user_button_style,
                                                nullptr);
  delete_ = std::make_unique<tandel::StringButton>(control(), root + "/delete",
                                                   select_user_button_style, nullptr);
  list_ = std::make_unique<ListBoxControl>(*control().widget(), root + "/list_box");
  title_ = std::make_unique<tandel::TextSpotProp>(&control(), root + "/title", std::string(),
                                                  properties::lang_property_manager_id);
  title_->set_text_path("root/titles/@select_user");
  properties_ = std::make_unique<tandel::TandelPropertyHolder>(root, false);
  list_properties_ = std::make_unique<tandel::TandelPropertyHolder>(root + "/list_box", false);
  font_loader_ = std::make_unique<tandel::UniversalFontLoader>();

  ok_->set_action([this] { choose_selected(); });
  new_->set_action([this] { on_new(); });
  delete_->set_action([this] { on_delete(); });
  // The row passed in is ignored; the list's own selection decides, just as for the OK button.
  list_->set_on_double_click([this](int) { choose_selected(); });
  ok_->set_text(skin.text("root/button/ok/@label"));
  new_->set_text(skin.text("root/button/new_user/@label"));
  delete_->set_text(skin.text("root/button/delete/@label"));

  // Three sources in rising order of weight: 800 by 600, the background image's size if there is
  // one, and the "dimensions" property.
  math::Dimensions2<int> size{800, 600};
  if (auto* screen_control = dynamic_cast<tandel::ScreenControl*>(&control()))
    if (Quib::Image* background = screen_control->background_image())
      size = {background->GetWidth(), background->GetHeight()};
  control().set_dimensions(properties_->value_dimensions(
      "dimensions", size,
      properties::make_property_value_updater<math::Dimensions2<int>>(
          [this](math::Dimensions2<int> d) { control().set_dimensions(d); })));

  Quib::ListWidget& w = list_->widget();
  // The widget's present geometry is the fallback for each number the properties leave out. The
  // numbers are members because the callbacks write to them later.
  list_x_ = w.x, list_y_ = w.y, list_width_ = w.width, list_height_ = w.height;
  // Each callback stores its own number and then applies all four, so a new "list_box_width" alone
  // resizes the list with the other three unchanged.
  for (auto [name, target] :
       {std::pair{"list_box_x", &list_x_}, std::pair{"list_box_y", &list_y_},
        std::pair{"list_box_width", &list_width_}, std::pair{"list_box_height", &list_height_}})
    *target = list_properties_->value_int(
        name, *target, properties::make_value_updater(target, [this] { apply_list_geometry_(); }));
  list_properties_->value(
      "list_box_font", list_->skin_path() + "/font",
      properties::make_property_value_updater<std::string>([this](std::string path) {
        // A path that yields no font leaves the list with the one it has.
        if (Quib::Font* font = font_loader_->load(path)) list_->widget().font = font;
      }));
  const std::pair<const char*, int> colours[] = {
      {"background_color", Quib::ListWidget::COLOR_BKG},
      {"border_color", Quib::ListWidget::COLOR_OUTLINE},
      {"text_color", Quib::ListWidget::COLOR_TEXT},
      {"highlight_color", Quib::ListWidget::COLOR_HIGHLIGHT},
      {"select_color", Quib::ListWidget::COLOR_SELECT},
      {"select_text_color", Quib::ListWidget::COLOR_SELECT_TEXT}};
  // The index is copied into the callback, which outlives the loop. The fallback is the widget's
  // own colour, or a fully transparent one where it has none.
  for (const auto& [name, index] : colours)
    list_properties_->value_color(
        name, w.GetColorOr(index, Quib::Color(0, 0, 0, 0)),
        properties::make_property_value_updater<Quib::Color>(
            [this, index = index](Quib::Color c) { list_->widget().SetColor(index, c); }));
  apply_list_geometry_();
}

SelectUserScreen::~SelectUserScreen() = default;

void SelectUserScreen::apply_list_geometry_() {
  if (list_) list_->widget().Resize(list_x_, list_y_, list_width_, list_height_);
}

// Names are widened for the list and narrowed again wherever a row is used as a profile name, so a
// name must survive both conversions to be found again.
void SelectUserScreen::fill_list_() {
  list_->remove_all();
  for (const std::string& name : session_.user_manager().names())
    list_->add_line(ansi_to_wide(name));
}

// Selects the first row with the remembered name and scrolls to it. If no row matches, the
// selection stays as it was.
void SelectUserScreen::select_last_user_() {
  const std::string last = session_.user_manager().last_user();
  for (int i = 0; i < list_->line_count(); ++i) {
    if (to_narrow_string(list_->line(i)) != last) continue;
    list_->set_selected_index(i);
    if (tandel::ScrollBar* bar = list_->scroll_bar()) bar->SetValue(i);
    return;
  }
}

void SelectUserScreen::on_enter_top() {
  // Before a profile is asked for or chosen: none could be kept.
  std::optional<DamageNotice> folder;
  if (session_.app() != nullptr) folder = session_.take_folder_notice();
  if (folder) {
    tandel::BasicScreen::on_enter_top();
    sub_screen_ =
        std::make_shared<MessageScreen>(*session_.app(), MessageScreen::ok_button, damage_text(*folder));
    screen_system().push_modal_screen(*sub_screen_);
    // Leaving before first_entry_ is cleared saves the first-entry steps, such as the automatic
    // choice, for the entry after the message closes.
    return;
  }
  list_->set_focus();
  tandel::BasicScreen::on_enter_top();
  // Keys reach the list only through the manager's focus.
  if (Quib::WidgetManager* manager = list_->widget().widgetManager)
    manager->SetFocus(&list_->widget());
  // The form or question that just closed.
  sub_screen_.reset();
  // A user is already set, for example by the form that just closed, so there is nothing left to
  // choose. The name is remembered for the next start and the screen goes.
  if (session_.has_user()) {
    session_.user_manager().set_last_user(session_.user()->name());
    screen_system().pop_screen();
    return;
  }
  // After a delete question the rows are already right and are kept; otherwise they are read anew,
  // which brings in new or renamed profiles.
  if (!keep_list_) fill_list_();
  if (first_entry_) {
    first_entry_ = false;
    // With no profiles there is nothing to pick, so the form for the first one opens at once.
    if (list_->line_count() == 0) {
      open_new_user_(true);
    } else if (automatic_choice_) {
      // A single profile is taken whether or not it was the last one used; among several, the last
      // user is looked for. If no row ends up selected, choose_selected() returns and the list
      // stays open.
      if (list_->line_count() == 1)
        list_->set_selected_index(0);
      else
        select_last_user_();
      choose_selected();
    } else {
      select_last_user_();
    }
  } else {
    // Later entries only select. Choosing here would take the decision from a player who has just
    // come back from a form.
    select_last_user_();
  }
  // The flag holds for one entry only.
  keep_list_ = false;
}

void SelectUserScreen::choose_selected() {
  // A double click and OK can both arrive before the screen is gone; the second must not load a
  // user or pop another screen.
  if (choice_made_) return;
  const int index = list_->selected_index();
  if (index < 0 || index >= list_->line_count()) return;
  const std::string name = to_narrow_string(list_->line(index));
  // A profile found without its name is given one first.
  if (session_.user_manager().is_named_by_game(name)) {
    // choice_made_ is still false here, so the player can choose again after coming back from the
    // form.
    open_new_user_(false, name);
    return;
  }
  std::shared_ptr<User> user = session_.user_manager().load_user(name);
  // A profile that cannot be loaded leaves the screen open with nothing changed, and another can
  // be tried.
  if (!user) return;
  choice_made_ = true;
  session_.user_manager().set_last_user(name);
  session_.set_user(std::move(user));
  screen_system().pop_screen();
}

// OK and Delete follow the selection at every update. With an empty list no index is in range, so
// both are off.
void SelectUserScreen::update() {
  tandel::BasicScreen::update();
  const int index = list_->selected_index();
  const bool selected = index >= 0 && index < list_->line_count();
  ok_->set_enabled(selected);
  delete_->set_enabled(selected);
}

void SelectUserScreen::open_new_user_(bool first_profile, const std::string& renamed) {
  // The member must own the form before it is pushed, since the push is given only a reference.
  sub_screen_ = std::make_shared<NewUserScreen>(screen_system(), session_, first_profile, renamed);
  screen_system().push_modal_screen(*sub_screen_);
}

void SelectUserScreen::on_new() { open_new_user_(false); }

void SelectUserScreen::on_delete() {
  const int index = list_->selected_index();
  if (index < 0 || index >= list_->line_count()) return;
  tandel::TextReplacements replacements;
  replacements.set(L"%name%", list_->line(index));
  const std::wstring text =
      tandel::Skin::instance()->formatted_text("root/delete_confirmation/@text", replacements);
  sub_screen_ = std::make_shared<MessageScreen>(*session_.app(), MessageScreen::yes_button, text,
                                                [this](int answer) { on_delete_answer(answer); });
  screen_system().push_modal_screen(*sub_screen_);
}

void SelectUserScreen::on_delete_answer(int answer) {
  // The row is looked up again, because the answer comes some time after the question was asked.
  const int index = list_->selected_index();
  if (answer == MessageScreen::yes_button && index >= 0 && index < list_->line_count()) {
    // The name is copied out before its row is removed, as delete_user() still needs it.
    const std::string name = to_narrow_string(list_->line(index));
    list_->remove_line(index);
    session_.user_manager().delete_user(name);
  }
  // Set for a no as well: the rows are then unchanged, and the next on_enter_top() need not read
  // them again.
  keep_list_ = true;
  select_last_user_();
}

void SelectUserScreen::draw_overlay(Quib::Graphics& g) { title_->spot().draw(g); }

}  // namespace orvan::velmora
