/*
 * Draws a box from nine pieces of one image and sizes it around a content control. The constructor
 * reads borders, paddings and image from the skin, the image is cut once into pieces, and drawing
 * then only places and stretches them. Borders and paddings share one side order, left, top,
 * right, bottom, and a flip swaps them before the pieces are cut again from the untouched source.
 * The text variant fits its text to a width first, hands it to the box as content, and then widens
 * the result by its margins. The text variant repeats that layout whenever its text, margins or
 * wrap width change.
 */
#include "tandel/controls/tooltip.h"

#include <algorithm>
#include <array>
#include <exception>
#include <utility>

#include "framework/app/quib_app_base.h"
#include "framework/fonts/sys_font.h"
#include "framework/graphics/graphics.h"
#include "framework/graphics/memory_image.h"
#include "framework/util/app_instance.h"
#include "framework/widgets/widget_manager.h"
#include "libs/core/text_conversion.h"
#include "tandel/controls/events.h"
#include "tandel/controls/static_text.h"
#include "tandel/skin/image_drawing.h"
#include "tandel/skin/skin.h"
#include "tandel/spots/text_spot.h"

namespace orvan::tandel {

namespace {

// Indices into the frame's array of nine pieces, so the number of entries and the array's size
// must stay equal.
enum Piece {
  kLeft,
  kTop,
  kRight,
  kBottom,
  kTopLeft,
  kTopRight,
  kBottomLeft,
  kBottomRight,
  kCentre
};

// A copy of a rectangle of the source's pixels; null for an empty rectangle.
std::unique_ptr<Quib::MemoryImage> cut(Quib::MemoryImage& source, int x, int y, int w, int h) {
  // Borders that do not fit the image end here too: left and right borders of 10 on an image 15
  // wide leave a centre of width -5, which becomes a null piece.
  if (w <= 0 || h <= 0 || x < 0 || y < 0 || x + w > source.width || y + h > source.height)
    return nullptr;
  auto piece = std::make_unique<Quib::MemoryImage>();
  piece->Create(w, h);
  const uint32_t* from = source.GetBits();
  uint32_t* to = piece->GetBits();
  // Rows are copied one by one because the two images differ in row length: the source advances by
  // its own width, the piece by w.
  for (int row = 0; row < h; ++row)
    std::copy_n(from + static_cast<size_t>(y + row) * source.width + x, w,
                to + static_cast<size_t>(row) * w);
  piece->MarkBitsChanged();
  return piece;
}

}  // namespace

// Everything a tooltip knows about its box. The four-element arrays and the pieces must describe
// the same orientation, which is why a flip changes both.
struct Tooltip::Frame {
  int border[4] = {0, 0, 0, 0};   // left, top, right, bottom
  int padding[4] = {0, 0, 0, 0};  // the same order
  // Not owned, and never mirrored itself; each flip works on a fresh copy of it.
  Quib::MemoryImage* source = nullptr;
  std::array<std::unique_ptr<Quib::MemoryImage>, 9> pieces;
  std::shared_ptr<Control> content;
  std::string skin_path;
  bool flipped_horizontally = false;
  bool flipped_vertically = false;

  // Cuts by the current borders, so these must already be in their final order. For a 20 x 16
  // image with borders 4, 6, 8, 2 the centre is 8 x 8 at (4, 6), and the bottom right corner is 8
  // x 2 at (12, 14).
  void cut_pieces(Quib::MemoryImage& image) {
    const int W = image.width, H = image.height;
    const int L = border[0], T = border[1], R = border[2], B = border[3];
    pieces[kLeft] = cut(image, 0, T, L, H - T - B);
    pieces[kTop] = cut(image, L, 0, W - L - R, T);
    pieces[kRight] = cut(image, W - R, T, R, H - T - B);
    pieces[kBottom] = cut(image, L, H - B, W - L - R, B);
    pieces[kCentre] = cut(image, L, T, W - L - R, H - T - B);
    pieces[kTopLeft] = cut(image, 0, 0, L, T);
    pieces[kTopRight] = cut(image, W - R, 0, R, T);
    pieces[kBottomLeft] = cut(image, 0, H - B, L, B);
    pieces[kBottomRight] = cut(image, W - R, H - B, R, B);
  }

