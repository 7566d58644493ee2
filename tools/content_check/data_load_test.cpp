#include <gtest/gtest.h>

#include <string>

#include "framework/app/app_pak_interface.h"
#include "framework/fonts/font.h"
#include "framework/resources/resource_manager.h"
#include "framework/resources/resource_test_support.h"
#include "platform/testing/temp_folder.h"
#include "tandel/particles/particle_description.h"

namespace {

using platform::test_support::ScopedCurrentFolder;
using platform::test_support::TempFolder;

// The archives beside the program, read from an empty folder so that nothing
// comes from the disk.
class GameData : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ASSERT_TRUE(Quib::AppPakInterface().MountPak(std::string(VELMORA_DATA_DIR) + "/main.pak"));
    ASSERT_TRUE(Quib::AppPakInterface().MountPak(std::string(VELMORA_DATA_DIR) + "/xml.pak"));
  }
  TempFolder empty_{"data_load"};
  ScopedCurrentFolder here_{empty_.Path()};
};

TEST_F(GameData, EveryResourceGroupLoads) {
  Quib::test::ResourceTestApp app;
  Quib::ResourceManager manager(&app);
  ASSERT_TRUE(manager.ParseResourcesFile("xml/resource.xml")) << manager.GetErrorText();
  for (const char* group : {"Loading", "Common", "cursor", "bugs", "helper", "shop", "quests",
                            "credits", "global_map", "root/main_menu"}) {
    SCOPED_TRACE(group);
    EXPECT_GT(manager.GetNumResources(group), 0);
    EXPECT_TRUE(manager.LoadResources(group)) << manager.GetErrorText();
  }
}

TEST_F(GameData, ImageFontsMeasureText) {
  Quib::test::ResourceTestApp app;
  Quib::ResourceManager manager(&app);
  ASSERT_TRUE(manager.ParseResourcesFile("xml/resource.xml")) << manager.GetErrorText();
  ASSERT_TRUE(manager.LoadResources("Common")) << manager.GetErrorText();
  for (const char* id : {"FONT_SMALL", "FONT_NORMAL", "FONT_BUTTON", "FONT_TITLE", "FONT_BIG"}) {
    SCOPED_TRACE(id);
    Quib::Font* font = manager.GetFontThrow(id);
    ASSERT_NE(font, nullptr);
    EXPECT_GT(font->GetHeight(), 8);
    // Every letter has a glyph: the width grows with each one.
    EXPECT_GT(font->StringWidth(L"Velmora Flower Farm"), font->StringWidth(L"Velmora"));
    EXPECT_GT(font->StringWidth(L"Velmora"), 0);
  }
}

TEST_F(GameData, ParticleDescriptionsRead) {
  for (const char* name : {"sparkle", "quest_sparkle", "coins", "drops", "petals", "confetti"}) {
    SCOPED_TRACE(name);
    const auto d =
        orvan::tandel::load_particle_description(std::string("data/particles/") + name + ".psi");
    EXPECT_GT(d.emission, 0);
    EXPECT_TRUE(d.emitter_lifetime == -1.0f || d.emitter_lifetime > 0.0f);
  }
}

}  // namespace
