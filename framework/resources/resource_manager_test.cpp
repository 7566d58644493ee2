/*
 * Parses small XML manifests and checks the records a ResourceManager builds from them: ids,
 * paths, attributes, groups and error texts. Text goes into a file in a temporary folder, the
 * manager parses it, and the tests read the records straight from the manager's maps, one map for
 * each kind, and from its group lists. Parsing creates no images, sounds or fonts; it just fills
 * the records that loading uses later. A manager keeps both its records and its first error from
 * one parse to the next, so tests that expect several separate failures make a new manager for
 * each.
 */
#include "framework/resources/resource_manager.h"

#include <gtest/gtest.h>

#include <string>

#include "framework/resources/resource_test_support.h"
#include "platform/testing/temp_folder.h"

namespace Quib {
namespace {

using platform::test_support::ScopedCurrentFolder;
using platform::test_support::TempFolder;
using test::ResourceTestApp;
using test::WriteText;

// Holds one manager for the whole test, so a second parse adds to what the first one left. The
// members are built from top to bottom: the folder before here_ enters it, the app before the
// manager that gets its address.
class ResourceManifestTest : public ::testing::Test {
 protected:
  ResourceManifestTest() : here_(folder_.Path()) {}

  // Parses the text as the manifest "m.xml"; the manager's answer.
  bool Parse(const std::string& text) {
    WriteText(folder_ / "m.xml", text);
    return manager_.ParseResourcesFile("m.xml");
  }
  // Looks up a record by its full id, prefix included, and gives null if there is none, so a test
  // can also check that something was not declared. The cast is unchecked and relies on imageMap
  // holding image records.
  ResourceManager::ImageRes* Image(const std::string& id) {
    auto it = manager_.imageMap.find(id);
    return it == manager_.imageMap.end() ? nullptr
                                         : static_cast<ResourceManager::ImageRes*>(it->second);
  }

