/*
 * Checks dialogs through a real widget manager: button layout, preferred height, dragging,
 * results, stacking order, colours and drawn pixels. Mouse input goes in through the manager, and
 * the host records fonts, cursors and listener calls, so a test can compare the whole sequence.
 * Waiting is tested by queueing steps that the host plays one at a time while WaitForResult runs.
 * The drawing tests render into a memory image and compare it with a stored picture or single
 * pixels.
 */
#include "framework/widgets/dialog.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "framework/graphics/memory_image.h"
#include "framework/graphics/memory_image_draw_test_support.h"
#include "framework/widgets/dialog_button.h"
#include "framework/widgets/dialog_listener.h"
#include "framework/widgets/widget_manager.h"
#include "framework/widgets/widget_test_support.h"

namespace Quib {
namespace {

using widgettest::BoxFont;
using widgettest::Log;
using widgettest::Take;

// The application as the dialogs see it: box fonts, a recording dialog
// listener, and loop steps that play scripted input.
class DialogHost : public WidgetHost, public DialogListener {
 public:
  Log log;
  std::vector<int> cursors;
  std::deque<std::function<void()>> steps;
  int stepsRun = 0;

  Font* MakeSysFont(const std::string& face, int pointSize, int, bool, bool, bool) override {
    log.push_back("font " + face + " " + std::to_string(pointSize));
    return new BoxFont();
  }
  void SetCursorId(int cursorId) override { cursors.push_back(cursorId); }
  DialogListener* GetDialogListener() override { return this; }
  bool RunOneStep() override {
    // Counted before the queue is looked at, so the call that finds it empty and reports shutdown
    // counts too.
    ++stepsRun;
    if (steps.empty()) return false;  // shutting down
    // Copied out first, because pop_front destroys the queued function.
    auto step = steps.front();
    steps.pop_front();
    step();
    return true;
  }
  // Only records the request: the dialog stays in the tree, and a test that needs it gone has to
  // remove it.
  bool KillDialogById(int dialogId) override {
    log.push_back("kill " + std::to_string(dialogId));
    return true;
  }
  void OnDialogButtonPressed(int dialogId, int buttonId) override {
    log.push_back("pressed " + std::to_string(dialogId) + " " + std::to_string(buttonId));
  }
  void OnDialogButtonReleased(int dialogId, int buttonId) override {
    log.push_back("released " + std::to_string(dialogId) + " " + std::to_string(buttonId));
  }
};

class DialogTest : public ::testing::Test {
 protected:
  // Equal rectangles map the mouse one to one, so tests can pass screen pixels directly.
  void SetUp() override { manager.SetMouseRemap(Rect(0, 0, 640, 480), Rect(0, 0, 640, 480)); }
  // Empties the tree while host and dialogs are still alive.
  void TearDown() override { manager.RemoveAllWidgets(); }

  // Kept until the tree has let go of them.
  Dialog* Make(int mode, const std::wstring& header = L"Header", const std::wstring& lines = L"",
               const std::wstring& footer = L"", Image* buttonImage = nullptr) {
    dialogs.push_back(
        std::make_unique<Dialog>(nullptr, buttonImage, 5, true, header, lines, footer, mode));
    return dialogs.back().get();
  }

