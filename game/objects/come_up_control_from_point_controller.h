#pragma once
// Grows a picture of a popup out of the point that was clicked (or shrinks
// it back there), blocking every event that reaches the popup's control
// while it runs. It runs on the game's clock, however few of its frames
// are drawn.
#include <functional>
#include <memory>

#include "game/objects/controller.h"
#include "libs/core/point2.h"
#include "tandel/controls/control.h"

namespace Quib {
class MemoryImage;
}

namespace orvan::velmora {

class ComeUpControlFromPointController : public Controller {
 public:
  // Interested in every event and takes each one.
  class AllEventsHandler : public tandel::Control {
   public:
    tandel::EventInterest accepts_event(const tandel::events::Event& event) override;
    tandel::EventTaken on_event(const tandel::events::Event& event) override;
  };

  // `from` and `to` are the top-left corners of the picture at its start
  // and end, `size` its full size. The control may be null (nothing is
  // blocked then); it is not owned and may die first.
  ComeUpControlFromPointController(std::shared_ptr<Quib::MemoryImage> image,
                                   const math::Point2<int>& from, const math::Point2<int>& to,
                                   const math::Point2<int>& size, float duration,
                                   std::function<void()> on_finished, tandel::Control* control,
                                   bool reverse);
  ~ComeUpControlFromPointController() override;

  void update(float dt) override;
  void draw(Quib::Graphics& graphics) override;

  // 0 at the start, 1 at the end (a duration of 0 or less is at its end).
  float fraction() const;

 private:
  math::Point2<int> from_;
  math::Point2<int> to_;
  math::Point2<int> size_;
  tandel::Control* control_;
  VitalityToken control_alive_;
  bool reverse_;
  float duration_;
  float elapsed_ = 0;
  std::shared_ptr<Quib::MemoryImage> image_;
  std::function<void()> on_finished_;
  std::shared_ptr<AllEventsHandler> blocker_;
};

}  // namespace orvan::velmora
