#pragma once
// A small XML file read as a flat map from attribute paths
// ("language/@lang") to their texts; elements whose names end with "." are
// numbered ("level.00001/@exp") so that lists of like elements stay apart.

#include <map>
#include <string>

namespace orvan::tandel {

class XmlPathValues {
 public:
  XmlPathValues() = default;
  explicit XmlPathValues(const std::string& file_name) { (void)load(file_name); }

  // False when the file cannot be opened (no values then). A syntax error
  // ends the reading; what was read stays and the answer is true.
  bool load(const std::string& file_name);
  bool loaded() const { return loaded_; }
  // The text under the key, or the default.
  std::string value(const std::string& key, const std::string& default_text = std::string()) const;
  const std::map<std::string, std::string>& values() const { return values_; }

 private:
  std::map<std::string, std::string> values_;
  bool loaded_ = false;
};

}  // namespace orvan::tandel
