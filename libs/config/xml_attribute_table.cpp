/*
 * Flattens the attributes of an XML file into one sorted map and answers lookups by element path.
 * Loading walks the reader's items once: a start tag builds the keys of its attributes, and an end
 * tag drops the counters kept for deeper paths. Those counters are local to one load and keyed by
 * unnumbered paths; the numbers appear only in the finished keys.
 */
#include "libs/config/xml_attribute_table.h"

#include "framework/util/xml_reader.h"
#include "libs/core/text_conversion.h"
#include "libs/properties/value_text.h"

namespace orvan::tandel {
namespace {

// The path with every counted segment numbered: after each segment, the
// counter of the unnumbered path read so far is appended.
std::string numbered_path(const std::string& path, const std::map<std::string, int>& counters) {
  std::string result;
  std::size_t start = 0;
  for (;;) {
    const std::size_t slash = path.find('/', start);
    const std::size_t end = slash == std::string::npos ? path.size() : slash;
    result.append(path, start, end - start);
    // With counters "root/item." at 2 and "root/item./sub." at 1, the path "root/item./sub."
    // becomes "root/item.00002/sub.00001".
    auto counter = counters.find(path.substr(0, end));
    if (counter != counters.end()) result += properties::to_padded_string(counter->second);
    if (slash == std::string::npos) return result;
    result += '/';
    start = slash + 1;
  }
}

// Numbering starts again inside each new occurrence of a parent.
void forget_below(const std::string& section, std::map<std::string, int>& counters) {
  if (section.empty()) return;
  for (auto it = counters.begin(); it != counters.end();) {
    const std::size_t at = it->first.find(section);
    // The size test spares a key that ends with the section: for "root/item.", the key
    // "root/item./sub." goes but "root/item." counts on.
    if (at != std::string::npos && it->first.size() > at + section.size()) {
      it = counters.erase(it);
    } else {
      ++it;
    }
  }
}

}  // namespace

bool XmlAttributeTable::load(const char* path) {
  // Cleared before the path is checked, so a failed load leaves an empty table.
  entries_.clear();
  loaded_ = false;
  Quib::XMLParser parser;
  if (!path || !parser.Open(path)) return false;

  std::map<std::string, int> counters;
  Quib::XmlItem item;
  while (parser.ReadNextElement(item)) {
    if (item.kind == Quib::XmlItem::kStartTag && !item.attributes.empty()) {
      const std::string element =
          to_narrow_string(item.section) + "/" + to_narrow_string(item.value);
      if (!element.empty() && element.back() == '.') ++counters[element];
      const std::string prefix = numbered_path(element, counters) + "/@";
      for (const auto& [name, value] : item.attributes) {
        std::string key = prefix + to_narrow_string(name);
        // Cuts through the first slash: "root/item.00001/@id" becomes "item.00001/@id", while the
        // top element's "/root/@id" keeps its name as "root/@id".
        key.erase(0, key.find('/') + 1);
        entries_[key] = ConfigAttribute(to_narrow_string(value));
      }
    } else if (item.kind == Quib::XmlItem::kEndTag) {
      forget_below(to_narrow_string(item.section), counters);
    }
  }
  loaded_ = true;
  return true;
}

void XmlAttributeTable::get_attributes(const std::string& element_path,
                                       std::map<std::string, ConfigAttribute>& out) const {
  out.clear();
  const std::string prefix = element_path + "/@";
  // Keys sharing a prefix are adjacent in the sorted map, so the first mismatch ends the search.
  for (auto it = entries_.lower_bound(prefix); it != entries_.end(); ++it) {
    if (it->first.compare(0, prefix.size(), prefix) != 0) break;
    out[it->first.substr(prefix.size())] = it->second;
  }
}

}  // namespace orvan::tandel
