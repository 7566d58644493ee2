/*
 * Loads small sound fixtures through DSoundManager and compares the rendered output, the raw
 * buffer bytes or the cache file with values worked out separately. The fixture class puts a
 * recording pak interface in place, so a test can tell which sources were opened and whether the
 * cache served a load. Tests write their inputs under relative paths, and those about caching
 * first point the data folder into the scratch folder. Several use a fresh manager for each load,
 * because one manager would return a name it already holds without reading any file.
 */
#include <gtest/gtest.h>

#include <tremor/ivorbisfile.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "framework/sound/d_sound_manager.h"
#include "framework/sound/sound_test_support.h"
#include "framework/util/damaged_data_file.h"
#include "framework/util/pak_interface.h"
#include "framework/util/pak_writer.h"
#include "framework/util/system_folders.h"

namespace Quib {
namespace {

using namespace sound_testing;
namespace fs = std::filesystem;

// Records the names opened through the pak file interface.
class CountingPak : public PakInterface {
 public:
  // Recorded before the call is passed on, so attempts to open a file that does not exist are
  // listed too.
  PakFileHandle* Open(const char* name, const char* mode) override {
    opened.emplace_back(name);
    return PakInterface::Open(name, mode);
  }
  bool Opened(const std::string& name) const {
    for (const std::string& n : opened) {
      if (n == name) return true;
    }
    return false;
  }
  std::vector<std::string> opened;
};

class SoundLoadingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The recorder has to be the current interface, otherwise the checks that a file was not
    // opened would pass without meaning anything.
    ASSERT_EQ(GetPakInterface(), &pak_);
    SetDataFolder("");
  }
  // The data folder outlives the fixture object, so it is reset to keep one test's cache folder
  // out of the next.
  void TearDown() override { SetDataFolder(""); }

  // Loads by name and renders the whole sound (plus a little silence).
  std::vector<int16_t> LoadAndRender(DSoundManager& manager, const std::string& name,
                                     size_t frames) {
    // Plays the sound once, unlooped and with auto release. Any failure is recorded against the
    // name and gives an empty result, which the callers' comparisons then reject.
    int id = manager.LoadSoundByName(name);
    EXPECT_GE(id, 0) << name;
    if (id < 0) return {};
    SoundInstance* instance = manager.GetSoundInstance(static_cast<unsigned>(id));
    EXPECT_NE(instance, nullptr);
    if (!instance) return {};
    EXPECT_TRUE(instance->Play(false, true));
    return Render(manager, frames);
  }

  // Declared before the pak interface, so the folder is created first and removed last.
  ScratchFolder folder_;
  CountingPak pak_;
};

struct Kind {
  const char* file;       // fixture copied under sfx/
  const char* reference;  // reference decode, or "" for the mu-law table
  int tolerance;          // largest difference from the reference
};

// The integer Vorbis decoder rounds differently from the floating-point
// reference decoder by at most one step; the exact Tremor decode is below.
const Kind kKinds[] = {
    {"tone_s16.wav", "tone_s16.wav", 0},
    {"tone_u8.wav", "tone_u8_ref.wav", 0},
    {"tone.ogg", "tone_ogg_ref.wav", 1},
    {"tone_s8.au", "tone_s8_ref.wav", 0},
    {"tone_ulaw.au", "", 0},
};

// Gives interleaved stereo samples, whatever the channel count of the fixture.
std::vector<int16_t> Expected(const Kind& kind) {
  if (*kind.reference) return ReferenceStereo(Fixture(kind.reference));
  // The mu-law table, byte by byte, after the AU header.
  std::string au = Fixture(kind.file);
  // The data offset is the big-endian number in bytes 4 to 7. Each byte goes through uint8_t
  // because a plain char may be signed and would spread its sign into the higher bits.
  uint32_t offset = (static_cast<uint8_t>(au[4]) << 24) | (static_cast<uint8_t>(au[5]) << 16) |
                    (static_cast<uint8_t>(au[6]) << 8) | static_cast<uint8_t>(au[7]);
  std::vector<int16_t> out;
  for (size_t i = offset; i < au.size(); ++i) {
    int16_t s = MuLawToLinear(static_cast<uint8_t>(au[i]));
    // The fixture is mono, so its sample is expected on both left and right.
    out.push_back(s);
    out.push_back(s);
  }
  return out;
}

