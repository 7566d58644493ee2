#pragma once
// What a plate, balloon or tooltip must leave in view on a screen: every
// shown control that takes a press, every offer, sign and sell cell, every
// text (a title, a count, a price), the headings of the stats panel, every
// other balloon or plate, and what the screen's own picture shows
// (tandel::BasicScreen::kept_areas). One list serves every placement.

#include <functional>
#include <string>
#include <vector>

#include "framework/graphics/rect.h"

namespace orvan::tandel {
class BasicScreen;
class ScreenSystem;
class Control;
class StaticText;
class Tooltip;
}  // namespace orvan::tandel

namespace orvan::velmora {

// The kind of a control kept only because it explains itself when pointed at.
inline constexpr const char* explaining_control = "a control that explains itself";

// The kind of what the screen's own picture shows.
inline constexpr const char* screen_picture = "what the screen shows";

struct KeptArea {
  std::string what;
  Quib::Rect rect;  // on the window
  const tandel::Control* control = nullptr;
};

// The kept areas of `screen` as shown now. `self` (and what lies inside it)
// is left out, and so is `named`, the thing a tooltip speaks of, with its
// ancestors: a tooltip stands beside what it names.
std::vector<KeptArea> kept_in_view(const tandel::BasicScreen& screen, const tandel::Control* self,
                                   const tandel::Control* named = nullptr);

// The same under any control (its screen's picture aside).
std::vector<KeptArea> kept_in_view(const tandel::Control& root, const tandel::Control* self,
                                   const tandel::Control* named = nullptr);

// Whether `body` overlaps any of `kept`.
bool covers_any(const Quib::Rect& body, const std::vector<KeptArea>& kept);

// A cover that is never taken, however little else is free.
inline constexpr int never_covered = 1 << 30;

// The weight of a kept area for a lesson's balloon where nothing is clear:
// it may hide a little of the screen's own pictures (an order's flowers),
// never a control, an offer, a price, a title or a count (-1).
int picture_first(const KeptArea& area);

// The pixels of `kept` that `body` covers, each area's weighed by `weight`;
// never_covered where it covers an area of a negative weight.
int covered_area(const Quib::Rect& body, const std::vector<KeptArea>& kept,
                 const std::function<int(const KeptArea&)>& weight);

// The fewest words on a line of the text as laid out (a text of fewer than
// three words counts as three when it keeps to one line).
int fewest_words_a_line(tandel::StaticText& text);
// The words of a text.
int word_count(const std::wstring& text);
// Every line of the balloon's or plate's text holds three words, or all of
// them when it has fewer; a tooltip without a text is readable.
bool reads_well(const tandel::Tooltip& balloon);

// The screen that takes the input now, if a tandel screen; null otherwise.
const tandel::BasicScreen* top_screen(const tandel::ScreenSystem& system);

// Hover tooltips of the system keep to the rule (place_tooltip_clear)
// against the kept areas of the top screen.
void place_tooltips_clear(tandel::ScreenSystem& system);

}  // namespace orvan::velmora
