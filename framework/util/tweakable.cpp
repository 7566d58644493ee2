/*
 * Re-reads marked constants from the source files while the program runs and puts the new values
 * into the sites' records. Sites announce themselves first; the first Reparse sorts them by path
 * and counter, then scans their files and pairs an M( found in code with the next site expected on
 * that line. The text after the bracket goes to the string, integer and decimal parsers in turn,
 * and a site gets its value storage the first time one of them succeeds. Changes are detected
 * against a single newest file time, which starts at the program file's own time.
 */
#include "framework/util/tweakable.h"

#include <cctype>
#include <charconv>
#include <cstring>
#include <fstream>
#include <iostream>

#include "framework/util/path_utils.h"
#include "framework/util/string_utils.h"

namespace Quib {
namespace {

// A function-local static exists from its first use, so the box can be set or called even from
// code that runs during static construction.
TweakMessageBox& MessageBoxSlot() {
  static TweakMessageBox box;
  return box;
}

// An empty function tests false, so messages go to stderr until a box is set and again after it
// has been cleared.
void ShowMessage(const std::string& text, const std::string& caption) {
  if (const TweakMessageBox& box = MessageBoxSlot()) {
    box(text, caption);
    return;
  }
  std::cerr << caption << ": " << text << std::endl;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsLetter(char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0; }
bool IsIdentifierStart(char c) { return IsLetter(c) || c == '_'; }
bool IsIdentifierChar(char c) { return IsIdentifierStart(c) || IsDigit(c); }

// A string literal with the escapes \" \\ \n \t; white space after it is skipped.
bool ParseString(const std::string& text, std::string& value) {
  // The value is written only on success, so ParseValue can go on to the next parser with this
  // result still at its default. Parsing ends at the closing quote; the text behind it is not
  // looked at.
  if (text.empty() || text[0] != '"') return false;
  std::string result;
  size_t i = 1;
  for (;;) {
    if (i >= text.size()) return false;
    char c = text[i++];
    if (c == '"') break;
    if (c == '\\') {
      if (i >= text.size()) return false;
      switch (text[i++]) {
        case '"':
          result += '"';
          break;
        case '\\':
          result += '\\';
          break;
        case 'n':
          result += '\n';
          break;
        case 't':
          result += '\t';
          break;
        default:
          return false;
      }
    } else {
      result += c;
    }
  }
  value = result;
  return true;
}

// An optional minus, digits, optionally a point and digits, then ")" or "f)".
bool ParseDouble(const std::string& text, double& value) {
  size_t i = 0;
  if (i < text.size() && text[i] == '-') ++i;
  size_t digits = i;
  while (i < text.size() && IsDigit(text[i])) ++i;
  // At least one digit must come before the point: "5.)" is accepted, ".5)" is not.
  if (i == digits) return false;
  if (i < text.size() && text[i] == '.') {
    ++i;
    while (i < text.size() && IsDigit(text[i])) ++i;
  }
  // The suffix f is checked but stays outside the converted range: for "1.5f)" end is 3, and
  // from_chars must consume exactly those three characters.
  size_t end = i;
  if (i < text.size() && text[i] == 'f') ++i;
  if (i >= text.size() || text[i] != ')') return false;
  double parsed = 0.0;
  auto result = std::from_chars(text.data(), text.data() + end, parsed);
  if (result.ec != std::errc() || result.ptr != text.data() + end) return false;
  value = parsed;
  return true;
}

}  // namespace

void SetTweakMessageBox(TweakMessageBox box) { MessageBoxSlot() = std::move(box); }

// Splits from the back because a path may itself contain digits and commas.
// "QUIBMODVALsrc/farm.cpp17,120" gives "src/farm.cpp", 17 and 120. The digits directly before the
// last comma all go to the counter, so the path must not end in a digit. The outputs are left
// alone on failure.
bool SplitTweakSiteText(const char* text, std::string& path, int& counter, int& line) {
  const size_t markerLength = sizeof(kTweakMarker) - 1;
  if (text == nullptr || std::strncmp(text, kTweakMarker, markerLength) != 0) return false;
  std::string rest(text + markerLength);
  // Reading backwards: digits, one comma, digits, and a path before them.
  size_t end = rest.size();
  size_t i = end;
  while (i > 0 && IsDigit(rest[i - 1])) --i;
  size_t lineStart = i;
  if (lineStart == end || i == 0 || rest[i - 1] != ',') return false;
  size_t comma = --i;
  while (i > 0 && IsDigit(rest[i - 1])) --i;
  size_t counterStart = i;
  if (counterStart == comma || counterStart == 0) return false;
  // Nine digits always fit an int.
  if (comma - counterStart > 9 || end - lineStart > 9) return false;
  path = rest.substr(0, counterStart);
  counter = std::stoi(rest.substr(counterStart, comma - counterStart));
  line = std::stoi(rest.substr(lineStart));
  return true;
}

TweakableRegistry::TweakableRegistry(std::string programPath)
    : mProgramPath(std::move(programPath)) {}

TweakableRegistry::~TweakableRegistry() = default;

// Only the pointer is stored, so the record must live as long as the registry is used. Its text is
// not examined before the first reparse.
void TweakableRegistry::AddSite(TweakSiteRecord* record) {
  if (record != nullptr) mAnnounced.push_back(record);
}

void TweakableRegistry::FindSites() {
  // A source file saved after the program was built is newer than this time and so counts as
  // changed on the first reparse.
  mLastChangeTime = FileModifiedTime(mProgramPath);
  for (TweakSiteRecord* record : mAnnounced) {
    std::string path;
    int counter = 0;
    int line = 0;
    if (!SplitTweakSiteText(record->mText, path, counter, line)) continue;
    FileEntry& entry = mFiles[path];
    entry.mRegistered = true;
    // The map is ordered by counter, which rises in the order the macros are expanded; ParseFile
    // depends on that to tell apart several sites on one line. A second record with the same path
    // and counter replaces the first.
    entry.mSites[counter] = SiteRef{record, line};
  }
}

// Gives the record its storage and clears the flag, without which TweakedValue ignores the value.
// Values are separate heap objects because records keep raw pointers to them while mValues may
// grow.
void TweakableRegistry::Register(TweakSiteRecord* record) {
  std::string path;
  int counter = 0;
  int line = 0;
  if (record == nullptr || !SplitTweakSiteText(record->mText, path, counter, line)) return;
  mFiles[path].mRegistered = true;
  mValues.push_back(std::make_unique<TweakValue>());
  record->mValue = mValues.back().get();
  record->mFlag = 0;
}

bool TweakableRegistry::Reparse() {
  // Zero marks the first call. Sites have to be announced before it, since the list is not read
  // again once a time has been taken.
  if (mLastChangeTime == 0) FindSites();

  bool changed = false;
  std::string parsed;
  for (auto& [path, entry] : mFiles) {
    if (!entry.mRegistered) continue;
    int64_t time = FileModifiedTime(path);
    // The time decides only what is reported: a file is parsed whether or not it changed.
    if (time > mLastChangeTime) {
      mLastChangeTime = time;
      changed = true;
    }
    if (!parsed.empty()) parsed += "\r\n  ";
    parsed += path;
    // The first failing file ends the run; values already patched from earlier files stay in
    // place.
    if (!ParseFile(path, entry)) return false;
  }
  if (changed) return true;
  ShowMessage("WARNING: No file changes detected.  Files parsed: \r\n  " +
                  (parsed.empty() ? std::string("none") : parsed),
              "MODVAL WARNING!");
  return false;
}

// Follows strings and comments across lines so that an M( inside them is not taken for a site. On
// failure a message has been shown, and values parsed before that point remain set.
bool TweakableRegistry::ParseFile(const std::string& path, FileEntry& entry) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    ShowMessage("ERROR: Unable to open " + path + " for reparsing.", "MODVAL ERROR!");
    return false;
  }

