/*
 * Drives the dialogue and choice screens through a running game session with simulated clicks,
 * then checks buttons, text paths and recorded actions. The fixture builds one quest with one
 * sub-quest and an empty dialogue; a test fills the dialogue first and opens the screen
 * afterwards, because the screen shows its first item while it is being constructed. Clicks are
 * scheduled for a coming tick and take effect only when the driver runs. The order of the recorded
 * ids tells which answers ran and whether the sub-quest's own actions followed.
 */
#include "game/screens/quest_dialog_screen.h"

#include <gtest/gtest.h>

#include "game/economy/quest.h"
#include "game/economy/quests.h"
#include "game/screens/in_game_test_support.h"
#include "game/screens/quest_choice_screen.h"
#include "tandel/spots/image_spot.h"
#include "tandel/spots/text_spot.h"
#include "tandel/widgets/image_push_button.h"
#include "tandel/widgets/string_push_button.h"
#include "tandel/widgets/text_spot_prop.h"

namespace orvan::velmora {
namespace {

// Records the actions the dialogue hands over and decides conditions by
// their "holds" attribute.
class RecordingEvents : public QuestsEvents {
 public:
  // Records the id before calling the hook, so the log is complete even when the hook takes the
  // quest away.
  void execute_action(const QuestElement& action) override {
    std::string value;
    (void)action.string("id", value);
    actions.push_back(value);
    if (on_action) on_action(value);
  }
  // A condition without the attribute does not hold, because the lookup's own success is part of
  // the result.
  bool check_condition(const QuestElement& condition) override {
    bool holds = false;
    return condition.boolean("holds", holds) && holds;
  }
  std::vector<std::string> actions;
  std::function<void(const std::string&)> on_action;
};

QuestElement note(const std::string& id) { return QuestElement("note", {{"id", id}}); }
QuestElement holds(bool value) {
  return QuestElement("test", {{"holds", value ? "true" : "false"}});
}

// The id serves as both label and recorded action, so one name identifies an answer on screen and
// in the log. The condition is fixed at creation through the active flag.
std::shared_ptr<QuestDialogAnswer> answer(const std::string& id, bool active,
                                          std::shared_ptr<QuestDialog> nested = nullptr) {
  auto made = std::make_shared<QuestDialogAnswer>();
  made->set_text(std::wstring(id.begin(), id.end()));
  made->add_action(note(id));
  made->add_condition(holds(active));
  made->set_dialog(std::move(nested));
  return made;
}

class QuestDialogTest : public testing::InGameTest {
 protected:
  // The dialogue member already exists when this body runs, so the sub-quest shares it and sees
  // the items a test adds later. The quest has no collection here, so the fixture's own pointer
  // keeps it alive.
  QuestDialogTest() {
    quest = std::make_shared<Quest>(nullptr, "errand");
    auto made = std::make_shared<SubQuest>(quest.get(), "ask");
    made->add_action(note("sub_quest"));
    made->set_dialog(dialog);
    quest->add_sub_quest(made);
    // A raw pointer into the quest, valid for as long as something owns the sub-quest.
    sub_quest = quest->find_sub_quest("ask");
  }
  // Drops the opened screen here, because the fixture's members, such as the events the screen
  // points to, are destroyed before those of the base class.
  ~QuestDialogTest() override { opened.reset(); }

  void add_phrases(QuestDialog& target, int count) {
    for (int i = 0; i < count; ++i) target.add_phrase({"mayor", L"Hello"});
  }
  // Builds the screen on the dialogue as it is now. The shared pointer moves into open(), so the
  // returned pointer is for looking at the screen and owns nothing.
  QuestDialogScreen* open_dialog() {
    auto screen =
        std::make_shared<QuestDialogScreen>(*session->app(), *sub_quest, events, "village");
    QuestDialogScreen* raw = screen.get();
    open(std::move(screen));
    return raw;
  }
  // The host is on top again only if exactly the dialogue was popped; a second pop would fail this
  // check too.
  bool closed() const { return session->app()->farm_screen_system().top_screen() == host.get(); }