// The manager adds the suffix itself, so sounds are asked for without one.
std::string Stem(const std::string& file) { return file.substr(0, file.rfind('.')); }

TEST_F(SoundLoadingTest, EveryKindRendersItsReferenceDecodeFromDiskAndFromAPak) {
  PakWriter writer;
  for (const Kind& kind : kKinds) {
    WriteFile(std::string("sfx/") + kind.file, Fixture(kind.file));
    // The packed names exist only inside the pak, so the second round cannot be served from loose
    // files.
    ASSERT_TRUE(writer.AddFile(std::string("packed/") + kind.file, Fixture(kind.file)));
  }
  ASSERT_TRUE(writer.WriteTo("sounds.pak"));
  ASSERT_TRUE(pak_.MountPak("sounds.pak"));

  for (const char* folder : {"sfx/", "packed/"}) {
    // A new manager for each folder, holding no names from the round before.
    DSoundManager manager(TestWindow(), false);
    ASSERT_TRUE(manager.Initialized());
    for (const Kind& kind : kKinds) {
      SCOPED_TRACE(std::string(folder) + kind.file);
      std::vector<int16_t> expected = Expected(kind);
      ASSERT_FALSE(expected.empty());
      // Half the expected samples is the frame count, and 16 frames more add 32 samples of
      // silence. With 200 expected samples, 116 frames are rendered and 232 samples come back.
      std::vector<int16_t> rendered =
          LoadAndRender(manager, folder + Stem(kind.file), expected.size() / 2 + 16);
      ASSERT_EQ(rendered.size(), expected.size() + 32);
      // The index of the first sample outside the tolerance. It equals the expected size when
      // every sample agrees.
      size_t mismatch =
          std::mismatch(expected.begin(), expected.end(), rendered.begin(),
                        [&](int a, int b) { return std::abs(a - b) <= kind.tolerance; })
              .first -
          expected.begin();
      EXPECT_EQ(mismatch, expected.size()) << "first differing sample";
      EXPECT_EQ(rendered.back(), 0);  // and then silence
    }
  }
}

// Decodes the same file directly with the decoder library and allows no tolerance, so a sample
// lost or shifted between decoder and output shows up.
TEST_F(SoundLoadingTest, OggRendersTheIntegerDecoderOutputExactly) {
  WriteFile("sfx/tone.ogg", Fixture("tone.ogg"));
  std::vector<int16_t> expected;
  {
    FILE* file = std::fopen("sfx/tone.ogg", "rb");
    ASSERT_NE(file, nullptr);
    OggVorbis_File vf;
    // Once opened, the stream owns the FILE, and ov_clear below closes it.
    ASSERT_EQ(ov_open(file, &vf, nullptr, 0), 0);
    int16_t block[2048];
    int section = 0;
    long got;
    while ((got = ov_read(&vf, reinterpret_cast<char*>(block), sizeof block, &section)) > 0) {
      // The count is in bytes and each sample takes two, so 4096 bytes add 2048 samples.
      expected.insert(expected.end(), block, block + got / 2);
    }
    ov_clear(&vf);
  }
  DSoundManager manager(TestWindow(), false);
  std::vector<int16_t> rendered = LoadAndRender(manager, "sfx/tone", expected.size() / 2);
  EXPECT_EQ(rendered, expected);
}

TEST_F(SoundLoadingTest, ResampledWaveKeepsItsSamples) {
  WriteFile("sfx/low.wav", Fixture("tone_m22.wav"));
  DSoundManager manager(TestWindow(), false);
  std::vector<int16_t> reference = ReferenceStereo(Fixture("tone_m22.wav"));
  // The reference holds two samples per source frame, and each source frame becomes two output
  // frames, so its sample count is the number of frames to render.
  std::vector<int16_t> rendered = LoadAndRender(manager, "sfx/low", reference.size());
  // At half the output rate every second frame is a source sample.
  for (size_t i = 0; i < reference.size() / 2; i += 2) {
    // Checks the left channel only. With i = 4, source frame 2 lands on output frame 4, whose left
    // sample is at index 8.
    ASSERT_EQ(rendered[2 * i], reference[i]) << i;
  }
}