  TempFolder folder_{"resources"};
  ScopedCurrentFolder here_;
  ResourceTestApp app_;
  ResourceManager manager_{&app_};
};

// Follows the defaults through two groups. The manifest writes them untidily on purpose: a path
// ending in a backslash and a prefix ending in a slash.
TEST_F(ResourceManifestTest, DefaultsAndIdsCarryAcrossGroups) {
  ASSERT_TRUE(
      Parse("<?xml version=\"1.0\"?>\n"
            "<!-- comment before the root -->\n"
            "<ResourceManifest>\n"
            "  <Resources id=\"one\">\n"
            "    <SetDefaults path=\"gfx\\\" idprefix=\"IMAGE_/\"/>\n"
            "    <Image path=\"ui/button.png\"/>\n"
            "    <Image id=\"BACK\" path=\"back.jpg\" variant=\"small\" extra=\"kept\"></Image>\n"
            "    <Image path=\"!scratch\"/>\n"
            "    <Sound id=\"BACK\" path=\"back\" volume=\"0.25\" pan=\"-200\"/>\n"
            "  </Resources>\n"
            "  <Resources id=\"two\">\n"
            "    <Image path=\"data.old/picture\"/>\n"
            "    <SetDefaults path=\"\"/>\n"
            "    <Sound path=\"s\"/>\n"
            "  </Resources>\n"
            "</ResourceManifest>\n"));
  // Without an id, the name is the file name without folder and extension: "ui/button.png" gives
  // "button", and the prefix "IMAGE_/" loses its slash, which makes "IMAGE_button". The default
  // path "gfx\" is joined as "gfx/".
  ASSERT_NE(Image("IMAGE_button"), nullptr);
  EXPECT_EQ(Image("IMAGE_button")->path, "gfx/ui/button.png");
  EXPECT_EQ(Image("IMAGE_button")->group, "one");
  ASSERT_NE(Image("IMAGE_BACK"), nullptr);
  EXPECT_EQ(Image("IMAGE_BACK")->variant, "small");
  // An attribute the parser has no use for is no error; it stays readable in the record as wide
  // text.
  EXPECT_EQ(Image("IMAGE_BACK")->attributes.at(L"extra"), L"kept");
  ASSERT_NE(Image("IMAGE_!scratch"), nullptr);
  EXPECT_EQ(Image("IMAGE_!scratch")->path, "!scratch");  // "!" paths stay as written
  // The image and the sound both end up as "IMAGE_BACK". That is no duplicate, because ids have to
  // be unique only within one kind.
  auto* sound = static_cast<ResourceManager::SoundRes*>(manager_.soundMap.at("IMAGE_BACK"));
  EXPECT_EQ(sound->path, "gfx/back");
  EXPECT_DOUBLE_EQ(sound->volume, 0.25);
  EXPECT_EQ(sound->pan, -200);
  // The second group keeps the first one's defaults until it sets its own.
  ASSERT_NE(Image("IMAGE_picture"), nullptr);
  // The dot in "data.old" belongs to the folder, so it does not cut the id short: the name is
  // still "picture".
  EXPECT_EQ(Image("IMAGE_picture")->path, "gfx/data.old/picture");
  auto* second = static_cast<ResourceManager::SoundRes*>(manager_.soundMap.at("IMAGE_s"));
  // An empty default path still gets its slash, hence "/s". The SetDefaults of this group names no
  // prefix, so "IMAGE_" stays in force.
  EXPECT_EQ(second->path, "/s");
  // -1 means that the manifest gave no volume, which keeps it apart from a volume of 0.
  EXPECT_DOUBLE_EQ(second->volume, -1.0);
  // SetDefaults leaves no record, so the four entries are the three images and the sound.
  ASSERT_EQ(manager_.groups.at("one").size(), 4u);
  EXPECT_EQ(manager_.groups.at("one")[3], sound);  // manifest order, kinds mixed
  EXPECT_EQ(manager_.GetNumResources("one"), 4);
  EXPECT_EQ(manager_.GetNumResources("two"), 2);
}

// Flags count by being present, whatever their value: nopal="" works like a4r4g4b4="x".
TEST_F(ResourceManifestTest, ImageAttributes) {
  ASSERT_TRUE(Parse(
      "<ResourceManifest><Resources id=\"g\">\n"
      "<Image id=\"a\" path=\"a\" nopal=\"\" a4r4g4b4=\"x\" minsubdivide=\"x\" ddsurface=\"x\"\n"
      "  nobits3d=\"x\" alphaimage=\"a_mask\" alphacolor=\"ff8000\" rows=\" 2x\" cols=\"-3\"/>\n"
      "<Image id=\"b\" path=\"b\" nobits2d=\"x\" a8r8g8b8=\"x\" alphagrid=\"g\" cols=\"4\"\n"
      "  anim=\"PingPong\" framedelay=\"5\" begindelay=\"20\" enddelay=\"30\"/>\n"
      "<Image id=\"c\" path=\"c\" anim=\"LOOP\" rows=\"3\" perframedelay=\"1,2,x\"\n"
      "  framemap=\"2,0,1\"/>\n"
      "<Image id=\"d\" path=\"d\" anim=\"none\" framedelay=\"9\"/>\n"
      "<Image id=\"e\" path=\"e\" nobits=\"\"/>\n"
      "</Resources></ResourceManifest>\n"));
  const auto* a = Image("a");
  EXPECT_FALSE(a->palettize);
  EXPECT_TRUE(a->a4r4g4b4);
  EXPECT_TRUE(a->minSubdivide);
  EXPECT_TRUE(a->keepInSurface);
  EXPECT_FALSE(a->releaseBits);  // "nobits3d" in 2-D mode
  EXPECT_EQ(a->alphaImagePath, "a_mask");
  EXPECT_EQ(a->alphaColor, 0xFF8000u);
  // Numbers are read leniently: " 2x" gives 2, as leading blanks and trailing letters are passed
  // over. Negative numbers are taken as they are.
  EXPECT_EQ(a->rows, 2);
  EXPECT_EQ(a->cols, -3);
  EXPECT_EQ(a->animInfo.animType, AnimInfo::ANIM_NONE);

  const auto* b = Image("b");
  EXPECT_TRUE(b->palettize);
  EXPECT_TRUE(b->releaseBits);  // "nobits2d" in 2-D mode
  EXPECT_TRUE(b->a8r8g8b8);
  EXPECT_EQ(b->alphaGridPath, "g");
  EXPECT_EQ(b->animInfo.animType, AnimInfo::ANIM_PINGPONG);
  EXPECT_EQ(b->animInfo.frameDelay, 5);
  // Four columns give the frames 0 to 3. Ping-pong adds the way back without repeating either end,
  // so 2 and 1 follow, six entries in all.
  EXPECT_EQ(b->animInfo.frameMap, (std::vector<int>{0, 1, 2, 3, 2, 1}));
  // The delays go by position in the frame map, not by frame: 20 for the first entry, 30 for the
  // sixth, which shows frame 1, and the frame delay 5 for the four between.
  EXPECT_EQ(b->animInfo.perFrameDelay, (std::vector<int>{20, 5, 5, 5, 5, 30}));

  const auto* c = Image("c");
  EXPECT_EQ(c->animInfo.animType, AnimInfo::ANIM_LOOP);
  // A framemap from the manifest is used as written, in place of the plain order 0, 1, 2.
  EXPECT_EQ(c->animInfo.frameMap, (std::vector<int>{2, 0, 1}));
  EXPECT_EQ(c->animInfo.perFrameDelay,
            (std::vector<int>{1, 2, 1}));  // "x" reads 0: the frame delay

  EXPECT_EQ(Image("d")->animInfo.frameDelay, 1);  // not read without an animation
  EXPECT_TRUE(Image("e")->releaseBits);
}

TEST_F(ResourceManifestTest, FontAttributes) {
  std::string longTags;
  // The 300 tags come to 1990 characters: 10 of 5, 90 of 6 and 200 of 7, commas included.
  for (int i = 0; i < 300; ++i) longTags += "tag" + std::to_string(i) + ",";
  ASSERT_TRUE(
      Parse("<ResourceManifest><Resources id=\"g\">\n"
            "<SetDefaults path=\"fonts\"/>\n"
            "<Font id=\"sys\" path=\"!sys:DejaVu Sans\" size=\"14\" bold=\"\" underline=\"\"/>\n"
            "<Font id=\"ref\" path=\"!ref:sys\"/>\n"
            "<Font id=\"cut\" path=\"widths.txt\" image=\"img/strip\" tags=\"" +
            longTags + "\"/>\n</Resources></ResourceManifest>\n"));
  auto* sys = static_cast<ResourceManager::FontRes*>(manager_.fontMap.at("sys"));
  EXPECT_TRUE(sys->sysFont);
  // The "!sys:" mark is cut off and the default path "fonts" is not put in front, since this names
  // a font and not a file.
  EXPECT_EQ(sys->path, "DejaVu Sans");
  EXPECT_EQ(sys->size, 14);
  EXPECT_TRUE(sys->bold);
  EXPECT_FALSE(sys->italic);
  EXPECT_TRUE(sys->underline);
  auto* ref = static_cast<ResourceManager::FontRes*>(manager_.fontMap.at("ref"));
  EXPECT_FALSE(ref->sysFont);
  // A reference keeps its mark in the path; the font it names is looked up when the group loads,
  // not here.
  EXPECT_EQ(ref->path, "!ref:sys");
  auto* cut = static_cast<ResourceManager::FontRes*>(manager_.fontMap.at("cut"));
  EXPECT_EQ(cut->path, "fonts/widths.txt");
  EXPECT_EQ(cut->imagePath, "img/strip");  // taken as written
  EXPECT_EQ(cut->tags, longTags);          // no length limit
}

// Each failure of the manifest, with the place where it was found.
TEST_F(ResourceManifestTest, ParseErrorsTellLineAndFile) {
  // A manifest that must fail and the whole error text expected for it, place included.
  struct Case {
    std::string manifest;
    std::string error;
  };
  const std::string head = "<ResourceManifest>\n<Resources id=\"g\">\n";
  const std::string tail = "\n</Resources>\n</ResourceManifest>\n";
  const Case cases[] = {
      {"<Other/>\n", "Expecting ResourceManifest tag on Line 1 in File 'm.xml'"},
      {"<ResourceManifest>\n<Group/>\n</ResourceManifest>",
       "Invalid Section 'Group' on Line 2 in File 'm.xml'"},
      {"<ResourceManifest>\nstray\n<Resources id=\"a\"/></ResourceManifest>",
       "Element Not Expected 'stray' on Line 3 in File 'm.xml'"},  // read up to the next tag
      {"<ResourceManifest>\n\n<Resources>\n</Resources></ResourceManifest>",
       "No id specified. on Line 3 in File 'm.xml'"},
      {head + "<Image path=\"a\"><Image path=\"b\"/></Image>" + tail,
       "Unexpected element found. on Line 3 in File 'm.xml'"},
      {head + "<Image id=\"x\"/>" + tail, "No path specified. on Line 3 in File 'm.xml'"},
      {head + "<Sound path=\"\"/>" + tail, "No path specified. on Line 3 in File 'm.xml'"},
      {head + "<Image path=\"a\"/>\n<Image path=\"a\"/>" + tail,
       "Resource already defined. on Line 4 in File 'm.xml'"},
      {head + "<Font path=\"!sys:Sans\"/>" + tail,
       "SysFont needs point size on Line 3 in File 'm.xml'"},
      {head + "<Font path=\"!sys:Sans\" size=\"0\"/>" + tail,
       "SysFont needs point size on Line 3 in File 'm.xml'"},
      {head + "<Image path=\"a\" anim=\"sometimes\"/>" + tail,
       "Invalid animation type. on Line 3 in File 'm.xml'"},
      {head + "<Picture path=\"a\"/>" + tail,
       "Invalid Section 'Picture' on Line 3 in File 'm.xml'"},
      {head + "words" + tail, "Element Not Expected 'words' on Line 4 in File 'm.xml'"},
      // Cut short between elements: the reader sees no fault, the manifest is
      // not whole all the same.
      {head + "<Image path=\"a\"/>\n", "The file ends inside a Resources section on Line 4 in File 'm.xml'"},
      {head + "<Image path=\"a\">", "The file ends inside a Resources section on Line 3 in File 'm.xml'"},
      {"<ResourceManifest>\n<Resources id=\"g\">\n</Resources>\n",
       "The file ends before </ResourceManifest> on Line 4 in File 'm.xml'"},
      // The reader's own failure text comes first.
      {head + "<Image path=\"a\"></Sound>" + tail,
       "End 'Sound' Doesn't Match Start 'Image' on Line 3 in File 'm.xml'"},
  };
  for (const Case& c : cases) {
    // A new manager for each case, because the first error stays and would hide the later ones.
    ResourceManager manager(&app_);
    WriteText(folder_ / "m.xml", c.manifest);
    EXPECT_FALSE(manager.ParseResourcesFile("m.xml")) << c.manifest;
    EXPECT_TRUE(manager.HadError());
    EXPECT_EQ(manager.GetErrorText(), c.error) << c.manifest;
    // The parser must be gone after a failure too, not just after a whole manifest.
    EXPECT_EQ(manager.parser, nullptr);
  }
}

// An error ends the parse at once but takes nothing back: records read before it remain in the
// maps.
TEST_F(ResourceManifestTest, WhatStaysAfterAParseError) {
  EXPECT_FALSE(
      Parse("<ResourceManifest><Resources id=\"g\">\n"
            "<Image id=\"first\" path=\"a\"/>\n"
            "<Image id=\"first\" path=\"b\"/>\n"
            "<Image id=\"bad\" path=\"c\" rows=\"2\" anim=\"wobble\"/>\n"
            "<Image id=\"later\" path=\"d\"/>\n"
            "</Resources></ResourceManifest>\n"));
  EXPECT_EQ(manager_.GetErrorText(), "Resource already defined. on Line 3 in File 'm.xml'");
  // The second "first" has the path "b"; its failure must not overwrite the record that was there.
  EXPECT_EQ(Image("first")->path, "a");  // the first record stays
  EXPECT_EQ(Image("later"), nullptr);    // nothing after the error is read

  // The recorded error is not cleared by parsing: a good manifest still fails.
  WriteText(folder_ / "good.xml",
            "<ResourceManifest><Resources id=\"h\">"
            "<Image id=\"bad\" path=\"c\" rows=\"2\" anim=\"wobble\"/>"
            "</Resources></ResourceManifest>");
  EXPECT_FALSE(manager_.ParseResourcesFile("good.xml"));
  EXPECT_EQ(manager_.GetErrorText(), "Resource already defined. on Line 3 in File 'm.xml'");
  // The record with the bad animation stays declared with what was read before it.
  ASSERT_NE(Image("bad"), nullptr);
  // This record comes from good.xml, since the first parse stopped one line before its own "bad".
  // So elements are still read while an old error stands, and rows is stored before the animation
  // is judged.
  EXPECT_EQ(Image("bad")->rows, 2);
}

TEST_F(ResourceManifestTest, MissingAndEmptyManifests) {
  EXPECT_FALSE(manager_.ParseResourcesFile("nowhere.xml"));
  EXPECT_EQ(manager_.GetErrorText(), "Resource file not found: nowhere.xml");

  // A second manager, because manager_ already carries the error about the missing file.
  ResourceManager empty(&app_);
  WriteText(folder_ / "empty.xml", "\n\n");
  EXPECT_FALSE(empty.ParseResourcesFile("empty.xml"));
  EXPECT_TRUE(empty.HadError());
  // The reader's text is empty: only the place is told.
  EXPECT_EQ(empty.GetErrorText(), " on Line 3 in File 'empty.xml'");
}

// The id "made" is used for an image, a sound and a font, each with the path "!program".
TEST_F(ResourceManifestTest, ProgramRecordsAreCountedOnlyOverall) {
  ASSERT_TRUE(
      Parse("<ResourceManifest><Resources id=\"g\">\n"
            "<Image id=\"made\" path=\"!program\"/>\n"
            "<Image id=\"file\" path=\"f\"/>\n"
            "<Sound id=\"made\" path=\"!program\"/>\n"
            "<Font id=\"made\" path=\"!program\"/>\n"
            "</Resources></ResourceManifest>\n"));
  // A count for a named group leaves program records out, as there is nothing to load for them. An
  // empty group name counts all groups and includes them: two images, one sound and one font make
  // the 4 below.
  EXPECT_EQ(manager_.GetNumImages("g"), 1);
  EXPECT_EQ(manager_.GetNumImages(""), 2);
  EXPECT_EQ(manager_.GetNumSounds("g"), 0);
  EXPECT_EQ(manager_.GetNumSounds(""), 1);
  EXPECT_EQ(manager_.GetNumResources("g"), 1);
  EXPECT_EQ(manager_.GetNumResources(""), 4);
  EXPECT_TRUE(Image("made")->fromProgram);
  // For a program record the loading look-ups do not fall back to a file; they give an empty
  // handle or null until the program supplies the object.
  EXPECT_EQ(manager_.GetImageOrLoad("made").GetImage(), nullptr);
  EXPECT_EQ(manager_.GetFontOrLoad("made"), nullptr);
  EXPECT_THROW(manager_.GetImageThrow("made"), ResourceManagerException);
}

}  // namespace
}  // namespace Quib
