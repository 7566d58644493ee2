/*
 * Passes requests to show, hide, query and fill a property window on to a module that may be
 * absent. Each public operation first makes sure that loading was tried, then asks the module for
 * its window and gives up when there is none. The shown flag changes only when a window exists, so
 * without one the toggle always takes the show branch and saves nothing.
 */
#include "tandel/editor/property_window_bridge.h"

#include "libs/properties/property_manager_registry.h"

namespace orvan::tandel {

namespace {
PropertyWindowBridge* g_bridge = nullptr;
}

PropertyWindowBridge& PropertyWindowBridge::instance() {
  if (g_bridge == nullptr) g_bridge = new PropertyWindowBridge();
  return *g_bridge;
}

void PropertyWindowBridge::destroy_instance() {
  // A later call of instance() makes a new bridge, which tries to load the module again.
  delete g_bridge;
  g_bridge = nullptr;
}

PropertyWindowBridge::PropertyWindowBridge() : callback_(std::make_unique<PropertyWndCallback>()) {}

PropertyWindowBridge::~PropertyWindowBridge() {
  if (module_) {
    // Both directions of the link are cut before the module is released, so neither side keeps a
    // pointer to the other.
    callback_->set_window(nullptr);
    if (prop_wnd::PropertyWndInterface* window = window_()) window->set_callback(nullptr);
    module_.reset();
  }
}

prop_wnd::PropertyWndInterface* PropertyWindowBridge::window_() {
  if (!module_ || !module_->property_wnd_interface) return nullptr;
  return module_->property_wnd_interface();
}

void PropertyWindowBridge::load_module() {
  if (load_tried_) return;
  // Set before the attempt, so a failed load is not repeated at each call.
  load_tried_ = true;
  module_ = prop_wnd::load_property_wnd_module();
  if (!module_ || !module_->property_wnd_interface) return;
  prop_wnd::PropertyWndInterface* window = window_();
  if (window != nullptr) window->set_callback(callback_.get());
  callback_->set_window(window);
}

bool PropertyWindowBridge::selected_groups(std::vector<properties::Properties*>& groups) {
  load_module();
  prop_wnd::PropertyWndInterface* window = window_();
  if (window == nullptr) return false;
  const prop_wnd::GroupList* selected = window->selected();
  if (selected == nullptr) return false;
  // Appended after whatever the caller already has; the result tells only whether the selection
  // added something.
  groups.insert(groups.end(), selected->begin(), selected->end());
  return !selected->empty();
}

void PropertyWindowBridge::show_window() {
  load_module();
  if (prop_wnd::PropertyWndInterface* window = window_()) {
    window_shown_ = true;
    window->show();
  }
}

void PropertyWindowBridge::hide_window() {
  load_module();
  if (prop_wnd::PropertyWndInterface* window = window_()) {
    window_shown_ = false;
    window->hide();
  }
}

void PropertyWindowBridge::edit_group(properties::Properties* group, int x, int y) {
  load_module();
  prop_wnd::PropertyWndInterface* window = window_();
  if (window == nullptr || group == nullptr) return;
  prop_wnd::GroupList groups{group};
  properties::PropertyManager* common = properties::common_property_manager();
  // A group of the common manager looks for its twin in the language manager; any other group
  // looks in the common one.
  properties::PropertyManager* other =
      group->manager() == common ? properties::lang_property_manager() : common;
  if (other != nullptr)
    if (properties::Properties* twin = other->find_group(group->name())) groups.push_back(twin);
  window->edit(groups, x, y);
}

void PropertyWindowBridge::toggle_window() {
  if (!is_window_shown()) {
    show_window();
    return;
  }
  // Hidden first, then saved; a manager that does not exist is skipped.
  hide_window();
  for (properties::PropertyManager* manager :
       {properties::common_property_manager(), properties::lang_property_manager()})
    if (manager != nullptr) manager->save_if_modified();
}

}  // namespace orvan::tandel
