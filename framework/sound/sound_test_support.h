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
#include "platform/headless/headless_audio_output.h"
#include "platform/testing/temp_folder.h"

namespace Quib::sound_testing {

// The sound tests play into the headless output: a device that renders only
// what a test asks for, or what a virtual clock made due.
inline const bool kHeadlessAudioInstalled = [] {
  platform::InstallHeadlessAudio();
  return true;
}();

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

// A four-channel module with one looping square-wave sample. Orders 0 and 1
// play pattern 0, which only sets the fastest speed and stays silent; order 2
// plays pattern 1, whose notes sound from its first row. About 3.8 seconds.
inline std::string TinyModule() {
  std::string m = "tiny module";
  m.resize(20, '\0');
  auto big16 = [](uint32_t v) {
    return std::string{static_cast<char>((v >> 8) & 0xFF), static_cast<char>(v & 0xFF)};
  };
  for (int s = 0; s < 31; ++s) {
    m += std::string(22, '\0');
    if (s == 0) {
      m += big16(32) + std::string{0, 64} + big16(0) + big16(32);  // 64 bytes, looped whole
    } else {
      m += big16(0) + std::string{0, 0} + big16(0) + big16(1);
    }
  }
  m += std::string{3, 127};
  std::string orders(128, '\0');
  orders[2] = 1;
  m += orders + "M.K.";
  auto cell = [](int sample, int period, int effect, int param) {
    return std::string{
        static_cast<char>((sample & 0xF0) | (period >> 8)), static_cast<char>(period & 0xFF),
        static_cast<char>(((sample & 0x0F) << 4) | effect), static_cast<char>(param)};
  };
  std::string pattern0(64 * 16, '\0');
  pattern0.replace(12, 4, cell(0, 0, 0xF, 1));  // row 0, channel 4: speed 1
  std::string pattern1(64 * 16, '\0');
  pattern1.replace(0, 4, cell(1, 428, 0xF, 1));
  pattern1.replace(4, 4, cell(1, 285, 0, 0));
  pattern1.replace(32 * 16, 4, cell(1, 214, 0, 0));
  m += pattern0 + pattern1;
  for (int i = 0; i < 64; ++i) m.push_back(static_cast<char>(i < 32 ? 0x40 : 0xC0));
  return m;
}

// Frames of the output that are not silent.
inline size_t LoudFrames(const std::vector<int16_t>& out) {
  size_t n = 0;
  for (size_t i = 0; i + 1 < out.size(); i += 2) n += (out[i] | out[i + 1]) != 0;
  return n;
}

// Any non-null pointer stands for the main window.
inline void* TestWindow() {
  static int window = 0;
  return &window;
}

}  // namespace Quib::sound_testing