  enum class State { Code, String, LineComment, BlockComment };
  State state = State::Code;
  auto site = entry.mSites.begin();
  int lineNumber = 0;
  std::string line;
  while (std::getline(in, line)) {
    ++lineNumber;
    // The file is read in binary mode, so a carriage return must go before the test for a
    // continuing backslash at the end of the line.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    bool continued = !line.empty() && line.back() == '\\';

    // This state is entered only when a // comment ends in a backslash; it lasts until a line
    // without one.
    if (state == State::LineComment) {
      if (!continued) state = State::Code;
      continue;
    }
    size_t i = 0;
    while (i < line.size()) {
      char c = line[i];
      if (state == State::String) {
        if (c == '\\') {
          i += 2;  // escapes the next character, or continues the string on the next line
        } else {
          if (c == '"') state = State::Code;
          ++i;
        }
      } else if (state == State::BlockComment) {
        if (c == '*' && i + 1 < line.size() && line[i + 1] == '/') {
          state = State::Code;
          i += 2;
        } else {
          ++i;
        }
      } else if (c == '"') {
        state = State::String;
        ++i;
      } else if (c == '/' && i + 1 < line.size() && line[i + 1] == '/') {
        state = continued ? State::LineComment : State::Code;
        break;
      } else if (c == '/' && i + 1 < line.size() && line[i + 1] == '*') {
        state = State::BlockComment;
        i += 2;
      } else {
        if (c == '(') {
          // M( or M1( ... M9(, where the M does not follow a letter.
          size_t m = std::string::npos;
          if (i >= 1 && line[i - 1] == 'M') {
            m = i - 1;
          } else if (i >= 2 && line[i - 1] >= '1' && line[i - 1] <= '9' && line[i - 2] == 'M') {
            m = i - 2;
          }
          if (m != std::string::npos && (m == 0 || !IsLetter(line[m - 1]))) {
            while (site != entry.mSites.end() && site->second.mLine < lineNumber) ++site;
            // A marker with no site on its line is passed over, for example one in code that the
            // preprocessor left out.
            if (site != entry.mSites.end() && site->second.mLine == lineNumber) {
              TweakSiteRecord* record = site->second.mRecord;
              ++site;
              if (!ParseValue(line.substr(i + 1), record)) {
                ShowMessage(
                    Format("ERROR in %s on line %d.  Parsing Error.", path.c_str(), lineNumber),
                    "MODVAL ERROR");
                return false;
              }
            }
          }
        }
        ++i;
      }
    }
  }