// The cache file of a decoded sound, built from its fields as the format says.
std::string ExpectedCacheFile(const std::string& source, uint64_t time, uint16_t channels,
                              uint32_t rate, uint16_t bits, const std::string& pcm) {
  const uint32_t align = channels * bits / 8;
  std::string masked = pcm;
  // The mask is written out as a number rather than taken from the manager's constant, so changing
  // the constant, which would make existing cache files unreadable, fails here.
  for (char& c : masked) c = static_cast<char>(c ^ 0xA9);
  return "RIFF" + U32(63 + static_cast<uint32_t>(source.size() + pcm.size())) + "WAVE" + "fmt " +
         U32(16) + U16(1) + U16(channels) + U32(rate) + U32(align * rate) + U16(align) + U16(bits) +
         "dep " + U32(static_cast<uint32_t>(source.size()) + 10) +
         U16(static_cast<uint32_t>(source.size())) + source + U32(static_cast<uint32_t>(time)) +
         U32(static_cast<uint32_t>(time >> 32)) + "xor " + U32(1) + "\xA9" + "data" +
         U32(static_cast<uint32_t>(pcm.size())) + masked;
}

// Copies the bytes out under a lock, so the result stays valid after the manager is gone. No
// second span is asked for.
std::string PcmOf(DSoundManager& manager, int id) {
  platform::AudioBuffer* buffer = manager.SoundBuffer(static_cast<unsigned>(id));
  void* p = nullptr;
  uint32_t n = 0;
  EXPECT_EQ(buffer->Lock(0, buffer->Size(), &p, &n, nullptr, nullptr), platform::AudioResult::Ok);
  std::string pcm(static_cast<char*>(p), n);
  EXPECT_EQ(buffer->Unlock(p, n, nullptr, 0), platform::AudioResult::Ok);
  return pcm;
}

TEST_F(SoundLoadingTest, TheCacheIsWrittenReadAndRenewed) {
  SetDataFolder(folder_.path() + "/data");
  WriteFile("sfx/tone.ogg", Fixture("tone.ogg"));
  const std::string cache = folder_.path() + "/data/cached/sfx/tone.wav";
  uint64_t sourceTime = 0;
  // Read from the source itself, since the cache file must carry exactly this time.
  ASSERT_TRUE(DSoundManager::GetFileWriteTime("sfx/tone.ogg", &sourceTime));

  // Kept across the blocks: the samples of the first decode are what every later load has to give
  // again.
  std::string pcm;
  {
    DSoundManager manager(TestWindow(), false);
    int id = manager.LoadSoundByName("sfx/tone");
    ASSERT_GE(id, 0);
    EXPECT_TRUE(pak_.Opened("sfx/tone.ogg"));
    pcm = PcmOf(manager, id);
    EXPECT_EQ(ReadFile(cache), ExpectedCacheFile("sfx/tone.ogg", sourceTime, 2, 44100, 16, pcm));
  }
  {  // the second load reads the cache and leaves the source alone
    // Cleared so that only the opens of this block count.
    pak_.opened.clear();
    DSoundManager manager(TestWindow(), false);
    int id = manager.LoadSoundByName("sfx/tone");
    ASSERT_GE(id, 0);
    EXPECT_FALSE(pak_.Opened("sfx/tone.ogg"));
    EXPECT_EQ(PcmOf(manager, id), pcm);
  }
  {  // a newer source is decoded again and the cache names its new time
    pak_.opened.clear();
    // Only the time changes, not the content. The cache must therefore be rewritten with the new
    // time and the same samples.
    fs::last_write_time("sfx/tone.ogg",
                        fs::last_write_time("sfx/tone.ogg") + std::chrono::seconds(5));
    ASSERT_TRUE(DSoundManager::GetFileWriteTime("sfx/tone.ogg", &sourceTime));
    DSoundManager manager(TestWindow(), false);
    ASSERT_GE(manager.LoadSoundByName("sfx/tone"), 0);
    EXPECT_TRUE(pak_.Opened("sfx/tone.ogg"));
    EXPECT_EQ(ReadFile(cache), ExpectedCacheFile("sfx/tone.ogg", sourceTime, 2, 44100, 16, pcm));
  }
  {  // a corrupt cache file is passed over and rewritten
    pak_.opened.clear();
    WriteFile(cache, "RIFF\x10\0\0\0WAVEjunk");
    DSoundManager manager(TestWindow(), false);
    ASSERT_GE(manager.LoadSoundByName("sfx/tone"), 0);
    EXPECT_TRUE(pak_.Opened("sfx/tone.ogg"));
    EXPECT_EQ(ReadFile(cache), ExpectedCacheFile("sfx/tone.ogg", sourceTime, 2, 44100, 16, pcm));
  }
}

