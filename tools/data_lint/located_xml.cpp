/*
 * Builds a tree of elements with their lines from the framework reader's stream of tags, and looks
 * up nodes and attributes in it. When reading breaks off, the nodes read so far stay in the tree
 * beside the error, so a caller has to look at error before taking the tree as complete.
 */
#include "tools/data_lint/located_xml.h"

#include <exception>

#include "framework/util/xml_reader.h"
#include "libs/core/text_conversion.h"

namespace orvan::velmora::lint {

std::string LocatedNode::attribute(const std::string& attribute_name) const {
  const auto found = attributes.find(attribute_name);
  return found == attributes.end() ? std::string() : found->second;
}

const LocatedNode* LocatedNode::child(const std::string& child_name) const {
  for (const auto& c : children)
    if (c->name == child_name) return c.get();
  return nullptr;
}

// Takes the first match on each level and never goes back to a later sibling of the same name. The
// loop bound includes the size so that a path ending in a slash looks up an empty name instead of
// returning the node before the slash.
const LocatedNode* LocatedDocument::find(const std::string& node_path) const {
  const std::vector<std::unique_ptr<LocatedNode>>* level = &top;
  const LocatedNode* node = nullptr;
  std::size_t start = 0;
  while (start <= node_path.size()) {
    const std::size_t slash = node_path.find('/', start);
    const std::string name =
        node_path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
    node = nullptr;
    for (const auto& candidate : *level) {
      if (candidate->name == name) {
        node = candidate.get();
        break;
      }
    }
    if (!node) return nullptr;
    if (slash == std::string::npos) break;
    level = &node->children;
    start = slash + 1;
  }
  return node;
}

LocatedDocument read_located(const std::string& path) {
  LocatedDocument document;
  document.path = path;
  Quib::XMLParser parser;
  try {
    if (!parser.Open(path)) {
      document.error = "cannot be read";
      return document;
    }
  } catch (const std::exception&) {
    document.error = "cannot be read";
    return document;
  }
  // The elements not yet closed, innermost last. The tree owns them through unique_ptr, so these
  // pointers hold while the child vectors grow.
  std::vector<LocatedNode*> open;
  Quib::XmlItem item;
  try {
    // A tag begins on the line after the line feeds read before it, the
    // text between tags being an item of its own.
    int before = parser.GetLineNumber();
    while (parser.ReadNextElement(item)) {
      if (item.kind == Quib::XmlItem::kStartTag) {
        auto node = std::make_unique<LocatedNode>();
        node->name = to_narrow_string(item.value);
        node->line = before + 1;
        for (const auto& [name, value] : item.attributes)
          node->attributes[to_narrow_string(name)] = to_narrow_string(value);
        LocatedNode* raw = node.get();
        (open.empty() ? document.top : open.back()->children).push_back(std::move(node));
        open.push_back(raw);
      } else if (item.kind == Quib::XmlItem::kEndTag) {
        // Popping an empty vector is undefined, so an end tag with nothing open stops the reading.
        if (open.empty()) break;
        open.pop_back();
      }
      before = parser.GetLineNumber();
    }
  } catch (const std::exception& e) {
    document.error = std::string("breaks off: ") + e.what();
  }
  // The first cause wins: a caught exception, then the parser's own error, then an element left
  // open.
  if (document.error.empty() && parser.Failed())
    document.error = "breaks off: " + to_narrow_string(parser.GetError());
  else if (document.error.empty() && !open.empty())
    document.error = "breaks off: <" + open.back()->name + "> is never closed";
  if (!document.error.empty()) document.error_line = parser.GetLineNumber();
  return document;
}

}  // namespace orvan::velmora::lint
