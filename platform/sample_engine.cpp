/*
 * Loads sound files and modules from disk, plays samples on numbered channels and mixes songs into
 * the output. Samples and channels are mixer buffers: a play duplicates the sample's buffer into a
 * channel, and the mixer does the rest. Songs take another path: the mixer calls MixInto, which
 * renders each playing module and adds it to the running sum. That call comes from the mixing
 * side, so song state is guarded by songMutex_, which is taken after the mixer's lock and not
 * before it. Sample and song handles are raw pointers checked against the engine's sets before
 * use, so a null or unknown one is refused.
 */
#include "platform/sample_engine.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/file_names.h"
#include "platform/music_decoders.h"

namespace platform {

struct SampleEngine::Sample {
  std::unique_ptr<AudioBuffer> buffer;
  uint32_t mode = 0;
  int frequency = 44100;
  int volume = 255;
  int pan = 128;
  int priority = 255;
  uint32_t frames = 0;
};

// Everything here is read or changed under songMutex_ once the song is in songs_, because MixInto
// uses it while callers change it.
struct SampleEngine::Song {
  std::unique_ptr<ModulePlayer> player;
  bool playing = false;
  bool paused = false;
  // 256 is full scale here, not 255 as for samples and channels.
  int volume = 256;
  std::vector<int16_t> scratch;
};

// One play of a sample, with its own duplicate buffer. The loop and pause flags live here because
// resuming calls Play again and has to pass the loop flag anew.
struct SampleEngine::Channel {
  std::unique_ptr<AudioBuffer> buffer;
  bool looping = false;
  bool paused = false;
  int volume = 255;
};

namespace {

// Guards both the instance pointer and its use count, so two first users cannot each make an
// engine.
std::mutex g_sampleInstanceMutex;
SampleEngine* gSampleInstance = nullptr;
int gSampleUses = 0;

// Turns a linear 0..255 volume into hundredths of a decibel, 0 being full. 128 gives 2000 *
// log10(128 / 255), about -599, or 6 dB down. Zero is caught first because its logarithm has no
// finite value.
int VolumeToAttenuation(int volume) {
  if (volume <= 0) return kAudioVolumeMin;
  if (volume >= 255) return 0;
  return static_cast<int>(std::lround(2000.0 * std::log10(volume / 255.0)));
}

// Appends the whole file to the vector. An empty file counts as a failure, so callers have at
// least one byte to decode.
bool ReadDiskFile(const char* name, std::vector<uint8_t>* bytes) {
  if (!name) return false;
  FILE* file = OpenFile(name, "rb");
  if (!file) return false;
  uint8_t block[65536];
  size_t n;
  while ((n = std::fread(block, 1, sizeof block, file)) > 0)
    bytes->insert(bytes->end(), block, block + n);
  std::fclose(file);
  return !bytes->empty();
}

}  // namespace

SampleEngine* SampleEngine::Acquire() {
  std::lock_guard<std::mutex> lock(g_sampleInstanceMutex);
  // The use count rises only after this block succeeds. A failed attempt leaves no instance
  // behind, and the next caller tries again from the start.
  if (!gSampleInstance) {
    if (TakeAudioFault(AudioCall::CreateSampleEngine) != AudioResult::Ok) return nullptr;
    std::shared_ptr<AudioMixer> mixer;
    if (AudioMixer::AcquireShared(&mixer) != AudioResult::Ok) return nullptr;
    gSampleInstance = new SampleEngine(std::move(mixer));
  }
  ++gSampleUses;
  return gSampleInstance;
}

void SampleEngine::Release() {
  std::lock_guard<std::mutex> lock(g_sampleInstanceMutex);
  if (gSampleInstance && --gSampleUses <= 0) {
    delete gSampleInstance;
    gSampleInstance = nullptr;
    gSampleUses = 0;
  }
}

// Joins the mixer as a source, which is what gets MixInto called for the songs.
SampleEngine::SampleEngine(std::shared_ptr<AudioMixer> mixer) : mixer_(std::move(mixer)) {
  mixer_->AddSource(this);
}

SampleEngine::~SampleEngine() {
  // Must come first: MixInto walks songs_, so the mixer has to let go of the engine before the
  // songs are deleted. The buffers go next, while mixer_ still holds the mixer they came from.
  mixer_->RemoveSource(this);
  channels_.clear();
  for (Sample* s : samples_) delete s;
  for (Song* s : songs_) delete s;
}

bool SampleEngine::SetBufferSize(int ms) { return ms > 0; }
bool SampleEngine::SetHWND(void*) { return true; }

// Opens nothing, since the mixer was already obtained in Acquire. The result only says whether
// both numbers are positive.
bool SampleEngine::Init(int rate, int maxChannels, uint32_t) {
  initialized_ = rate > 0 && maxChannels > 0;
  return initialized_;
}

// Samples and songs stay loaded and their handles stay valid; only the playing ends.
void SampleEngine::Close() {
  channels_.clear();
  std::lock_guard<std::mutex> lock(songMutex_);
  for (Song* s : songs_) s->playing = false;
  initialized_ = false;
}

SampleEngine::Sample* SampleEngine::SampleLoad(int, const char* name, uint32_t, int, int) {
  auto bytes = std::make_shared<std::vector<uint8_t>>();
  if (!ReadDiskFile(name, bytes.get())) return nullptr;
  auto decoder = CreateAnyDecoder(bytes);
  if (!decoder) return nullptr;
  std::vector<int16_t> pcm;
  std::vector<int16_t> block(8192);
  const int channels = decoder->Channels();
  size_t n;
  // Read counts in frames while the vectors count single values, hence the division and the
  // multiplication by channels. A stereo file is read up to 4096 frames, or 8192 values, at a
  // time.
  while ((n = decoder->Read(block.data(), block.size() / channels)) > 0) {
    pcm.insert(pcm.end(), block.begin(), block.begin() + n * channels);
  }
  if (pcm.empty()) return nullptr;
  const uint32_t mode =
      kSample16Bits | (channels == 1 ? kSampleMono : kSampleStereo) | kSampleLoopOff;
  Sample* sample = SampleAlloc(-1, static_cast<int>(pcm.size() / channels), mode,
                               static_cast<int>(decoder->Rate()), 255, 128, 255);
  if (!sample) return nullptr;
  void* p = nullptr;
  uint32_t bytesLocked = 0;
  // The lock starts at 0 and covers the whole buffer, so it cannot wrap and the second part is not
  // asked for.
  if (sample->buffer->Lock(0, sample->buffer->Size(), &p, &bytesLocked, nullptr, nullptr) ==
      AudioResult::Ok) {
    std::memcpy(p, pcm.data(), bytesLocked);
    (void)sample->buffer->Unlock(p, bytesLocked, nullptr, 0);
  }
  return sample;
}

SampleEngine::Sample* SampleEngine::SampleAlloc(int, int length, uint32_t mode, int frequency,
                                                int volume, int pan, int priority) {
  if (length <= 0 || frequency <= 0) return nullptr;
  AudioBufferDesc desc;
  // The mono and 8-bit flags decide; without them the format is 16-bit stereo, even for a mode of
  // 0.
  desc.format.channels = (mode & kSampleMono) ? 1 : 2;
  desc.format.bitsPerSample = (mode & kSample8Bits) ? 8 : 16;
  desc.format.samplesPerSecond = static_cast<uint32_t>(frequency);
  // Worked out in 64 bits so that a huge length is refused and not wrapped. 1073741824 frames of 4
  // bytes make 4294967296, one more than 32 bits can hold, which would otherwise become 0.
  const uint64_t bytes = static_cast<uint64_t>(length) * desc.format.BlockAlign();
  if (bytes > UINT32_MAX) return nullptr;
  desc.bytes = static_cast<uint32_t>(bytes);
  auto sample = std::make_unique<Sample>();
  if (mixer_->CreateBuffer(desc, &sample->buffer) != AudioResult::Ok) return nullptr;
  sample->mode = mode;
  sample->frequency = frequency;
  sample->volume = volume;
  sample->pan = pan;
  sample->priority = priority;
  sample->frames = static_cast<uint32_t>(length);
  Sample* raw = sample.release();
  samples_.insert(raw);
  return raw;
}

void SampleEngine::SampleFree(Sample* sample) {
  // Erasing compares only the pointer's value, so null or an already freed sample does nothing.
  if (samples_.erase(sample) != 0) delete sample;
}

bool SampleEngine::SampleLock(Sample* sample, int offset, int length, void** part1, void** part2,
                              uint32_t* length1, uint32_t* length2) {
  if (!samples_.count(sample) || offset < 0 || length <= 0) return false;
  return sample->buffer->Lock(static_cast<uint32_t>(offset), static_cast<uint32_t>(length), part1,
                              length1, part2, length2) == AudioResult::Ok;
}

bool SampleEngine::SampleUnlock(Sample* sample, void* part1, void* part2, uint32_t length1,
                                uint32_t length2) {
  if (!samples_.count(sample)) return false;
  return sample->buffer->Unlock(part1, length1, part2, length2) == AudioResult::Ok;
}

bool SampleEngine::SampleSetLoopPoints(Sample* sample, int start, int length) {
  if (!samples_.count(sample) || start < 0 || length < 0) return false;
  return sample->buffer->SetLoopRegion(static_cast<uint32_t>(start),
                                       static_cast<uint32_t>(length)) == AudioResult::Ok;
}

uint32_t SampleEngine::SampleGetLength(Sample* sample) {
  return samples_.count(sample) ? sample->frames : 0;
}

bool SampleEngine::SampleGetDefaults(Sample* sample, int* frequency, int* volume, int* pan,
                                     int* priority) {
  if (!samples_.count(sample)) return false;
  if (frequency) *frequency = sample->frequency;
  if (volume) *volume = sample->volume;
  if (pan) *pan = sample->pan;
  if (priority) *priority = sample->priority;
  return true;
}

uint32_t SampleEngine::SampleGetMode(Sample* sample) {
  return samples_.count(sample) ? sample->mode : 0;
}

SampleEngine::Channel* SampleEngine::FindChannel(int channel) {
  auto it = channels_.find(channel);
  return it == channels_.end() ? nullptr : it->second.get();
}

// The new sound is fully set up and started before it takes the channel. Any failure on the way
// returns -1 and leaves what the channel held before.
int SampleEngine::PlaySound(int channel, Sample* sample) {
  if (!samples_.count(sample)) return -1;
  // Takes the lowest number that is unused or no longer playing: with 0 and 1 playing and 2
  // finished, the sound goes to 2. With all of them busy, the number after the last is added.
  if (channel == kSampleFreeChannel) {
    channel = 0;
    while (channels_.count(channel) && IsPlaying(channel)) ++channel;
  }
  if (channel < 0) return -1;
  auto c = std::make_unique<Channel>();
  if (mixer_->DuplicateBuffer(*sample->buffer, &c->buffer) != AudioResult::Ok) return -1;
  c->looping = (sample->mode & kSampleLoopNormal) != 0;
  c->volume = sample->volume;
  c->buffer->SetVolume(VolumeToAttenuation(sample->volume));
  if (c->buffer->Play(c->looping ? kAudioPlayLooping : 0) != AudioResult::Ok) return -1;
  // Replacing the entry destroys the channel's previous buffer.
  channels_[channel] = std::move(c);
  return channel;
}

bool SampleEngine::StopSound(int channel) {
  Channel* c = FindChannel(channel);
  if (!c) return false;
  c->buffer->Stop();
  // Without this a later SetPaused(channel, false) would take the stopped sound for a paused one
  // and start it again.
  c->paused = false;
  return true;
}

bool SampleEngine::SetVolume(int channel, int volume) {
  Channel* c = FindChannel(channel);
  if (!c) return false;
  c->volume = volume;
  return c->buffer->SetVolume(VolumeToAttenuation(volume)) == AudioResult::Ok;
}

int SampleEngine::GetVolume(int channel) {
  Channel* c = FindChannel(channel);
  return c ? c->volume : -1;
}

// Only a playing channel can be paused; a finished one returns false. Repeating the present state
// changes nothing and returns true.
bool SampleEngine::SetPaused(int channel, bool paused) {
  Channel* c = FindChannel(channel);
  if (!c) return false;
  if (paused && !c->paused) {
    uint32_t status = 0;
    if (c->buffer->GetStatus(&status) != AudioResult::Ok || !(status & kAudioStatusPlaying)) {
      return false;
    }
    c->buffer->Stop();  // keeps the position
    c->paused = true;
  } else if (!paused && c->paused) {
    c->paused = false;
    return c->buffer->Play(c->looping ? kAudioPlayLooping : 0) == AudioResult::Ok;
  }
  return true;
}

bool SampleEngine::SetLoopMode(int channel, uint32_t loopMode) {
  Channel* c = FindChannel(channel);
  if (!c) return false;
  // Kept even when the buffer is not running, so a paused channel resumes with the new mode. A
  // running buffer learns of it through another Play below.
  c->looping = (loopMode & kSampleLoopNormal) != 0;
  uint32_t status = 0;
  if (c->buffer->GetStatus(&status) == AudioResult::Ok && (status & kAudioStatusPlaying)) {
    return c->buffer->Play(c->looping ? kAudioPlayLooping : 0) == AudioResult::Ok;
  }
  return true;
}

// False for a paused channel too, since pausing stops its buffer.
bool SampleEngine::IsPlaying(int channel) {
  Channel* c = FindChannel(channel);
  if (!c) return false;
  uint32_t status = 0;
  return c->buffer->GetStatus(&status) == AudioResult::Ok && (status & kAudioStatusPlaying);
}

void* SampleEngine::StreamOpenFile(const char*, uint32_t, int) { return nullptr; }
bool SampleEngine::StreamClose(void*) { return false; }
int SampleEngine::StreamPlay(int, void*) { return -1; }

// Reading and parsing happen before the lock is taken, so a slow disk does not hold up the mixing.
// The song stays silent until PlaySong.
SampleEngine::Song* SampleEngine::LoadSong(const char* name) {
  std::vector<uint8_t> bytes;
  if (!ReadDiskFile(name, &bytes)) return nullptr;
  auto player = ModulePlayer::Create(bytes.data(), bytes.size());
  if (!player) return nullptr;
  auto song = std::make_unique<Song>();
  song->player = std::move(player);
  std::lock_guard<std::mutex> lock(songMutex_);
  Song* raw = song.release();
  songs_.insert(raw);
  return raw;
}

// Holding the lock means MixInto cannot be rendering the song while it is deleted.
bool SampleEngine::FreeSong(Song* song) {
  std::lock_guard<std::mutex> lock(songMutex_);
  if (songs_.erase(song) == 0) return false;
  delete song;
  return true;
}

bool SampleEngine::PlaySong(Song* song) {
  {
    // This scope ends before Wake. MixInto takes this lock while the mixer's is held, so taking
    // them the other way round here could deadlock. The flags are set first so that the woken
    // mixer finds a song to play.
    std::lock_guard<std::mutex> lock(songMutex_);
    if (!songs_.count(song)) return false;
    song->player->Rewind();
    song->playing = true;
    song->paused = false;
  }
  // Outside our lock: the mixer's lock comes before it.
  mixer_->Wake();
  return true;
}

bool SampleEngine::StopSong(Song* song) {
  std::lock_guard<std::mutex> lock(songMutex_);
  if (!songs_.count(song)) return false;
  song->playing = false;
  return true;
}

bool SampleEngine::SetLooping(Song* song, int loopMode) {
  std::lock_guard<std::mutex> lock(songMutex_);
  if (!songs_.count(song)) return false;
  // Only 2 repeats; any other value plays once.
  song->player->SetRepeat(loopMode == 2);
  return true;
}

bool SampleEngine::SetOrder(Song* song, int order) {
  std::lock_guard<std::mutex> lock(songMutex_);
  if (!songs_.count(song) || order < 0 || order >= song->player->OrderCount()) return false;
  song->player->SetOrder(order);
  return true;
}

bool SampleEngine::SetPaused(Song* song, bool paused) {
  {
    std::lock_guard<std::mutex> lock(songMutex_);
    if (!songs_.count(song)) return false;
    song->paused = paused;
  }
  // While every song is paused MixInto reports nothing playing, and the output may have gone to
  // rest. Pausing needs no wake.
  if (!paused) mixer_->Wake();
  return true;
}

bool SampleEngine::SetMasterVolume(Song* song, int volume) {
  std::lock_guard<std::mutex> lock(songMutex_);
  if (!songs_.count(song)) return false;
  song->volume = std::clamp(volume, 0, 256);
  return true;
}

// Unlike a channel, a paused song still counts as playing.
bool SampleEngine::IsPlaying(Song* song) {
  std::lock_guard<std::mutex> lock(songMutex_);
  return songs_.count(song) && song->playing;
}

bool SampleEngine::MixInto(int32_t* accum, size_t frames) {
  std::lock_guard<std::mutex> lock(songMutex_);
  bool playing = false;
  for (Song* song : songs_) {
    if (!song->playing || song->paused) continue;
    // Two values per stereo frame. The buffer stays with the song, so later calls of the same size
    // need no new allocation.
    song->scratch.resize(frames * 2);
    const size_t got = song->player->Render(song->scratch.data(), frames);
    // Volume 256 gives 65536, which the shift by 16 turns into exactly 1. Volume 128 gives 32768,
    // so a value of 1000 adds 500. The 64-bit type keeps the product from overflowing.
    const int64_t gain = song->volume * 256;  // 1/65536
    for (size_t i = 0; i < got * 2; ++i) {
      accum[i] += static_cast<int32_t>((song->scratch[i] * gain) >> 16);
    }
    // A short render means the module has ended. The frames it did give are already mixed, and the
    // song no longer counts towards the result.
    if (got < frames) song->playing = false;
    playing = playing || song->playing;
  }
  return playing;
}

}  // namespace platform
