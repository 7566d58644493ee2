/*
 * Checks the text spot against a real skin table: its properties, the cursor sign, typing,
 * deleting, the clipboard and the history. Most tests build their own listener and call it
 * directly, then compare the stored table text, in which the sign is visible, with the cursor
 * index. The last test sends keys through the widget manager instead, so that an open editor
 * drives the listener. The fixture gives each test a fresh skin, font and headless window backend.
 */
#include "tandel/widgets/text_spot_prop.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "framework/widgets/widget_manager.h"
#include "platform/headless/headless_window_backend.h"
#include "platform/virtual_keys.h"
#include "platform/window_service.h"
#include "tandel/controls/control.h"
#include "tandel/editor/property_wnd_test_support.h"
#include "tandel/editor/visual_holders_manager.h"
#include "tandel/editor/visual_holders_manager_impl.h"
#include "tandel/skin/skinned_test_support.h"
#include "tandel/spots/spot_test_support.h"

namespace orvan::tandel {
namespace {

namespace vk = platform::vk;
using math::Point2;
using test::SkinnedWorld;

// The doubled backslash puts a backslash and an "n" into the entry, so "lines" has 6 characters
// with the pair at 2 and 3.
const char* const texts =
    "  <dlg>\n"
    "    <hello>Hello</hello>\n"
    "    <lines>ab\\ncd</lines>\n"
    "  </dlg>\n";

// Knows one font, "small".
class OneFontLoader : public TextSpotProp::FontLoader {
 public:
  explicit OneFontLoader(Quib::Font* font) : font_(font) {}
  Quib::Font* load(const std::string& name) override { return name == "small" ? font_ : nullptr; }

 private:
  // Not owned: the fixture's font_ has to outlive the loader.
  Quib::Font* font_;
};

class TextSpotPropTest : public testing::Test {
 protected:
  // Properties are read in the constructor, so a test that wants other starting values sets them
  // before this call.
  std::unique_ptr<TextSpotProp> make(const std::string& path) {
    return std::make_unique<TextSpotProp>(&root_, "dlg/text",
                                          std::make_shared<OneFontLoader>(font_.get()), path,
                                          properties::lang_property_manager_id);
  }
  static std::wstring stored(const std::string& path) { return Skin::instance()->text(path); }

