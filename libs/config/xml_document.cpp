#include "libs/config/xml_document.h"

#include <algorithm>
#include <climits>
#include <cwchar>
#include <sstream>
#include <utility>
#include <vector>

#include "libs/core/log_channel.h"
#include "libs/core/split_text.h"
#include "libs/core/text_conversion.h"
#include "libs/core/xml_escape.h"
#include "libs/properties/damaged_file.h"
#include "libs/properties/file_replace.h"

namespace orvan::tandel::xml {
namespace {

// A backslash counts as '/'; empty segments are kept.
std::vector<std::string> split_segments(std::string path) {
  std::replace(path.begin(), path.end(), '\\', '/');
  return split_text(path, '/');
}

NodePtr first_named(const NodeList& nodes, const std::string& name) {
  for (const NodePtr& node : nodes) {
    if (node->name() == name) return node;
  }
  return NodePtr();
}

void indent(std::ostream& stream, int depth) {
  for (int i = 0; i < depth; ++i) stream << "  ";
}

// The file's own line end: the format is written as text, CR LF.
constexpr const char* line_end = "\r\n";

// Escaped after the conversion by the shared attribute escaper: the escaped
// characters are ASCII, and for text of UTF-16 units both encodings write an
// ASCII character as its own byte and no other character as an ASCII byte.
// Element text also turns a line feed into the reader's "&cr;".
void write_converted(std::ostream& stream, const std::wstring& text, int encoding,
                     bool line_feed_entity) {
  std::string bytes;
  if (wide_to_multibyte(text, bytes, encoding == encoding_utf8 ? cp_utf8 : cp_ansi) <= 0) return;
  const std::string escaped = escape_xml_attribute(bytes);
  std::size_t start = 0;
  if (line_feed_entity) {
    for (std::size_t at; (at = escaped.find('\n', start)) != std::string::npos; start = at + 1) {
      stream.write(escaped.data() + start, static_cast<std::streamsize>(at - start));
      stream << "&cr;";
    }
  }
  stream.write(escaped.data() + start, static_cast<std::streamsize>(escaped.size() - start));
}

// Writes one element and its subtree. An explicit stack keeps deep trees
// off the call stack.
void write_node(std::ostream& stream, const NodePtr& root, int encoding) {
  struct Frame {
    const Node* node;
    int depth;
    NodeList::const_iterator next;
  };
  std::vector<Frame> stack;

  auto open = [&](const Node* node, int depth) -> bool {
    if (node->name().empty()) return false;
    indent(stream, depth);
    stream << '<' << node->name();
    if (!node->attributes().empty()) {
      stream << line_end;
      for (const Attribute& attribute : node->attributes()) {
        indent(stream, depth + 1);
        stream << attribute.name() << "=\"";
        write_escaped_attribute(stream, attribute.value(), encoding);
        stream << '"' << line_end;
      }
      indent(stream, depth);
    }
    if (node->children().empty() && node->text().empty()) {
      stream << "/>";
      return false;
    }
    stream << '>';
    return true;
  };
  auto close = [&](const Node* node, int depth) {
    if (!node->text().empty()) {
      stream << line_end;
      indent(stream, depth + 1);
      write_escaped(stream, node->text(), encoding);
    }
    stream << line_end;
    indent(stream, depth);
    stream << "</" << node->name() << '>';
  };

  if (!root || !open(root.get(), 0)) return;
  stack.push_back({root.get(), 0, root->children().begin()});
  while (!stack.empty()) {
    Frame& frame = stack.back();
    if (frame.next == frame.node->children().end()) {
      close(frame.node, frame.depth);
      stack.pop_back();
      continue;
    }
    const Node* child = (frame.next++)->get();
    const int depth = frame.depth + 1;
    stream << line_end;
    if (child && open(child, depth)) stack.push_back({child, depth, child->children().begin()});
  }
}

}  // namespace

// ----------------------------------------------------------------- Attribute

int Attribute::to_int() const {
  const long value = std::wcstol(value_.c_str(), nullptr, 10);
  if (value > INT_MAX) return INT_MAX;
  if (value < INT_MIN) return INT_MIN;
  return static_cast<int>(value);
}

float Attribute::to_float() const {
  return static_cast<float>(std::wcstod(value_.c_str(), nullptr));
}

// ---------------------------------------------------------------------- Node

Node::~Node() {
  std::vector<NodePtr> pending(children_.begin(), children_.end());
  children_.clear();
  while (!pending.empty()) {
    NodePtr node = std::move(pending.back());
    pending.pop_back();
    // Only a node nobody else holds is taken apart here; its children are
    // then released one by one from this loop.
    if (node && node.use_count() == 1) {
      for (NodePtr& child : node->children_) pending.push_back(std::move(child));
      node->children_.clear();
    }
  }
}

const Attribute* Node::find_attribute(const std::string& name) const {
  auto it = attributes_.find(Attribute(name));
  return it == attributes_.end() ? nullptr : &*it;
}

// ------------------------------------------------------------------ Document

Document::Document(const std::string& path) {
  if (!path.empty()) load(path);
}

bool Document::load(const std::string& path) {
  top_nodes_.clear();
  if (path.empty()) return false;
  QuibXMLParser parser;
  bool opened = false;
  try {
    opened = parser.Open(path);
  } catch (...) {
    opened = false;
  }
  if (!opened) {
    // A data file that is not there would otherwise leave no trace at all.
    default_warning_channel.open_entry() << "XML document \"" << path << "\" cannot be opened";
    return false;
  }
  encoding_ = parser.is_utf8() ? encoding_utf8 : encoding_windows_1251;

  // The open elements; the innermost last. An element whose end tag never
  // comes (the input ends or breaks off) stays with what it holds.
  std::vector<Node*> open;
  Quib::XmlItem item;
  try {
    while (parser.ReadNextElement(item)) {
      switch (item.kind) {
        case Quib::XmlItem::kStartTag: {
          NodePtr node(new Node(to_narrow_string(item.value)));
          for (const auto& [name, value] : item.attributes) {
            // Two wide names that narrow alike: the first stays.
            node->attributes().insert(Attribute(to_narrow_string(name), value));
          }
          (open.empty() ? top_nodes_ : open.back()->children()).push_back(node);
          open.push_back(node.get());
          break;
        }
        case Quib::XmlItem::kEndTag:
          if (!open.empty()) open.pop_back();
          break;
        case Quib::XmlItem::kText:
          if (!open.empty()) open.back()->set_text(item.value);
          break;
        default:
          break;
      }
    }
  } catch (const std::exception&) {
    // Out of memory on a hostile file: keep what was read, as for a parse error.
  }
  // The program's own data: reported, never copied while it is read.
  (void)properties::report_if_data_damaged("XML file", path, parser, !open.empty(), true);
  return true;
}

bool Document::save(const std::string& path) const {
  std::ostringstream stream;
  try {
    if (encoding_ == encoding_utf8) stream << "\xEF\xBB\xBF";
    stream << "<?xml version=\"1.0\" encoding=\""
           << (encoding_ == encoding_utf8 ? "utf-8" : "windows-1251") << "\"?>" << line_end
           << line_end;
    for (const NodePtr& node : top_nodes_) write_node(stream, node, encoding_);
  } catch (const std::exception&) {
    return false;
  }
  properties::keep_damaged_before_saving_over(path);
  properties::FileReplaceFailure failure;
  if (!properties::replace_file_contents(path, stream.str(), {}, &failure)) {
    default_error_channel.open_entry() << "XML document not saved: " << failure.text << std::endl;
    return false;
  }
  return true;
}

NodePtr Document::find_node(const std::string& path) const {
  const NodeList* current = &top_nodes_;
  NodePtr found;
  for (const std::string& segment : split_segments(path)) {
    if (segment.empty()) return NodePtr();
    found = first_named(*current, segment);
    if (!found) return NodePtr();
    current = &found->children();
  }
  return found;
}

bool Document::get_attribute(const std::string& path, const std::string& name,
                             std::wstring& out) const {
  NodePtr node = find_node(path);
  if (!node) return false;
  const Attribute* attribute = node->find_attribute(name);
  if (!attribute) return false;
  out = attribute->value();
  return true;
}

NodePtr Document::add_node(const std::string& path) {
  const std::vector<std::string> segments = split_segments(path);
  NodeList* current = &top_nodes_;
  NodePtr reached;
  for (std::size_t i = 0; i < segments.size(); ++i) {
    const std::string& segment = segments[i];
    if (segment.empty()) continue;
    NodePtr next;
    if (i + 1 < segments.size()) next = first_named(*current, segment);
    if (!next) {
      next.reset(new Node(segment));
      current->push_back(next);
    }
    reached = next;
    current = &next->children();
  }
  return reached;
}

NodePtr Document::set_attribute(const std::string& path, const std::string& name,
                                const std::wstring& value) {
  NodePtr node = find_node(path);
  if (!node) node = add_node(path);
  if (!node) return NodePtr();
  node->attributes().insert(Attribute(name, value));
  return node;
}

// ------------------------------------------------------------------ escaping

void write_escaped(std::ostream& stream, const std::wstring& text, int encoding) {
  write_converted(stream, text, encoding, true);
}

void write_escaped_attribute(std::ostream& stream, const std::wstring& text, int encoding) {
  write_converted(stream, text, encoding, false);
}

}  // namespace orvan::tandel::xml
