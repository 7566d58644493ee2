#pragma once
// Helpers of the resource manager tests: a sound manager that only records,
// an application that owns it, and picture files written for a test.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "framework/app/quib_app_base.h"
#include "framework/imagelib/image_file.h"
#include "framework/sound/sound_manager.h"

namespace Quib::test {

// Keeps ids and their settings; a name containing "missing" does not load.
class FakeSoundManager : public SoundManager {
 public:
  struct Sound {
    std::string name;
    double baseVolume = 1.0;
    int basePan = 0;
  };
  std::map<unsigned int, Sound> sounds;
  int freeIds = 256;

  bool Initialized() override { return true; }
  int LoadSoundByName(const std::string&) override { return -1; }
  bool LoadSound(unsigned int id, const std::string& name) override {
    if (name.find("missing") != std::string::npos) return false;
    sounds[id] = Sound{name};
    return true;
  }
  void ReleaseSound(unsigned int id) override { sounds.erase(id); }
  void SetVolume(double) override {}
  bool SetBaseVolume(unsigned int id, double volume) override {
    sounds[id].baseVolume = volume;
    return true;
  }
  bool SetBasePan(unsigned int id, int pan) override {
    sounds[id].basePan = pan;
    return true;
  }
  SoundInstance* GetSoundInstance(unsigned int) override { return nullptr; }
  void ReleaseSounds() override { sounds.clear(); }
  void ReleaseChannels() override {}
  double GetMasterVolume() override { return 1.0; }
  void SetMasterVolume(double) override {}
  void Reserved() override {}
  void SetCooperativeWindow(void*, bool) override {}
  void StopAllSounds() override {}
  int GetFreeSoundId() override {
    for (unsigned int id = 0; id < static_cast<unsigned int>(freeIds); ++id)
      if (sounds.count(id) == 0) return static_cast<int>(id);
    return -1;
  }
  int GetNumSounds() override { return static_cast<int>(sounds.size()); }
};

// The application of a test, with the recording sound manager (which it deletes).
class ResourceTestApp : public QuibAppBase {
 public:
  ResourceTestApp() : sounds(new FakeSoundManager()) { soundManager = sounds; }
  FakeSoundManager* sounds;
};

inline void WriteText(const std::string& path, const std::string& text) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

// A PNG of width x height pixels, pixel i being pixel(i).
template <typename Pixel>
void WritePicture(const std::string& path, int width, int height, Pixel pixel) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  ImageLib::Image image;
  ASSERT_TRUE(image.Allocate(width, height));
  for (int i = 0; i < width * height; ++i) image.bits[i] = pixel(i);
  ASSERT_TRUE(ImageLib::WritePNGImage(path, image));
}

}  // namespace Quib::test
