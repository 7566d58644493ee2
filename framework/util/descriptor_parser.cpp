/*
 * Turns a text file into commands and runs them one at a time. LoadDescriptor pulls characters
 * through DescriptorFile, drops comment lines and gathers text up to a ';'; ParseCommand has
 * ParseToList split that text into a tree of words and lists and passes it to the deriving class's
 * ExecuteCommand. The getters turn a command's arguments into strings, numbers or lists, replacing
 * names by their entries in defineMap. A false result from any command ends the load.
 */
#include "framework/util/descriptor_parser.h"

#include <cstdint>
#include "framework/util/pak_interface.h"
#include "framework/util/string_utils.h"

namespace Quib {

namespace {

// Characters of a descriptor file: 8-bit, or 16-bit in either byte order as
// told by the byte-order mark. Answers -1 at the end.
class DescriptorFile {
 public:
  // The first two bytes are read as a probe; when they are no byte-order mark they belong to the
  // text, so the file is rewound.
  explicit DescriptorFile(const std::string& name) : file_(PakFileOpen(name.c_str(), "rb")) {
    if (!file_) return;
    int a = PakFileGetC(file_);
    int b = PakFileGetC(file_);
    if (a == 0xFF && b == 0xFE) {
      wide_ = true;
    } else if (a == 0xFE && b == 0xFF) {
      wide_ = true;
      bigEndian_ = true;
    } else {
      PakFileSeek(file_, 0, 0);
    }
  }
  ~DescriptorFile() {
    if (file_) PakFileClose(file_);
  }
  DescriptorFile(const DescriptorFile&) = delete;
  DescriptorFile& operator=(const DescriptorFile&) = delete;

  bool IsOpen() const { return file_ != nullptr; }

  // Needs an open file; LoadDescriptor checks IsOpen first.
  int Next() {
    if (!wide_) return PakFileGetC(file_);
    uint16_t unit = PakFileGetWC(file_);
    // 0xFFFF is the same in either byte order, so the end can be tested before the swap.
    if (unit == 0xFFFF) return -1;
    if (bigEndian_) unit = static_cast<uint16_t>((unit >> 8) | (unit << 8));
    return unit;
  }

