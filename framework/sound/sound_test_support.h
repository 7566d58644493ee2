#pragma once
// Helpers shared by the sound tests: scratch folders, fixtures, reference PCM.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "framework/sound/d_sound_manager.h"
#include "framework/sound/sound_manager.h"
#include "platform/testing/temp_folder.h"

namespace Quib::sound_testing {

// A fresh folder that is also the current folder while it lives.
class ScratchFolder {
 public:
  ScratchFolder() : current_(folder_.Path()) {}
  const std::string& path() const { return folder_.Path(); }

 private:
  platform::test_support::TempFolder folder_{"quib_sound"};
  platform::test_support::ScopedCurrentFolder current_;
};

inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void WriteFile(const std::string& path, const std::string& bytes) {
  std::filesystem::path p(path);
  if (p.has_parent_path()) std::filesystem::create_directories(p.parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

inline std::string Fixture(const std::string& name) {
  return ReadFile(std::string(TESTDATA_DIR) + "/" + name);
}

// The 16-bit samples of a plain 16-bit PCM WAVE file (a reference decode),
// widened to stereo when the file is mono.
inline std::vector<int16_t> ReferenceStereo(const std::string& wav) {
  std::vector<int16_t> out;
  size_t pos = 12;
  uint16_t channels = 2;
  while (pos + 8 <= wav.size()) {
    uint32_t size;
    std::memcpy(&size, wav.data() + pos + 4, 4);
    if (wav.compare(pos, 4, "fmt ") == 0) std::memcpy(&channels, wav.data() + pos + 10, 2);
    if (wav.compare(pos, 4, "data") == 0) {
      for (size_t i = 0; i + 1 < size && pos + 8 + i + 1 < wav.size(); i += 2) {
        int16_t s;
        std::memcpy(&s, wav.data() + pos + 8 + i, 2);
        out.push_back(s);
        if (channels == 1) out.push_back(s);
      }
      break;
    }
    pos += 8 + size;
  }
  return out;
}

// Renders `frames` frames of the manager's mixer.
inline std::vector<int16_t> Render(DSoundManager& manager, size_t frames) {
  std::vector<int16_t> out(frames * 2);
  manager.Mixer()->Render(out.data(), frames);
  return out;
}

// Little-endian pieces for building files byte by byte.
inline std::string U16(uint32_t v) {
  return std::string{static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF)};
}
inline std::string U32(uint32_t v) { return U16(v & 0xFFFF) + U16(v >> 16); }
inline std::string U32BigEndian(uint32_t v) {
  return std::string{static_cast<char>(v >> 24), static_cast<char>((v >> 16) & 0xFF),
                     static_cast<char>((v >> 8) & 0xFF), static_cast<char>(v & 0xFF)};
}

// Any non-null pointer stands for the main window.
inline void* TestWindow() {
  static int window = 0;
  return &window;
}

}  // namespace Quib::sound_testing
