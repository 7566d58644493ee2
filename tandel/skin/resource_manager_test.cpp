/*
 * Tests the layer's resource manager with real files in a temporary current folder and an
 * application whose sound manager only records names. The first tests check which file a record
 * ends up with; the step tests then drive start_loading and load_next alone, between loads of
 * another group and from a worker thread. The last group goes through the skin, which parses
 * manifests into the manager and looks resources up by id. The postfix, file settings and property
 * registry are global, so the fixtures put them back or clear them when a test ends.
 */
#include "tandel/skin/resource_manager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "framework/app/app_pak_interface.h"
#include "framework/fonts/sys_font.h"
#include "framework/graphics/memory_image.h"
#include "framework/resources/resource_test_support.h"
#include "framework/util/pak_writer.h"
#include "libs/config/skin_settings.h"
#include "libs/properties/property_file.h"
#include "libs/properties/property_manager.h"
#include "libs/properties/property_manager_registry.h"
#include "libs/properties/tandel_property_holder.h"
#include "platform/testing/temp_folder.h"
#include "tandel/skin/skin.h"

namespace orvan::tandel {
namespace {

namespace fs = std::filesystem;
using platform::test_support::ScopedCurrentFolder;
using platform::test_support::TempFolder;
using Quib::test::ResourceTestApp;
using Quib::test::WritePicture;
using Quib::test::WriteText;

// The body goes in unchecked between the group's opening and closing tags, so it may itself close
// the group and open another, as declare does.
std::string manifest(const std::string& group, const std::string& body) {
  return "<?xml version=\"1.0\"?>\n<ResourceManifest>\n  <Resources id=\"" + group + "\">\n" +
         body + "  </Resources>\n</ResourceManifest>\n";
}

uint32_t first_pixel(Quib::MemoryImage* image) {
  // The alpha byte is masked off, so an opaque 0xFF000002 compares as 2. A missing image gives
  // 0xDEAD, which matches none of the colours used here.
  return image != nullptr && image->GetBits() != nullptr ? image->GetBits()[0] & 0xFFFFFF : 0xDEADu;
}

// A run folder made current, the postfix "en", and an application whose
// sound manager records the names it was asked to load.
class LayerResourcesTest : public testing::Test {
 protected:
  // here_ is built from folder_ and therefore declared after it; on the way out the current folder
  // is given back before the temporary one goes.
  LayerResourcesTest() : here_(folder_.Path()) {
    saved_postfix_ = skin_postfix_setting();
    skin_postfix_setting() = "en";
  }
  ~LayerResourcesTest() override { skin_postfix_setting() = saved_postfix_; }

  void picture(const std::string& path, uint32_t colour) {
    // One opaque colour for all four pixels, so the first pixel alone tells which file was loaded.
    WritePicture(folder_ / path, 2, 2, [colour](int) { return 0xFF000000u | colour; });
  }

