/*
 * Checks a button in two ways: by its state and the listener calls it makes, and by drawing it
 * into memory images that are compared with golden pictures. The input tests share a fixture with
 * host, manager, listener and button 7; Take hands over the log and empties it, so an expectation
 * covers what happened since the previous Take. The fade and look tests use buttons without a
 * manager, so flags such as isOver are set by hand where a test needs them.
 */
#include "framework/widgets/button_widget.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "framework/graphics/memory_image.h"
#include "framework/graphics/memory_image_draw_test_support.h"
#include "framework/widgets/button_listener.h"
#include "framework/widgets/widget_manager.h"
#include "framework/widgets/widget_test_support.h"

namespace Quib {
namespace {

using widgettest::BoxFont;
using widgettest::Log;
using widgettest::Take;

// Writes calls down as text such as "press 7 c1". OnButtonPress is overridden without forwarding,
// so OnButtonPressed is not reached here, and mouse moves are left out of the log.
class RecordingListener : public ButtonListener {
 public:
  Log log;
  void OnButtonPress(int id, int count) override {
    log.push_back("press " + std::to_string(id) + " c" + std::to_string(count));
  }
  void OnButtonReleased(int id) override { log.push_back("release " + std::to_string(id)); }
  void OnButtonHeld(int id) override { log.push_back("held " + std::to_string(id)); }
  void OnButtonMouseEnter(int id) override { log.push_back("enter " + std::to_string(id)); }
  void OnButtonMouseLeave(int id) override { log.push_back("leave " + std::to_string(id)); }
};

// Hears presses only through the interface's forwarding.
class PressedOnlyListener : public ButtonListener {
 public:
  std::vector<int> pressed;
  void OnButtonPressed(int id) override { pressed.push_back(id); }
};

// Makes box fonts and says with what.
class FontHost : public WidgetHost {
 public:
  std::vector<std::string> requests;
  Font* MakeSysFont(const std::string& face, int pointSize, int characterSet, bool, bool,
                    bool) override {
    requests.push_back(face + " " + std::to_string(pointSize) + " " + std::to_string(characterSet));
    // Ownership passes to the button, which deletes its font.
    return new BoxFont();
  }
};

// The button starts at (10, 10) and measures 50 x 20, so (20, 20) and (21, 21) hit it and (100,
// 100) misses.
class ButtonInput : public ::testing::Test {
 protected:
  void SetUp() override {
    // Equal rectangles make the remapping an identity, so the tests can give mouse positions in
    // the manager's own coordinates.
    manager.SetMouseRemap(Rect(0, 0, 200, 200), Rect(0, 0, 200, 200));
    button.Resize(10, 10, 50, 20);
    manager.AddWidget(&button);
  }
  // The manager is given a bare pointer to the button, and members are destroyed in reverse order,
  // button first; it has to be taken out before that.
  void TearDown() override { manager.RemoveAllWidgets(); }
  FontHost host;
  WidgetManager manager{&host};
  RecordingListener listener;
  ButtonWidget button{7, &listener};
};

TEST_F(ButtonInput, ReleaseOutsideIsNoClickAndComingBackMakesOne) {
  manager.MouseMove(20, 20);
  manager.MouseDown(20, 20, 1);
  manager.MouseMove(100, 100);
  manager.MouseUp(100, 100, 1);
  // The leave comes from the move with the mouse button still down; letting go at (100, 100) adds
  // no line.
  EXPECT_EQ(Take(listener.log), (Log{"enter 7", "press 7 c1", "leave 7"}));
  manager.MouseMove(20, 20);
  manager.MouseDown(20, 20, 1);
  manager.MouseMove(100, 100);
  manager.MouseMove(21, 21);
  manager.MouseUp(21, 21, 1);
  EXPECT_EQ(Take(listener.log), (Log{"enter 7", "press 7 c1", "leave 7", "enter 7", "release 7"}));
}

TEST_F(ButtonInput, HeldOncePerUpdateOnlyWhileOver) {
  manager.MouseMove(20, 20);
  manager.MouseDown(20, 20, 1);
  // Drops the enter and press entries, which are not the subject here.
  Take(listener.log);
  manager.UpdateFrame();
  manager.UpdateFrame();
  manager.MouseMove(100, 100);
  // Outside the button this update adds no held line, though the mouse button is still down.
  manager.UpdateFrame();
  manager.MouseMove(20, 20);
  manager.UpdateFrame();
  manager.MouseUp(20, 20, 1);
  manager.UpdateFrame();
  EXPECT_EQ(Take(listener.log),
            (Log{"held 7", "held 7", "leave 7", "enter 7", "held 7", "release 7"}));
}

TEST_F(ButtonInput, DoubleClickPressesTwice) {
  manager.MouseMove(20, 20);
  for (ClickCode code : {1, 2}) {
    manager.MouseDown(20, 20, code);
    manager.MouseUp(20, 20, code);
  }
  // The second click arrives with count 2 and is a full press with its own release.
  EXPECT_EQ(Take(listener.log),
            (Log{"enter 7", "press 7 c1", "release 7", "press 7 c2", "release 7"}));
  PressedOnlyListener pressedOnly;
  // This listener does not override OnButtonPress, so the default forwards to OnButtonPressed and
  // the count is lost.
  button.buttonListener = &pressedOnly;
  for (ClickCode code : {1, 2}) {
    manager.MouseDown(20, 20, code);
    manager.MouseUp(20, 20, code);
  }
  EXPECT_EQ(pressedOnly.pressed, (std::vector<int>{7, 7}));
  // pressedOnly ends with the test body, before TearDown takes the button out of the manager.
  button.buttonListener = &listener;
}

TEST_F(ButtonInput, NoReleaseWhileTheApplicationIsInactive) {
  manager.MouseMove(20, 20);
  manager.MouseDown(20, 20, 1);
  manager.LostFocus();
  manager.MouseUp(20, 20, 1);
  // There is no leave either, as the mouse did not move away; the focus check in MouseUp is what
  // holds the release back.
  EXPECT_EQ(Take(listener.log), (Log{"enter 7", "press 7 c1"}));
}

TEST_F(ButtonInput, ButtonWithoutAListenerTakesInput) {
  // Entering, pressing, holding, leaving and letting go then run with a null listener, so those
  // handlers must check it before calling.
  button.buttonListener = nullptr;
  manager.MouseMove(20, 20);
  manager.MouseDown(20, 20, 1);
  manager.UpdateFrame();
  manager.MouseMove(100, 100);
  manager.MouseUp(100, 100, 1);
  manager.MouseMove(20, 20);
  EXPECT_TRUE(button.isOver);
}

TEST(ButtonFade, FadeOutStepsAndImmediateVanish) {
  ButtonWidget button(1, nullptr);
  button.overAlphaSpeed = 0.25;
  button.MouseEnter();
  button.isOver = true;
  button.isOver = false;
  button.MouseLeave();
  // MouseLeave has already set overAlpha to 1, so the list begins with the full value.
  std::vector<double> steps{button.overAlpha};
  for (int i = 0; i < 5; ++i) {
    button.Update();
    steps.push_back(button.overAlpha);
  }
  // Quarters are exact in binary, so the doubles can be compared for equality; the fifth update
  // finds 0 and changes nothing.
  EXPECT_EQ(steps, (std::vector<double>{1, 0.75, 0.5, 0.25, 0, 0}));

  button.overAlpha = 0.5;
  button.overAlphaSpeed = 0;
  button.MouseLeave();
  EXPECT_EQ(button.overAlpha, 0);
  // Fading in while over, up to 1.
  button.overAlphaFadeInSpeed = 0.4;
  button.MouseEnter();
  button.isOver = true;
  for (int i = 0; i < 3; ++i) button.Update();
  // The three updates give 0.4, 0.8 and 1.2, the last cut to 1.
  EXPECT_EQ(button.overAlpha, 1);
}

TEST_F(ButtonInput, DefaultFontOnlyForALabel) {
  MemoryImage screen(nullptr);
  drawtest::Fill(screen, 200, 200, 0xFF000000);
  manager.screenImage = &screen;
  manager.DrawScreen();
  EXPECT_TRUE(host.requests.empty());
  EXPECT_EQ(button.font, nullptr);
  button.label = L"Go";
  button.MarkDirty();
  manager.DrawScreen();
  EXPECT_EQ(host.requests, (std::vector<std::string>{"Arial Unicode MS 10 0"}));
  ASSERT_NE(button.font, nullptr);
  button.MarkDirty();
  manager.DrawScreen();
  EXPECT_EQ(host.requests.size(), 1u);
}

// Draws one button at (x, y) of the image.
void DrawAt(MemoryImage& image, ButtonWidget& button, int px, int py) {
  Graphics g(&image);
  g.Translate(px, py);
  button.Draw(&g);
}

TEST(ButtonLook, DrawnBevelsRaisedPressedAndFrameless) {
  MemoryImage screen(nullptr);
  drawtest::Fill(screen, 120, 80, 0xFF204060);
  BoxFont font;
  struct Look {
    int x, y;
    bool down, over, inverted, frameless;
  };
  // In order: raised, hovered, pressed, held but inverted and therefore raised, label alone, and
  // held with the mouse outside, which is raised too.
  const Look looks[] = {{4, 4, false, false, false, false}, {62, 4, false, true, false, false},
                        {4, 30, true, true, false, false},  {62, 30, true, true, true, false},
                        {4, 56, false, false, false, true}, {62, 56, true, false, false, false}};
  for (const Look& look : looks) {
    ButtonWidget button(1, nullptr);
    button.SetFont(&font);
    button.label = L"ok";
    // Both label colours are black by default; red makes hovering visible in the picture.
    button.SetColor(ButtonWidget::COLOR_LABEL_HILITE, Color(200, 0, 0));
    button.Resize(0, 0, 54, 20);
    button.isDown = look.down;
    button.isOver = look.over;
    button.inverted = look.inverted;
    button.frameNoDraw = look.frameless;
    DrawAt(screen, button, look.x, look.y);
  }
  drawtest::ExpectMatchesGolden(screen, "button_bevels.png");
}

// Four 30 x 16 cells: normal blue, over green, down red, disabled grey, each
// with a white top-left corner pixel.
std::unique_ptr<MemoryImage> CellSheet() {
  // Indexed by xx / 30, so column 45 belongs to cell 1, the green one. The white corners make a
  // shift by one pixel visible.
  const uint32_t fills[4] = {0xFF2040C0, 0xFF20A040, 0xFFC02020, 0xFF808080};
  std::vector<uint32_t> pixels(120 * 16);
  for (int yy = 0; yy < 16; ++yy)
    for (int xx = 0; xx < 120; ++xx)
      pixels[yy * 120 + xx] = (xx % 30 == 0 && yy == 0) ? 0xFFFFFFFF : fills[xx / 30];
  return drawtest::MakeImage(pixels, 120, 16);
}

TEST(ButtonLook, ImageCellsByState) {
  MemoryImage screen(nullptr);
  drawtest::Fill(screen, 180, 40, 0xFF000000);
  auto sheet = CellSheet();
  struct Look {
    int x, y;
    bool down, over, disabled, noOverCell;
  };
  // The fifth look has no over cell and falls back to the normal one. The sixth is pressed with
  // neither down nor over cell, so the normal cell is drawn one pixel right and down, at (3, 23).
  const Look looks[] = {{2, 2, false, false, false, false}, {36, 2, false, true, false, false},
                        {70, 2, true, true, false, false},  {104, 2, false, false, true, false},
                        {138, 2, false, true, false, true}, {2, 22, true, true, false, true}};
  for (const Look& look : looks) {
    ButtonWidget button(1, nullptr);
    button.buttonImage = sheet.get();
    button.normalRect = Rect(0, 0, 30, 16);
    if (!look.noOverCell) button.overRect = Rect(30, 0, 30, 16);
    if (!look.noOverCell) button.downRect = Rect(60, 0, 30, 16);
    button.disabledRect = Rect(90, 0, 30, 16);
    button.Resize(0, 0, 30, 16);
    button.isDown = look.down;
    button.isOver = look.over;
    button.disabled = look.disabled;
    DrawAt(screen, button, look.x, look.y);
  }
  drawtest::ExpectMatchesGolden(screen, "button_cells.png");
}

TEST(ButtonLook, OverImageFadeSteps) {
  MemoryImage screen(nullptr);
  drawtest::Fill(screen, 140, 20, 0xFF000000);
  auto normal = drawtest::MakeImage(std::vector<uint32_t>(30 * 16, 0xFF2040C0), 30, 16);
  auto over = drawtest::MakeImage(std::vector<uint32_t>(30 * 16, 0xFFFFE000), 30, 16);
  ButtonWidget button(1, nullptr);
  button.buttonImage = normal.get();
  button.overImage = over.get();
  button.Resize(0, 0, 30, 16);
  button.overAlphaSpeed = 0.25;
  button.MouseLeave();  // the fade-out starts from full
  for (int step = 0; step < 4; ++step) {
    // Drawn before the update, so the pictures show overAlpha 1, 0.75, 0.5 and 0.25, with left
    // edges at 2, 36, 70 and 104.
    DrawAt(screen, button, 2 + step * 34, 2);
    button.Update();
  }
  drawtest::ExpectMatchesGolden(screen, "button_fade.png");
}

}  // namespace
}  // namespace Quib
