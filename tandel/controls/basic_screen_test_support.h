/*
 * Turns what a screen's hooks do, and what a widget tree paints, into values a test can compare.
 * LoggingScreen appends one line per hook to a vector the test owns, so several screens sharing
 * one log show the order of calls between them. draw_all renders a manager's widgets into a fresh
 * image, pixel reads one value out of it, and near_color compares two such values with a small
 * tolerance.
 */
#pragma once
// Layer screens that write their hooks into a log, and drawing of a whole
// widget tree into an image.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "framework/graphics/color.h"
#include "framework/graphics/graphics.h"
#include "framework/graphics/memory_image.h"
#include "framework/widgets/widget_manager.h"
#include "tandel/controls/basic_screen.h"
#include "tandel/controls/control.h"
#include "tandel/controls/screen_system.h"

namespace orvan::tandel::test {

class LoggingScreen : public BasicScreen {
 public:
  // The log is borrowed and must outlive the screen; null turns logging off.
  LoggingScreen(ScreenSystem& system, const std::string& path, std::vector<std::string>* log,
                std::string name)
      : BasicScreen(system, path), log_(log), name_(std::move(name)) {}

  // Filled over the whole root by draw_overlay when set.
  std::optional<Quib::Color> overlay;

  // The modal count is read before the base hook runs, so the line shows the state on entry: a
  // screen named "a" with one modal screen logs "a before_show modal=1".
  void before_show() override {
    say("before_show modal=" + std::to_string(screen_system().modal_screen_count()));
    BasicScreen::before_show();
  }
  void after_show() override {
    say("after_show modal=" + std::to_string(screen_system().modal_screen_count()));
    BasicScreen::after_show();
  }
  void before_hide() override {
    say("before_hide modal=" + std::to_string(screen_system().modal_screen_count()));
    BasicScreen::before_hide();
  }
  void after_hide() override {
    say("after_hide modal=" + std::to_string(screen_system().modal_screen_count()));
  }
  void on_escape() override { say("escape"); }
  void on_enter() override { say("enter"); }
  void on_click() override { say("click"); }
  void on_push_effect_finished() override { say("effect_finished"); }
  void draw_overlay(Quib::Graphics& g) override {
    if (!overlay) return;
    g.SetColor(*overlay);
    const auto d = control().dimensions();
    g.FillRect(0, 0, d.width(), d.height());
  }

 protected:
  void say(const std::string& what) {
    if (log_ != nullptr) log_->push_back(name_ + " " + what);
  }

 private:
  std::vector<std::string>* log_;
  std::string name_;
};

// Every visible top-level widget drawn into a cleared image.
inline std::unique_ptr<Quib::MemoryImage> draw_all(Quib::WidgetManager& manager, int width,
                                                   int height) {
  auto image = std::make_unique<Quib::MemoryImage>();
  image->Create(width, height);
  image->Clear();
  Quib::Graphics g(image.get());
  manager.DrawAllWidgets(&g);
  return image;
}

// Rows lie one after another: in an image 40 wide, (2, 3) is element 3 * 40 + 2 = 122. Nothing
// checks the range, so the point must lie inside the image.
inline uint32_t pixel(Quib::MemoryImage& image, int x, int y) {
  return image.GetBits()[static_cast<size_t>(y) * image.GetWidth() + x];
}

// Every channel within one step: the framework's blend of an opaque pixel
// may lose one.
inline testing::AssertionResult near_color(uint32_t actual, uint32_t expected) {
  for (int shift = 0; shift < 32; shift += 8) {
    // Signed values let the difference go below zero instead of wrapping. 0xFE against 0xFF
    // passes, 0xFD does not.
    const int a = static_cast<int>((actual >> shift) & 0xFF);
    const int e = static_cast<int>((expected >> shift) & 0xFF);
    if (a - e > 1 || e - a > 1) {
      return testing::AssertionFailure()
             << std::hex << "0x" << actual << " is not near 0x" << expected;
    }
  }
  return testing::AssertionSuccess();
}

}  // namespace orvan::tandel::test
