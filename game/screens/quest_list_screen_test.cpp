/*
 * Runs the quest log screen inside a game session and checks the blocks, pictures, counts and
 * positions of its list. Each test starts the session, fills the quest log and then opens the
 * screen, so the list is built from entries that are already there. Key presses are queued for the
 * next tick and take effect as the driver runs, while the scroll test calls the screen's handlers
 * directly. The expected positions follow from measured header and count sizes plus fixed gaps, so
 * they don't depend on the font's size.
 */
#include "game/screens/quest_list_screen.h"

#include <gtest/gtest.h>

#include "game/app/config_values.h"
#include "game/app/resource_manager.h"
#include "game/controls/quest_list_controls.h"
#include "game/economy/quest_log.h"
#include "game/objects/inventory_manager.h"
#include "game/objects/item_creator.h"
#include "game/objects/product.h"
#include "game/screens/in_game_test_support.h"
#include "platform/virtual_keys.h"
#include "tandel/spots/image_spot.h"
#include "tandel/spots/text_spot.h"
#include "tandel/widgets/image_push_button.h"
#include "tandel/widgets/text_spot_prop.h"

namespace orvan::velmora {
namespace {

class QuestListTest : public testing::InGameTest {
 protected:
  // The setting outlives a single test, and the key test leaves it at 0. Putting it back here also
  // covers a test that an ASSERT ends early.
  ~QuestListTest() override { config_show_capacity.set(1); }

