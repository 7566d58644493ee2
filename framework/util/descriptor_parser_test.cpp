/*
 * Exercises the parser through RecordingParser, a small deriving class that logs each command it
 * is given. Most tests write a file with WriteFile, load it and compare the logged commands, lines
 * and error; the getter test loads definitions first and then parses arguments directly. The same
 * text is loaded in three encodings to show that they give the same commands.
 */
#include "framework/util/descriptor_parser.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

namespace Quib {
namespace {

// Records every command with the line it starts on. "Define name value"
// enters a definition; "Resolve list" resolves its list.
class RecordingParser : public DescParserW {
 public:
  // The base destructor only empties the map, so the clones made by ExecuteCommand are deleted
  // here.
  ~RecordingParser() override {
    for (auto& [name, element] : defineMap) delete element;
  }

  bool ExecuteCommand(ListDataElement& command) override {
    // Logged before the command runs, so one that fails is counted as well.
    commands.push_back(ElementToText(&command));
    lines.push_back(currentLine);
    const std::wstring word = static_cast<SingleDataElementW*>(command.elements[0])->text;
    if (word == L"Define" && command.elements.size() == 3) {
      std::wstring name = ToUpper(static_cast<SingleDataElementW*>(command.elements[1])->text);
      // Indexing a new name creates a null entry, which delete ignores; for a known name the old
      // definition is freed before it is replaced.
      delete defineMap[name];
      defineMap[name] = command.elements[2]->Clone();
    } else if (word == L"Resolve") {
      ListDataElement out;
      // Passing the answer on lets an undefined name stop the load.
      return ResolveList(static_cast<ListDataElement*>(command.elements[1]), &out);
    }
    return true;
  }

  bool ReportError(const std::wstring& text) override {
    // Saved here because LoadDescriptor sets currentLine back to 0 before it returns; -1 means
    // that nothing was reported.
    errorLine = currentLine;
    return DescParserW::ReportError(text);
  }

  static std::wstring ToUpper(std::wstring s) {
    for (auto& c : s) c = static_cast<wchar_t>(towupper(c));
    return s;
  }

