/*
 * Mixes PCM voices and added sources into 16-bit stereo blocks, which an output device pulls
 * through a callback or a caller renders straight to memory. Buffers and the mixer share one core,
 * and buffer calls change voice state that the next rendered block reads under the core's mutex.
 * After a second of quiet, rendering reports that the output may rest, and the next start wakes
 * it. Calls that use the output must come before the core's mutex is taken, because rendering
 * takes that mutex itself. Tests can arm failures per kind of call, which are used up before the
 * call does its work.
 */
#include "platform/audio_mixer.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <mutex>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "platform/audio_output.h"
#include "platform/warning.h"

namespace platform {

// The largest buffer the mixer makes (as large as any sound effect needs).
constexpr uint32_t kMaxBufferBytes = 0x0FFFFFFF;

// State of one buffer as the mixer sees it. The AudioBuffer owns it and the core lists only a raw
// pointer, so it must leave the list before it is freed. A primary voice has no pcm and is never
// listed.
struct AudioVoice {
  std::shared_ptr<std::vector<uint8_t>> pcm;  // shared with duplicates
  AudioFormat format;
  bool primary = false;
  int volume = 0;
  int pan = 0;
  uint32_t frequency = 0;  // 0: the format's rate
  bool playing = false;
  bool looping = false;
  // The upper 32 bits are the frame index and the lower 32 the fraction, so frame 1.5 is
  // 0x180000000.
  uint64_t position = 0;    // frames, 32.32 fixed point
  uint32_t loopStart = 0;   // frames
  uint32_t loopFrames = 0;  // 0: to the end
};

// Held by shared_ptr from the mixer, its buffers and the output's callback, so a buffer can still
// lock and change its voice after the mixer is gone. Where both locks are needed, outputMutex is
// taken first and mutex second; the reverse order could deadlock with CatchUp, which renders while
// holding outputMutex.
class MixerCore {
 public:
  // False once nothing has played for kAudioRestAfterFrames.
  bool Render(int16_t* out, size_t frames);
  // After something starts: wakes the output when it was told to rest.
  void Wake() {
    {
      // This scope ends before outputMutex is taken, which keeps the lock order. Clearing resting
      // here also means that of several sounds starting together only the first goes on to wake
      // the output.
      std::lock_guard<std::mutex> lock(mutex);
      quietFrames = 0;
      if (!resting) return;
      resting = false;
    }
    std::lock_guard<std::mutex> lock(outputMutex);
    if (output == nullptr) return;
    // Sources that move on unheard (a silenced song) make up the rest
    // before the output pulls again.
    if (const uint64_t rested = output->RestedFrames(); rested > 0) {
      // Held only while the sources are told, and released before the output's own Wake is called.
      std::lock_guard<std::mutex> mixing(mutex);
      for (AudioSource* s : sources) s->Rested(rested);
    }
    output->Wake();
  }

  // Lets the output render what is due before a status is read; its own
  // lock, never held with `mutex` (rendering takes that).
  void CatchUp() {
    // Callers must not hold mutex here: the output may call Render, which locks it, and std::mutex
    // can't be locked twice by one thread.
    std::lock_guard<std::mutex> lock(outputMutex);
    if (output != nullptr) output->CatchUp();
  }

