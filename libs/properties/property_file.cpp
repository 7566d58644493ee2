#include "libs/properties/property_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <vector>

#include "framework/util/xml_reader.h"
#include "libs/core/log_channel.h"
#include "libs/core/split_text.h"
#include "libs/core/text_conversion.h"
#include "libs/core/xml_escape.h"
#include "libs/properties/damaged_file.h"
#include "libs/properties/file_replace.h"
#include "libs/properties/value_text.h"
#include "platform/atomic_file.h"
#include "platform/file_names.h"
#include "platform/message_box.h"

namespace orvan::tandel {

using properties::Properties;
using properties::Property;
using properties::PropertyManager;

namespace {

constexpr const char* line_end = "\r\n";

// One element of the file while it is written.
struct Node {
  std::string name;
  Properties* group = nullptr;
  std::map<std::string, std::shared_ptr<Node>> children;
};
using NodeMap = std::map<std::string, std::shared_ptr<Node>>;

// Names are written as they are: one that the reader would split or stop at
// (a name typed into the property editor as a style) would garble the rest of
// the file, so its group or property is left out instead.
bool writable_name(const std::string& name) {
  for (const char c : name) {
    if (static_cast<unsigned char>(c) <= ' ' || std::strchr("<>/\"'=&", c)) return false;
  }
  return true;
}

void warn_unwritable(const char* what, const std::string& name) {
  default_warning_channel.open_entry()
      << "property " << what << " \"" << name << "\" is not a name the file can hold; not saved"
      << std::endl;
}

void build_element_tree(const PropertyManager::GroupTable& groups, NodeMap& tree) {
  tree.clear();
  for (const auto& [name, group] : groups) {
    if (group->properties().empty()) continue;
    const std::vector<std::string> segments = orvan::split_text(name, '/');
    // An empty segment writes nothing for its node (the writer skips it).
    if (!std::all_of(segments.begin(), segments.end(), writable_name)) {
      warn_unwritable("group", name);
      continue;
    }
    NodeMap* level = &tree;
    std::shared_ptr<Node> node;
    for (const std::string& segment : segments) {
      std::shared_ptr<Node>& slot = (*level)[segment];
      if (!slot) {
        slot = std::make_shared<Node>();
        slot->name = segment;
      }
      node = slot;
      level = &node->children;
    }
    node->group = group.get();
  }
}

void write_indent(std::string& out, int level) {
  out.append(static_cast<std::size_t>(2 * level), ' ');
}

void write_property_attributes(std::string& out, const Properties& group, int level) {
  std::vector<const Property*> sorted(group.properties().begin(), group.properties().end());
  std::sort(sorted.begin(), sorted.end(),
            [](const Property* a, const Property* b) { return a->name() < b->name(); });
  for (const Property* property : sorted) {
    if (property->name().empty() || !writable_name(property->name())) {
      warn_unwritable("name", group.name() + "/" + property->name());
      continue;
    }
    write_indent(out, level);
    out += property->name();
    out += "=\"";
    out += escape_xml_attribute(property->value());
    out += '"';
    out += line_end;
  }
}

// Without recursion: group names come from files and may nest deeply.
void write_property_element(std::string& out, const Node& top) {
  struct Frame {
    const Node* node;
    int level;
    NodeMap::const_iterator next;
  };
  auto open = [&](const Node& node, int level) -> bool {
    if (node.name.empty()) return false;
    write_indent(out, level);
    out += '<';
    out += cut_list_number(node.name);
    if (node.group) {
      out += line_end;
      write_property_attributes(out, *node.group, level + 1);
      write_indent(out, level);
    }
    if (node.children.empty()) {
      out += "/>";
      return false;
    }
    out += '>';
    return true;
  };
  if (!open(top, 0)) return;
  std::vector<Frame> stack{{&top, 0, top.children.begin()}};
  while (!stack.empty()) {
    Frame& frame = stack.back();
    if (frame.next == frame.node->children.end()) {
      out += line_end;
      write_indent(out, frame.level);
      out += "</";
      out += cut_list_number(frame.node->name);
      out += '>';
      stack.pop_back();
      continue;
    }
    const Node& child = *(frame.next++)->second;
    const int level = frame.level + 1;
    if (child.name.empty()) continue;
    out += line_end;
    if (open(child, level)) stack.push_back({&child, level, child.children.begin()});
  }
}

}  // namespace

std::string number_list_element(const std::string& path, int counter) {
  return path + properties::to_padded_string(counter);
}

std::string cut_list_number(const std::string& name) {
  const std::size_t dot = name.find('.');
  return dot == std::string::npos ? name : name.substr(0, dot + 1);
}

std::string property_file_text(const PropertyManager& manager) {
  std::string out;
  out += "<?xml version=\"1.0\" encoding=\"windows-1251\"?>";
  out += line_end;
  out += line_end;
  NodeMap tree;
  build_element_tree(manager.groups(), tree);
  for (const auto& [name, node] : tree) {
    if (node->name.empty()) continue;
    write_property_element(out, *node);
    out += line_end;
    out += line_end;
  }
  return out;
}

TandelPropertyManager::~TandelPropertyManager() {
  // The base destructor can no longer reach this class's save.
  save_if_modified();
}

bool TandelPropertyManager::load(const char* path) {
  Quib::XMLParser parser;
  if (!path || !parser.Open(path)) return false;

  // The numbered path of every open element, innermost last; the counters
  // of repeated elements by path, shared by the whole file.
  std::vector<std::string> open;
  std::map<std::string, int> counters;
  Quib::XmlItem item;
  while (parser.ReadNextElement(item)) {
    if (item.kind == Quib::XmlItem::kEndTag) {
      if (!open.empty()) open.pop_back();
      continue;
    }
    if (item.kind != Quib::XmlItem::kStartTag) continue;
    std::string path = open.empty() ? std::string() : open.back() + "/";
    path += to_narrow_string(item.value);
    if (!path.empty() && path.back() == '.') path = number_list_element(path, ++counters[path]);
    open.push_back(path);
    if (item.attributes.empty()) continue;

    // A group read again later in the file replaces the earlier one.
    auto group = std::make_shared<Properties>(path);
    for (const auto& [name, value] : item.attributes) {
      const std::string narrow_name = to_narrow_string(name);
      // Two wide names that narrow alike: the first one stays.
      if (group->find_own_property(narrow_name)) continue;
      group->add_property(std::make_shared<Property>(narrow_name, to_narrow_string(value)));
    }
    insert_group(group);
  }
  // The program's own data: reported, never copied while it is read.
  (void)properties::report_if_data_damaged("property file", path, parser, !open.empty(), false);
  return true;
}

bool TandelPropertyManager::save(const char* path) {
  if (!path || !*path) return false;
  const std::string target = platform::ResolveFileName(path);
  struct stat info;
  if (::stat(target.c_str(), &info) == 0 && S_ISREG(info.st_mode) && !(info.st_mode & S_IWUSR)) {
    ::chmod(target.c_str(), info.st_mode | S_IWUSR);
  }

  properties::FileReplaceFailure failure;
  std::string text;
  try {
    text = property_file_text(*this);
  } catch (const std::exception& e) {
    failure.stage = properties::FileReplaceFailure::write;
    failure.text = e.what();
  }
  // The backup lasts one save: the bytes past a fault are kept for good.
  properties::keep_damaged_before_saving_over(path);
  // "<file>.tmp" beside a property file is this save's own temporary name,
  // as an older save left it: a regular file there goes (a link never does).
  const std::string older = platform::ReplacedFile(target) + ".tmp";
  struct stat left;
  if (older != ".tmp" && ::lstat(older.c_str(), &left) == 0 && S_ISREG(left.st_mode))
    ::unlink(older.c_str());
  properties::FileReplaceOptions options;
  options.keep_backup = true;
  if (failure.stage == properties::FileReplaceFailure::none &&
      properties::replace_file_contents(path, text, options, &failure)) {
    return true;
  }

  const std::string message = std::string("Properties was not saved: ") + path;
  default_error_channel.open_entry() << message << "\n" << failure.text << std::endl;
  if (failure.stage != properties::FileReplaceFailure::create) {
    // Writing began and failed: the player is told, as the changes are lost.
    platform::MessageBoxRequest box;
    box.text = message;
    box.caption = "Error";
    box.icon = platform::MessageBoxIcon::Information;
    platform::ShowMessageBox(box);
  }
  return false;
}

}  // namespace orvan::tandel
