#pragma once
// The bridge between the two property managers of the run and the optional
// property-window module. The module is looked for once, when first needed;
// without it every operation quietly does nothing.

#include <memory>
#include <vector>

#include "tandel/editor/property_wnd_callback.h"

namespace orvan::tandel {

class PropertyWindowBridge {
 public:
  // Made on the first call.
  static PropertyWindowBridge& instance();
  static void destroy_instance();

  PropertyWindowBridge(const PropertyWindowBridge&) = delete;
  PropertyWindowBridge& operator=(const PropertyWindowBridge&) = delete;

  // Looks for the module once per run and attaches the callback to its window.
  void load_module();
  // Appends the groups selected in the window; true when there is any.
  bool selected_groups(std::vector<properties::Properties*>& groups);
  void show_window();
  void hide_window();
  bool is_window_shown() const { return window_shown_; }
  // Opens the window on the group together with its twin of the other
  // manager, when that one has a group of the same name.
  void edit_group(properties::Properties* group, int x, int y);
  // The window key: hides a shown window and then saves each modified
  // manager, or shows the window.
  void toggle_window();

  PropertyWndCallback& callback() { return *callback_; }

 private:
  PropertyWindowBridge();
  ~PropertyWindowBridge();
  // The module's window, asked afresh each time; null without one.
  prop_wnd::PropertyWndInterface* window_();

  std::unique_ptr<PropertyWndCallback> callback_;
  std::shared_ptr<prop_wnd::PropertyWndModule> module_;
  bool window_shown_ = false;
  bool load_tried_ = false;
};

}  // namespace orvan::tandel
