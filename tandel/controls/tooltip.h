#pragma once
// A tooltip: a control drawn as a box in a nine-piece frame cut from one skin
// image, around a content control. The screen system shows it as the widget
// manager's popup while the cursor rests over the control that carries it.

#include <functional>
#include <memory>
#include <string>

#include "libs/core/dimensions2.h"
#include "libs/core/point2.h"
#include "tandel/controls/control.h"

namespace Quib {
class MemoryImage;
}

namespace orvan::tandel {

class Tooltip : public Control {
 public:
  explicit Tooltip(const std::string& path);
  Tooltip(const std::string& path, std::shared_ptr<Control> content);
  ~Tooltip() override;

  // The content becomes a child, placed inside the padding, and the tooltip
  // takes its preferred size.
  void set_content(std::shared_ptr<Control> content);
  std::shared_ptr<Control> content() const;
  // The skin path of its frame.
  const std::string& frame_path() const;
  // Padding round the content (only the padding without content).
  math::Dimensions2<int> preferred_size() const;
  // A new frame image, cut at once (null: no frame); the program keeps the skin's.
  void set_frame_image(Quib::MemoryImage* image);

  int padding_left() const;
  int padding_top() const;
  int padding_right() const;
  int padding_bottom() const;
  int border_left() const;
  int border_top() const;
  int border_right() const;
  int border_bottom() const;

  // Taken off the place the screen system computes, so that a frame with a
  // pointer can put its tip on the mouse point.
  virtual math::Point2<int> offset() const;
  void set_offset(math::Point2<int> offset);

  bool is_flipped_horizontally() const;
  bool is_flipped_vertically() const;
  // The frame mirrored to the other side (borders and paddings swap).
  void flip_horizontally();
  void flip_vertically();
  // Shown as its manager's current popup.
  bool is_shown() const;
  // The pointer may go onto it to click it: it stays while over its box.
  virtual bool takes_clicks() const { return false; }
  // Above the anchor with the right edge tail pixels right of it; each flip
  // moves it to the other side.
  void place_tail_at(math::Point2<int> anchor, int tail);

  void draw(Quib::Graphics& g) override;
  // A frame (a popup's, a balloon's) covers what lies beneath: the arrow
  // where its content asks for nothing. A hover tooltip asks for nothing.
  int pointer_shape(math::Point2<int> point) const override;

 protected:
  void lay_out_content();

 private:
  struct Frame;
  std::unique_ptr<Frame> frame_;
  math::Point2<int> offset_{0, 0};
};

// A tooltip of word-wrapped text.
class TextTooltip : public Tooltip {
 public:
  // An empty text is the skin's text under frame_path + "/text"; a text that
  // is a path of the skin's texts is that text; any other is shown as it is.
  TextTooltip(const std::string& frame_path, const std::wstring& text);
  ~TextTooltip() override;

  void set_text(const std::wstring& text);
  std::wstring text() const;
  void set_margins(int left, int top, int right, int bottom);  // the program keeps the skin's
  // 0 (the program's): a third of the application window's width.
  void set_wrap_width(int width);
  void set_on_click(std::function<void()> on_click);  // the program sets none
  bool takes_clicks() const override;

  EventInterest accepts_event(const events::Event& event) override;
  EventTaken on_event(const events::Event& event) override;

 private:
  void lay_out();
  struct Record;
  std::unique_ptr<Record> record_;
};

std::shared_ptr<TextTooltip> make_text_tooltip(const std::string& frame_path,
                                               const std::wstring& text);

// Reverse the order of the pixels of every row, or of every column, in place.
void mirror_horizontally(Quib::MemoryImage& image);
void mirror_vertically(Quib::MemoryImage& image);

}  // namespace orvan::tandel
