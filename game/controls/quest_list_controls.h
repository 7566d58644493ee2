#pragma once
// The quest log's list: one block per quest the player has taken, with its
// title, the giver's small picture and the things still to bring, each
// with its picture and, where counted, how many are needed (or how many the
// player has of them). The key C switches the have/needed counts.

#include <memory>
#include <string>
#include <vector>

#include "game/economy/quest_log.h"
#include "tandel/controls/control.h"

namespace orvan::tandel {
class ImageSpot;
class TextSpot;
class TextSpotProp;
}  // namespace orvan::tandel

namespace orvan::velmora {

class Game;

// One quest of the log.
class QuestsInfoControl : public tandel::Control {
 public:
  // Only five tasks share a row; the rest go to a second row.
  static constexpr int tasks_per_row = 5;
  static constexpr int second_row_gap = 20;

  struct Task {
    std::shared_ptr<tandel::ImageSpot> picture;
    std::shared_ptr<tandel::TextSpot> count;
  };

  // `location` is the quest's town: money it asks for is counted and drawn
  // in that town's purse.
  QuestsInfoControl(Game& game, const std::string& location, const std::string& person,
                    const std::wstring& title, const std::vector<QuestLogTask>& tasks);
  ~QuestsInfoControl() override;

  void draw(Quib::Graphics& g) override;

  tandel::ImageSpot& person() const { return *person_; }
  tandel::TextSpotProp& header() const { return *header_; }
  const std::vector<Task>& tasks() const { return tasks_; }

 private:
  std::unique_ptr<tandel::ImageSpot> person_;
  std::unique_ptr<tandel::TextSpotProp> header_;
  std::vector<Task> tasks_;
};

// Every quest of the log, one block under the other.
class QuestScreenControl : public tandel::Control {
 public:
  static constexpr int capacity_key = 67;

  QuestScreenControl(tandel::Control& parent, Game& game);
  ~QuestScreenControl() override;

  void rebuild();
  tandel::EventInterest accepts_event(const tandel::events::Event& event) override;
  tandel::EventTaken on_event(const tandel::events::Event& event) override;

  const std::vector<std::shared_ptr<QuestsInfoControl>>& blocks() const { return blocks_; }

 private:
  std::vector<std::shared_ptr<QuestsInfoControl>> blocks_;
  Game* game_;
};

}  // namespace orvan::velmora