  // The line reported is the last one read, not the one where the string or comment began.
  const char* failure = nullptr;
  if (state == State::String) failure = "ERROR in %s on line %d: Error parsing quotes";
  if (state == State::LineComment) failure = "ERROR in %s on line %d: Error parsing line comment";
  if (state == State::BlockComment) failure = "ERROR in %s on line %d: Error parsing block comment";
  if (failure != nullptr) {
    ShowMessage(Format(failure, path.c_str(), lineNumber), "MODVAL ERROR");
    return false;
  }
  return true;
}

// Accepts a registered name, a hex number or a decimal with an optional minus, each followed
// directly by ")".
bool TweakableRegistry::ParseInteger(const std::string& text, int& value) const {
  if (text.empty()) return false;
  size_t i = 0;
  if (IsIdentifierStart(text[0])) {
    while (i < text.size() && IsIdentifierChar(text[i])) ++i;
    if (i >= text.size() || text[i] != ')') return false;
    auto found = mNamedIntegers.find(text.substr(0, i));
    if (found == mNamedIntegers.end()) return false;
    value = found->second;
    return true;
  }
  // Values are kept to 32 bits; anything longer is not a value.
  if (text.size() > 1 && (text[1] == 'x' || text[1] == 'X') && text[0] == '0') {
    uint32_t v = 0;
    i = 2;
    while (i < text.size() && std::isxdigit(static_cast<unsigned char>(text[i]))) {
      // Eight hex digits fill 32 bits: 0xFFFFFFFF is accepted and becomes -1.
      if (i - 2 >= 8) return false;
      char c = static_cast<char>(std::tolower(static_cast<unsigned char>(text[i])));
      v = v * 16 + static_cast<uint32_t>(IsDigit(c) ? c - '0' : c - 'a' + 10);
      ++i;
    }
    if (i == 2 || i >= text.size() || text[i] != ')') return false;
    value = static_cast<int>(v);
    return true;
  }
  bool negative = text[0] == '-';
  i = negative ? 1 : 0;
  size_t digits = i;
  uint64_t v = 0;
  while (i < text.size() && IsDigit(text[i])) {
    v = v * 10 + static_cast<uint64_t>(text[i] - '0');
    // Checking after each digit keeps v far from overflowing 64 bits.
    if (v > 0xFFFFFFFFull) return false;
    ++i;
  }
  if (i == digits || i >= text.size() || text[i] != ')') return false;
  uint32_t u = static_cast<uint32_t>(v);
  // The minus is applied in unsigned arithmetic, which wraps: for -4, 0 - 4 is 0xFFFFFFFC, which
  // converts to -4.
  value = static_cast<int>(negative ? 0u - u : u);
  return true;
}

// The chain stops at the first parser that succeeds, so the other results stay zero or empty;
// TweakedValue depends on this to tell an int from a double. Integers are tried before decimals so
// that 3 lands in mInt. 5000000000 is too large for ParseInteger and ends up in mDouble.
bool TweakableRegistry::ParseValue(const std::string& text, TweakSiteRecord* record) {
  std::string s;
  int n = 0;
  double d = 0.0;
  if (!ParseString(text, s) && !ParseInteger(text, n) && !ParseDouble(text, d)) return false;
  if (record->mFlag != 0) Register(record);
  if (record->mValue == nullptr) return false;
  record->mValue->mInt = n;
  record->mValue->mDouble = d;
  // A const char* that TweakedValue returned earlier points into this string and must not be used
  // after the assignment.
  record->mValue->mString = s;
  record->mValue->mSet = 1;
  return true;
}

// Built on first use, so sites that announce themselves from static constructors find it whatever
// the order of initialization.
TweakableRegistry& Tweakables() {
  static TweakableRegistry registry("/proc/self/exe");
  return registry;
}

bool ReparseTweakables() { return Tweakables().Reparse(); }

void RegisterTweakable(TweakSiteRecord* record) { Tweakables().Register(record); }

void AddTweakableSite(TweakSiteRecord* record) { Tweakables().AddSite(record); }

std::map<std::string, int>& TweakableNamedIntegers() { return Tweakables().NamedIntegers(); }

}  // namespace Quib
