/*
 * Tests the named sounds against a fake sound manager, with a temporary folder as the current one
 * so that placeholders and variant files land there. The fake records the base names it is asked
 * for and keeps the instances it hands out, which lets a test end a sound by hand and look at it
 * after its release. The handle table outlives a single test, so the fixture resets it before and
 * after each one.
 */
#include "tandel/skin/named_sound.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "framework/app/app_pak_interface.h"
#include "framework/sound/sound_manager.h"
#include "framework/util/pak_writer.h"
#include "platform/random.h"
#include "platform/testing/temp_folder.h"

namespace orvan::tandel {
namespace {

namespace fs = std::filesystem;

// Release only sets a flag and frees nothing, so tests can still read an instance after the table
// has let it go.
class FakeInstance : public Quib::SoundInstance {
 public:
  void Release() override { released = true; }
  void SetBaseVolume(double) override {}
  void SetBasePan(int) override {}
  void AdjustPitch(double) override {}
  void SetVolume(double v) override { volume = v; }
  void SetPan(int) override {}
  bool Play(bool loop, bool) override {
    playing = true;
    looping = loop;
    return true;
  }
  void Stop() override { playing = false; }
  bool IsPlaying() override { return playing; }
  bool IsReleased() override { return released; }
  double GetVolume() override { return volume; }
  bool playing = false, looping = false, released = false;
  double volume = 1.0;
};

// Knows the sounds whose base names it is given; hands out instances it keeps.
class FakeManager : public Quib::SoundManager {
 public:
  // Keys are base names with backslashes and no extension, the form play_named_sound asks for; a
  // name not listed here counts as a missing sound.
  std::map<std::string, int> known;
  std::vector<std::string> asked;
  // Held by pointer, so an instance stays at its address in the handle table while this vector
  // grows.
  std::vector<std::unique_ptr<FakeInstance>> instances;
  // When false, GetSoundInstance answers null although the sound itself loads.
  bool channels_free = true;

