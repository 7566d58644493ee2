/*
 * Converts between wide and narrow text on top of the platform's code page functions. The string
 * versions forward to the counted ones, which hold the checks and the rule that a failure leaves
 * the destination alone.
 */
#include "libs/core/text_conversion.h"

#include <cwchar>

#include "platform/code_page.h"

namespace orvan {

int to_narrow(const wchar_t* text, int count, std::string& dest, unsigned code_page) {
  if (!text || count <= 0) return -1;
  // Converting into a local first keeps dest intact if the conversion fails partway.
  std::string out;
  if (!platform::WideToMultiByte(code_page, std::wstring_view(text, count), out) || out.empty())
    return -1;
  dest = std::move(out);
  return static_cast<int>(dest.size());
}

int to_narrow(const wchar_t* text, std::string& dest, unsigned code_page) {
  if (!text) return -1;
  return to_narrow(text, static_cast<int>(std::wcslen(text)), dest, code_page);
}

int to_wide(const char* text, int count, std::wstring& dest) {
  if (!text || count <= 0) return -1;
  std::wstring out;
  if (!platform::MultiByteToWide(platform::AnsiCodePage, std::string_view(text, count), out))
    return -1;
  dest = std::move(out);
  return static_cast<int>(dest.size());
}

std::string to_narrow_string(const std::wstring& text) {
  std::string out;
  // An empty text also answers -1 here, so both cases end in an empty string.
  if (to_narrow(text.data(), static_cast<int>(text.size()), out, cp_ansi) < 0) return {};
  return out;
}

int wide_to_multibyte(const std::wstring& text, std::string& out, unsigned code_page) {
  return to_narrow(text.data(), static_cast<int>(text.size()), out, code_page);
}

void string_to_wide(const std::string& text, std::wstring& out) {
  // The result is dropped; an empty text therefore leaves the old content of out in place.
  to_wide(text.data(), static_cast<int>(text.size()), out);
}

}  // namespace orvan
