#include "libs/config/config_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <boost/lexical_cast.hpp>
#include <cerrno>
#include <cstring>
#include <memory>
#include <vector>

#include "framework/util/xml_reader.h"
#include "libs/core/log_channel.h"
#include "libs/core/split_text.h"
#include "libs/core/text_conversion.h"
#include "libs/core/xml_escape.h"
#include "libs/properties/damaged_file.h"
#include "libs/properties/file_replace.h"
#include "platform/atomic_file.h"
#include "platform/file_names.h"
#include "platform/whole_file.h"

namespace orvan::tandel {
namespace {

constexpr const char* line_end = "\r\n";

bool holds_bytes(const char* path, const std::string& bytes) {
  const std::string resolved = platform::ResolveFileName(path);
  struct stat info;
  if (resolved.empty() || ::stat(resolved.c_str(), &info) != 0 || !S_ISREG(info.st_mode) ||
      static_cast<std::size_t>(info.st_size) != bytes.size())
    return false;
  std::string held;
  return platform::ReadWholeFile(resolved, held, bytes.size()) == platform::WholeFileRead::Ok &&
         held == bytes;
}

}  // namespace

bool split_config_key(const std::string& key, std::string& element_path, std::string& name) {
  const std::size_t at = key.rfind('@');
  if (at == std::string::npos) return false;
  element_path = at > 0 ? key.substr(0, at - 1) : std::string();
  name = key.substr(at + 1);
  return true;
}

bool ConfigFile::load(const char* path, bool keep_damaged_copy, bool tell_damage) {
  // What a write of the file loaded before failed to keep is not this file's.
  write_failure_ = {};
  elements_.clear();
  values_loaded_ = false;
  if (path && refuse_if_far_too_large_(path, keep_damaged_copy, tell_damage)) return true;
  Quib::XMLParser parser;
  if (!path || !parser.Open(path)) return false;
  Quib::XmlItem item;
  int open_elements = 0;
  while (parser.ReadNextElement(item)) {
    if (item.kind == Quib::XmlItem::kEndTag && open_elements > 0) --open_elements;
    if (item.kind != Quib::XmlItem::kStartTag) continue;
    ++open_elements;
    if (item.attributes.empty()) continue;
    // The root element's name is left out of the path.
    std::string element_path = to_narrow_string(item.section) + "/" + to_narrow_string(item.value);
    element_path.erase(0, element_path.find('/') + 1);
    AttributeList& list = elements_[element_path];
    for (const auto& [name, value] : item.attributes) {
      list.emplace_back(to_narrow_string(name), ConfigAttribute(to_narrow_string(value)));
    }
  }
  properties::KeptFile kept;
  if (properties::report_if_damaged("configuration file", path, parser, open_elements > 0,
                                    keep_damaged_copy, &kept, tell_damage) &&
      keep_damaged_copy)
    note_damaged_(path, kept, "damaged at line " + std::to_string(parser.GetLineNumber()));
  return true;
}

bool ConfigFile::refuse_if_far_too_large_(const char* path, bool keep_damaged_copy, bool tell) {
  // The size is learnt before a byte is read: a settings file is a few
  // kilobytes, one far larger is damaged and read as if empty.
  const std::string resolved = platform::ResolveFileName(path);
  struct stat info;
  if (resolved.empty() || ::stat(resolved.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
    return false;
  // A file the program may not read is never replaced by the next save
  // either: it is kept aside as a damaged one is.
  const bool unreadable = ::access(resolved.c_str(), R_OK) != 0;
  const int read_error = errno;
  if (!unreadable && info.st_size <= static_cast<off_t>(largest_file)) return false;
  const properties::KeptFile kept =
      keep_damaged_copy ? properties::keep_damaged_file(path) : properties::KeptFile();
  const std::string& copy = kept.path;
  if (tell) {
    LogEntry entry = default_error_channel.open_entry();
    entry << "configuration file \"" << path << "\" ";
    if (unreadable)
      entry << "cannot be read; it was not read";
    else
      entry << "is damaged: " << info.st_size << " bytes, far larger than the game writes; it was not read";
    if (!copy.empty()) entry << ", the file was kept aside as " << copy;
    entry << std::endl;
  }
  if (keep_damaged_copy)
    note_damaged_(path, kept,
                  unreadable ? std::string(std::strerror(read_error))
                             : std::string("far larger than the game writes"));
  return true;
}

void ConfigFile::note_damaged_(const std::string& path, const properties::KeptFile& kept,
                               const std::string& reason) {
  // Told as it is: a copy beside the file, the file itself moved, or
  // nothing kept (the file stays at its name). A link's file kept by an
  // earlier run was told then; one kept beside the file a link leads to is
  // told with its folder, as a moved one is.
  if (kept.earlier) return;
  if (kept.path.empty())
    damaged_file_ = {DamagedFile::Kept::nothing, path, reason};
  else if (kept.moved || kept.path.rfind(platform::ResolveFileName(path) + ".damaged", 0) != 0)
    damaged_file_ = {DamagedFile::Kept::moved, kept.path, {}};
  else
    damaged_file_ = {DamagedFile::Kept::copy, path.substr(path.find_last_of("/\\") + 1), {}};
}

std::pair<std::string, std::string> ConfigFile::take_write_failure() const {
  std::pair<std::string, std::string> failure;
  failure.swap(write_failure_);
  return failure;
}

ConfigFile::DamagedFile ConfigFile::take_damaged_file() {
  DamagedFile file;
  std::swap(file, damaged_file_);
  return file;
}

bool ConfigFile::save(const char* path) const {
  std::string out;
  out += "<?xml version=\"1.0\" encoding=\"windows-1251\"?>";
  out += line_end;
  out += "<root>";
  out += line_end;
  for (const auto& [element_path, attributes] : elements_) {
    // An element below another element is written inside its parents, so
    // that the file stays XML and reads back under the same path.
    const std::vector<std::string> segments = orvan::split_text(element_path, '/');
    if (std::any_of(segments.begin(), segments.end(),
                    [](const std::string& s) { return s.empty(); }))
      continue;
    const std::size_t last = segments.size() - 1;
    for (std::size_t i = 0; i < last; ++i) {
      out += std::string(2 * (i + 1), ' ') + "<" + segments[i] + ">" + line_end;
    }
    const std::string indent(2 * (last + 1), ' ');
    out += indent + "<" + segments[last];
    // In ascending name order, one line each; of a name given twice the
    // first counts, as when it is read.
    std::vector<const AttributeList::value_type*> sorted;
    for (const auto& attribute : attributes) sorted.push_back(&attribute);
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const auto* a, const auto* b) { return a->first < b->first; });
    sorted.erase(std::unique(sorted.begin(), sorted.end(),
                             [](const auto* a, const auto* b) { return a->first == b->first; }),
                 sorted.end());
    if (sorted.empty()) out += "/>";
    for (std::size_t i = 0; i < sorted.size(); ++i) {
      out += line_end;
      out += indent + "  " + sorted[i]->first + "=\"" +
             escape_xml_attribute(sorted[i]->second.text()) + "\"";
      if (i + 1 == sorted.size()) out += "/>";
    }
    out += line_end;
    for (std::size_t i = last; i-- > 0;) {
      out += std::string(2 * (i + 1), ' ') + "</" + segments[i] + ">" + line_end;
    }
  }
  out += "</root>";
  out += line_end;

  // A file is written only when its bytes change.
  if (path && holds_bytes(path, out)) return true;
  properties::FileReplaceFailure failure;
  if (!path || !properties::replace_file_contents(path, out, {}, &failure)) {
    const std::string text = path ? failure.text : std::string("no file name");
    if (text != logged_failure_)
      default_error_channel.open_entry() << "configuration file not saved: " << text << std::endl;
    logged_failure_ = text;
    if (path) {
      // "<step> '<file>': <the system's reason>". The folder is the one
      // written: where a link of the player's leads, the file's own.
      const std::string replaced = platform::ReplacedFile(platform::ResolveFileName(path));
      const std::string name = replaced.empty() ? std::string(path) : replaced;
      const std::size_t slash = name.find_last_of("/\\");
      const std::size_t quote = failure.text.rfind("': ");
      write_failure_ = {slash == std::string::npos ? std::string(".") : name.substr(0, slash),
                        quote == std::string::npos ? failure.text : failure.text.substr(quote + 3)};
    }
    return false;
  }
  logged_failure_.clear();
  return true;
}

ConfigFile::AttributeList::iterator ConfigFile::find(const std::string& key, bool& found) {
  found = false;
  std::string element_path;
  std::string name;
  if (!split_config_key(key, element_path, name)) return {};
  auto element = elements_.find(element_path);
  if (element == elements_.end()) return {};
  AttributeList& list = element->second;
  auto it = std::find_if(list.begin(), list.end(),
                         [&](const auto& entry) { return entry.first == name; });
  found = it != list.end();
  return it;
}

ConfigFile::AttributeList::const_iterator ConfigFile::find(const std::string& key,
                                                           bool& found) const {
  return const_cast<ConfigFile*>(this)->find(key, found);
}

bool ConfigFile::has_key(const std::string& key) const {
  bool found = false;
  find(key, found);
  return found;
}

void ConfigFile::add(const std::string& key, const std::string& text) {
  std::string element_path;
  std::string name;
  if (!split_config_key(key, element_path, name) || element_path.empty() || name.empty()) return;
  elements_[element_path].emplace_back(name, ConfigAttribute(text));
}

template <class T>
T ConfigFile::get(const std::string& key, const T& default_value) const {
  bool found = false;
  auto it = find(key, found);
  if (!found) return default_value;
  return static_cast<T>(it->second);
}

template <class T>
void ConfigFile::set(const std::string& key, const T& value) {
  bool found = false;
  auto it = find(key, found);
  if (found) {
    it->second = boost::lexical_cast<std::string>(value);
    return;
  }
  ConfigAttribute text;
  text = value;
  add(key, text.text());
}

template bool ConfigFile::get<bool>(const std::string&, const bool&) const;
template int ConfigFile::get<int>(const std::string&, const int&) const;
template unsigned int ConfigFile::get<unsigned int>(const std::string&, const unsigned int&) const;
template float ConfigFile::get<float>(const std::string&, const float&) const;
template std::string ConfigFile::get<std::string>(const std::string&, const std::string&) const;
template void ConfigFile::set<bool>(const std::string&, const bool&);
template void ConfigFile::set<int>(const std::string&, const int&);
template void ConfigFile::set<unsigned int>(const std::string&, const unsigned int&);
template void ConfigFile::set<float>(const std::string&, const float&);

void ConfigFile::register_value(BasicConfigValue* value) {
  if (value) values_.push_back(value);
}

void ConfigFile::unregister_value(BasicConfigValue* value) {
  values_.erase(std::remove(values_.begin(), values_.end(), value), values_.end());
}

bool ConfigFile::load_values() {
  values_loaded_ = true;
  bool wrote = false;
  // A value's load may not change the list, but a copy costs nothing here.
  const std::vector<BasicConfigValue*> values = values_;
  for (BasicConfigValue* value : values) {
    if (value->load()) wrote = true;
  }
  return wrote;
}

ConfigFile& app_config() {
  static std::unique_ptr<ConfigFile> file(new ConfigFile);
  return *file;
}

ConfigFile& user_config() {
  static std::unique_ptr<ConfigFile> file(new ConfigFile);
  return *file;
}

}  // namespace orvan::tandel
