#include "game/screens/quest_choice_screen.h"

#include <algorithm>

#include "game/app/app.h"
#include "game/app/farm_screen_system.h"
#include "game/economy/quest.h"
#include "tandel/skin/skin.h"
#include "tandel/widgets/string_push_button.h"

namespace orvan::velmora {
namespace {

constexpr const char* root_path = "root/select_quest_screen";
constexpr const char* button_style = "root/button/normal";

std::string sort_key(const SubQuest* sub_quest) {
  const std::string quest = sub_quest->quest() != nullptr ? sub_quest->quest()->name() : std::string();
  return quest + '\n' + sub_quest->name();
}

}  // namespace

SelectQuestDialogScreen::SelectQuestDialogScreen(App& app, const std::set<SubQuest*>& sub_quests)
    : tandel::BasicScreen(app.farm_screen_system(), root_path), fade_(*this, app, 0.25f) {
  // The collection is ordered by address: the column by name is the same
  // on every run.
  std::vector<SubQuest*> ordered(sub_quests.begin(), sub_quests.end());
  std::sort(ordered.begin(), ordered.end(),
            [](const SubQuest* a, const SubQuest* b) { return sort_key(a) < sort_key(b); });
  int total = 0;
  for (SubQuest* sub_quest : ordered) {
    auto button = std::make_shared<tandel::StringPushButton>(control(), "", button_style, "");
    button->set_label(sub_quest->header());
    button->set_action([this, sub_quest] { choose(sub_quest); });
    total += button->dimensions().height();
    buttons_.push_back(std::move(button));
  }
  auto back = std::make_shared<tandel::StringPushButton>(control(), "", button_style, "root/button/return");
  back->set_action([this] { choose(nullptr); });
  total += back->dimensions().height();
  buttons_.push_back(std::move(back));
  tandel::Skin* skin = tandel::Skin::instance();
  const math::Point2<int> centre =
      skin != nullptr ? skin->position(std::string(root_path) + "/center") : math::Point2<int>{0, 0};
  int y = centre.y() - total / 2;
  for (const auto& button : buttons_) {
    button->set_position({centre.x() - button->dimensions().width() / 2, y});
    y += button->dimensions().height();
  }
}

SelectQuestDialogScreen::~SelectQuestDialogScreen() = default;

void SelectQuestDialogScreen::choose(SubQuest* sub_quest) {
  if (closed_) return;
  closed_ = true;
  chosen_ = sub_quest;
  screen_system().pop_screen();
}

}  // namespace orvan::velmora
