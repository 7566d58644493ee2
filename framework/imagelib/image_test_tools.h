/*
 * Makes reproducible test pictures, writes them as Netpbm files for command-line tools, and reads
 * the tools' output back for comparison. A typical test takes a picture from Pattern, writes it
 * with WritePnm or WritePam, runs a converter through RunTool, and hands the decoded image to
 * ExpectSamePixels together with reference pixels. Those references are either the source picture
 * or a tool's output read by ReadNetpbm. Pixels is the common form between these steps, so each
 * reader and writer converts between its packed values and the byte order of the file.
 */
#pragma once
// Test helpers: pictures made and decoded by outside tools, read back as
// 0xAARRGGBB pixels for comparison.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "framework/imagelib/image.h"

namespace Quib::ImageLib::test {

// Rows are stored top to bottom without padding, so the pixel at x, y is bits[y * width + x].
struct Pixels {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> bits;
};

inline bool HaveTool(const char* path) { return path != nullptr && path[0] != '\0'; }

// Runs a command line quietly; true when it exits with 0.
inline bool RunTool(const std::string& command) {
  // The parentheses run the command in a subshell, so the redirection covers all of it even when
  // it has several parts.
  return std::system(("(" + command + ") >/dev/null 2>&1").c_str()) == 0;
}

// The text must hold no single quote of its own, because none is escaped.
inline std::string Quote(const std::string& s) { return "'" + s + "'"; }

inline std::vector<uint8_t> ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

inline void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

// A reproducible picture: smooth ramps with a little noise, and alpha in
// steps when asked for.
inline Pixels Pattern(int width, int height, bool withAlpha, uint32_t seed = 1) {
  Pixels p{width, height, {}};
  uint32_t s = seed;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      // The multiplication wraps modulo 2^32, so the sequence depends on the seed alone. The noise
      // comes from bits 16 to 19 because the lowest bits of such a generator repeat after a few
      // steps.
      s = s * 1103515245u + 12345u;
      const uint32_t noise = (s >> 16) & 15;
      // The ramp reaches 255 at the last column, and the noise may carry it past that: 255 + 3 =
      // 258 is masked to 2. The inner test keeps a picture one pixel wide from dividing by zero.
      const uint32_t r = (x * 255 / (width > 1 ? width - 1 : 1) + noise) & 0xFF;
      const uint32_t g = (y * 255 / (height > 1 ? height - 1 : 1)) & 0xFF;
      const uint32_t b = ((x + y) * 37 + noise * 3) & 0xFF;
      // Alpha changes every three columns and on each row, in steps of 51: 0, 51 and so on to 255,
      // then 306 masked to 50. The top left pixels are therefore fully transparent.
      const uint32_t a = withAlpha ? ((x / 3 + y) * 51) & 0xFF : 0xFF;
      p.bits.push_back(a << 24 | r << 16 | g << 8 | b);
    }
  return p;
}

// A PAM file (RGB_ALPHA, or RGB / GRAYSCALE when asked) that the tools read.
inline void WritePam(const std::string& path, const Pixels& p, int depth = 4) {
  std::ostringstream out;
  const char* type = depth == 4 ? "RGB_ALPHA" : depth == 3 ? "RGB" : "GRAYSCALE";
  out << "P7\nWIDTH " << p.width << "\nHEIGHT " << p.height << "\nDEPTH " << depth
      << "\nMAXVAL 255\nTUPLTYPE " << type << "\nENDHDR\n";
  std::string data = out.str();
  for (uint32_t v : p.bits) {
    if (depth == 1) {
      data.push_back(static_cast<char>(v >> 8));
      continue;
    }
    // The file wants red, green, blue, alpha, while the packed value has alpha on top, so alpha is
    // written last.
    data.push_back(static_cast<char>(v >> 16));
    data.push_back(static_cast<char>(v >> 8));
    data.push_back(static_cast<char>(v));
    if (depth == 4) data.push_back(static_cast<char>(v >> 24));
  }
  std::ofstream(path, std::ios::binary) << data;
}

// A P6 (colour) or P5 (grey: the green byte) file.
inline void WritePnm(const std::string& path, const Pixels& p, bool grey = false) {
  std::ostringstream out;
  out << (grey ? "P5\n" : "P6\n") << p.width << " " << p.height << "\n255\n";
  std::string data = out.str();
  for (uint32_t v : p.bits) {
    if (!grey) data.push_back(static_cast<char>(v >> 16));
    data.push_back(static_cast<char>(v >> 8));
    if (!grey) data.push_back(static_cast<char>(v));
  }
  std::ofstream(path, std::ios::binary) << data;
}

