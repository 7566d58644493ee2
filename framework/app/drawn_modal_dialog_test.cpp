/*
 * Drives a DrawnModalDialog with made-up window messages and checks its answer, scroll position,
 * layout and drawn pixels. ListOf and TextOf build the request, Key, Char, Mouse and Wheel build
 * Input values, and Send turns each into a WindowMessage for the dialog under test. Most tests run
 * a table of cases with a fresh dialog for each, so no selection or scroll position carries over,
 * and SCOPED_TRACE names the failing case.
 */
#include "framework/app/drawn_modal_dialog.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "framework/graphics/memory_image.h"
#include "platform/system_font.h"
#include "platform/virtual_keys.h"

namespace Quib {
namespace {

namespace wm = platform::wm;
namespace vk = platform::vk;

// Compared whole with a pixel of the drawn picture, alpha byte included, so it has to equal the
// colour the dialog fills a selected row with.
constexpr uint32_t kSelection = 0xFF3366CC;

// One input message: a key press, a character, or a mouse message at panel
// coordinates (turned into the screen's by the dialog's panel).
struct Input {
  uint32_t message;
  int value = 0;  // key, character or wheel notches
  int x = 0;
  int y = 0;
};
Input Key(int key) { return {wm::KeyDown, key}; }
Input Char(wchar_t ch) { return {wm::Char, static_cast<int>(ch)}; }
// The zero value ends up in wparam, so these messages carry no button or modifier flags.
Input Mouse(uint32_t message, int x, int y) { return {message, 0, x, y}; }
Input Wheel(int notches) { return {wm::MouseWheel, notches}; }

// The panel's origin is added here, so tests can pass the dialog's own rectangles unchanged: with
// a panel at (100, 50), Input (5, 7) is sent as (105, 57). Keys, characters and wheel turns leave
// x and y at 0 and so carry the panel's corner.
void Send(DrawnModalDialog& dialog, const Input& input) {
  platform::WindowMessage m;
  m.message = input.message;
  if (input.message == wm::MouseWheel) {
    // The wheel distance goes in the high word with its sign: one notch down is -1 times
    // WheelDelta.
    m.wparam = platform::MakeWParam(0, input.value * platform::WheelDelta);
  } else {
    m.wparam = static_cast<platform::WParam>(input.value);
  }
  m.lparam = platform::MakeLParam(dialog.PanelRect().x + input.x, dialog.PanelRect().y + input.y);
  dialog.HandleMessage(m);
}

// The caller owns the font and lends dialogs a raw pointer, so tests declare it before the dialogs
// to have it outlive them.
std::unique_ptr<platform::SystemFont> TestFont() {
  platform::FontDescription face;
  face.face = "DejaVu Sans";
  face.height = -13;
  return platform::SystemFont::Create(face);
}

platform::ModalDialogRequest ListOf(int count) {
  platform::ModalDialogRequest request;
  request.kind = platform::ModalDialogKind::List;
  request.caption = "Marker List";
  for (int i = 0; i < count; ++i) request.lines.push_back("marker " + std::to_string(i));
  return request;
}

platform::ModalDialogRequest TextOf(const std::string& text) {
  platform::ModalDialogRequest request;
  request.kind = platform::ModalDialogKind::TextEntry;
  request.caption = "Jump To Time";
  request.text = text;
  return request;
}

TEST(DrawnModalDialogTest, ListKeysMoveTheSelectionAndEnterOrEscapeEndIt) {
  struct Case {
    const char* name;
    int lines;
    std::vector<int> keys;
    bool accepted;
    int line;
    int top;
  };
  // 20 lines show 12 at a time.
  const Case cases[] = {
      {"down twice", 20, {vk::Down, vk::Down, vk::Return}, true, 2, 0},
      {"up stops at the first", 20, {vk::Up, vk::Return}, true, 0, 0},
      {"end scrolls the last into view", 20, {vk::End, vk::Return}, true, 19, 8},
      {"page down by a page", 20, {vk::Next, vk::Return}, true, 12, 1},
      {"page down stops at the last", 20, {vk::Next, vk::Next, vk::Return}, true, 19, 8},
      {"home after end", 20, {vk::End, vk::Prior, vk::Home, vk::Return}, true, 0, 0},
      {"escape", 20, {vk::Down, vk::Escape}, false, -1, 0},
      {"enter on an empty list", 0, {vk::Down, vk::Return}, false, -1, 0},
  };
  const auto font = TestFont();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DrawnModalDialog dialog(ListOf(c.lines), 640, 480, font.get());
    for (int key : c.keys) Send(dialog, Key(key));
    EXPECT_TRUE(dialog.Done());
    EXPECT_EQ(dialog.Answer().accepted, c.accepted);
    EXPECT_EQ(dialog.Answer().line, c.line);
    // An unaccepted case leaves its top at 0 in the table without it being a claim about
    // scrolling.
    if (c.accepted) {
      EXPECT_EQ(dialog.FirstVisibleLine(), c.top);
    }
  }
}

// A non-empty start text begins wholly selected, which decides what the first input does: a
// character or Backspace replaces or clears it all, while Left, Right or Home drops the selection
// and places the caret. In the caret case "15" becomes "1:5", then "1:35", and End followed by 0
// gives "1:350". Escape answers with empty text, whatever was typed.
TEST(DrawnModalDialogTest, TextBoxEditsAndAnswersItsText) {
  struct Case {
    const char* name;
    std::string start;
    std::vector<Input> inputs;
    bool accepted;
    std::string text;
  };
  const Case cases[] = {
      {"typing replaces the selected text",
       "0:10",
       {Char(L'1'), Char(L':'), Char(L'3'), Char(L'0'), Key(vk::Return)},
       true,
       "1:30"},
      {"right keeps the text, backspace edits",
       "abc",
       {Key(vk::Right), Key(vk::Back), Key(vk::Return)},
       true,
       "ab"},
      {"left goes to the start, delete edits",
       "abc",
       {Key(vk::Left), Key(vk::Delete), Key(vk::Return)},
       true,
       "bc"},
      {"characters go in at the caret",
       "15",
       {Key(vk::Home), Key(vk::Right), Char(L':'), Char(L'3'), Key(vk::End), Char(L'0'),
        Key(vk::Return)},
       true,
       "1:350"},
      {"backspace clears the selected text", "9:99", {Key(vk::Back), Key(vk::Return)}, true, ""},
      {"control and non-Latin-1 characters are not text",
       "",
       {Char(L'\r'), Char(L'\x7F'), Char(L'\x263A'), Char(L'\xE9'), Key(vk::Return)},
       true,
       "\xE9"},
      {"escape", "1:30", {Char(L'5'), Key(vk::Escape)}, false, ""},
  };
  const auto font = TestFont();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DrawnModalDialog dialog(TextOf(c.start), 640, 480, font.get());
    // Checked before any input, since the first key or character may drop the selection.
    EXPECT_EQ(dialog.TextSelected(), !c.start.empty());
    for (const Input& input : c.inputs) Send(dialog, input);
    EXPECT_TRUE(dialog.Done());
    EXPECT_EQ(dialog.Answer().accepted, c.accepted);
    EXPECT_EQ(dialog.Answer().text, c.text);
  }
}