  std::vector<std::wstring> commands;
  std::vector<int> lines;
  int errorLine = -1;
};

std::string WriteFile(const std::string& name, const std::string& bytes) {
  std::string path = std::string(TEST_BINARY_DIR) + "/" + name;
  // Binary mode keeps "\r\n" and zero bytes as given. The temporary stream closes at the end of
  // the statement, before the parser opens the file.
  std::ofstream(path, std::ios::binary) << bytes;
  return path;
}

// Works one byte to one unit because Latin-1 codes equal the first 256 Unicode ones: 0xE9 becomes
// 0x00E9.
std::string Latin1AsUtf16(const std::string& latin1, bool bigEndian) {
  std::string out = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
  for (char c : latin1) {
    if (bigEndian) out += '\0';
    out += c;
    if (!bigEndian) out += '\0';
  }
  return out;
}

// Covers ';' and '#' inside and outside quotes, doubled commas, escaped and doubled quotes, a
// command spread over three lines and a last one without ';'.
const char kDescriptor[] =
    "Define Name \"Hello; world\";  Second 1,,2 ,  3; # after a command; still a comment\r\n"
    "# comment line; not a command\n"
    "   # indented comment\n"
    "LayerSetImage\n"
    "   Main\n"
    "   ('a\\'b', \"q\\\"x\", (1 2) , -3);\n"
    "\n"
    "Last x#y 'it''s' \xE9nd";

TEST(DescriptorParser, ThreeEncodingsRunTheSameCommands) {
  const std::vector<std::wstring> expected = {
      L"(Define, Name, \"Hello; world\")",
      L"(Second, 1, 2, 3)",
      L"(LayerSetImage, Main, ('a'b', \"q\"x\", (1, 2), -3))",
      L"(Last, x#y, 'it''s', \u00e9nd)",
  };
  const std::vector<int> lines = {1, 1, 4, 8};
  const std::string forms[] = {kDescriptor, Latin1AsUtf16(kDescriptor, false), Latin1AsUtf16(kDescriptor, true)};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    RecordingParser parser;
    EXPECT_TRUE(parser.LoadDescriptor(WriteFile("desc_" + std::to_string(i) + ".txt", forms[i])));
    EXPECT_EQ(parser.commands, expected);
    EXPECT_EQ(parser.lines, lines);
    EXPECT_EQ(parser.currentLine, 0);
    EXPECT_TRUE(parser.error.empty());
  }
}

TEST(DescriptorParser, WithoutSemicolonsTheFileIsOneCommand) {
  RecordingParser parser;
  // Newlines only separate words, so the three lines join into one command and the comment between
  // them vanishes.
  EXPECT_TRUE(parser.LoadDescriptor(WriteFile("desc_one.txt", "A 1\n  # note\nB 2\n\nC 3\n")));
  ASSERT_EQ(parser.commands.size(), 1u);
  EXPECT_EQ(parser.commands[0], L"(A, 1, B, 2, C, 3)");
}

TEST(DescriptorParser, ErrorsNameTheLineWhereTheCommandStarts) {
  struct Case {
    const char* text;
    const wchar_t* error;
    int line;
    // How many commands reached ExecuteCommand, including one that failed there.
    size_t ran;
  };
  // Only quotes protect a ';', so in the unterminated list it ends the command inside the
  // parentheses and c is not run. In the last case Resolve itself is logged before it fails, hence
  // 2.
  const Case cases[] = {
      {"a;\n\nb 'x;\ny", L"Unterminated Single Quotes", 3, 1},
      {"a;\n\nb \"x;\ny", L"Unterminated Double Quotes", 3, 1},
      {"a;\n\nb (1\n2\n;c;", L"Unterminated List", 3, 1},
      {"a; b x(1);", L"Unexpected List Start", 1, 1},
      {"a;\nb (1 2));", L"Unexpected List End", 2, 1},
      {"a;\n\n(1 2)\nb;", L"Missing Command", 3, 1},
      {"a;\n\nResolve (1 -2 +3 \"q\" 'r' x)\n;", L"Unable to Dereference \"x\"", 3, 2},
  };
  // A damaged file nesting lists without end fails instead of exhausting the stack.
  const std::string deep = "a;\nb " + std::string(100000, '(') + ";";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    RecordingParser parser;
    EXPECT_FALSE(parser.LoadDescriptor(WriteFile("desc_err.txt", c.text)));
    EXPECT_EQ(parser.error, c.error);
    EXPECT_EQ(parser.errorLine, c.line);
    EXPECT_EQ(parser.commands.size(), c.ran);
  }

  RecordingParser nested;
  // The 257th '(' is refused, long before the 100000 are used up.
  EXPECT_FALSE(nested.LoadDescriptor(WriteFile("desc_deep.txt", deep)));
  EXPECT_EQ(nested.error, L"Unexpected List Start");
  EXPECT_EQ(nested.errorLine, 2);
  RecordingParser fits;
  // Exactly the allowed depth, to pin the limit from the other side.
  const std::string ok = "b " + std::string(DescParserW::kMaxListDepth, '(') +
                         std::string(DescParserW::kMaxListDepth, ')');
  EXPECT_TRUE(fits.LoadDescriptor(WriteFile("desc_fits.txt", ok)));

  RecordingParser missing;
  EXPECT_FALSE(missing.LoadDescriptor("no/such/descriptor.txt"));
  // An empty error is how a caller tells a missing file from a bad command.
  EXPECT_TRUE(missing.error.empty());
}

TEST(DescriptorParser, UnquoteAndImmediates) {
  RecordingParser p;
  // A doubled quote leaves one behind, a lone inner one is dropped, and text that does not start
  // with a quote is returned unchanged.
  const std::pair<std::wstring, std::wstring> unquote[] = {{L"\"a\"\"b\"", L"a\"b"},
                                                           {L"'x y'", L"x y"},
                                                           {L"\"a\"b\"", L"ab"},
                                                           {L"bare", L"bare"},
                                                           {L"", L""}};
  for (const auto& [in, out] : unquote) EXPECT_EQ(p.Unquote(in), out);
  // Only the first character matters, so an unclosed quote and "-x" pass.
  for (const wchar_t* t : {L"0", L"-x", L"+1", L"'q", L"\"q"}) EXPECT_TRUE(p.IsImmediate(t)) << t;
  for (const wchar_t* t : {L"", L"a1", L".5", L"(1)"}) EXPECT_FALSE(p.IsImmediate(t)) << t;
}

