#pragma once
// XML files read with the framework's reader into a tree that remembers the
// line of every element, so that a finding can name its place.

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace orvan::velmora::lint {

struct LocatedNode {
  std::string name;
  int line = 0;
  std::map<std::string, std::string> attributes;  // narrow text
  std::vector<std::unique_ptr<LocatedNode>> children;

  // The attribute's text, empty when absent.
  std::string attribute(const std::string& attribute_name) const;
  bool has(const std::string& attribute_name) const { return attributes.count(attribute_name) > 0; }
  // The first child of that name, or null.
  const LocatedNode* child(const std::string& child_name) const;
};

struct LocatedDocument {
  std::string path;
  std::vector<std::unique_ptr<LocatedNode>> top;
  // Empty when the whole file was read.
  std::string error;
  int error_line = 0;

  // The first node on a slash path from the top level, or null.
  const LocatedNode* find(const std::string& node_path) const;
};

// Reads the file through the framework's file layer (archives or disk).
// A file that cannot be opened, or that breaks off, sets `error`.
LocatedDocument read_located(const std::string& path);

}  // namespace orvan::velmora::lint
