#include "tandel/spots/xml_path_values.h"

#include "libs/config/xml_attribute_table.h"

namespace orvan::tandel {

// The configuration layer's flat table reads these files by the same rules.
bool XmlPathValues::load(const std::string& file_name) {
  values_.clear();
  XmlAttributeTable table;
  loaded_ = table.load(file_name.c_str());
  for (const auto& [key, value] : table.entries()) values_[key] = static_cast<std::string>(value);
  return loaded_;
}

std::string XmlPathValues::value(const std::string& key, const std::string& default_text) const {
  auto it = values_.find(key);
  return it == values_.end() ? default_text : it->second;
}

}  // namespace orvan::tandel
