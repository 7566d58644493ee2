#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "framework/sound/sound_manager.h"
#include "platform/audio_mixer.h"

namespace platform {
class SampleEngine;
}

namespace Quib {

constexpr unsigned int kMaxSoundId = 255;
constexpr int kSoundCount = 256;
constexpr int kChannelCount = 32;
// The one-byte mask of the samples in a cache file (the pak archives' mask).
constexpr uint8_t kSoundCacheMask = 0xA9;

// The sound manager over the platform mixer: one static buffer per loaded
// sound and one duplicate of it per playing instance. Made with a null window,
// it works without a mixer and hands out instances that play nothing.
class DSoundManager : public SoundManager {
 public:
  DSoundManager(void* window, bool useFMod);
  ~DSoundManager() override;
  DSoundManager(const DSoundManager&) = delete;
  DSoundManager& operator=(const DSoundManager&) = delete;

  bool Initialized() override;
  int LoadSoundByName(const std::string& name) override;
  bool LoadSound(unsigned int id, const std::string& name) override;
  void ReleaseSound(unsigned int id) override;
  void SetVolume(double volume) override;
  bool SetBaseVolume(unsigned int id, double volume) override;
  bool SetBasePan(unsigned int id, int pan) override;
  SoundInstance* GetSoundInstance(unsigned int id) override;
  void ReleaseSounds() override;
  void ReleaseChannels() override;
  double GetMasterVolume() override;
  void SetMasterVolume(double volume) override;
  void Reserved() override;
  void SetCooperativeWindow(void* window, bool isWindowed) override;
  void StopAllSounds() override;
  int GetFreeSoundId() override;
  int GetNumSounds() override;

  // Attenuation in hundredths of a decibel for a volume (nominally 0..1).
  static int VolumeToDB(double volume);

  // The loaders: each makes the id's buffer and size from one file (read
  // through the pak file interface) and says whether the sound is in it.
  bool LoadWavSound(unsigned int id, const std::string& fileName);
  bool LoadFModSound(unsigned int id, const std::string& fileName);
  bool LoadOggSound(unsigned int id, const std::string& fileName);
  bool LoadAUSound(unsigned int id, const std::string& fileName);
  // Writes the id's PCM as a cache file naming its source.
  bool WriteCacheFile(unsigned int id, const std::string& cachePath, const std::string& sourceName);
  // The disk file's last-write time as a file time; false (and 0) when it
  // cannot be opened on the disk.
  static bool GetFileWriteTime(const std::string& fileName, uint64_t* fileTime);
  // The cache file of a sound name, empty for a name that is not relative.
  static std::string CachePath(const std::string& name);

  // The mixer, null without one (tests render through it).
  platform::AudioMixer* Mixer() { return dsound.get(); }
  platform::AudioBuffer* SoundBuffer(unsigned int id);
  uint32_t SoundSize(unsigned int id) const;
  const std::string& SoundName(unsigned int id) const;
  double EffectVolume() const { return effectVolume; }
  // Channels that hold an instance.
  int UsedChannels() const;

  const bool UseFMod;

 private:
  friend class DSoundInstance;

  int FindFreeChannel();
  void ReleaseFreeChannels();
  // A new buffer for the id with the PCM format; false when the mixer refuses.
  bool CreateSoundBuffer(unsigned int id, const platform::AudioFormat& format, uint32_t bytes);

  std::array<std::unique_ptr<platform::AudioBuffer>, kSoundCount> soundBuffers;
  std::array<std::string, kSoundCount> soundNames;
  std::unique_ptr<platform::AudioBuffer> primaryBuffer;
  std::array<uint32_t, kSoundCount> soundSizes{};
  std::array<double, kSoundCount> baseVolumes;
  std::array<int, kSoundCount> basePans;
  std::array<SoundInstance*, kChannelCount> channels{};
  double effectVolume = 1.0;
  uint32_t lastReleaseTick = 0;
  std::shared_ptr<platform::AudioMixer> dsound;
  // The sample engine that decodes MP3 effects when UseFMod is set; null otherwise.
  platform::SampleEngine* sampleEngine = nullptr;
};

// The text of a mixer result, as the log shows it.
const char* AudioResultName(platform::AudioResult result);
// The 16-bit sample of one byte of an 8-bit mu-law AU file.
int16_t MuLawToLinear(uint8_t byte);

}  // namespace Quib
