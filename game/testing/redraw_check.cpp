#include "game/testing/redraw_check.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <typeinfo>

#include "framework/imagelib_png/png_image.h"
#include "framework/widgets/widget.h"
#include "framework/widgets/widget_manager.h"
#include "game/app/app.h"
#include "game/app/farm_screen_system.h"
#include "game/testing/game_driver.h"
#include "tandel/controls/basic_screen.h"
#include "tandel/controls/control.h"

namespace orvan::velmora::testing {
namespace {

// Both modes must match exactly: the 3-D device cuts a picture at a clip
// without changing how it samples it, so a frame drawn by areas is the
// frame a player would see after a draw from scratch.
bool same_colour(uint32_t a, uint32_t b) { return ((a ^ b) & 0xFFFFFFu) == 0; }

// The shown widgets in the order a draw from scratch paints them: a
// container before its children.
void in_painting_order(Quib::WidgetContainer& container, std::vector<Quib::Widget*>& out) {
  for (Quib::Widget* widget : container.widgets) {
    if (!widget->visible) continue;
    out.push_back(widget);
    in_painting_order(*widget, out);
  }
}

// The pixel at (x, y) of a draw from scratch.
uint32_t drawn_from_scratch(GameDriver& game, int x, int y) {
  game.app().widgetManager->MarkAllDirty();
  (void)game.app().DrawFrame();
  return game.pixel(x, y);
}

// The widget that paints the frame's pixel at (x, y): the last painted one
// whose leaving out changes it. Widgets that paint nothing there (a layer
// over the whole window that only follows the pointer, a screen under the
// one that covers it) change nothing; null when none does.
Quib::Widget* find_drawer(GameDriver& game, int x, int y) {
  Quib::WidgetManager& manager = *game.app().widgetManager;
  const int tree_x = x + manager.mouseDestRect.x, tree_y = y + manager.mouseDestRect.y;
  std::vector<Quib::Widget*> order;
  in_painting_order(manager, order);
  const uint32_t with_all = drawn_from_scratch(game, x, y);
  Quib::Widget* found = nullptr;
  for (auto it = order.rbegin(); it != order.rend() && found == nullptr; ++it) {
    Quib::Widget* widget = *it;
    // A clipped widget paints only inside its own box.
    const Quib::Point at = widget->GetAbsPos();
    if (widget->clip && (tree_x < at.x || tree_y < at.y || tree_x >= at.x + widget->width ||
                         tree_y >= at.y + widget->height))
      continue;
    widget->visible = false;
    const uint32_t without = drawn_from_scratch(game, x, y);
    widget->visible = true;
    // Two draws from scratch of one moment match exactly.
    if (((without ^ with_all) & 0xFFFFFFu) != 0) found = widget;
  }
  (void)drawn_from_scratch(game, x, y);
  return found;
}

std::string describe(Quib::Widget* widget) {
  if (widget == nullptr) return "no control";
  std::ostringstream out;
  if (tandel::Control* control = tandel::control_of(widget)) {
    out << demangled(typeid(*control));
    if (!control->path().empty()) out << " \"" << control->path() << "\"";
  } else {
    out << demangled(typeid(*widget));
  }
  const Quib::Point at = widget->GetAbsPos();
  out << " at (" << at.x << ", " << at.y << ") " << widget->width << "x" << widget->height;
  return out.str();
}

// A screen's push effect darkens the last frame step by step, drawn over
// what was on screen: a draw from scratch cannot match it.
bool pushing(App& app) {
  for (screens::Screen* screen : app.farm_screen_system().stack()) {
    auto* basic = dynamic_cast<tandel::BasicScreen*>(screen);
    if (basic != nullptr && basic->push_effect() != nullptr) return true;
  }
  return false;
}

// With VELMORA_FRAME_DIR set, both frames of a difference, to look at.
void keep_pair(const GameDriver& game, std::vector<uint32_t> by_areas,
               std::vector<uint32_t> scratch, size_t number) {
  const char* folder = std::getenv("VELMORA_FRAME_DIR");
  if (folder == nullptr || *folder == '\0') return;
  const std::string name = std::string(folder) + "/redraw_check_" + std::to_string(number);
  for (uint32_t& p : by_areas) p |= 0xFF000000u;
  for (uint32_t& p : scratch) p |= 0xFF000000u;
  (void)Quib::WritePngFile(name + "_areas.png", by_areas.data(), game.frame_width(),
                           game.frame_height());
  (void)Quib::WritePngFile(name + "_scratch.png", scratch.data(), game.frame_width(),
                           game.frame_height());
}

}  // namespace

bool RedrawCheck::layout_changed(GameDriver& game) {
  Quib::WidgetManager* manager = game.ended() ? nullptr : game.app().widgetManager;
  if (manager == nullptr) return false;
  widgets_.clear();
  in_painting_order(*manager, widgets_);
  // FNV-1a over each shown widget's identity and box.
  uint64_t sum = 14695981039346656037ull;
  const auto fold = [&sum](uint64_t value) {
    sum ^= value;
    sum *= 1099511628211ull;
  };
  for (Quib::Widget* widget : widgets_) {
    const Quib::Point at = widget->GetAbsPos();
    fold(reinterpret_cast<uintptr_t>(widget));
    fold(static_cast<uint32_t>(at.x));
    fold(static_cast<uint32_t>(at.y));
    fold(static_cast<uint32_t>(widget->width));
    fold(static_cast<uint32_t>(widget->height));
  }
  const bool changed = sum != layout_;
  layout_ = sum;
  return changed;
}

void RedrawCheck::check(GameDriver& game) {
  if (game.ended()) return;
  App& app = game.app();
  Quib::WidgetManager* manager = app.widgetManager;
  if (manager == nullptr || pushing(app)) return;
  ++checks_;
  (void)app.DrawFrame();
  // Compared as the display holds them: the channels' order does not
  // change whether two pixels are the same.
  game.raw_frame(by_areas_);
  manager->MarkAllDirty();
  (void)app.DrawFrame();
  game.raw_frame(scratch_);
  const std::vector<uint32_t>& by_areas = by_areas_;
  const std::vector<uint32_t>& scratch = scratch_;
  if (by_areas.size() != scratch.size() || by_areas.empty() || by_areas == scratch) return;
  const int width = game.frame_width();
  size_t count = 0, first = 0;
  int left = width, top = 1 << 30, right = -1, bottom = -1;
  for (size_t i = 0; i < by_areas.size(); ++i) {
    if (same_colour(by_areas[i], scratch[i])) continue;
    if (count++ == 0) first = i;
    const int x = static_cast<int>(i % width), y = static_cast<int>(i / width);
    left = std::min(left, x), right = std::max(right, x);
    top = std::min(top, y), bottom = std::max(bottom, y);
  }
  if (count == 0) return;
  const int fx = static_cast<int>(first % width), fy = static_cast<int>(first / width);
  std::ostringstream out;
  out << "tick " << game.tick() << ": " << count << " pixels drawn by areas differ from a draw "
      << "from scratch in (" << left << ", " << top << ")-(" << right << ", " << bottom
      << "), the first at (" << fx << ", " << fy << ") drawn 0x" << std::hex
      << game.rgb_of_raw(by_areas[first]) << " not 0x" << game.rgb_of_raw(scratch[first])
      << std::dec
      << "; not marked there: ";
  // Looking for the painter takes a draw per widget there: for the reported ones only.
  if (differences_.size() < reported)
    out << describe(find_drawer(game, fx, fy));
  else
    out << "not looked for";
  out << "; screens:";
  for (const StackEntry& entry : game.stack())
    out << " " << entry.path << (entry.modal ? " (modal)" : "");
  if (differences_.size() < reported) {
    keep_pair(game, by_areas, scratch, differences_.size());
    if (report_) report_(out.str());
  } else if (differences_.size() == reported && report_) {
    report_("more frames drawn by areas differ; not reported");
  }
  differences_.push_back(out.str());
}

}  // namespace orvan::velmora::testing
