/*
 * Offers sub-quests as a centred column of buttons, with a return button last, and records which
 * one was picked. The constructor takes the background, gap and plate picture from the screen's
 * properties, creates the buttons while adding up their heights, then places them in a second
 * pass. Every button leads to the same choosing step, which stores the result and pops the screen.
 * Drawing reads the buttons' current positions, so the plates follow them.
 */
#include "game/screens/quest_choice_screen.h"

#include "framework/graphics/memory_image.h"
#include "game/app/app.h"
#include "game/app/farm_screen_system.h"
#include "game/app/resource_manager.h"
#include "game/economy/quest.h"
#include "game/screens/quest_dialog_screen.h"
#include "libs/properties/property_manager_registry.h"
#include "libs/properties/tandel_property_holder.h"
#include "tandel/controls/screen_control.h"
#include "tandel/skin/skin.h"
#include "tandel/widgets/string_push_button.h"

namespace orvan::velmora {
namespace {

constexpr const char* quest_choice_root_path = "root/select_quest_screen";
constexpr const char* quest_choice_button_style = "root/button/normal";

// The skin root's "background" picture, the root control taking its size.
void apply_background(tandel::BasicScreen& screen, const std::string& image_id) {
  // An image that can't be found leaves the current background and size as they are.
  Quib::MemoryImage* image = ResourceManager::instance().get_image("common", image_id);
  if (image == nullptr) return;
  if (auto* root = dynamic_cast<tandel::ScreenControl*>(&screen.control()))
    root->set_background_image(image);
  screen.control().set_dimensions({image->GetWidth(), image->GetHeight()});
}

}  // namespace

SelectQuestDialogScreen::SelectQuestDialogScreen(App& app, const SubQuests& sub_quests)
    : tandel::BasicScreen(app.farm_screen_system(), quest_choice_root_path),
      fade_(*this, app, 0.25f) {
  background_ = std::make_unique<tandel::TandelPropertyHolder>(
      quest_choice_root_path, properties::lang_property_manager_id);
  // The first value is applied here, and the updater repeats the same step when handed another id.
  // It captures this screen, so it must not run after the screen is gone.
  apply_background(*this, background_->value(
                              "background", "",
                              properties::make_property_value_updater<std::string>(
                                  [this](const std::string& id) { apply_background(*this, id); })));
  // A missing gap counts as 0, but std::stoi throws on text that doesn't start with a number.
  const int gap = std::stoi(background_->value("buttons_gap", "0"));
  plate_ = ResourceManager::instance().get_image("common", background_->value("button_plate", ""));
  int total = 0;
  for (SubQuest* sub_quest : sub_quests) {
    auto button =
        std::make_shared<tandel::StringPushButton>(control(), "", quest_choice_button_style, "");
    button->set_label(sub_quest->header());
    // The button holds the plain pointer, so the sub-quest must live as long as it can be pressed.
    button->set_action([this, sub_quest] { choose(sub_quest); });
    total += button->dimensions().height() + gap;
    buttons_.push_back(std::move(button));
  }
  // Added even when there are no sub-quests, so there is always a way out; it reports null as the
  // choice.
  auto back = std::make_shared<tandel::StringPushButton>(control(), "", quest_choice_button_style,
                                                         "root/button/return");
  back->set_action([this] { choose(nullptr); });
  total += back->dimensions().height();
  buttons_.push_back(std::move(back));
  tandel::Skin* skin = tandel::Skin::instance();
  const math::Point2<int> centre =
      skin != nullptr ? skin->position(std::string(quest_choice_root_path) + "/center")
                      : math::Point2<int>{0, 0};
  // The total has a gap after each sub-quest button but none after the last one. With two
  // sub-quests, heights of 40, a gap of 10 and a centre at 300, it is 140, so the tops fall at
  // 230, 280 and 330.
  int y = centre.y() - total / 2;
  for (const auto& button : buttons_) {
    button->set_position({centre.x() - button->dimensions().width() / 2, y});
    y += button->dimensions().height() + gap;
  }
}

void SelectQuestDialogScreen::draw_overlay(Quib::Graphics& g) {
  for (const auto& button : buttons_) {
    const math::Point2<int> at = button->position();
    const math::Dimensions2<int> size = button->dimensions();
    // The plate reaches 32 pixels past each side and 6 above and below, so plates of neighbouring
    // buttons overlap when the gap is under 12.
    draw_button_plate(g, plate_, at.x() - 32, at.y() - 6, size.width() + 64, size.height() + 12);
  }
}

SelectQuestDialogScreen::~SelectQuestDialogScreen() = default;

void SelectQuestDialogScreen::choose(SubQuest* sub_quest) {
  // Only the first choice counts; a later one can neither replace it nor pop another screen.
  if (closed_) return;
  closed_ = true;
  chosen_ = sub_quest;
  screen_system().pop_screen();
}

}  // namespace orvan::velmora
