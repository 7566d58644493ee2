#pragma once
// The choice among the sub-quests of a quest giver who offers several: one
// button per sub-quest, labelled with its header, and a return button, in
// one centred column. A click remembers the choice and closes the screen.

#include <memory>
#include <vector>

#include "game/economy/quest_manager.h"
#include "game/screens/fader_push_screen_effect.h"
#include "tandel/controls/basic_screen.h"

namespace Quib {
class Graphics;
class MemoryImage;
}  // namespace Quib

namespace orvan::tandel {
class TandelPropertyHolder;
class StringPushButton;
}  // namespace orvan::tandel

namespace orvan::velmora {

class App;
class SubQuest;

class SelectQuestDialogScreen : public tandel::BasicScreen {
 public:
  // The buttons follow the sub-quests' order by quest and sub-quest name.
  SelectQuestDialogScreen(App& app, const SubQuests& sub_quests);
  ~SelectQuestDialogScreen() override;

  SubQuest* chosen() const { return chosen_; }
  void choose(SubQuest* sub_quest);
  tandel::PushScreenEffect* create_push_effect() override { return &fade_; }
  // Each button stands on a plate.
  void draw_overlay(Quib::Graphics& g) override;

  const std::vector<std::shared_ptr<tandel::StringPushButton>>& buttons() const { return buttons_; }

 private:
  SubQuest* chosen_ = nullptr;
  std::vector<std::shared_ptr<tandel::StringPushButton>> buttons_;
  FaderPushScreenEffect fade_;
  bool closed_ = false;
  std::unique_ptr<tandel::TandelPropertyHolder> background_;
  Quib::MemoryImage* plate_ = nullptr;
};

}  // namespace orvan::velmora
