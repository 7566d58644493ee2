#pragma once
// A read-only flat table of a whole XML file: "element/path/@attribute" ->
// text. Repeated elements whose names end with "." are numbered
// ("item.00001", "item.00002" ...).

#include <map>
#include <string>

#include "libs/config/config_attribute.h"

namespace orvan::tandel {

class XmlAttributeTable {
 public:
  XmlAttributeTable() = default;
  explicit XmlAttributeTable(const char* path) { load(path); }

  // Replaces the entries; false when the file cannot be opened. A parse
  // error keeps what was read before it.
  bool load(const char* path);
  bool loaded() const { return loaded_; }

  bool has_key(const char* key) const { return key && entries_.count(key) != 0; }
  bool has_key(const std::string& key) const { return entries_.count(key) != 0; }
  // The entry, created empty when missing.
  ConfigAttribute& operator[](const std::string& key) { return entries_[key]; }

  // Every attribute of the element path, by attribute name.
  void get_attributes(const std::string& element_path,
                      std::map<std::string, ConfigAttribute>& out) const;

  // The entry converted to T; the default when the key is missing.
  template <class T>
  T get(const std::string& key, const T& default_value) const {
    auto it = entries_.find(key);
    if (it == entries_.end()) return default_value;
    return static_cast<T>(it->second);
  }

  const std::map<std::string, ConfigAttribute>& entries() const { return entries_; }

 private:
  std::map<std::string, ConfigAttribute> entries_;
  bool loaded_ = false;
};

}  // namespace orvan::tandel
