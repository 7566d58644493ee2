/*
 * Checks that the properties stored for a group drive a spot's rectangle and that the holder
 * answers for screen position and visibility. The fixture installs a fresh property registry for
 * each test, so groups made by one test are not there for the next. The tests build a control, a
 * spot and a holder on that registry, change values through the holder and look at the spot.
 */
#include "tandel/widgets/property_spot_holder.h"

#include <gtest/gtest.h>

#include <memory>

#include "libs/properties/property_file.h"
#include "libs/properties/property_manager.h"
#include "libs/properties/property_manager_registry.h"
#include "tandel/controls/control.h"
#include "tandel/controls/dispatch_test_support.h"
#include "tandel/controls/screen_system.h"
#include "tandel/spots/basic_spot.h"

namespace orvan::tandel {
namespace {

using math::Dimensions2;
using math::Point2;
using math::Rect2;

class PropertySpotHolderTest : public testing::Test {
 protected:
  PropertySpotHolderTest() {
    // Both ids get a manager before the registry is published, so a holder made in a test body
    // finds them at once.
    registry_[properties::common_property_manager_id] = std::make_shared<TandelPropertyManager>();
    registry_[properties::lang_property_manager_id] = std::make_shared<TandelPropertyManager>();
    properties::set_property_manager_registry(&registry_);
  }
  // registry_ goes with the fixture, so the pointer to it is cleared first. Holders are locals of
  // the test bodies and are gone by then.
  ~PropertySpotHolderTest() override { properties::set_property_manager_registry(nullptr); }
  // Null for a missing group as well as for a missing property.
  properties::Property* property(const std::string& group, const std::string& name) {
    properties::Properties* g = properties::common_property_manager()->find_group(group);
    return g ? g->find_own_property(name) : nullptr;
  }
  properties::PropertyManagerRegistry registry_;
};

TEST_F(PropertySpotHolderTest, StoredRectanglePlacesTheSpotAndChangesFollow) {
  {
    // This holder only writes the group and goes at the end of the block; the values stay in the
    // manager for the holder made below.
    RectanglePropertyHolder stored("root/spot", Point2<int>(100, 20), Dimensions2<int>(30, 40),
                                   true);
  }
  Control control;
  control.set_position(Point2<int>(7, 9));
  BasicSpot spot;
  PropertySpotHolder holder(&spot, &control, "root/spot", false, true);
  EXPECT_EQ(spot.position(), Point2<int>(100, 20));
  EXPECT_EQ(spot.dimensions(), Dimensions2<int>(30, 40));
  // Control plus spot: 7 + 100 = 107 and 9 + 20 = 29.
  EXPECT_EQ(holder.screen_position(), Point2<int>(107, 29));

  holder.set_position(Point2<int>(5, 6));
  holder.set_dimensions(Dimensions2<int>(11, 12));
  EXPECT_EQ(spot.position(), Point2<int>(5, 6));
  EXPECT_EQ(spot.dimensions(), Dimensions2<int>(11, 12));
}

TEST_F(PropertySpotHolderTest, WithoutDimensionsTheSizeIsNeverBound) {
  Control control;
  BasicSpot spot;
  spot.set_rect(Rect2(Point2<int>(1, 2), Dimensions2<int>(3, 4)));
  PropertySpotHolder holder(&spot, &control, "root/label", true,
                            properties::common_property_manager_id);
  EXPECT_EQ(spot.position(), Point2<int>(0, 0));  // the new property's default
  ASSERT_NE(property("root/label", "dimensions"), nullptr);
  EXPECT_EQ(property("root/label", "dimensions")->value(), "50; 50");
  // The property takes 70 by 80, yet the spot keeps the 3 by 4 set before binding.
  holder.set_dimensions(Dimensions2<int>(70, 80));
  EXPECT_EQ(spot.dimensions(), Dimensions2<int>(3, 4));
  holder.set_position(Point2<int>(8, 8));
  EXPECT_EQ(spot.position(), Point2<int>(8, 8));
}

TEST_F(PropertySpotHolderTest, ShownOnlyWhenTheControlIsOnTheTopScreen) {
  Control loose;  // on no screen at all
  BasicSpot spot;
  PropertySpotHolder nowhere(&spot, &loose, "root/nowhere", false, true);
  // The spot being visible shows that the false below comes from the control having no screen.
  EXPECT_TRUE(spot.is_visible());
  EXPECT_FALSE(nowhere.is_shown());

  Quib::WidgetManager manager(nullptr);
  ScreenSystem system(&manager);
  test::TestScreen lower(system, nullptr, "lower");
  test::TestScreen upper(system, nullptr, "upper");
  system.push_screen(lower);
  system.push_screen(upper);
  system.tick();
  Control below, above;
  lower.root().add_child(below);
  upper.root().add_child(above);
  BasicSpot below_spot, above_spot;
  PropertySpotHolder under(&below_spot, &below, "root/under", false, true);
  PropertySpotHolder over(&above_spot, &above, "root/over", false, true);
  EXPECT_FALSE(under.is_shown());
  EXPECT_TRUE(over.is_shown());
}

}  // namespace
}  // namespace orvan::tandel