// Reads P5, P6 (8-bit) or P7 files of 1 to 4 channels.
inline bool ReadNetpbm(const std::string& path, Pixels& p) {
  const std::vector<uint8_t> bytes = ReadBytes(path);
  size_t at = 0;
  // Returns the next word of the header, dropping comments from '#' to the end of their line. An
  // empty result means the data has ended.
  auto token = [&]() {
    std::string t;
    while (at < bytes.size()) {
      if (bytes[at] == '#') {
        while (at < bytes.size() && bytes[at] != '\n') ++at;
      } else if (isspace(bytes[at])) {
        // The white space after a word stays unread, which is why exactly one byte is stepped over
        // before the pixel data.
        if (!t.empty()) break;
        ++at;
      } else {
        t.push_back(static_cast<char>(bytes[at++]));
      }
    }
    return t;
  };
  const std::string magic = token();
  int depth = 0;
  int maxval = 0;
  if (magic == "P7") {
    // Fields may come in any order, and unknown words are passed over. The empty-word test ends
    // the loop when a cut header lacks ENDHDR.
    for (std::string t = token(); t != "ENDHDR" && !t.empty(); t = token()) {
      if (t == "WIDTH")
        p.width = std::stoi(token());
      else if (t == "HEIGHT")
        p.height = std::stoi(token());
      else if (t == "DEPTH")
        depth = std::stoi(token());
      else if (t == "MAXVAL")
        maxval = std::stoi(token());
      else if (t == "TUPLTYPE")
        token();
    }
  } else if (magic == "P5" || magic == "P6") {
    depth = magic == "P5" ? 1 : 3;
    p.width = std::stoi(token());
    p.height = std::stoi(token());
    maxval = std::stoi(token());
  } else {
    return false;
  }
  ++at;  // the one white-space byte before the data
  if (maxval != 255 || depth < 1 || depth > 4) return false;
  const size_t count = static_cast<size_t>(p.width) * static_cast<size_t>(p.height);
  // Checked once here so that the loop can index without further tests. A 2 by 2 file of depth 3
  // needs 12 bytes after the header.
  if (bytes.size() < at + count * static_cast<size_t>(depth)) return false;
  p.bits.clear();
  for (size_t i = 0; i < count; ++i, at += static_cast<size_t>(depth)) {
    const uint8_t* v = &bytes[at];
    uint32_t r, g, b, a = 255;
    // Depths 1 and 2 are grey, repeated into all three colours; a second channel is alpha.
    if (depth <= 2) {
      r = g = b = v[0];
      if (depth == 2) a = v[1];
    } else {
      r = v[0];
      g = v[1];
      b = v[2];
      if (depth == 4) a = v[3];
    }
    p.bits.push_back(a << 24 | r << 16 | g << 8 | b);
  }
  return true;
}

inline Pixels FromImage(const Image* image) {
  Pixels p;
  if (image == nullptr) return p;
  p.width = image->width;
  p.height = image->height;
  p.bits.assign(image->bits, image->bits + static_cast<size_t>(p.width) * p.height);
  return p;
}

// Compares a decoded image with reference pixels; a fully transparent
// reference pixel matches transparent black when clearTransparent is set.
inline void ExpectSamePixels(const Image* image, const Pixels& expected,
                             bool clearTransparent = false) {
  // A failed ASSERT leaves only this function, so the calling test carries on after it.
  ASSERT_NE(image, nullptr);
  ASSERT_EQ(image->width, expected.width);
  ASSERT_EQ(image->height, expected.height);
  int mismatches = 0;
  for (size_t i = 0; i < expected.bits.size(); ++i) {
    uint32_t want = expected.bits[i];
    if (clearTransparent && (want >> 24) == 0) want = 0;
    // Every mismatch is counted, but only the first five are printed. In a picture 75 wide, index
    // 80 is reported as pixel 5,1.
    if (image->bits[i] != want && ++mismatches <= 5)
      ADD_FAILURE() << "pixel " << i % expected.width << "," << i / expected.width << ": got 0x"
                    << std::hex << image->bits[i] << " want 0x" << want;
  }
  EXPECT_EQ(mismatches, 0);
}

}  // namespace Quib::ImageLib::test
