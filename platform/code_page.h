#pragma once
#include <string>
#include <string_view>

namespace platform {

// Code pages the system names. The "ANSI" code page is Latin-1: byte b is
// character U+00bb; characters above U+00FF become '?'.
constexpr unsigned AnsiCodePage = 0;
constexpr unsigned Latin1CodePage = 1252;
constexpr unsigned Utf8CodePage = 65001;

// Wide text holds one UTF-16 code unit per wchar_t. Both conversions replace
// `out` only on success; they fail on an unknown code page, and the UTF-8
// decoder fails on malformed input.
bool WideToMultiByte(unsigned code_page, std::wstring_view in, std::string& out);
bool MultiByteToWide(unsigned code_page, std::string_view in, std::wstring& out);

}  // namespace platform
