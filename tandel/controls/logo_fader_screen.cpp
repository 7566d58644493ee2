/*
 * Shows queued logos one at a time over a background by passing control back and forth between
 * update and draw_overlay. An update takes one step off the timer and marks the root dirty; the
 * draw that follows turns the timer into an alpha, paints the front logo and moves on to the next
 * phase once the time is used up. The drawn flag links the two, so time passes only for steps that
 * were painted. A child control turns clicks and key presses into skip, which empties the queue.
 * The finished callback can run from a draw, an update or a skip.
 */
#include "tandel/controls/logo_fader_screen.h"

#include <deque>

#include "framework/app/quib_app_base.h"
#include "framework/graphics/graphics.h"
#include "framework/graphics/memory_image.h"
#include "framework/util/app_instance.h"
#include "framework/widgets/flash_widget.h"
#include "tandel/controls/control.h"
#include "tandel/skin/skin.h"

namespace orvan::tandel {

namespace {

// The application's drawing area; the skin's screen size without one.
math::Point2<int> application_size() {
  // Read afresh at each call, so an image filled earlier keeps the size it was made with.
  if (Quib::gQuibAppBase != nullptr) return {Quib::gQuibAppBase->width, Quib::gQuibAppBase->height};
  return screen_size();
}

// Rounds to the nearest byte: 0.5 gives 128 and 1.0 gives 255. Nothing is clamped here, so callers
// must pass 0..1.
int alpha_byte(float alpha) { return static_cast<int>(alpha * 255.0f + 0.5f); }

std::unique_ptr<Quib::MemoryImage> filled_image(const Quib::Color& colour) {
  const math::Point2<int> size = application_size();
  auto image = std::make_unique<Quib::MemoryImage>();
  image->Create(size.x(), size.y());
  image->Clear();
  Quib::Graphics g(image.get());
  g.SetColor(colour);
  g.FillRect(0, 0, size.x(), size.y());
  return image;
}

// Wants clicks and key presses, runs the callable and never takes them, so
// other controls still receive them.
class CancelControl : public Control {
 public:
  explicit CancelControl(std::function<void()> on_input) : on_input_(std::move(on_input)) {}
  EventInterest accepts_event(const events::Event& event) override {
    return dynamic_cast<const SelectPressEvent*>(&event) != nullptr ||
           dynamic_cast<const KeyPressEvent*>(&event) != nullptr;
  }
  EventTaken on_event(const events::Event&) override {
    if (on_input_) on_input_();
    return false;
  }

 private:
  std::function<void()> on_input_;
};

}  // namespace

// --- logos ------------------------------------------------------------------------

void ImageLogoFaderObject::draw(Quib::Graphics& g, float alpha) {
  // A missing picture paints nothing, yet its phases still run their full time, because the timer
  // does not depend on what a logo draws.
  if (!image_ || g.destImage == nullptr) return;
  const math::Point2<int> size = application_size();
  const Quib::Rect area(0, 0, size.x(), size.y());
  // Clipped to the area, not to the picture's own size, so a picture smaller
  // than the area is not cut to its top-left part.
  g.destImage->BlitStretched(
      image_.get(), area, Quib::Rect(0, 0, image_->GetWidth(), image_->GetHeight()), area,
      Quib::Color(255, 255, 255, alpha_byte(alpha)), Quib::DRAWMODE_NORMAL, false);
}

FlashLogoFaderObject::FlashLogoFaderObject(const std::string& movie_file)
    : movie_(std::make_unique<Quib::FlashWidget>(0, nullptr)) {
  const math::Point2<int> size = application_size();
  movie_->Resize(0, 0, size.x(), size.y());
  (void)movie_->StartAnimation(movie_file);
  // The cover itself is opaque black; draw gives it its strength through the colour's alpha.
  cover_ = filled_image({0, 0, 0, 255});
}

// Defined here because the header only forward-declares the widget and image types, and unique_ptr
// needs them complete to delete them.
FlashLogoFaderObject::~FlashLogoFaderObject() = default;

// The movie is drawn at full strength and the cover over it at the inverse alpha: 0.25 puts a
// cover of 191 out of 255 on top.
void FlashLogoFaderObject::draw(Quib::Graphics& g, float alpha) {
  alpha_ = alpha;
  movie_->Draw(&g);
  g.SetDrawMode(Quib::DRAWMODE_NORMAL);
  g.SetColor({255, 255, 255, alpha_byte(1.0f - alpha)});
  // Tinting has to be on for the colour's alpha to reach the cover; the caller's setting is put
  // back afterwards.
  const bool tint = g.GetTintImages();
  g.SetTintImages(true);
  g.DrawImage(cover_.get(), 0, 0);
  g.SetTintImages(tint);
}

// --- the screen -----------------------------------------------------------------------

struct LogoFaderScreen::Impl {
  std::deque<std::shared_ptr<LogoFaderObject>> logos;
  std::unique_ptr<Quib::MemoryImage> background;
  float hold_time = 2.0f;
  float fade_time = 2.0f;
  float timer = 0.0f;
  // Starts true so that the first update can start the fade without waiting for a draw.
  bool drawn = true;
  int phase = idle;
  bool cancellable = true;
  float step = 0.032f;
  std::function<void()> finished;
  // Not owned: it points at the screen's own control.
  Control* root = nullptr;
  std::unique_ptr<CancelControl> cancel;