  // The source mirrored as the frame is flipped after this flip.
  void recut(bool mirror_left_right, bool mirror_top_bottom) {
    // Starting from the source each time means the arguments give the final orientation, not a
    // change to the present one, and repeated flips cannot build up errors.
    auto copy = cut(*source, 0, 0, source->width, source->height);
    if (!copy) {
      for (auto& p : pieces) p.reset();
      return;
    }
    if (mirror_top_bottom) mirror_vertically(*copy);
    if (mirror_left_right) mirror_horizontally(*copy);
    // The copy can go after this, since each piece holds its own pixels.
    cut_pieces(*copy);
  }
};

Tooltip::Tooltip(const std::string& path) : frame_(std::make_unique<Frame>()) {
  frame_->skin_path = path;
  if (Skin* skin = Skin::instance()) {
    static const char* const names[] = {"left", "top", "right", "bottom"};
    for (int i = 0; i < 4; ++i) frame_->border[i] = skin->int_value(path + "/border", names[i], 0);
    // Each padding falls back separately to the border of its own side, so the borders have to be
    // read first. With borders 3, 5, 7, 9 and only a left padding of 4, the paddings are 4, 5, 7,
    // 9.
    for (int i = 0; i < 4; ++i)
      frame_->padding[i] = skin->int_value(path + "/padding", names[i], frame_->border[i]);
    frame_->source = path.empty() ? nullptr : skin->find_image(path);
    if (frame_->source != nullptr) frame_->cut_pieces(*frame_->source);
  }
  widget()->hasAlpha = true;
}

Tooltip::Tooltip(const std::string& path, std::shared_ptr<Control> content) : Tooltip(path) {
  set_content(std::move(content));
}

const std::string& Tooltip::frame_path() const { return frame_->skin_path; }

Tooltip::~Tooltip() {
  if (Quib::WidgetManager* manager = widget()->widgetManager) {
    // The popup is withdrawn only if it is this tooltip; another one shown by the same manager
    // stays.
    if (manager->popupWidget == widget()) manager->RemovePopup();
  }
}

void Tooltip::set_content(std::shared_ptr<Control> content) {
  // A text in a frame (a balloon's, a plate's, a tooltip's) breaks into even
  // lines, at the width it was fitted to.
  if (auto* text = dynamic_cast<StaticText*>(content.get()); text != nullptr && !text->spot().balanced_lines()) {
    // Balancing changes where lines break, so a text that already has a width is fitted again
    // before its size is used below. A text already balanced skips this block and keeps its size.
    text->spot().set_balanced_lines(true);
    if (text->dimensions().width() > 0) text->fit_to_text();
  }
  if (content) add_child(*content);
  // The pointer is moved from here, so the child has to be added before it. Null content is
  // accepted and leaves a box of the paddings alone.
  frame_->content = std::move(content);
  lay_out_content();
}

std::shared_ptr<Control> Tooltip::content() const { return frame_->content; }

void Tooltip::lay_out_content() {
  // The position uses the current paddings, so this has to run again after they swap.
  if (frame_->content) frame_->content->set_position({padding_left(), padding_top()});
  set_dimensions(preferred_size());
}

math::Dimensions2<int> Tooltip::preferred_size() const {
  int w = padding_left() + padding_right(), h = padding_top() + padding_bottom();
  if (frame_->content) {
    const math::Dimensions2<int> d = frame_->content->dimensions();
    w += d.width();
    h += d.height();
  }
  return {w, h};
}

void Tooltip::set_frame_image(Quib::MemoryImage* image) {
  // The flip flags are not touched here, and the new image is cut as it is, with the present
  // borders.
  frame_->source = image;
  for (auto& p : frame_->pieces) p.reset();
  if (image != nullptr) frame_->cut_pieces(*image);
}

int Tooltip::padding_left() const { return frame_->padding[0]; }
int Tooltip::padding_top() const { return frame_->padding[1]; }
int Tooltip::padding_right() const { return frame_->padding[2]; }
int Tooltip::padding_bottom() const { return frame_->padding[3]; }
int Tooltip::border_left() const { return frame_->border[0]; }
int Tooltip::border_top() const { return frame_->border[1]; }
int Tooltip::border_right() const { return frame_->border[2]; }
int Tooltip::border_bottom() const { return frame_->border[3]; }
math::Point2<int> Tooltip::offset() const { return offset_; }
void Tooltip::set_offset(math::Point2<int> offset) { offset_ = offset; }
bool Tooltip::is_flipped_horizontally() const { return frame_->flipped_horizontally; }
bool Tooltip::is_flipped_vertically() const { return frame_->flipped_vertically; }

void Tooltip::flip_horizontally() {
  Frame& f = *frame_;
  // Swapped before cutting, because the cut reads the borders. Without a source the method ends
  // after the swaps, leaving the flag and the layout as they were.
  std::swap(f.border[0], f.border[2]);
  std::swap(f.padding[0], f.padding[2]);
  if (f.source == nullptr) return;
  // The flag still holds the old state here, so its negation is the wanted one; the other axis
  // keeps its present state.
  f.recut(!f.flipped_horizontally, f.flipped_vertically);
  f.flipped_horizontally = !f.flipped_horizontally;
  // Without content the size was set from outside and is left alone.
  if (f.content) lay_out_content();
}

void Tooltip::flip_vertically() {
  Frame& f = *frame_;
  std::swap(f.border[1], f.border[3]);
  std::swap(f.padding[1], f.padding[3]);
  if (f.source == nullptr) return;
  f.recut(f.flipped_horizontally, !f.flipped_vertically);
  f.flipped_vertically = !f.flipped_vertically;
  if (f.content) lay_out_content();
}

int Tooltip::pointer_shape(math::Point2<int>) const {
  return is_shown() ? pointer_shape_none : pointer_shape_arrow;
}

bool Tooltip::is_shown() const {
  Quib::WidgetManager* manager = widget()->widgetManager;
  return manager != nullptr && manager->popupWidget == widget();
}

void Tooltip::place_tail_at(math::Point2<int> anchor, int tail) {
  const math::Dimensions2<int> d = dimensions();
  // For a 60 x 40 box, anchor (100, 200) and tail 5, the box lies at (45, 160), with its right
  // edge at 105. Flipped horizontally it starts at x = 95, and flipped vertically its top is at y
  // = 200.
  const int dx = frame_->flipped_horizontally ? -tail : tail - d.width();
  const int dy = frame_->flipped_vertically ? 0 : -d.height();
  set_position({anchor.x() + dx, anchor.y() + dy});
}

void Tooltip::draw(Quib::Graphics& g) {
  const auto& p = frame_->pieces;
  const math::Dimensions2<int> d = dimensions();
  const int w = d.width(), h = d.height();
  // Corners keep their own size, so the right and bottom ones are placed back from the far edges
  // by the size of the cut pieces.
  const int cw = p[kTopRight] ? p[kTopRight]->width : 0;
  const int ch = p[kBottomLeft] ? p[kBottomLeft]->height : 0;
  const int L = border_left(), T = border_top(), R = border_right(), B = border_bottom();
  draw_image(p[kTopLeft].get(), g, 0, 0);
  draw_image(p[kTopRight].get(), g, static_cast<float>(w - cw), 0);
  draw_image(p[kBottomLeft].get(), g, 0, static_cast<float>(h - ch));
  draw_image(p[kBottomRight].get(), g, static_cast<float>(w - cw), static_cast<float>(h - ch));
  // Edges stretch along one direction and the centre along both. A 100 x 50 box with borders of 10
  // gets a top strip 80 wide and a centre of 80 x 30.
  draw_image_scaled(p[kLeft].get(), g, 0, T, L, h - T - B);
  draw_image_scaled(p[kTop].get(), g, L, 0, w - L - R, T);
  draw_image_scaled(p[kRight].get(), g, w - R, T, R, h - T - B);
  draw_image_scaled(p[kBottom].get(), g, L, h - B, w - L - R, B);
  draw_image_scaled(p[kCentre].get(), g, L, T, w - L - R, h - T - B);
}

void mirror_horizontally(Quib::MemoryImage& image) {
  uint32_t* bits = image.GetBits();
  if (bits == nullptr) return;
  for (int y = 0; y < image.height; ++y) {
    uint32_t* row = bits + static_cast<size_t>(y) * image.width;
    std::reverse(row, row + image.width);
  }
  image.MarkBitsChanged();
}

void mirror_vertically(Quib::MemoryImage& image) {
  uint32_t* bits = image.GetBits();
  if (bits == nullptr) return;
  // The two row indices move towards each other; with an odd height the middle row is never
  // touched and stays in place.
  for (int top = 0, bottom = image.height - 1; top < bottom; ++top, --bottom)
    std::swap_ranges(bits + static_cast<size_t>(top) * image.width,
                     bits + static_cast<size_t>(top + 1) * image.width,
                     bits + static_cast<size_t>(bottom) * image.width);
  image.MarkBitsChanged();
}

// --- TextTooltip ------------------------------------------------------------

struct TextTooltip::Record {
  // Shared with the base class, which holds the same control as its content.
  std::shared_ptr<StaticText> text;
  // Stays empty when the skin supplied a font.
  std::unique_ptr<Quib::Font> fallback_font;
  // Left, top, right, bottom, added on top of the frame's paddings.
  int margin[4] = {0, 0, 0, 0};
  int wrap_width = 0;
  std::function<void()> on_click;
};

TextTooltip::TextTooltip(const std::string& frame_path, const std::wstring& text)
    : Tooltip(frame_path), record_(std::make_unique<Record>()) {
  Record& r = *record_;
  r.text = std::make_shared<StaticText>();
  r.text->spot().set_balanced_lines(true);
  r.text->set_position({padding_left(), padding_top()});
  Skin* skin = Skin::instance();
  std::wstring shown = text;
  if (skin != nullptr) {
    if (text.empty())
      shown = skin->text(frame_path + "/text");
    else if (skin->text_exists(to_narrow_string(text)))
      shown = skin->text(to_narrow_string(text));
  }
  r.text->set_text(shown);
  Quib::Font* font = nullptr;
  try {
    // A lookup that throws and one that returns null are treated alike: both lead to the system
    // font below.
    if (skin != nullptr) font = skin->font(frame_path + "/font");
  } catch (const std::exception&) {
    font = nullptr;
  }
  if (font == nullptr) {
    r.fallback_font = std::make_unique<Quib::SysFont>("SansSerif", 14);
    font = r.fallback_font.get();
  }
  r.text->set_font(font);
  if (skin != nullptr) r.text->set_color(skin->color(frame_path + "/text"));
  lay_out();
}

TextTooltip::~TextTooltip() = default;

void TextTooltip::lay_out() {
  Record& r = *record_;
  int width = r.wrap_width;
  // Integer division: a window 800 wide gives 266. The width is read anew at each layout, so a
  // changed window counts from the next one.
  if (width == 0) width = (Quib::gQuibAppBase != nullptr ? Quib::gQuibAppBase->width : 800) / 3;
  // The wrap width goes in before fitting, which then settles the size. Starting from the full
  // width each time lets a longer text grow again after a short one.
  r.text->set_dimensions({width, 0});
  r.text->fit_to_text();
  // This places the text and sizes the box by the paddings alone, so the margins have to be
  // applied after it.
  set_content(r.text);
  const int x = padding_left() + r.margin[0], y = padding_top() + r.margin[1];
  const int right = padding_right() + r.margin[2], bottom = padding_bottom() + r.margin[3];
  r.text->set_position({x, y});
  const math::Dimensions2<int> d = r.text->dimensions();
  // Here x and y already contain the left and top paddings and margins. With paddings of 10 and
  // margins 1, 2, 3, 4 the box is 24 wider and 26 higher than the text.
  set_dimensions({d.width() + x + right, d.height() + y + bottom});
}

void TextTooltip::set_text(const std::wstring& text) {
  // Shown literally: only the constructor looks a text up in the skin.
  record_->text->set_text(text);
  lay_out();
}

std::wstring TextTooltip::text() const { return record_->text->text(); }

void TextTooltip::set_margins(int left, int top, int right, int bottom) {
  record_->margin[0] = left;
  record_->margin[1] = top;
  record_->margin[2] = right;
  record_->margin[3] = bottom;
  lay_out();
}

void TextTooltip::set_wrap_width(int width) {
  record_->wrap_width = width;
  lay_out();
}

void TextTooltip::set_on_click(std::function<void()> on_click) {
  record_->on_click = std::move(on_click);
}

bool TextTooltip::takes_clicks() const { return static_cast<bool>(record_->on_click); }

EventInterest TextTooltip::accepts_event(const events::Event& event) {
  // Only the event's type counts here; whether a callback is set and where the press fell are
  // decided when it arrives.
  return dynamic_cast<const SelectPressEvent*>(&event) != nullptr;
}

EventTaken TextTooltip::on_event(const events::Event& event) {
  const auto* press = dynamic_cast<const SelectPressEvent*>(&event);
  // Declining without a callback leaves the press free for others, as does one that is already
  // taken.
  if (press == nullptr || event.taken_by() != nullptr || !record_->on_click) return false;
  if (!contains(press->position())) return false;
  record_->on_click();
  return true;
}

std::shared_ptr<TextTooltip> make_text_tooltip(const std::string& frame_path,
                                               const std::wstring& text) {
  return std::make_shared<TextTooltip>(frame_path, text);
}

}  // namespace orvan::tandel