// A pak source has no file on disk to take a time from, so zero is stored. The next load finds
// zero again, and the two agree.
TEST_F(SoundLoadingTest, SourcesFromAPakStoreTimeZeroAndStayValid) {
  SetDataFolder(folder_.path() + "/data");
  PakWriter writer;
  ASSERT_TRUE(writer.AddFile("music/beep.au", Fixture("tone_ulaw.au")));
  ASSERT_TRUE(writer.WriteTo("main.pak"));
  ASSERT_TRUE(pak_.MountPak("main.pak"));
  std::string pcm;
  {
    DSoundManager manager(TestWindow(), false);
    int id = manager.LoadSoundByName("music/beep");
    ASSERT_GE(id, 0);
    pcm = PcmOf(manager, id);
  }
  const std::string cache = folder_.path() + "/data/cached/music/beep.wav";
  // One channel at 16 bits: the mu-law bytes were expanded before caching, so the cache holds the
  // decoded form.
  EXPECT_EQ(ReadFile(cache), ExpectedCacheFile("music/beep.au", 0, 1, 44100, 16, pcm));
  pak_.opened.clear();
  DSoundManager manager(TestWindow(), false);
  ASSERT_GE(manager.LoadSoundByName("music/beep"), 0);
  // The second load must come from the cache alone.
  EXPECT_FALSE(pak_.Opened("music/beep.au"));
}

TEST_F(SoundLoadingTest, WaveFilesAreNotCachedAndNamesNeedToBeRelative) {
  SetDataFolder(folder_.path() + "/data");
  WriteFile("sfx/plain.wav", Fixture("tone_s16.wav"));
  DSoundManager manager(TestWindow(), false);
  ASSERT_GE(manager.LoadSoundByName("sfx/plain"), 0);
  // The wave file loads directly, so no decoded copy is written.
  EXPECT_FALSE(fs::exists("data/cached/sfx/plain.wav"));
  EXPECT_TRUE(fs::is_directory("data/cached/sfx"));  // made when the cache load failed

  // Covers each part of the test in CachePath: a leading slash of either kind, a colon in second
  // place, and the length, where two characters are too few and three are enough.
  struct Case {
    const char* name;
    bool relative;
  } cases[] = {{"sfx/plain", true}, {"/abs/x", false}, {"\\abs\\x", false},
               {"c:sound", false},  {"ab", false},     {"abc", true}};
  for (const Case& c : cases) {
    EXPECT_EQ(DSoundManager::CachePath(c.name).empty(), !c.relative) << c.name;
  }
  EXPECT_EQ(DSoundManager::CachePath("abc"), folder_.path() + "/data\\cached\\abc.wav");

  WriteFile("absolute.ogg", Fixture("tone.ogg"));
  // Starts with a slash, so CachePath gives nothing and the sound is decoded from its source
  // without leaving a cache file.
  const std::string absolute = folder_.path() + "/absolute";
  ASSERT_GE(manager.LoadSoundByName(absolute), 0);
  EXPECT_FALSE(fs::exists("data/cached" + absolute + ".wav"));
}

// WAVE files built byte by byte.
std::string Wave(const std::string& chunks) {
  return "RIFF" + U32(4 + chunks.size()) + "WAVE" + chunks;
}
// Byte rate and block align are left at zero because the loader ignores both.
std::string Fmt(uint16_t tag, uint16_t channels, uint32_t rate, uint16_t bits) {
  return "fmt " + U32(16) + U16(tag) + U16(channels) + U32(rate) + U32(0) + U16(0) + U16(bits);
}
std::string Data(const std::string& bytes) { return "data" + U32(bytes.size()) + bytes; }

// The format chunk placed after the data asks for 8-bit stereo at 44100. It must have no effect,
// since loading ends at the data chunk.
TEST_F(SoundLoadingTest, DataBeforeFormatIsSixteenBitMonoAt22050) {
  WriteFile("early.wav", Wave(Data(U16(1000) + U16(2000)) + Fmt(1, 2, 44100, 8)));
  DSoundManager manager(TestWindow(), false);
  int id = manager.LoadSoundByName("early");
  ASSERT_GE(id, 0);
  platform::AudioFormat format;
  ASSERT_EQ(manager.SoundBuffer(id)->GetFormat(&format), platform::AudioResult::Ok);
  EXPECT_EQ(format, (platform::AudioFormat{1, 22050, 16}));
  // Two 16-bit samples make 4 bytes.
  EXPECT_EQ(manager.SoundSize(id), 4u);
}

