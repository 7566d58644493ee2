/*
 * Shows text by rendering it once into an image and drawing that image again on later draws.
 * Changing text or font measures at once, so the size is known before a draw, and drops the image;
 * draw_impl renders a new one when it finds none. StringSpot can center its text and rotates when
 * its angle is not 0, while OrientedString always takes the rotated draw. The font is kept as a
 * plain pointer and compared by address, so a change inside the same font does not trigger a new
 * measurement.
 */
#include "tandel/spots/string_spot.h"

#include <algorithm>

#include "framework/fonts/font.h"
#include "framework/graphics/graphics.h"
#include "framework/graphics/memory_image.h"

namespace orvan::tandel {

using math::Dimensions2;
using math::Point2;

namespace {

// Added on the left and the right: text 40 pixels wide gets an image 60 wide.
constexpr int kMargin = 10;

// Needs a font; the callers test for null first.
Dimensions2<int> measure(Quib::Font* font, const std::wstring& text) {
  return Dimensions2<int>(font->StringWidth(text) + 2 * kMargin, font->GetHeight());
}

std::shared_ptr<Quib::MemoryImage> render(Quib::Font* font, const std::wstring& text,
                                          const Dimensions2<int>& size, const Quib::Color& color) {
  auto image = std::make_shared<Quib::MemoryImage>();
  image->Create(size.width(), size.height());
  Quib::Graphics g(image.get());
  // The text starts after the left margin, with the font's ascent as its vertical position.
  font->DrawString(&g, kMargin, font->GetAscent(), text, color,
                   Quib::Rect(0, 0, font->StringWidth(text), font->GetHeight()));
  return image;
}

}  // namespace

struct StringSpot::State {
  std::wstring text;
  Quib::Font* font = nullptr;
  Quib::Color color{0, 0, 0, 255};
  bool centered = false;
  float angle = 0.0f;
  std::shared_ptr<Quib::MemoryImage> rendered;
  Dimensions2<int> text_size{0, 0};

  // Must run after a change of text or font, because the next render creates its image with
  // text_size. Without font or text the size is (0, 0).
  void resize() {
    text_size = font != nullptr && !text.empty() ? measure(font, text) : Dimensions2<int>(0, 0);
    rendered.reset();
  }
};

StringSpot::StringSpot() : string_state_(std::make_unique<State>()) {}
StringSpot::~StringSpot() = default;

void StringSpot::set_text(const std::wstring& text) {
  // Setting the same text again keeps the rendered image, so callers may do it every frame at
  // little cost.
  if (text == string_state_->text) return;
  string_state_->text = text;
  string_state_->resize();
}

void StringSpot::set_font(Quib::Font* font) {
  if (font == string_state_->font) return;
  string_state_->font = font;
  string_state_->resize();
}

void StringSpot::set_color(const Quib::Color& color) {
  string_state_->color = color;
  // Color does not affect the size, so dropping the image is enough.
  string_state_->rendered.reset();
}

void StringSpot::set_angle(float angle) { string_state_->angle = angle; }
void StringSpot::set_centered() { string_state_->centered = true; }
bool StringSpot::is_centered() const { return string_state_->centered; }
const std::wstring& StringSpot::text() const { return string_state_->text; }
Quib::Font* StringSpot::font() const { return string_state_->font; }
Dimensions2<int> StringSpot::text_size() const { return string_state_->text_size; }

void StringSpot::draw_impl(Quib::Graphics& g) {
  State& s = *string_state_;
  if (s.text.empty() || s.font == nullptr) return;
  if (!s.rendered) s.rendered = render(s.font, s.text, s.text_size, s.color);
  Quib::MemoryImage* image = s.rendered.get();
  const Point2<int> p = position();
  // Just the width is cut to the spot; the height is the image's own.
  const Quib::Rect source(0, 0, std::min(image->GetWidth(), dimensions().width()),
                          image->GetHeight());
  // When centered, the spot's x is the middle of the visible part: with x = 200 and 60 pixels
  // visible, drawing starts at 170.
  const int x = s.centered ? p.x() - source.width / 2 : p.x();
  if (s.angle != 0.0f) {
    // Turns the whole image about its middle; the cut affects this draw through x alone, and then
    // just when centered.
    g.DrawImageRotated(image, x, p.y(), s.angle, image->GetWidth() / 2, image->GetHeight() / 2);
    return;
  }
  g.DrawImage(image, x, p.y(), source);
}

struct OrientedString::State {
  std::wstring text;
  Quib::Font* font = nullptr;
  Quib::Color color{0, 0, 0, 255};
  float angle = 0.0f;
  std::shared_ptr<Quib::MemoryImage> rendered;
  Dimensions2<int> text_size{0, 0};

  // Unlike StringSpot, an empty text with a font still gets the margins and the font's height as
  // its size.
  void resize() {
    text_size = font != nullptr ? measure(font, text) : Dimensions2<int>(0, 0);
    rendered.reset();
  }
};

OrientedString::OrientedString() : string_state_(std::make_unique<State>()) {}
OrientedString::~OrientedString() = default;

void OrientedString::set_text(const std::wstring& text) {
  if (text == string_state_->text) return;
  string_state_->text = text;
  string_state_->resize();
}

void OrientedString::set_font(Quib::Font* font) {
  if (font == string_state_->font) return;
  string_state_->font = font;
  string_state_->resize();
}

void OrientedString::set_angle(float angle) {
  if (angle == string_state_->angle) return;
  string_state_->angle = angle;
  string_state_->resize();
}

void OrientedString::set_color(const Quib::Color& color) {
  string_state_->color = color;
  string_state_->rendered.reset();
}

Dimensions2<int> OrientedString::size() const { return string_state_->text_size; }

void OrientedString::draw_impl(Quib::Graphics& g) {
  State& s = *string_state_;
  if (s.text.empty() || s.font == nullptr) return;
  if (!s.rendered) s.rendered = render(s.font, s.text, s.text_size, s.color);
  Quib::MemoryImage* image = s.rendered.get();
  const Point2<int> p = position();
  const Quib::Rect source(0, 0, std::min(image->GetWidth(), dimensions().width()),
                          image->GetHeight());
  // The cut source is passed here, so the spot's width limits rotated text too, and an angle of 0
  // takes the same call.
  g.DrawImageRotated(image, p.x(), p.y(), s.angle, &source);
}

}  // namespace orvan::tandel
