/*
 * Gathers the window areas that a tooltip or balloon should leave in view and measures how a
 * proposed place fares against them. collect() walks the widget tree and kind_of() decides which
 * controls count; the list they yield feeds covers_any() for a plain yes or no and covered_area()
 * for a weighed cost. place_tooltips_clear() joins these for hover tooltips and builds the list
 * anew at each placement. Apart from that, the word counts judge whether a balloon's text is
 * broken into lines too short to read.
 */
#include "game/controls/kept_in_view.h"

#include <algorithm>
#include <sstream>

#include "framework/widgets/widget_manager.h"
#include "game/controls/place_balloon.h"
#include "game/controls/sell_products_control.h"
#include "game/controls/shop_button_ctrl.h"
#include "game/controls/stats_panel.h"
#include "game/controls/storage_full_sign_control.h"
#include "tandel/controls/basic_screen.h"
#include "tandel/controls/control.h"
#include "tandel/controls/screen_system.h"
#include "tandel/controls/static_text.h"
#include "tandel/controls/tooltip.h"
#include "tandel/spots/text_spot.h"
#include "tandel/widgets/basic_button.h"

namespace orvan::velmora {
namespace {

Quib::Rect rect_of(const tandel::Control& control) {
  const math::Point2<int> at = control.absolute_position();
  return {at.x(), at.y(), control.dimensions().width(), control.dimensions().height()};
}

// The climb starts at `control` itself, so a control is within itself. A null `control` is within
// nothing, which is why a call without `named` leaves out no ancestors.
bool is_within(const tandel::Control* control, const tandel::Control* ancestor) {
  for (; control != nullptr; control = control->parent())
    if (control == ancestor) return true;
  return false;
}

// What a shown control is to the player; empty for what may be covered.
std::string kind_of(const tandel::Control& control) {
  // The first matching kind decides. A disabled button ends here with an empty kind and is not
  // kept for its tooltip further down.
  if (auto* button = dynamic_cast<const tandel::BasicButton*>(&control))
    return button->is_enabled() ? "a control" : std::string();
  if (dynamic_cast<const ShopButtonCtrl*>(&control) != nullptr) return "an offer";
  if (dynamic_cast<const StorageFullSignControl*>(&control) != nullptr) return "a sign";
  if (dynamic_cast<const SellProductsControl::Slot*>(&control) != nullptr) return "a sell cell";
  if (dynamic_cast<const tandel::Tooltip*>(&control) != nullptr) return "a balloon";
  if (auto* text = dynamic_cast<const tandel::StaticText*>(&control))
    return text->text().empty() ? std::string() : "a text";
  // What explains itself when pointed at is there to be pointed at; a
  // container that speaks for the part under the pointer (a shop's view,
  // whose asking binds its offers to that part) is kept by its parts and
  // never asked.
  if (control.widget()->widgets.empty() && control.tooltip() != nullptr) return explaining_control;
  return {};
}

// Goes depth first. An invisible control or `self` ends the walk on its branch, so its whole
// subtree is left out; a widget without a control is passed through to its children.
void collect(Quib::WidgetContainer& widget, const tandel::Control* self, const tandel::Control* named,
             std::vector<KeptArea>& out) {
  const tandel::Control* control = tandel::control_of(&widget);
  if (control != nullptr) {
    if (!control->is_visible() || control == self) return;
    const std::string what = kind_of(*control);
    const Quib::Rect rect = rect_of(*control);
    // What a tooltip names, and what holds it, it may stand against.
    if (!what.empty() && !is_within(named, control) && !rect.IsEmpty()) out.push_back({what, rect, control});
    // A balloon is kept whole; what is inside it is its own.
    if (what == "a balloon") return;
    // Headings are added even when the panel itself is not kept. Corners become origin and size:
    // (10, 5) to (60, 20) gives x 10, y 5, width 50, height 15.
    if (auto* panel = dynamic_cast<const ItemStatControl*>(control))
      for (const math::Rect2& title : panel->title_rects())
        out.push_back({"a heading",
                       {title.first().x(), title.first().y(), title.second().x() - title.first().x(),
                        title.second().y() - title.first().y()},
                       control});
  }
  for (Quib::Widget* child : widget.widgets)
    if (child != nullptr) collect(*child, self, named, out);
}

}  // namespace

std::vector<KeptArea> kept_in_view(const tandel::BasicScreen& screen, const tandel::Control* self,
                                   const tandel::Control* named) {
  std::vector<KeptArea> kept;
  collect(*screen.control().widget(), self, named, kept);
  const math::Point2<int> origin = screen.control().absolute_position();
  // The screen gives these areas relative to itself; each is copied and shifted to the window,
  // where the other rectangles lie. No control stands behind them, hence the null.
  for (Quib::Rect area : screen.kept_areas()) {
    area.x += origin.x();
    area.y += origin.y();
    kept.push_back({screen_picture, area, nullptr});
  }
  return kept;
}

std::vector<KeptArea> kept_in_view(const tandel::Control& root, const tandel::Control* self,
                                   const tandel::Control* named) {
  std::vector<KeptArea> kept;
  collect(*root.widget(), self, named, kept);
  return kept;
}

bool covers_any(const Quib::Rect& body, const std::vector<KeptArea>& kept) {
  return std::any_of(kept.begin(), kept.end(),
                     [&](const KeptArea& area) { return !body.Intersect(area.rect).IsEmpty(); });
}

int picture_first(const KeptArea& area) { return area.what == screen_picture ? 1 : -1; }

// An overlap of 10 by 5 pixels at weight 100 adds 5000. Kept areas may lie inside one another, and
// a pixel shared by two of them is counted for both.
int covered_area(const Quib::Rect& body, const std::vector<KeptArea>& kept,
                 const std::function<int(const KeptArea&)>& weight) {
  int covered = 0;
  for (const KeptArea& each : kept) {
    const Quib::Rect common = body.Intersect(each.rect);
    if (common.IsEmpty()) continue;
    const int w = weight(each);
    if (w < 0) return never_covered;
    covered += common.width * common.height * w;
  }
  // The cap keeps a large but permitted cover below never_covered, so that callers can still tell
  // it from a forbidden one.
  return std::min(covered, never_covered - 1);
}

// Looks at the last screen of the stack only; when that is of another kind the answer is null,
// with no search further down.
const tandel::BasicScreen* top_screen(const tandel::ScreenSystem& system) {
  const auto& stack = system.stack();
  return stack.empty() ? nullptr : dynamic_cast<const tandel::BasicScreen*>(stack.back());
}

void place_tooltips_clear(tandel::ScreenSystem& system) {
  // The callback refers to `system`, which must live as long as the callback can be called.
  // Without a tandel screen on top it leaves the tooltip alone.
  system.set_tooltip_place([&system](tandel::Tooltip& tooltip, math::Point2<int> pointer,
                                     const tandel::Control& named) {
    const tandel::BasicScreen* top = top_screen(system);
    if (top == nullptr) return;
    const std::vector<KeptArea> kept = kept_in_view(*top, &tooltip, &named);
    // Where nothing is clear, a neighbour that explains itself is touched
    // before a title, a count or a button.
    const auto area = [&](const Quib::Rect& body) {
      // At 1 against 100, hiding 4000 pixels of such a neighbour costs 4000, still less than the
      // 5000 for 50 pixels of a title.
      return covered_area(body, kept, [](const KeptArea& each) { return each.what == explaining_control ? 1 : 100; });
    };
    place_tooltip_clear(tooltip, pointer, rect_of(named),
                        [&](const Quib::Rect& body) { return covers_any(body, kept); }, area);
  });
}

// Words are split at whitespace alone, so a dash standing by itself counts as one.
int word_count(const std::wstring& text) {
  std::wistringstream in(text);
  int count = 0;
  for (std::wstring word; in >> word;) ++count;
  return count;
}

int fewest_words_a_line(tandel::StaticText& text) {
  tandel::TextSpot& spot = text.spot();
  const int lines = spot.line_count();
  if (lines <= 1) return std::max(3, word_count(text.text()));
  // The count of the whole text is the upper bound to start from; a blank line brings the result
  // down to 0.
  int fewest = word_count(text.text());
  for (int i = 0; i < lines; ++i) fewest = std::min(fewest, word_count(spot.line(i)));
  return fewest;
}

// Seven words laid out as 5 and 2 fail, since 2 is below 3. Two words on one line pass, but one on
// each of two lines fail, since 1 is below 2.
bool reads_well(const tandel::Tooltip& balloon) {
  auto* text = dynamic_cast<tandel::StaticText*>(balloon.content().get());
  if (text == nullptr) return true;
  return fewest_words_a_line(*text) >= std::min(3, word_count(text->text()));
}

}  // namespace orvan::velmora
