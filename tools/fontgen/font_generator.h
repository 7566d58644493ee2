#pragma once
#include <string>
#include <utility>
#include <vector>

namespace fontgen {

struct Options {
  std::string face = "DejaVu Sans";
  int pixelSize = 16;  // em height in pixels
  int pointSize = 0;   // the layers' point size and the font's default; 0: none
  std::string chars;   // Latin-1; empty: the printable ASCII characters
  bool shadow = false;
  int shadowX = 1;
  int shadowY = 1;
  std::vector<std::pair<char, char>> charMap;  // from, to
  std::string outBase;                         // writes outBase + ".png" and outBase + ".txt"
  int atlasWidth = 256;
};

// What was made, for the caller to report.
struct Result {
  std::string family;  // the face actually used
  int glyphs = 0;
  int kerningPairs = 0;
  int atlasWidth = 0;
  int atlasHeight = 0;
};

// Renders the glyph atlas and writes it with its font descriptor; false with
// a message in `error` when the face or a file fails.
bool Generate(const Options& options, Result& result, std::string& error);

// The descriptor's quoted form of one character (or a pair).
std::string Quote(const std::string& text);

// Parses the command line (without the program name); false with a message.
bool ParseArguments(const std::vector<std::string>& args, Options& options, std::string& error);

}  // namespace fontgen
