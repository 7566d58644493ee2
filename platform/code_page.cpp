/*
 * Converts between wide text and bytes in either a one-byte code page or UTF-8. Encoding replaces
 * what it cannot represent, while decoding UTF-8 stops at the first malformed sequence. Each
 * direction builds a local result and swaps it into the output only at the end, so a failure
 * leaves the caller's string untouched.
 */
#include "platform/code_page.h"

#include <cstdint>

namespace platform {
namespace {

bool IsAnsi(unsigned cp) { return cp == AnsiCodePage || cp == Latin1CodePage || cp == 28591; }

void AppendUtf8(std::string& out, uint32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    // For example, U+00E9 becomes C3 A9: the top bits give 0xC0 | 3 and the low six give 0x80 |
    // 0x29.
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

void AppendUtf16(std::wstring& out, uint32_t c) {
  if (c < 0x10000) {
    out += static_cast<wchar_t>(c);
  } else {
    // For example, U+1F600 leaves 0xF600, whose upper ten bits give D83D and lower ten DE00.
    c -= 0x10000;
    out += static_cast<wchar_t>(0xD800 + (c >> 10));
    out += static_cast<wchar_t>(0xDC00 + (c & 0x3FF));
  }
}

}  // namespace

bool WideToMultiByte(unsigned code_page, std::wstring_view in, std::string& out) {
  std::string result;
  result.reserve(in.size());
  if (IsAnsi(code_page)) {
    for (size_t i = 0; i < in.size(); ++i) {
      // Only the low 16 bits count, since wchar_t may be wider than a UTF-16 code unit.
      const uint32_t c = static_cast<uint32_t>(in[i]) & 0xFFFF;
      result += c <= 0xFF ? static_cast<char>(c) : '?';
      // A surrogate pair is one character, so it becomes one "?".
      if (c >= 0xD800 && c < 0xDC00 && i + 1 < in.size()) {
        const uint32_t lo = static_cast<uint32_t>(in[i + 1]) & 0xFFFF;
        if (lo >= 0xDC00 && lo < 0xE000) ++i;
      }
    }
  } else if (code_page == Utf8CodePage) {
    for (size_t i = 0; i < in.size(); ++i) {
      uint32_t c = static_cast<uint32_t>(in[i]) & 0xFFFF;
      if (c >= 0xD800 && c < 0xDC00 && i + 1 < in.size()) {
        uint32_t lo = static_cast<uint32_t>(in[i + 1]) & 0xFFFF;
        if (lo >= 0xDC00 && lo < 0xE000) {
          c = 0x10000 + ((c - 0xD800) << 10) + (lo - 0xDC00);
          ++i;
        }
      }
      if (c >= 0xD800 && c < 0xE000) c = 0xFFFD;  // unpaired surrogate
      AppendUtf8(result, c);
    }
  } else {
    return false;
  }
  out.swap(result);
  return true;
}

bool MultiByteToWide(unsigned code_page, std::string_view in, std::wstring& out) {
  std::wstring result;
  result.reserve(in.size());
  if (IsAnsi(code_page)) {
    for (char ch : in) result += static_cast<wchar_t>(static_cast<unsigned char>(ch));
  } else if (code_page == Utf8CodePage) {
    size_t i = 0;
    while (i < in.size()) {
      uint32_t b = static_cast<unsigned char>(in[i]);
      int extra;
      uint32_t c;
      if (b < 0x80) {
        extra = 0;
        c = b;
      } else if (b >= 0xC2 && b < 0xE0) {
        extra = 1;
        c = b & 0x1F;
      } else if (b >= 0xE0 && b < 0xF0) {
        extra = 2;
        c = b & 0x0F;
      } else if (b >= 0xF0 && b < 0xF5) {
        extra = 3;
        c = b & 0x07;
      } else {
        // Reached by a stray continuation byte (80 to BF), by C0 and C1, which could only start
        // overlong forms, and by F5 to FF, which lie beyond Unicode's range.
        return false;
      }
      // Checked before the loop, so that in[i + k] stays inside the text when a sequence is cut
      // short at its end.
      if (i + extra >= in.size()) return false;
      for (int k = 1; k <= extra; ++k) {
        uint32_t cb = static_cast<unsigned char>(in[i + k]);
        if ((cb & 0xC0) != 0x80) return false;
        c = (c << 6) | (cb & 0x3F);
      }
      // Overlong forms, surrogates and values past U+10FFFF are malformed.
      if ((extra == 2 && c < 0x800) || (extra == 3 && (c < 0x10000 || c > 0x10FFFF)) ||
          (c >= 0xD800 && c < 0xE000))
        return false;
      AppendUtf16(result, c);
      i += extra + 1;
    }
  } else {
    return false;
  }
  out.swap(result);
  return true;
}

}  // namespace platform