  TempFolder folder_{"layer_resources"};
  ScopedCurrentFolder here_;
  std::string saved_postfix_;
  ResourceTestApp app_;
};

TEST_F(LayerResourcesTest, ALanguageCopyReplacesTheRecordsFile) {
  picture("data/images/logo.png", 0x000001);
  picture("data/en/images/logo.png", 0x000002);
  picture("data/images/back.png", 0x000003);
  // Only in a pak archive: found by opening it.
  {
    // The picture is made in a folder of its own, so the run folder has the language copy only
    // inside lang.pak.
    TempFolder packed("layer_resources_pak");
    WritePicture(packed / "data/en/images/packed.png", 2, 2, [](int) { return 0xFF000004u; });
    Quib::PakWriter writer;
    ASSERT_TRUE(writer.AddFolder(packed.Path()));
    ASSERT_TRUE(writer.WriteTo(folder_ / "lang.pak"));
  }
  ASSERT_TRUE(Quib::AppPakInterface().MountPak(folder_ / "lang.pak"));
  // The default on the disk has a colour of its own, so a load that missed the archive would show
  // 5 instead of 4.
  picture("data/images/packed.png", 0x000005);
  WriteText(folder_ / "data/sounds/click", "");  // the default copy, no extension
  WriteText(folder_ / "data/en/sounds/click.ogg", "");
  // BACK has no language copy and HIT has no file at all, so both must keep the path they were
  // declared with. SYS names a system font, which must not be looked for as a file.
  WriteText(folder_ / "res.xml",
            manifest("Common",
                     "    <Image id=\"LOGO\" path=\"data/images/logo.png\"/>\n"
                     "    <Image id=\"BACK\" path=\"data/images/back.png\"/>\n"
                     "    <Image id=\"PACKED\" path=\"data/images/packed.png\"/>\n"
                     "    <Sound id=\"CLICK\" path=\"data/sounds/click\"/>\n"
                     "    <Sound id=\"HIT\" path=\"data/sounds/hit\"/>\n"
                     "    <Font id=\"SYS\" path=\"!sys:DejaVu Sans\" size=\"12\"/>\n"));
  ResourceManager manager(&app_);
  ASSERT_TRUE(manager.ParseResourcesFile("res.xml")) << manager.GetErrorText();
  ASSERT_TRUE(manager.LoadResources("Common")) << manager.GetErrorText();

  struct Case {
    const char* id;
    std::string path;
    uint32_t pixel;
  };
  // The path shows what the record was pointed at, the pixel what was really read.
  for (const Case& c : {Case{"LOGO", "data/en/images/logo.png", 0x000002},
                        Case{"BACK", "data/images/back.png", 0x000003},
                        Case{"PACKED", "data/en/images/packed.png", 0x000004}}) {
    EXPECT_EQ(manager.imageMap.at(c.id)->path, c.path) << c.id;
    EXPECT_EQ(first_pixel(manager.GetImage(c.id).GetMemoryImage()), c.pixel) << c.id;
  }
  std::vector<std::string> sounds;
  for (const auto& [id, sound] : app_.sounds->sounds) sounds.push_back(sound.name);
  // The recorded sounds come in the order of their ids, so they are sorted to compare names alone.
  // CLICK keeps its path without an extension although the copy found is click.ogg.
  std::sort(sounds.begin(), sounds.end());
  EXPECT_EQ(sounds, (std::vector<std::string>{"data/en/sounds/click", "data/sounds/hit"}));
  // The !sys: prefix is gone by now, so the path no longer shows that it isn't a file.
  EXPECT_EQ(manager.fontMap.at("SYS")->path, "DejaVu Sans");
  EXPECT_NE(dynamic_cast<Quib::SysFont*>(manager.GetFont("SYS")), nullptr);
}

TEST(ResourceFileExists, AnExtensionlessNameMatchesAnyExtension) {
  TempFolder folder("resource_exists");
  WriteText(folder / "sounds/click.ogg", "");
  // The folder's dot must not pass for an extension: plain is then searched as plain.* and found
  // even though the file has none.
  WriteText(folder / "v.1/plain", "");
  struct Case {
    std::string path;
    bool exists;
  };
  for (const Case& c :
       {Case{folder / "sounds/click", true}, Case{folder / "sounds/click.ogg", true},
        Case{folder / "sounds/click.wav", false}, Case{folder / "v.1/plain", true},
        Case{folder / "v.1/other", false}, Case{"", false}})
    EXPECT_EQ(resource_file_exists(c.path), c.exists) << c.path;
}

// Declares groups of sounds, which need no files because the fake sound manager only records the
// names. Parsing loads nothing, so the counts stay at 0 until start_loading.
class StepLoadingTest : public LayerResourcesTest {
 protected:
  // `count` sounds s0, s1, ...; the one at `bad` (if any) fails to load.
  // A second group "Screen" of `screen` sounds follows when asked for.
  void declare(int count, int bad = -1, int screen = 0) {
    std::string body;
    // With count 4 and bad 2 the paths are sfx/s0, sfx/s1, sfx/missing2 and sfx/s3, while the ids
    // stay S0 to S3.
    for (int i = 0; i < count; ++i)
      body += "    <Sound id=\"S" + std::to_string(i) + "\" path=\"sfx/" +
              (i == bad ? "missing" : "s") + std::to_string(i) + "\"/>\n";
    // Ends Common and opens Screen inside the body; the closing tag from manifest then ends
    // Screen. With screen 0 that group is simply empty.
    body += "  </Resources>\n  <Resources id=\"Screen\">\n";
    for (int i = 0; i < screen; ++i)
      body += "    <Sound id=\"T" + std::to_string(i) + "\" path=\"sfx/t" + std::to_string(i) +
              "\"/>\n";
    WriteText(folder_ / "steps.xml", manifest("Common", body));
    ASSERT_TRUE(manager_.ParseResourcesFile("steps.xml")) << manager_.GetErrorText();
  }
  ResourceManager manager_{&app_};
};

TEST_F(StepLoadingTest, CountsReachTheTotalAndTheGroupIsLoaded) {
  declare(4);
  EXPECT_EQ(manager_.total_count(), 0);
  EXPECT_EQ(manager_.start_loading("Common"), 4);
  EXPECT_EQ(manager_.total_count(), 4);
  for (int i = 1; i <= 4; ++i) {
    ASSERT_TRUE(manager_.load_next());
    EXPECT_EQ(manager_.loaded_count(), i);
  }
  // All four are loaded, but the group is marked only by the further call that finds nothing left,
  // so a caller has to go on until false.
  EXPECT_FALSE(manager_.IsGroupLoaded("Common"));
  EXPECT_FALSE(manager_.load_next());
  EXPECT_TRUE(manager_.IsGroupLoaded("Common"));
  EXPECT_EQ(manager_.loaded_count(), manager_.total_count());
  // A second start counts what is loaded already.
  EXPECT_EQ(manager_.start_loading("Common"), 4);
  // The count starts at the total and the next call ends the group at once, without loading
  // anything again.
  EXPECT_EQ(manager_.loaded_count(), 4);
  EXPECT_FALSE(manager_.load_next());
  EXPECT_EQ(manager_.loaded_count(), 4);
  // A group without resources.
  EXPECT_EQ(manager_.start_loading("Nothing"), 0);
  EXPECT_FALSE(manager_.load_next());
}

TEST_F(StepLoadingTest, APartlyLoadedGroupCountsWhatIsLoadedAlready) {
  declare(4);
  manager_.start_loading("Common");
  ASSERT_TRUE(manager_.load_next());
  ASSERT_TRUE(manager_.load_next());
  EXPECT_EQ(manager_.start_loading("Common"), 4);
  // Restarting takes the two loaded sounds into the count, and the steps go on with the remaining
  // two: 3, 4, then false.
  EXPECT_EQ(manager_.loaded_count(), 2);
  for (int expected : {3, 4}) {
    ASSERT_TRUE(manager_.load_next());
    EXPECT_EQ(manager_.loaded_count(), expected);
  }
  EXPECT_FALSE(manager_.load_next());
  EXPECT_EQ(manager_.loaded_count(), 4);
}

// Each Common sound is loaded once whatever happens to other groups between
// the steps.
void expect_common_loaded_once(const Quib::test::FakeSoundManager& sounds, int count) {
  std::vector<std::string> names;
  for (const auto& [id, sound] : sounds.sounds) names.push_back(sound.name);
  for (int i = 0; i < count; ++i)
    EXPECT_EQ(std::count(names.begin(), names.end(), "sfx/s" + std::to_string(i)), 1) << i;
}

TEST_F(StepLoadingTest, OtherGroupsLoadedBetweenStepsLeaveTheStepsPlace) {
  // Four Common sounds to step through and three Screen sounds to load in between.
  declare(4, -1, 3);
  manager_.start_loading("Common");
  ASSERT_TRUE(manager_.load_next());
  // Each full load leaves the framework's list and cursor at Screen, so the next step works only
  // if load_next puts back its own.
  ASSERT_TRUE(manager_.LoadResources("Screen"));
  manager_.UnloadGroup("Screen");
  ASSERT_TRUE(manager_.LoadResources("Screen"));
  // Starts at 1 for the step already made; three more true answers give 4. The Screen sounds must
  // not show in the steps or in the loaded count.
  int steps = 1;
  while (manager_.load_next()) ++steps;
  EXPECT_EQ(steps, 4);
  EXPECT_EQ(manager_.loaded_count(), 4);
  EXPECT_TRUE(manager_.IsGroupLoaded("Common"));
  EXPECT_TRUE(manager_.IsGroupLoaded("Screen"));
  expect_common_loaded_once(*app_.sounds, 4);
}

// A screen built on this thread loads and unloads its group while the
// loading screen's worker steps through "Common".
TEST_F(StepLoadingTest, AWorkerStepsWhileThisThreadLoadsAndUnloadsAnotherGroup) {
  // Many small steps give the two threads plenty of chances to interleave.
  constexpr int count = 200;
  declare(count, -1, 3);
  std::atomic<bool> done{false};
  // Written by the worker and read only after the join, so it needs no lock of its own.
  std::string failure;
  std::thread worker([&] {
    // An exception that left the thread's function would end the whole test program, so its text
    // is kept and checked after the join.
    try {
      manager_.start_loading("Common");
      while (manager_.load_next()) {
      }
    } catch (const std::exception& e) {
      failure = e.what();
    }
    // Set after the catch, so the loop on this thread ends even when the worker failed.
    done = true;
  });
  int rounds = 0;
  // At least one round is made, even if the worker is done before the loop begins.
  while (!done || rounds == 0) {
    EXPECT_TRUE(manager_.LoadResources("Screen"));
    manager_.UnloadGroup("Screen");
    ++rounds;
  }
  worker.join();
  EXPECT_EQ(failure, "");
  // The Screen loads on this thread must add nothing to the worker's count.
  EXPECT_EQ(manager_.loaded_count(), count);
  EXPECT_TRUE(manager_.IsGroupLoaded("Common"));
  expect_common_loaded_once(*app_.sounds, count);
}

TEST_F(StepLoadingTest, ABadResourceRaisesAndKeepsTheFrameworkText) {
  // The third sound, index 2, is the one that fails, so two steps succeed first.
  declare(4, 2);
  manager_.start_loading("Common");
  ASSERT_TRUE(manager_.load_next());
  ASSERT_TRUE(manager_.load_next());
  try {
    (void)manager_.load_next();
    ADD_FAILURE() << "no error";
  } catch (const std::runtime_error& e) {
    // The exception has a fixed text; which file failed is told by GetErrorText, which must
    // outlast the throw.
    EXPECT_STREQ(e.what(), "Can't load resources");
  }
  // The failed step leaves the count at 2 and the group unmarked, so progress never looks complete
  // after an error.
  EXPECT_EQ(manager_.loaded_count(), 2);
  EXPECT_TRUE(manager_.HadError());
  EXPECT_EQ(manager_.GetErrorText(), "Failed to load sound: sfx/missing2");
  EXPECT_FALSE(manager_.IsGroupLoaded("Common"));
  // A new start clears the error.
  manager_.start_loading("Common");
  EXPECT_FALSE(manager_.HadError());
  EXPECT_EQ(manager_.GetErrorText(), "");
}

// The loading screen's way: a worker loads while this thread reads the counts.
TEST_F(StepLoadingTest, AWorkerLoadsWhileTheMainThreadReadsTheCounts) {
  constexpr int count = 200;
  // No second group here, so the worker's steps are the only loads.
  declare(count);
  std::atomic<bool> done{false};
  std::string failure;
  std::thread worker([&] {
    try {
      manager_.start_loading("Common");
      while (manager_.load_next()) {
      }
    } catch (const std::exception& e) {
      failure = e.what();
    }
    done = true;
  });
  // Only the counts are read here; the progress never goes back nor past 1.
  int last = 0;
  bool out_of_order = false;
  while (!done) {
    // The loaded count is read before the total because start_loading stores them the other way
    // round. Reading the total first could pair an old 0 with a newer loaded count.
    const int loaded = manager_.loaded_count();
    const int total = manager_.total_count();
    // Gathered in a flag and checked once after the join, so a busy loop doesn't report the same
    // failure many times.
    out_of_order = out_of_order || loaded < last || loaded > total;
    last = loaded;
    std::this_thread::yield();
  }
  worker.join();
  EXPECT_EQ(failure, "");
  EXPECT_FALSE(out_of_order);
  EXPECT_EQ(manager_.total_count(), count);
  EXPECT_EQ(manager_.loaded_count(), count);
  EXPECT_TRUE(manager_.IsGroupLoaded("Common"));
}

// The skin parses the description and its language variant into the manager
// and looks resources up by id through it.
class SkinResourcesTest : public LayerResourcesTest {
 protected:
  SkinResourcesTest() {
    registry_[properties::common_property_manager_id] = std::make_shared<TandelPropertyManager>();
    registry_[properties::lang_property_manager_id] = std::make_shared<TandelPropertyManager>();
    // The registry is passed by address, so the destructor has to take it back before registry_ is
    // destroyed.
    properties::set_property_manager_registry(&registry_);
    saved_resources_ = resources_file();
    saved_skin_ = skin_file_path_setting();
    set_skin_file_path("xml/en/skin_en.xml");
    set_skin_language_file("");
    // The font elements cover three lookups: an id that gets loaded, an empty id and an id that no
    // manifest declares.
    WriteText(folder_ / "xml/en/skin_en.xml",
              "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
              "<root>\n"
              "  <label><font id=\"SYS\"/></label>\n"
              "  <empty><font id=\"\"/></empty>\n"
              "  <lost><font id=\"GONE\"/></lost>\n"
              "  <spark psi=\"fx/spark.psi\"/>\n"
              "</root>\n");
  }
  ~SkinResourcesTest() override {
    // The skins were given manager_ by address, so they go first, while it still exists.
    destroy_skin();
    destroy_common_skin();
    set_resources_file(saved_resources_);
    set_skin_file_path(saved_skin_);
    properties::set_property_manager_registry(nullptr);
  }

