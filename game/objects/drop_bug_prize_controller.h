#pragma once
// Flies a bug's prize from the bug to its spot on the field at a steady
// speed, letting it sag a little on the way. The farm chose the spot and
// draws the prize.
#include <memory>

#include "game/objects/controller.h"
#include "game/objects/gravity_path_mover.h"
#include "libs/core/point2.h"
#include "tandel/spots/positions_path.h"

namespace orvan::velmora {

class DroppedItem;

class DropBugPrizeController : public Controller {
 public:
  static constexpr const char* factory_name = "class orvan::velmora::DropBugPrizeController";
  static constexpr float speed = 500.0f;

  // For reading.
  DropBugPrizeController();
  DropBugPrizeController(const math::Point2<int>& from, const math::Point2<int>& to,
                         std::shared_ptr<DroppedItem> prize);
  ~DropBugPrizeController() override;
  DropBugPrizeController(const DropBugPrizeController&) = delete;
  DropBugPrizeController& operator=(const DropBugPrizeController&) = delete;

  void update(float dt) override;

  // A flight read back does not resume: the prize lies at its target.
  void write(io::OStream& out) const override;
  void read(io::IStream& in) override;

  const math::Point2<int>& position() const { return position_; }
  const math::Point2<int>& target() const { return target_; }
  const std::shared_ptr<DroppedItem>& prize() const { return prize_; }
  float drop() const { return mover_.drop(); }

 private:
  math::Point2<int> position_{0, 0};
  math::Point2<int> target_{0, 0};
  std::shared_ptr<DroppedItem> prize_;
  tandel::GravityPath path_;
  GravityPathMover mover_{path_};
};

}  // namespace orvan::velmora
