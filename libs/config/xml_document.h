#pragma once
// XML files kept in memory as trees of nodes, found and changed by slash
// paths and written back whole.

#include <boost/shared_ptr.hpp>
#include <list>
#include <ostream>
#include <set>
#include <string>

#include "framework/util/xml_reader.h"

namespace orvan::tandel {

// The framework's reader, able to tell whether it decodes the file as UTF-8.
class QuibXMLParser : public Quib::XMLParser {
 public:
  ~QuibXMLParser() override = default;
  // True when the file began with EF BB BF.
  bool is_utf8() const { return SelectedReader() == CharReader::Utf8; }
};

namespace xml {

// One attribute: a narrow name and a wide value. Attributes compare by name.
class Attribute {
 public:
  explicit Attribute(const std::string& name, const std::wstring& value = std::wstring())
      : name_(name), value_(value) {}

  const std::string& name() const { return name_; }
  const std::wstring& value() const { return value_; }

  // The leading integer of the value (white space and a sign allowed), 0
  // when there is none.
  int to_int() const;
  // The leading floating-point number of the value, 0 when there is none.
  float to_float() const;

  bool operator<(const Attribute& other) const { return name_ < other.name_; }

 private:
  std::string name_;
  std::wstring value_;
};

class Node;
using NodePtr = boost::shared_ptr<Node>;
using NodeList = std::list<NodePtr>;

// One element: name, text content, attributes by name, children in order.
class Node {
 public:
  Node() = default;
  explicit Node(const std::string& name) : name_(name) {}
  // Takes the subtree apart without recursion, so deep files cannot
  // exhaust the stack.
  ~Node();
  Node(const Node&) = delete;
  Node& operator=(const Node&) = delete;

  const std::string& name() const { return name_; }
  void set_name(const std::string& name) { name_ = name; }
  const std::wstring& text() const { return text_; }
  void set_text(const std::wstring& text) { text_ = text; }

  std::set<Attribute>& attributes() { return attributes_; }
  const std::set<Attribute>& attributes() const { return attributes_; }
  NodeList& children() { return children_; }
  const NodeList& children() const { return children_; }

  // The attribute of that name, or null.
  const Attribute* find_attribute(const std::string& name) const;

 private:
  std::string name_;
  std::wstring text_;
  std::set<Attribute> attributes_;
  NodeList children_;
};

// Encodings of a document.
inline constexpr int encoding_windows_1251 = 0;
inline constexpr int encoding_utf8 = 1;

class Document {
 public:
  // An empty document; a non-empty path is loaded (its result dropped).
  explicit Document(const std::string& path = std::string());

  // Replaces the content by the file's elements. False when the path is
  // empty or the file cannot be opened; a parse error keeps what was read
  // before it and still answers true.
  bool load(const std::string& path);
  // Writes the whole tree (creating missing folders); the old file is
  // replaced only once the new one is complete. False when it could not be
  // written.
  bool save(const std::string& path) const;

  // The first node on the path, or empty. '\' counts as '/'.
  NodePtr find_node(const std::string& path) const;
  // True and `out` set when the node and its attribute exist.
  bool get_attribute(const std::string& path, const std::string& name, std::wstring& out) const;
  // Appends a node for the path's last name (reusing the earlier names, and
  // the last one too when the path ends with '/'); empty for an empty path.
  NodePtr add_node(const std::string& path);
  // Adds the attribute to the node at the path (made when missing); an
  // attribute already there keeps its value.
  NodePtr set_attribute(const std::string& path, const std::string& name,
                        const std::wstring& value);

  NodeList& top_nodes() { return top_nodes_; }
  const NodeList& top_nodes() const { return top_nodes_; }
  int encoding() const { return encoding_; }
  void set_encoding(int encoding) { encoding_ = encoding; }

 private:
  NodeList top_nodes_;
  int encoding_ = encoding_windows_1251;
};

// Writes wide text as XML character data in the document's encoding:
// '&' '"' '<' '>' '\'' become entities and a line feed becomes "&cr;", the
// reader's own entity for it. An empty or unconvertible text writes nothing.
void write_escaped(std::ostream& stream, const std::wstring& text, int encoding);

// The same for an attribute value, where the reader keeps line breaks as
// they stand: line feeds and carriage returns are written unchanged, which
// keeps the file well-formed XML.
void write_escaped_attribute(std::ostream& stream, const std::wstring& text, int encoding);

}  // namespace xml
}  // namespace orvan::tandel
