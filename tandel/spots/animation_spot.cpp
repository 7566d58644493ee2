/*
 * Plays the frames of one image as a sprite with position, angle, scale and tint. Time is kept in
 * whole milliseconds; an update moves it forwards or backwards, turns it into a frame index and,
 * when that changes, looks up the source rectangle for drawing. The image must be set before the
 * play time, which is divided by the frame count. Passing the end without looping stops the spot
 * and rewinds it.
 */
#include "tandel/spots/animation_spot.h"

#include <algorithm>
#include <cmath>

#include "framework/graphics/affine_transform.h"
#include "framework/graphics/graphics.h"
#include "framework/graphics/image_host.h"
#include "framework/graphics/memory_image.h"
#include "libs/core/exception.h"
#include "libs/core/standard_exceptions.h"
#include "tandel/skin/animation_data.h"
#include "tandel/skin/skin.h"

namespace orvan::tandel {

using math::Dimensions2;
using math::Point2;
using math::Rect2;
using math::Vector2;

namespace {

// Rounds to the nearest millisecond for times from zero up: 0.0166 s is 16.6, plus 0.5 is 17.1,
// kept as 17.
int to_ms(float seconds) { return static_cast<int>(seconds * 1000.0f + 0.5f); }

}  // namespace

// Times are in milliseconds. The image is a plain pointer that the spot does not delete, so it
// must outlive its use here.
struct AnimationSpot::State {
  Quib::MemoryImage* image = nullptr;
  std::shared_ptr<AnimationData> data;
  int time = 0;
  int play_time = 0;
  int frame_time = 0;
  Quib::Rect source;
  // -1 matches no index, so the next recompute has to look the frame up.
  int current_frame = -1;
  bool playing = false;
  bool finished = false;
  bool paused = false;
  bool loop = false;
  bool additive = false;
  bool hide_when_finished = true;
  int direction = 0;
  float angle = 0.0f;
  float scale = 1.0f;
  Quib::Color color{255, 255, 255, 255};
  float remainder_x = 0.0f;
  float remainder_y = 0.0f;
  AnimationSpot* owner = nullptr;
};

AnimationSpot::AnimationSpot() : anim_(std::make_unique<State>()) { anim_->owner = this; }
AnimationSpot::~AnimationSpot() = default;

void AnimationSpot::set_image(Quib::MemoryImage* image) {
  State& s = *anim_;
  s.image = image;
  // Without a skin (tools, tests) the strip is read as an even grid.
  if (Skin* skin = Skin::instance(); skin != nullptr)
    s.data = skin->animation_data(image, false);
  else if (image != nullptr)
    s.data = std::make_shared<AnimationRegularData>(image);
  else
    s.data.reset();
  // Makes the next recompute read the source rectangle from the new data; until then it is empty.
  // The frame time is not touched here, so set_play_time() has to follow.
  s.current_frame = -1;
  s.source = Quib::Rect();
  if (s.data) set_dimensions(s.data->frame_size());
}

Quib::MemoryImage* AnimationSpot::image() const { return anim_->image; }
bool AnimationSpot::has_image() const { return anim_->image != nullptr; }

// Divides by the current frame count, so 1 second over 8 frames gives 125 ms for each.
void AnimationSpot::set_play_time(float seconds) {
  State& s = *anim_;
  s.play_time = to_ms(seconds);
  const int frames = frame_count();
  // No frames yet (no image): the unit frame time instead of a division by zero.
  s.frame_time = frames > 0 ? static_cast<int>(static_cast<double>(s.play_time) / frames + 0.5) : 0;
  if (s.frame_time == 0) s.frame_time = 100;
}

float AnimationSpot::play_time() const { return static_cast<float>(anim_->play_time) / 1000.0f; }

void AnimationSpot::set_time(float seconds) {
  anim_->time = to_ms(seconds);
  recompute_frame_();
  // A step of zero applies the end rule at once: on a running forward spot of 2 s, setting 5 s
  // ends it, or wraps to 0 when looping.
  update_impl(0.0f);
}

float AnimationSpot::time() const { return static_cast<float>(anim_->time) / 1000.0f; }

void AnimationSpot::play() {
  if (anim_->image == nullptr) return;
  set_time(0.0f);
  anim_->playing = true;
  anim_->finished = false;
  anim_->paused = false;
}

void AnimationSpot::stop() {
  // The flags change before set_time() so that its nested update returns at once. After the
  // rewind, a finished spot that stays visible shows the frame for time 0.
  anim_->playing = false;
  anim_->finished = true;
  set_time(0.0f);
}

void AnimationSpot::pause() { anim_->paused = true; }
void AnimationSpot::resume() { anim_->paused = false; }
bool AnimationSpot::is_playing() const { return anim_->playing && !anim_->paused; }
bool AnimationSpot::is_finished() const { return anim_->finished; }
void AnimationSpot::set_loop(bool loop) { anim_->loop = loop; }
bool AnimationSpot::loop() const { return anim_->loop; }
void AnimationSpot::set_additive() { anim_->additive = true; }
bool AnimationSpot::is_additive() const { return anim_->additive; }
void AnimationSpot::set_hide_when_finished(bool hide) { anim_->hide_when_finished = hide; }
void AnimationSpot::set_direction(int direction) { anim_->direction = direction; }
int AnimationSpot::direction() const { return anim_->direction; }
void AnimationSpot::set_angle(float radians) { anim_->angle = radians; }
float AnimationSpot::angle() const { return anim_->angle; }
void AnimationSpot::set_scale(float scale) { anim_->scale = scale; }
float AnimationSpot::scale() const { return anim_->scale; }
void AnimationSpot::set_color(const Quib::Color& color) { anim_->color = color; }
const Quib::Color& AnimationSpot::color() const { return anim_->color; }

float AnimationSpot::alpha() const {
  if (anim_->color.alpha == 255) return 1.0f;
  return static_cast<float>(anim_->color.alpha) / 255.0f;
}

void AnimationSpot::set_alpha(float alpha) {
  // 0.5 gives 127.5 + 0.5 = 128, which alpha() reads back as about 0.502.
  const float scaled = alpha * 255.0f + 0.5f;
  // Clamped before the conversion, which would be undefined far out of range.
  anim_->color.alpha = static_cast<int>(std::clamp(scaled, 0.0f, 255.0f));
}

void AnimationSpot::set_exact_position(const Vector2<float>& p) {
  const int x = static_cast<int>(p.x());
  const int y = static_cast<int>(p.y());
  // Comes before the remainders are stored, because on_position_changed() clears them. For 10.75
  // the position takes 10 and the remainder 0.75.
  set_position(Point2<int>(x, y));
  anim_->remainder_x = p.x() - static_cast<float>(x);
  anim_->remainder_y = p.y() - static_cast<float>(y);
}

Vector2<float> AnimationSpot::exact_position() const {
  const Point2<int> p = position();
  return Vector2<float>(static_cast<float>(p.x()) + anim_->remainder_x,
                        static_cast<float>(p.y()) + anim_->remainder_y);
}

std::shared_ptr<AnimationData> AnimationSpot::animation_data() const { return anim_->data; }

int AnimationSpot::frame_count() const {
  return anim_->data ? static_cast<int>(anim_->data->frame_count()) : 0;
}

int AnimationSpot::frame_index() const {
  const State& s = *anim_;
  if (s.frame_time == 0) return 0;
  // With 8 frames of 125 ms, time 1000 gives 8 and is held to 7. With no frames the upper bound is
  // -1, and the outer max makes it 0.
  return std::max(0, std::min(s.time / s.frame_time, frame_count() - 1));
}

Rect2 AnimationSpot::frame_rect() const {
  const Dimensions2<int> size = anim_->data ? anim_->data->frame_size() : Dimensions2<int>(0, 0);
  return Rect2(Point2<int>(anim_->source.x, anim_->source.y), size);
}

bool AnimationSpot::recompute_frame_() {
  State& s = *anim_;
  const int index = frame_index();
  if (index == s.current_frame) return false;
  s.current_frame = index;
  if (s.data) {
    const AnimationFrame& frame = s.data->frame(static_cast<unsigned int>(index));
    // Corners become origin and size: (64, 0) and (128, 64) give x 64, y 0, 64 by 64.
    s.source = Quib::Rect(frame.source_top_left.x(), frame.source_top_left.y(),
                          frame.source_bottom_right.x() - frame.source_top_left.x(),
                          frame.source_bottom_right.y() - frame.source_top_left.y());
  }
  return true;
}

bool AnimationSpot::update_impl(float dt) {
  State& s = *anim_;
  if (s.image == nullptr || !s.playing || s.paused) return false;
  const int ms = to_ms(dt);
  bool ended = false;
  int end_time = 0;
  if (s.direction == 0) {
    s.time += ms;
    // Landing exactly on the end still counts as running. With play time 1000, 990 plus 16 ms is
    // 1006, so a loop restarts at 0 and a single run ends.
    if (s.time > s.play_time) {
      if (s.loop) {
        s.time = 0;  // the overshoot is dropped
      } else {
        ended = true;
        end_time = s.play_time;
      }
    }
  } else if (s.direction == 1) {
    s.time -= ms;
    if (s.time < 0) {
      if (s.loop) {
        s.time = s.play_time;
      } else {
        ended = true;
        end_time = 0;
      }
    }
  } else {
    throw Exception("NOT IMPLEMENTED");
  }
  if (!ended) return recompute_frame_();
  // Pins the time to the end, which is not past it, so the nested update does not end the run a
  // second time; stop() then rewinds.
  set_time(static_cast<float>(end_time) / 1000.0f);
  stop();
  return true;
}

void AnimationSpot::on_position_changed() {
  anim_->remainder_x = 0.0f;
  anim_->remainder_y = 0.0f;
}

void AnimationSpot::draw_impl(Quib::Graphics& g) {
  State& s = *anim_;
  if (!is_visible() || s.image == nullptr) return;
  // Pausing leaves playing set, so a paused spot stays on screen. One not yet started is not
  // drawn, and a finished one needs hiding turned off.
  if (!s.playing && !(s.finished && !s.hide_when_finished)) return;

  const int saved_mode = g.GetDrawMode();
  if (s.additive) g.SetDrawMode(Quib::DRAWMODE_ADDITIVE);
  const bool tinted = !(s.color == Quib::Color::White());
  const Quib::Color saved_color = g.GetColor();
  const bool saved_tint = g.GetTintImages();
  if (tinted) {
    g.SetColor(s.color);
    g.SetTintImages(true);
  }

  // Drawing can come before the first recompute, when current_frame is still -1.
  const Point2<int> offset =
      s.data ? s.data->frame(static_cast<unsigned int>(std::max(s.current_frame, 0))).offset
             : Point2<int>(0, 0);
  const bool transformed =
      s.angle != 0.0f || s.scale != 1.0f || s.remainder_x != 0.0f || s.remainder_y != 0.0f;
  // Rotation and the position's fraction need the 3D path; otherwise the spot is drawn unrotated
  // at whole pixels, with just the scale honoured.
  if (transformed && Quib::gImageHost != nullptr && Quib::gImageHost->Is3DMode()) {
    const Vector2<float> exact = exact_position();
    const float px = exact.x() + static_cast<float>(offset.x());
    const float py = exact.y() + static_cast<float>(offset.y());
    Quib::AffineTransform transform;
    // Scaling and turning come before the move, which would otherwise be scaled and turned too.
    // The move goes to the frame's centre: 64 wide at x 100 gives 132.
    transform.Scale(s.scale, s.scale);
    transform.RotateRadians(s.angle);
    transform.Translate(px + static_cast<float>(s.source.width) / 2.0f,
                        py + static_cast<float>(s.source.height) / 2.0f);
    g.DrawImageTransformed(s.image, transform, s.source, 0.0f, 0.0f);
  } else {
    const Point2<int> p = position() + offset;
    if (s.scale != 1.0f) {
      // Keeps the centre in place: width 100 at scale 0.5 is drawn 50 wide, shifted right by 25.
      const float w = static_cast<float>(s.source.width);
      const float h = static_cast<float>(s.source.height);
      const Quib::Rect dest(p.x() + static_cast<int>(w * (1.0f - s.scale) / 2.0f + 0.5f),
                            p.y() + static_cast<int>(h * (1.0f - s.scale) / 2.0f + 0.5f),
                            static_cast<int>(w * s.scale + 0.5f),
                            static_cast<int>(h * s.scale + 0.5f));
      g.DrawImage(s.image, dest, s.source);
    } else {
      g.DrawImage(s.image, p.x(), p.y(), s.source);
    }
  }

  if (s.additive) g.SetDrawMode(saved_mode);
  if (tinted) {
    g.SetColor(saved_color);
    g.SetTintImages(saved_tint);
  }
}

// The caller owns the copy. Time and the playing flags are not carried over, so the copy has to be
// started with play().
AnimationSpot* AnimationSpot::clone() const {
  auto* copy = new AnimationSpot();
  const State& s = *anim_;
  if (s.image != nullptr) {
    copy->set_image(s.image);
    copy->set_play_time(play_time());
  }
  copy->set_loop(s.loop);
  if (s.additive) copy->set_additive();
  copy->set_angle(s.angle);
  copy->set_scale(s.scale);
  copy->set_alpha(alpha());
  copy->set_hide_when_finished(s.hide_when_finished);
  copy->set_direction(s.direction);
  // set_image() has set the size of one frame, so the spot's own dimensions come after it.
  copy->set_dimensions(dimensions());
  copy->set_exact_position(exact_position());
  return copy;
}

// The image is set before the play time so that its frames can be counted. An empty or malformed
// play_time raises, while an empty loop or additive reads as false. The spot is not started here.
void load_animation_spot(AnimationSpot& spot, const std::string& path) {
  Skin* skin = Skin::instance();
  if (skin == nullptr)
    raise_logic_error({"AnimationSpot", 0, "orvan::tandel::load_animation_spot"},
                      "No skin to load the animation spot from: " + path);
  spot.set_position(skin->position(path));
  spot.set_image(skin->image(path));
  spot.set_play_time(skin->float_value(path, "play_time"));
  spot.set_loop(skin->bool_value(path, "loop"));
  if (skin->bool_value(path, "additive")) spot.set_additive();
}

}  // namespace orvan::tandel
