/*
 * Reads two settings from XML files, each into a static string of its own. The empty string
 * doubles as the mark for "not read yet", which is why reset_start_files only has to clear both.
 */
#include "game/app/start_files.h"

#include <map>

#include "game/app/data_paths.h"
#include "libs/config/xml_text_table.h"
#include "libs/core/text_conversion.h"

namespace orvan::velmora {
namespace {

std::string& cached_language() {
  static std::string value;
  return value;
}
std::string& cached_publisher() {
  static std::string value;
  return value;
}

// The attribute of the file's flat table; a top element's key may come
// with or without the leading "/".
std::string read_key(const std::string& file, const std::string& key) {
  std::map<std::string, std::wstring> table;
  if (!tandel::read_xml_text_table(table, file, "start file")) return std::string();
  auto it = table.find(key);
  if (it == table.end()) it = table.find("/" + key);
  return it == table.end() ? std::string() : to_narrow_string(it->second);
}

}  // namespace

// The reference is to the cached string itself, so a reset empties it under the caller; copy the
// value to keep it longer.
const std::string& language_id() {
  std::string& value = cached_language();
  if (value.empty()) value = read_key(xml_root() + "/language_id.xml", "language/@lang");
  return value;
}

const std::string& publisher_folder() {
  std::string& value = cached_publisher();
  if (value.empty()) value = read_key(xml_root() + "/publisher.xml", "path/@folder");
  return value;
}

void reset_start_files() {
  cached_language().clear();
  cached_publisher().clear();
}

}  // namespace orvan::velmora
