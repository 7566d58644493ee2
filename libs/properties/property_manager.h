#pragma once
// Property trees: a manager owns named groups, a group owns named text
// properties and may fall back to other groups through links.
// Main thread only; nothing here takes a lock.

#include <list>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace orvan::properties {

class Properties;
class PropertyManager;
class PropertyHolder;
class PropertyValueUpdaterBase;

// One named value in its text form.
class Property {
 public:
  Property(const std::string& name, const std::string& value);

  const std::string& name() const { return name_; }
  const std::string& value() const { return value_; }
  bool is_link() const { return is_link_; }
  Properties* group() const { return group_; }

  // Stores the text and announces the change to the owning group; an equal
  // text changes nothing.
  void set_value(const std::string& text);

  void set_link(bool is_link) { is_link_ = is_link; }

 private:
  friend class Properties;

  std::string name_;
  std::string value_;
  Properties* group_ = nullptr;
  bool is_link_ = false;
};

// One group of properties, named by its full slash path.
class Properties {
 public:
  using UpdaterList = std::list<std::shared_ptr<PropertyValueUpdaterBase>>;
  using HolderUpdaters = std::map<PropertyHolder*, UpdaterList>;
  using UpdaterTable = std::map<std::string, HolderUpdaters>;

  explicit Properties(const std::string& name);
  ~Properties();
  Properties(const Properties&) = delete;
  Properties& operator=(const Properties&) = delete;

  const std::string& name() const { return name_; }
  PropertyManager* manager() const { return manager_; }
  const std::list<Property*>& properties() const { return property_order_; }

  // The own property of that name, else the first hit in the linked groups
  // (searched depth first); null when none has it.
  Property* find_property(const std::string& name) const;
  // Only the group's own property of that name.
  Property* find_own_property(const std::string& name) const;
  std::shared_ptr<Property> own_property_ptr(const std::string& name) const;

  void add_property(const std::shared_ptr<Property>& property);
  void remove_property(const std::string& name);

  // Links the manager's group of that name as a fallback of this group.
  // Null when there is no such group, or when the link would let a look-up
  // come back to this group (a group naming itself, A -> B -> A).
  Properties* link(const std::string& group_name);
  Properties* unlink(const std::string& group_name);

  const std::set<Properties*>& linked_groups() const { return linked_groups_; }
  const std::map<std::string, Properties*>& links() const { return links_; }
  const std::set<Properties*>& linking_groups() const { return linking_groups_; }

  // Runs the updaters of the property's name, re-links a changed link
  // property, passes the change on to every group that links here and tells
  // the manager.
  void on_property_changed(Property* property, const std::string& old_value);

  // Updater table: by property name, then by the holder that registered.
  void add_updater(const std::string& name, PropertyHolder* holder,
                   const std::shared_ptr<PropertyValueUpdaterBase>& updater);
  // Drops every updater the holder registered here, and entries left empty.
  void remove_updaters(PropertyHolder* holder);
  const UpdaterTable& updaters() const { return updaters_; }

 private:
  friend class PropertyManager;

  Property* find_property_(const std::string& name, std::vector<const Properties*>& visited) const;
  bool reaches_(const Properties* target) const;
  void propagate_(Property* property, const std::string& old_value, std::vector<Properties*>& path);
  void set_modified_();

  PropertyManager* manager_ = nullptr;
  std::string name_;
  std::map<std::string, std::shared_ptr<Property>> properties_;
  std::list<Property*> property_order_;
  std::set<Properties*> linked_groups_;
  std::map<std::string, Properties*> links_;
  std::set<Properties*> linking_groups_;
  UpdaterTable updaters_;
};

// Listener interface of a manager (the property editor derives from it).
class PropertyManagerEvents {
 public:
  virtual ~PropertyManagerEvents() = default;
  virtual void on_group_added(Properties*) {}
  virtual void on_property_changed(Property*) {}
  virtual void on_holder_added(PropertyHolder*) {}
  virtual void on_holder_removed(PropertyHolder*) {}
};

// Owner of one property tree. Derived managers read and write the tree.
class PropertyManager {
 public:
  using GroupTable = std::map<std::string, std::shared_ptr<Properties>>;

  PropertyManager();
  // Saves when modified and a file path is known; holders still bound to
  // the manager are detached so they answer with their defaults.
  virtual ~PropertyManager();
  PropertyManager(const PropertyManager&) = delete;
  PropertyManager& operator=(const PropertyManager&) = delete;

  // The base manager has no file format: nothing is read or written.
  virtual bool load(const char* path);
  virtual bool save(const char* path);

  void load_file(const std::string& path);
  void save_if_modified();

  Properties* find_group(const std::string& name) const;
  Properties* add_group(const std::string& name);
  void insert_group(const std::shared_ptr<Properties>& group);
  void remove_group(const std::string& name);

  void register_holder(PropertyHolder* holder);
  void unregister_holder(PropertyHolder* holder);

  void notify_property_changed(Property* property);

  void add_listener(PropertyManagerEvents* listener);
  // A listener that dies before the manager takes itself out here.
  void remove_listener(PropertyManagerEvents* listener);

  const std::set<PropertyHolder*>& holders() const { return holders_; }
  const GroupTable& groups() const { return groups_; }

  bool modified() const { return modified_; }
  void set_modified(bool modified) { modified_ = modified; }
  const std::string& file_path() const { return file_path_; }

  // When `save_if_modified` (and so leaving the manager) writes the file:
  // after any change (groups or properties added, values changed), only
  // after a value was changed since the file was loaded (an editor's
  // change, not a default a holder added), or never (a file in a folder
  // the run must not write to).
  enum class AutoSave { on_change, on_edit, never };
  void set_auto_save(AutoSave policy) { auto_save_ = policy; }
  AutoSave auto_save() const { return auto_save_; }
  // A value changed since the file was loaded or last saved.
  bool edited() const { return edited_; }

 private:
  GroupTable groups_;
  bool modified_ = false;
  bool edited_ = false;
  AutoSave auto_save_ = AutoSave::on_change;
  std::string file_path_;
  std::set<PropertyManagerEvents*> listeners_;
  std::set<PropertyHolder*> holders_;
};

}  // namespace orvan::properties
