#pragma once
#include <string>
#include <vector>

#include "framework/graphics/color.h"
#include "framework/widgets/scrollbar_widget.h"
#include "framework/widgets/widget.h"

namespace Quib {

class Font;

// Hears what happens to a list's lines.
class ListListener {
 public:
  virtual void OnListClicked(int /*listId*/, int /*lineIndex*/, int /*clickCount*/) {}
  virtual void OnListRemoved(int /*listId*/) {}
  virtual void OnListHighlightChanged(int /*listId*/, int /*oldIndex*/, int /*newIndex*/) {}

 protected:
  ~ListListener() = default;
};

// A vertical list of text lines in one font: the line under the mouse is
// highlighted, clicks are reported, the owner sets the selection. Lists
// linked through prev/next are the columns of one table: adding, removing,
// colouring, sorting, selecting and highlighting act on the whole chain.
class ListWidget : public Widget, public ScrollListener {
 public:
  enum ColorIndex {
    COLOR_BKG = 0,
    COLOR_OUTLINE = 1,
    COLOR_TEXT = 2,
    COLOR_HIGHLIGHT = 3,
    COLOR_SELECT = 4,
    COLOR_SELECT_TEXT = 5,
  };

  int id;
  Font* font;                            // not owned
  ScrollbarWidget* scrollbar = nullptr;  // not owned
  int justification = 0;                 // 0 left, 1 centred, other values right
  std::vector<std::wstring> lines;
  std::vector<Color> lineColors;
  double position = 0;  // the first visible line, fractions scroll by pixels
  double pageSize = 0;  // lines that fit
  int highlightIndex = -1;
  int selectionIndex = -1;
  ListListener* listener;      // not owned
  ListWidget* prev = nullptr;  // linked columns, not owned
  ListWidget* next = nullptr;
  bool nextKeyFirst = false;  // the next list's key goes first
  bool drawOutline = true;
  int sortKeyWidth = 0;  // sort keys are padded with "0" to this length
  int itemHeight;        // -1: the font's height
  bool highlightBar = false;
  bool handCursor = true;

  ListWidget(int listId, Font* listFont, ListListener* listListener);
  ~ListWidget() override;

  virtual std::wstring GetSortKey(int index);
  virtual void SortLines(bool ascending);
  virtual std::wstring GetLine(int index);
  virtual int AddLine(const std::wstring& text, bool sorted);
  virtual void SetLine(int index, const std::wstring& text);
  virtual int GetLineCount();
  virtual int FindLine(const std::wstring& text);
  virtual void SetLineColorByText(const std::wstring& text, const Color& color);
  virtual void SetLineColor(int index, const Color& color);
  virtual void RemoveLine(int index);
  virtual void RemoveAll();
  virtual int GetOptimalWidth();
  virtual int GetOptimalHeight();
  virtual void SetSelect(int index);

  void RemovedFromManager(WidgetManager* manager) override;
  void Draw(Graphics* g) override;
  void OrderChanged() override;
  void SetColor(int index, const Color& color) override;
  void Resize(int newX, int newY, int newWidth, int newHeight) override;
  void MouseLeave() override;
  void MouseMove(int mx, int my) override;
  void MouseDown(int mx, int my, int button, int clickCount) override;
  void MouseWheel(int delta) override;
  void OnScrollPosition(int scrollbarId, double value) override;

  void SetHighlight(int index, bool notify);
  // A line's height in pixels: the item height, else the font's.
  int LineHeight();

 private:
  ListWidget* First();
  void SetCursor(int cursorId);
};

}  // namespace Quib
