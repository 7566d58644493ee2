/*
 * Plays a sub-quest's dialogue as a chain of pages, one for each level of nested questions, all
 * sharing the screen's path, events and finished state. Showing an item writes the screen's text
 * path and visits the dialogue, which calls back with a phrase or a question; the callback swaps
 * text and portrait and rebuilds the buttons. A click then steps within the page, opens a child
 * page, returns to the parent or ends the screen. Each update moves the fades on and asks for a
 * repaint, and the overlay draws the roll first and the pages above it.
 */
#include "game/screens/quest_dialog_screen.h"

#include <algorithm>

#include "framework/graphics/graphics.h"
#include "framework/graphics/memory_image.h"
#include "framework/graphics/rect.h"
#include "game/app/app.h"
#include "game/app/farm_screen_system.h"
#include "game/app/resource_manager.h"
#include "game/economy/quest.h"
#include "game/economy/quests.h"
#include "libs/properties/property_manager_registry.h"
#include "libs/properties/tandel_property_holder.h"
#include "tandel/controls/control_property_holder.h"
#include "tandel/skin/skin.h"
#include "tandel/spots/image_spot.h"
#include "tandel/spots/text_spot.h"
#include "tandel/widgets/image_push_button.h"
#include "tandel/widgets/property_spot_holder.h"
#include "tandel/widgets/string_button.h"
#include "tandel/widgets/string_push_button.h"
#include "tandel/widgets/text_spot_prop.h"

