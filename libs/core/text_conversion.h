#pragma once
#include <string>

namespace orvan {

// Code pages: 0 is the ANSI code page (Latin-1 here), 65001 is UTF-8.
constexpr unsigned cp_ansi = 0;
constexpr unsigned cp_utf8 = 65001;

// Converts `count` wide characters. Answers the byte count written to `dest`,
// or -1 (dest untouched) when the text is empty or cannot be converted.
int to_narrow(const wchar_t* text, int count, std::string& dest, unsigned code_page);
// The same for a zero-terminated text.
int to_narrow(const wchar_t* text, std::string& dest, unsigned code_page);
// Converts `count` bytes from the ANSI code page. Answers the character count
// or -1 (dest untouched).
int to_wide(const char* text, int count, std::wstring& dest);

// ANSI text of a wide string; empty when the text is empty or unconvertible.
std::string to_narrow_string(const std::wstring& text);
// Converts in the given code page into `out`; answers the byte count, or -1
// with `out` unchanged when the text is empty or the conversion fails.
int wide_to_multibyte(const std::wstring& text, std::string& out, unsigned code_page);
// Converts the whole narrow string from the ANSI code page into `out`; `out`
// stays as it was when the conversion fails.
void string_to_wide(const std::string& text, std::wstring& out);

}  // namespace orvan
