#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <set>

#include "platform/audio_mixer.h"

namespace platform {

// Sample modes and loop modes.
constexpr uint32_t kSampleLoopOff = 0x01;
constexpr uint32_t kSampleLoopNormal = 0x02;
constexpr uint32_t kSample8Bits = 0x08;
constexpr uint32_t kSample16Bits = 0x10;
constexpr uint32_t kSampleMono = 0x20;
constexpr uint32_t kSampleStereo = 0x40;
// Channel number meaning "any free channel".
constexpr int kSampleFreeChannel = -1;

// The sample-and-song engine: samples (decoded whole from a disk file, or
// allocated and filled through lock/unlock) played on numbered channels through
// the shared mixer, and modules (songs) loaded from disk. One engine per
// process, shared by counted users.
class SampleEngine : public AudioSource {
 public:
  struct Sample;
  struct Song;

  // The engine, made for the first user; null when it cannot be made.
  static SampleEngine* Acquire();
  // Drops a use; the last one deletes the engine.
  static void Release();

  ~SampleEngine() override;

  bool SetBufferSize(int ms);
  bool SetHWND(void* window);
  bool Init(int rate, int maxChannels, uint32_t flags);
  // Stops every channel and song.
  void Close();

  // Decodes a WAVE, Ogg Vorbis or MP3 file from the disk into a new sample;
  // null when it cannot. The index is ignored (samples are not numbered).
  Sample* SampleLoad(int index, const char* name, uint32_t mode, int offset, int length);
  // A silent sample of `length` frames.
  Sample* SampleAlloc(int index, int length, uint32_t mode, int frequency, int volume, int pan,
                      int priority);
  void SampleFree(Sample* sample);
  // Byte access to the PCM; part 2 is used when the range wraps.
  bool SampleLock(Sample* sample, int offset, int length, void** part1, void** part2,
                  uint32_t* length1, uint32_t* length2);
  bool SampleUnlock(Sample* sample, void* part1, void* part2, uint32_t length1, uint32_t length2);
  // A looping play repeats `length` frames from frame `start` once it gets there.
  bool SampleSetLoopPoints(Sample* sample, int start, int length);
  // In frames.
  uint32_t SampleGetLength(Sample* sample);
  bool SampleGetDefaults(Sample* sample, int* frequency, int* volume, int* pan, int* priority);
  uint32_t SampleGetMode(Sample* sample);

  // Plays the sample on the channel (or a free one); the channel, or -1.
  int PlaySound(int channel, Sample* sample);
  bool StopSound(int channel);
  // 0..255.
  bool SetVolume(int channel, int volume);
  bool SetPaused(int channel, bool paused);
  bool SetLoopMode(int channel, uint32_t loopMode);
  bool IsPlaying(int channel);
  // The channel's volume as last set (0..255), -1 for an unknown channel.
  int GetVolume(int channel);

  // Disk streams: present, never used; they open nothing.
  void* StreamOpenFile(const char* name, uint32_t mode, int length);
  bool StreamClose(void* stream);
  int StreamPlay(int channel, void* stream);

  Song* LoadSong(const char* name);
  bool FreeSong(Song* song);
  bool PlaySong(Song* song);
  bool StopSong(Song* song);
  // 1 plays once, 2 repeats.
  bool SetLooping(Song* song, int loopMode);
  bool SetOrder(Song* song, int order);
  bool SetPaused(Song* song, bool paused);
  // 0..256.
  bool SetMasterVolume(Song* song, int volume);
  bool IsPlaying(Song* song);

  // Mixes the songs; runs under the mixer's lock.
  bool MixInto(int32_t* accum, size_t frames) override;

 private:
  struct Channel;
  explicit SampleEngine(std::shared_ptr<AudioMixer> mixer);
  Channel* FindChannel(int channel);

  std::shared_ptr<AudioMixer> mixer_;
  std::mutex songMutex_;  // guards the songs against the mixing thread
  std::set<Sample*> samples_;
  std::set<Song*> songs_;
  std::map<int, std::unique_ptr<Channel>> channels_;
  bool initialized_ = false;
};

}  // namespace platform
