#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace platform {

// Bytes a decoder reads from; shared so that the caller may drop its copy.
using MusicBytes = std::shared_ptr<const std::vector<uint8_t>>;

// Decodes a sound held in memory to 16-bit signed PCM at its own rate and
// channel count (1 or 2), frame by frame.
class PcmDecoder {
 public:
  virtual ~PcmDecoder();
  virtual int Channels() const = 0;
  virtual uint32_t Rate() const = 0;
  // Reads up to `frames` frames; fewer only at the end (0 there).
  virtual size_t Read(int16_t* out, size_t frames) = 0;
  // Moves to a frame from the start; false when it cannot.
  virtual bool Seek(uint64_t frame) = 0;
};

// Null when the bytes are not a sound of the kind (or are damaged).
std::unique_ptr<PcmDecoder> CreateWaveDecoder(MusicBytes bytes);
std::unique_ptr<PcmDecoder> CreateOggDecoder(MusicBytes bytes);
std::unique_ptr<PcmDecoder> CreateMp3Decoder(MusicBytes bytes);
// Tries WAVE, Ogg Vorbis, then MP3.
std::unique_ptr<PcmDecoder> CreateAnyDecoder(MusicBytes bytes);

// A tracker module rendered at 44.1 kHz stereo.
class ModulePlayer {
 public:
  // Null when the bytes are not a module.
  static std::unique_ptr<ModulePlayer> Create(const uint8_t* data, size_t size);
  ~ModulePlayer();
  ModulePlayer(const ModulePlayer&) = delete;
  ModulePlayer& operator=(const ModulePlayer&) = delete;

  // Renders up to `frames` stereo frames; fewer at the end of a song that does
  // not repeat.
  size_t Render(int16_t* out, size_t frames);
  // -1 repeats forever, 0 plays once.
  void SetRepeat(bool forever);
  void SetOrder(int order, int row = 0);
  int Order() const;
  int OrderCount() const;
  // Restarts from the first order.
  void Rewind();
  // Moves the song on by `frames` output frames as if they had been rendered,
  // without rendering more than a short stretch: a long one is a seek to the
  // row, then the rest of it rendered and dropped. False when a song that does
  // not repeat ended on the way.
  bool Advance(uint64_t frames);
  // A song that does not repeat ends within `frames` more frames.
  bool EndsWithin(uint64_t frames) const;

 private:
  explicit ModulePlayer(void* module);
  // Renders and drops up to `frames` frames; false when the song ended first.
  bool Drop(uint64_t frames);
  void* module_;
  double duration_ = 0;  // seconds of one pass; not finite when unknown
};

// Converts decoded frames to 44.1 kHz stereo by linear interpolation; exact
// (a copy) when the source already is 44.1 kHz.
class StereoResampler {
 public:
  explicit StereoResampler(PcmDecoder* decoder);
  // Adds `frames` output frames times the gains (1/65536) to accum; returns
  // false once the decoder ran dry (the rest is left alone).
  bool MixInto(int32_t* accum, size_t frames, int32_t gainL, int32_t gainR, bool loop);
  void Reset();

 private:
  bool Next(int16_t frame[2], bool loop);

  PcmDecoder* decoder_;
  std::vector<int16_t> block_;
  size_t blockFrames_ = 0;
  size_t blockPos_ = 0;
  uint64_t step_;
  uint64_t frac_ = 0;
  int16_t cur_[2] = {0, 0};
  int16_t next_[2] = {0, 0};
  bool primed_ = false;
  bool ended_ = false;
  bool dry_ = false;  // the decoder has no frame after next_
};

}  // namespace platform