  // Members are destroyed in reverse order, manager, host, then dialogs, so the manager never
  // outlives what it points to.
  std::vector<std::unique_ptr<Dialog>> dialogs;
  DialogHost host;
  WidgetManager manager{&host};
};

TEST_F(DialogTest, TwoButtonsShareTheContentWidth) {
  auto dialog = Make(Dialog::BUTTONS_OK_CANCEL);
  manager.AddWidget(dialog);
  dialog->Resize(100, 50, 400, 200);
  // The insets take 24 on each side: 400 - 48 = 352 for content. Less a gap of 8, each button gets
  // 344 / 2 = 172, and the second starts 172 + 8 = 180 further right. The bottom edge is 50 + 200
  // = 250.
  EXPECT_EQ(dialog->yesButton->GetRect(), Rect(124, 250 - 24 - 24, 172, 24));
  EXPECT_EQ(dialog->noButton->GetRect(), Rect(124 + 180, 250 - 24 - 24, 172, 24));
  EXPECT_EQ(dialog->yesButton->label, L"OK");
  EXPECT_EQ(dialog->noButton->label, L"CANCEL");
  // Top-level widgets right above the dialog.
  EXPECT_EQ(dialog->yesButton->parent, &manager);
  EXPECT_TRUE(manager.IsBelow(dialog, dialog->yesButton));
}

TEST_F(DialogTest, FooterModeMakesOneWideButtonAndNoFooterLine) {
  auto dialog = Make(Dialog::BUTTONS_FOOTER, L"", L"", L"Close");
  manager.AddWidget(dialog);
  dialog->Resize(0, 0, 300, 150);
  ASSERT_EQ(dialog->noButton, nullptr);
  EXPECT_EQ(dialog->yesButton->label, L"Close");
  // A single button takes the whole content width, 300 - 48 = 252.
  EXPECT_EQ(dialog->yesButton->GetRect(), Rect(24, 150 - 48, 252, 24));
  // Only the insets and the button count.
  EXPECT_EQ(dialog->GetPreferredHeight(300), 48 + 24 + 8);
}

TEST_F(DialogTest, PreferredHeightAddsEachPart) {
  auto header = Make(Dialog::BUTTONS_NONE);
  // The insets give 48 and the header 10 - 1 = 9; without lines, footer or buttons nothing else is
  // added.
  EXPECT_EQ(header->GetPreferredHeight(300), 48 + 10 - 1);
  EXPECT_EQ(Take(host.log), (Log{"font Arial Unicode MS 14", "font Arial Unicode MS 12"}));
  auto all = Make(Dialog::BUTTONS_YES_NO, L"Header", L"one", L"Footer");
  BoxFont font;
  Graphics scratch;
  scratch.SetFont(&font);
  // Wraps at the width left for the lines: 300 less the insets of 48 and 4 more, so 248.
  const int lines = scratch.GetWordWrappedHeight(300 - 48 - 4, L"one", 10, nullptr);
  // Header 9, space 10, the lines, footer 8 + 10, buttons 8 + 24 + 8.
  EXPECT_EQ(all->GetPreferredHeight(300), 48 + 9 + 10 + lines + 18 + 40);
}

TEST_F(DialogTest, DragClampsToTheManagerAndMovesTheButtons) {
  auto dialog = Make(Dialog::BUTTONS_OK_CANCEL);
  manager.AddWidget(dialog);
  dialog->Resize(100, 100, 200, 150);
  manager.MouseMove(150, 110);
  manager.MouseDown(150, 110, 1);
  // The pointer is far outside, yet the dialog may leave the manager by 8 pixels only. At the
  // other end the limit is 640 - 200 + 8 = 448 across and 480 - 150 + 8 = 338 down.
  manager.MouseMove(-500, 110);
  EXPECT_EQ(dialog->x, -8);
  EXPECT_EQ(dialog->yesButton->x, -8 + 24);
  manager.MouseMove(5000, 5000);
  EXPECT_EQ(dialog->x, 640 - 200 + 8);
  EXPECT_EQ(dialog->y, 480 - 150 + 8);
  manager.MouseUp(5000, 5000, 1);
  EXPECT_FALSE(dialog->dragging);
  // The whole gesture sets the cursor twice, so the moves in between must not set it again.
  EXPECT_EQ(host.cursors, (std::vector<int>{2, 0}));
}

TEST_F(DialogTest, DoubleClickStartsNoDragAndTheRightButtonDrags) {
  auto dialog = Make(Dialog::BUTTONS_NONE);
  manager.AddWidget(dialog);
  dialog->Resize(100, 100, 200, 150);
  manager.MouseMove(150, 110);
  // The last argument is the click count: 2 is a double click, and the negative count below stands
  // for the right button.
  manager.MouseDown(150, 110, 2);
  manager.MouseMove(160, 120);
  EXPECT_EQ(dialog->x, 100);
  manager.MouseUp(160, 120, 2);
  manager.MouseDown(160, 120, -1);
  // Moves by 10 and 5 from the press point, which shifts the dialog from 100, 100 to 110, 105.
  manager.MouseMove(170, 125);
  EXPECT_EQ(dialog->x, 110);
  EXPECT_EQ(dialog->y, 105);
  manager.MouseUp(170, 125, -1);
}

TEST_F(DialogTest, ReleasingTheFirstButtonOverItIsTheResult) {
  auto dialog = Make(Dialog::BUTTONS_YES_NO);
  manager.AddWidget(dialog);
  manager.AddBaseModal(dialog);
  dialog->Resize(100, 100, 200, 150);
  // Drops the font entries logged so far, so the later comparisons see button events alone.
  Take(host.log);
  // Pressed and released outside: nothing stored.
  manager.MouseMove(130, 210);
  // The first button spans x 124 to 196 and y 202 to 226, so 130, 210 lies on it.
  manager.MouseDown(130, 210, 1);
  manager.MouseMove(10, 10);
  manager.MouseUp(10, 10, 1);
  EXPECT_EQ(dialog->result, Dialog::kNoResult);
  EXPECT_EQ(Take(host.log), (Log{"pressed 5 1000"}));
  // The third step stores the result, so the wait has to end there; reaching the fourth fails the
  // test.
  host.steps = {[&] { manager.MouseMove(130, 210); }, [&] { manager.MouseDown(130, 210, 1); },
                [&] { manager.MouseUp(130, 210, 1); }, [&] { ADD_FAILURE() << "ran on"; }};
  EXPECT_EQ(dialog->WaitForResult(true), 1000);
  EXPECT_EQ(host.stepsRun, 3);
  // The release is reported before the dialog asks the host to kill it.
  EXPECT_EQ(Take(host.log), (Log{"pressed 5 1000", "released 5 1000", "kill 5"}));
  // The host's kill leaves the modal entry in place, so it is taken back by hand.
  manager.RemoveBaseModal(dialog);
}

TEST_F(DialogTest, WaitForResultEndsWhenTheProgramShutsDownOrTheDialogLeaves) {
  auto dialog = Make(Dialog::BUTTONS_YES_NO);
  manager.AddWidget(dialog);
  host.steps = {[] {}, [] {}};
  EXPECT_EQ(dialog->WaitForResult(false), Dialog::kNoResult);
  // Two steps that do nothing plus the call that returns false.
  EXPECT_EQ(host.stepsRun, 3);
  host.steps = {[&] { manager.RemoveWidget(dialog); }, [] {}};
  EXPECT_EQ(dialog->WaitForResult(false), Dialog::kNoResult);
  // One more than before: the step that removes the dialog ends the wait, and the second one stays
  // queued.
  EXPECT_EQ(host.stepsRun, 4);
  EXPECT_FALSE(manager.HasWidget(dialog->yesButton));
}

TEST_F(DialogTest, ButtonsFollowTheDialogWhenItIsReordered) {
  auto dialog = Make(Dialog::BUTTONS_YES_NO);
  widgettest::RecordingWidget other(nullptr, "other", 0, 0, 10, 10);
  manager.AddWidget(dialog);
  manager.AddWidget(&other);
  manager.BringToFront(dialog);
  std::vector<Widget*> order(manager.widgets.begin(), manager.widgets.end());
  EXPECT_EQ(order, (std::vector<Widget*>{&other, dialog, dialog->noButton, dialog->yesButton}));
  // This widget is a local and dies before TearDown, so it must leave the tree here.
  manager.RemoveWidget(&other);
}

TEST_F(DialogTest, LabelColoursReachTheButtonsAndTheSharedTableStaysChanged) {
  auto image = drawtest::MakeImage(std::vector<uint32_t>(9 * 9, 0xFF808080), 9, 9);
  // The table is shared by all dialogs and earlier ones may have changed it, so both rows are set
  // first to make the outcome independent of test order.
  for (int index : {Dialog::COLOR_BUTTON_TEXT, Dialog::COLOR_BUTTON_TEXT_HILITE})
    for (int& channel : Dialog::defaultColors[index]) channel = 255;
  auto withImage = Make(Dialog::BUTTONS_YES_NO, L"", L"", L"", image.get());
  EXPECT_EQ(withImage->yesButton->GetColor(0), Color(255, 255, 255));
  // The button height follows the image's 9 pixels; without an image it is 24.
  EXPECT_EQ(withImage->buttonHeight, 9);
  auto plain = Make(Dialog::BUTTONS_YES_NO);
  EXPECT_EQ(plain->yesButton->GetColor(0), Color(0, 0, 0));
  EXPECT_EQ(plain->buttonHeight, 24);
  auto later = Make(Dialog::BUTTONS_YES_NO, L"", L"", L"", image.get());
  // Black although this dialog has an image: creating the plain dialog wrote its label colours
  // into the shared table.
  EXPECT_EQ(later->yesButton->GetColor(1), Color(0, 0, 0));
  later->SetColor(Dialog::COLOR_BUTTON_TEXT_HILITE, Color(1, 2, 3));
  EXPECT_EQ(later->noButton->GetColor(1), Color(1, 2, 3));
}

TEST(DialogAlone, DialogWithoutAListenerTakesInput) {
  WidgetManager manager(nullptr);
  manager.SetMouseRemap(Rect(0, 0, 300, 300), Rect(0, 0, 300, 300));
  Dialog dialog(nullptr, nullptr, 3, false, L"", L"", L"", Dialog::BUTTONS_OK_CANCEL);
  EXPECT_EQ(dialog.dialogListener, nullptr);
  manager.AddWidget(&dialog);
  dialog.Resize(0, 0, 200, 150);
  manager.MouseMove(30, 110);
  manager.MouseDown(30, 110, 1);
  // Press and release both land on the first button, which spans x 24 to 96 and y 102 to 126.
  manager.MouseUp(30, 110, 1);
  EXPECT_EQ(dialog.result, 1000);
  // The result is already stored, so the wait returns it without needing a host to run steps.
  EXPECT_EQ(dialog.WaitForResult(true), 1000);
  // The dialog was declared after the manager and is destroyed first, so the tree must drop it
  // now.
  manager.RemoveAllWidgets();
}

TEST_F(DialogTest, DrawnPanelWithTextAndButtons) {
  MemoryImage screen(nullptr);
  drawtest::Fill(screen, 240, 160, 0xFF103050);
  manager.screenImage = &screen;
  auto dialog = Make(Dialog::BUTTONS_OK_CANCEL, L"Title", L"some words to wrap here", L"End");
  BoxFont font;
  dialog->SetButtonFont(&font);
  manager.AddWidget(dialog);
  // The height is measured at the same width, 220, that the dialog then gets, so the wrapped lines
  // fit.
  dialog->Resize(10, 5, 220, dialog->GetPreferredHeight(220));
  EXPECT_TRUE(manager.DrawScreen());
  drawtest::ExpectMatchesGolden(screen, "dialog_panel.png");
}

TEST(DialogButtonLook, ImageBoxShiftedWhilePressed) {
  MemoryImage screen(nullptr);
  drawtest::Fill(screen, 100, 30, 0xFF000000);
  // A 9 x 9 frame: white border, grey middle.
  std::vector<uint32_t> pixels(81, 0xFF606060);
  // Index i runs along the top row, 72 + i along the bottom one, i * 9 down the left column and i
  // * 9 + 8 down the right.
  for (int i = 0; i < 9; ++i)
    pixels[i] = pixels[72 + i] = pixels[i * 9] = pixels[i * 9 + 8] = 0xFFFFFFFF;
  auto frame = drawtest::MakeImage(pixels, 9, 9);
  BoxFont font;
  for (int pressed = 0; pressed < 2; ++pressed) {
    DialogButton button(frame.get(), 1000, nullptr);
    button.SetFont(&font);
    button.label = L"ab";
    button.Resize(0, 0, 40, 20);
    button.isDown = button.isOver = pressed == 1;
    Graphics g(&screen);
    // Puts the two looks side by side, the raised one at x 4 and the pressed one at x 54 before
    // its own shift.
    g.Translate(4 + pressed * 50, 4);
    button.Draw(&g);
  }
  drawtest::ExpectMatchesGolden(screen, "dialog_buttons.png");
}

}  // namespace
}  // namespace Quib

