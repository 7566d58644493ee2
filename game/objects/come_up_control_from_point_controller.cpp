/*
 * Moves and scales a picture by one linear fraction of elapsed time, while a child control that
 * accepts every event sits on the target control. Updates advance the time and drawing only reads
 * it, so skipped frames change nothing. The update that reaches the duration removes the child,
 * marks the controller finished and runs the callback last.
 */
#include "game/objects/come_up_control_from_point_controller.h"

#include <algorithm>

#include "framework/graphics/graphics.h"
#include "framework/graphics/memory_image.h"

namespace orvan::velmora {

tandel::EventInterest ComeUpControlFromPointController::AllEventsHandler::accepts_event(
    const tandel::events::Event& event) {
  (void)event;
  return true;
}

tandel::EventTaken ComeUpControlFromPointController::AllEventsHandler::on_event(
    const tandel::events::Event& event) {
  (void)event;
  return true;
}

ComeUpControlFromPointController::ComeUpControlFromPointController(
    std::shared_ptr<Quib::MemoryImage> image, const math::Point2<int>& from,
    const math::Point2<int>& to, const math::Point2<int>& size, float duration,
    std::function<void()> on_finished, tandel::Control* control, bool reverse)
    : from_(from),
      to_(to),
      size_(size),
      control_(control),
      reverse_(reverse),
      duration_(duration),
      image_(std::move(image)),
      on_finished_(std::move(on_finished)) {
  if (control_) {
    // The control is held by raw pointer, so this token is checked before each later use of it.
    control_alive_ = control_->vitality();
    blocker_ = std::make_shared<AllEventsHandler>();
    control_->add_child(*blocker_);
  }
}

// The handler leaves the control with the blocker (its destructor detaches it).
ComeUpControlFromPointController::~ComeUpControlFromPointController() = default;

float ComeUpControlFromPointController::fraction() const {
  // Written as a negation so that a NaN duration also counts as ended, and the division never sees
  // zero.
  if (!(duration_ > 0)) return 1.0f;
  return std::clamp(elapsed_ / duration_, 0.0f, 1.0f);
}

void ComeUpControlFromPointController::update(float dt) {
  // On the game's clock: a slow frame pace does not stretch it.
  elapsed_ += dt;
  if (elapsed_ >= duration_) {
    // The blocker goes before the callback runs, so the control can already receive events by
    // then.
    blocker_.reset();
    finish();
    // The callback may drop the last owner of this controller.
    const std::function<void()> on_finished = std::move(on_finished_);
    // A moved-from function has no specified content; clearing it ensures that a further update
    // cannot call it again.
    on_finished_ = nullptr;
    if (control_alive_.alive()) control_->mark_dirty();
    if (on_finished) on_finished();
    return;
  }
  if (control_alive_.alive()) control_->mark_dirty();
}

void ComeUpControlFromPointController::draw(Quib::Graphics& graphics) {
  float k = fraction();
  // Reversed, the picture starts at to_ in full size and shrinks towards from_.
  if (reverse_) k = 1.0f - k;
  const float x = static_cast<float>(from_.x()) + static_cast<float>(to_.x() - from_.x()) * k;
  const float y = static_cast<float>(from_.y()) + static_cast<float>(to_.y() - from_.y()) * k;
  // Adding 0.5 before the cast rounds to the nearest pixel: a width of 40 at k = 0.33 gives 13.2,
  // drawn as 13. At k = 0 both sides round to 0 and nothing is drawn.
  const int width = static_cast<int>(static_cast<float>(size_.x()) * k + 0.5f);
  const int height = static_cast<int>(static_cast<float>(size_.y()) * k + 0.5f);
  if (!image_ || width <= 0 || height <= 0) return;
  graphics.DrawImage(image_.get(), static_cast<int>(x + 0.5f), static_cast<int>(y + 0.5f), width,
                     height);
}

}  // namespace orvan::velmora
