#pragma once
// Flies a product shot off a plant to its spot on the field, speeding up as
// it goes. The flying product copies the position every tick and lets the
// controller go once it has finished.
#include "game/objects/controller.h"
#include "libs/core/point2.h"
#include "libs/core/vector2.h"
#include "tandel/spots/positions_path.h"

namespace orvan::velmora {

class DropProductController : public Controller {
 public:
  static constexpr const char* factory_name = "class orvan::velmora::DropProductController";
  static constexpr float start_speed = 500.0f;
  static constexpr float acceleration = 100.0f;

  // For reading.
  DropProductController();
  DropProductController(const math::Point2<int>& from, const math::Point2<int>& to);
  ~DropProductController() override;
  DropProductController(const DropProductController&) = delete;
  DropProductController& operator=(const DropProductController&) = delete;

  void update(float dt) override;

  // Only the target is stored; read back, the controller sits there finished.
  void write(io::OStream& out) const override;
  void read(io::IStream& in) override;

  const math::Vector2<float>& position() const { return position_; }
  const math::Point2<int>& target() const { return target_; }

 private:
  math::Vector2<float> position_{0, 0};
  math::Point2<int> target_{0, 0};
  tandel::PositionsPath path_;
  tandel::PositionsPathMover mover_{path_};
};

}  // namespace orvan::velmora