namespace orvan::velmora {
namespace {

constexpr const char* quest_dialog_root_path = "root/quest_dialog";
constexpr const char* quest_dialog_button_style = "root/button_styles/normal";
// The trailing slash matters, because the talker's name is appended directly.
constexpr const char* talkers = "data/game/towns/quests/talkers/";
// A fade-out or fade-in lasts a quarter of a second.
constexpr float fade_speed = 4.0f;

// Without a skin the path itself becomes the text, widened character by character, which suits
// plain ASCII paths.
std::wstring quest_dialog_skin_text(const std::string& path) {
  tandel::Skin* skin = tandel::Skin::instance();
  return skin != nullptr ? skin->text(path) : std::wstring(path.begin(), path.end());
}

// A phrase with no talker yields null, which the callers pass on as "no portrait".
Quib::MemoryImage* talker_image(const std::string& talker) {
  return talker.empty() ? nullptr
                        : ResourceManager::instance().get_image("quests", talkers + talker);
}

// Null counts as 0 by 0, so a page without a portrait also drops the size of the previous one.
math::Dimensions2<int> size_of(Quib::MemoryImage* image) {
  return image != nullptr ? math::Dimensions2<int>{image->GetWidth(), image->GetHeight()}
                          : math::Dimensions2<int>{0, 0};
}

}  // namespace

// Cuts the picture into a left cap, a middle and a right cap. The caps scale by the height alone
// and the middle takes whatever width is left. The early returns also keep the division by the
// source height from meeting a zero.
void draw_button_plate(Quib::Graphics& g, Quib::MemoryImage* plate, int x, int y, int w, int h) {
  if (plate == nullptr) return;
  const int sw = plate->GetWidth();
  const int sh = plate->GetHeight();
  if (sw <= 0 || sh <= 0 || h <= 0) return;
  // A 100 by 40 plate drawn at 200 by 60 has source caps of min(20, 50) = 20 and drawn caps of
  // min(20 * 60 / 40, 100) = 30, so 60 source pixels of middle stretch over 140. The limit of w /
  // 2 keeps the two caps from overlapping on a narrow target.
  const int cap = std::min(sh / 2, sw / 2);
  const int dest_cap = std::min(cap * h / sh, w / 2);
  g.DrawImage(plate, Quib::Rect(x, y, dest_cap, h), Quib::Rect(0, 0, cap, sh));
  g.DrawImage(plate, Quib::Rect(x + dest_cap, y, w - 2 * dest_cap, h),
              Quib::Rect(cap, 0, sw - 2 * cap, sh));
  g.DrawImage(plate, Quib::Rect(x + w - dest_cap, y, dest_cap, h),
              Quib::Rect(sw - cap, 0, cap, sh));
}

// --- a page -----------------------------------------------------------------------------

QuestDialogScreen::DialogPage::DialogPage(QuestDialogScreen& screen, const QuestDialog& dialog,
                                          DialogPage* parent, std::string level_base)
    : parent_(parent), screen_(&screen), dialog_(&dialog), level_base_(std::move(level_base)) {
  const std::string root = quest_dialog_root_path;
  tandel::Control& control = screen.control();
  portrait_ = std::make_unique<tandel::ImageSpot>();
  text_ = std::make_unique<tandel::TextSpotProp>(&control, root + "/text", std::string(),
                                                 properties::lang_property_manager_id);
  text_->spot().set_align(1);
  text_->spot().set_balanced_lines(true);
  next_ = std::make_unique<tandel::ImagePushButton>(control, root + "/next");
  prev_ = std::make_unique<tandel::ImagePushButton>(control, root + "/prev");
  // The actions capture the page itself, so the arrows must not outlive it; the page owns them
  // both.
  next_->set_action([this] { on_next(); });
  prev_->set_action([this] { on_prev(); });
  portrait_holder_ = std::make_unique<tandel::PropertySpotHolder>(
      portrait_.get(), &control, root + "/talker", false, properties::lang_property_manager_id);
  next_holder_ = std::make_unique<tandel::PropertyControlHolder>(
      *next_, root + "/next", properties::lang_property_manager_id);
  prev_holder_ = std::make_unique<tandel::PropertyControlHolder>(
      *prev_, root + "/prev", properties::lang_property_manager_id);
  screen_holder_ =
      std::make_unique<tandel::TandelPropertyHolder>(root, properties::lang_property_manager_id);
  // A missing gap counts as 0. The value has to begin with a number, since std::stoi throws
  // otherwise.
  answers_gap_ = std::stoi(screen_holder_->value("answers_gap", "0"));
  plate_ =
      ResourceManager::instance().get_image("common", screen_holder_->value("answer_plate", ""));
  // The updater registered with the line re-reads the gap and the plate as well. A new plate shows
  // at the next draw, but answers already placed keep their positions until a question is shown
  // again.
  buttons_line_ = screen_holder_->value_position(
      "buttons_down_line", {0, 0},
      properties::make_property_value_updater<std::string>([this](const std::string&) {
        answers_gap_ = std::stoi(screen_holder_->value("answers_gap", "0"));
        plate_ = ResourceManager::instance().get_image("common",
                                                       screen_holder_->value("answer_plate", ""));
        buttons_line_ = screen_holder_->value_position("buttons_down_line", {0, 0});
      }));
}

// The holders go before the controls and spots they were built on, and the screen's holder goes
// first because its updater writes into this page.
QuestDialogScreen::DialogPage::~DialogPage() {
  screen_holder_.reset();
  prev_holder_.reset();
  next_holder_.reset();
  portrait_holder_.reset();
  child_.reset();
  clear_buttons_();
  prev_.reset();
  next_.reset();
  text_.reset();
  portrait_.reset();
}

// Follows the children for as long as their text is visible. Existence alone would not do: after a
// nested question leads back, the parent still owns the hidden child, and the parent is the page
// shown.
QuestDialogScreen::DialogPage& QuestDialogScreen::DialogPage::shown_page() {
  DialogPage* page = this;
  while (page->child_ && page->child_->text_->spot().is_visible()) page = page->child_.get();
  return *page;
}

// Detaches each button explicitly, so its removal does not rest on this being the last shared
// pointer. The style holders go along with the buttons, as their updaters keep raw pointers to
// them.
void QuestDialogScreen::DialogPage::clear_buttons_() {
  for (const auto& button : buttons_) button->detach();
  buttons_.clear();
  style_holders_.clear();
}

// Shows the item at the current index, or nothing when the index is past the end, as in an empty
// dialogue. The arrows are brought up to date in both cases.
void QuestDialogScreen::DialogPage::show_item() {
  if (index_ < dialog_->item_count()) {
    std::string key = level_base_;
    // The screen's path follows the item before the item is shown.
    const QuestDialogItem& item = dialog_->items()[index_];
    // Phrases are numbered from 1, so index 0 gives "/phrase_1/@text" after the level's base,
    // while a question carries no number. The path must be set before the visit, because
    // on_question receives no key and reads it from the screen.
    screen_->text_path_ = key + (item.phrase ? "/phrase_" + std::to_string(index_ + 1) + "/@text"
                                             : std::string("/question/@text"));
    dialog_->visit(index_, *this, key);
  }
  update_nav_buttons();
}

// A single item needs no arrows, so they are hidden. With three items, index 0 enables next alone,
// index 1 both and index 2 previous alone. An empty dialogue leaves both visible but disabled.
void QuestDialogScreen::DialogPage::update_nav_buttons() {
  const std::size_t count = dialog_->item_count();
  next_->set_visible(count != 1);
  prev_->set_visible(count != 1);
  prev_->set_enabled(index_ > 0);
  // Adding to the index instead of subtracting from the unsigned count keeps a count of 0 from
  // wrapping round.
  next_->set_enabled(index_ + 1 < count);
}

// Without a skin the text becomes empty here, unlike button labels, which fall back to their path.
void QuestDialogScreen::DialogPage::take_text_(const std::string& path) {
  tandel::Skin* skin = tandel::Skin::instance();
  text_->spot().set_text(skin != nullptr ? skin->text(path) : std::wstring());
  text_->set_text_path(path);
}

// Either swaps text and portrait at once or leaves them pending for update() to swap when the
// fade-out reaches zero. A second call during a fade overwrites the pending pair, so quick clicks
// end on the last item asked for.
void QuestDialogScreen::DialogPage::show_text_(const std::string& path, Quib::MemoryImage* image) {
  if (alpha_ > 0.0f && screen_->entered_top_) {
    // The shown text and portrait stay until the fade-out ends.
    fading_ = true;
    // Widened one character at a time; update() narrows it back the same way.
    pending_text_path_.assign(path.begin(), path.end());
    pending_image_ = image;
    return;
  }
  take_text_(path);
  portrait_->set_image(image);
  portrait_->set_dimensions(size_of(image));
}

// Every phrase gets a fresh OK button, which is visible on the last item alone. It finishes the
// screen, so the sub-quest's actions run.
void QuestDialogScreen::DialogPage::on_phrase(const QuestDialogPhrase& phrase,
                                              const std::string& key) {
  screen_->text_path_ = key;
  show_text_(key, talker_image(phrase.talker));
  clear_buttons_();
  auto ok = std::make_shared<tandel::StringButton>(screen_->control(),
                                                   std::string(quest_dialog_root_path) + "/ok",
                                                   quest_dialog_button_style, nullptr);
  ok->set_text(quest_dialog_skin_text("root/button/ok/@label"));
  ok->set_action([screen = screen_] { screen->finish(); });
  ok->set_visible(index_ + 1 == dialog_->item_count());
  buttons_.push_back(std::move(ok));
}

// Rebuilds the answers from the conditions as they stand now, which is why coming back to a
// question may offer a different set.
void QuestDialogScreen::DialogPage::on_question(const QuestDialogQuestion& question) {
  Quib::MemoryImage* image = talker_image(question.phrase().talker);
  // With no fade under way the new portrait appears at once and the text alone fades. During a
  // fade the old portrait stays until update() swaps both.
  if (!fading_) {
    portrait_->set_image(image);
    portrait_->set_dimensions(size_of(image));
  }
  show_text_(screen_->text_path_, image);
  clear_buttons_();
  int total = 0;
  for (std::size_t k = 0; k < question.answer_count(); ++k) {
    const std::shared_ptr<QuestDialogAnswer> answer = question.answer(k);
    // Inactive answers are skipped but k still counts them. With the second of three inactive
    // there are two buttons, and the last one carries k = 2, which becomes "answer_3" in the path.
    if (!answer || !answer->is_active(*screen_->events_)) continue;
    auto button = std::make_shared<tandel::StringPushButton>(screen_->control());
    auto style = std::make_shared<tandel::TandelPropertyHolder>(
        quest_dialog_button_style, properties::lang_property_manager_id);
    tandel::StringPushButton* b = button.get();
    const auto font = [](const std::string& name) -> Quib::Font* {
      tandel::Skin* skin = tandel::Skin::instance();
      return skin != nullptr && !name.empty() ? skin->find_font(name) : nullptr;
    };
    // The returned updater copies the button pointer, setter and font lookup, because it may run
    // long after this loop pass has ended.
    const auto font_updater = [&](void (tandel::StringPushButton::*setter)(Quib::Font*)) {
      return properties::make_property_value_updater<std::string>(
          [b, setter, font](const std::string& name) { (b->*setter)(font(name)); });
    };
    // The updater reads the colour again through the holder and ignores the string it is given. It
    // keeps a raw pointer to the holder, which style_holders_ keeps alive alongside the button.
    const auto colour_updater = [&](void (tandel::StringPushButton::*setter)(const Quib::Color&),
                                    const char* name) {
      tandel::TandelPropertyHolder* holder = style.get();
      return properties::make_property_value_updater<std::string>(
          [b, setter, holder, name](const std::string&) {
            (b->*setter)(holder->value_color(name, {255, 255, 255, 255}));
          });
    };
    b->set_normal_font(font(
        style->value("normal_font", "", font_updater(&tandel::StringPushButton::set_normal_font))));
    b->set_active_font(font(
        style->value("active_font", "", font_updater(&tandel::StringPushButton::set_active_font))));
    b->set_disabled_font(font(style->value(
        "disabled_font", "", font_updater(&tandel::StringPushButton::set_disabled_font))));
    (void)style->value("sound_path", "data/sounds/buttons/simple_button_%state%");
    b->set_normal_color(style->value_color(
        "normal_color", {255, 255, 255, 255},
        colour_updater(&tandel::StringPushButton::set_normal_color, "normal_color")));
    b->set_active_color(style->value_color(
        "active_color", {255, 255, 255, 255},
        colour_updater(&tandel::StringPushButton::set_active_color, "active_color")));
    b->set_disabled_color(style->value_color(
        "disabled_color", {255, 255, 255, 255},
        colour_updater(&tandel::StringPushButton::set_disabled_color, "disabled_color")));
    b->set_pressed_scale(std::stof(style->value("on_select_scale", "0.95")));
    b->set_label(answer->text());
    // The action keeps a raw pointer, so the answer has to outlive its button.
    const QuestDialogAnswer* chosen = answer.get();
    b->set_action([this, chosen, k] { on_answer(*chosen, k); });
    // The first button adds its height alone and later ones add a gap too, so the total has no gap
    // at either end.
    total += b->dimensions().height() + (buttons_.empty() ? 0 : answers_gap_);
    buttons_.push_back(std::move(button));
    style_holders_.push_back(std::move(style));
  }
  if (buttons_.empty()) {
    // Nothing may be answered yet: the player leaves the dialogue as it
    // stands, without the sub-quest's actions.
    auto ok = std::make_shared<tandel::StringButton>(screen_->control(),
                                                     std::string(quest_dialog_root_path) + "/ok",
                                                     quest_dialog_button_style, nullptr);
    ok->set_text(quest_dialog_skin_text("root/button/ok/@label"));
    ok->set_action([screen = screen_] { screen->close(); });
    buttons_.push_back(std::move(ok));
    return;
  }
  // The stack ends on the line and grows upwards. Two answers 30 high with a gap of 14 total 74,
  // so a line at 436 puts them at 362 and 406, and the second ends at 436.
  int y = buttons_line_.y() - total;
  for (const auto& button : buttons_) {
    const math::Dimensions2<int> size = button->dimensions();
    button->set_position({buttons_line_.x() - size.width() / 2, y});
    y += size.height() + answers_gap_;
  }
}

// There is no bound here: the arrow is disabled on the last item, and show_item() visits nothing
// past the end.
void QuestDialogScreen::DialogPage::on_next() {
  ++index_;
  show_item();
}

void QuestDialogScreen::DialogPage::on_prev() {
  if (index_ > 0) --index_;
  show_item();
}

// Runs the answer's actions first, so a question shown next sees their effect on its conditions. A
// nested dialogue with no items counts as none.
void QuestDialogScreen::DialogPage::on_answer(const QuestDialogAnswer& answer, std::size_t k) {
  answer.run_actions(*screen_->events_);
  const std::shared_ptr<QuestDialog>& nested = answer.dialog();
  if (nested && nested->item_count() > 0) {
    hide();
    auto child = std::make_shared<DialogPage>(
        *screen_, *nested, this, level_base_ + "/question/answer_" + std::to_string(k + 1));
    // The child starts with full alpha on a screen already on top, so its first text is left
    // pending. Without these copies it would fade out from an empty page.
    if (screen_->entered_top_ && alpha_ > 0.0f) {
      // The fade-out starts from what was on screen.
      child->text_->spot().set_text(text_->spot().text());
      child->portrait_->set_image(portrait_->image());
      child->portrait_->set_dimensions(portrait_->dimensions());
    }
    // The old child (and its buttons) go only after this click is over.
    std::swap(child_, child);
    child_->show_item();
    // After the swap this is the former child, or null the first time. Null does no harm, as
    // retired_ is only filled and cleared.
    screen_->retired_.push_back(std::move(child));
    return;
  }
  // The clicked button belongs to this page, which the parent still owns as its child, so it
  // survives the rebuilding of the parent's buttons. show() must come before show_item(), since it
  // makes the old buttons visible and the rebuild then replaces them.
  if (parent_ != nullptr) {
    hide();
    parent_->show();
    parent_->show_item();
    return;
  }
  screen_->finish();
}

void QuestDialogScreen::DialogPage::hide() {
  next_->set_visible(false);
  prev_->set_visible(false);
  text_->spot().set_visible(false);
  portrait_->set_visible(false);
  for (const auto& button : buttons_) button->set_visible(false);
}

// The arrows go through update_nav_buttons(), so that a level with one item does not get them
// back.
void QuestDialogScreen::DialogPage::show() {
  update_nav_buttons();
  text_->spot().set_visible(true);
  portrait_->set_visible(true);
  for (const auto& button : buttons_) button->set_visible(true);
}

// Fades out, swaps in the pending text and portrait at zero, and fades in from the next call on.
// With dt = 0.04 the alpha moves by 0.16, so each direction takes seven calls.
bool QuestDialogScreen::DialogPage::update(float dt) {
  const float before = alpha_;
  if (fading_) {
    alpha_ -= dt * fade_speed;
    if (alpha_ <= 0.0f) {
      fading_ = false;
      alpha_ = 0.0f;
      const std::string path(pending_text_path_.begin(), pending_text_path_.end());
      take_text_(path);
      portrait_->set_image(pending_image_);
      portrait_->set_dimensions(size_of(pending_image_));
    }
  } else if (alpha_ < 1.0f) {
    alpha_ = std::min(1.0f, alpha_ + dt * fade_speed);
  }
  const bool changed = alpha_ != before;
  // The child is updated before the page's own change is looked at; the other way round, the short
  // circuit would stall the child's fade.
  return (child_ && child_->update(dt)) || changed;
}

void QuestDialogScreen::DialogPage::draw(Quib::Graphics& g) {
  tandel::TextSpot& text = text_->spot();
  Quib::Color colour = text.color();
  colour.alpha = static_cast<int>(alpha_ * 255.0f);
  text.set_color(colour);
  Quib::MemoryImage* image = portrait_->image();
  if (image != nullptr && portrait_->is_visible()) {
    const math::Point2<int> at = portrait_->position();
    // A portrait that already equals the pending one is drawn solid, so a talker who goes on
    // speaking does not blink while the text fades.
    const float alpha = image == pending_image_ ? 1.0f : alpha_;
    draw_image_alpha(g, image, static_cast<float>(at.x()), static_cast<float>(at.y()), alpha, 800,
                     600);
  }
  if (plate_ != nullptr) {
    // Answers sit on plates, the rest of the screen's buttons have their own.
    for (const auto& button : buttons_) {
      // The cast picks out the answers, as the OK buttons are of another type and get no plate
      // here.
      if (!button->is_visible() || dynamic_cast<tandel::StringPushButton*>(button.get()) == nullptr)
        continue;
      const math::Point2<int> at = button->position();
      const math::Dimensions2<int> size = button->dimensions();
      // The plate reaches 28 pixels past the button on the left and right and 5 above and below: a
      // 100 by 30 button at (50, 40) gets a 156 by 40 plate at (22, 35).
      draw_button_plate(g, plate_, at.x() - 28, at.y() - 5, size.width() + 56, size.height() + 10);
    }
  }
  text.set_rect_alignment_ver(1);
  text.draw(g);
  if (child_) child_->draw(g);
}

// --- the screen -------------------------------------------------------------------------

QuestDialogScreen::QuestDialogScreen(App& app, SubQuest& sub_quest, QuestsEvents& events,
                                     const std::string& town)
    : tandel::BasicScreen(app.farm_screen_system(), quest_dialog_root_path),
      events_(&events),
      sub_quest_(&sub_quest),
      dialog_(sub_quest.dialog() ? sub_quest.dialog() : std::make_shared<QuestDialog>()),
      step_(static_cast<float>(app.update_step_ms()) / 1000.0f),
      fade_(*this, app, 0.25f) {
  // Actions run from the dialogue may take the quest out of its town: the
  // screen keeps the quest and the sub-quest alive until it is gone.
  if (Quest* owner = sub_quest.quest()) {
    // A quest outside a collection leaves this holder empty, and its owner must then keep it
    // alive.
    if (owner->collection() != nullptr) quest_holder_ = owner->collection()->find(owner->name());
    // The name alone is not enough: another sub-quest found under it would not keep this one
    // alive.
    const auto found = owner->sub_quests().find(sub_quest.name());
    if (found != owner->sub_quests().end() && found->second.get() == &sub_quest)
      sub_quest_holder_ = found->second;
  }
  const std::string quest =
      sub_quest.quest() != nullptr ? sub_quest.quest()->name() : std::string();
  base_path_ =
      "root/quests/" + town + "/quests/" + quest + "/sub_quests/" + sub_quest.name() + "/dialog";
  text_path_ = base_path_;
  control().set_position({0, 0});
  control().set_dimensions({800, 600});
  page_ = std::make_shared<DialogPage>(*this, *dialog_, nullptr, base_path_);
  // The screen is not on top yet, so the first item is put up at once, without a page fade.
  page_->show_item();
  roll_ = ResourceManager::instance().get_image("common", "data/main_menu/dialog_roll");
}

// Pages point back to the screen and its dialogue, so they go while every member still stands.
QuestDialogScreen::~QuestDialogScreen() {
  page_.reset();
  retired_.clear();
}

// From here on, changes of text on a page fade.
void QuestDialogScreen::on_enter_top() {
  tandel::BasicScreen::on_enter_top();
  entered_top_ = true;
}

void QuestDialogScreen::update() {
  tandel::BasicScreen::update();
  retired_.clear();
  // The page is drawn over the screen's controls: a fade repaints the screen.
  if (page_->update(step_)) control().mark_dirty();
}

void QuestDialogScreen::draw_overlay(Quib::Graphics& g) {
  if (roll_ != nullptr) {
    const math::Dimensions2<int> size = control().dimensions();
    g.DrawImage(roll_, (size.width() - roll_->GetWidth()) / 2,
                (size.height() - roll_->GetHeight()) / 2);
  }
  page_->draw(g);
}

// The flag is set before the actions run, so an action that leads back to finish() or close()
// cannot run them again or pop a second screen.
void QuestDialogScreen::finish() {
  if (finished_) return;
  finished_ = true;
  sub_quest_->run_actions(*events_);
  screen_system().pop_screen();
}

// Shares the flag with finish(), so whichever comes first decides whether the sub-quest's actions
// run.
void QuestDialogScreen::close() {
  if (finished_) return;
  finished_ = true;
  screen_system().pop_screen();
}

}  // namespace orvan::velmora