// Each broken file must fail without leaving a buffer on the id and be reported under its own
// name. The sizes of 0x7FFFFFF0 and 0xFFFFFF00 check that large values are refused before they
// reach the seek arithmetic.
TEST_F(SoundLoadingTest, BadFilesFailAndTheNextKindIsTried) {
  const std::string goodAu = Fixture("tone_s8.au");
  struct Case {
    const char* what;
    const char* file;
    std::string bytes;
  } cases[] = {
      {"truncated data", "s.wav", Wave(Fmt(1, 1, 44100, 16) + "data" + U32(100) + "ab")},
      {"truncated header", "s.wav", "RIFF" + U32(100)},
      {"truncated fmt", "s.wav", Wave("fmt " + U32(16) + U16(1))},
      {"unknown format tag", "s.wav", Wave(Fmt(3, 1, 44100, 32) + Data("abcd"))},
      {"no data chunk", "s.wav", Wave(Fmt(1, 1, 44100, 16))},
      {"not RIFF", "s.wav", "RIFX" + U32(4) + "WAVE"},
      {"chunk past the end", "s.wav", Wave("LIST" + U32(0x7FFFFFF0) + Data("ab"))},
      {"unknown AU encoding", "s.au",
       ".snd" + U32BigEndian(24) + U32BigEndian(2) + U32BigEndian(3) + U32BigEndian(8000) +
           U32BigEndian(1) + "ab"},
      {"AU data past the end", "s.au",
       ".snd" + U32BigEndian(24) + U32BigEndian(1000) + U32BigEndian(2) + U32BigEndian(8000) +
           U32BigEndian(1) + "ab"},
      {"AU offset past the end", "s.au",
       ".snd" + U32BigEndian(0xFFFFFF00) + U32BigEndian(2) + U32BigEndian(2) + U32BigEndian(8000) +
           U32BigEndian(1) + "ab"},
      {"not an AU", "s.au", std::string(".snx") + std::string(20, '\0')},
      {"not an Ogg", "s.ogg", std::string("OggS") + std::string(40, '\x01')},
  };
  (void)TakeDamagedDataFile();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Both folders are cleared so that neither a file nor a cache copy from the previous case can
    // be picked up.
    fs::remove_all("bad");
    fs::remove_all("cached");
    WriteFile(std::string("bad/") + c.file, c.bytes);
    DSoundManager manager(TestWindow(), false);
    EXPECT_FALSE(manager.LoadSound(7, "bad/s"));
    EXPECT_EQ(manager.SoundBuffer(7), nullptr);
    // Told as damaged data, not as a missing sound.
    EXPECT_EQ(TakeDamagedDataFile(), std::string("bad/") + c.file);
    // A good file of a later kind is still found, and nothing is told.
    if (std::string(c.file) != "s.au") {
      WriteFile("bad/s.au", goodAu);
      EXPECT_TRUE(manager.LoadSound(7, "bad/s"));
      EXPECT_EQ(TakeDamagedDataFile(), "");
    }
  }
  // With no file of any kind the load still fails, but nothing is reported.
  DSoundManager manager(TestWindow(), false);
  EXPECT_FALSE(manager.LoadSound(7, "bad/missing"));
  EXPECT_EQ(TakeDamagedDataFile(), "") << "a missing sound is not damaged";
}

TEST_F(SoundLoadingTest, MuLawTable) {
  // The values cover both zeros, the two extremes and the start of a range. For 0x81 the sum is 14
  // * 256 + 0xFE0 = 7648, times 4 is 30592, and 0xEF gives 0x20 * 4 = 128.
  struct Case {
    uint8_t byte;
    int16_t sample;
  } cases[] = {{0xFF, 0}, {0x7F, 0}, {0x80, 31616}, {0x00, -31616}, {0x81, 30592}, {0xEF, 128}};
  for (const Case& c : cases) EXPECT_EQ(MuLawToLinear(c.byte), c.sample) << int(c.byte);
}

