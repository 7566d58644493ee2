#pragma once
#include <map>
#include <string>

#include "framework/sound/music_interface.h"
#include "platform/sample_engine.h"

namespace Quib {

struct FModMusicInfo : MusicFade {
  platform::SampleEngine::Sample* sample = nullptr;
  platform::SampleEngine::Song* module = nullptr;
  bool repeat = false;
};

// Music over the sample-and-song engine: modules loaded from disk, and sample
// songs (Ogg Vorbis decoded once into a sample and kept as a WAVE file in the
// cache folder), which play on the engine channel numbered by the song id.
class FModMusicInterface : public MusicInterface {
 public:
  // Without the engine it loads and plays nothing.
  explicit FModMusicInterface(void* window);
  ~FModMusicInterface() override;
  FModMusicInterface(const FModMusicInterface&) = delete;
  FModMusicInterface& operator=(const FModMusicInterface&) = delete;

  bool LoadMusic(int songId, const std::string& fileName) override;
  void PlayMusic(int songId, int offset, bool noLoop) override;
  void StopMusic(int songId) override;
  void PauseMusic(int songId) override;
  void ResumeMusic(int songId) override;
  void StopAllMusic() override;
  void FadeIn(int songId, int offset, double speed, bool noLoop) override;
  void FadeOut(int songId, bool stopWhenSilent, double speed) override;
  void FadeOutAll(bool stopWhenSilent, double speed) override;
  void SetSongVolume(int songId, double volume) override;
  bool IsPlaying(int songId) override;
  void SetVolume(double volume) override;
  void Update() override;

  // An intro played once, then a loop part repeated; both names without extension.
  virtual bool LoadSample(int songId, const std::string& introFileName,
                          const std::string& loopFileName, bool repeat);
  virtual bool LoadSample(int songId, const std::string& fileName, bool repeat);

  // The cached decode of fileName + ".ogg" (a WAVE under the cache folder,
  // shared with the sound manager and naming its source in a "dep " chunk;
  // decoded again when the source is newer); null when neither loads.
  platform::SampleEngine::Sample* LoadCachedSample(const std::string& fileName);
  static std::string SampleCachePath(const std::string& fileName);

  const FModMusicInfo* Song(int songId) const;
  platform::SampleEngine* Engine() { return engine; }

 private:
  FModMusicInfo* Find(int songId);
  void ApplyVolume(int songId, const FModMusicInfo& info);
  void Stop(int songId, const FModMusicInfo& info);

  std::map<int, FModMusicInfo> musicMap;
  double globalVolume = 1.0;
  int maxMusicVolume = 100;
  int maxSampleVolume = 100;
  platform::SampleEngine* engine;
};

}  // namespace Quib
