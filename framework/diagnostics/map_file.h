#pragma once
#include <cstdint>
#include <istream>
#include <map>
#include <string>
#include <utility>

namespace Quib {

// True when `text` is a non-empty run of hexadecimal digits; `value` then
// holds it.
[[nodiscard]] bool ParseHex(const std::string& text, uint32_t& value);

// The names of a linker map file: public symbols and source lines keyed by
// (section, offset), used to name the "SSSS:OOOOOOOO" addresses of a crash
// report. Lines that do not have the expected shape are skipped.
class MapFile {
 public:
  using Key = std::pair<uint32_t, uint32_t>;  // section, offset
  struct SourceLine {
    std::string file;
    int line = 0;
  };

  void Read(std::istream& in);

  // Replaces every section-and-offset address of `report` that lies at or
  // after a symbol of its section by the symbol's name and displacement, and
  // appends the source line when one is known.
  void Apply(std::string& report) const;

  const std::map<Key, std::string>& symbols() const { return symbols_; }
  const std::map<Key, SourceLine>& lines() const { return lines_; }

 private:
  void ReadLine(const std::string& line);

  std::map<Key, std::string> symbols_;
  std::map<Key, SourceLine> lines_;
  std::string currentSource_;
};

// Applies the first ".map" file (by name) of the current directory to the
// report; nothing happens without one or when it cannot be read.
void ApplyMapFile(std::string& report);

}  // namespace Quib