TEST_F(SoundLoadingTest, SignedLinearAuBecomesUnsignedEightBit) {
  // The header says offset 24, 3 bytes of data and encoding 2. The sample string is given its
  // length because its first byte is zero and would otherwise end it.
  WriteFile("lin.au", ".snd" + U32BigEndian(24) + U32BigEndian(3) + U32BigEndian(2) +
                          U32BigEndian(44100) + U32BigEndian(1) + std::string("\x00\x7F\x80", 3));
  DSoundManager manager(TestWindow(), false);
  int id = manager.LoadSoundByName("lin");
  ASSERT_GE(id, 0);
  // Flipping the top bit moves silence from 0x00 to 0x80, the highest value from 0x7F to 0xFF and
  // the lowest from 0x80 to 0x00.
  EXPECT_EQ(PcmOf(manager, id), std::string("\x80\xFF\x00", 3));
}

TEST_F(SoundLoadingTest, LongSourceNamesInTheCacheAreCutTo255) {
  // The stored name is 300 bytes; the reader takes 255 and the time from the
  // 8 bytes after them, so the file is stale whatever the name says.
  std::string name(300, 'n');
  std::string dep = U16(300) + name + U32(0) + U32(0);
  WriteFile("cached/long.wav", Wave("dep " + U32(dep.size()) + dep + Data("abcd")));
  DSoundManager manager(TestWindow(), false);
  // The time is read out of the name's remaining letters and so is not zero, while the named file
  // does not exist and has time zero.
  EXPECT_FALSE(manager.LoadWavSound(1, "cached/long.wav"));
  // With the 8 bytes after the first 255 being zero (a missing file's time), it loads.
  std::string zeros = std::string(255, 'n') + std::string(8, '\0');
  // 255 + 8 + 37 bytes again make the 300 that the length field claims. The 37 left over are
  // skipped because the reader seeks by the chunk size.
  dep = U16(300) + zeros + std::string(37, 'x');
  WriteFile("cached/long.wav", Wave("dep " + U32(dep.size()) + dep + Data("abcd")));
  EXPECT_TRUE(manager.LoadWavSound(1, "cached/long.wav"));
}

// Ids are handed out from the top, so the first sound loaded by name gets 255. A failed load must
// leave that id free and unnamed.
TEST_F(SoundLoadingTest, LoadByNameRecordsOnlyLoadedNames) {
  WriteFile("sfx/a.wav", Fixture("tone_u8.wav"));
  DSoundManager manager(TestWindow(), false);
  EXPECT_EQ(manager.LoadSoundByName("sfx/missing"), -1);
  EXPECT_EQ(manager.LoadSoundByName("sfx/missing"), -1);  // not recorded
  EXPECT_EQ(manager.SoundName(255), "");
  EXPECT_EQ(manager.LoadSoundByName("sfx/a"), 255);
  // The same id comes back because the name is already held. A second copy would have taken 254.
  EXPECT_EQ(manager.LoadSoundByName("sfx/a"), 255);
  EXPECT_EQ(manager.SoundName(255), "sfx/a");
  // The suffix is added to whatever is asked for, so this looks for sfx/a.wav.wav and the other
  // kinds, none of which exist.
  EXPECT_EQ(manager.LoadSoundByName("sfx/a.wav"), -1);
  // Released sounds lose their names, so the next load by name loads again.
  manager.ReleaseSounds();
  EXPECT_EQ(manager.SoundName(255), "");
  EXPECT_EQ(manager.LoadSoundByName("sfx/a"), 255);
  // Releasing the sound must also work after an instance of it has been made.
  EXPECT_NE(manager.GetSoundInstance(255), nullptr);
  manager.ReleaseSound(255);
  EXPECT_EQ(manager.SoundName(255), "");
  EXPECT_EQ(manager.GetNumSounds(), 0);
}

// The .mp3 is there under the right name, so the load fails only because that kind is skipped. The
// open log shows that it was not even attempted.
TEST_F(SoundLoadingTest, Mp3IsNeverTriedWithoutTheFModFlag) {
  WriteFile("sfx/x.mp3", "ID3 not really");
  DSoundManager manager(TestWindow(), false);
  EXPECT_FALSE(manager.LoadSound(0, "sfx/x"));
  EXPECT_FALSE(pak_.Opened("sfx/x.mp3"));
}

}  // namespace
}  // namespace Quib
