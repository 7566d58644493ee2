/*
 * Feeds an edit widget simulated keys, mouse events and frame updates, then checks its text,
 * cursor, selection anchor, clipboard and listener calls. Most cases share a fixture that puts the
 * widget into a manager with the focus, where a small script language turns a string into key
 * events. One table of such scripts runs through a single parameterized test. The last two tests
 * work without a manager, and the final one compares drawn pixels with a stored image.
 */
#include "framework/widgets/edit_widget.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/graphics/graphics.h"
#include "framework/graphics/memory_image.h"
#include "framework/graphics/memory_image_draw_test_support.h"
#include "framework/widgets/widget_manager.h"
#include "framework/widgets/widget_test_support.h"

namespace Quib {
namespace {

using widgettest::BoxFont;

// The application's clipboard and cursor.
class EditHost : public WidgetHost {
 public:
  std::string clipboard;
  std::vector<int> cursors;
  void CopyToClipboard(const std::string& text) override { clipboard = text; }
  std::string GetClipboardText() override { return clipboard; }
  void SetCursorId(int cursorId) override { cursors.push_back(cursorId); }
};

// Refuses what it is told to and counts what it is asked.
class CheckingListener : public EditListener {
 public:
  std::wstring refusedInText;  // texts holding it are refused
  int allowTextCalls = 0;
  std::vector<int> keysAsked;
  std::vector<std::wstring> entered;
  void OnEditText(int, const std::wstring& text) override { entered.push_back(text); }
  bool AllowKey(int, int key) override {
    keysAsked.push_back(key);
    return true;
  }
  // Counts before deciding, so refused texts are in the count too. The empty check is needed
  // because find on an empty string matches at 0, which would refuse every text.
  bool AllowText(int, const std::wstring& text) override {
    ++allowTextCalls;
    return refusedInText.empty() || text.find(refusedInText) == std::wstring::npos;
  }
};

class EditTest : public ::testing::Test {
 protected:
  void SetUp() override {
    edit.SetFont(&font);
    edit.Resize(0, 0, 200, 20);
    manager.AddWidget(&edit);
    manager.SetFocus(&edit);
  }
  // The members are destroyed in reverse order, the edit widget before the manager, so the manager
  // has to let go of it first.
  void TearDown() override { manager.RemoveAllWidgets(); }

  // Plays a script: plain characters are typed; "<...>" are keys and
  // controls: <L> <R> <H> <E> <BS> <DEL> <ENTER>, <S+> <S-> Shift, <C+> <C->
  // Ctrl, <^C> <^X> <^V> <^Z> the control characters.
  void Play(const std::wstring& script) {
    for (size_t i = 0; i < script.size(); ++i) {
      if (script[i] != L'<') {
        manager.KeyChar(script[i]);
        continue;
      }
      // Each '<' needs a closing '>'. For "<BS>" at index 0, end is 3 and the token is the 2
      // characters from index 1; the loop's ++i then steps past the '>'.
      const size_t end = script.find(L'>', i);
      const std::wstring token = script.substr(i + 1, end - i - 1);
      i = end;
      struct Key {
        const wchar_t* name;
        int key;
      };
      static const Key keys[] = {{L"L", 37}, {L"R", 39},   {L"H", 36},    {L"E", 35},
                                 {L"BS", 8}, {L"DEL", 46}, {L"ENTER", 13}};
      bool done = false;
      for (const Key& k : keys) {
        if (token == k.name) {
          manager.KeyDown(k.key);
          manager.KeyUp(k.key);
          done = true;
        }
      }
      if (done) continue;
      // Shift and Ctrl send half a stroke, so they stay held for the tokens that follow until the
      // matching minus token.
      if (token == L"S+") manager.KeyDown(16);
      if (token == L"S-") manager.KeyUp(16);
      if (token == L"C+") manager.KeyDown(17);
      if (token == L"C-") manager.KeyUp(17);
      // These arrive as characters, not keys: a control character is its letter's place in the
      // alphabet, so C is 3 and X is 24. Ctrl need not be held in the script.
      if (token == L"^C") manager.KeyChar(3);
      if (token == L"^X") manager.KeyChar(24);
      if (token == L"^V") manager.KeyChar(22);
      if (token == L"^Z") manager.KeyChar(26);
    }
  }

