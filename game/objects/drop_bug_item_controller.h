#pragma once
// Flies a quest item dropped by a dead bug from the bug to its spot on the
// field, speeding up as it goes. The farm chose the spot and draws the item.
#include <memory>

#include "game/objects/controller.h"
#include "libs/core/point2.h"
#include "tandel/spots/positions_path.h"

namespace orvan::velmora {

class QuestItem;

class DropBugItemController : public Controller {
 public:
  static constexpr const char* factory_name = "class orvan::velmora::DropBugItemController";
  // Pixels per second at the start, and the gain per second.
  static constexpr float start_speed = 500.0f;
  static constexpr float acceleration = 100.0f;

  // For reading.
  DropBugItemController();
  DropBugItemController(const math::Point2<int>& from, const math::Point2<int>& to,
                        std::shared_ptr<QuestItem> item);
  ~DropBugItemController() override;
  DropBugItemController(const DropBugItemController&) = delete;
  DropBugItemController& operator=(const DropBugItemController&) = delete;

  void update(float dt) override;

  // A flight read back does not resume: the item lies at its target.
  void write(io::OStream& out) const override;
  void read(io::IStream& in) override;

  const math::Point2<int>& position() const { return position_; }
  const math::Point2<int>& target() const { return target_; }
  const std::shared_ptr<QuestItem>& item() const { return item_; }

 private:
  math::Point2<int> position_{0, 0};
  math::Point2<int> target_{0, 0};
  std::shared_ptr<QuestItem> item_;
  tandel::PositionsPath path_;
  tandel::PositionsPathMover mover_{path_};
};

}  // namespace orvan::velmora