TEST(DrawnModalDialogTest, TextBoxHoldsAtMostItsLimit) {
  // The start text must reach kMaxText for the size check to hold, so a larger limit needs more
  // than 600 characters here. The dialog is also built without a font, so this path has to work
  // with a null one.
  DrawnModalDialog dialog(TextOf(std::string(600, '7')), 640, 480, nullptr);
  EXPECT_EQ(dialog.Text().size(), DrawnModalDialog::kMaxText);
  // End drops the initial selection; otherwise the 8 would replace the whole text instead of
  // meeting the limit. The answer of sevens alone shows that the extra character is dropped.
  Send(dialog, Key(vk::End));
  Send(dialog, Char(L'8'));
  Send(dialog, Key(vk::Return));
  EXPECT_EQ(dialog.Answer().text, std::string(DrawnModalDialog::kMaxText, '7'));
}

// Covers what each button message does: a press on a line selects it, a double click ends the
// dialog with that line, and a button acts only when the release also falls on it. A dialog that
// is still open or was cancelled answers line -1.
TEST(DrawnModalDialogTest, MouseSelectsPicksAndPressesButtons) {
  const auto font = TestFont();
  const auto centre = [](const Rect& r) {
    return std::pair{r.x + r.width / 2, r.y + r.height / 2};
  };
  struct Case {
    const char* name;
    // Built from the dialog, whose layout depends on the font.
    std::function<std::vector<Input>(const DrawnModalDialog&)> inputs;
    bool done;
    bool accepted;
    int line;
  };
  const Case cases[] = {
      {"a click selects, OK picks",
       [&](const DrawnModalDialog& d) {
         const auto [x, y] = centre(d.LineRect(3));
         const auto [ox, oy] = centre(d.OkButton());
         return std::vector<Input>{Mouse(wm::LButtonDown, x, y), Mouse(wm::LButtonUp, x, y),
                                   Mouse(wm::LButtonDown, ox, oy), Mouse(wm::LButtonUp, ox, oy)};
       },
       true, true, 3},
      {"a double click picks",
       [&](const DrawnModalDialog& d) {
         const auto [x, y] = centre(d.LineRect(5));
         return std::vector<Input>{Mouse(wm::LButtonDown, x, y), Mouse(wm::LButtonUp, x, y),
                                   Mouse(wm::LButtonDoubleClick, x, y)};
       },
       true, true, 5},
      {"the wheel scrolls before the click",
       [&](const DrawnModalDialog& d) {
         const auto [x, y] = centre(d.LineRect(2));
         return std::vector<Input>{Wheel(-1), Mouse(wm::LButtonDoubleClick, x, y)};
       },
       true, true, 5},
      {"OK released elsewhere does nothing",
       [&](const DrawnModalDialog& d) {
         const auto [ox, oy] = centre(d.OkButton());
         // (-5, -5) is relative to the panel and so lies outside it, clear of both buttons.
         return std::vector<Input>{Mouse(wm::LButtonDown, ox, oy), Mouse(wm::LButtonUp, -5, -5)};
       },
       false, false, -1},
      {"cancel",
       [&](const DrawnModalDialog& d) {
         const auto [cx, cy] = centre(d.CancelButton());
         return std::vector<Input>{Mouse(wm::LButtonDown, cx, cy), Mouse(wm::LButtonUp, cx, cy)};
       },
       true, false, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DrawnModalDialog dialog(ListOf(20), 640, 480, font.get());
    // The wheel moves 3 lines a notch: line 2 on screen is line 5 then.
    for (const Input& input : c.inputs(dialog)) Send(dialog, input);
    EXPECT_EQ(dialog.Done(), c.done);
    EXPECT_EQ(dialog.Answer().accepted, c.accepted);
    EXPECT_EQ(dialog.Answer().line, c.line);
  }
}

// The three sizes cover a list short enough to need no scrolling, one far longer than the panel,
// and a screen so small that the panel must shrink yet still show a line.
TEST(DrawnModalDialogTest, PanelFitsTheScreenAndShowsTheSelection) {
  const auto font = TestFont();
  struct Case {
    int width;
    int height;
    int lines;
  };
  for (const Case& c : {Case{640, 480, 3}, Case{800, 600, 200}, Case{200, 120, 50}}) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
    DrawnModalDialog dialog(ListOf(c.lines), c.width, c.height, font.get());
    const Rect& panel = dialog.PanelRect();
    EXPECT_GE(panel.x, 0);
    EXPECT_GE(panel.y, 0);
    EXPECT_LE(panel.x + panel.width, c.width);
    EXPECT_LE(panel.y + panel.height, c.height);
    EXPECT_GE(dialog.VisibleLineCount(), 1);
    // Selecting the last line forces a long list to scroll, so the pixel checks below also cover a
    // scrolled picture.
    Send(dialog, Key(vk::End));
    MemoryImage* picture = dialog.Picture();
    ASSERT_NE(picture, nullptr);
    // The pixel index below uses the picture's width as its row stride and takes line rectangles
    // relative to the panel, so both widths must agree.
    ASSERT_EQ(picture->width, panel.width);
    // The last line, now selected, is drawn in the selection colour at its left edge.
    const Rect row = dialog.LineRect(c.lines - 1);
    // Stops here if the selected line has no place on the panel, since a negative y would index
    // before the pixels.
    ASSERT_GE(row.y, 0);
    EXPECT_EQ(picture->GetBits()[(row.y + 1) * picture->width + row.x + 1], kSelection);
    const Rect first = dialog.LineRect(dialog.FirstVisibleLine());
    // When only one line fits, the first visible line is the selected one, and its colour cannot
    // be expected to differ.
    if (dialog.FirstVisibleLine() != c.lines - 1) {
      EXPECT_NE(picture->GetBits()[(first.y + 1) * picture->width + first.x + 1], kSelection);
    }
  }
}

}  // namespace
}  // namespace Quib
