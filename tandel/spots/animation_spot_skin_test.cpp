/*
 * Checks that load_animation_spot fills a spot from skin values and a loaded strip image, and that
 * it raises when the image or the play time is missing. The fixture writes a skin file, a picture
 * and a resource manifest to a temporary folder and points process-wide settings at them by
 * relative path. The skin is created last, when files and settings are in place. The destructor
 * destroys the skin and then puts the saved settings back.
 */
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>

#include "framework/graphics/memory_image.h"
#include "framework/resources/resource_test_support.h"
#include "libs/config/skin_settings.h"
#include "libs/properties/property_file.h"
#include "libs/properties/property_manager_registry.h"
#include "platform/testing/temp_folder.h"
#include "tandel/skin/resource_manager.h"
#include "tandel/skin/skin.h"
#include "tandel/spots/animation_spot.h"

namespace orvan::tandel {
namespace {

using platform::test_support::ScopedCurrentFolder;
using platform::test_support::TempFolder;

// A strip of 4 frames of 5 x 3 as the image resource of a skin path.
class LoadAnimationSpotTest : public testing::Test {
 protected:
  LoadAnimationSpotTest() : here_(folder_.Path()) {
    saved_postfix_ = skin_postfix_setting();
    skin_postfix_setting() = "en";
    registry_[properties::common_property_manager_id] = std::make_shared<TandelPropertyManager>();
    registry_[properties::lang_property_manager_id] = std::make_shared<TandelPropertyManager>();
    properties::set_property_manager_registry(&registry_);
    saved_resources_ = resources_file();
    saved_skin_ = skin_file_path_setting();
    set_skin_file_path("xml/en/skin_en.xml");
    set_skin_language_file("");
    Quib::test::WriteText(folder_ / "xml/en/skin_en.xml",
                          "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                          "<root>\n"
                          "  <spark position=\"10,20\" play_time=\"0.4\" loop=\"true\""
                          " additive=\"true\"/>\n"
                          "  <plain position=\"1,2\" play_time=\"1\"/>\n"
                          "  <timeless position=\"1,2\"/>\n"
                          "  <lost position=\"1,2\" play_time=\"1\"/>\n"
                          "</root>\n");
    // 20 pixels across in 4 columns give cels 5 wide, and the 3 rows are the height, hence the 5 x
    // 3 expected below.
    Quib::test::WritePicture(folder_ / "data/strip.png", 20, 3,
                             [](int i) { return 0xFF000000u | static_cast<uint32_t>(i); });
    std::string images;
    // root/lost is left out, so its skin entry has no image; root/timeless has an image and fails
    // for its missing play time instead.
    for (const char* id : {"root/spark", "root/plain", "root/timeless"})
      images += std::string("    <Image id=\"") + id + "\" path=\"data/strip.png\" cols=\"4\"/>\n";
    Quib::test::WriteText(folder_ / "xml/resource.xml",
                          "<?xml version=\"1.0\"?>\n<ResourceManifest>\n  <Resources id=\"Fx\">\n" +
                              images + "  </Resources>\n</ResourceManifest>\n");
    set_resources_file("xml/resource.xml");
    skin_ = &create_skin(&manager_);
    // EXPECT, because the ASSERT macros return from the function and cannot be used in a
    // constructor.
    EXPECT_TRUE(skin_->load_resources("Fx"));
  }
  ~LoadAnimationSpotTest() override {
    // The skin was created with a pointer to manager_, so it goes while that member is alive. The
    // registry pointer is likewise cleared before registry_ itself dies.
    destroy_skin();
    set_resources_file(saved_resources_);
    set_skin_file_path(saved_skin_);
    skin_postfix_setting() = saved_postfix_;
    properties::set_property_manager_registry(nullptr);
  }

  // Must stay above here_, whose initialiser reads folder_.Path(): members are built in
  // declaration order and destroyed in reverse.
  TempFolder folder_{"load_animation_spot"};
  ScopedCurrentFolder here_;
  std::string saved_postfix_;
  Quib::test::ResourceTestApp app_;
  properties::PropertyManagerRegistry registry_;
  std::string saved_resources_;
  std::string saved_skin_;
  ResourceManager manager_{&app_};
  Skin* skin_ = nullptr;
};

TEST_F(LoadAnimationSpotTest, TheSkinPathSetsTheSpotUpWithoutStartingIt) {
  AnimationSpot spot;
  load_animation_spot(spot, "root/spark");
  EXPECT_EQ(spot.position(), math::Point2<int>(10, 20));
  EXPECT_EQ(spot.image(), skin_->image("root/spark"));
  EXPECT_EQ(spot.frame_count(), 4);
  EXPECT_EQ(spot.dimensions(), math::Dimensions2<int>(5, 3));
  EXPECT_FLOAT_EQ(spot.play_time(), 0.4f);
  EXPECT_TRUE(spot.loop());
  EXPECT_TRUE(spot.is_additive());
  EXPECT_FALSE(spot.is_playing());

  // The plain entry gives neither loop nor additive, and both come out false.
  AnimationSpot plain;
  load_animation_spot(plain, "root/plain");
  EXPECT_FALSE(plain.loop());
  EXPECT_FALSE(plain.is_additive());
}

TEST_F(LoadAnimationSpotTest, MissingImageOrPlayTimeRaises) {
  AnimationSpot spot;
  try {
    load_animation_spot(spot, "root/lost");
    ADD_FAILURE() << "no error";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "Image resource not found: root/lost");
  }
  EXPECT_THROW(load_animation_spot(spot, "root/timeless"), std::runtime_error);
}

}  // namespace
}  // namespace orvan::tandel
