#pragma once
// The framework's vertical scroll bar with its look from the skin, linked to
// a ListBox: the list scrolls when the bar moves.

#include <memory>
#include <string>

#include "framework/widgets/scrollbar_widget.h"

namespace Quib {
class Image;
}

namespace orvan::tandel {

class ListBox;

class ScrollBar : public Quib::ScrollbarWidget {
 public:
  explicit ScrollBar(const std::string& skin_path);
  ~ScrollBar() override;

  // Unlinks from the list before, then sits at the list's right edge as its
  // child, with the list's line count and page size.
  void set_list(ListBox* list);
  ListBox* list() const { return list_; }
  void set_thumb_length(int pixels) { thumb_length_ = pixels; }
  // One line down or up; nothing without a list.
  void step_down();
  void step_up();

  void Draw(Quib::Graphics* g) override;
  void DrawBevelBox(Quib::Graphics* g, int bx, int by, int bw, int bh) override;
  int GetThumbSize() override;
  void MouseMove(int mx, int my) override;
  void MouseUpAt(int mx, int my) override;
  void MouseLeave() override;
  void Update() override;

  class SBListener : public Quib::ScrollListener {
   public:
    void OnScrollPosition(int id, double value) override;
    ListBox* list = nullptr;
  };

 private:
  void unlink();
  void show_thumb(Quib::Image* image);
  bool in_thumb(int x, int y);

  ListBox* list_ = nullptr;
  Quib::Image* thumb_normal_ = nullptr;
  Quib::Image* thumb_active_ = nullptr;
  Quib::Image* thumb_selected_ = nullptr;
  Quib::Image* thumb_ = nullptr;
  int thumb_length_ = -1;
  Quib::Image* background_ = nullptr;
  std::shared_ptr<SBListener> scroll_listener_;
};

}  // namespace orvan::tandel