  bool Initialized() override { return true; }
  int LoadSoundByName(const std::string& name) override {
    // Recorded before the lookup, so failed requests show up as well.
    asked.push_back(name);
    auto it = known.find(name);
    return it == known.end() ? -1 : it->second;
  }
  bool LoadSound(unsigned int, const std::string&) override { return false; }
  void ReleaseSound(unsigned int) override {}
  void SetVolume(double) override {}
  bool SetBaseVolume(unsigned int, double) override { return false; }
  bool SetBasePan(unsigned int, int) override { return false; }
  Quib::SoundInstance* GetSoundInstance(unsigned int) override {
    if (!channels_free) return nullptr;
    instances.push_back(std::make_unique<FakeInstance>());
    return instances.back().get();
  }
  void ReleaseSounds() override {}
  void ReleaseChannels() override {}
  double GetMasterVolume() override { return 1; }
  void SetMasterVolume(double) override {}
  void Reserved() override {}
  void SetCooperativeWindow(void*, bool) override {}
  void StopAllSounds() override {}
  int GetFreeSoundId() override { return 0; }
  int GetNumSounds() override { return 0; }
};

// The member order matters: current_ is built from folder_'s path and is destroyed before it. The
// destructor body runs before manager_ goes, so the reset releases instances that still exist.
class NamedSoundTest : public testing::Test {
 protected:
  NamedSoundTest() : current_(folder_.Path()) {
    reset_named_sounds();
    set_named_sound_manager(&manager_);
  }
  ~NamedSoundTest() override {
    reset_named_sounds();
    set_named_sound_manager(nullptr);
  }
  platform::test_support::TempFolder folder_{"sounds"};
  platform::test_support::ScopedCurrentFolder current_;
  FakeManager manager_;
};

TEST_F(NamedSoundTest, AMissingSoundLeavesTheSilentPlaceholder) {
  EXPECT_EQ(play_named_sound("data/sounds/click.ogg", false), 0);
  EXPECT_EQ(manager_.asked, (std::vector<std::string>{"data\\sounds\\click"}));
  std::ifstream in("data/sounds/click.wav", std::ios::binary);
  const std::string bytes(std::istreambuf_iterator<char>(in), {});
  // The length is given because the text holds zero bytes that would otherwise end it early.
  // Numbers are little-endian: 2A is 42, 22 56 is 22050 and 44 AC is 44100.
  const std::string expected(
      "RIFF\x2A\0\0\0WAVEfmt \x12\0\0\0"
      "\x01\0\x01\0\x22\x56\0\0\x44\xAC\0\0\x02\0\x10\0\x12\0"
      "data\x04\0\0\0\0\0\0\0",
      50);
  EXPECT_EQ(bytes, expected);
  // An existing file is never written over.
  std::ofstream("data/sounds/click.wav", std::ios::binary) << "mine";
  // The name is still unknown to the fake, so this play tries to write the placeholder again and
  // must leave the file alone.
  EXPECT_EQ(play_named_sound("data/sounds/click.ogg", false), 0);
  std::ifstream again("data/sounds/click.wav", std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(again), {}), "mine");
}

TEST_F(NamedSoundTest, HandlesStartAtOneAndEndedSoundsAreCleanedUp) {
  // The 3 is the manager's sound id and has no bearing on the handles, which count 1, 2, 3 by
  // play.
  manager_.known["data\\sounds\\pop"] = 3;
  const int first = play_named_sound("data/sounds/pop.wav", false);
  const int second = play_named_sound("data/sounds/pop.wav", true);
  EXPECT_EQ(first, 1);
  EXPECT_EQ(second, 2);
  EXPECT_TRUE(manager_.instances[1]->looping);
  EXPECT_TRUE(is_named_sound_playing(first));
  EXPECT_TRUE(set_named_sound_volume(first, 40));
  EXPECT_EQ(named_sound_volume(first), 40);
  manager_.instances[0]->playing = false;                        // it ended
  // Handle 1 is swept here, yet its number is not used again: the new sound gets 3.
  EXPECT_EQ(play_named_sound("data/sounds/pop.wav", false), 3);  // cleans the table
  EXPECT_TRUE(manager_.instances[0]->released);
  // From here on the old handle must act as unknown in each call: false, false, false and 0.
  EXPECT_FALSE(stop_named_sound(first));
  EXPECT_FALSE(is_named_sound_playing(first));
  EXPECT_FALSE(set_named_sound_volume(first, 0.5));
  EXPECT_EQ(named_sound_volume(first), 0);
  EXPECT_TRUE(stop_named_sound(second));
  EXPECT_TRUE(manager_.instances[1]->released);
  // The sound is known but no instance can be had, which is the other way to get 0.
  manager_.channels_free = false;
  EXPECT_EQ(play_named_sound("data/sounds/pop.wav", false), 0);
}

TEST_F(NamedSoundTest, VariantsAreTheNumberedFilesUpToTheFirstGap) {
  fs::create_directories("data/sounds");
  for (const char* name : {"data/sounds/click_0.wav", "data/sounds/click_1.ogg",
                           "data/sounds/click_2.au", "data/sounds/click_4.wav"})
    std::ofstream(name) << "x";
  // click_4 is known to the manager too, so if it is never chosen that is due to the missing
  // click_3 and not to a failed load.
  for (int n : {0, 1, 2, 4}) manager_.known["data\\sounds\\click_" + std::to_string(n)] = n;
  // A fixed seed makes the draws repeatable. Sixty are plenty for three variants, where the first
  // and last each come up about one time in four.
  platform::srand(1);
  std::set<std::string> chosen;
  for (int i = 0; i < 60; ++i) {
    manager_.asked.clear();
    play_sound_variant("data/sounds/click", false);
    // One request per call shows that a variant is picked before the manager is asked, not tried
    // in turn.
    ASSERT_EQ(manager_.asked.size(), 1u);
    chosen.insert(manager_.asked[0]);
  }
  EXPECT_EQ(chosen, (std::set<std::string>{"data\\sounds\\click_0", "data\\sounds\\click_1",
                                           "data\\sounds\\click_2"}));
  // With the extension given only files of that extension count.
  manager_.asked.clear();
  play_sound_variant("data/sounds/click.wav", false);
  // click_1 exists only as .ogg, so counting ends after click_0.wav and the choice is certain.
  EXPECT_EQ(manager_.asked, (std::vector<std::string>{"data\\sounds\\click_0"}));
  // No variants: the name itself.
  manager_.asked.clear();
  play_sound_variant("data/sounds/boom.wav", false);
  EXPECT_EQ(manager_.asked, (std::vector<std::string>{"data\\sounds\\boom"}));
}

TEST_F(NamedSoundTest, VariantsPackedIntoAnArchiveCountAsOnTheDisk) {
  Quib::PakWriter writer;
  // Written straight into the archive and never to the disk, so a plain disk check would find no
  // variants and ask for packed\sounds\ding instead.
  for (const char* name : {"packed/sounds/ding_0.ogg", "packed/sounds/ding_1.wav"})
    ASSERT_TRUE(writer.AddFile(name, "x"));
  ASSERT_TRUE(writer.WriteTo(folder_ / "sounds.pak"));
  ASSERT_TRUE(Quib::AppPakInterface().MountPak(folder_ / "sounds.pak"));
  for (int n : {0, 1}) manager_.known["packed\\sounds\\ding_" + std::to_string(n)] = n;
  // With two variants the index is r / 32767 + 0.5 cut down, an even split, so forty draws reach
  // both.
  platform::srand(1);
  std::set<std::string> chosen;
  for (int i = 0; i < 40; ++i) {
    manager_.asked.clear();
    play_sound_variant("packed/sounds/ding", false);
    ASSERT_EQ(manager_.asked.size(), 1u);
    chosen.insert(manager_.asked[0]);
  }
  EXPECT_EQ(chosen, (std::set<std::string>{"packed\\sounds\\ding_0", "packed\\sounds\\ding_1"}));
}

}  // namespace
}  // namespace orvan::tandel
