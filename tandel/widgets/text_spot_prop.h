#pragma once
// A text spot whose place, size, font, colour and alignment are properties of
// a named group and whose text is an entry of the skin's text table. While
// the in-game editor has the group selected, the text is edited in place: a
// cursor sign "_" stands in the table text, keys move it, type, delete,
// paste and undo, and every change is shown at once.

#include <list>
#include <memory>
#include <string>

#include "libs/properties/tandel_property_holder.h"
#include "tandel/editor/visual_holders_event_listener.h"
#include "tandel/spots/text_spot.h"
#include "tandel/widgets/property_spot_holder.h"

namespace Quib {
class Font;
class ImageFont;
}  // namespace Quib

namespace orvan::tandel {

class Control;

class TextSpotProp {
 public:
  class FontLoader {
   public:
    virtual ~FontLoader() = default;
    // Null when there is no such font.
    virtual Quib::Font* load(const std::string& name) = 0;
  };

  // Texts before the edits, newest at the front.
  class UndoRedo {
   public:
    // Also starts the redo list afresh with the same text.
    void push(const std::wstring& text);
    std::wstring undo();
    std::wstring redo();
    bool can_undo() const { return !undo_.empty(); }
    bool can_redo() const { return !redo_.empty(); }

   private:
    std::list<std::wstring> undo_;
    std::list<std::wstring> redo_;
  };

  // Fonts of the skin's resources, else font files.
  TextSpotProp(Control* control, const std::string& group_name, const std::string& text_path,
               const std::string& manager_id);
  TextSpotProp(Control* control, const std::string& group_name,
               std::shared_ptr<FontLoader> font_loader, const std::string& text_path,
               const std::string& manager_id);
  // Takes a shown cursor sign out of the table text.
  ~TextSpotProp();
  TextSpotProp(const TextSpotProp&) = delete;
  TextSpotProp& operator=(const TextSpotProp&) = delete;

  // The cursor stays where it was.
  void set_text_path(const std::string& path);
  const std::string& text_path() const { return text_path_; }

  TextSpot& spot() { return *spot_; }
  const std::shared_ptr<TextSpot>& spot_ptr() const { return spot_; }
  PropertySpotHolder& spot_holder() { return spot_holder_; }

  // -1 until editing first starts, then the sign's index in the table text.
  int cursor() const { return cursor_; }
  bool is_sign_shown() const { return sign_shown_; }
  const UndoRedo& history() const { return *history_; }

 private:
  friend class TextSpotPropEventListener;

  void read_style_();
  // Shows the table text, writing an empty one first when there is none.
  void reload_();
  // The table text of the path; empty without a skin.
  std::wstring table_text_() const;
  void write_back_(const std::wstring& text);
  // The table text without the shown sign.
  std::wstring text_without_sign_() const;
  // Writes the text back with the sign at the cursor while it is shown.
  void show_(std::wstring text);
  void hide_sign_();

  std::shared_ptr<TextSpot> spot_;
  std::shared_ptr<FontLoader> font_loader_;
  PropertySpotHolder spot_holder_;
  TandelPropertyHolder style_holder_;
  std::string text_path_;
  int cursor_ = -1;
  bool sign_shown_ = false;
  std::shared_ptr<UndoRedo> history_;
};

// A font of the skin's resources by id, else a font file by path; keeps the
// last font it read from a file alive.
class UniversalFontLoader : public TextSpotProp::FontLoader {
 public:
  Quib::Font* load(const std::string& name) override;

 private:
  std::shared_ptr<Quib::ImageFont> file_font_;
};

// The in-place editing the editor drives while the spot's group is selected.
class TextSpotPropEventListener : public TandelVisualHoldersEventListener {
 public:
  explicit TextSpotPropEventListener(TextSpotProp* prop) : prop_(prop) {}
  void on_key_down(int key) override;
  void on_char(wchar_t ch) override;
  void on_begin_edit() override;
  void on_end_edit() override;

 private:
  // Shows the text before an edit, with the sign at its end.
  void restore_(const std::wstring& text);
  TextSpotProp* prop_;
};

}  // namespace orvan::tandel
