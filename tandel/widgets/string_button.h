#pragma once
// The text button of menus and dialogs: a word-wrapped label rendered once
// into four images (normal, active, pressed, disabled), optionally over a
// back image. Its geometry and layout are properties of its skin path; fonts,
// colours, pressed scale and sound are properties of a shared style group.

#include <memory>
#include <string>

#include "tandel/editor/rectangle_property_holder.h"
#include "tandel/editor/visual_holders_event_listener.h"
#include "tandel/widgets/basic_button.h"

namespace Quib {
class Font;
class Image;
class MemoryImage;
}  // namespace Quib

namespace orvan::tandel {

class StringButton;

// Loads the label's fonts by name for a button.
class StringButtonFontLoader {
 public:
  explicit StringButtonFontLoader(StringButton* button) : button_(button) {}
  virtual ~StringButtonFontLoader() = default;
  virtual void load_normal_font(const std::string& name) = 0;
  virtual void load_active_font(const std::string& name) = 0;
  virtual void load_disabled_font(const std::string& name) = 0;

 protected:
  StringButton* button() const { return button_; }

 private:
  StringButton* button_;
};

// Fonts from the skin's font resources; an unknown name gives no font.
class ResourceFontLoader : public StringButtonFontLoader {
 public:
  using StringButtonFontLoader::StringButtonFontLoader;
  void load_normal_font(const std::string& name) override;
  void load_active_font(const std::string& name) override;
  void load_disabled_font(const std::string& name) override;
};

class StringButton : public BasicButton, public RectanglePropertyHolder {
 public:
  StringButton(Control& parent, const std::string& path, const std::string& style,
               std::shared_ptr<StringButtonFontLoader> loader);
  // The style named by "button_style"; the label from the text table's key.
  StringButton(Control& parent, const std::string& path, const std::wstring& label_key);
  ~StringButton() override;

  // Unqualified geometry is the control's; the holder's works on properties.
  using Control::dimensions;
  using Control::position;
  using Control::set_dimensions;
  using Control::set_position;

  void draw(Quib::Graphics& g) override;
  void on_selected() override;
  void on_deselected() override;
  void on_activated() override;
  void on_deactivated() override;
  math::Point2<int> screen_position() override { return absolute_position(); }
  bool is_shown() override;

  // Renders at once.
  void set_text(const std::wstring& text);
  const std::wstring& text() const;
  // Where the label is drawn on the button, its size in the normal font
  // (one line), and the picture it is drawn over (null: none).
  math::Point2<int> label_offset() const;
  math::Dimensions2<int> label_size() const;
  Quib::Image* back_image() const;
  void update_layout();
  // Rendering resizes the control but leaves the "dimensions" property.
  void disable_size_property();

  void set_label_key(const std::string& key);  // the program keeps the skin's
  void reload_label();
  const std::string& label_key() const { return label_key_; }
  int caret() const { return caret_; }
  void set_caret(int caret) { caret_ = caret; }
  bool is_label_edited() const { return label_edited_; }
  void set_label_edited(bool edited) { label_edited_ = edited; }

  // The label's look; each change renders again on demand.
  void set_normal_font(Quib::Font* font);
  void set_active_font(Quib::Font* font);
  void set_disabled_font(Quib::Font* font);
  const std::string& align() const { return align_; }
  float angle() const { return angle_; }
  // 0 normal, 1 active, 2 pressed, 3 disabled; null until rendered.
  Quib::MemoryImage* image(int look) const;
  Quib::MemoryImage* current_image() const;

 private:
  struct Label_;
  void load_(const std::string& path, const std::string& style,
             std::shared_ptr<StringButtonFontLoader> loader);
  void render_();
  void render_if_invalid_();
  bool is_centered_() const;
  void show_(int look);
  void end_label_edit_();

  std::unique_ptr<Label_> label_;
  std::shared_ptr<TandelPropertyHolder> style_;
  std::string align_;
  float angle_ = 0;
  std::string label_key_;
  int caret_ = -1;
  bool label_edited_ = false;
};

// The in-place label editing of a button whose holder the editor edits.
// Keys do nothing while the editor holds Shift: its moves win then.
class StringButtonPropEventListener : public TandelVisualHoldersEventListener {
 public:
  explicit StringButtonPropEventListener(StringButton& button) : button_(&button) {}
  void on_key_down(int key) override;
  void on_char(wchar_t ch) override;
  void on_begin_edit() override;
  void on_end_edit() override;

 private:
  void store_(const std::wstring& text);
  std::wstring stored_() const;
  StringButton* button_;
};

}  // namespace orvan::tandel
