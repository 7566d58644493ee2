/*
 * Builds the quest log screen from skin paths and scrolls its list by moving one tall control up
 * and down behind a window control. The constructor makes the window first, then the list as its
 * child, and sets the button actions once both exist. From then on the list's y position is the
 * whole scroll state: 0 shows the top, and window height minus list height, negative when the list
 * overflows, shows the bottom. Both scroll handlers clamp y to that range and then work out again
 * which buttons are enabled.
 */
#include "game/screens/quest_list_screen.h"

#include "framework/graphics/memory_image.h"
#include "game/app/app.h"
#include "game/app/farm_screen_system.h"
#include "game/app/resource_manager.h"
#include "game/controls/quest_list_controls.h"
#include "game/economy/quest_log.h"
#include "game/world/game.h"
#include "libs/properties/property_manager_registry.h"
#include "libs/properties/tandel_property_holder.h"
#include "tandel/controls/control_property_holder.h"
#include "tandel/controls/events.h"
#include "tandel/controls/screen_control.h"
#include "tandel/skin/skin.h"
#include "tandel/spots/text_spot.h"
#include "tandel/widgets/image_push_button.h"
#include "tandel/widgets/string_button.h"
#include "tandel/widgets/text_spot_prop.h"

namespace orvan::velmora {
namespace {

constexpr const char* quest_list_root_path = "root/quest_screen";

// With no skin loaded the path itself is returned, widened one char at a time, so a label still
// has some text; this suits plain ASCII paths such as those used here.
std::wstring quest_list_skin_text(const std::string& path) {
  tandel::Skin* skin = tandel::Skin::instance();
  return skin != nullptr ? skin->text(path) : std::wstring(path.begin(), path.end());
}

// The skin root's "background" picture, the root control taking its size.
void quest_list_apply_background(tandel::BasicScreen& screen, const std::string& image_id) {
  Quib::MemoryImage* image = ResourceManager::instance().get_image("common", image_id);
  // An id that yields no picture leaves the present background and size as they were.
  if (image == nullptr) return;
  if (auto* root = dynamic_cast<tandel::ScreenControl*>(&screen.control()))
    root->set_background_image(image);
  screen.control().set_dimensions({image->GetWidth(), image->GetHeight()});
}

}  // namespace

tandel::EventInterest QuestScreen::InputHandler::accepts_event(const tandel::events::Event& event) {
  return dynamic_cast<const tandel::KeyPressEvent*>(&event) != nullptr ||
         dynamic_cast<const tandel::SelectReleaseEvent*>(&event) != nullptr;
}

QuestScreen::QuestScreen(App& app, Game& game)
    : tandel::BasicScreen(app.farm_screen_system(), quest_list_root_path),
      fade_(*this, app, 0.25f) {
  background_ = std::make_unique<tandel::TandelPropertyHolder>(
      quest_list_root_path, properties::lang_property_manager_id);
  // The value read now is applied at once, and the updater runs the same function on a later one.
  // It captures this, so the holder must not outlive the screen.
  quest_list_apply_background(
      *this, background_->value(
                 "background", "",
                 properties::make_property_value_updater<std::string>(
                     [this](const std::string& id) { quest_list_apply_background(*this, id); })));
  const std::string root = quest_list_root_path;
  header_ = std::make_unique<tandel::TextSpotProp>(&control(), root + "/header_text", std::string(),
                                                   properties::lang_property_manager_id);
  ok_ = std::make_unique<tandel::StringButton>(control(), root + "/ok", "root/button_styles/normal",
                                               nullptr);
  ok_->set_text(quest_list_skin_text("root/button/ok/@label"));
  input_ = std::make_shared<InputHandler>(control(), app);
  window_ = std::make_shared<tandel::Control>(control(), root + "/q_control");
  next_ = std::make_unique<tandel::ImagePushButton>(control(), root + "/next");
  prev_ = std::make_unique<tandel::ImagePushButton>(control(), root + "/prev");
  next_holder_ = std::make_unique<tandel::PropertyControlHolder>(
      *next_, root + "/next", properties::lang_property_manager_id);
  prev_holder_ = std::make_unique<tandel::PropertyControlHolder>(
      *prev_, root + "/prev", properties::lang_property_manager_id);
  game.quest_log().set_updated(false);
  header_->spot().set_text(quest_list_skin_text("root/quest/header/@text"));
  list_ = std::make_shared<QuestScreenControl>(*window_, game);
  next_->set_action([this] { on_next(); });
  prev_->set_action([this] { on_prev(); });
  ok_->set_action([this] { on_ok(); });
  next_->set_enabled(list_->dimensions().height() >= window_->dimensions().height());
  prev_->set_enabled(false);
  update_scroll_buttons_();
}

QuestScreen::~QuestScreen() {
  // The list is a child of the window and has to go first. Left to the members' reverse order of
  // declaration, the window would be released before the list.
  list_.reset();
  window_.reset();
}

void QuestScreen::draw_overlay(Quib::Graphics& g) { header_->spot().draw(g); }

void QuestScreen::on_ok() {
  // The button, Escape and Enter all lead here; the flag makes a repeated call do nothing, so one
  // screen pops one entry from the stack.
  if (closed_) return;
  closed_ = true;
  if (list_) list_->detach();
  screen_system().pop_screen();
}

void QuestScreen::on_next() {
  // With a window of 300 and a list of 340, bottom is -40: y goes 0, -25, and then -50 is held at
  // -40.
  const int bottom = window_->dimensions().height() - list_->dimensions().height();
  int y = list_->position().y() - scroll_step;
  if (bottom >= y) y = bottom;
  list_->set_position({list_->position().x(), y});
  update_scroll_buttons_();
}

void QuestScreen::on_prev() {
  int y = list_->position().y() + scroll_step;
  // Going back up from -40 gives -15, then 10, which is held at 0 so that no gap opens above the
  // list.
  if (y >= 0) y = 0;
  list_->set_position({list_->position().x(), y});
  update_scroll_buttons_();
}

void QuestScreen::update_scroll_buttons_() {
  const int y = list_->position().y();
  // A list exactly as tall as the window gives a bottom of 0 and a y of 0, which leaves both
  // buttons disabled.
  next_->set_enabled(!(window_->dimensions().height() - list_->dimensions().height() >= y));
  prev_->set_enabled(!(y >= 0));
}

}  // namespace orvan::velmora