  // Guards the output pointer. The mixer's destructor clears it under this lock, so a buffer that
  // lives longer finds null and skips the output.
  std::mutex outputMutex;
  AudioOutput* output = nullptr;
  mutable std::mutex mutex;
  std::vector<AudioVoice*> voices;
  // Not owned: a source must be removed before it is destroyed.
  std::vector<AudioSource*> sources;
  // Interleaved left and right sums for one block, in 32 bits so that several loud voices can add
  // up past the 16-bit range before the final clamp.
  std::vector<int32_t> accum;
  // Only stored and reported; mixing doesn't read it.
  int level = 0;
  // Frames rendered since anything last played, and whether the output
  // was told to rest (under `mutex`).
  uint64_t quietFrames = 0;
  bool resting = false;
};

namespace {

struct Fault {
  AudioResult result = AudioResult::Ok;
  int count = 0;
};

// A static inside a function is built on first use, so failures can be armed whatever the order in
// which other globals are initialized.
std::mutex& FaultMutex() {
  static std::mutex mutex;
  return mutex;
}

std::array<Fault, static_cast<size_t>(AudioCall::Count)>& Faults() {
  static std::array<Fault, static_cast<size_t>(AudioCall::Count)> faults;
  return faults;
}

// Ok, or the injected failure for this call (used up by one call).
AudioResult TakeFault(AudioCall call) {
  // With a count of 2 the next two calls of this kind get the result and the third goes through. A
  // count of 0 or less injects nothing.
  std::lock_guard<std::mutex> lock(FaultMutex());
  Fault& f = Faults()[static_cast<size_t>(call)];
  if (f.count <= 0) return AudioResult::Ok;
  --f.count;
  return f.result;
}

// Shared by every mixer in the process, and atomic so that Render can read it without a lock of
// its own; 65535 is full volume.
std::atomic<uint32_t> g_waveOutVolume{65535};

// Both rate limits are inclusive. The channel and width checks match the four cases that Render
// can mix.
bool ValidFormat(const AudioFormat& f) {
  return (f.channels == 1 || f.channels == 2) && (f.bitsPerSample == 8 || f.bitsPerSample == 16) &&
         f.samplesPerSecond >= kAudioFrequencyMin && f.samplesPerSecond <= kAudioFrequencyMax;
}

// Brings both widths to the 16-bit scale. Unsigned 8-bit samples are centred on 128, so 0 gives
// -32768, 128 gives 0 and 255 gives 32512. For 16 bits the cast to int16_t restores the sign:
// bytes FF FF give -1.
template <int Bits>
int32_t SampleAt(const uint8_t* p) {
  if constexpr (Bits == 8) {
    return (static_cast<int32_t>(p[0]) - 128) * 256;
  } else {
    return static_cast<int16_t>(static_cast<uint16_t>(p[0] | (p[1] << 8)));
  }
}

// Linear interpolation between two samples; exact when frac is 0.
inline int32_t Lerp(int32_t a, int32_t b, uint32_t frac16) {
  // The product needs 64 bits: a difference of 65535 times a fraction of 65535 is beyond int32_t.
  // Between 100 and 200, a fraction of 0x8000 gives 150.
  return a + static_cast<int32_t>((static_cast<int64_t>(b - a) * frac16) >> 16);
}

// Adds up to `frames` output frames of one voice to acc, stepping through its PCM at the voice's
// rate and interpolating between frames. The format is a template argument, so the loop doesn't
// test it per sample. Runs under the core's mutex on a voice that has pcm.
template <int Bits, int Channels>
void MixVoice(AudioVoice& v, int32_t* acc, size_t frames, int32_t gainL, int32_t gainR) {
  constexpr uint32_t block = Bits / 8 * Channels;
  // Byte offset of the right sample within a frame. It is 0 for mono, so both sides read the same
  // sample.
  constexpr uint32_t second = Channels == 2 ? Bits / 8 : 0;
  const uint8_t* data = v.pcm->data();
  const uint64_t count = v.pcm->size() / block;
  // A buffer can be shorter than one frame, such as 3 bytes of 16-bit stereo. Stopping here keeps
  // the loop from reading past the data.
  if (count == 0) {
    v.playing = false;
    v.position = 0;
    return;
  }
  const uint32_t rate = v.frequency ? v.frequency : v.format.samplesPerSecond;
  // Source frames per output frame in 32.32: 22050 Hz gives 0x80000000, half a frame, and 88200 Hz
  // gives two frames.
  const uint64_t step = (static_cast<uint64_t>(rate) << 32) / kAudioOutputRate;
  const uint64_t end = count << 32;
  uint64_t loopStart = 0;
  uint64_t loopEnd = end;
  // A start beyond the data falls back to looping the whole buffer, and a region running past the
  // data ends with it. With 1000 frames, start 100 and length 200 loop 100 to 300, while length
  // 950 loops 100 to 1000. The sum is made in 64 bits so that large values can't wrap.
  if (v.loopStart < count) {
    loopStart = static_cast<uint64_t>(v.loopStart) << 32;
    if (v.loopFrames != 0 && v.loopStart + static_cast<uint64_t>(v.loopFrames) < count) {
      loopEnd = (v.loopStart + static_cast<uint64_t>(v.loopFrames)) << 32;
    }
  }
  uint64_t pos = v.position;
  for (size_t i = 0; i < frames; ++i) {
    // Tested before the read, so index stays inside the data. A voice that reaches its end on a
    // block's last frame is therefore still marked playing until the next block.
    if (v.looping ? pos >= loopEnd : pos >= end) {
      if (!v.looping) {
        v.playing = false;
        // Rewinds, so a later Play starts from the beginning; the rest of the block gets nothing
        // from this voice.
        pos = 0;
        break;
      }
      // Carries the overshoot into the next pass, which keeps the loop's pitch and timing even: in
      // a loop from 100 to 300, position 301.5 becomes 101.5. The divisor can't be 0, since the
      // loop start lies below the loop end.
      pos = loopStart + (pos - loopEnd) % (loopEnd - loopStart);
    }
    const uint64_t index = pos >> 32;
    const uint8_t* p = data + index * block;
    int32_t l = SampleAt<Bits>(p);
    int32_t r = SampleAt<Bits>(p + second);
    // The top 16 bits of the fraction, the scale Lerp takes.
    const uint32_t frac = static_cast<uint32_t>(pos) >> 16;
    if (frac != 0) {
      uint64_t next = index + 1;
      // At the seam of a loop the neighbour is the loop's first frame, so the join is interpolated
      // like any other step. Without a loop the last frame is its own neighbour, which avoids a
      // read past the end.
      if (v.looping && next >= (loopEnd >> 32)) {
        next = loopStart >> 32;
      } else if (next >= count) {
        next = index;
      }
      const uint8_t* q = data + next * block;
      l = Lerp(l, SampleAt<Bits>(q), frac);
      r = Lerp(r, SampleAt<Bits>(q + second), frac);
    }
    acc[2 * i] += static_cast<int32_t>((static_cast<int64_t>(l) * gainL) >> 16);
    acc[2 * i + 1] += static_cast<int32_t>((static_cast<int64_t>(r) * gainR) >> 16);
    pos += step;
  }
  v.position = pos;
}

}  // namespace

AudioResult TakeAudioFault(AudioCall call) { return TakeFault(call); }

// Replaces what was armed for this kind and doesn't add to it: a count of 3 followed by a count of
// 1 leaves one failure.
void InjectAudioFailure(AudioCall call, AudioResult result, int count) {
  std::lock_guard<std::mutex> lock(FaultMutex());
  Faults()[static_cast<size_t>(call)] = Fault{result, count};
}

void ClearAudioFailures() {
  std::lock_guard<std::mutex> lock(FaultMutex());
  Faults().fill(Fault{});
}

// Amplitude gain, where 2000 hundredths (20 dB) is a factor of ten: -2000 gives 6554 and -600
// gives 32846, about half.
int32_t AttenuationToGain(int hundredthsOfDb) {
  if (hundredthsOfDb <= kAudioVolumeMin) return 0;
  if (hundredthsOfDb >= 0) return 65536;
  return static_cast<int32_t>(std::lround(65536.0 * std::pow(10.0, hundredthsOfDb / 2000.0)));
}

// Holds the mutex for the whole block, so a voice or source removed under the same mutex is no
// longer in use once the removal returns.
bool MixerCore::Render(int16_t* out, size_t frames) {
  std::lock_guard<std::mutex> lock(mutex);
  bool playing = false;
  accum.assign(frames * 2, 0);
  int32_t* acc = accum.data();
  for (AudioVoice* v : voices) {
    if (!v->playing) continue;
    // The setters store values unchecked, so the range is applied here.
    const int volume = std::clamp(v->volume, kAudioVolumeMin, kAudioVolumeMax);
    const int pan = std::clamp(v->pan, kAudioPanLeft, kAudioPanRight);
    // Pan only lowers the far side: volume 0 with pan 600 gives left 32846 and right 65536. A sum
    // below the minimum, such as -8000 less 5000, becomes gain 0.
    const int32_t gainL = AttenuationToGain(volume - std::max(pan, 0));
    const int32_t gainR = AttenuationToGain(volume + std::min(pan, 0));
    // Packs width and channels into one number: 16-bit stereo is 162.
    const int kind = v->format.bitsPerSample * 10 + v->format.channels;
    switch (kind) {
      case 81:
        MixVoice<8, 1>(*v, acc, frames, gainL, gainR);
        break;
      case 82:
        MixVoice<8, 2>(*v, acc, frames, gainL, gainR);
        break;
      case 161:
        MixVoice<16, 1>(*v, acc, frames, gainL, gainR);
        break;
      case 162:
        MixVoice<16, 2>(*v, acc, frames, gainL, gainR);
        break;
      default:
        v->playing = false;
        break;
    }
    // Read after mixing, since MixVoice clears the flag when the voice ends.
    playing = playing || v->playing;
  }
  // MixInto stands to the left of || so that each source is mixed even when something is already
  // playing.
  for (AudioSource* s : sources) playing = s->MixInto(acc, frames) || playing;
  const uint32_t master = g_waveOutVolume.load();
  for (size_t i = 0; i < frames * 2; ++i) {
    int64_t s = acc[i];
    // Scaling comes before the clamp, so a sum of 40000 at master 32768 comes out as 20000,
    // unclipped.
    if (master != 65535) s = s * master / 65535;
    out[i] = static_cast<int16_t>(std::clamp<int64_t>(s, -32768, 32767));
  }
  if (playing) {
    quietFrames = 0;
    resting = false;
  } else {
    quietFrames += frames;
    // Stays set until Wake or a block with sound clears it. In blocks of 1024 frames, the 44th
    // quiet one (45056 frames) passes the limit of 44100.
    resting = resting || quietFrames >= kAudioRestAfterFrames;
  }
  return !resting;
}

// ---- AudioBuffer ----

AudioBuffer::AudioBuffer(std::shared_ptr<MixerCore> core, std::unique_ptr<AudioVoice> voice)
    : core_(std::move(core)), voice_(std::move(voice)) {}

// Once the lock is held no block is being mixed, and after the erase none can reach the voice,
// which is freed only after this body. For a primary buffer the erase finds nothing.
AudioBuffer::~AudioBuffer() {
  std::lock_guard<std::mutex> lock(core_->mutex);
  auto& voices = core_->voices;
  voices.erase(std::remove(voices.begin(), voices.end(), voice_.get()), voices.end());
}

bool AudioBuffer::IsPrimary() const { return voice_->primary; }

// Read without the lock because the PCM's length is fixed when the buffer is made.
uint32_t AudioBuffer::Size() const {
  return voice_->pcm ? static_cast<uint32_t>(voice_->pcm->size()) : 0;
}

AudioResult AudioBuffer::GetFormat(AudioFormat* format) const {
  if (AudioResult r = TakeFault(AudioCall::GetFormat); r != AudioResult::Ok) return r;
  std::lock_guard<std::mutex> lock(core_->mutex);
  *format = voice_->format;
  return AudioResult::Ok;
}

AudioResult AudioBuffer::SetFormat(const AudioFormat& format) {
  if (AudioResult r = TakeFault(AudioCall::SetFormat); r != AudioResult::Ok) return r;
  if (!voice_->primary) return AudioResult::InvalidCall;
  if (!ValidFormat(format)) return AudioResult::InvalidParam;
  std::lock_guard<std::mutex> lock(core_->mutex);
  voice_->format = format;
  return AudioResult::Ok;
}

// The parts point straight into the shared PCM, so what is written is heard through duplicates
// too. With 1000 bytes, offset 900 and length 300 give 100 bytes at 900 and 200 at the start.
AudioResult AudioBuffer::Lock(uint32_t offset, uint32_t bytes, void** part1, uint32_t* bytes1,
                              void** part2, uint32_t* bytes2) {
  if (AudioResult r = TakeFault(AudioCall::Lock); r != AudioResult::Ok) return r;
  if (voice_->primary) return AudioResult::InvalidCall;
  const uint32_t size = Size();
  // An offset below size keeps size - offset from wrapping, and a length of at most size keeps the
  // two parts from overlapping.
  if (bytes == 0 || bytes > size || offset >= size) return AudioResult::InvalidParam;
  uint8_t* data = voice_->pcm->data();
  const uint32_t first = std::min(bytes, size - offset);
  *part1 = data + offset;
  *bytes1 = first;
  if (part2) *part2 = bytes > first ? data : nullptr;
  if (bytes2) *bytes2 = bytes - first;
  return AudioResult::Ok;
}

// Copies nothing, since writes went directly to the PCM; it only checks that the parts lie within
// the buffer.
AudioResult AudioBuffer::Unlock(void* part1, uint32_t bytes1, void* part2, uint32_t bytes2) {
  if (AudioResult r = TakeFault(AudioCall::Unlock); r != AudioResult::Ok) return r;
  if (voice_->primary) return AudioResult::InvalidCall;
  const uint8_t* data = voice_->pcm->data();
  const uint8_t* end = data + voice_->pcm->size();
  auto inside = [&](void* p, uint32_t n) {
    const uint8_t* b = static_cast<const uint8_t*>(p);
    // Compares with the room left instead of adding n to the pointer, which could run past the
    // buffer.
    return b >= data && b <= end && n <= static_cast<size_t>(end - b);
  };
  if (!part1 || !inside(part1, bytes1)) return AudioResult::InvalidParam;
  if (part2 && !inside(part2, bytes2)) return AudioResult::InvalidParam;
  return AudioResult::Ok;
}

// The position is left alone, so playing after Stop resumes where the voice stood. On a primary
// buffer it succeeds without effect.
AudioResult AudioBuffer::Play(uint32_t flags) {
  if (AudioResult r = TakeFault(AudioCall::Play); r != AudioResult::Ok) return r;
  if (voice_->primary) return AudioResult::Ok;
  {
    std::lock_guard<std::mutex> lock(core_->mutex);
    voice_->playing = true;
    voice_->looping = (flags & kAudioPlayLooping) != 0;
  }
  // Called with the mutex released, because Wake locks it again.
  core_->Wake();
  return AudioResult::Ok;
}

AudioResult AudioBuffer::Stop() {
  std::lock_guard<std::mutex> lock(core_->mutex);
  voice_->playing = false;
  return AudioResult::Ok;
}

AudioResult AudioBuffer::GetStatus(uint32_t* status) const {
  if (AudioResult r = TakeFault(AudioCall::GetStatus); r != AudioResult::Ok) return r;
  // Brings the voice up to date first, so a sound that should have ended by now isn't reported as
  // playing.
  core_->CatchUp();
  std::lock_guard<std::mutex> lock(core_->mutex);
  *status = 0;
  if (voice_->playing) {
    *status = kAudioStatusPlaying | (voice_->looping ? kAudioStatusLooping : 0);
  }
  return AudioResult::Ok;
}

// Rounds down to a whole frame and drops the fraction: byte 10 of 16-bit stereo, 4 bytes a frame,
// becomes frame 2.
AudioResult AudioBuffer::SetCurrentPosition(uint32_t byteOffset) {
  if (voice_->primary) return AudioResult::InvalidCall;
  if (byteOffset >= Size() && byteOffset != 0) return AudioResult::InvalidParam;
  std::lock_guard<std::mutex> lock(core_->mutex);
  voice_->position = static_cast<uint64_t>(byteOffset / voice_->format.BlockAlign()) << 32;
  return AudioResult::Ok;
}

AudioResult AudioBuffer::GetCurrentPosition(uint32_t* byteOffset) const {
  core_->CatchUp();
  std::lock_guard<std::mutex> lock(core_->mutex);
  *byteOffset = static_cast<uint32_t>((voice_->position >> 32) * voice_->format.BlockAlign());
  return AudioResult::Ok;
}

AudioResult AudioBuffer::SetVolume(int hundredthsOfDb) {
  if (AudioResult r = TakeFault(AudioCall::SetVolume); r != AudioResult::Ok) return r;
  std::lock_guard<std::mutex> lock(core_->mutex);
  voice_->volume = hundredthsOfDb;
  return AudioResult::Ok;
}

int AudioBuffer::GetVolume() const {
  std::lock_guard<std::mutex> lock(core_->mutex);
  return voice_->volume;
}

AudioResult AudioBuffer::SetPan(int pan) {
  if (AudioResult r = TakeFault(AudioCall::SetPan); r != AudioResult::Ok) return r;
  std::lock_guard<std::mutex> lock(core_->mutex);
  voice_->pan = pan;
  return AudioResult::Ok;
}

int AudioBuffer::GetPan() const {
  std::lock_guard<std::mutex> lock(core_->mutex);
  return voice_->pan;
}

// 0 passes the range check because it stands for the format's own rate.
AudioResult AudioBuffer::SetFrequency(uint32_t hz) {
  if (AudioResult r = TakeFault(AudioCall::SetFrequency); r != AudioResult::Ok) return r;
  if (hz != 0 && (hz < kAudioFrequencyMin || hz > kAudioFrequencyMax)) {
    return AudioResult::InvalidParam;
  }
  std::lock_guard<std::mutex> lock(core_->mutex);
  voice_->frequency = hz;
  return AudioResult::Ok;
}

// Taken unchecked; MixVoice fits the region to the data on each block, and only for a looping
// voice.
AudioResult AudioBuffer::SetLoopRegion(uint32_t startFrame, uint32_t frames) {
  std::lock_guard<std::mutex> lock(core_->mutex);
  voice_->loopStart = startFrame;
  voice_->loopFrames = frames;
  return AudioResult::Ok;
}

AudioResult AudioBuffer::GetFrequency(uint32_t* hz) const {
  if (AudioResult r = TakeFault(AudioCall::GetFrequency); r != AudioResult::Ok) return r;
  std::lock_guard<std::mutex> lock(core_->mutex);
  *hz = voice_->frequency ? voice_->frequency : voice_->format.samplesPerSecond;
  return AudioResult::Ok;
}

// ---- AudioSource ----

AudioSource::~AudioSource() = default;

// ---- AudioMixer ----

AudioMixer::AudioMixer() : core_(std::make_shared<MixerCore>()) {}

// Clears the caller's pointer first, so a failed call leaves it null.
AudioResult AudioMixer::Create(std::unique_ptr<AudioMixer>* mixer) {
  mixer->reset();
  if (AudioResult r = TakeFault(AudioCall::CreateMixer); r != AudioResult::Ok) return r;
  std::unique_ptr<AudioMixer> made(new AudioMixer());
  made->output_ = CreateAudioOutput();
  if (!made->output_) {
    WarnPlayer("audio: no output device; sound effects and music are silent");
  } else {
    // The callback holds the core and not the mixer, so the output can't keep the mixer that owns
    // it alive.
    std::shared_ptr<MixerCore> core = made->core_;
    if (!made->output_->Start(
            [core](int16_t* out, size_t frames) { return core->Render(out, frames); })) {
      // Copied before the reset destroys the output that reports it.
      std::string why = made->output_->LastError();
      made->output_.reset();
      WarnPlayer("audio: the output device could not be opened" +
                 (why.empty() ? "" : " (" + why + ")") + "; sound effects and music are silent");
    } else {
      core->output = made->output_.get();
    }
  }
  *mixer = std::move(made);
  return AudioResult::Ok;
}

// A mixer with a device is held only weakly here, so it is destroyed, and its output stopped, when
// the last user lets go. The static mutex keeps two first users from each making one.
AudioResult AudioMixer::AcquireShared(std::shared_ptr<AudioMixer>* mixer) {
  static std::mutex mutex;
  static std::weak_ptr<AudioMixer> shared;
  // A mixer whose device could not be opened stays for the back end that
  // made it: the next user gets it instead of a second try at the device
  // (and its errors a second time).
  static std::shared_ptr<AudioMixer> silent;
  static uint64_t silentBackEnd = 0;
  std::lock_guard<std::mutex> lock(mutex);
  if (silent && silentBackEnd != AudioOutputFactoryNumber()) {
    // Users who still hold the old silent mixer keep it, but it must not be handed out again now
    // that another back end is installed.
    if (shared.lock() == silent) shared.reset();
    silent.reset();
  }
  *mixer = shared.lock();
  if (*mixer) return AudioResult::Ok;
  std::unique_ptr<AudioMixer> made;
  AudioResult result = Create(&made);
  if (result != AudioResult::Ok) return result;
  *mixer = std::move(made);
  shared = *mixer;
  if (!(*mixer)->HasDevice()) {
    silent = *mixer;
    silentBackEnd = AudioOutputFactoryNumber();
  }
  return AudioResult::Ok;
}

// The pointer is cleared first, which also waits for a Wake or CatchUp in progress; buffers that
// live on then can't reach the output while it stops and is destroyed.
AudioMixer::~AudioMixer() {
  {
    std::lock_guard<std::mutex> lock(core_->outputMutex);
    core_->output = nullptr;
  }
  if (output_) output_->Stop();
}

void AudioMixer::CatchUp() { core_->CatchUp(); }

bool AudioMixer::HasDevice() const { return output_ != nullptr; }

bool AudioMixer::OutputResting() const { return output_ != nullptr && output_->Resting(); }

// The window argument is ignored.
AudioResult AudioMixer::SetCooperativeLevel(void*, int level) {
  if (AudioResult r = TakeFault(AudioCall::SetCooperativeLevel); r != AudioResult::Ok) return r;
  if (level != kAudioLevelNormal && level != kAudioLevelPriority) return AudioResult::InvalidParam;
  std::lock_guard<std::mutex> lock(core_->mutex);
  core_->level = level;
  return AudioResult::Ok;
}

int AudioMixer::CooperativeLevel() const {
  std::lock_guard<std::mutex> lock(core_->mutex);
  return core_->level;
}

AudioResult AudioMixer::CreateBuffer(const AudioBufferDesc& desc,
                                     std::unique_ptr<AudioBuffer>* buffer) {
  buffer->reset();
  if (AudioResult r = TakeFault(AudioCall::CreateBuffer); r != AudioResult::Ok) return r;
  auto voice = std::make_unique<AudioVoice>();
  // Not added to the voices, so it is never mixed; it serves for calls such as SetFormat.
  if (desc.flags & kAudioBufferPrimary) {
    if (desc.bytes != 0) return AudioResult::InvalidParam;
    voice->primary = true;
    buffer->reset(new AudioBuffer(core_, std::move(voice)));
    return AudioResult::Ok;
  }
  if (!ValidFormat(desc.format) || desc.bytes == 0 || desc.bytes > kMaxBufferBytes) {
    return AudioResult::InvalidParam;
  }
  try {
    voice->pcm = std::make_shared<std::vector<uint8_t>>(desc.bytes);
  } catch (const std::bad_alloc&) {
    return AudioResult::OutOfMemory;
  }
  voice->format = desc.format;
  // Taken before the move, which leaves voice null.
  AudioVoice* raw = voice.get();
  buffer->reset(new AudioBuffer(core_, std::move(voice)));
  std::lock_guard<std::mutex> lock(core_->mutex);
  core_->voices.push_back(raw);
  return AudioResult::Ok;
}

AudioResult AudioMixer::DuplicateBuffer(const AudioBuffer& source,
                                        std::unique_ptr<AudioBuffer>* buffer) {
  // Must come before the lock: destroying a buffer takes the same mutex.
  buffer->reset();
  if (AudioResult r = TakeFault(AudioCall::DuplicateBuffer); r != AudioResult::Ok) return r;
  if (source.voice_->primary) return AudioResult::InvalidCall;
  auto voice = std::make_unique<AudioVoice>();
  AudioVoice* raw = voice.get();
  // Keeps the source's settings from changing halfway through the copy. Position, playing and
  // looping aren't copied and keep their defaults.
  std::lock_guard<std::mutex> lock(core_->mutex);
  const AudioVoice& from = *source.voice_;
  voice->pcm = from.pcm;
  voice->format = from.format;
  voice->volume = from.volume;
  voice->pan = from.pan;
  voice->frequency = from.frequency;
  voice->loopStart = from.loopStart;
  voice->loopFrames = from.loopFrames;
  buffer->reset(new AudioBuffer(core_, std::move(voice)));
  core_->voices.push_back(raw);
  return AudioResult::Ok;
}

void AudioMixer::AddSource(AudioSource* source) {
  std::lock_guard<std::mutex> lock(core_->mutex);
  core_->sources.push_back(source);
}

// Drops every entry for the source, even if it was added twice. Don't call it from MixInto or
// Rested, which run with this mutex held.
void AudioMixer::RemoveSource(AudioSource* source) {
  std::lock_guard<std::mutex> lock(core_->mutex);
  auto& s = core_->sources;
  s.erase(std::remove(s.begin(), s.end(), source), s.end());
}

bool AudioMixer::Render(int16_t* interleaved, size_t frames) {
  return core_->Render(interleaved, frames);
}

void AudioMixer::Wake() { core_->Wake(); }

// Counts buffers only; a source that is playing isn't included.
int AudioMixer::PlayingCount() const {
  core_->CatchUp();
  std::lock_guard<std::mutex> lock(core_->mutex);
  return static_cast<int>(std::count_if(core_->voices.begin(), core_->voices.end(),
                                        [](const AudioVoice* v) { return v->playing; }));
}

bool GetWaveOutVolume(uint32_t* value) {
  if (TakeFault(AudioCall::WaveOutVolume) != AudioResult::Ok) return false;
  *value = g_waveOutVolume.load();
  return true;
}

// Values above the range are capped: 70000 is stored as 65535. Reading and setting share one kind
// of injected failure, so either call uses it up.
bool SetWaveOutVolume(uint32_t value) {
  if (TakeFault(AudioCall::WaveOutVolume) != AudioResult::Ok) return false;
  g_waveOutVolume.store(std::min<uint32_t>(value, 65535));
  return true;
}

}  // namespace platform
