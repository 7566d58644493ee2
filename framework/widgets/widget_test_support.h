/*
 * Lets a test check input handling by comparing text: widgets given the same log append a line per
 * input or focus event, so the order across widgets shows too. A test makes its calls, then uses
 * Take to compare the lines and start afresh. Updates and draws are only counted, and the font
 * makes text positions easy to work out by hand.
 */
#pragma once
// Widgets of the tree tests that write what happens to them into a shared log.

#include <string>
#include <vector>

#include "framework/fonts/font.h"
#include "framework/graphics/graphics.h"
#include "framework/widgets/widget.h"
#include "framework/widgets/widget_manager.h"

namespace Quib::widgettest {

using Log = std::vector<std::string>;

class RecordingWidget : public Widget {
 public:
  RecordingWidget(Log* eventLog, std::string widgetName, int wx, int wy, int ww, int wh, int z = 0)
      : log(eventLog), name(std::move(widgetName)) {
    x = wx;
    y = wy;
    width = ww;
    height = wh;
    zOrder = z;
  }

  // Not owned, and may be null: events are then dropped while the counters still run.
  Log* log;
  std::string name;
  int updates = 0;
  int draws = 0;
  // Filled while drawing when not 0.
  uint32_t fill = 0;

  void Say(const std::string& what) {
    if (log != nullptr) log->push_back(name + " " + what);
  }
  static std::string Pos(int px, int py) { return std::to_string(px) + "," + std::to_string(py); }

  void Update() override {
    Widget::Update();
    ++updates;
  }
  void Draw(Graphics* g) override {
    ++draws;
    if (fill != 0) {
      g->SetColor(Color(fill));
      g->FillRect(0, 0, width, height);
    }
  }
  void MouseEnter() override { Say("enter"); }
  void MouseLeave() override { Say("leave"); }
  void MouseMove(int mx, int my) override { Say("move " + Pos(mx, my)); }
  void MouseDrag(int mx, int my) override { Say("drag " + Pos(mx, my)); }
  void MouseDown(int mx, int my, int button, int count) override {
    // Button and click count follow the position, as in "B down 10,10 b0 c1".
    Say("down " + Pos(mx, my) + " b" + std::to_string(button) + " c" + std::to_string(count));
  }
  void MouseUpAt(int mx, int my) override { Say("upat " + Pos(mx, my)); }
  void MouseUp(int mx, int my, int button, int count) override {
    Say("up " + Pos(mx, my) + " b" + std::to_string(button) + " c" + std::to_string(count));
  }
  void MouseWheel(int delta) override { Say("wheel " + std::to_string(delta)); }
  void KeyDown(int key) override {
    // Logged before the base class acts, so that any events its handling sets off come after the
    // key-down in the log.
    Say("keydown " + std::to_string(key));
    Widget::KeyDown(key);
  }
  void KeyUp(int key) override { Say("keyup " + std::to_string(key)); }
  void KeyChar(wchar_t ch) override { Say("char " + std::to_string(static_cast<int>(ch))); }
  void GotFocus() override {
    Widget::GotFocus();
    Say("gotfocus");
  }
  void LostFocus() override {
    Widget::LostFocus();
    Say("lostfocus");
  }
};

// A font whose characters are solid 5 x 8 boxes 6 pixels apart (ascent 8,
// height 10): drawn text is easy to find in an image.
class BoxFont : public Font {
 public:
  BoxFont() {
    ascent = 8;
    ascentPadding = 1;
    height = 10;
  }
  int StringWidth(const std::wstring& text) override { return 6 * static_cast<int>(text.size()); }
  // py is the baseline: a box covers rows py - 8 to py - 1 and leaves the baseline row clear.
  // Drawing goes through a copy of the context, so the caller's colour stays as it was.
  void DrawString(Graphics* g, int px, int py, const std::wstring& text, const Color& color,
                  const Rect&) override {
    strings.push_back(text);
    Graphics box(*g);
    box.SetColor(color);
    for (size_t i = 0; i < text.size(); ++i)
      if (text[i] != L' ') box.FillRect(px + 6 * static_cast<int>(i), py - 8, 5, 8);
  }
  Font* Clone() override { return new BoxFont(*this); }
  std::vector<std::wstring> strings;
};

// Takes the log written since the last call.
inline Log Take(Log& log) {
  Log taken;
  taken.swap(log);
  return taken;
}

}  // namespace Quib::widgettest
