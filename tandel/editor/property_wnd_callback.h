#pragma once
// The program's side of the property window: it hands the module the
// top-level groups of the registered managers, applies the module's edits,
// copies, removals and saves, and passes the managers' changes on to the
// window while one is attached.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "libs/properties/property_manager.h"
#include "tandel/editor/property_wnd_interface.h"

namespace orvan::tandel {

class PropertyWndCallback : public prop_wnd::PropertyWndCallback,
                            public properties::PropertyManagerEvents {
 public:
  // Learns the groups and holders of every registered manager and listens to
  // each of them.
  PropertyWndCallback();
  ~PropertyWndCallback() override;
  PropertyWndCallback(const PropertyWndCallback&) = delete;
  PropertyWndCallback& operator=(const PropertyWndCallback&) = delete;

  prop_wnd::PropertyWndInterface* window() const { return window_; }
  void set_window(prop_wnd::PropertyWndInterface* window) { window_ = window; }

  // --- called by the module --------------------------------------------------
  int group_count() override;
  properties::Properties* group(int index) override;
  bool has_holders(properties::Properties* group) override;
  void set_value(properties::Property* property, const std::string& text) override;
  // Copies every group whose name begins with `from` to the same name
  // beginning with `to`, into the manager of the first known group named
  // with `to` that is not the language manager (groups of the language
  // manager stay there). Nothing without such a group.
  void copy_groups(const std::string& from, const std::string& to) override;
  void remove_groups(const std::string& name) override;
  void save_all() override;

  // --- called by the managers ---------------------------------------------------
  void on_group_added(properties::Properties* group) override;
  void on_property_changed(properties::Property* property) override;
  void on_holder_added(properties::PropertyHolder* holder) override;
  void on_holder_removed(properties::PropertyHolder* holder) override;

 private:
  // A manager drops groups without telling its listeners (a reload, a
  // property moved to the other manager): the known groups keep only those
  // their managers still hold, so that no freed group reaches the module.
  void forget_removed_groups_();
  void count_holder_(properties::PropertyHolder* holder);

  prop_wnd::PropertyWndInterface* window_ = nullptr;
  std::vector<properties::Properties*> groups_;
  std::map<properties::Properties*, int> holder_counts_;
  // The group each holder was counted under: a holder may lose its group
  // before it is destroyed.
  std::map<properties::PropertyHolder*, properties::Properties*> counted_holders_;
  // The managers listened to; one may go away before this callback.
  std::vector<std::weak_ptr<properties::PropertyManager>> managers_;
};

}  // namespace orvan::tandel
