#include "libs/config/xml_document.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "libs/core/log_capture_test_support.h"
#include "libs/properties/xml_test_support.h"

namespace orvan::tandel::xml {
namespace {

using test_support::file_well_formed_error;
using test_support::read_bytes;

class XmlDocument : public test_support::WorkFolderTest {};

std::wstring attribute(const Document& doc, const std::string& path, const std::string& name) {
  std::wstring value = L"<missing>";
  doc.get_attribute(path, name, value);
  return value;
}

TEST_F(XmlDocument, Utf8ByteOrderMarkIsKeptOnSave) {
  Document doc(TESTDATA_DIR "/utf8_bom.xml");
  ASSERT_EQ(doc.encoding(), encoding_utf8);
  EXPECT_EQ(attribute(doc, "doc/title", "text"), L"\u0424\u0435\u0440\u043c\u0430 \u00e9t\u00e9");

  const std::string out = path("sub/utf8.xml");
  ASSERT_TRUE(doc.save(out));  // makes the folder
  const std::string bytes = read_bytes(out);
  EXPECT_EQ(bytes.substr(0, 3), "\xEF\xBB\xBF");
  EXPECT_EQ(bytes.substr(3, 40), "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n");
  EXPECT_EQ(file_well_formed_error(out), "");

  Document again(out);
  EXPECT_EQ(again.encoding(), encoding_utf8);
  EXPECT_EQ(attribute(again, "doc/title", "text"), attribute(doc, "doc/title", "text"));

  // Without the mark a file is written as the ANSI code page, which has no
  // room for Cyrillic letters.
  Document plain;
  plain.set_attribute("doc", "text", L"\u00e9\u0424");
  const std::string ansi = path("ansi.xml");
  ASSERT_TRUE(plain.save(ansi));
  EXPECT_EQ(
      read_bytes(ansi),
      "<?xml version=\"1.0\" encoding=\"windows-1251\"?>\r\n\r\n<doc\r\n  text=\"\xe9?\"\r\n/>");
  EXPECT_EQ(file_well_formed_error(ansi), "");
}

TEST_F(XmlDocument, EscapedTextsReadBackUnchanged) {
  const std::wstring values[] = {
      L"say \"hi\"",   L"a < b > c",      L"it's",         L"&lt; literal", L"&amp;",
      L"fish & chips", L"line 1\nline 2", L"&cr; literal", L"\u00e9\u00ff",
  };
  Document doc;
  NodePtr text_holder = doc.add_node("root/texts");
  for (std::size_t i = 0; i < std::size(values); ++i) {
    doc.set_attribute("root/values", "v" + std::to_string(i), values[i]);
    NodePtr element = doc.add_node("root/texts/t");
    element->set_text(L"x" + values[i]);  // the reader trims text: keep it from starting with space
  }
  const std::string out = path("escaped.xml");
  ASSERT_TRUE(doc.save(out));
  // Attribute values keep their line feeds as they are; element text needs
  // the reader's "&cr;" entity.
  EXPECT_EQ(file_well_formed_error(out, true), "");

  Document again(out);
  NodePtr values_node = again.find_node("root/values");
  ASSERT_TRUE(values_node);
  for (std::size_t i = 0; i < std::size(values); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(attribute(again, "root/values", "v" + std::to_string(i)), values[i]);
  }
  NodePtr texts = again.find_node("root/texts");
  ASSERT_TRUE(texts);
  ASSERT_EQ(texts->children().size(), std::size(values));
  auto it = texts->children().begin();
  for (std::size_t i = 0; i < std::size(values); ++i, ++it) {
    SCOPED_TRACE(i);
    EXPECT_EQ((*it)->text(), L"x" + values[i]);
  }

  // Attribute values alone never need more than XML's own entities.
  Document attributes_only;
  for (std::size_t i = 0; i < std::size(values); ++i)
    attributes_only.set_attribute("a", "v" + std::to_string(i), values[i]);
  ASSERT_TRUE(attributes_only.save(path("attributes.xml")));
  EXPECT_EQ(file_well_formed_error(path("attributes.xml")), "");

  std::ostringstream escaped;
  write_escaped(escaped, L"<&\"'>\n", encoding_windows_1251);
  EXPECT_EQ(escaped.str(), "&lt;&amp;&quot;&apos;&gt;&cr;");
}

TEST_F(XmlDocument, LayoutOfWrittenElements) {
  Document doc;
  doc.set_attribute("root", "v", L"1");
  doc.add_node("root/item")->set_text(L"hi");
  doc.add_node("empty");
  NodePtr unnamed = doc.add_node("root/named");
  unnamed->set_name("");  // writes nothing
  const std::string out = path("layout.xml");
  ASSERT_TRUE(doc.save(out));
  EXPECT_EQ(read_bytes(out),
            "<?xml version=\"1.0\" encoding=\"windows-1251\"?>\r\n\r\n"
            "<root\r\n  v=\"1\"\r\n>\r\n  <item>\r\n    hi\r\n  </item>\r\n\r\n</root><empty/>");
}

TEST_F(XmlDocument, FindAddAndSetByPath) {
  Document doc;
  NodePtr first = doc.add_node("a/b");
  NodePtr second = doc.add_node("a/b");
  ASSERT_TRUE(first && second);
  EXPECT_NE(first, second);
  ASSERT_EQ(doc.top_nodes().size(), 1u);
  EXPECT_EQ(doc.top_nodes().front()->children().size(), 2u);

  EXPECT_EQ(doc.add_node("a/b/"), first);
  EXPECT_EQ(doc.add_node("a\\b/"), first);
  EXPECT_EQ(doc.top_nodes().front()->children().size(), 2u);

  EXPECT_EQ(doc.find_node("a\\b"), first);
  EXPECT_FALSE(doc.find_node("a/b/"));
  EXPECT_FALSE(doc.find_node("a//b"));
  EXPECT_FALSE(doc.find_node(""));
  EXPECT_FALSE(doc.add_node(""));
  EXPECT_FALSE(doc.add_node("//"));
  EXPECT_FALSE(doc.set_attribute("/", "x", L"1"));

  EXPECT_EQ(doc.set_attribute("a/b", "x", L"1"), first);
  EXPECT_EQ(doc.set_attribute("a/b", "x", L"2"), first);  // the first value stays
  EXPECT_EQ(attribute(doc, "a/b", "x"), L"1");
  EXPECT_TRUE(doc.set_attribute("a/c/d", "y", L"3"));  // made on the way
  EXPECT_EQ(attribute(doc, "a/c/d", "y"), L"3");
  EXPECT_EQ(attribute(doc, "a/c/d", "z"), L"<missing>");
  EXPECT_EQ(attribute(doc, "a/q", "y"), L"<missing>");

  const Attribute number("n", L"  -12abc");
  EXPECT_EQ(number.to_int(), -12);
  EXPECT_EQ(Attribute("n", L"x").to_int(), 0);
  EXPECT_FLOAT_EQ(Attribute("f", L" 2.5e1z").to_float(), 25.0f);
}

TEST_F(XmlDocument, LoadingKeepsLastTextAndFailsOnlyWithoutAFile) {
  Document doc;
  ASSERT_TRUE(doc.load(TESTDATA_DIR "/texts.xml"));
  EXPECT_EQ(doc.encoding(), encoding_windows_1251);
  NodePtr a = doc.find_node("doc/a");
  ASSERT_TRUE(a);
  EXPECT_EQ(a->text(), L"second");
  EXPECT_EQ(a->children().size(), 1u);
  EXPECT_EQ(doc.top_nodes().front()->children().size(), 2u);

  // Nodes stay valid after the document is emptied by another load. The
  // missing file is named in one line of the log.
  {
    testing_support::CaptureSink log;
    EXPECT_FALSE(doc.load(path("missing.xml")));
    ASSERT_EQ(log.entries.size(), 1u);
    EXPECT_NE(log.entries[0].text.find(path("missing.xml")), std::string::npos) << log.entries[0].text;
  }
  EXPECT_TRUE(doc.top_nodes().empty());
  EXPECT_EQ(a->text(), L"second");
  EXPECT_FALSE(doc.load(""));

  // A file that breaks off keeps the elements read before the fault. The
  // fault is logged and the file left as it is; saving the document over it
  // keeps the damaged file first, so that nothing is lost.
  const std::string broken = path("broken.xml");
  test_support::write_bytes(broken, "<r><a k=\"1\"/><b>x > y</b><c/></r>");
  test_support::CapturingLogSink log;
  ASSERT_TRUE(doc.load(broken));
  EXPECT_TRUE(doc.find_node("r/a"));
  EXPECT_TRUE(doc.find_node("r/b"));
  EXPECT_FALSE(doc.find_node("r/c"));
  ASSERT_EQ(log.entries.size(), 1u);
  EXPECT_EQ(log.entries[0], "error: XML file \"" + broken +
                                "\" is damaged at line 1: Unexpected '>'; only what comes "
                                "before was read, the file is left as it is\n");
  EXPECT_FALSE(std::filesystem::exists(broken + ".damaged"));
  ASSERT_TRUE(doc.save(broken));
  EXPECT_EQ(test_support::read_bytes(broken + ".damaged"), "<r><a k=\"1\"/><b>x > y</b><c/></r>");
}

TEST_F(XmlDocument, DeepTreesAreWrittenAndReleasedWithoutRecursion) {
  Document doc;
  std::string deep = "n";
  for (int i = 0; i < 2000; ++i) deep += "/n";
  doc.add_node(deep)->set_text(L"bottom");
  ASSERT_TRUE(doc.save(path("deep.xml")));
  EXPECT_EQ(file_well_formed_error(path("deep.xml")), "");

  // Far deeper than a recursive destructor could go on the stack.
  NodePtr top(new Node("n"));
  Node* at = top.get();
  for (int i = 0; i < 300000; ++i) {
    NodePtr child(new Node("n"));
    at->children().push_back(child);
    at = child.get();
  }
  top.reset();
  SUCCEED();
}

}  // namespace
}  // namespace orvan::tandel::xml
