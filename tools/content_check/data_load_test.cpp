/*
 * Runs the game's own readers over main.pak and xml.pak and compares what they return with known
 * content. The fixture mounts both archives once for the suite and gives each test a new empty
 * current folder, so a relative path can be answered from the archives but not from loose files.
 * The tests cover resource groups, fonts, particle descriptions, XML documents and property trees.
 * Names and values are written out here, so renaming a tested node or changing a tested value in
 * the content means changing it here too.
 */
#include <gtest/gtest.h>

#include <string>

#include "framework/app/app_pak_interface.h"
#include "framework/fonts/font.h"
#include "framework/resources/resource_manager.h"
#include "framework/resources/resource_test_support.h"
#include "libs/config/xml_document.h"
#include "libs/properties/property_file.h"
#include "framework/util/pak_interface.h"
#include "platform/testing/temp_folder.h"
#include "tandel/particles/particle_description.h"

namespace {

using platform::test_support::ScopedCurrentFolder;
using platform::test_support::TempFolder;

// The archives beside the program, read from an empty folder so that nothing
// comes from the disk.
class GameData : public ::testing::Test {
 protected:
  // Runs once, before the first fixture object exists, so the mounts happen while the current
  // folder is still the one the program was started in.
  static void SetUpTestSuite() {
    ASSERT_TRUE(Quib::AppPakInterface().MountPak(std::string(VELMORA_DATA_DIR) + "/main.pak"));
    ASSERT_TRUE(Quib::AppPakInterface().MountPak(std::string(VELMORA_DATA_DIR) + "/xml.pak"));
  }
  // The order of these two members matters: here_ takes its path from empty_, and since members
  // are destroyed in reverse, here_ ends while the folder object still exists.
  TempFolder empty_{"data_load"};
  ScopedCurrentFolder here_{empty_.Path()};
};

// Loads a sound as the game's sound manager looks for it: the name with ".wav",
// ".ogg" or ".au" appended.
class FileSoundManager : public Quib::test::FakeSoundManager {
 public:
  // Tests only that a file is present; the first ending found passes the call on to the fake
  // manager. With no matching file the result is false.
  bool LoadSound(unsigned int id, const std::string& name) override {
    for (const char* ending : {".wav", ".ogg", ".au"})
      if (Quib::PakFileExists((name + ending).c_str())) return FakeSoundManager::LoadSound(id, name);
    return false;
  }
};

TEST_F(GameData, EveryResourceGroupLoads) {
  Quib::test::ResourceTestApp app;
  auto* sounds = new FileSoundManager();
  // The app's own manager is deleted before its pointer is overwritten. Both members then get the
  // same new object, so a caller going through either one reaches the file lookup.
  delete app.soundManager;
  app.soundManager = sounds;
  app.sounds = sounds;
  Quib::ResourceManager manager(&app);
  ASSERT_TRUE(manager.ParseResourcesFile("xml/resource.xml")) << manager.GetErrorText();
  for (const char* group : {"Loading", "Common", "cursor", "bugs", "helper", "shop", "quests",
                            "credits", "global_map", "root/main_menu"}) {
    SCOPED_TRACE(group);
    // Guards against an emptied or misspelled group, for which a successful load would prove
    // nothing.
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
    // Stops the test here on null, because the lines below dereference the font.
    ASSERT_NE(font, nullptr);
    EXPECT_GT(font->GetHeight(), 8);
    // Every letter has a glyph: the width grows with each one.
    EXPECT_GT(font->StringWidth(L"Velmora Flower Farm"), font->StringWidth(L"Velmora"));
    EXPECT_GT(font->StringWidth(L"Velmora"), 0);
    // Names typed with accents have glyphs too.
    EXPECT_GT(font->StringWidth(L"Zo\u00e9"), font->StringWidth(L"Zo"));
  }
}

TEST_F(GameData, ParticleDescriptionsRead) {
  for (const char* name : {"sparkle", "quest_sparkle", "coins", "drops", "petals", "confetti"}) {
    SCOPED_TRACE(name);
    const auto d =
        orvan::tandel::load_particle_description(std::string("data/particles/") + name + ".psi");
    EXPECT_GT(d.emission, 0);
    // -1 is the one value accepted below or at zero: 0 and -2 both fail.
    EXPECT_TRUE(d.emitter_lifetime == -1.0f || d.emitter_lifetime > 0.0f);
  }
}

std::wstring attribute(const orvan::tandel::xml::Document& doc, const std::string& path,
                       const std::string& name) {
  // The marker text lets a comparison tell an absent attribute from one that is present but empty.
  std::wstring value;
  return doc.get_attribute(path, name, value) ? value : L"(missing)";
}

TEST_F(GameData, DocumentsReadAsTheGameReadsThem) {
  using orvan::tandel::xml::Document;
  const Document items("xml/locations/items.xml");
  EXPECT_EQ(items.top_nodes().size(), 2u);  // "weapons" and "items"
  EXPECT_EQ(attribute(items, "weapons/simple_sword", "cursor"), L"attack");
  EXPECT_EQ(attribute(items, "items/wells/well_1", "pail"), L"pail_1");

  const Document farm("xml/locations/location_1.xml");
  // The value is the name of an entry under items/wells, the same well_1 whose pail was read
  // above.
  EXPECT_EQ(attribute(farm, "farm/well_object", "well"), L"well_1");
  // Only presence is required, so the shop's list may change freely.
  EXPECT_NE(attribute(farm, "farm/shop/buy", "items"), L"(missing)");

  const Document quests("xml/locations/location_1_quests.xml");
  EXPECT_EQ(attribute(quests, "quests/welcome/sub_quests/meet_mayor", "holder"), L"mayor");

  const Document texts("xml/en/en.xml");
  EXPECT_EQ(attribute(texts, "root/app", "title"), L"Velmora: Flower Farm");
  std::wstring phrase;
  // The phrase must exist and hold text, but its wording is left open.
  EXPECT_TRUE(texts.get_attribute(
      "root/quests/location_1/quests/welcome/sub_quests/meet_mayor/dialog/phrase_1", "text", phrase));
  EXPECT_FALSE(phrase.empty());
}

TEST_F(GameData, PropertyTreesHoldTheirGroups) {
  struct Case {
    const char* file;
    const char* group;
    const char* property;
    const char* value;
  };
  for (const Case& c : {
           // In the third case, group.00003 is the third "group." element of the first "wave."
           // element: the reader numbers repeated names that end with a dot.
           Case{"xml/properties.xml", "root/common", "gold_at_start", "100"},
           Case{"xml/properties.xml", "root/bugs/snail/anims/move", "anim_cols", "4"},
           Case{"xml/properties.xml",
                "root/locations/location_1/bug_arriver/waves/wave.00001/group.00003", "bugs",
                "snail"},
           Case{"xml/properties.xml", "root/vegetations/daisy_1", "upgrade_to_vegetation",
                "daisy_2"},
           Case{"xml/properties_en.xml", "root/button_styles/normal", "normal_font", "FONT_BUTTON"},
       }) {
    SCOPED_TRACE(std::string(c.file) + " " + c.group);
    // A new manager for each case, so that no group from a file loaded earlier can answer the
    // lookup.
    orvan::tandel::TandelPropertyManager manager;
    ASSERT_TRUE(manager.load(c.file));
    orvan::properties::Properties* group = manager.find_group(c.group);
    ASSERT_NE(group, nullptr);
    orvan::properties::Property* property = group->find_own_property(c.property);
    ASSERT_NE(property, nullptr);
    EXPECT_EQ(property->value(), c.value);
  }
}

}  // namespace
