#pragma once
// Settings as global objects: each names its key in one of the two
// configuration files and carries its default.

#include <string>

#include "libs/config/config_file.h"

namespace orvan::tandel {

// A setting of the application's file, read once when the file is loaded.
// T is bool, int or float. Before `load` it answers false, 0 or 0.0; one
// made after the file's values were loaded reads the file at once.
template <class T>
class ConfigValueReadOnly : public BasicConfigValue {
 public:
  ConfigValueReadOnly(const char* key, T default_value);
  ~ConfigValueReadOnly() override;
  ConfigValueReadOnly(const ConfigValueReadOnly&) = delete;
  ConfigValueReadOnly& operator=(const ConfigValueReadOnly&) = delete;

  // Writes the default when the key is missing, then reads the value. A text
  // that does not convert is logged and replaced by the default. True when
  // the file was changed.
  bool load() override;

  T get() const { return current_; }
  operator T() const { return current_; }
  const std::string& key() const { return key_; }
  const T& default_value() const { return default_; }

 private:
  T default_;
  T current_{};
  std::string key_;
};

// A setting of the player's file, read from and written to the file on
// every use. T is bool or int.
template <class T>
class UserConfigValue : public BasicConfigValue {
 public:
  UserConfigValue(const char* key, T default_value);
  ~UserConfigValue() override;
  UserConfigValue(const UserConfigValue&) = delete;
  UserConfigValue& operator=(const UserConfigValue&) = delete;

  // Writes the default when the key is missing; always true.
  bool load() override;

  // False or 0 while the key is missing. A text that does not convert is
  // logged, replaced by the default in the file, and the default answered.
  T get() const;
  operator T() const { return get(); }
  void set(T value);
  UserConfigValue& operator=(T value) {
    set(value);
    return *this;
  }
  const std::string& key() const { return key_; }
  const T& default_value() const { return default_; }

 private:
  T default_;
  std::string key_;
};

extern template class ConfigValueReadOnly<bool>;
extern template class ConfigValueReadOnly<int>;
extern template class ConfigValueReadOnly<float>;
extern template class UserConfigValue<bool>;
extern template class UserConfigValue<int>;

// The settings of the libraries' own application (the application file).
extern ConfigValueReadOnly<float> config_dt;  // "app/@dt", 0.032
extern ConfigValueReadOnly<bool>
    config_use_visual_property_holders;                   // "app/@use_visual_property_holders"
extern ConfigValueReadOnly<bool> config_debug_keys;       // "debug/@debug_keys"
extern ConfigValueReadOnly<int> config_mouse_hover_time;  // "app/@mouse_hover_time", -1

}  // namespace orvan::tandel