  BoxFont font;  // 6 pixels a character
  EditHost host;
  WidgetManager manager{&host};
  CheckingListener listener;
  EditWidget edit{3, &listener};
};

struct Script {
  const char* name;
  std::wstring start;  // the text before the script, cursor at its end, no selection
  int anchor;          // a selection from here to cursor when not -1
  int cursor;          // -1: the end
  std::string clipboardBefore;
  std::wstring script;
  // The expected values are compared as they stand: unlike cursor, cursorAfter has no -1 shorthand
  // for the end, and an anchorAfter of -1 means no selection.
  std::wstring text;
  int cursorAfter;
  int anchorAfter;
  std::string clipboardAfter;
};

class EditScripts : public EditTest, public ::testing::WithParamInterface<Script> {};

TEST_P(EditScripts, Play) {
  const Script& s = GetParam();
  edit.text = s.start;
  edit.cursor = s.cursor == -1 ? static_cast<int>(s.start.size()) : s.cursor;
  edit.anchor = s.anchor;
  host.clipboard = s.clipboardBefore;
  Play(s.script);
  EXPECT_EQ(edit.text, s.text);
  EXPECT_EQ(edit.cursor, s.cursorAfter);
  EXPECT_EQ(edit.anchor, s.anchorAfter);
  EXPECT_EQ(host.clipboard, s.clipboardAfter);
}

// Anchor and cursor may come in either order: PasteReplacesTheSelection has anchor 4 and cursor 1,
// so "ell" gives way to "EY" and the cursor ends at 3. In MovingAwayStartsANewStep the text
// becomes "axb", and undo takes back only the x because the move split the typing. The names
// become test names, so they must be unique and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Keystrokes, EditScripts,
    ::testing::Values(
        Script{"CopyKeepsTheSelection", L"hello world", 2, 5, "", L"<^C>", L"hello world", 5, 2,
               "llo"},
        Script{"CutRemovesIt", L"hello world", 2, 5, "", L"<^X>", L"he world", 2, -1, "llo"},
        Script{"CopyWithoutSelectionCopiesNothing", L"abc", -1, -1, "old", L"<^C><^X>", L"abc", 3,
               -1, "old"},
        Script{"PasteTakesTheFirstLine", L"xy", -1, 1, "ab\r\ncd", L"<^V>", L"xaby", 3, -1,
               "ab\r\ncd"},
        Script{"PasteReplacesTheSelection", L"hello", 4, 1, "EY", L"<^V>", L"hEYo", 3, -1, "EY"},
        Script{"UndoToggles", L"", -1, -1, "", L"abc<^Z>", L"", 0, -1, ""},
        Script{"UndoTogglesBack", L"", -1, -1, "", L"abc<^Z><^Z>", L"abc", 3, -1, ""},
        Script{"TypingAndBackspacingAreOneStep", L"", -1, -1, "", L"abc<BS><BS><^Z>", L"", 0, -1,
               ""},
        Script{"DeletesAtOnePlaceAreOneStep", L"abcd", -1, 1, "", L"<DEL><DEL><^Z>", L"abcd", 1, -1,
               ""},
        Script{"MovingAwayStartsANewStep", L"", -1, -1, "", L"ab<L>x<^Z>", L"ab", 1, -1, ""},
        Script{"CtrlLeftToWordStarts", L"hello world foo", -1, -1, "", L"<C+><L><L>",
               L"hello world foo", 6, -1, ""},
        Script{"CtrlRightToTheNextWord", L"hello, world", -1, 0, "", L"<C+><R>", L"hello, world", 7,
               -1, ""},
        Script{"CtrlRightAtTheLastWordEnds", L"ab cd", -1, 3, "", L"<C+><R><R>", L"ab cd", 5, -1,
               ""},
        Script{"CyrillicWords", L"\x043F\x0440\x0438 \x043C\x0438\x0440", -1, -1, "", L"<C+><L>",
               L"\x043F\x0440\x0438 \x043C\x0438\x0440", 4, -1, ""},
        Script{"ShiftSelects", L"abcd", -1, 0, "", L"<S+><R><R><S->", L"abcd", 2, 0, ""},
        Script{"ArrowWithoutShiftGoesToTheSelectionsEnd", L"abcd", 3, 1, "", L"<R>", L"abcd", 3, -1,
               ""},
        Script{"ArrowLeftToTheSelectionsStart", L"abcd", 3, 1, "", L"<L>", L"abcd", 1, -1, ""},
        Script{"TypingReplacesTheSelection", L"abcd", 1, 3, "", L"x", L"axd", 2, -1, ""},
        Script{"BackspaceDeletesTheSelection", L"abcd", 1, 3, "", L"<BS>", L"ad", 1, -1, ""},
        Script{"HomeAndEnd", L"abcd", -1, 2, "", L"<H>x<E>y", L"xabcdy", 6, -1, ""},
        Script{"BackspaceAtTheStartDoesNothing", L"ab", -1, 0, "", L"<BS>", L"ab", 0, -1, ""}),
    [](const ::testing::TestParamInfo<Script>& info) { return std::string(info.param.name); });

TEST_F(EditTest, PasswordFieldCopiesMaskCharactersAndMovesByRealWords) {
  edit.passwordChar = L'*';
  edit.text = L"ab cd";
  edit.cursor = 5;
  // The word start at 3 comes from the real text; the five mask characters shown have no space to
  // stop at.
  Play(L"<C+><L><C->");
  EXPECT_EQ(edit.cursor, 3);
  EXPECT_EQ(edit.GetDisplayString(), L"*****");
  edit.anchor = 0;
  Play(L"<^C>");
  EXPECT_EQ(host.clipboard, "***");
}

TEST_F(EditTest, LimitsInCharactersAndPixels) {
  edit.maxChars = 5;
  Play(L"abcdef");
  EXPECT_EQ(edit.text, L"abcde");
  edit.maxChars = -1;
  edit.maxPixels = 30;  // five characters of the box font
  Play(L"f");
  EXPECT_EQ(edit.text, L"abcde");  // at the end: the new one goes again
  edit.cursor = 2;
  // "abxcde" would be 36 pixels wide, so the end is trimmed to "abxcd" while the cursor still
  // moves past the typed x.
  Play(L"x");
  EXPECT_EQ(edit.text, L"abxcd");  // in the middle: the last one goes
  EXPECT_EQ(edit.cursor, 3);
  // A width-check font with its own limit wins over the widget's font.
  BoxFont wide;
  edit.AddWidthCheckFont(&wide, 18);
  // 18 pixels hold three characters, so "abxcdz" is trimmed from the end until "abx" is left: one
  // key can remove more than it typed.
  Play(L"<E>z");
  EXPECT_EQ(edit.text, L"abx");
}

TEST_F(EditTest, ARefusedTextPutsEverythingBack) {
  edit.SetText(L"abcd", false);
  edit.cursor = 4;
  edit.anchor = 1;
  listener.refusedInText = L"z";
  // Typing z would replace "bcd" and give "az"; the listener refuses that, so text, cursor and
  // anchor all return to their former values.
  Play(L"z");
  EXPECT_EQ(edit.text, L"abcd");
  EXPECT_EQ(edit.cursor, 4);
  EXPECT_EQ(edit.anchor, 1);
  // The restored selection is still live: y replaces "bcd".
  Play(L"y");
  EXPECT_EQ(edit.text, L"ay");
}

TEST_F(EditTest, SetTextSelectsAllSoTypingReplacesIt) {
  edit.SetText(L"old text", true);
  EXPECT_EQ(edit.anchor, 0);
  EXPECT_EQ(edit.cursor, 8);
  Play(L"n");
  EXPECT_EQ(edit.text, L"n");
}

TEST_F(EditTest, ModifiersAloneAskNothingAndLettersNeverReachAllowKey) {
  Play(L"<S+><S-><C+><C->");
  EXPECT_EQ(listener.allowTextCalls, 0);
  manager.KeyDown('A');
  manager.KeyUp('A');
  manager.KeyDown('5');
  manager.KeyUp('5');
  manager.KeyDown(37);
  manager.KeyUp(37);
  manager.KeyDown(112);  // F1
  manager.KeyUp(112);
  // 16 and 17 come from the Play call, so modifiers do pass AllowKey; it is AllowText that they
  // leave alone. 'A' is missing from the list.
  EXPECT_EQ(listener.keysAsked, (std::vector<int>{16, 17, '5', 37, 112}));
  // Every key after the modifiers asked about the text, moves included.
  EXPECT_EQ(listener.allowTextCalls, 3);
}

TEST_F(EditTest, EnterTellsTheListener) {
  // Play sends ENTER as key 13 down and up without a character 13, so the key alone triggers
  // OnEditText.
  Play(L"hi<ENTER>");
  EXPECT_EQ(listener.entered, (std::vector<std::wstring>{L"hi"}));
}

TEST_F(EditTest, DoubleClickSelectsTheWord) {
  edit.text = L"one two three";
  // Character i covers 4 + 6i .. 4 + 6i + 6 of the widget; the midpoint rule
  // puts a press at x into index (x - 5 + 3) / 6.
  const int insideTwo = 5 + 6 * 5;
  // x is 35, so the press lands at (35 - 5 + 3) / 6 = 5, the w of "two"; the word spans 4 to 7.
  manager.MouseMove(insideTwo, 10);
  manager.MouseDown(insideTwo, 10, 1);
  manager.MouseUp(insideTwo, 10, 1);
  manager.MouseDown(insideTwo, 10, 2);
  manager.MouseUp(insideTwo, 10, 2);
  EXPECT_EQ(edit.anchor, 4);
  EXPECT_EQ(edit.cursor, 7);
}

TEST_F(EditTest, DraggingSelectsFromThePress) {
  edit.text = L"abcdef";
  // The press at x 14 gives (14 - 5 + 3) / 6 = 2 and the drag to x 32 gives 30 / 6 = 5, so "cde"
  // is selected.
  manager.MouseMove(5 + 6 + 3, 10);
  manager.MouseDown(5 + 6 + 3, 10, 1);
  manager.MouseMove(5 + 6 * 4 + 3, 10);
  manager.MouseUp(5 + 6 * 4 + 3, 10, 1);
  EXPECT_EQ(edit.anchor, 2);
  EXPECT_EQ(edit.cursor, 5);
  // A click without a drag leaves no selection.
  manager.MouseDown(5 + 6 * 4 + 3, 10, 1);
  manager.MouseUp(5 + 6 * 4 + 3, 10, 1);
  EXPECT_EQ(edit.anchor, -1);
  EXPECT_EQ(host.cursors.front(), 3);  // the text cursor over the field
}

TEST_F(EditTest, LongTextScrollsToTheCursor) {
  edit.Resize(0, 0, 68, 20);  // room for 60 pixels: 10 characters
  Play(L"0123456789abc");
  EXPECT_GT(edit.firstVisible, 0);
  // Pixels from the first visible character to the cursor. The 13 typed characters are 78 pixels
  // wide, so the text must scroll to keep this below 60.
  const int shown = edit.font->StringWidth(edit.text.substr(0, edit.cursor)) -
                    edit.font->StringWidth(edit.text.substr(0, edit.firstVisible));
  EXPECT_LT(shown, 60);
  Play(L"<H>");
  EXPECT_EQ(edit.firstVisible, 0);
}

TEST_F(EditTest, TheCaretBlinksEveryFortyOneUpdates) {
  EXPECT_TRUE(edit.caretVisible);
  for (int i = 0; i < 40; ++i) manager.UpdateFrame();
  EXPECT_TRUE(edit.caretVisible);
  manager.UpdateFrame();
  EXPECT_FALSE(edit.caretVisible);
  Play(L"<L>");                     // a cursor move shows it at once
  EXPECT_FALSE(edit.caretVisible);  // the cursor was at 0 already: no move
  // Typing moves the cursor from 0 to 1, which is what shows the caret again.
  Play(L"x");
  EXPECT_TRUE(edit.caretVisible);
  manager.SetFocus(nullptr);
  EXPECT_FALSE(edit.caretVisible);
}

TEST(EditAlone, WithoutListenerOrManagerItStillEdits) {
  BoxFont font;
  EditWidget edit(1, nullptr);
  edit.SetFont(&font);
  // The keys go straight to the widget, as no manager is there to route them; with no listener to
  // ask, both characters are accepted.
  for (wchar_t ch : std::wstring(L"ok")) edit.KeyChar(ch);
  edit.KeyDown(8);
  edit.KeyChar(22);  // no host: nothing to paste
  EXPECT_EQ(edit.text, L"o");
}

TEST(EditLook, CaretSelectionAndPassword) {
  BoxFont font;
  MemoryImage screen(nullptr);
  drawtest::Fill(screen, 110, 70, 0xFF406080);
  EditWidget focused(1, nullptr);
  focused.SetFont(&font);
  focused.Resize(0, 0, 100, 16);
  focused.text = L"hello";
  focused.cursor = 4;
  focused.anchor = 1;
  // No manager gives the focus here, so the state that focus and blinking would set is set by
  // hand.
  focused.hasFocus = true;
  focused.caretVisible = true;
  Graphics g(&screen);
  g.Translate(4, 2);
  focused.Draw(&g);
  EditWidget caret(2, nullptr);
  caret.SetFont(&font);
  caret.Resize(0, 0, 100, 16);
  caret.text = L"abc";
  caret.cursor = 2;
  caret.showCursorWithoutFocus = true;
  caret.caretVisible = true;
  Graphics g2(&screen);
  g2.Translate(4, 24);
  caret.Draw(&g2);
  EditWidget password(3, nullptr);
  password.SetFont(&font);
  password.Resize(0, 0, 100, 16);
  password.text = L"secret";
  password.passwordChar = L'*';
  // Alpha 128 is about half, so the fill of the screen shows through the background.
  password.SetColor(EditWidget::COLOR_BKG, Color(255, 255, 255, 128));
  Graphics g3(&screen);
  g3.Translate(4, 46);
  password.Draw(&g3);
  drawtest::ExpectMatchesGolden(screen, "edit.png");
}

}  // namespace
}  // namespace Quib
