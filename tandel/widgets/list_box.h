#pragma once
// The framework's list with its look from the skin: lines too wide are shown
// shortened with "...", and a scroll bar comes while the lines need more
// height than the list has.

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Quib {
class ListWidget;
class WidgetContainer;
}  // namespace Quib

namespace orvan::tandel {

class ScrollBar;

class ListBox {
 public:
  // Raises the skin's error when the list's font is missing.
  ListBox(Quib::WidgetContainer& parent, const std::string& skin_path);
  virtual ~ListBox();
  ListBox(const ListBox&) = delete;
  ListBox& operator=(const ListBox&) = delete;

  // The index of the new line.
  int add_line(const std::wstring& text);
  void remove_line(int index);
  void remove_all();
  // The whole text of a line, as added.
  std::wstring line(int index) const;
  int line_count() const;
  int selected_index() const;
  void set_selected_index(int index);
  void set_focus();
  void set_on_select(std::function<void(int)> on_select);  // the program acts on double clicks
  void set_on_double_click(std::function<void(int)> on_double_click);

  virtual void on_click(int index);
  virtual void on_double_click(int index);
  virtual void on_highlight_changed(int old_index, int new_index);
  // The scroll bar made when the lines first overflow.
  virtual std::shared_ptr<ScrollBar> create_scroll_bar();

  Quib::ListWidget& widget();
  const std::string& skin_path() const;
  ScrollBar* scroll_bar() const;

  struct Impl;

 private:
  void refresh_scroll_bar();
  std::unique_ptr<Impl> impl_;
};

}  // namespace orvan::tandel
