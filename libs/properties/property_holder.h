#pragma once
// Property holders bind an object's parameters to one group of a property
// manager; value updaters re-apply a property's text to the object each time
// the property changes.
//
// Lifetime of updaters:
// - An updater given to a holder is kept in the group's updater table under
//   that holder and is dropped when the holder is destroyed.
// - An updater given to a linked holder (one made for a style group, see
//   make_linked_holder) is kept under the holder at the top of its chain of
//   parents (the owner: a style linked from a style links back to the
//   object's holder), in the owner's group, so that a later change of the
//   style still reaches the object after the linked holders are gone. It is
//   dropped only when the owner is destroyed: whatever such an updater writes
//   to must live at least as long as the owner (in practice: the object owns
//   that holder).
// - A linked holder that outlives its parent is detached (no parent, no group)
//   and answers with its defaults; it never reaches the dead parent. Holders
//   linked from it are detached with it.
// - When the manager or the bound group goes away first, the holder's
//   updaters are dropped with it and the holder answers with its defaults.

#include <functional>
#include <memory>
#include <set>
#include <string>

#include "libs/properties/property_manager.h"
#include "libs/properties/value_text.h"

namespace orvan::properties {

// Turns a property text into a value and applies it.
class PropertyValueUpdaterBase {
 public:
  virtual ~PropertyValueUpdaterBase() = default;
  virtual void update(const std::string& text) { (void)text; }
};

using UpdaterPtr = std::shared_ptr<PropertyValueUpdaterBase>;

// Calls a setter with the converted value; a rejected text calls nothing.
template <typename T>
class PropertyValueUpdater : public PropertyValueUpdaterBase {
 public:
  using Setter = std::function<void(T)>;

  explicit PropertyValueUpdater(Setter setter) : setter_(std::move(setter)) {}

  void update(const std::string& text) override {
    std::decay_t<T> value{};
    if (read_setter_text(text, value) && setter_) setter_(value);
  }

 private:
  Setter setter_;
};

// Stores the converted value through a pointer into the bound object, then
// tells the object; a rejected text stores nothing and tells nobody.
template <typename T>
class ValueUpdater : public PropertyValueUpdaterBase {
 public:
  ValueUpdater(T* target, std::function<void()> on_change)
      : target_(target), on_change_(std::move(on_change)) {}

  void update(const std::string& text) override {
    T value{};
    if (!read_property_text(text, value)) return;
    if (target_) *target_ = value;
    if (on_change_) on_change_();
  }

 private:
  T* target_;
  std::function<void()> on_change_;
};

template <typename T>
UpdaterPtr make_value_updater(T* target, std::function<void()> on_change = {}) {
  return std::make_shared<ValueUpdater<T>>(target, std::move(on_change));
}

// T is the setter's parameter type as written, e.g. const Point2<int>&.
template <typename T>
UpdaterPtr make_property_value_updater(std::function<void(T)> setter) {
  return std::make_shared<PropertyValueUpdater<T>>(std::move(setter));
}

// A member function of an object as the setter.
template <typename T, typename Object>
UpdaterPtr make_property_value_updater(void (Object::*member)(T), Object* object) {
  return make_property_value_updater<T>(
      std::function<void(T)>([member, object](T value) { (object->*member)(value); }));
}

class PropertyHolder {
 public:
  // Binds to the manager's group of that name, creating it when missing.
  PropertyHolder(PropertyManager* manager, const std::string& group_name);
  // A linked holder: reads the given group, registers its updaters under
  // the parent (see the lifetime notes above).
  PropertyHolder(PropertyManager* manager, PropertyHolder* parent, Properties* group);
  virtual ~PropertyHolder();
  PropertyHolder(const PropertyHolder&) = delete;
  PropertyHolder& operator=(const PropertyHolder&) = delete;

  // The stored text of the property; a missing property is created with
  // the default text. The updater, when given, is registered and applied
  // once. Without a group the default is returned and nothing else happens.
  virtual std::string value(const std::string& name, const std::string& default_text,
                            const UpdaterPtr& updater = nullptr);

  // The bound group's name, empty without a group.
  std::string name() const;

  bool value_bool(const std::string& name, bool default_value, const UpdaterPtr& updater = nullptr);
  int value_int(const std::string& name, int default_value, const UpdaterPtr& updater = nullptr);
  float value_float(const std::string& name, float default_value,
                    const UpdaterPtr& updater = nullptr);

  // Reads the property as a link and links the group it names; null when
  // there is no such group or the link would close a cycle.
  Properties* link(const std::string& name, const std::string& default_text);
  // As link, creating the named group when the manager has none.
  Properties* link_or_create(const std::string& name, const std::string& default_text);

  PropertyManager* manager() const { return manager_; }
  Properties* group() const { return group_; }
  PropertyHolder* parent() const { return parent_; }

 private:
  friend class PropertyManager;

  // Detaches every holder linked from this one, and theirs in turn.
  void detach_linked_holders_();
  // The holder at the top of the parent chain.
  PropertyHolder* owner_();

  // The group was removed from the manager.
  void lose_group_() { group_ = nullptr; }
  // The manager is going away.
  void detach_() {
    manager_ = nullptr;
    group_ = nullptr;
  }

  PropertyManager* manager_ = nullptr;
  Properties* group_ = nullptr;
  PropertyHolder* parent_ = nullptr;
  // Live linked holders made for this one; detached when this one dies.
  std::set<PropertyHolder*> linked_holders_;
};

}  // namespace orvan::properties
