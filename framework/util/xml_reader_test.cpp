/*
 * Tests XMLParser by writing small documents to disk, reading them back to the end and comparing
 * what was delivered. The encoder helpers turn text into the byte forms the parser tells apart,
 * WriteXmlFile stores them in the test directory, and ParseFile flattens the items into a Result
 * that also keeps the closing error and line. Tests that need finer control, such as a failed open
 * or a copied item, drive an XMLParser directly. The files stay behind and a reused name is
 * overwritten, so a case must be parsed before the next one is written under that name.
 */
#include "framework/util/xml_reader.h"

#include "framework/util/pak_interface.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace Quib {
namespace {

// One delivered item, flattened for comparison.
struct Seen {
  int kind;
  std::wstring section, value, instruction;
  // Read through the stored positions, so a name stored twice shows its final value at both
  // places: a="1" followed later by a="2" lists 2 each time.
  std::vector<std::pair<std::wstring, std::wstring>> attributes;  // in stored order
  int line;
  // Covers the line as well, so comparing two encodings also proves that they count lines alike.
  bool operator==(const Seen&) const = default;
};

// GoogleTest finds this by its name and argument type when a comparison fails. Wide characters are
// cut to one byte, so text beyond Latin-1 prints garbled; the comparison itself is not affected.
void PrintTo(const Seen& s, std::ostream* os) {
  *os << "{kind " << s.kind << " line " << s.line << " section '"
      << std::string(s.section.begin(), s.section.end()) << "' value '"
      << std::string(s.value.begin(), s.value.end()) << "'}";
}

// Outcome of one whole parse. The line is the parser's position after the call that returned
// false, so for a failure it is the line reported with the error.
struct Result {
  std::vector<Seen> items;
  bool failed = false;
  std::wstring error;
  int line = 0;
};

// Binary mode keeps "\r\n" and UTF-16 bytes from being translated. The stream is a temporary that
// closes at the end of its statement, so the content is written out before the caller opens the
// path.
std::string WriteXmlFile(const std::string& name, const std::string& bytes) {
  std::string path = std::string(TEST_BINARY_DIR) + "/" + name;
  std::ofstream(path, std::ios::binary) << bytes;
  return path;
}

Result ParseFile(const std::string& path) {
  Result r;
  XMLParser parser;
  EXPECT_TRUE(parser.Open(path)) << path;
  XmlItem item;
  while (parser.ReadNextElement(item)) {
    Seen s{item.kind, item.section, item.value, item.instruction, {}, parser.GetLineNumber()};
    // The positions point into the item's own map, which the next read refills, so names and
    // values are copied out here.
    for (auto it : item.attributeOrder) s.attributes.emplace_back(it->first, it->second);
    r.items.push_back(s);
  }
  r.failed = parser.Failed();
  r.error = parser.GetError();
  r.line = parser.GetLineNumber();
  return r;
}

// Every call overwrites the same file. That works because ParseFile reads to the end and destroys
// its parser before returning.
Result ParseBytes(const std::string& bytes) {
  return ParseFile(WriteXmlFile("xml_reader_case.xml", bytes));
}

// Encoders for the same text in the other forms.
std::string Utf8(const std::wstring& text) {
  // Handles characters up to U+FFFF, in one to three bytes; four-byte sequences are written out by
  // hand in the tests that need them. For example U+00E9 becomes 0xC0 | 3 and 0x80 | 0x29, the
  // bytes C3 A9.
  std::string out = "\xEF\xBB\xBF";
  for (wchar_t wc : text) {
    uint32_t c = static_cast<uint32_t>(wc);
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

// Takes code units instead of text so that tests can also write lone surrogates. The unit 0xD800
// becomes the bytes 00 D8 in little-endian order and D8 00 in big-endian order.
std::string Utf16(const std::vector<uint16_t>& units, bool bigEndian) {
  std::string out = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
  for (uint16_t u : units) {
    char lo = static_cast<char>(u & 0xFF), hi = static_cast<char>(u >> 8);
    if (bigEndian) {
      out += hi;
      out += lo;
    } else {
      out += lo;
      out += hi;
    }
  }
  return out;
}

// Narrows each wchar_t to one 16-bit unit, so the text must not hold characters above U+FFFF where
// wchar_t is wider.
std::string Utf16(const std::wstring& text, bool bigEndian) {
  return Utf16(std::vector<uint16_t>(text.begin(), text.end()), bigEndian);
}

// Writes no byte-order mark, which is what makes the parser read plain bytes. Only text up to
// U+00FF survives the narrowing.
std::string Latin1(const std::wstring& text) { return std::string(text.begin(), text.end()); }

// Stays within U+00FF so that all four encoders can carry it. The encoding="utf-8" declaration is
// the same in each form, including Latin-1 and UTF-16, so equal results show that the byte-order
// mark decides and not the declaration.
const wchar_t kDocument[] =
    L"<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
    L"<!-- a comment with <tags> and \"quotes\" -->\n"
    L"<skin id=\"main\" name = caf\u00e9 title=\"a &lt;b&gt; &amp; &copy; c\">\r\n"
    L"  <title>  Hello,\t\n   world  </title>\n"
    L"  <quoted>say \"two  spaces\" here</quoted>\n"
    L"  <item a=\"1\" b='x' a=\"2\"/>\n"
    L"  <item p=\"x/\"></item>\n"
    L"  <latin>\u00e0\u00ff&cr;</latin>\n"
    L"  <empty />\n"
    L"  <?target rest of it?>\n"
    L"</skin>\n";

TEST(XmlReader, FourEncodingsDeliverTheSameItems) {
  const std::wstring doc = kDocument;
  Result bytes = ParseFile(WriteXmlFile("doc_bytes.xml", Latin1(doc)));
  Result utf8 = ParseFile(WriteXmlFile("doc_utf8.xml", Utf8(doc)));
  Result le = ParseFile(WriteXmlFile("doc_utf16le.xml", Utf16(doc, false)));
  Result be = ParseFile(WriteXmlFile("doc_utf16be.xml", Utf16(doc, true)));

  for (const Result* r : {&bytes, &utf8, &le, &be}) {
    EXPECT_FALSE(r->failed) << std::string(r->error.begin(), r->error.end());
    // Counting starts at 1 and the document holds twelve line feeds, one of them inside the title
    // text. The "\r\n" counts once, and the line feed produced by &cr; does not count.
    EXPECT_EQ(r->line, 13);
  }
  EXPECT_EQ(utf8.items, bytes.items);
  EXPECT_EQ(le.items, bytes.items);
  EXPECT_EQ(be.items, bytes.items);

  using A = std::vector<std::pair<std::wstring, std::wstring>>;
  // The comment and the white space between elements deliver nothing. Text is trimmed and its
  // inner white space collapses to one space, except between quotes. A start tag's section leaves
  // out the element itself while its end tag's section includes it, and a self-closing tag yields
  // both items.
  const std::vector<Seen> expected = {
      {4, L"", L"xml", L" version=\"1.0\" encoding=\"utf-8\"", {}, 1},
      {1, L"", L"skin", L"",
       A{{L"id", L"main"}, {L"name", L"caf\u00e9"}, {L"title", L"a <b> & & c"}}, 3},
      {1, L"skin", L"title", L"", {}, 4},
      {3, L"skin/title", L"Hello, world", L"", {}, 5},
      {2, L"skin/title", L"title", L"", {}, 5},
      {1, L"skin", L"quoted", L"", {}, 6},
      {3, L"skin/quoted", L"say \"two  spaces\" here", L"", {}, 6},
      {2, L"skin/quoted", L"quoted", L"", {}, 6},
      // A repeated name keeps the later value and is listed twice; the "/"
      // that ends the tag joins the last value and is then cut off again.
      {1, L"skin", L"item", L"", A{{L"a", L"2"}, {L"b", L"'x'"}, {L"a", L"2"}, {L"a", L"2"}}, 7},
      {2, L"skin/item", L"item", L"", {}, 7},
      // A "/" inside the quotes is part of the value, not the end of the tag.
      {1, L"skin", L"item", L"", A{{L"p", L"x/"}}, 8},
      {2, L"skin/item", L"item", L"", {}, 8},
      {1, L"skin", L"latin", L"", {}, 9},
      {3, L"skin/latin", L"\u00e0\u00ff\n", L"", {}, 9},
      {2, L"skin/latin", L"latin", L"", {}, 9},
      {1, L"skin", L"empty", L"", {}, 10},
      {2, L"skin/empty", L"empty", L"", {}, 10},
      {4, L"skin", L"target", L" rest of it", {}, 11},
      {2, L"skin", L"skin", L"", {}, 12},
  };
  EXPECT_EQ(bytes.items, expected);
}

// A pak archive holding one file, every byte masked.
std::string PakWith(const std::string& name, const std::string& data) {
  std::string raw;
  // Appends the value low byte first, whatever the byte order of the machine: 5 becomes 05 00 00
  // 00.
  auto put32 = [&raw](uint32_t v) {
    for (int i = 0; i < 4; ++i) raw += static_cast<char>(v >> (8 * i));
  };
  put32(0xBAC04AC0);
  put32(0);
  raw += '\0';
  // The name length is stored in a single byte, so names are limited to 255 characters.
  raw += static_cast<char>(name.size());
  raw += name;
  put32(static_cast<uint32_t>(data.size()));
  raw += std::string(8, '\0');
  raw += '\x80';
  raw += data;
  // Comes last so that the mask covers the header and the data alike; applying the same XOR again
  // restores the bytes.
  for (char& c : raw) c = static_cast<char>(c ^ 0xA9);
  return raw;
}

TEST(XmlReader, ReadsFromAMountedPak) {
  const std::string doc = Utf16(kDocument, false);
  Result disk = ParseFile(WriteXmlFile("pak_doc.xml", doc));
  PakInterface pak;
  ASSERT_TRUE(pak.MountPak(WriteXmlFile("xml_test.pak", PakWith("xml\\doc.xml", doc))));
  // The entry was stored as "xml\\doc.xml" and is opened with a forward slash, so this also relies
  // on the two separators matching.
  Result packed = ParseFile("xml/doc.xml");
  EXPECT_FALSE(packed.failed);
  EXPECT_EQ(packed.items, disk.items);
}

TEST(XmlReader, SectionsOfNestedAndSelfClosingElements) {
  Result r = ParseBytes("<a><b/></a>");
  // Stops the test here if items are missing, because the lines below index all four.
  ASSERT_EQ(r.items.size(), 4u);
  const std::vector<std::pair<int, std::wstring>> seen = {{r.items[0].kind, r.items[0].section},
                                                          {r.items[1].kind, r.items[1].section},
                                                          {r.items[2].kind, r.items[2].section},
                                                          {r.items[3].kind, r.items[3].section}};
  const std::vector<std::pair<int, std::wstring>> want = {
      {1, L""}, {1, L"a"}, {2, L"a/b"}, {2, L"a"}};
  EXPECT_EQ(seen, want);
  EXPECT_FALSE(r.failed);
}

TEST(XmlReader, AboveTheBasicPlaneArrivesAsASurrogatePairAlike) {
  // U+1F600 as UTF-8 and as a UTF-16 pair both give the pair D83D DE00.
  Result utf8 = ParseBytes("\xEF\xBB\xBF<a n=\"\xF0\x9F\x98\x80x\">\xF0\x9F\x98\x80</a>");
  // The pair is derived from 0x1F600 - 0x10000 = 0xF600: the upper ten bits, 0x3D, give D83D and
  // the lower ten, 0x200, give DE00.
  Result le = ParseFile(WriteXmlFile(
      "pair.xml", Utf16(std::vector<uint16_t>{'<', 'a', ' ', 'n', '=', '"', 0xD83D, 0xDE00, 'x',
                                              '"', '>', 0xD83D, 0xDE00, '<', '/', 'a', '>'},
                        false)));
  ASSERT_EQ(utf8.items.size(), 3u);
  // Built from two separate units, since a single wide literal for the character would be one
  // element where wchar_t has 32 bits.
  const std::wstring pair = {wchar_t{0xD83D}, wchar_t{0xDE00}};
  EXPECT_EQ(utf8.items[1].value, pair);
  EXPECT_EQ(utf8.items[0].attributes,
            (std::vector<std::pair<std::wstring, std::wstring>>{{L"n", pair + L"x"}}));
  EXPECT_EQ(le.items, utf8.items);
  EXPECT_FALSE(utf8.failed);
}

TEST(XmlReader, SurrogatePairsAcrossTheDecodingChunk) {
  // Long runs of four-byte characters cross every chunk boundary at each
  // possible offset of the pair.
  for (std::size_t lead : {0u, 1u, 2u, 3u}) {
    std::string text = "\xEF\xBB\xBF<a>" + std::string(lead, 'x');
    std::wstring want(lead, L'x');
    // Each round adds four bytes of UTF-8 and two units of output, 80000 bytes and 40000 units in
    // all. The bytes encode U+10001, which lies 1 above 0x10000 and so gives D800 DC01.
    for (int i = 0; i < 20000; ++i) {
      text += "\xF0\x90\x80\x81";
      want += {wchar_t{0xD800}, wchar_t{0xDC01}};
    }
    text += "</a>";
    Result r = ParseBytes(text);
    ASSERT_EQ(r.items.size(), 3u) << lead;
    EXPECT_EQ(r.items[1].value, want) << lead;
  }
}

TEST(XmlReader, OnlyASlashOutsideQuotesClosesTheTag) {
  // Each document must give exactly a start and an end of "a": where the
  // slash belongs to the value, the explicit end tag closes the element.
  const std::pair<const char*, XmlItem::AttributeMap> cases[] = {
      {"<a/>", {}},
      {"<a />", {}},
      {"<a p=\"x/\"></a>", {{L"p", L"x/"}}},
      {"<a p=\"/\"></a>", {{L"p", L"/"}}},
      {"<a p=\"x/\"/>", {{L"p", L"x/"}}},
      {"<a p=\"x/\" />", {{L"p", L"x/"}}},
      {"<a p=\"x\"/>", {{L"p", L"x"}}},
      {"<a p=x/>", {{L"p", L"x"}}},
      {"<a p=x />", {{L"p", L"x"}}},
      // An unquoted value after a quoted one: its slash still closes the tag.
      {"<a src=\"a.png\" w=5/>", {{L"src", L"a.png"}, {L"w", L"5"}}},
      {"<a src=\"a.png\" w=55/>", {{L"src", L"a.png"}, {L"w", L"55"}}},
      {"<a src=\"a/\" w=\"5/\"></a>", {{L"src", L"a/"}, {L"w", L"5/"}}},
      {"<a w=\"5\"x/>", {{L"w", L"5x"}}},
  };
  for (const auto& [doc, attributes] : cases) {
    SCOPED_TRACE(doc);
    XMLParser parser;
    ASSERT_TRUE(parser.Open(WriteXmlFile("slash.xml", doc)));
    XmlItem item;
    ASSERT_TRUE(parser.ReadNextElement(item));
    EXPECT_EQ(item.kind, XmlItem::kStartTag);
    // Compares the map, so stored order and repeats play no part. For <a p=x/> it proves that the
    // closing slash is not left in the value.
    EXPECT_EQ(item.attributes, attributes);
    // For a self-closed tag this end item comes from the slash alone; otherwise it comes from the
    // explicit end tag.
    ASSERT_TRUE(parser.ReadNextElement(item));
    EXPECT_EQ(item.kind, XmlItem::kEndTag);
    EXPECT_EQ(item.value, L"a");
    EXPECT_FALSE(parser.ReadNextElement(item));
    EXPECT_FALSE(parser.Failed()) << std::string(parser.GetError().begin(),
                                                 parser.GetError().end());
  }
}

// One failing document. The bytes are a std::string because the UTF-16 cases contain zero bytes,
// at which a plain C string would end.
struct Malformed {
  const char* name;
  std::string bytes;
  const wchar_t* error;
  int line;
  size_t items;  // delivered before the failure
};

std::string Le(std::vector<uint16_t> units) { return Utf16(units, false); }
std::string Be(std::vector<uint16_t> units) { return Utf16(units, true); }

TEST(XmlReader, MalformedDocumentsReportTextAndLine) {
  // An illegal sequence between items is reported as such, but inside an item it just ends the
  // input, so the error becomes "Unexpected End of File". A leading <a/> accounts for two
  // delivered items, its start and its end. "<!--x-->" without a space is taken as a start tag
  // named "!--x--", which is why the following </a> fails to match.
  const std::vector<Malformed> cases = {
      {"end tag at top level", "<a/>\n</b>", L"Unexpected End", 2, 2},
      {"mismatched end tag", "<a>\n<b>\n</a>", L"End 'a' Doesn't Match Start 'b'", 3, 2},
      {"control character", "<a>\n\x01</a>", L"Illegal Character", 2, 1},
      {"control character in tag", "<a\x7f\x02>", L"Illegal Character", 1, 0},
      {"unterminated text", "<a>\ntext", L"Unexpected End of File", 2, 1},
      {"unterminated tag", "<a b=\"1", L"Unexpected End of File", 1, 0},
      {"'<' inside a tag", "<a <b>", L"Unexpected '<'", 1, 0},
      {"'>' in text", "<a>x > y</a>", L"Unexpected '>'", 1, 1},
      {"comment without space", "<a><!--x--></a>", L"End 'a' Doesn't Match Start '!--x--'", 1, 2},
      {"illegal UTF-8 between items", "\xEF\xBB\xBF<a/>\n\xC0\x80", L"Illegal Character", 2, 2},
      {"illegal UTF-8 inside an item", "\xEF\xBB\xBF<a>x\xED\xA0\x80</a>",
       L"Unexpected End of File", 1, 1},
      {"truncated UTF-8 sequence", "\xEF\xBB\xBF<a/>\xE2\x82", L"Illegal Character", 1, 2},
      {"UTF-8 U+FFFF", "\xEF\xBB\xBF\xEF\xBF\xBF", L"Illegal Character", 1, 0},
      {"overlong UTF-8", "\xEF\xBB\xBF\xE0\x80\xAF", L"Illegal Character", 1, 0},
      {"lone high surrogate at end", Le({'<', 'a', '/', '>', '\n', 0xD800}), L"Illegal Character",
       2, 2},
      {"high surrogate before a letter", Be({'<', 'a', '/', '>', 0xD834, 'x'}),
       L"Illegal Character", 1, 2},
      {"lone low surrogate", Le({0xDC00, '<', 'a', '/', '>'}), L"Illegal Character", 1, 0},
      {"surrogate inside an item", Le({'<', 'a', '>', 'y', 0xD800, 'x', '<', '/', 'a', '>'}),
       L"Unexpected End of File", 1, 1},
      {"high surrogate then odd byte", Le({'<', 'a', '/', '>', 0xD800}) + "\x01",
       L"Illegal Character", 1, 2},
  };
  for (const Malformed& c : cases) {
    SCOPED_TRACE(c.name);
    Result r = ParseBytes(c.bytes);
    EXPECT_TRUE(r.failed);
    EXPECT_EQ(r.error, c.error);
    EXPECT_EQ(r.line, c.line);
    EXPECT_EQ(r.items.size(), c.items);
  }
}

// Running out of input between items is a normal end, even with elements still open as in
// "<a>\n<b>". Only an end in the middle of an item counts as a failure.
TEST(XmlReader, QuietEndsAndOpenFailure) {
  for (const char* doc :
       {"", "  \n<!-- only -->\n", "<?xml version=\"1.0\"?>\n<!-- c -->\n", "<a>\n<b>"}) {
    SCOPED_TRACE(doc);
    Result r = ParseBytes(doc);
    EXPECT_FALSE(r.failed);
    EXPECT_TRUE(r.error.empty());
  }
  // The processing instruction is the one item; the comment after it is skipped without a trace.
  EXPECT_EQ(ParseBytes("<?xml version=\"1.0\"?>\n<!-- c -->\n").items.size(), 1u);

  XMLParser parser;
  EXPECT_FALSE(parser.Open("no/such/file.xml"));
  EXPECT_TRUE(parser.Failed());
  EXPECT_EQ(parser.GetError(), L"Unable to open file no/such/file.xml");
  EXPECT_EQ(parser.GetLineNumber(), 0);
  EXPECT_EQ(parser.CurrentFile(), "");
  XmlItem item;
  // Reading after a failed open must simply report that there is nothing, so a caller's read loop
  // ends at once.
  EXPECT_FALSE(parser.ReadNextElement(item));

  // The name is that of the last file actually opened.
  const std::string good = WriteXmlFile("named.xml", "<a/>");
  XMLParser reopened;
  ASSERT_TRUE(reopened.Open(good));
  EXPECT_FALSE(reopened.Open("no/such/file.xml"));
  EXPECT_EQ(reopened.CurrentFile(), good);
}

TEST(XmlReader, CopiedItemKeepsItsAttributeOrder) {
  XMLParser parser;
  ASSERT_TRUE(parser.Open(WriteXmlFile("copy.xml", "<a z=\"1\" y=\"2\">")));
  XmlItem item;
  ASSERT_TRUE(parser.ReadNextElement(item));
  XmlItem copy = item;
  // Destroys the source's attributes. A memberwise copy would leave the copied positions pointing
  // into that map, so the checks below hold only if copying rebuilt them for the copy's own map.
  item = XmlItem();
  ASSERT_EQ(copy.attributeOrder.size(), 2u);
  // The map sorts y before z, so finding z first shows that the stored order was kept.
  EXPECT_EQ(copy.attributeOrder[0]->first, L"z");
  EXPECT_EQ(copy.attributeOrder[1]->second, L"2");
}

}  // namespace
}  // namespace Quib