  void run_finished() const {
    if (finished) finished();
  }
};

LogoFaderScreen::LogoFaderScreen(ScreenSystem& system)
    : BasicScreen(system, std::string()), impl_(std::make_unique<Impl>()) {
  impl_->background = filled_image({0, 0, 0, 255});
  impl_->root = &control();
  const math::Point2<int> size = application_size();
  impl_->root->set_position({0, 0});
  impl_->root->set_dimensions({size.x(), size.y()});
  impl_->cancel = std::make_unique<CancelControl>([this] { skip(); });
  impl_->root->add_child(*impl_->cancel);
}

LogoFaderScreen::~LogoFaderScreen() = default;

void LogoFaderScreen::add_image(std::shared_ptr<Quib::MemoryImage> image) {
  impl_->logos.push_back(std::make_shared<ImageLogoFaderObject>(std::move(image)));
}

void LogoFaderScreen::add_logo(std::shared_ptr<LogoFaderObject> logo) {
  impl_->logos.push_back(std::move(logo));
}

void LogoFaderScreen::set_hold_time(float seconds) { impl_->hold_time = seconds; }
// The timer is loaded from this value when a fade starts, but the alpha divides by the current
// value, so a change in the middle of a fade makes the alpha jump.
void LogoFaderScreen::set_fade_time(float seconds) { impl_->fade_time = seconds; }
void LogoFaderScreen::set_step(float seconds) { impl_->step = seconds; }
void LogoFaderScreen::set_cancellable(bool cancellable) { impl_->cancellable = cancellable; }

void LogoFaderScreen::set_finished_callback(std::function<void()> callback) {
  impl_->finished = std::move(callback);
}

void LogoFaderScreen::set_background_colour(const Quib::Color& colour) {
  impl_->background = filled_image(colour);
}

int LogoFaderScreen::phase() const { return impl_->phase; }
float LogoFaderScreen::timer() const { return impl_->timer; }
std::size_t LogoFaderScreen::logo_count() const { return impl_->logos.size(); }

// Drops the logo on show as well as the waiting ones and runs the callback at once. Phase and
// timer keep their values; with no logos left, draw_overlay paints only the background.
void LogoFaderScreen::skip() {
  if (!impl_->cancellable) return;
  impl_->logos.clear();
  impl_->run_finished();
}

void LogoFaderScreen::update() {
  BasicScreen::update();
  Impl& s = *impl_;
  // Runs the callback again at each update while the queue is empty, so the callback must bear
  // repeated calls.
  if (s.logos.empty()) {
    s.run_finished();
    return;
  }
  if (!s.drawn) return;
  s.drawn = false;
  // The timer is loaded and stepped in the same update, so the first alpha drawn is step / fade
  // time, not 0: 0.032 / 2.0 = 0.016 by default.
  if (s.phase == idle) {
    s.phase = fading_in;
    s.timer = s.fade_time;
  }
  s.timer -= s.step;
  s.root->mark_dirty();
}

// Paints with the current phase first and changes phase afterwards, so the last step of each phase
// is still drawn as part of it.
void LogoFaderScreen::draw_overlay(Quib::Graphics& g) {
  Impl& s = *impl_;
  s.drawn = true;
  g.DrawImage(s.background.get(), 0, 0);
  if (s.phase == idle || s.logos.empty()) return;

  float alpha = 0.0f;
  switch (s.phase) {
    case fading_in:
      alpha = (s.fade_time - s.timer) / s.fade_time;
      break;
    case holding:
      alpha = 1.0f;
      break;
    case fading_out:
      alpha = 1.0f - (s.fade_time - s.timer) / s.fade_time;
      break;
    default:
      break;
  }
  // The last step can overshoot: 61 steps of 0.033 leave a 2.0 timer at -0.013, which gives
  // 1.0065. The same overshoot makes a fade-out negative, and the next test then skips the logo.
  if (alpha > 1.0f) alpha = 1.0f;
  if (alpha > 0.0f) s.logos.front()->draw(g, alpha);

  // Time below zero is not carried over; the next phase starts from its full time.
  if (s.timer > 0.0f) return;
  switch (s.phase) {
    case fading_in:
      s.phase = holding;
      s.timer = s.hold_time;
      break;
    case holding:
      s.phase = fading_out;
      s.timer = s.fade_time;
      break;
    case fading_out:
      s.logos.pop_front();
      if (s.logos.empty()) {
        s.phase = idle;
        // The phase is already idle here, so a logo added by the callback starts its fade-in at
        // the next update.
        s.run_finished();
      } else {
        s.phase = fading_in;
        s.timer = s.fade_time;
      }
      break;
    default:
      break;
  }
}

}  // namespace orvan::tandel
