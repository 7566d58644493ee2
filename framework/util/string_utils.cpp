/*
 * Converts, trims, parses, formats and searches byte strings and wide strings. The two integer
 * parsers share one template, and so do the formatters, which run a small callback again with a
 * larger buffer until the text fits. The number parsers write their output even when they fail,
 * setting it to 0, so a caller has to look at the returned flag. Case changes go through the C
 * library one character at a time and so follow the current C locale.
 */
#include "framework/util/string_utils.h"

#include <cctype>
#include <cstdio>
#include <cwchar>
#include <cwctype>
#include <vector>

namespace Quib {
namespace {

// The stack buffer of the formatters and the limit of their heap buffers.
constexpr int FormatStackSize = 160;
// Tested before each doubling, so the last buffer may be larger: 160 doubled 13 times gives
// 1310720, and text is cut there.
constexpr int FormatMaxCapacity = 1000000;

// Sums in unsigned arithmetic, where overflow wraps by definition, and converts to int at the end.
// A lone "-" or "0x" succeeds with 0, because no digit is required.
template <typename Char>
bool ParseIntT(const std::basic_string<Char>& text, int* out) {
  *out = 0;
  if (text.empty()) return false;
  unsigned value = 0;  // wraps on overflow
  unsigned base = 10;
  bool negative = false;
  for (size_t i = 0; i < text.size(); ++i) {
    Char c = text[i];
    if (i == 0 && c == '-') {
      negative = true;
    } else if (c >= '0' && c <= '9') {
      value = value * base + static_cast<unsigned>(c - '0');
    } else if (base == 16 && c >= 'a' && c <= 'f') {
      value = value * base + static_cast<unsigned>(c - 'a' + 10);
    } else if (base == 16 && c >= 'A' && c <= 'F') {
      value = value * base + static_cast<unsigned>(c - 'A' + 10);
    } else if (i == 1 && (c == 'x' || c == 'X') && value == 0 && !negative) {
      // Reached only at the second character, after a single 0 and no sign: "0x1f" switches the
      // base, while "00x1" and "-0x10" fail.
      base = 16;
    } else {
      *out = 0;
      return false;
    }
  }
  if (negative) value = 0u - value;
  *out = static_cast<int>(value);
  return true;
}

// The callback may run many times, so it must leave its arguments usable. It returns the length of
// the text; a negative result or one above the capacity both mean trying a larger buffer.
template <typename Char, typename Formatter>
std::basic_string<Char> FormatGrowing(Formatter&& format) {
  Char stackBuffer[FormatStackSize + 1];
  int len = format(stackBuffer, FormatStackSize + 1);
  if (len >= 0 && len <= FormatStackSize) return std::basic_string<Char>(stackBuffer, len);
  int capacity = FormatStackSize;
  std::vector<Char> heap;
  do {
    capacity *= 2;
    // The extra element is for the terminator. Zero filling makes the buffer read as empty if a
    // failed call wrote nothing.
    heap.assign(static_cast<size_t>(capacity) + 1, Char());
    len = format(heap.data(), capacity + 1);
  } while ((len < 0 || len > capacity) && capacity < FormatMaxCapacity);
  if (len < 0) {
    // The formatter failed outright or the text never fit: keep what was written.
    return std::basic_string<Char>(heap.data());
  }
  if (len > capacity) len = capacity;  // cut at the largest capacity
  return std::basic_string<Char>(heap.data(), static_cast<size_t>(len));
}

}  // namespace

std::string ToUpper(const std::string& text) {
  std::string out(text);
  // std::toupper is undefined for negative values other than EOF, so a signed char has to pass
  // through unsigned char first.
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

std::string ToLower(const std::string& text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

std::wstring ToUpperW(const std::wstring& text) {
  std::wstring out(text);
  for (wchar_t& c : out) c = static_cast<wchar_t>(std::towupper(static_cast<wint_t>(c)));
  return out;
}

std::wstring WidenString(const std::string& text) {
  std::wstring out;
  out.reserve(text.size());
  // Without the inner cast a signed byte such as 0xE4 would be sign-extended instead of becoming
  // 228.
  for (char c : text) out += static_cast<wchar_t>(static_cast<unsigned char>(c));
  return out;
}

std::string NarrowString(const std::wstring& text) {
  // The default locale converts the characters 0..255 to the byte of the same
  // value and nothing else.
  std::string out;
  out.reserve(text.size());
  for (wchar_t c : text) {
    // One such character discards the whole result, which a caller cannot tell from empty input.
    if (static_cast<unsigned long>(c) > 0xFF) return std::string();
    out += static_cast<char>(static_cast<unsigned char>(c));
  }
  return out;
}

std::string TrimSpace(const std::string& text) {
  size_t first = 0;
  while (first < text.size() && std::isspace(static_cast<unsigned char>(text[first]))) ++first;
  size_t last = text.size();
  while (last > first && std::isspace(static_cast<unsigned char>(text[last - 1]))) --last;
  return text.substr(first, last - first);
}

bool ParseInt(const std::string& text, int* out) { return ParseIntT(text, out); }
bool ParseIntW(const std::wstring& text, int* out) { return ParseIntT(text, out); }

// Adds each digit after the point with a shrinking weight: "1.25" is 1 + 2 * 0.1 + 5 * 0.01, so
// small rounding errors can build up. The point is '.' in every locale, and a lone "-" or "."
// succeeds with zero.
bool ParseDoubleW(const std::wstring& text, double* out) {
  *out = 0;
  if (text.empty()) return false;
  double value = 0;
  double fraction = 0.1;
  bool afterPoint = false;
  bool negative = false;
  for (size_t i = 0; i < text.size(); ++i) {
    wchar_t c = text[i];
    if (i == 0 && c == L'-') {
      negative = true;
    } else if (c >= L'0' && c <= L'9') {
      if (!afterPoint) {
        value = value * 10 + (c - L'0');
      } else {
        value += (c - L'0') * fraction;
        fraction /= 10;
      }
    } else if (c == L'.' && !afterPoint) {
      afterPoint = true;
    } else {
      *out = 0;
      return false;
    }
  }
  *out = negative ? -value : value;
  return true;
}

std::wstring FormatWithThousands(int value) {
  if (value == 0) return L"0";
  if (value < 0) return std::wstring();
  std::wstring out;
  int digits = 0;
  while (value > 0) {
    // Digits are put in from the right: for 1234 the comma goes in after 4, 3 and 2, just before
    // the 1.
    if (digits > 0 && digits % 3 == 0) out.insert(out.begin(), L',');
    out.insert(out.begin(), static_cast<wchar_t>(L'0' + value % 10));
    value /= 10;
    ++digits;
  }
  return out;
}

std::string Format(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string out = FormatV(format, args);
  va_end(args);
  return out;
}

std::string FormatV(const char* format, va_list args) {
  return FormatGrowing<char>([&](char* buffer, int size) {
    va_list copy;
    // Formatting uses up a va_list, so each attempt needs its own copy.
    va_copy(copy, args);
    int n = std::vsnprintf(buffer, static_cast<size_t>(size), format, copy);
    va_end(copy);
    return n;
  });
}

std::wstring FormatW(const wchar_t* format, ...) {
  va_list args;
  va_start(args, format);
  std::wstring out = FormatVW(format, args);
  va_end(args);
  return out;
}

std::wstring FormatVW(const wchar_t* format, va_list args) {
  return FormatGrowing<wchar_t>([&](wchar_t* buffer, int size) {
    va_list copy;
    va_copy(copy, args);
    // Returns a negative number when the buffer is too small, not the needed length as vsnprintf
    // does, so the size can only be found by growing.
    int n = std::vswprintf(buffer, static_cast<size_t>(size), format, copy);
    va_end(copy);
    return n;
  });
}

std::wstring DecodeXmlEntities(const std::wstring& text) {
  struct Entity {
    const wchar_t* name;
    wchar_t ch;
  };
  static const Entity entities[] = {{L"lt", L'<'},   {L"amp", L'&'},   {L"gt", L'>'},
                                    {L"quot", L'"'}, {L"apos", L'\''}, {L"nbsp", L' '},
                                    {L"cr", L'\n'}};
  std::wstring out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != L'&') {
      out += text[i];
      continue;
    }
    // Takes the nearest ';' at any distance, and all the text between counts as the name. An
    // unknown name is dropped along with its ';'.
    size_t semi = text.find(L';', i + 1);
    if (semi == std::wstring::npos) {
      out += text[i];
      continue;
    }
    std::wstring name = text.substr(i + 1, semi - i - 1);
    wchar_t ch = L'&';
    for (const Entity& e : entities) {
      if (name == e.name) {
        ch = e.ch;
        break;
      }
    }
    out += ch;
    // Resumes after the ';', and decoded characters are not read again: "&amp;lt;" becomes "&lt;",
    // not "<".
    i = semi;
  }
  return out;
}

// Tries each start position in turn; an empty sought text matches at 0, but an empty text has no
// position to try and gives -1. The inner loop stops at either terminator, so it does not read
// past the end.
int FindNoCase(const char* text, const char* sought) {
  if (!text || !sought) return -1;
  for (int i = 0; text[i] != 0; ++i) {
    int j = 0;
    while (sought[j] != 0 && text[i + j] != 0 &&
           std::tolower(static_cast<unsigned char>(text[i + j])) ==
               std::tolower(static_cast<unsigned char>(sought[j])))
      ++j;
    if (sought[j] == 0) return i;
  }
  return -1;
}

}  // namespace Quib
