#include "game/screens/town_screen.h"

#include <gtest/gtest.h>

#include "game/app/resource_manager.h"
#include "game/controls/stats_panel.h"
#include "game/economy/quest_log.h"
#include "game/economy/town.h"
#include "game/screens/continue_day_screen.h"
#include "game/screens/farm_shop_screen.h"
#include "game/screens/game_menu_screen.h"
#include "game/screens/game_screen.h"
#include "game/screens/quest_choice_screen.h"
#include "game/screens/quest_dialog_screen.h"
#include "game/screens/quest_list_screen.h"
#include "game/screens/road_test_support.h"
#include "game/screens/select_difficult_screen.h"
#include "game/screens/tutorial_screen.h"
#include "game/world/farm.h"
#include "framework/widgets/widget_manager.h"
#include "platform/virtual_keys.h"
#include "tandel/controls/tooltip.h"
#include "tandel/spots/text_spot.h"
#include "tandel/widgets/image_push_button.h"
#include "tandel/widgets/string_button.h"
#include "tandel/widgets/string_push_button.h"
#include "tandel/widgets/text_spot_prop.h"

namespace orvan::velmora {
namespace {

using testing::GameDriver;

// The real program's road into a town of the project's data: the map, the
// town, its dialogues and the farm day, with the game's own screens.
class TownRoadTest : public ::testing::Test, public testing::RoadFixture {
 protected:
  TownRoadTest() {
    extra_start_up = [] {
      install_game_screen();
      install_town_screen();
    };
  }
  ~TownRoadTest() override {
    // What install_town_screen put in place stays with this test.
    set_town_screen_hooks({});
    GameMenuScreen::set_quest_screen_maker(nullptr);
    ItemStatControl::set_screen_openers({});
  }

  GameDriver& start() {
    GameDriver& game = boot();
    game.at(3, [this] {
      extra_start_up();
      session().play(ProfileGames::adventure);
    });
    EXPECT_TRUE(game.run_to_tick(16));
    auto* choice = top<SelectDifficultScreen>();
    EXPECT_NE(choice, nullptr);
    if (choice != nullptr) game.at(17, [choice] { choice->choose(Difficult::casual); });
    EXPECT_TRUE(game.run_to_tick(32));
    // The opening story over the map.
    key(game, platform::vk::Escape);
    return game;
  }
  GlobalMapScreen* map() const {
    auto* starter = dynamic_cast<AdventureGameStarter*>(session().starter());
    return starter ? dynamic_cast<GlobalMapScreen*>(starter->map_screen().get()) : nullptr;
  }
  static math::Point2<int> centre(const tandel::Control& control) {
    const math::Point2<int> at = control.absolute_position();
    return {at.x() + control.dimensions().width() / 2, at.y() + control.dimensions().height() / 2};
  }
  void click(GameDriver& game, const tandel::Control& control, uint64_t ticks = 14) {
    const math::Point2<int> at = centre(control);
    game.click_at(game.tick() + 1, at.x(), at.y());
    ASSERT_TRUE(game.run_ticks(ticks));
  }
  void click_at(GameDriver& game, math::Point2<int> at, uint64_t ticks = 14) {
    game.click_at(game.tick() + 1, at.x(), at.y());
    ASSERT_TRUE(game.run_ticks(ticks));
  }
  void key(GameDriver& game, int code, uint64_t ticks = 14) {
    game.key_at(game.tick() + 1, code);
    ASSERT_TRUE(game.run_ticks(ticks));
  }
  TownScreen* open_town(GameDriver& game) {
    GlobalMapScreen* world = map();
    if (world == nullptr) return nullptr;
    click(game, *world->towns()[0]->button, 40);
    // The town's first hint comes once the portrait of the one with news
    // has faded in, and points at it.
    for (int i = 0; i < 40 && top<TutorialScreen>() == nullptr; ++i) EXPECT_TRUE(game.run_ticks(1));
    if (TutorialScreen* hint = top<TutorialScreen>()) {
      // Its fade in ends before it takes a click.
      EXPECT_TRUE(game.run_ticks(20));
      testing::keep_frame(game, "town_first_hint");
      TownScreen* town = nullptr;
      for (auto* screen : game.app().farm_screen_system().stack())
        if (auto* found = dynamic_cast<TownScreen*>(screen)) town = found;
      if (town != nullptr && town->talker() != nullptr && hint->hint() == "town_talker") {
        const tandel::Control& portrait = *town->talker();
        EXPECT_TRUE(town->talker()->is_shown()) << "the portrait is in view";
        const math::Point2<int> at = portrait.absolute_position();
        const math::Point2<int> balloon = hint->balloon().absolute_position();
        EXPECT_NEAR(balloon.y(), at.y() + portrait.dimensions().height(), 2) << "hangs from the portrait";
        const int middle = at.x() + portrait.dimensions().width() / 2;
        EXPECT_GE(middle, balloon.x());
        EXPECT_LE(middle, balloon.x() + hint->balloon().dimensions().width());
      }
      if (hint->content().close_button() != nullptr)
        click(game, *hint->content().close_button(), 40);
    }
    return top<TownScreen>();
  }
  // A point of the giver's picture that is not see-through.
  static math::Point2<int> body_of(const tandel::Control& giver) {
    const math::Point2<int> at = giver.absolute_position();
    return {at.x() + giver.dimensions().width() / 2, at.y() + giver.dimensions().height() * 2 / 3};
  }

