/*
 * Binds typed settings to keys in two shared configuration files and repairs texts that do not
 * convert. A read-only value registers with app_config(), and its load() writes a missing default,
 * then keeps a converted copy for get(). A user value registers with user_config() and keeps no
 * copy, so its get() converts the stored text on each call and may rewrite it.
 */
#include "libs/config/config_value.h"

#include <exception>

#include "libs/core/log_channel.h"

namespace orvan::tandel {
namespace {

template <class T>
const char* type_name();
template <>
const char* type_name<bool>() {
  return "bool";
}
template <>
const char* type_name<int>() {
  return "int";
}
template <>
const char* type_name<float>() {
  return "float";
}

// One bad text in a hand-edited file must not stop every later start: the
// setting falls back to its default, which replaces the text in the store
// (the user file is written with it; the application file never is).
template <class T>
T read_or_repair(ConfigFile& file, const std::string& key, const T& default_value,
                 bool* repaired = nullptr) {
  try {
    return file.get<T>(key, T());
  } catch (const std::exception&) {
    bool found = false;
    auto it = file.find(key, found);
    ConfigAttribute default_text;
    default_text = default_value;
    // Logged before the set below, which replaces the bad text that the iterator still reaches.
    default_warning_channel.open_entry()
        << "configuration value \"" << key << "\" = \""
        << (found ? it->second.text() : std::string()) << "\" is not a " << type_name<T>()
        << "; the default \"" << default_text.text() << "\" is used instead" << std::endl;
    file.set<T>(key, default_value);
    // Null when called from UserConfigValue::get, which reports no change.
    if (repaired) *repaired = true;
    return default_value;
  }
}

}  // namespace

template <class T>
ConfigValueReadOnly<T>::ConfigValueReadOnly(const char* key, T default_value)
    : default_(default_value), key_(key ? key : "") {
  app_config().register_value(this);
  // A value made before the file's values are read keeps T() in current_ until load() runs.
  if (app_config().values_loaded()) (void)load();
}

template <class T>
ConfigValueReadOnly<T>::~ConfigValueReadOnly() {
  app_config().unregister_value(this);
}

template <class T>
bool ConfigValueReadOnly<T>::load() {
  ConfigFile& file = app_config();
  bool wrote = false;
  if (!file.has_key(key_)) {
    file.set<T>(key_, default_);
    wrote = true;
  }
  bool repaired = false;
  // Read back from the store even just after the default was written: 0.032f becomes
  // "0.0320000015" and converts to the same float.
  current_ = read_or_repair<T>(file, key_, default_, &repaired);
  return wrote || repaired;
}

template <class T>
UserConfigValue<T>::UserConfigValue(const char* key, T default_value)
    : default_(default_value), key_(key ? key : "") {
  user_config().register_value(this);
}

template <class T>
UserConfigValue<T>::~UserConfigValue() {
  user_config().unregister_value(this);
}

template <class T>
bool UserConfigValue<T>::load() {
  ConfigFile& file = user_config();
  // Only presence is checked here; a bad text stays until the first get().
  if (!file.has_key(key_)) file.set<T>(key_, default_);
  return true;
}

template <class T>
T UserConfigValue<T>::get() const {
  // Const for the object, yet a failed conversion changes the store.
  return read_or_repair<T>(user_config(), key_, default_);
}

template <class T>
void UserConfigValue<T>::set(T value) {
  user_config().set<T>(key_, value);
}

// Matched by the extern template lines in the header; a further T needs both, and a type_name
// specialization.
template class ConfigValueReadOnly<bool>;
template class ConfigValueReadOnly<int>;
template class ConfigValueReadOnly<float>;
template class UserConfigValue<bool>;
template class UserConfigValue<int>;

ConfigValueReadOnly<float> config_dt("app/@dt", 0.032f);
ConfigValueReadOnly<bool> config_use_visual_property_holders("app/@use_visual_property_holders",
                                                             false);
ConfigValueReadOnly<bool> config_debug_keys("debug/@debug_keys", false);
ConfigValueReadOnly<int> config_mouse_hover_time("app/@mouse_hover_time", -1);

}  // namespace orvan::tandel
