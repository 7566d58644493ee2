/*
 * Binds a text spot to font, colour and alignment properties, and turns key and character events
 * into edits of its skin table entry. The table entry is the working buffer: each edit reads it
 * without the cursor sign, changes the text or the cursor, and passes through show_(), which puts
 * the sign back, stores the text and refreshes the spot. Because the sign is found by its index,
 * the text has to be read before cursor_ moves. The listener shares cursor_, sign_shown_ and the
 * history with the property object, to which it holds a plain pointer.
 */
#include "tandel/widgets/text_spot_prop.h"

#include <algorithm>

#include "framework/fonts/image_font.h"
#include "libs/properties/property_manager_registry.h"
#include "platform/virtual_keys.h"
#include "platform/window_service.h"
#include "tandel/editor/visual_holders_manager.h"
#include "tandel/skin/skin.h"

namespace orvan::tandel {

namespace vk = platform::vk;
using properties::make_property_value_updater;

namespace {

constexpr wchar_t sign = L'_';
constexpr int key_v = 'V';
constexpr int key_v_lower = 'v';
constexpr int key_z = 'Z';
constexpr int key_z_lower = 'z';

// The text table writes a line break as a backslash and an "n": the cursor
// steps over and deletes the pair as one.
bool is_break_pair(const std::wstring& text, size_t at) {
  // The bound comes first, so the last character is never taken for half of a pair.
  return at + 1 < text.size() && text[at] == L'\\' && text[at + 1] == L'n';
}

// Signed, because cursor_ can be -1; compared with an unsigned size, -1 would become a huge
// number.
int length_of(const std::wstring& text) { return static_cast<int>(text.size()); }

}  // namespace

// --- UndoRedo ------------------------------------------------------------------------

void TextSpotProp::UndoRedo::push(const std::wstring& text) {
  // The text goes into both lists: after push("Hello") undo_ and redo_ each have "Hello" in front.
  undo_.push_front(text);
  redo_.clear();
  redo_.push_front(text);
}

// Call only when can_undo() holds, since front() of an empty list is undefined. The entry moves
// over to redo_ instead of being lost.
std::wstring TextSpotProp::UndoRedo::undo() {
  std::wstring text = undo_.front();
  redo_.push_front(text);
  undo_.pop_front();
  return text;
}

std::wstring TextSpotProp::UndoRedo::redo() {
  std::wstring text = redo_.front();
  undo_.push_front(text);
  redo_.pop_front();
  return text;
}

// --- UniversalFontLoader ---------------------------------------------------------

Quib::Font* UniversalFontLoader::load(const std::string& name) {
  Skin* skin = Skin::instance();
  if (skin == nullptr) return nullptr;
  if (Quib::Font* font = skin->find_font(name)) return font;
  // The spot may still draw with the font read before: it is let go only
  // for one that replaces it.
  std::shared_ptr<Quib::ImageFont> font = skin->font_file(name);
  if (font == nullptr) return nullptr;
  // Replacing the pointer may destroy the font file loaded before, so the caller has to give the
  // returned font to the spot at once, as the updater in read_style_() does.
  file_font_ = std::move(font);
  return file_font_.get();
}

// --- TextSpotProp ------------------------------------------------------------------

TextSpotProp::TextSpotProp(Control* control, const std::string& group_name,
                           const std::string& text_path, const std::string& manager_id)
    : TextSpotProp(control, group_name, nullptr, text_path, manager_id) {}

// The holders are declared after spot_ and font_loader_, so they are destroyed before the objects
// whose raw pointers they were given. Only an editor that exists at this moment gets the listener.
TextSpotProp::TextSpotProp(Control* control, const std::string& group_name,
                           std::shared_ptr<FontLoader> font_loader, const std::string& text_path,
                           const std::string& manager_id)
    : spot_(std::make_shared<TextSpot>()),
      font_loader_(font_loader ? std::move(font_loader) : std::make_shared<UniversalFontLoader>()),
      spot_holder_(spot_.get(), control, group_name, false, manager_id),
      style_holder_(group_name, std::string(properties::lang_property_manager_id)),
      text_path_(text_path),
      history_(std::make_shared<UndoRedo>()) {
  read_style_();
  if (TandelVisualHoldersManager* editor = TandelVisualHoldersManager::instance())
    editor->add_listener(&spot_holder_, std::make_shared<TextSpotPropEventListener>(this));
  reload_();
}

TextSpotProp::~TextSpotProp() { hide_sign_(); }

// The returned values are dropped because the updaters do the work, both for the first value and
// for later changes. A font the loader can't find leaves the current one in place.
void TextSpotProp::read_style_() {
  TextSpot* spot = spot_.get();
  FontLoader* loader = font_loader_.get();
  (void)style_holder_.value("font", "",
                            make_property_value_updater<std::string>([spot, loader](std::string n) {
                              if (Quib::Font* font = loader->load(n)) spot->set_font(font);
                            }));
  (void)style_holder_.value_color(
      "color", Quib::Color(0, 0, 0, 255),
      make_property_value_updater<Quib::Color>([spot](Quib::Color c) { spot->set_color(c); }));
  // An unknown word leaves the alignment as it was.
  const auto alignment = [spot](const char* const(&words)[3], void (TextSpot::*set)(int)) {
    return make_property_value_updater<std::string>([spot, &words, set](std::string word) {
      for (int i = 0; i < 3; ++i)
        if (word == words[i]) (spot->*set)(i);
    });
  };
  // Static, because the updaters keep a reference to the array after this function returns. The
  // index of the word is the value set: "left" gives 0, "center" 1, "right" 2.
  static const char* const horizontal[3] = {"left", "center", "right"};
  static const char* const vertical[3] = {"top", "center", "bottom"};
  (void)spot_holder_.value("rect_alignment_hor", "left",
                           alignment(horizontal, &TextSpot::set_rect_alignment_hor));
  (void)spot_holder_.value("rect_alignment_ver", "top",
                           alignment(vertical, &TextSpot::set_rect_alignment_ver));
}

std::wstring TextSpotProp::table_text_() const {
  Skin* skin = Skin::instance();
  return skin != nullptr && !text_path_.empty() ? skin->text(text_path_) : std::wstring();
}

void TextSpotProp::write_back_(const std::wstring& text) {
  if (Skin* skin = Skin::instance(); skin != nullptr && !text_path_.empty())
    skin->set_text(text_path_, text);
}

void TextSpotProp::reload_() {
  Skin* skin = Skin::instance();
  // With an empty path the spot keeps the text it last showed.
  if (text_path_.empty() || skin == nullptr) return;
  if (!skin->text_exists(text_path_)) write_back_(std::wstring());
  spot_->set_text(skin->text(text_path_));
}

// With cursor_ at 3, "Hel_lo" gives "Hello"; an underscore anywhere else belongs to the text and
// stays.
std::wstring TextSpotProp::text_without_sign_() const {
  std::wstring text = table_text_();
  // Only the sign itself is taken out: a text replaced behind the editor's
  // back keeps all of its characters.
  if (sign_shown_ && cursor_ >= 0 && cursor_ < length_of(text) &&
      text[static_cast<size_t>(cursor_)] == sign)
    text.erase(static_cast<size_t>(cursor_), 1);
  return text;
}

// Expects a text without the sign, or a second one would go in. The insert position is limited to
// the length, as an insert past the end throws.
void TextSpotProp::show_(std::wstring text) {
  if (sign_shown_) text.insert(static_cast<size_t>(std::min(cursor_, length_of(text))), 1, sign);
  write_back_(text);
  reload_();
}

void TextSpotProp::hide_sign_() {
  if (!sign_shown_ || text_path_.empty()) return;
  write_back_(text_without_sign_());
  reload_();
  // Cleared last: text_without_sign_() strips the sign only while the flag is set.
  sign_shown_ = false;
}

void TextSpotProp::set_text_path(const std::string& path) {
  // Has to run while text_path_ still names the old entry, or the sign would stay behind there.
  hide_sign_();
  text_path_ = path;
  reload_();
}

// --- TextSpotPropEventListener ------------------------------------------------------

void TextSpotPropEventListener::on_begin_edit() {
  TextSpotProp& p = *prop_;
  // Nothing to edit without a text of the spot's own.
  if (p.text_path_.empty()) return;
  const std::wstring text = p.table_text_();
  if (p.cursor_ == -1) p.cursor_ = length_of(text);
  if (p.cursor_ < 0 || p.sign_shown_) return;
  // The limit is the length of the shown text, in which a break pair is one character: for the
  // table text "ab\ncd" of 6 characters it is 5, so a cursor of 5 stays.
  if (p.cursor_ > length_of(p.spot_->text())) p.cursor_ = length_of(text);
  // Set before show_(), which inserts the sign only when the flag is on.
  p.sign_shown_ = true;
  p.show_(text);
}

void TextSpotPropEventListener::on_end_edit() {
  TextSpotProp& p = *prop_;
  if (p.cursor_ >= 0) p.hide_sign_();
}

void TextSpotPropEventListener::on_char(wchar_t ch) {
  TextSpotProp& p = *prop_;
  // Control characters (Enter, Escape, Tab, Ctrl+Backspace) are no text:
  // Enter's line break comes with its key-down.
  if (p.cursor_ < 0 || p.text_path_.empty() || ctrl_down() || ch < 32 || ch == 127) return;
  std::wstring text = p.text_without_sign_();
  // One history entry per character, so each undo takes back a single keystroke.
  p.history_->push(text);
  p.cursor_ = std::min(p.cursor_, length_of(text));
  text.insert(static_cast<size_t>(p.cursor_), 1, ch);
  ++p.cursor_;
  p.show_(std::move(text));
}

void TextSpotPropEventListener::restore_(const std::wstring& text) {
  TextSpotProp& p = *prop_;
  p.write_back_(text);
  // The history keeps texts without positions, so the cursor goes to the end.
  p.cursor_ = length_of(text);
  p.sign_shown_ = true;
  p.show_(text);
}

void TextSpotPropEventListener::on_key_down(int key) {
  TextSpotProp& p = *prop_;
  if (p.text_path_.empty()) return;
  const bool ctrl = ctrl_down();
  const bool shift = shift_down();
  const bool is_z = key == key_z || key == key_z_lower;
  std::wstring text = p.text_without_sign_();
  if (p.cursor_ > length_of(text)) p.cursor_ = length_of(text);
  int& c = p.cursor_;

  // Stands before the Shift test, so paste works with Shift held too. An empty clipboard returns
  // before push() and leaves no history entry.
  if (ctrl && (key == key_v || key == key_v_lower) && c >= 0) {
    const std::wstring pasted = platform::Windows().ClipboardText();
    if (pasted.empty()) return;
    p.history_->push(text);
    text.insert(static_cast<size_t>(c), pasted);
    c += length_of(pasted);
    p.show_(std::move(text));
    return;
  }
  if (ctrl && shift && is_z && p.history_->can_redo()) {
    restore_(p.history_->redo());
    return;
  }
  // Redo has to be handled above, as other keys with Shift stop here; in the editor Shift with an
  // arrow moves the spot itself.
  if (c < 0 || shift) return;
  if (ctrl && is_z && p.history_->can_undo()) {
    restore_(p.history_->undo());
    return;
  }
  const size_t at = static_cast<size_t>(c);
  switch (key) {
    case vk::Back:
      if (c <= 0) return;
      p.history_->push(text);
      // In "ab\ncd" with the cursor at 4, the pair at 2 and 3 goes and the cursor lands on 2. The
      // test c >= 2 keeps the unsigned at - 2 from wrapping.
      if (c >= 2 && is_break_pair(text, at - 2)) {
        text.erase(at - 2, 2);
        c -= 2;
      } else {
        text.erase(at - 1, 1);
        c -= 1;
      }
      break;
    case vk::Home:
      c = 0;
      break;
    case vk::End:
      c = length_of(text);
      break;
    case vk::Delete:
      if (at >= text.size()) return;
      p.history_->push(text);
      text.erase(at, is_break_pair(text, at) ? 2 : 1);
      break;
    case vk::Left:
      if (c <= 0) return;
      c -= c >= 2 && is_break_pair(text, at - 2) ? 2 : 1;
      break;
    case vk::Right:
      if (at >= text.size()) return;
      c += is_break_pair(text, at) ? 2 : 1;
      break;
    case vk::Return:
      p.history_->push(text);
      // A real line feed, one character long, so the cursor moves by one and the pair rule doesn't
      // apply to it.
      text.insert(at, 1, L'\n');
      c += 1;
      break;
    default:
      return;
  }
  // Plain cursor moves come here too, because the sign has to be rewritten at its new index.
  p.show_(std::move(text));
}

}  // namespace orvan::tandel