  // Waits for the farm day, runs `during` in it, lets the day run out and
  // leaves it with the continuation's button.
  void play_day(GameDriver& game, const std::function<void()>& during = {}) {
    for (int i = 0; i < 400 && top<GameScreen>() == nullptr; ++i) ASSERT_TRUE(game.run_ticks(1));
    auto* farm_day = top<GameScreen>();
    ASSERT_NE(farm_day, nullptr) << game.stack().back().type;
    if (during) during();
    // The day's creatures would bring their hint screens over the field.
    RoadFixture::game()->hint_queue().set_enabled(false);
    Farm& farm = *RoadFixture::game()->current_farm();
    farm.update_field(farm.time_left() - 1.0f);
    for (int i = 0; i < 100 && !farm_day->continue_day_screen(); ++i)
      ASSERT_TRUE(game.run_ticks(1));
    ASSERT_NE(farm_day->continue_day_screen(), nullptr) << game.stack().back().type << " " << game.stack().back().path;
    ASSERT_TRUE(game.run_ticks(14));
    key(game, platform::vk::Return, 30);
  }
  // A farm shop that only stands in the stack; the test starts the day.
  void stand_in_shop() {
    TownScreenHooks hooks;
    hooks.farm_shop = [this](GameSession& s, std::function<void()> start_day) {
      start_day_ = std::move(start_day);
      shop_left_to_town = false;
      ++shop_openings;
      return std::make_shared<testing::StandInScreen>(*s.app(), "stand_in/shop",
                                                      [this] { shop_left_to_town = true; });
    };
    hooks.to_town_pressed = [this](tandel::BasicScreen&) { return shop_left_to_town; };
    set_town_screen_hooks(std::move(hooks));
  }
  // As the shop does when the player starts the day: it calls back and pops.
  void start_day_in_shop(GameDriver& game) {
    game.at(game.tick() + 1, [this] {
      start_day_();
      session().app()->farm_screen_system().pop_screen();
    });
    ASSERT_TRUE(game.run_ticks(3));
  }