 private:
  PakFileHandle* file_;
  bool wide_ = false;
  bool bigEndian_ = false;
};

// A comma counts as plain space, so "1,,2" gives two elements and no empty one between them. '\r'
// is not listed because LoadDescriptor drops it.
inline bool IsSeparator(wchar_t c) { return c == L' ' || c == L'\t' || c == L'\n' || c == L','; }

inline std::wstring DereferenceError(const std::wstring& name) {
  return L"Unable to Dereference \"" + name + L"\"";
}

}  // namespace

DataElement::~DataElement() = default;

DataElement* SingleDataElementW::Clone() const { return new SingleDataElementW(text); }

ListDataElement::ListDataElement(const ListDataElement& other) : DataElement(true) {
  elements.reserve(other.elements.size());
  for (const DataElement* e : other.elements) elements.push_back(e->Clone());
}

ListDataElement& ListDataElement::operator=(const ListDataElement& other) {
  if (this == &other) return *this;
  std::vector<DataElement*> copies;
  copies.reserve(other.elements.size());
  // The copies are made before Clear because other may be a list nested inside this one, which
  // Clear would destroy.
  for (const DataElement* e : other.elements) copies.push_back(e->Clone());
  Clear();
  elements = std::move(copies);
  return *this;
}

ListDataElement::~ListDataElement() { Clear(); }

void ListDataElement::Clear() {
  // Deleting a nested list runs its own Clear, so the whole tree goes.
  for (DataElement* e : elements) delete e;
  elements.clear();
}

DataElement* ListDataElement::Clone() const { return new ListDataElement(*this); }

DescParserW::DescParserW() = default;

// The definitions belong to the deriving class, which destroys them.
DescParserW::~DescParserW() { defineMap.clear(); }

bool DescParserW::ReportError(const std::wstring& text) {
  error = text;
  return false;
}

DataElement* DescParserW::FindDefine(const std::wstring& name) {
  // Only upper-case keys can be found, so whoever fills defineMap has to convert the name first.
  auto it = defineMap.find(ToUpperW(name));
  return it == defineMap.end() ? nullptr : it->second;
}

bool DescParserW::LoadDescriptor(const std::string& fileName) {
  error.clear();
  currentLine = 0;
  DescriptorFile file(fileName);
  // A file that does not open fails with error left empty, which tells it apart from a command
  // that was reported.
  if (!file.IsOpen()) return false;

  bool ok = true;
  int lineCounter = 0;
  int c = 0;
  currentCommand.clear();
  // Each pass gathers and runs one command. The end of the file also ends a command, so the last
  // one needs no ';'.
  while (ok && c >= 0) {
    // The text after a ';' counts as a line start, so in "3; # note; more" the '#' opens a comment
    // that runs to the end of the line, its own ';' included.
    bool atLineStart = true;
    bool inComment = false;
    bool inSingle = false;
    bool inDouble = false;
    bool escapePending = false;
    for (;;) {
      c = file.Next();
      if (c < 0) break;
      wchar_t ch = static_cast<wchar_t>(c);
      if (ch == L'\r') continue;
      // Counted before anything is skipped, so blank and comment lines keep the line numbers
      // right.
      if (ch == L'\n') ++lineCounter;
      if (atLineStart) {
        // Indentation and blank lines add nothing; the newline that ended the line before is
        // already in the command and separates the words.
        if (ch == L' ' || ch == L'\t' || ch == L'\n') continue;
        atLineStart = false;
        if (ch == L'#') {
          inComment = true;
          continue;
        }
      }
      if (ch == L'\n') {
        atLineStart = true;
        if (inComment) {
          inComment = false;
          continue;
        }
      } else if (inComment) {
        continue;
      }
      bool inQuotes = inSingle || inDouble;
      // The backslash is held back for one character, so that an escaped quote does not toggle the
      // quote state and expose a later ';'.
      if (ch == L'\\' && inQuotes && !escapePending) {
        escapePending = true;
        continue;
      }
      if (ch == L'\'' && !inDouble && !escapePending) {
        inSingle = !inSingle;
      } else if (ch == L'"' && !inSingle && !escapePending) {
        inDouble = !inDouble;
      } else if (ch == L';' && !inQuotes && (options & 1)) {
        break;
      }
      if (escapePending) {
        // The backslash goes back into the command because ParseToList does the actual unescaping
        // and must see it too.
        currentCommand.push_back(L'\\');
        escapePending = false;
      }
      if (currentCommand.empty()) currentLine = lineCounter + 1;
      currentCommand.push_back(ch);
    }
    // Nothing is gathered between two ';' in a row or after the last one, and such an empty
    // command is skipped.
    if (!currentCommand.empty()) ok = ParseCommand(currentCommand);
    currentCommand.clear();
  }
  currentCommand.clear();
  // The line is gone once the load returns, so a ReportError override that wants it has to read it
  // during the call.
  currentLine = 0;
  return ok;
}

bool DescParserW::ParseCommand(const std::wstring& text) {
  // The list and its elements die when this returns, so ExecuteCommand has to clone whatever it
  // keeps.
  ListDataElement list;
  if (!ParseToList(text, &list)) return false;
  if (list.elements.empty()) return true;
  if (list.elements.front()->isList) return ReportError(L"Missing Command");
  return ExecuteCommand(list);
}

bool DescParserW::ParseToList(const std::wstring& text, ListDataElement* list, bool isSubList,
                              size_t* position) {
  size_t local = 0;
  // A nested call advances the caller's position, so on return the caller goes on right after the
  // sublist's ')'.
  size_t& pos = position ? *position : local;
  bool inSingle = false;
  bool inDouble = false;
  bool escapePending = false;
  // Null between words. The list owns a token from its creation, so the error returns leak
  // nothing.
  SingleDataElementW* token = nullptr;
  auto add = [&](wchar_t c) {
    if (!token) {
      token = new SingleDataElementW();
      list->elements.push_back(token);
    }
    token->text.push_back(c);
  };
  for (;;) {
    if (pos >= text.size()) {
      if (inSingle) return ReportError(L"Unterminated Single Quotes");
      if (inDouble) return ReportError(L"Unterminated Double Quotes");
      if (isSubList) return ReportError(L"Unterminated List");
      return true;
    }
    wchar_t c = text[pos++];
    if (escapePending) {
      // An escaped character loses its backslash and cannot open or close quotes: 'a\'b' is stored
      // as 'a'b'.
      add(c);
      escapePending = false;
      continue;
    }
    // Quote characters stay in the token, since IsImmediate and ResolveList later tell a string
    // from a name by them.
    if (c == L'\'' && !inDouble) {
      inSingle = !inSingle;
    } else if (c == L'"' && !inSingle) {
      inDouble = !inDouble;
    }
    if (c == L'\\') {
      escapePending = true;
    } else if (inSingle || inDouble) {
      add(c);
    } else if (c == L')') {
      if (isSubList) return true;
      return ReportError(L"Unexpected List End");
    } else if (c == L'(') {
      // A list has to be set off from the word before it: "x (1)" parses, "x(1)" does not.
      if (token || listDepth_ >= kMaxListDepth) return ReportError(L"Unexpected List Start");
      auto* sub = new ListDataElement();
      list->elements.push_back(sub);
      ++listDepth_;
      bool ok = ParseToList(text, sub, true, &pos);
      // Undone before the failure return too, so the next parse starts again from depth 0.
      --listDepth_;
      if (!ok) return false;
    } else if (IsSeparator(c)) {
      token = nullptr;
    } else {
      add(c);
    }
  }
}

std::wstring DescParserW::Unquote(const std::wstring& text) {
  if (text.empty() || (text[0] != L'\'' && text[0] != L'"')) return text;
  wchar_t q = text[0];
  std::wstring out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    // A quote is kept only when another comes right before it, so "a""b" becomes a"b and the outer
    // pair disappears.
    if (text[i] != q || (i > 0 && text[i - 1] == q)) out.push_back(text[i]);
  }
  return out;
}