  RecordingEvents events;
  std::shared_ptr<QuestDialog> dialog = std::make_shared<QuestDialog>();
  std::shared_ptr<Quest> quest;
  SubQuest* sub_quest = nullptr;
};

TEST_F(QuestDialogTest, OnePhraseShowsOkAtOnceWhichRunsTheActionsAndCloses) {
  add_phrases(*dialog, 1);
  testing::GameDriver& driver = start();
  QuestDialogScreen* screen = open_dialog();
  QuestDialogScreen::DialogPage& page = screen->page();
  // One item hides the arrows altogether instead of disabling them.
  EXPECT_FALSE(page.next_button().is_visible());
  EXPECT_FALSE(page.prev_button().is_visible());
  ASSERT_EQ(page.buttons().size(), 1u);
  EXPECT_TRUE(page.buttons()[0]->is_visible());
  EXPECT_EQ(screen->text_path(),
            "root/quests/village/quests/errand/sub_quests/ask/dialog/phrase_1/@text");
  EXPECT_NE(page.portrait().image(), nullptr);
  // The click is set for the next tick, so nothing changes until the ticks run.
  click(driver.tick() + 1, *page.buttons()[0]);
  ASSERT_TRUE(driver.run_ticks(14));
  EXPECT_EQ(events.actions, (std::vector<std::string>{"sub_quest"}));
  EXPECT_TRUE(closed());
}

TEST_F(QuestDialogTest, ThreePhrasesStepWithNextAndPreviousAndOfferOkOnTheLast) {
  add_phrases(*dialog, 3);
  testing::GameDriver& driver = start();
  QuestDialogScreen* screen = open_dialog();
  QuestDialogScreen::DialogPage& page = screen->page();
  struct Step {
    bool prev_enabled, next_enabled, ok_visible;
  };
  // One row for each page: the first has no way back, the middle has both ways, and the last swaps
  // next for a visible OK.
  const Step steps[] = {{false, true, false}, {true, true, false}, {true, false, true}};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_TRUE(page.next_button().is_visible());
    EXPECT_EQ(page.prev_button().is_enabled(), steps[i].prev_enabled);
    EXPECT_EQ(page.next_button().is_enabled(), steps[i].next_enabled);
    ASSERT_EQ(page.buttons().size(), 1u);
    // The OK button exists on all three pages, so visibility is what has to be checked, not the
    // count.
    EXPECT_EQ(page.buttons()[0]->is_visible(), steps[i].ok_visible);
    EXPECT_EQ(screen->text_path(),
              "root/quests/village/quests/errand/sub_quests/ask/dialog/phrase_" +
                  std::to_string(i + 1) + "/@text");
    if (i < 2) {
      click(driver.tick() + 1, page.next_button());
      ASSERT_TRUE(driver.run_ticks(14));
    }
  }
  // Back one page: the OK button goes again.
  click(driver.tick() + 1, page.prev_button());
  ASSERT_TRUE(driver.run_ticks(14));
  EXPECT_EQ(page.index(), 1u);
  EXPECT_FALSE(page.buttons()[0]->is_visible());
  // Stepping through pages runs no actions; those wait for OK.
  EXPECT_TRUE(events.actions.empty());
}

TEST_F(QuestDialogTest, ActiveAnswersStackUpToTheLineAndKeepTheirPlaceAmongAll) {
  auto nested = std::make_shared<QuestDialog>();
  add_phrases(*nested, 1);
  auto question = std::make_shared<QuestDialogQuestion>(sub_quest);
  question->set_phrase({"florist", L"Well?"});
  question->add_answer(answer("first", true));
  question->add_answer(answer("second", false));
  question->add_answer(answer("third", true, nested));
  dialog->add_question(question);
  testing::GameDriver& driver = start();
  QuestDialogScreen* screen = open_dialog();
  QuestDialogScreen::DialogPage& page = screen->page();
  EXPECT_EQ(screen->text_path(),
            "root/quests/village/quests/errand/sub_quests/ask/dialog/question/@text");
  // The inactive second answer gets no button, so the third answer sits at index 1.
  ASSERT_EQ(page.buttons().size(), 2u);
  const auto& first = *page.buttons()[0];
  const auto& third = *page.buttons()[1];
  EXPECT_EQ(dynamic_cast<const tandel::StringPushButton&>(third).label(), L"third");
  // The stack ends on the buttons' line (the data's "buttons_down_line",
  // with "answers_gap" between two answers), each centred on it.
  EXPECT_EQ(first.position().y() + first.dimensions().height() + 14, third.position().y());
  // The lower edge of the last answer rests on the line at 436, whatever the height of the stack
  // above it.
  EXPECT_EQ(third.position().y() + third.dimensions().height(), 436);
  EXPECT_EQ(first.position().x() + first.dimensions().width() / 2, 440);
  testing::keep_frame(driver, "quest_dialog_answers");

  click(driver.tick() + 1, third);
  ASSERT_TRUE(driver.run_ticks(14));
  EXPECT_EQ(events.actions, (std::vector<std::string>{"third"}));
  ASSERT_NE(page.child(), nullptr);
  // The path counts the inactive answer as well, hence answer_3 for the second button.
  EXPECT_EQ(
      screen->text_path(),
      "root/quests/village/quests/errand/sub_quests/ask/dialog/question/answer_3/phrase_1/@text");
  // The asking page stays alive behind its child but is hidden.
  EXPECT_FALSE(page.text().spot().is_visible());
  // The nested level ends the dialogue with the sub-quest's actions.
  ASSERT_EQ(page.child()->buttons().size(), 1u);
  click(driver.tick() + 1, *page.child()->buttons()[0]);
  ASSERT_TRUE(driver.run_ticks(14));
  // The answer's action comes first, and the sub-quest's follows once the nested OK ends the
  // dialogue.
  EXPECT_EQ(events.actions, (std::vector<std::string>{"third", "sub_quest"}));
  EXPECT_TRUE(closed());
}

TEST_F(QuestDialogTest, ANestedQuestionAnsweredWithoutDialogueGoesBackToTheAskingLevel) {
  auto inner = std::make_shared<QuestDialogQuestion>(sub_quest);
  inner->set_phrase({"mayor", L"Sure?"});
  inner->add_answer(answer("yes", true));
  auto nested = std::make_shared<QuestDialog>();
  nested->add_question(inner);
  auto question = std::make_shared<QuestDialogQuestion>(sub_quest);
  question->set_phrase({"mayor", L"Well?"});
  question->add_answer(answer("ask", true, nested));
  question->add_answer(answer("leave", true));
  dialog->add_question(question);
  testing::GameDriver& driver = start();
  QuestDialogScreen* screen = open_dialog();
  QuestDialogScreen::DialogPage& page = screen->page();
  click(driver.tick() + 1, *page.buttons()[0]);
  ASSERT_TRUE(driver.run_ticks(14));
  ASSERT_NE(page.child(), nullptr);
  EXPECT_EQ(
      screen->text_path(),
      "root/quests/village/quests/errand/sub_quests/ask/dialog/question/answer_1/question/@text");
  // This answer has no dialogue of its own and its page has a parent, so the click goes up one
  // level instead of ending the screen.
  click(driver.tick() + 1, *page.child()->buttons()[0]);
  ASSERT_TRUE(driver.run_ticks(14));
  // Back on the asking level, with its answers made again.
  EXPECT_EQ(screen->text_path(),
            "root/quests/village/quests/errand/sub_quests/ask/dialog/question/@text");
  ASSERT_EQ(page.buttons().size(), 2u);
  EXPECT_TRUE(page.buttons()[1]->is_visible());
  EXPECT_TRUE(page.text().spot().is_visible());
  // The buttons have to be fetched again, as returning to the question replaced the earlier ones.
  click(driver.tick() + 1, *page.buttons()[1]);
  ASSERT_TRUE(driver.run_ticks(14));
  // "sub_quest" appears once, at the end: going back to the asking level did not run it.
  EXPECT_EQ(events.actions, (std::vector<std::string>{"ask", "yes", "leave", "sub_quest"}));
  EXPECT_TRUE(closed());
}

// With no active answer the OK button leads to close() and not finish(), so the screen goes away
// and the log stays empty.
TEST_F(QuestDialogTest, AQuestionWithoutActiveAnswersOffersOkThatLeavesTheActionsAlone) {
  auto question = std::make_shared<QuestDialogQuestion>(sub_quest);
  question->set_phrase({"mayor", L"Do you have five daisies?"});
  question->add_answer(answer("here", false));
  dialog->add_question(question);
  testing::GameDriver& driver = start();
  QuestDialogScreen* screen = open_dialog();
  ASSERT_EQ(screen->page().buttons().size(), 1u);
  EXPECT_TRUE(screen->page().buttons()[0]->is_visible());
  click(driver.tick() + 1, *screen->page().buttons()[0]);
  ASSERT_TRUE(driver.run_ticks(14));
  EXPECT_TRUE(events.actions.empty());
  EXPECT_TRUE(closed());
}

TEST_F(QuestDialogTest, ATalkerWithoutPortraitShowsTheTextAlone) {
  dialog->add_phrase({"stranger", L"Hello"});
  start();
  QuestDialogScreen* screen = open_dialog();
  EXPECT_EQ(screen->page().portrait().image(), nullptr);
  // The size must be zero too, since a portrait left with its old size would still claim room.
  EXPECT_EQ(screen->page().portrait().dimensions(), (math::Dimensions2<int>{0, 0}));
  EXPECT_TRUE(screen->page().text().spot().is_visible());
  ASSERT_EQ(screen->page().buttons().size(), 1u);
  EXPECT_TRUE(screen->page().buttons()[0]->is_visible());
}

TEST_F(QuestDialogTest, AnAnswerThatTakesTheQuestAwayStillEndsTheDialogue) {
  // The quest must be in a collection before the screen opens, because the constructor looks up
  // its owning pointer there.
  Quests town_quests;
  town_quests.add(quest);
  auto question = std::make_shared<QuestDialogQuestion>(sub_quest);
  question->set_phrase({"mayor", L"Done?"});
  question->add_answer(answer("drop", true));
  dialog->add_question(question);
  // The action gives up both outside owners, the collection and the fixture, so what the screen
  // holds is all that keeps the quest and its sub-quest alive.
  events.on_action = [&](const std::string& id) {
    if (id != "drop") return;
    town_quests.remove("errand");
    quest.reset();
  };
  testing::GameDriver& driver = start();
  QuestDialogScreen* screen = open_dialog();
  click(driver.tick() + 1, *screen->page().buttons()[0]);
  ASSERT_TRUE(driver.run_ticks(14));
  // "sub_quest" after "drop" shows that the sub-quest could still run its actions after the
  // removal.
  EXPECT_EQ(events.actions, (std::vector<std::string>{"drop", "sub_quest"}));
  EXPECT_TRUE(closed());
}

// With a count of zero the dialogue is not visited, so no buttons are made. The arrows are hidden
// for a count of exactly one, and here they stay visible but disabled.
TEST_F(QuestDialogTest, AnEmptyDialogueShowsBothArrowsDisabled) {
  testing::GameDriver& driver = start();
  (void)driver;
  QuestDialogScreen* screen = open_dialog();
  EXPECT_TRUE(screen->page().next_button().is_visible());
  EXPECT_FALSE(screen->page().next_button().is_enabled());
  EXPECT_FALSE(screen->page().prev_button().is_enabled());
  EXPECT_TRUE(screen->page().buttons().empty());
}

// The choice among a giver's sub-quests: one button each, and a return.
TEST_F(QuestDialogTest, TheQuestChoiceStacksItsButtonsAboutTheCentreAndReturnChoosesNothing) {
  auto other = std::make_shared<SubQuest>(quest.get(), "bring");
  other->set_header(L"Bring the daisies");
  quest->add_sub_quest(other);
  sub_quest->set_header(L"");
  testing::GameDriver& driver = start();
  // The first round chooses the first sub-quest and the second takes the return button, each with
  // a new screen over the same host.
  for (bool take_first : {true, false}) {
    SCOPED_TRACE(take_first);
    auto choice = std::make_shared<SelectQuestDialogScreen>(
        *session->app(), SubQuests{sub_quest, quest->find_sub_quest("bring")});
    SelectQuestDialogScreen* raw = choice.get();
    open(choice);
    ASSERT_EQ(raw->buttons().size(), 3u);
    // By name: "ask" (an empty label) before "bring", the return last; the
    // data puts 18 pixels between two buttons.
    EXPECT_EQ(raw->buttons()[0]->label(), L"");
    EXPECT_EQ(raw->buttons()[1]->label(), L"Bring the daisies");
    EXPECT_EQ(raw->buttons()[2]->label(), L"Return");
    int total = 0;
    for (const auto& button : raw->buttons()) total += button->dimensions().height();
    // The column is centred on y = 210 with two gaps of 18 among three buttons. Heights of 30 each
    // would give 90 + 36 = 126, half of that is 63, and the first button would start at 147.
    EXPECT_EQ(raw->buttons()[0]->position().y(), 210 - (total + 2 * 18) / 2);
    if (take_first) testing::keep_frame(driver, "quest_choice");
    // An empty label still chooses its sub-quest.
    if (take_first) {
      // Selects the button directly, so the check does not depend on where an empty label can be
      // clicked.
      driver.at(driver.tick() + 1, [raw] { raw->buttons()[0]->set_selected(true); });
    } else {
      click(driver.tick() + 1, *raw->buttons()[2]);
    }
    ASSERT_TRUE(driver.run_ticks(14));
    // Return leaves the choice null, which tells it apart from a sub-quest that merely has an
    // empty label.
    EXPECT_EQ(raw->chosen(), take_first ? sub_quest : nullptr);
    EXPECT_EQ(session->app()->farm_screen_system().top_screen(), host.get());
  }
}

}  // namespace
}  // namespace orvan::velmora