  std::function<void()> extra_start_up;
  std::shared_ptr<tandel::BasicScreen> quest_log;
  std::function<void()> start_day_;
  bool shop_left_to_town = false;
  int shop_openings = 0;
};

TEST_F(TownRoadTest, ATownVisitTalksPlaysAFarmDayAndComesBack) {
  GameDriver& game = start();
  TownScreen* town = open_town(game);
  ASSERT_NE(town, nullptr) << game.stack().back().type;
  // Only the mayor has something to say; his portrait stands for him.
  ASSERT_EQ(town->holders().size(), 1u);
  EXPECT_EQ(town->holders().front()->name(), "mayor");
  ASSERT_NE(town->talker(), nullptr);
  EXPECT_EQ(town->talker()->name(), "mayor");
  EXPECT_NE(town->talker()->image(), nullptr);
  ASSERT_TRUE(game.run_ticks(40));
  testing::keep_frame(game, "town_first_visit");

  // The portrait's round corner is see-through: the click falls through.
  const math::Point2<int> corner = town->talker()->absolute_position();
  ASSERT_TRUE(is_transparent_at(town->talker()->image(), {1, 1}));
  click_at(game, {corner.x() + 1, corner.y() + 1});
  EXPECT_EQ(top<TownScreen>(), town);
  click_at(game, body_of(*town->talker()));
  auto* dialog = top<QuestDialogScreen>();
  ASSERT_NE(dialog, nullptr) << game.stack().back().type;
  EXPECT_EQ(dialog->text_path(),
            "root/quests/location_1/quests/welcome/sub_quests/meet_mayor/dialog/phrase_1/@text");
  // The texts come from the language file at those paths.
  EXPECT_EQ(dialog->page().text().spot().text().rfind(L"Welcome to Velmora, young lady!", 0), 0u);
  testing::keep_frame(game, "quest_dialog_phrase");
  // Two phrases, then the question.
  click(game, dialog->page().next_button());
  click(game, dialog->page().next_button());
  EXPECT_EQ(dialog->text_path(),
            "root/quests/location_1/quests/welcome/sub_quests/meet_mayor/dialog/question/@text");
  ASSERT_EQ(dialog->page().buttons().size(), 2u);
  testing::keep_frame(game, "quest_dialog_question");
  // "Tell me more first." opens the nested dialogue of the second answer.
  click(game, *dialog->page().buttons()[1]);
  ASSERT_NE(dialog->page().child(), nullptr);
  EXPECT_EQ(dialog->text_path(),
            "root/quests/location_1/quests/welcome/sub_quests/meet_mayor/dialog/"
            "question/answer_2/phrase_1/@text");
  QuestDialogScreen::DialogPage& nested = *dialog->page().child();
  ASSERT_TRUE(game.run_ticks(14));
  // The mayor counts the beds the player will find on the farm.
  const std::vector<std::wstring> counts = {L"no", L"one", L"two", L"three", L"four", L"five", L"six"};
  const std::size_t beds = RoadFixture::game()->current_farm()->ridges().size();
  ASSERT_LT(beds, counts.size());
  EXPECT_EQ(nested.text().spot().text().rfind(L"The farm has " + counts[beds] + L" beds", 0), 0u)
      << beds << " beds";
  click(game, nested.next_button());
  ASSERT_FALSE(nested.buttons().empty());
  EXPECT_TRUE(nested.buttons()[0]->is_visible());
  testing::keep_frame(game, "quest_dialog_nested");
  // The nested level has no question: its OK ends the dialogue with the
  // sub-quest's actions. The farm was the player's from the start: the
  // visit goes on in the town, not back on the map.
  click(game, *nested.buttons()[0], 40);
  EXPECT_EQ(top<TownScreen>(), town) << game.stack().back().type;
  EXPECT_TRUE(RoadFixture::game()->has_mark("farm_key"));
  EXPECT_TRUE(RoadFixture::game()->is_farm_enabled("location_1"));
  EXPECT_FALSE(RoadFixture::game()->has_new_location());
  EXPECT_NE(RoadFixture::game()->quest_log().find(QuestLog::key("location_1", "welcome")), nullptr);
  // In the same visit the florist's turn has come.
  EXPECT_TRUE(town->shop_screen_farm().is_enabled());
  ASSERT_NE(town->talker(), nullptr);
  EXPECT_EQ(town->talker()->name(), "florist");
  ASSERT_TRUE(game.run_ticks(40));
  testing::keep_frame(game, "town_florist");

  // The quest log over the town.
  game.at(game.tick() + 1, [this] {
    auto log = std::make_shared<QuestScreen>(*session().app(), *RoadFixture::game());
    quest_log = log;
    session().app()->farm_screen_system().push_modal_screen(*log);
  });
  ASSERT_TRUE(game.run_ticks(14));
  ASSERT_NE(top<QuestScreen>(), nullptr);
  testing::keep_frame(game, "quest_list");
  key(game, platform::vk::Escape);
  EXPECT_EQ(top<TownScreen>(), town);

  // Without a farm shop the farm button starts the day at once.
  const int day = RoadFixture::game()->day();
  click(game, town->shop_screen_farm(), 3);
  for (int i = 0; i < 400 && top<GameScreen>() == nullptr; ++i) ASSERT_TRUE(game.run_ticks(1));
  auto* farm_day = top<GameScreen>();
  ASSERT_NE(farm_day, nullptr) << game.stack().back().type;
  EXPECT_EQ(RoadFixture::game()->day(), day + 1);
  EXPECT_TRUE(RoadFixture::game()->is_farm_visit());
  Farm& farm = *RoadFixture::game()->current_farm();
  farm.update_field(farm.time_left() - 1.0f);
  for (int i = 0; i < 100 && !farm_day->continue_day_screen(); ++i) ASSERT_TRUE(game.run_ticks(1));
  ASSERT_NE(farm_day->continue_day_screen(), nullptr);
  ASSERT_TRUE(game.run_ticks(14));
  key(game, platform::vk::Return, 30);
  // Back in the town, the day is over and nothing reopens.
  EXPECT_EQ(top<TownScreen>(), town) << game.stack().back().type;
  EXPECT_FALSE(RoadFixture::game()->is_farm_visit());
  EXPECT_FALSE(town->day_played());
  EXPECT_FALSE(town->after_day());
  ASSERT_NE(map(), nullptr);
  EXPECT_EQ(map()->game_screen(), nullptr);

  // The map button leaves the town.
  click(game, town->to_global_map());
  EXPECT_EQ(top<GlobalMapScreen>(), map());
  EXPECT_FALSE(RoadFixture::game()->is_town_visit());
}

// The talker's balloon says someone has news: it lies whole in the window,
// nothing of the town is drawn over it, and a click on it opens the talk as
// a click on the portrait does.
TEST_F(TownRoadTest, TheTalkersBalloonIsInViewAndOpensTheTalk) {
  GameDriver& game = start();
  TownScreen* town = open_town(game);
  ASSERT_NE(town, nullptr) << game.stack().back().type;
  for (int i = 0; i < 200 && town->talker_balloon() == nullptr; ++i) ASSERT_TRUE(game.run_ticks(1));
  tandel::Tooltip* balloon = town->talker_balloon();
  ASSERT_NE(balloon, nullptr);
  ASSERT_TRUE(game.run_ticks(4));
  testing::keep_frame(game, "town_talker_balloon");
  const math::Point2<int> at = balloon->absolute_position();
  const math::Dimensions2<int> size = balloon->dimensions();
  EXPECT_GE(at.x(), 0);
  EXPECT_GE(at.y(), 0);
  EXPECT_LE(at.x() + size.width(), 800);
  EXPECT_LE(at.y() + size.height(), 600);
  // The balloon is the root's last child: drawn above the town's plates,
  // givers, portrait and panel.
  ASSERT_FALSE(town->control().widget()->widgets.empty());
  EXPECT_EQ(town->control().widget()->widgets.back(), balloon->widget());
  // The cursor rests on the balloon's second line, off the portrait: no
  // name plate of what lies below comes up over the text.
  const tandel::Control& portrait = *town->talker();
  math::Point2<int> point(at.x() + 12, at.y() + size.height() * 2 / 3);
  for (int x = at.x() + 12; x < at.x() + size.width() - 12 && portrait.contains(point); x += 8)
    point = {x, point.y()};
  ASSERT_FALSE(portrait.contains(point));
  game.move_at(game.tick() + 1, point.x(), point.y());
  ASSERT_TRUE(game.run_ticks(60));
  testing::keep_frame(game, "town_talker_balloon_hovered");
  const Quib::Widget* plate = town->control().widget()->widgetManager->popupWidget;
  if (plate != nullptr) {
    const bool apart = plate->x + plate->width <= at.x() || plate->x >= at.x() + size.width() ||
                       plate->y + plate->height <= at.y() || plate->y >= at.y() + size.height();
    EXPECT_TRUE(apart) << "a name plate at " << plate->x << "," << plate->y;
  }
  // A click there opens the talk.
  click_at(game, point);
  auto* dialog = top<QuestDialogScreen>();
  ASSERT_NE(dialog, nullptr) << game.stack().back().type;
  EXPECT_EQ(dialog->text_path(),
            "root/quests/location_1/quests/welcome/sub_quests/meet_mayor/dialog/phrase_1/@text");
  EXPECT_EQ(town->talker_balloon(), nullptr);
}

TEST_F(TownRoadTest, TheFarmShopReopensAfterADayUnlessTheQuestsChanged) {
  stand_in_shop();
  GameDriver& game = start();
  TownScreen* town = open_town(game);
  ASSERT_NE(town, nullptr) << game.stack().back().type;
  // The mayor's talk (phrases before its question) would count as news
  // after every day: he keeps quiet in this test.
  Quest* welcome = town->town().quests().find("welcome").get();
  ASSERT_NE(welcome, nullptr);
  town->town().quest_manager().on_sub_quest_disabled(*welcome->find_sub_quest("meet_mayor"));
  click(game, town->shop_screen_farm());
  EXPECT_EQ(game.stack().back().path, "stand_in/shop");
  EXPECT_EQ(shop_openings, 1);

  // A day with nothing new in the town: the shop opens again after it.
  const int day = RoadFixture::game()->day();
  start_day_in_shop(game);
  play_day(game);
  EXPECT_EQ(RoadFixture::game()->day(), day + 1);
  EXPECT_EQ(game.stack().back().path, "stand_in/shop");
  EXPECT_EQ(shop_openings, 2);
  EXPECT_NE(town->farm_shop(), nullptr);

  // A day after which the florist has news: the player stays in the town.
  start_day_in_shop(game);
  play_day(game, [town, welcome] {
    town->town().quest_manager().on_sub_quest_enabled(*welcome->find_sub_quest("meet_florist"));
  });
  EXPECT_EQ(top<TownScreen>(), town) << game.stack().back().path;
  EXPECT_EQ(shop_openings, 2);
  EXPECT_NE(town->find_holder("florist"), nullptr);

  // The shop's way back to the town simply returns.
  click(game, town->shop_screen_farm());
  EXPECT_EQ(shop_openings, 3);
  key(game, platform::vk::Escape);
  EXPECT_EQ(top<TownScreen>(), town);
  EXPECT_EQ(town->farm_shop(), nullptr);
  EXPECT_FALSE(town->after_day());
}

TEST_F(TownRoadTest, TheTalkerMovesOnAtEachReturnAndAnOpenAtOnceTalkStartsByItself) {
  GameDriver& game = start();
  TownScreen* town = open_town(game);
  ASSERT_NE(town, nullptr) << game.stack().back().type;
  QuestManager& quests = town->town().quest_manager();
  Quest* welcome = town->town().quests().find("welcome").get();
  ASSERT_NE(welcome, nullptr);
  SubQuest& mayor = *welcome->find_sub_quest("meet_mayor");
  SubQuest& florist = *welcome->find_sub_quest("meet_florist");
  quests.on_sub_quest_enabled(florist);
  // A talk with the talker, left at once: each return moves the talker on.
  const auto back_in_town = [&] {
    game.at(game.tick() + 1, [town] { town->open_quest_holder(town->talker()->name()); });
    ASSERT_TRUE(game.run_ticks(14));
    auto* talk = top<QuestDialogScreen>();
    ASSERT_NE(talk, nullptr) << game.stack().back().type;
    game.at(game.tick() + 1, [talk] { talk->close(); });
    ASSERT_TRUE(game.run_ticks(40));
  };
  std::vector<std::string> talkers;
  for (int i = 0; i < 3; ++i) {
    back_in_town();
    ASSERT_NE(town->talker(), nullptr);
    talkers.push_back(town->talker()->name());
    // The giver the talker stands for has faded out; the other stands.
    for (const auto& holder : town->holders())
      EXPECT_EQ(holder->alpha(), holder.get() == town->talker_source() ? 0.0f : 1.0f);
  }
  // By their place from the top: the florist stands higher than the mayor.
  EXPECT_EQ(talkers, (std::vector<std::string>{"florist", "mayor", "florist"}));
  testing::keep_frame(game, "town_two_givers");

  // A talk marked to open at once opens at the next return, and once only.
  mayor.set_opened(true);
  back_in_town();
  ASSERT_NE(top<QuestDialogScreen>(), nullptr) << game.stack().back().type;
  EXPECT_FALSE(mayor.is_opened());
  EXPECT_EQ(town->open_holder(), town->find_holder("mayor"));
  EXPECT_EQ(town->find_holder("mayor")->alpha(), 0.0f);
  testing::keep_frame(game, "town_open_at_once");

  // A town whose givers have nothing to say has neither givers nor talker.
  game.at(game.tick() + 1, [&] {
    quests.on_sub_quest_disabled(mayor);
    quests.on_sub_quest_disabled(florist);
    session().app()->farm_screen_system().pop_screen();
  });
  ASSERT_TRUE(game.run_ticks(30));
  EXPECT_EQ(top<TownScreen>(), town);
  EXPECT_TRUE(town->holders().empty());
  EXPECT_EQ(town->talker(), nullptr);
}

TEST_F(TownRoadTest, WithTheFarmShopTheTownsWayToTheFarmPassesThroughIt) {
  install_farm_shop_screen();
  GameDriver& game = start();
  TownScreen* town = open_town(game);
  ASSERT_NE(town, nullptr) << game.stack().back().type;
  click(game, town->shop_screen_farm(), 30);
  auto* shop = top<ShopScreenFarm>();
  ASSERT_NE(shop, nullptr) << game.stack().back().type;
  EXPECT_EQ(town->farm_shop(), shop);
  testing::keep_frame(game, "town_farm_shop");
  // The day starts from the shop and ends back in the town; the mayor's
  // waiting talk counts as news, so the town stays up.
  game.at(game.tick() + 1, [shop] { shop->start_day(); });
  ASSERT_TRUE(game.run_ticks(3));
  play_day(game);
  EXPECT_EQ(top<TownScreen>(), town) << game.stack().back().type;
  EXPECT_EQ(town->farm_shop(), nullptr);
  // The shop's way back leaves the player in the town.
  click(game, town->shop_screen_farm(), 30);
  ASSERT_NE(top<ShopScreenFarm>(), nullptr) << game.stack().back().type;
  key(game, platform::vk::Escape, 30);
  EXPECT_EQ(top<TownScreen>(), town) << game.stack().back().type;
  EXPECT_FALSE(town->after_day());
}

TEST_F(TownRoadTest, AnUnknownQuestActionIsReportedAndTheRestRuns) {
  GameDriver& game = start();
  TownScreen* town = open_town(game);
  ASSERT_NE(town, nullptr) << game.stack().back().type;
  Quest errand(nullptr, "errand");
  auto talk = std::make_shared<SubQuest>(&errand, "talk");
  auto dialog = std::make_shared<QuestDialog>();
  dialog->add_phrase({"mayor", L"One moment."});
  talk->set_dialog(dialog);
  talk->add_action(QuestElement("no_such_action"));
  talk->add_action(QuestElement("set_mark", {{"mark", "after_unknown"}}));
  std::shared_ptr<QuestDialogScreen> screen;
  game.at(game.tick() + 1, [&] {
    screen = std::make_shared<QuestDialogScreen>(*session().app(), *talk,
                                                 town->town().quest_manager(), "location_1");
    session().app()->farm_screen_system().push_modal_screen(*screen);
  });
  ASSERT_TRUE(game.run_ticks(14));
  const std::size_t boxes = game.message_boxes().size();
  click(game, *screen->page().buttons()[0]);
  ASSERT_EQ(game.message_boxes().size(), boxes + 1);
  EXPECT_EQ(game.message_boxes().back().caption, "Can't find quest action");
  EXPECT_TRUE(RoadFixture::game()->has_mark("after_unknown"));
  EXPECT_EQ(top<TownScreen>(), town);
}

}  // namespace
}  // namespace orvan::velmora
