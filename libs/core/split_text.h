#pragma once
#include <string>
#include <vector>

namespace orvan {

// Splits at every separator; empty segments are kept ("a//b" gives a, "", b).
std::vector<std::string> split_text(const std::string& text, char separator);

}  // namespace orvan