  QuestScreen* open_log() {
    auto screen = std::make_shared<QuestScreen>(*session->app(), *game);
    // The plain pointer is taken before the shared one is moved away; it is good only while the
    // opened screen is kept alive elsewhere.
    QuestScreen* raw = screen.get();
    open(std::move(screen));
    return raw;
  }
  void scroll(QuestScreen& screen, tandel::Control& button) {
    click(driver_->tick() + 1, button);
    ASSERT_TRUE(driver_->run_ticks(3));
    (void)screen;
  }
  QuestLog& log() { return game->quest_log(); }
};

TEST_F(QuestListTest, AnEmptyLogHasNoHeightAndNoScrolling) {
  start();
  // The flag is raised first so that finding it down afterwards shows that opening the screen
  // lowered it.
  log().set_updated(true);
  QuestScreen* screen = open_log();
  EXPECT_FALSE(log().is_updated());
  EXPECT_EQ(screen->list()->dimensions().height(), 0);
  // A height of 0 puts the lowest scroll position at the window's full height, above the current y
  // of 0, so there is nowhere to scroll to.
  EXPECT_FALSE(screen->next().is_enabled());
  EXPECT_FALSE(screen->prev().is_enabled());
}

TEST_F(QuestListTest, SevenTasksMakeTwoRowsOfFiveAndTwo) {
  start();
  const std::string key = QuestLog::key("location_1", "fair");
  log().add_quest(key, "florist", L"Flowers for the fair", "fair", "location_1");
  // Daisy and tulip come twice on purpose: a repeated item keeps a picture of its own, which is
  // why seven are expected and not five.
  for (const char* item : {"daisy", "tulip", "bellflower", "sunflower", "rose", "daisy", "tulip"})
    log().add_task(key, item);
  QuestScreen* screen = open_log();
  ASSERT_EQ(screen->list()->blocks().size(), 1u);
  const QuestsInfoControl& block = *screen->list()->blocks()[0];
  const auto& tasks = block.tasks();
  ASSERT_EQ(tasks.size(), 7u);
  const int header = block.header().spot().dimensions().height();
  const int first_row = block.person().position().y();
  EXPECT_EQ(first_row, header);
  for (std::size_t i = 0; i < tasks.size(); ++i) {
    SCOPED_TRACE(i);
    // Indexes 0 to 4 share the person's y and 5 and 6 sit one row lower. With a header 16 high,
    // the rows are at 16 and 16 + 16 + 20 = 52.
    EXPECT_EQ(tasks[i].picture->position().y(), i < 5 ? first_row : first_row + header + 20);
    EXPECT_NE(tasks[i].picture->image(), nullptr);
  }
  // The second row starts where the first did.
  EXPECT_EQ(tasks[5].picture->position().x(), tasks[0].picture->position().x());
  // The block is as high as its title and the person's picture, plus one row step of header + 20
  // for the second row.
  EXPECT_EQ(block.dimensions().height(),
            header + block.person().dimensions().height() + header + 20);
  testing::keep_frame(*driver_, "quest_list_rows");
}

TEST_F(QuestListTest, CountsShowNeededOrHaveAndNeededAndKeyCSwitches) {
  start();
  const std::string key = QuestLog::key("location_1", "fair");
  log().add_quest(key, "florist", L"Flowers for the fair", "fair", "location_1");
  log().add_task_count(key, "money", 100);        // the new game's purse: 100
  log().add_task_count(key, "money", 2500);       // more than the purse
  log().add_task_count(key, "visit_florist", 3);  // not an item: no amount
  QuestScreen* screen = open_log();
  // The control is looked up again on each call, so the text is the current one even if the key
  // press makes the list replace its controls.
  const auto text_of = [screen](std::size_t i) {
    return screen->list()->blocks()[0]->tasks()[i].count->text();
  };
  ASSERT_EQ(game->money(), 100);
  // The purse covers this need exactly, 100 of 100, so only the needed amount is shown; the green
  // component checks the colour that goes with it.
  EXPECT_EQ(text_of(0), L"100");
  EXPECT_EQ(screen->list()->blocks()[0]->tasks()[0].count->color().green, 140);
  // A need that isn't met shows what the player has before what is needed, with a comma between
  // the thousands.
  EXPECT_EQ(text_of(1), L"100/2,500");
  EXPECT_EQ(text_of(2), L"3");
  testing::keep_frame(*driver_, "quest_list_counts");
  driver_->key_at(driver_->tick() + 1, QuestScreenControl::capacity_key);
  // The key is due one tick ahead, so the driver has to run past that tick before the setting and
  // the texts are read.
  ASSERT_TRUE(driver_->run_ticks(2));
  EXPECT_EQ(config_show_capacity.get(), 0);
  EXPECT_EQ(text_of(1), L"2,500");
  // A met need looks the same in both modes, so the switch must leave this text alone.
  EXPECT_EQ(text_of(0), L"100");
}

// Money asked for shows the money of the quest's town, counted from that
// town's purse, wherever the log is read: a crystal for Glimmerdale's
// steward, a coin for Appleton's smith.
TEST_F(QuestListTest, MoneyAskedForShowsTheMoneyAndThePurseOfTheQuestsTown) {
  start();
  const std::string castle = QuestLog::key("location_5", "coronation");
  log().add_quest(castle, "steward", L"The coronation garden", "coronation", "location_5");
  log().add_task_count(castle, "money", 500);
  const std::string smith = QuestLog::key("location_3", "golden_sword");
  log().add_quest(smith, "smith", L"The smith's masterpiece", "golden_sword", "location_3");
  log().add_task_count(smith, "money", 800);
  // set_money acts on the purse of the current location, so each amount needs its location set
  // first.
  game->set_location("location_5");
  game->set_money(320);
  game->set_location("location_1");
  // The smith's quest is in location_3 but expects this 623: these two locations share a purse,
  // while location_5 keeps its own 320.
  game->set_money(623);
  for (const char* location : {"location_1", "location_5"}) {
    SCOPED_TRACE(location);
    game->set_location(location);
    QuestScreen* screen = open_log();
    const auto& blocks = screen->list()->blocks();
    ASSERT_EQ(blocks.size(), 2u);
    const struct {
      const char* picture;
      std::wstring count;
    } wanted[] = {{"money", L"623/800"}, {"crystal", L"320/500"}};  // in key order: location_3, location_5
    for (std::size_t i = 0; i < blocks.size(); ++i) {
      const QuestsInfoControl::Task& task = blocks[i]->tasks()[0];
      // Comparing pointers works because the resource manager hands back the same image for the
      // same path.
      EXPECT_EQ(task.picture->image(), ResourceManager::instance().get_image(
                                           "quests", std::string("data/game/towns/quests/miniimages/need/") +
                                                         wanted[i].picture));
      EXPECT_EQ(task.count->text(), wanted[i].count);
    }
    testing::keep_frame(*driver_, std::string("quest_list_money_") + location);
    // The log is closed and its ticks are run out before the next pass, so that each location
    // opens a fresh screen and not one on top of another.
    driver_->key_at(driver_->tick() + 1, platform::vk::Escape);
    ASSERT_TRUE(driver_->run_ticks(12));
  }
}

// Flowers asked for are counted from the box of the quest's own town,
// wherever the log is read (a town, another town, the world map): the
// first town's daisies from its box, Appleton's from Appleton's; a town
// whose farm was never made holds none.
TEST_F(QuestListTest, FlowersAskedForAreCountedFromTheBoxOfTheQuestsTown) {
  start();
  const std::string first = QuestLog::key("location_1", "fair");
  log().add_quest(first, "florist", L"Flowers for the fair", "fair", "location_1");
  const std::string third = QuestLog::key("location_3", "wedding");
  log().add_quest(third, "florist", L"The wedding", "wedding", "location_3");
  const std::string last = QuestLog::key("location_5", "coronation");
  log().add_quest(last, "steward", L"The coronation garden", "coronation", "location_5");
  // All three quests ask for the same nine daisies, so a difference between the counts can come
  // only from the box that was counted.
  for (const std::string& key : {first, third, last}) log().add_task_count(key, "daisy", 9);
  // The game knows a flower once one has bloomed.
  Product daisy;
  daisy.set_name("daisy");
  game->item_creator().add_prototype(daisy);
  // Items go into the box of the current location, so the location is set before anything is
  // added. It stays set afterwards, which is why the loop below sets its own.
  const auto give = [&](const std::string& location, const char* item, int count) {
    game->set_location(location);
    for (int i = 0; i < count; ++i) game->add_item(game->item_creator().create(item));
  };
  give("location_1", "daisy", 2);
  give("location_3", "daisy", 5);
  // In key order: location_1, location_3, location_5.
  const std::wstring daisies[] = {L"2/9", L"5/9", L"0/9"};
  for (const char* location : {"location_1", "location_3", ""}) {
    SCOPED_TRACE(location);
    game->set_location(location);
    QuestScreen* screen = open_log();
    const auto& blocks = screen->list()->blocks();
    ASSERT_EQ(blocks.size(), 3u);
    for (std::size_t i = 0; i < blocks.size(); ++i) EXPECT_EQ(blocks[i]->tasks()[0].count->text(), daisies[i]) << i;
    driver_->key_at(driver_->tick() + 1, platform::vk::Escape);
    ASSERT_TRUE(driver_->run_ticks(12));
  }
}

TEST_F(QuestListTest, MissingPicturesDrawNothingAndTheLayoutGoesOn) {
  start();
  const std::string key = QuestLog::key("location_1", "odd");
  log().add_quest(key, "nobody", L"An odd errand", "odd", "location_1");
  // The picture is missing but the count is not: the task still takes its place in the row, with a
  // picture of no width.
  log().add_task_count(key, "no_such_picture", 4);
  log().add_task(key, "daisy");
  QuestScreen* screen = open_log();
  const QuestsInfoControl& block = *screen->list()->blocks()[0];
  EXPECT_EQ(block.person().image(), nullptr);
  EXPECT_EQ(block.person().dimensions(), (math::Dimensions2<int>{0, 0}));
  const auto& tasks = block.tasks();
  ASSERT_EQ(tasks.size(), 2u);
  EXPECT_EQ(tasks[0].picture->image(), nullptr);
  EXPECT_EQ(tasks[0].picture->dimensions().width(), 0);
  // The data's gaps: 14 after the person, 4 after a picture, 12 after a count.
  EXPECT_EQ(tasks[0].picture->position().x(), 14);
  ASSERT_NE(tasks[0].count, nullptr);
  // The missing picture adds 0 to the sum. With a count 20 wide the next picture starts at 14 + 0
  // + 4 + 20 + 12 = 50.
  EXPECT_EQ(tasks[1].picture->position().x(), 14 + 4 + tasks[0].count->dimensions().width() + 12);
  EXPECT_NE(tasks[1].picture->image(), nullptr);
}

TEST_F(QuestListTest, ScrollingMovesByTwentyFiveUntilTheBottomShows) {
  start();
  // Blocks enough to pass the window's height.
  for (int i = 0; i < 4; ++i) {
    // The number makes each key different, so the log holds four separate quests and the list four
    // blocks.
    const std::string key = QuestLog::key("location_1", "quest_" + std::to_string(i));
    log().add_quest(key, "mayor", L"A task", "quest_" + std::to_string(i), "location_1");
    log().add_task(key, "daisy");
  }
  QuestScreen* screen = open_log();
  const int overflow =
      screen->list()->dimensions().height() - screen->window()->dimensions().height();
  // More than one step of overflow is needed, or the very first press would already be clamped and
  // a full step of 25 would go unchecked.
  ASSERT_GT(overflow, 25);
  EXPECT_TRUE(screen->next().is_enabled());
  EXPECT_FALSE(screen->prev().is_enabled());
  int expected = 0;
  while (screen->next().is_enabled()) {
    screen->on_next();
    // Repeats the screen's clamp: with an overflow of 60 the positions are -25, -50 and -60, the
    // last press moving only 10. The loop ends because the button is disabled at the bottom.
    expected = std::max(expected - 25, -overflow);
    ASSERT_EQ(screen->list()->position().y(), expected);
  }
  EXPECT_EQ(expected, -overflow);
  EXPECT_TRUE(screen->prev().is_enabled());
  screen->on_prev();
  // From -60 one step back gives -35. Since the overflow is over 25, this step can't reach the top
  // yet, and both buttons are enabled.
  EXPECT_EQ(screen->list()->position().y(), std::min(0, -overflow + 25));
  EXPECT_TRUE(screen->next().is_enabled());
  while (screen->prev().is_enabled()) screen->on_prev();
  EXPECT_EQ(screen->list()->position().y(), 0);
  testing::keep_frame(*driver_, "quest_list_scroll");
}

}  // namespace
}  // namespace orvan::velmora
