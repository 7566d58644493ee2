/*
 * Keeps rows of text with a colour for each, draws the ones in view and turns mouse and scroll
 * input into highlights, click reports and a scroll position. Calls that change rows walk the
 * chain from First(), so one index means the same row in each column, while SetLine and Resize
 * touch a single column. Row counts and page size go out to the scroll bar, and its value comes
 * back through OnScrollPosition into position, which Draw and MouseMove both read. MouseMove must
 * run before MouseDown, since a click reports the row that is already highlighted.
 */
#include "framework/widgets/list_widget.h"

#include <algorithm>

#include "framework/fonts/font.h"
#include "framework/graphics/graphics.h"
#include "framework/widgets/widget_host.h"
#include "framework/widgets/widget_manager.h"

namespace Quib {

namespace {

constexpr int kListWidgetCursorArrow = 0;
constexpr int kCursorHand = 1;

// The order must match ListWidget::ColorIndex, because GetColor is called with those values.
const int kListWidgetDefaultColors[6][3] = {{255, 255, 255}, {255, 255, 255}, {0, 0, 0},
                                            {0, 192, 0},     {0, 0, 128},     {255, 255, 255}};

}  // namespace

// The row height is taken from the font once, here, so assigning another font later does not
// change it. Without a font it stays -1 and LineHeight() asks whichever font is set at the time.
ListWidget::ListWidget(int listId, Font* listFont, ListListener* listListener)
    : id(listId),
      font(listFont),
      listener(listListener),
      itemHeight(listFont != nullptr ? listFont->GetHeight() : -1) {
  SetColorsRGB(kListWidgetDefaultColors, 6);
}

ListWidget::~ListWidget() = default;

// Gives 0 when there is neither an item height nor a font, so code that divides by it checks for
// that first.
int ListWidget::LineHeight() {
  if (itemHeight != -1) return itemHeight;
  return font != nullptr ? font->GetHeight() : 0;
}

// Relies on prev being set as well as next: a column linked one way only would be missed when a
// call starts further along the chain.
ListWidget* ListWidget::First() {
  ListWidget* list = this;
  while (list->prev != nullptr) list = list->prev;
  return list;
}

void ListWidget::SetCursor(int cursorId) {
  if (WidgetHost* host = HostOf(this)) host->SetCursorId(cursorId);
}

// Joins this column's text with the keys of the columns after it; earlier columns take no part.
// The row must exist in this column and in each later one. Padding makes numbers compare by size:
// at width 3, "7" becomes "007" and sorts before "012". Longer texts are not cut.
std::wstring ListWidget::GetSortKey(int index) {
  std::wstring key = lines[static_cast<size_t>(index)];
  if (static_cast<int>(key.size()) < sortKeyWidth)
    key.insert(0, static_cast<size_t>(sortKeyWidth) - key.size(), L'0');
  if (next == nullptr) return key;
  return nextKeyFirst ? next->GetSortKey(index) + key : key + next->GetSortKey(index);
}

// Works out the new order from this column's keys, then applies it to the whole chain. Selection
// and highlight are row numbers and are not moved along with the text.
void ListWidget::SortLines(bool ascending) {
  const int count = static_cast<int>(lines.size());
  std::vector<std::wstring> keys;
  std::vector<int> order;
  for (int i = 0; i < count; ++i) {
    keys.push_back(GetSortKey(i));
    order.push_back(i);
  }
  // Each pass carries one key to its final place at the end, so the next pass can stop one
  // earlier. Only strictly misplaced neighbours are swapped, which keeps rows with equal keys in
  // their old order in both directions.
  for (int i = 1; i < count; ++i) {
    for (int j = 0; j < count - i; ++j) {
      const int compared = keys[j].compare(keys[j + 1]);
      if ((ascending && compared > 0) || (!ascending && compared < 0)) {
        std::swap(keys[j], keys[j + 1]);
        std::swap(order[j], order[j + 1]);
      }
    }
  }
  // order[k] is the old index of the row that now belongs at k: with {1, 0}, the rows x, y become
  // y, x. Each column comes out with as many rows as this one.
  for (ListWidget* list = First(); list != nullptr; list = list->next) {
    std::vector<std::wstring> sortedLines;
    std::vector<Color> sortedColors;
    for (int from : order) {
      // A shorter linked column gives empty rows rather than reading past its end.
      const size_t at = static_cast<size_t>(from);
      sortedLines.push_back(at < list->lines.size() ? list->lines[at] : std::wstring());
      sortedColors.push_back(at < list->lineColors.size() ? list->lineColors[at] : Color());
    }
    list->lines.swap(sortedLines);
    list->lineColors.swap(sortedColors);
    list->MarkDirty();
  }
}

std::wstring ListWidget::GetLine(int index) { return lines[static_cast<size_t>(index)]; }

// Returns the index of the new row. A sorted insert goes before the first larger text, so it
// expects this column to be ascending already, and equal texts go after the existing ones. It
// compares plain text, not sort keys. The other columns get "-", to be replaced through SetLine.
int ListWidget::AddLine(const std::wstring& text, bool sorted) {
  int at = static_cast<int>(lines.size());
  if (sorted) {
    for (size_t i = 0; i < lines.size(); ++i) {
      if (lines[i].compare(text) > 0) {
        at = static_cast<int>(i);
        break;
      }
    }
  }
  const Color newColor = GetColor(COLOR_TEXT);
  for (ListWidget* list = First(); list != nullptr; list = list->next) {
    // The conditional makes a temporary string, which this const reference keeps alive until the
    // end of the loop body.
    const std::wstring& lineText = list == this ? text : std::wstring(L"-");
    // A column with fewer rows takes the new one at its end.
    const size_t where = std::min(static_cast<size_t>(at), list->lines.size());
    list->lines.insert(list->lines.begin() + static_cast<std::ptrdiff_t>(where), lineText);
    list->lineColors.insert(list->lineColors.begin() + static_cast<std::ptrdiff_t>(std::min(
                                                           where, list->lineColors.size())),
                            newColor);
    list->MarkDirty();
  }
  if (scrollbar != nullptr) scrollbar->SetMaxValue(static_cast<double>(lines.size()));
  return at;
}

void ListWidget::SetLine(int index, const std::wstring& text) {
  lines[static_cast<size_t>(index)] = text;
  MarkDirty();
}

int ListWidget::GetLineCount() { return static_cast<int>(lines.size()); }

int ListWidget::FindLine(const std::wstring& text) {
  for (size_t i = 0; i < lines.size(); ++i)
    if (lines[i] == text) return static_cast<int>(i);
  return -1;
}

// Colours the first match only; when there is none, FindLine gives -1 and SetLineColor ignores it.
void ListWidget::SetLineColorByText(const std::wstring& text, const Color& color) {
  SetLineColor(FindLine(text), color);
}

void ListWidget::SetLineColor(int index, const Color& color) {
  if (index < 0 || index >= static_cast<int>(lines.size())) return;
  for (ListWidget* list = First(); list != nullptr; list = list->next) {
    if (static_cast<size_t>(index) < list->lineColors.size())
      list->lineColors[static_cast<size_t>(index)] = color;
    list->MarkDirty();
  }
}

// Accepts -1 as "no line", so a FindLine result can be passed straight in. Other negative indices
// become huge as size_t and fail both size checks.
void ListWidget::RemoveLine(int index) {
  if (index != -1) {
    for (ListWidget* list = First(); list != nullptr; list = list->next) {
      const size_t at = static_cast<size_t>(index);
      if (at < list->lines.size()) list->lines.erase(list->lines.begin() + index);
      if (at < list->lineColors.size()) list->lineColors.erase(list->lineColors.begin() + index);
      list->MarkDirty();
    }
  }
  if (scrollbar != nullptr) scrollbar->SetMaxValue(static_cast<double>(lines.size()));
}

// Resets the highlight directly instead of through SetHighlight, so the listener gets no highlight
// change for it.
void ListWidget::RemoveAll() {
  for (ListWidget* list = First(); list != nullptr; list = list->next) {
    list->lines.clear();
    list->lineColors.clear();
    list->highlightIndex = -1;
    list->selectionIndex = -1;
    list->MarkDirty();
  }
  if (scrollbar != nullptr) scrollbar->SetMaxValue(0);
}

int ListWidget::GetOptimalWidth() {
  int widest = 0;
  if (font != nullptr)
    for (const std::wstring& line : lines) widest = std::max(widest, font->StringWidth(line));
  return widest + 16;
}

// The 8 is the 4 pixel margin above and below the rows, the same amount Resize takes off.
int ListWidget::GetOptimalHeight() { return LineHeight() * static_cast<int>(lines.size()) + 8; }

// The index is not checked; one that matches no row, such as -1, simply draws no selection.
void ListWidget::SetSelect(int index) {
  for (ListWidget* list = First(); list != nullptr; list = list->next) {
    list->selectionIndex = index;
    list->MarkDirty();
  }
}

// Changes this column alone and does not mark it dirty; the mouse handlers loop over the chain and
// do both.
void ListWidget::SetHighlight(int index, bool notify) {
  const int old = highlightIndex;
  highlightIndex = index;
  if (old != index && notify && listener != nullptr)
    listener->OnListHighlightChanged(id, old, index);
}

void ListWidget::RemovedFromManager(WidgetManager* manager) {
  Widget::RemovedFromManager(manager);
  if (listener != nullptr) listener->OnListRemoved(id);
}

void ListWidget::OrderChanged() {
  if (widgetManager == nullptr) return;
  if (next != nullptr) widgetManager->PutInFront(next, this);
  if (scrollbar != nullptr) widgetManager->PutInFront(scrollbar, this);
}

void ListWidget::SetColor(int index, const Color& color) { Widget::SetColor(index, color); }

// Set itemHeight before calling this, as the page size is derived from it. A height of 208 with 20
// pixel rows gives (208 - 8) / 20 = 10. The fallback of 1 also avoids dividing by a zero row
// height.
void ListWidget::Resize(int newX, int newY, int newWidth, int newHeight) {
  Widget::Resize(newX, newY, newWidth, newHeight);
  const int lineHeight = LineHeight();
  pageSize = (newHeight > lineHeight + 8 && lineHeight > 0)
                 ? static_cast<double>(newHeight - 8) / lineHeight
                 : 1;
  if (scrollbar != nullptr) scrollbar->SetPageSize(pageSize);
}

void ListWidget::Draw(Graphics* g) {
  g->SetColor(GetColor(COLOR_BKG));
  g->FillRect(0, 0, width, height);
  // Clipping is done on copies so that g can still draw the outline over the full area. Text is
  // kept inside all four margins, bars only inside the top and bottom ones.
  Graphics text(*g);
  text.IntersectClip(4, 4, width - 8, height - 8);
  text.SetFont(font);
  Graphics bar(*g);
  bar.IntersectClip(0, 4, width, height - 8);
  const int lineHeight = LineHeight();
  // The extra row covers the one that scrolls in at the bottom. At position 0.5 with 14 pixel
  // rows, row 0 starts at -7 + 4 = -3 and the clip cuts off its top.
  const int first = static_cast<int>(position);
  const int last =
      std::min(static_cast<int>(lines.size()) - 1, first + static_cast<int>(pageSize) + 1);
  const int textOffset =
      (itemHeight == -1 || font == nullptr) ? 0 : (itemHeight - font->GetHeight()) / 2;
  for (int i = std::max(first, 0); i <= last; ++i) {
    const int lineY = static_cast<int>((i - position) * lineHeight) + 4;
    if (i == selectionIndex || (i == highlightIndex && highlightBar)) {
      bar.SetColor(GetColor(COLOR_SELECT));
      bar.FillRect(0, lineY, width, lineHeight);
    }
    if (font == nullptr) continue;
    // The highlight colour wins over the selection colour. A palette with fewer than six entries
    // has no selected text colour, so such a row keeps its own.
    if (i == highlightIndex)
      text.SetColor(GetColor(COLOR_HIGHLIGHT));
    else if (i == selectionIndex && colors.size() >= 6)
      text.SetColor(GetColor(COLOR_SELECT_TEXT));
    else
      text.SetColor(static_cast<size_t>(i) < lineColors.size() ? lineColors[static_cast<size_t>(i)]
                                                               : GetColor(COLOR_TEXT));
    const std::wstring& line = lines[static_cast<size_t>(i)];
    int textX = 4;
    if (justification == 1)
      textX = (width - font->StringWidth(line)) / 2;
    else if (justification != 0)
      textX = width - font->StringWidth(line) - 4;
    text.DrawString(line, textX, lineY + font->GetAscent() + textOffset);
  }
  if (drawOutline) {
    g->SetColor(GetColor(COLOR_OUTLINE));
    g->DrawRect(0, 0, width - 1, height - 1);
  }
}

// With 20 pixel rows and position 0, y = 29 gives 25 / 20 = 1.25, so row 1. Nothing is sent while
// the mouse stays on the same row.
void ListWidget::MouseMove(int, int my) {
  const int lineHeight = LineHeight();
  int index = -1;
  if (lineHeight > 0) {
    // Truncated toward zero: the top margin, just above line 0, is line 0.
    index = static_cast<int>(static_cast<double>(my - 4) / lineHeight + position);
    if (index < 0 || index >= static_cast<int>(lines.size())) index = -1;
  }
  if (index == highlightIndex) return;
  for (ListWidget* list = First(); list != nullptr; list = list->next) {
    list->SetHighlight(index, true);
    list->MarkDirty();
  }
  SetCursor(highlightIndex != -1 && handCursor ? kCursorHand : kListWidgetCursorArrow);
}

void ListWidget::MouseLeave() {
  for (ListWidget* list = First(); list != nullptr; list = list->next) {
    list->SetHighlight(-1, true);
    list->MarkDirty();
  }
  SetCursor(kListWidgetCursorArrow);
}

void ListWidget::MouseDown(int, int, int, int clickCount) {
  if (highlightIndex != -1 && listener != nullptr)
    listener->OnListClicked(id, highlightIndex, clickCount);
}

// A positive delta scrolls towards the first row. The bar clamps the value and reports it back, so
// position is not set here.
void ListWidget::MouseWheel(int delta) {
  if (scrollbar == nullptr) return;
  if (delta > 0)
    scrollbar->SetValue(scrollbar->value - 5);
  else if (delta < 0)
    scrollbar->SetValue(scrollbar->value + 5);
}

// Passes the value on to later columns only, so a bar meant to scroll the whole table must have
// the first column as its listener.
void ListWidget::OnScrollPosition(int scrollbarId, double value) {
  if (next != nullptr) next->OnScrollPosition(scrollbarId, value);
  position = value;
  MarkDirty();
}

}  // namespace Quib