bool DescParserW::IsImmediate(const std::wstring& text) {
  if (text.empty()) return false;
  // The first character decides alone: -x counts as a value, while .5 is taken for a name and has
  // to be written 0.5.
  wchar_t c = text[0];
  return (c >= L'0' && c <= L'9') || c == L'-' || c == L'+' || c == L'\'' || c == L'"';
}

std::wstring DescParserW::ElementToText(const DataElement* element) {
  if (!element->isList) return static_cast<const SingleDataElementW*>(element)->text;
  const auto* list = static_cast<const ListDataElement*>(element);
  std::wstring out = L"(";
  for (size_t i = 0; i < list->elements.size(); ++i) {
    if (i > 0) out += L", ";
    out += ElementToText(list->elements[i]);
  }
  out += L")";
  return out;
}

bool DescParserW::ResolveList(const ListDataElement* source, ListDataElement* destination) {
  // Cleared before the source is read, so the two must be different lists. After a failure the
  // destination may hold the elements resolved so far.
  destination->Clear();
  for (const DataElement* e : source->elements) {
    if (e->isList) {
      auto* sub = new ListDataElement();
      destination->elements.push_back(sub);
      if (!ResolveList(static_cast<const ListDataElement*>(e), sub)) return false;
      continue;
    }
    const std::wstring& text = static_cast<const SingleDataElementW*>(e)->text;
    if (text.empty()) continue;
    // Tested ahead of IsImmediate, which accepts quoted text as well and would leave the quotes
    // on.
    if (text[0] == L'\'' || text[0] == L'"') {
      destination->elements.push_back(new SingleDataElementW(Unquote(text)));
    } else if (IsImmediate(text)) {
      destination->elements.push_back(e->Clone());
    } else {
      DataElement* def = FindDefine(text);
      if (!def) return ReportError(DereferenceError(text));
      // Names inside the definition are not looked up in turn, so definitions that refer to each
      // other cannot loop.
      destination->elements.push_back(def->Clone());
    }
  }
  return true;
}

bool DescParserW::GetStringValue(const DataElement* element, std::wstring& out) {
  out.clear();
  if (element->isList) return false;
  const std::wstring& text = static_cast<const SingleDataElementW*>(element)->text;
  if (DataElement* def = FindDefine(text)) {
    if (def->isList) return false;
    out = Unquote(static_cast<const SingleDataElementW*>(def)->text);
  } else {
    // An undefined name stands for itself here, whereas GetStringValues reports it as an error.
    out = Unquote(text);
  }
  return true;
}

bool DescParserW::GetStringValues(const DataElement* element, std::vector<std::wstring>& out) {
  out.clear();
  ListDataElement resolved;
  const ListDataElement* list;
  if (element->isList) {
    if (!ResolveList(static_cast<const ListDataElement*>(element), &resolved)) return false;
    // Points either at the local resolved copy or straight into defineMap, so it is only good
    // within this call.
    list = &resolved;
  } else {
    const std::wstring& name = static_cast<const SingleDataElementW*>(element)->text;
    DataElement* def = FindDefine(name);
    if (!def) return ReportError(DereferenceError(name));
    if (!def->isList) return false;
    list = static_cast<const ListDataElement*>(def);
  }
  for (const DataElement* e : list->elements) {
    // Happens also when a name inside the list is defined as a list: with Sizes as (1, 2), (Sizes
    // 4) resolves to ((1, 2), 4).
    if (e->isList) {
      out.clear();
      return false;
    }
    out.push_back(static_cast<const SingleDataElementW*>(e)->text);
  }
  return true;
}

bool DescParserW::GetListValue(const DataElement* element, ListDataElement& out) {
  out.Clear();
  if (element->isList) return ResolveList(static_cast<const ListDataElement*>(element), &out);
  DataElement* def = FindDefine(static_cast<const SingleDataElementW*>(element)->text);
  if (!def || !def->isList) return false;
  // A deep copy, so the caller can change or destroy it without touching the definition.
  out = *static_cast<const ListDataElement*>(def);
  return true;
}

namespace {

// Converts every string in order; the first that does not convert fails.
template <class T>
bool ConvertAll(const std::vector<std::wstring>& texts, std::vector<T>& out,
                bool (*parse)(const std::wstring&, T*)) {
  for (const std::wstring& t : texts) {
    T v;
    // Values converted before the failing one stay in out.
    if (!parse(t, &v)) return false;
    out.push_back(v);
  }
  return true;
}

}  // namespace

bool DescParserW::GetIntValues(const DataElement* element, std::vector<int>& out) {
  out.clear();
  std::vector<std::wstring> texts;
  // Text that is no number answers false without setting error; an undefined name does set it.
  return GetStringValues(element, texts) && ConvertAll(texts, out, &ParseIntW);
}

bool DescParserW::GetDoubleValues(const DataElement* element, std::vector<double>& out) {
  out.clear();
  std::vector<std::wstring> texts;
  return GetStringValues(element, texts) && ConvertAll(texts, out, &ParseDoubleW);
}

}  // namespace Quib
