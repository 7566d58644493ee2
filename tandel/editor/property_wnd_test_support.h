#pragma once
// A stand-in for the property-window module that records what the program
// asks of it, and two fresh property managers published as the registry.

#include <memory>
#include <string>
#include <vector>

#include "libs/properties/property_file.h"
#include "libs/properties/property_manager.h"
#include "libs/properties/property_manager_registry.h"
#include "tandel/editor/property_window_bridge.h"
#include "tandel/editor/property_wnd_interface.h"

namespace orvan::tandel::test {

class FakePropertyWnd : public prop_wnd::PropertyWndInterface {
 public:
  void set_callback(prop_wnd::PropertyWndCallback* c) override {
    callback = c;
    log.push_back(c ? "set_callback" : "set_callback null");
  }
  // The window selects what it is opened on.
  void edit(const prop_wnd::GroupList& groups, int x, int y) override {
    edited = groups;
    selection = groups;
    edit_x = x;
    edit_y = y;
    log.push_back("edit");
  }
  const prop_wnd::GroupList* selected() override { return &selection; }
  void show() override { log.push_back("show"); }
  void hide() override { log.push_back("hide"); }
  void value_changed(properties::Property* property) override {
    log.push_back("value_changed " + property->name() + " " + property->value());
  }
  void group_created(properties::Properties* group) override {
    log.push_back("group_created " + group->name());
  }
  void holder_attached(properties::PropertyHolder*) override { log.push_back("holder_attached"); }
  void holder_detached(properties::PropertyHolder*) override { log.push_back("holder_detached"); }

  prop_wnd::PropertyWndCallback* callback = nullptr;
  prop_wnd::GroupList selection;
  prop_wnd::GroupList edited;
  int edit_x = 0;
  int edit_y = 0;
  std::vector<std::string> log;
};

// Installs a module whose entry answers the window (none when null); the
// bridge made meanwhile goes with it.
class InstalledModule {
 public:
  explicit InstalledModule(FakePropertyWnd* window, bool with_entry = true)
      : module_(std::make_shared<prop_wnd::PropertyWndModule>()) {
    if (with_entry) module_->property_wnd_interface = [window] { return window; };
    prop_wnd::install_property_wnd_module(module_);
  }
  ~InstalledModule() {
    PropertyWindowBridge::destroy_instance();
    prop_wnd::install_property_wnd_module(nullptr);
  }
  InstalledModule(const InstalledModule&) = delete;
  InstalledModule& operator=(const InstalledModule&) = delete;
  // The bridge holds one more while the module is loaded.
  long references() const { return module_.use_count(); }

 private:
  std::shared_ptr<prop_wnd::PropertyWndModule> module_;
};

// The common and the language manager, each loaded from a (missing) file in
// the folder, published while the object lives.
class TwoManagers {
 public:
  explicit TwoManagers(const std::string& folder)
      : common_file(folder + "/common.xml"), lang_file(folder + "/lang.xml") {
    auto common = std::make_shared<TandelPropertyManager>();
    auto lang = std::make_shared<TandelPropertyManager>();
    common->load_file(common_file);
    lang->load_file(lang_file);
    registry_[properties::common_property_manager_id] = common;
    registry_[properties::lang_property_manager_id] = lang;
    properties::set_property_manager_registry(&registry_);
  }
  ~TwoManagers() {
    PropertyWindowBridge::destroy_instance();
    properties::set_property_manager_registry(nullptr);
  }
  TwoManagers(const TwoManagers&) = delete;
  TwoManagers& operator=(const TwoManagers&) = delete;

  properties::PropertyManager& common() {
    return *registry_[properties::common_property_manager_id];
  }
  properties::PropertyManager& lang() { return *registry_[properties::lang_property_manager_id]; }
  // Sets a property, making group and property as needed.
  static void set(properties::PropertyManager& manager, const std::string& group,
                  const std::string& name, const std::string& text) {
    properties::Properties* g = manager.add_group(group);
    if (properties::Property* p = g->find_own_property(name))
      p->set_value(text);
    else
      g->add_property(std::make_shared<properties::Property>(name, text));
  }
  static std::string get(properties::PropertyManager& manager, const std::string& group,
                         const std::string& name) {
    properties::Properties* g = manager.find_group(group);
    properties::Property* p = g ? g->find_own_property(name) : nullptr;
    return p ? p->value() : "<none>";
  }

  const std::string common_file;
  const std::string lang_file;

 private:
  properties::PropertyManagerRegistry registry_;
};

}  // namespace orvan::tandel::test
