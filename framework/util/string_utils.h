#pragma once
#include <cstdarg>
#include <string>

namespace Quib {

// The framework's display string is the wide string.
using DisplayString = std::wstring;

std::string ToUpper(const std::string& text);
std::string ToLower(const std::string& text);
std::wstring ToUpperW(const std::wstring& text);

// Each byte becomes the character of the same value (0..255).
std::wstring WidenString(const std::string& text);
// Converts with the default locale's wide-to-multibyte conversion: characters
// 0..255 become the byte of the same value; empty when any character is above.
std::string NarrowString(const std::wstring& text);
inline DisplayString StringToDisplayString(const std::string& text) { return WidenString(text); }
inline std::string DisplayStringToString(const DisplayString& text) { return NarrowString(text); }
inline std::wstring DisplayStringToWString(const DisplayString& text) { return text; }

std::string TrimSpace(const std::string& text);

// Decimal, or hexadecimal after a leading "0x"/"0X"; a leading '-' negates.
// Any other character fails and sets out to 0. Overflow wraps.
bool ParseInt(const std::string& text, int* out);
bool ParseIntW(const std::wstring& text, int* out);
// Digits with one optional point and a leading '-'; nothing else.
bool ParseDoubleW(const std::wstring& text, double* out);

// "1,234,567"; empty for a negative number.
std::wstring FormatWithThousands(int value);

// printf-style formatting into a string. In wide formats "%ls" takes a wide
// string and "%s" a narrow one.
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string FormatV(const char* format, va_list args);
std::wstring FormatW(const wchar_t* format, ...);
std::wstring FormatVW(const wchar_t* format, va_list args);

// Replaces &lt; &gt; &amp; &quot; &apos; &nbsp; &cr; by their characters; an
// unknown name leaves a lone '&'.
std::wstring DecodeXmlEntities(const std::wstring& text);

// First position of `sought` in `text` without regard to case, or -1.
int FindNoCase(const char* text, const char* sought);

}  // namespace Quib
