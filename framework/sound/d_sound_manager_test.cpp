#include "framework/sound/d_sound_manager.h"

#include <gtest/gtest.h>

#include "framework/sound/d_sound_instance.h"

namespace Quib {
namespace {

TEST(DSoundManagerWithoutWindow, HandsOutInstancesThatPlayNothing) {
  DSoundManager manager(nullptr, false);
  EXPECT_FALSE(manager.Initialized());
  EXPECT_EQ(manager.Mixer(), nullptr);
  // Loading "succeeds" without loading anything: the id stays free, no name.
  EXPECT_TRUE(manager.LoadSound(3, "sounds/click"));
  EXPECT_EQ(manager.GetNumSounds(), 0);
  EXPECT_EQ(manager.SoundName(3), "");
  EXPECT_EQ(manager.GetFreeSoundId(), 0);

  SoundInstance* instance = manager.GetSoundInstance(0);
  ASSERT_NE(instance, nullptr);
  EXPECT_FALSE(instance->Play(false, true));
  EXPECT_FALSE(instance->IsPlaying());
  EXPECT_TRUE(instance->IsReleased());
  instance->SetVolume(0.5);
  EXPECT_EQ(instance->GetVolume(), 0.5);
  EXPECT_EQ(manager.GetSoundInstance(256), nullptr);
}

TEST(DSoundManager, VolumeToAttenuation) {
  struct Case {
    double volume;
    int db;
  } cases[] = {{1.0, 0},      {0.75, -258},  {0.5, -605},     {0.25, -1138},
               {0.1, -1682},  {0.05, -1956}, {0.04, -10000},  {0.0, -10000}};
  for (const Case& c : cases) EXPECT_EQ(DSoundManager::VolumeToDB(c.volume), c.db) << c.volume;
}

}  // namespace
}  // namespace Quib
