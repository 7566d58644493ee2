#include "framework/diagnostics/map_file.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

#include "framework/util/string_utils.h"
#include "platform/stack_walk.h"

namespace Quib {
namespace {

constexpr size_t max_line = 4095;

bool parse_hex_at(const std::string& text, size_t at, size_t count, uint32_t& value) {
  if (at > text.size() || text.size() - at < count) return false;
  return ParseHex(text.substr(at, count), value);
}

// The entry of `map` with the greatest key not above (section, offset),
// provided it lies in that section.
template <class Map>
typename Map::const_iterator at_or_before(const Map& map, uint32_t section, uint32_t offset) {
  auto it = map.upper_bound({section, offset});
  if (it == map.begin()) return map.end();
  --it;
  return it->first.first == section ? it : map.end();
}

}  // namespace

bool ParseHex(const std::string& text, uint32_t& value) {
  if (text.empty() || text.size() > 8) return false;
  uint32_t result = 0;
  for (char c : text) {
    int digit;
    if (c >= '0' && c <= '9') {
      digit = c - '0';
    } else if (c >= 'a' && c <= 'f') {
      digit = c - 'a' + 10;
    } else if (c >= 'A' && c <= 'F') {
      digit = c - 'A' + 10;
    } else {
      return false;
    }
    result = result * 16 + static_cast<uint32_t>(digit);
  }
  value = result;
  return true;
}

void MapFile::Read(std::istream& in) {
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.size() > max_line) line.resize(max_line);
    ReadLine(line);
  }
}

void MapFile::ReadLine(const std::string& line) {
  if (line.size() > 22 && line[5] == ':') {
    // " 0001:00000010       name    address f  object"
    uint32_t section = 0;
    uint32_t offset = 0;
    if (!parse_hex_at(line, 1, 4, section) || !parse_hex_at(line, 6, 8, offset)) return;
    if (line[20] != ' ') return;
    const size_t end = line.find(' ', 21);
    if (end == std::string::npos || end == 21) return;  // a name must end in a blank
    symbols_[{section, offset}] = line.substr(21, end - 21);
    return;
  }
  if (line.rfind("Line numbers", 0) == 0) {
    const size_t open = line.find('(');
    if (open == std::string::npos) return;
    const size_t close = line.rfind(')');
    currentSource_ = close == std::string::npos || close < open
                         ? line.substr(open + 1)
                         : line.substr(open + 1, close - open - 1);
    return;
  }
  if (currentSource_.empty() || line.size() != 80) return;
  // Four entries of 20 characters: "    12 0001:00000010".
  for (size_t entry = 0; entry < 80; entry += 20) {
    const std::string number = line.substr(entry, 6);
    uint32_t section = 0;
    uint32_t offset = 0;
    if (!parse_hex_at(line, entry + 7, 4, section) || !parse_hex_at(line, entry + 12, 8, offset))
      continue;
    lines_[{section, offset}] = SourceLine{currentSource_, std::atoi(number.c_str())};
  }
}

void MapFile::Apply(std::string& report) const {
  for (size_t p = 0; p < report.size(); ++p) {
    if (report[p] != ':' || p < 4) continue;
    uint32_t section = 0;
    uint32_t offset = 0;
    if (!parse_hex_at(report, p - 4, 4, section) || !parse_hex_at(report, p + 1, 8, offset))
      continue;
    const auto symbol = at_or_before(symbols_, section, offset);
    if (symbol == symbols_.end()) continue;
    std::string text = platform::Demangle(symbol->second.c_str());
    const uint32_t displacement = offset - symbol->first.second;
    if (displacement != 0) text += Format("+0x%X", displacement);
    const auto source = at_or_before(lines_, section, offset);
    if (source != lines_.end()) {
      text += Format("\r\n    %s line %d +0x%X", source->second.file.c_str(), source->second.line,
                     offset - source->first.second);
    }
    report.replace(p - 4, 13, text);
    // The scan goes on after the name: a name that reads like an address is
    // not replaced again (a hostile map could make the report grow forever).
    p = p - 4 + text.size() - 1;
  }
}

void ApplyMapFile(std::string& report) {
  std::error_code error;
  std::vector<std::filesystem::path> maps;
  for (const auto& entry : std::filesystem::directory_iterator(".", error)) {
    if (entry.path().extension() == ".map") maps.push_back(entry.path());
  }
  if (maps.empty()) return;
  std::sort(maps.begin(), maps.end());
  std::ifstream in(maps.front());
  if (!in) return;
  MapFile map;
  map.Read(in);
  map.Apply(report);
}

}  // namespace Quib