  // The order of the members matters: font_ is made from app_, and backend_ refers into windows_.
  spot_test::FontApp app_;
  std::unique_ptr<Quib::ImageFont> font_ = spot_test::make_test_font(app_, "text_spot_prop");
  SkinnedWorld world_{"", "", texts};
  platform::headless::ScopedHeadlessWindows windows_;
  platform::headless::HeadlessWindowBackend& backend_ = windows_.backend();
  Control root_;
};

TEST_F(TextSpotPropTest, TheStyleAndPlaceComeFromTheProperties) {
  properties::PropertyManager& lang = *properties::lang_property_manager();
  test::TwoManagers::set(lang, "dlg/text", "position", "5; 6");
  test::TwoManagers::set(lang, "dlg/text", "font", "small");
  test::TwoManagers::set(lang, "dlg/text", "color", "1; 2; 3");
  auto prop = make("texts/dlg/hello");
  TextSpot& spot = prop->spot();
  EXPECT_EQ(spot.position(), Point2<int>(5, 6));
  EXPECT_EQ(spot.font(), font_.get());
  // Three numbers give a full alpha of 255; a fourth number, as in "9; 8; 7; 6" below, sets the
  // alpha itself.
  EXPECT_EQ(spot.color(), Quib::Color(1, 2, 3, 255));
  EXPECT_EQ(spot.text(), L"Hello");
  // No test step sets the alignments: the manager reports the defaults that the spot passed when
  // it asked for them.
  EXPECT_EQ(SkinnedWorld::lang_property("dlg/text", "rect_alignment_hor"), "left");
  EXPECT_EQ(SkinnedWorld::lang_property("dlg/text", "rect_alignment_ver"), "top");

  // A font the loader does not know leaves the font as it was.
  SkinnedWorld::set_lang_property("dlg/text", "font", "huge");
  EXPECT_EQ(spot.font(), font_.get());
  SkinnedWorld::set_lang_property("dlg/text", "color", "9; 8; 7; 6");
  EXPECT_EQ(spot.color(), Quib::Color(9, 8, 7, 6));

  // A missing text node is made empty.
  prop->set_text_path("texts/dlg/missing");
  EXPECT_TRUE(Skin::instance()->text_exists("texts/dlg/missing"));
  EXPECT_EQ(spot.text(), L"");
}

TEST_F(TextSpotPropTest, TypingGoesInFrontOfTheSignAndStoppingTwiceRemovesItOnce) {
  auto prop = make("texts/dlg/hello");
  TextSpotPropEventListener editing(prop.get());
  EXPECT_EQ(prop->cursor(), -1);
  editing.on_begin_edit();
  // The first edit starts at the end of "Hello", which is index 5.
  EXPECT_EQ(prop->cursor(), 5);
  EXPECT_EQ(stored("texts/dlg/hello"), L"Hello_");
  // A second begin finds the sign already shown and returns before adding another.
  editing.on_begin_edit();
  EXPECT_EQ(stored("texts/dlg/hello"), L"Hello_");
  editing.on_char(L'a');
  editing.on_char(L'b');
  EXPECT_EQ(stored("texts/dlg/hello"), L"Helloab_");
  EXPECT_EQ(prop->spot().text(), L"Helloab_");
  EXPECT_EQ(prop->cursor(), 7);
  // Control characters are no text; Enter breaks the line on its key-down.
  for (wchar_t ch : {L'\b', L'\r', L'\x1b', L'\t', L'\x7f'}) editing.on_char(ch);
  EXPECT_EQ(stored("texts/dlg/hello"), L"Helloab_");
  editing.on_key_down(vk::Return);
  // Enter stores a real line feed, not the backslash pair, so the sign now stands at index 8.
  EXPECT_EQ(stored("texts/dlg/hello"), L"Helloab\n_");

  editing.on_end_edit();
  editing.on_end_edit();
  EXPECT_EQ(stored("texts/dlg/hello"), L"Helloab\n");
  EXPECT_FALSE(prop->is_sign_shown());
  // Editing again shows the sign where it was.
  editing.on_key_down(vk::Home);
  editing.on_begin_edit();
  EXPECT_EQ(stored("texts/dlg/hello"), L"_Helloab\n");
}

TEST_F(TextSpotPropTest, TheCursorStepsOverAndDeletesLineBreakPairsAsOne) {
  // Indexes count table characters: "a" and "b" at 0 and 1, the pair at 2 and 3, "c" and "d" at 4
  // and 5, the end at 6. The expected text includes the sign, which stands at the expected cursor.
  struct Case {
    const char* name;
    int home_moves;  // Right presses after Home; -1: stay at the end
    int key;
    const wchar_t* after;
    int cursor;
  } const cases[] = {
      {"backspace at the end", -1, vk::Back, L"ab\\nc_", 5},
      {"backspace after the pair", 4, vk::Back, L"ab_cd", 2},
      {"backspace after the first", 1, vk::Back, L"_b\\ncd", 0},
      {"backspace at the start", 0, vk::Back, L"_ab\\ncd", 0},
      {"delete before the pair", 2, vk::Delete, L"ab_cd", 2},
      {"delete at the end", -1, vk::Delete, L"ab\\ncd_", 6},
      {"left over the pair", 4, vk::Left, L"ab_\\ncd", 2},
      {"right over the pair", 2, vk::Right, L"ab\\n_cd", 4},
      {"right at the end", -1, vk::Right, L"ab\\ncd_", 6},
      {"end", 0, vk::End, L"ab\\ncd_", 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from the same text, since the edits of the case before stay in the table.
    Skin::instance()->set_text("texts/dlg/lines", L"ab\\ncd");
    auto prop = make("texts/dlg/lines");
    TextSpotPropEventListener editing(prop.get());
    editing.on_begin_edit();
    // The number is the cursor index to reach: for 4 the cursor goes 0, 1, 2, 4. An index above 6
    // would loop forever, because Right does nothing at the end.
    if (c.home_moves >= 0) {
      editing.on_key_down(vk::Home);
      // The Right presses step over the pair too: two presses reach index 2,
      // three reach index 4.
      for (int i = 0, at = 0; at < c.home_moves; ++i) {
        editing.on_key_down(vk::Right);
        at = prop->cursor();
      }
    }
    editing.on_key_down(c.key);
    EXPECT_EQ(stored("texts/dlg/lines"), c.after);
    EXPECT_EQ(prop->cursor(), c.cursor);
  }
}

TEST_F(TextSpotPropTest, PasteUndoAndRedo) {
  auto prop = make("texts/dlg/hello");
  TextSpotPropEventListener editing(prop.get());
  editing.on_begin_edit();
  editing.set_ctrl_down(true);
  // Ctrl+Z with an empty history and Ctrl+V of an empty clipboard change nothing.
  editing.on_key_down('Z');
  editing.on_key_down('V');
  backend_.SetClipboardReachable(false);
  editing.on_key_down('V');
  backend_.SetClipboardReachable(true);
  EXPECT_EQ(stored("texts/dlg/hello"), L"Hello_");
  EXPECT_FALSE(prop->history().can_undo());
  // Typed characters are not text while Ctrl is held.
  editing.on_char(L'v');
  EXPECT_EQ(stored("texts/dlg/hello"), L"Hello_");

  ASSERT_TRUE(platform::Windows().SetClipboardText(L", farm"));
  editing.on_key_down('v');
  EXPECT_EQ(stored("texts/dlg/hello"), L"Hello, farm_");
  // Five characters of "Hello" and six pasted ones put the cursor at 11.
  EXPECT_EQ(prop->cursor(), 11);
  // After one edit the redo list already holds the text before it.
  ASSERT_TRUE(prop->history().can_redo());
  editing.set_shift_down(true);
  // The paste pushed "Hello" into both lists, so redo brings it back and empties the redo list.
  editing.on_key_down('Z');
  EXPECT_EQ(stored("texts/dlg/hello"), L"Hello_");
  EXPECT_EQ(prop->cursor(), 5);
  EXPECT_FALSE(prop->history().can_redo());

  // With Shift held only paste and redo act; characters are still typed.
  editing.set_ctrl_down(false);
  editing.on_key_down(vk::Back);
  editing.on_key_down(vk::Home);
  // on_char() looks at Ctrl but not at Shift, so "!" goes in at 5, while Back and Home before it
  // did nothing.
  editing.on_char(L'!');
  EXPECT_EQ(stored("texts/dlg/hello"), L"Hello!_");
  editing.set_shift_down(false);

  // Ctrl+Z gives back the text before the last edit, the sign at its end.
  editing.set_ctrl_down(true);
  // Typing "!" pushed "Hello", which is now the front of the undo list; a small "z" counts as
  // well.
  editing.on_key_down('z');
  EXPECT_EQ(stored("texts/dlg/hello"), L"Hello_");
  EXPECT_EQ(prop->cursor(), 5);
}

TEST_F(TextSpotPropTest, TheSignLeavesTheTableWithThePathAndWithTheSpot) {
  {
    auto prop = make("texts/dlg/hello");
    TextSpotPropEventListener editing(prop.get());
    editing.on_begin_edit();
    // The path changes while the sign is shown, so the old entry has to lose it first.
    prop->set_text_path("texts/dlg/lines");
    EXPECT_EQ(stored("texts/dlg/hello"), L"Hello");
    EXPECT_EQ(prop->spot().text(), L"ab\ncd");
    // The cursor stays at 5, within the shown "ab", line feed, "cd".
    EXPECT_EQ(prop->cursor(), 5);
    // The shown text has 5 characters, so a cursor of 5 is kept; in the table text that index lies
    // between "c" and "d".
    editing.on_begin_edit();
    EXPECT_EQ(stored("texts/dlg/lines"), L"ab\\nc_d");

    // Without a path there is nothing to edit.
    prop->set_text_path("");
    EXPECT_EQ(stored("texts/dlg/lines"), L"ab\\ncd");
    editing.on_begin_edit();
    editing.on_char(L'x');
    editing.on_key_down(vk::Back);
    EXPECT_FALSE(prop->is_sign_shown());
    prop->set_text_path("texts/dlg/lines");
    // The sign is left on purpose: the destructor at the end of the block has to take it out, as
    // the last check shows.
    editing.on_begin_edit();
  }
  EXPECT_EQ(stored("texts/dlg/lines"), L"ab\\ncd");
}

// One Ctrl+Z undoes both the last move of the holders and the last edit of
// the selected text.
TEST_F(TextSpotPropTest, TheEditorDrivesTheEditingOfASelectedSpot) {
  test::FakePropertyWnd window;
  test::InstalledModule module(&window);
  app_.width = 800;
  app_.height = 600;
  TandelVisualHoldersManager editor;
  // Set before the spot is made, since the spot registers its listener only with an existing
  // editor.
  TandelVisualHoldersManager::set_instance(&editor);
  {
    // The inner block destroys the spot while the editor is still alive, so that its listener can
    // be seen to leave.
    auto prop = make("texts/dlg/hello");
    window.selection = {prop->spot_holder().group()};
    editor.open();
    EXPECT_EQ(stored("texts/dlg/hello"), L"Hello_");
    Quib::WidgetManager& input = *app_.widgetManager;
    input.KeyChar(L'x');
    input.KeyDown(vk::Shift);
    // With Shift held the arrow moves the holder one pixel to the right, and the text listener
    // ignores it.
    input.KeyDown(vk::Right);
    input.KeyUp(vk::Right);
    input.KeyUp(vk::Shift);
    EXPECT_EQ(prop->spot().position(), Point2<int>(1, 0));
    EXPECT_EQ(stored("texts/dlg/hello"), L"Hellox_");

    input.KeyDown(vk::Control);
    input.KeyDown('Z');
    // The control character that comes with Ctrl+Z must not be typed into the text.
    input.KeyChar(26);
    input.KeyUp('Z');
    input.KeyUp(vk::Control);
    EXPECT_EQ(prop->spot().position(), Point2<int>(0, 0));
    EXPECT_EQ(stored("texts/dlg/hello"), L"Hello_");
    editor.close();
    EXPECT_EQ(stored("texts/dlg/hello"), L"Hello");
    // Closing ends the edit but keeps the listener registered; it goes with the spot.
    EXPECT_EQ(editor.impl().listeners.size(), 1u);
  }
  EXPECT_TRUE(editor.impl().listeners.empty());
  // The editor is a local object, so the instance pointer is cleared before it would dangle.
  TandelVisualHoldersManager::set_instance(nullptr);
}

}  // namespace
}  // namespace orvan::tandel
