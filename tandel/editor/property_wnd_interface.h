#pragma once
// What the optional property-window module and the program offer each other:
// the module's window, the callback through which the module reaches the
// property managers, and the module itself. No module is built into the
// program, as on a machine without one; a test installs a stand-in.

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace orvan::properties {
class Properties;
class Property;
class PropertyHolder;
}  // namespace orvan::properties

namespace orvan::prop_wnd {

using GroupList = std::vector<properties::Properties*>;

// The program's side, called by the module.
class PropertyWndCallback {
 public:
  virtual ~PropertyWndCallback() = default;
  virtual int group_count() = 0;
  // Null for an index out of range.
  virtual properties::Properties* group(int index) = 0;
  virtual bool has_holders(properties::Properties* group) = 0;
  virtual void set_value(properties::Property* property, const std::string& text) = 0;
  virtual void copy_groups(const std::string& from, const std::string& to) = 0;
  virtual void remove_groups(const std::string& name) = 0;
  virtual void save_all() = 0;
};

// The module's window.
class PropertyWndInterface {
 public:
  virtual ~PropertyWndInterface() = default;
  // Null detaches the program.
  virtual void set_callback(PropertyWndCallback* callback) = 0;
  // Opens the window on the groups at a point of the screen.
  virtual void edit(const GroupList& groups, int x, int y) = 0;
  // The groups selected in the window; null allowed.
  virtual const GroupList* selected() = 0;
  virtual void show() = 0;
  virtual void hide() = 0;
  virtual void value_changed(properties::Property* property) = 0;
  virtual void group_created(properties::Properties* group) = 0;
  virtual void holder_attached(properties::PropertyHolder* holder) = 0;
  virtual void holder_detached(properties::PropertyHolder* holder) = 0;
};

// A module as the program finds it under the name "property_wnd".
struct PropertyWndModule {
  // Its export "property_wnd_interface", called afresh each time the window
  // is needed (it may answer null); empty when the module lacks it.
  std::function<PropertyWndInterface*()> property_wnd_interface;
};

// "property_wnd" loads when one is installed (the program ships none); null removes it.
void install_property_wnd_module(std::shared_ptr<PropertyWndModule> module);
// Null when there is none.
std::shared_ptr<PropertyWndModule> load_property_wnd_module();

}  // namespace orvan::prop_wnd