namespace Quib {
namespace {

TEST(DialogLook, ComponentImageFillsTheBackgroundWithinItsInsets) {
  MemoryImage screen(nullptr);
  drawtest::Fill(screen, 60, 40, 0xFF000000);
  std::vector<uint32_t> pixels(81, 0xFF606060);
  for (int i = 0; i < 9; ++i)
    pixels[i] = pixels[72 + i] = pixels[i * 9] = pixels[i * 9 + 8] = 0xFFFFFFFF;
  auto frame = drawtest::MakeImage(pixels, 9, 9);
  Dialog dialog(frame.get(), nullptr, 1, false, L"", L"", L"", Dialog::BUTTONS_NONE);
  dialog.backgroundInsets = Insets(2, 3, 4, 5);
  dialog.Resize(0, 0, 60, 40);
  Graphics g(&screen);
  dialog.Draw(&g);
  // Insets of 2, 3, 4 and 5 are left, top, right and bottom. In 60 x 40 the box covers x 2 to 55
  // and y 3 to 34, so the checks sit on both sides of these edges.
  EXPECT_EQ(drawtest::Pixel(screen, 1, 3), 0xFF000000u);
  EXPECT_EQ(drawtest::Pixel(screen, 2, 3), 0xFFFFFFFFu);
  EXPECT_EQ(drawtest::Pixel(screen, 30, 20), 0xFF606060u);
  EXPECT_EQ(drawtest::Pixel(screen, 55, 34), 0xFFFFFFFFu);
  EXPECT_EQ(drawtest::Pixel(screen, 56, 34), 0xFF000000u);
  EXPECT_EQ(drawtest::Pixel(screen, 55, 35), 0xFF000000u);
}

}  // namespace
}  // namespace Quib