  properties::PropertyManagerRegistry registry_;
  std::string saved_resources_;
  std::string saved_skin_;
  ResourceManager manager_{&app_};
};

TEST_F(SkinResourcesTest, TheDefaultDescriptionAndItsLanguageVariantAreParsed) {
  // Only the variant exists: properties/resources_en.xml.
  WriteText(folder_ / "properties/resources_en.xml",
            manifest("Common", "    <Font id=\"SYS\" path=\"!sys:DejaVu Sans\" size=\"10\"/>\n"));
  // The file set here doesn't exist; the variant's name comes from putting the postfix en before
  // the extension.
  set_resources_file("properties/resources.xml");
  create_skin(&manager_);
  EXPECT_EQ(manager_.GetNumResources("Common"), 1);
  create_common_skin(&manager_);  // parses nothing more
  // Still the one font from create_skin, so making the second skin added no record.
  EXPECT_EQ(manager_.fontMap.size(), 1u);
}

TEST_F(SkinResourcesTest, LookUpsByIdAfterTheGroupIsLoaded) {
  picture("data/images/logo.png", 0x000001);
  // The image is in the description and the font in its language variant, in separate groups, so
  // finding both shows that both files were parsed.
  WriteText(folder_ / "xml/resource.xml",
            manifest("Common", "    <Image id=\"LOGO\" path=\"data/images/logo.png\"/>\n"));
  WriteText(folder_ / "xml/resource_en.xml",
            manifest("Lang", "    <Font id=\"SYS\" path=\"!sys:DejaVu Sans\" size=\"10\"/>\n"));
  set_resources_file("xml/resource.xml");
  Skin& skin = create_skin(&manager_);
  // Nothing is loaded on demand.
  EXPECT_EQ(skin.find_image("LOGO"), nullptr);
  try {
    // find_image answers null for an image that isn't loaded, while image raises for the same id.
    skin.image("LOGO");
    ADD_FAILURE() << "no error";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "Image resource not found: LOGO");
  }
  EXPECT_TRUE(skin.load_resources("Common"));
  EXPECT_TRUE(skin.load_resources("Lang"));
  // There is no copy under data/en, so the default picture with colour 1 is used.
  EXPECT_EQ(first_pixel(skin.image("LOGO")), 0x000001u);
  // Ids are matched by exact case: LOGO is loaded, logo is unknown.
  EXPECT_EQ(skin.find_image("logo"), nullptr);
  EXPECT_NE(skin.font("SYS"), nullptr);
  // font_at goes from the element's path to its id and then to the font. An empty id gives null,
  // while an id that names no font raises.
  EXPECT_EQ(skin.font_at("root/label/font"), skin.font("SYS"));
  EXPECT_EQ(skin.font_at("root/empty/font"), nullptr);
  EXPECT_EQ(skin.find_font("GONE"), nullptr);
  try {
    skin.font_at("root/lost/font");
    ADD_FAILURE() << "no error";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "Font resource not found: GONE");
  }
  // The attribute holds fx/spark.psi; the data/ folder is put in front.
  EXPECT_EQ(skin.particle_description_file("root/spark"), "data/fx/spark.psi");
  skin.unload_resources("Common");
  // Unloading takes the image away from the lookup, though its record was parsed and could be
  // loaded again.
  EXPECT_EQ(skin.find_image("LOGO"), nullptr);
}

TEST_F(SkinResourcesTest, AFailedGroupLoadRaisesTheFrameworkText) {
  WriteText(folder_ / "xml/resource.xml",
            manifest("Common", "    <Image id=\"GONE\" path=\"data/images/gone.png\"/>\n"));
  set_resources_file("xml/resource.xml");
  try {
    create_skin_and_load(&manager_, "Common");
    ADD_FAILURE() << "no error";
  } catch (const std::runtime_error& e) {
    // A group loaded through the skin raises the framework's own text with the file name, unlike
    // load_next with its fixed message.
    EXPECT_STREQ(e.what(), "Failed to load image: data/images/gone.png");
  }
  ASSERT_NE(Skin::instance(), nullptr);  // the skin was made before the load
  // Without a manager nothing is ever found.
  Skin bare(nullptr, "", "en", "");
  // With no manager a lookup quietly answers null, but asking for a load raises.
  EXPECT_EQ(bare.find_image("GONE"), nullptr);
  EXPECT_THROW(bare.load_resources("Common"), std::runtime_error);
}

}  // namespace
}  // namespace orvan::tandel
