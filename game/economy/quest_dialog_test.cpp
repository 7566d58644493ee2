/*
 * Tests how a dialogue reports its items and how answers judge conditions and run actions. The
 * first test builds its dialogue by hand and records the callbacks; the fixture tests load a
 * town's quests and follow one question of sub-quest talk, including a dialogue nested in an
 * answer. The last test uses a question that belongs to no sub-quest.
 */
#include "game/economy/quest_dialog.h"

#include <gtest/gtest.h>

#include "game/economy/quest_test_support.h"

namespace orvan::velmora {
namespace {

using quest_test::RecordingEvents;
using Log = std::vector<std::string>;

// Notes which callback came and with what, in order. on_question is given no key, so only the
// talker can be logged for it.
class KeyRecorder : public QuestDialogEvents {
 public:
  void on_phrase(const QuestDialogPhrase& phrase, const std::string& key) override {
    seen.push_back("phrase " + phrase.talker + " " + key);
  }
  void on_question(const QuestDialogQuestion& question) override {
    seen.push_back("question " + question.phrase().talker);
  }
  Log seen;
};

// Phrases are numbered by their place among all items, counted from 1: the question is the fourth
// item, so the phrase after it is phrase_5, not phrase_4.
TEST(QuestDialogTest, VisitExtendsTheKeyByEachItemsTextPath) {
  QuestDialog dialog;
  for (const char* talker : {"a", "b", "c"}) dialog.add_phrase({talker, L"text"});
  auto question = std::make_shared<QuestDialogQuestion>();
  question->set_phrase({"d", L"asked"});
  dialog.add_question(question);
  dialog.add_phrase({"e", L"after"});

  KeyRecorder recorder;
  Log keys;
  // Runs one index past the end on purpose: visiting index 5 must leave the key as it was and call
  // nothing, hence six keys but five recorded items.
  for (std::size_t i = 0; i <= dialog.item_count(); ++i) {
    std::string key = "root/quests/town/quests/q/sub_quests/s/dialog";
    dialog.visit(i, recorder, key);
    keys.push_back(key);
  }
  const std::string base = "root/quests/town/quests/q/sub_quests/s/dialog";
  EXPECT_EQ(keys, (Log{base + "/phrase_1/@text", base + "/phrase_2/@text", base + "/phrase_3/@text",
                       base + "/question/@text", base + "/phrase_5/@text", base}));
  EXPECT_EQ(recorder.seen, (Log{"phrase a " + keys[0], "phrase b " + keys[1], "phrase c " + keys[2],
                                "question d", "phrase e " + keys[4]}));
  // Both lookups share the item index, so the question at 3 is no phrase, and 5 lies past the end.
  EXPECT_EQ(dialog.phrase_at(3), nullptr);
  EXPECT_EQ(dialog.question_at(3), question);
  EXPECT_EQ(dialog.question_at(5), nullptr);
}

class FixtureDialog : public ::testing::Test {
 protected:
  void SetUp() override {
    // A failed ASSERT in SetUp makes googletest skip the test body, so the tests can use talk_ and
    // question_ without checking them.
    ASSERT_TRUE(quests_.load(quest_test::fixture("town_quests_utf8.xml")));
    alpha_ = quests_.find("alpha");
    talk_ = alpha_->find_sub_quest("talk");
    ASSERT_NE(talk_, nullptr);
    question_ = talk_->dialog()->question_at(2);
    ASSERT_NE(question_, nullptr);
  }

  Quests quests_;
  std::shared_ptr<Quest> alpha_;
  SubQuest* talk_ = nullptr;
  std::shared_ptr<QuestDialogQuestion> question_;
};

TEST_F(FixtureDialog, AnswersAreActiveWhenAllTheirConditionsHold) {
  RecordingEvents events;
  EXPECT_TRUE(question_->answer(0)->is_active(events));
  EXPECT_TRUE(events.log.empty());

  // The game's condition is asked first; the quest_status naming a quest the
  // town lacks is the engine's and never holds.
  struct Case {
    std::set<std::string> holding;
    Log asked;
  };
  const Case cases[] = {{{}, {"condition have_mark mark=map"}},
                        {{"have_mark mark=map"}, {"condition have_mark mark=map"}}};
  for (const Case& c : cases) {
    // Both cases share one recorder, so the log has to start empty each time.
    events.log.clear();
    events.holding = c.holding;
    EXPECT_FALSE(question_->answer(1)->is_active(events));
    EXPECT_EQ(events.log, c.asked);
  }
}

TEST_F(FixtureDialog, AnswerActionsActOnTheQuestionsSubQuest) {
  RecordingEvents events;
  // Changes of quest status arrive as enable and disable events with quest and sub-quest names;
  // the other action is passed on with its attributes in name order.
  question_->answer(0)->run_actions(events);
  EXPECT_EQ(events.log, (Log{"enable alpha/fetch", "disable alpha/talk",
                             "action add_items count=5 name=money"}));

  // A nested dialogue's question belongs to the same sub-quest.
  const auto nested = question_->answer(2)->dialog();
  ASSERT_NE(nested, nullptr);
  const auto inner = nested->question_at(1);
  ASSERT_NE(inner, nullptr);
  EXPECT_EQ(inner->sub_quest(), talk_);
  // The outer answer has already run on the same quests; clearing the log leaves only the inner
  // answer's events to compare.
  events.log.clear();
  inner->answer(0)->run_actions(events);
  EXPECT_EQ(events.log, (Log{"disable alpha/talk"}));
  EXPECT_EQ(alpha_->status(), quest_status_done);
}

TEST(QuestDialogTest, AnswerWithoutQuestLeavesQuestStatusUndecided) {
  QuestDialogQuestion question;  // belongs to no sub-quest
  auto answer = std::make_shared<QuestDialogAnswer>();
  answer->add_condition(QuestElement("quest_status", {{"name", "a"}, {"status", "none"}}));
  answer->add_action(QuestElement("set_quest_status", {{"status", "done"}}));
  question.add_answer(answer);
  EXPECT_EQ(answer->question(), &question);

  RecordingEvents events;
  EXPECT_FALSE(answer->is_active(events));
  answer->run_actions(events);
  // Without a sub-quest the status action is passed on like any other, and the condition was
  // refused without asking the events, as the single log entry shows.
  EXPECT_EQ(events.log, (Log{"action set_quest_status status=done"}));
}

}  // namespace
}  // namespace orvan::velmora
