/*
 * Tests the notice inside a driven run of the program, because its texts and pictures come from
 * the project's data. The fixture replaces the first screen with a plain host, runs two ticks and
 * then makes a skill record for the notices to change. The tests cover the sentence and colour
 * key, the limit and fade, and the pixels on the screen.
 */
#include "game/controls/skill_up_control.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "framework/graphics/memory_image.h"
#include "game/app/app.h"
#include "game/app/farm_screen_system.h"
#include "game/app/game_main.h"
#include "game/app/resource_manager.h"
#include "game/objects/skills.h"
#include "game/screens/front_end_test_support.h"
#include "tandel/controls/basic_screen.h"
#include "tandel/controls/screen_control.h"

namespace orvan::velmora {
namespace {

// A farm picture with the notice on it, as the game screen shows it.
class NoticeHost : public tandel::BasicScreen {
 public:
  explicit NoticeHost(App& app) : tandel::BasicScreen(app.farm_screen_system(), std::string()) {
    control().set_dimensions({800, 600});
    // The background is set only if the screen's control is of the type that takes one.
    if (auto* root = dynamic_cast<tandel::ScreenControl*>(&control()))
      root->set_background_image(
          ResourceManager::instance().get_image("common", "data/game/farms/location_1"));
  }
};

class SkillUpTest : public ::testing::Test {
 protected:
  SkillUpTest() {
    // The parts are shared by the whole process, so they are reset first and the screen maker is
    // put in before the driver is created.
    entry_parts() = EntryParts();
    entry_parts().make_first_screen = [](App& app, bool) -> std::shared_ptr<tandel::BasicScreen> {
      return std::make_shared<NoticeHost>(app);
    };
    testing::DriverOptions options;
    options.data = testing::project_data_menu_first();
    driver = std::make_unique<testing::GameDriver>(options);
    EXPECT_TRUE(driver->run_to_tick(2));
    // The skills document is read from the data the run uses.
    skills_ = std::make_unique<Skills>();
  }
  ~SkillUpTest() override {
    // Taken down in the reverse order of making: notices, record, driver. The entry parts are
    // reset last so that the next test does not start with this host.
    notices.clear();
    skills_.reset();
    driver.reset();
    entry_parts() = EntryParts();
  }
  // The reference stays valid when more notices are made, as the vector moves only the pointers
  // and not the notices.
  SkillUpControl& make(const std::string& name, float amount) {
    notices.push_back(std::make_unique<SkillUpControl>(*skills_, name, amount));
    return *notices.back();
  }

  std::unique_ptr<testing::GameDriver> driver;
  std::unique_ptr<Skills> skills_;
  std::vector<std::unique_ptr<SkillUpControl>> notices;
};

TEST_F(SkillUpTest, TheSentenceAndTheBarsColourFollowTheSkillsKind) {
  struct Case {
    std::string name;
    std::wstring sentence;
    std::string colour_key;
  };
  // One case for each branch of the constructor, and a skill the data does not know, whose text
  // path then stands in the sentence in place of a name.
  const Case cases[] = {
      {"new_product_specific_daisy", L"Your Daisy blooms faster now!", "new_product_specific"},
      {"attack_specific_snail", L"You handle the Snail better now!", "attack_specific"},
      {"sell_goods", L"Your skill grew: Better prices!", "sell_goods"},
      {"no_such_skill", L"Your skill grew: root/skill_characteristic_names/@no_such_skill!",
       "no_such_skill"},
  };
  for (const Case& c : cases) {
    // Read before the notice is made, since making it changes the record.
    const float before = skills_->progress(c.name);
    SkillUpControl& notice = make(c.name, 0.05f);
    EXPECT_EQ(notice.sentence(), c.sentence) << c.name;
    EXPECT_EQ(notice.colour_key(), c.colour_key) << c.name;
    EXPECT_EQ(notice.before(), before) << c.name;
    EXPECT_EQ(notice.after(), skills_->progress(c.name)) << "applied when made: " << c.name;
    EXPECT_EQ(notice.bar().value(), notice.before());
    EXPECT_EQ(notice.bar().next_value(), notice.after());
  }
  EXPECT_GT(skills_->progress("sell_goods"), 0.0f);
  EXPECT_EQ(notices.front()->dimensions().width(), 320) << "the paper sheet's size";
}

TEST_F(SkillUpTest, ASkillAtItsLimitShowsAFullBarAndTheNoticeFadesInOverASecond) {
  // Ten is far more than the skill can take, so its progress stops at 1. The notice then adds
  // nothing, and both ends of the bar are equal.
  skills_->apply_effect("sell_goods", 10.0f);
  SkillUpControl& notice = make("sell_goods", 0.05f);
  EXPECT_EQ(notice.bar().value(), 1.0f);
  EXPECT_EQ(notice.bar().next_value(), 1.0f);
  EXPECT_EQ(notice.opacity(), 0.0f);
  notice.update(0.4f);
  EXPECT_FLOAT_EQ(notice.opacity(), 0.4f);
  // 0.4 and 0.8 add up to 1.2, which is cut to 1.
  notice.update(0.8f);
  EXPECT_EQ(notice.opacity(), 1.0f);
  notice.update(0.5f);
  EXPECT_EQ(notice.opacity(), 1.0f);
}

TEST_F(SkillUpTest, TheNoticeIsDrawnFromOnePictureTakenAtItsFirstDraw) {
  SkillUpControl& notice = make("new_product_specific_tulip", 0.1f);
  auto* host = dynamic_cast<tandel::BasicScreen*>(driver->app().farm_screen_system().top_screen());
  ASSERT_NE(host, nullptr);
  host->control().add_child(notice);
  // The sheet is 320 wide, so from x 240 its middle lies at 400, the column sampled below.
  notice.set_position({240, 8});
  // The sheet's middle (400, 100) over the sky: unseen, half seen, whole.
  const uint32_t sky = driver->pixel(400, 100);
  // The update is set for the next tick, and three ticks are run so that the change is drawn
  // before the pixel is read.
  driver->at(driver->tick() + 1, [&] { notice.update(0.5f); });
  ASSERT_TRUE(driver->run_ticks(3));
  const uint32_t half = driver->pixel(400, 100);
  const Quib::MemoryImage* picture = notice.snapshot();
  ASSERT_NE(picture, nullptr);
  driver->at(driver->tick() + 1, [&] { notice.update(0.5f); });
  ASSERT_TRUE(driver->run_ticks(3));
  testing::keep_frame(*driver, "skill_up");
  const uint32_t whole = driver->pixel(400, 100);
  EXPECT_NE(whole, sky);
  // Compares the three lower colour bytes one by one. At half opacity each should lie midway
  // between sky and finished sheet; the margin of 3 allows for rounding, as the alpha used is 128
  // of 255.
  for (const int shift : {0, 8, 16}) {
    const int expected = (static_cast<int>((sky >> shift) & 0xFF) + static_cast<int>((whole >> shift) & 0xFF)) / 2;
    EXPECT_NEAR(static_cast<int>((half >> shift) & 0xFF), expected, 3) << "fading in place";
  }
  // Changes the record behind the notice and draws again; the same picture object must still be in
  // use.
  skills_->apply_effect("new_product_specific_tulip", 0.1f);
  ASSERT_TRUE(driver->run_ticks(2));
  EXPECT_EQ(notice.snapshot(), picture) << "never rebuilt";
  // The fixture owns the notice and the host only has it as a child, so it is taken off before the
  // fixture destroys it.
  notice.detach();
}

}  // namespace
}  // namespace orvan::velmora