TEST(DescriptorParser, GettersDereferenceDefinitions) {
  RecordingParser p;
  ASSERT_TRUE(p.LoadDescriptor(WriteFile("desc_defs.txt",
                                         "Define Title \"A \"\"B\"\" C\";\n"
                                         "Define Sizes (1, 0x10 -3);\n"
                                         "Define Words (one two);\n"
                                         "Define Nested (1 (2 3));\n")));
  ListDataElement args;
  ASSERT_TRUE(
      p.ParseToList(L"title plain \"q\" sizes (Sizes 4) (1.5 -2 0.25) (1 x) words nested", &args));
  const auto& e = args.elements;
  ASSERT_EQ(e.size(), 9u);

  std::wstring s;
  EXPECT_TRUE(p.GetStringValue(e[0], s));
  // The definition is stored with its quotes; they come off on reading, and each doubled one
  // becomes one.
  EXPECT_EQ(s, L"A \"B\" C");
  EXPECT_TRUE(p.GetStringValue(e[1], s));
  EXPECT_EQ(s, L"plain");
  EXPECT_TRUE(p.GetStringValue(e[2], s));
  EXPECT_EQ(s, L"q");
  EXPECT_FALSE(p.GetStringValue(e[3], s));  // defined as a list
  EXPECT_FALSE(p.GetStringValue(e[4], s));  // a list

  std::vector<int> ints;
  EXPECT_TRUE(p.GetIntValues(e[3], ints));
  // The hexadecimal 0x10 converts to 16.
  EXPECT_EQ(ints, (std::vector<int>{1, 16, -3}));
  EXPECT_FALSE(p.GetIntValues(e[4], ints));  // a nested list after resolving
  EXPECT_TRUE(ints.empty());

  EXPECT_FALSE(p.GetIntValues(e[5], ints));  // 1.5 is no integer
  std::vector<double> doubles;
  EXPECT_TRUE(p.GetDoubleValues(e[5], doubles));
  EXPECT_EQ(doubles, (std::vector<double>{1.5, -2, 0.25}));
  std::vector<std::wstring> words;
  // Neither one nor two is defined, yet this succeeds, because the elements of a definition are
  // taken as they stand.
  EXPECT_TRUE(p.GetStringValues(e[7], words));
  EXPECT_EQ(words, (std::vector<std::wstring>{L"one", L"two"}));
  EXPECT_FALSE(p.GetStringValues(e[6], words));
  EXPECT_EQ(p.error, L"Unable to Dereference \"x\"");
  EXPECT_FALSE(p.GetStringValues(e[1], words));
  // Each new report replaces the text of the one before.
  EXPECT_EQ(p.error, L"Unable to Dereference \"plain\"");
  EXPECT_FALSE(p.GetStringValues(e[8], words));  // holds a list

  ListDataElement list;
  EXPECT_TRUE(p.GetListValue(e[8], list));
  EXPECT_EQ(p.ElementToText(&list), L"(1, (2, 3))");
  // Different addresses show a deep copy; with a shared element, list and the parser would both
  // delete it.
  EXPECT_NE(list.elements[1], static_cast<ListDataElement*>(p.defineMap[L"NESTED"])->elements[1]);
  EXPECT_TRUE(p.GetListValue(e[4], list));
  // Resolving puts in the definition of Sizes as text; numbers are converted only by the numeric
  // getters.
  EXPECT_EQ(p.ElementToText(&list), L"((1, 0x10, -3), 4)");
  EXPECT_FALSE(p.GetListValue(e[0], list));  // a single value
  // The list was filled by the call before, so this shows that a failed lookup does not leave old
  // elements behind.
  EXPECT_TRUE(list.elements.empty());
  EXPECT_FALSE(p.GetListValue(e[1], list));  // not defined
  EXPECT_TRUE(list.elements.empty());
}

}  // namespace
}  // namespace Quib
