// The control under a pointer that does not move answers after every change
// of the controls there, whatever made it: a dialogue's page turned or
// answered, a list built again, a button disabled or enabled. In the frame
// after the change the button under the pointer is lit (and no other), and
// the pointer has the shape of what is under it. The dialogue, the save and
// the load screens, in 3-D and 2-D mode.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "game/economy/quest.h"
#include "game/economy/quests.h"
#include "game/screens/in_game_test_support.h"
#include "game/screens/load_game_screen.h"
#include "game/screens/quest_dialog_screen.h"
#include "game/screens/save_game_screen.h"
#include "game/testing/scripted_player.h"
#include "tandel/controls/screen_system.h"
#include "tandel/widgets/basic_button.h"
#include "tandel/widgets/image_push_button.h"
#include "tandel/widgets/string_button.h"

namespace orvan::velmora {
namespace {

class AnswersNothing : public QuestsEvents {
 public:
  void execute_action(const QuestElement&) override {}
  bool check_condition(const QuestElement&) override { return true; }
};

bool shown_in_tree(const tandel::Control& control) {
  for (const tandel::Control* c = &control; c != nullptr; c = c->parent())
    if (!c->is_visible() || !c->is_enabled()) return false;
  return true;
}

std::shared_ptr<QuestDialogAnswer> leading_to(const std::wstring& text,
                                              std::shared_ptr<QuestDialog> nested) {
  auto made = std::make_shared<QuestDialogAnswer>();
  made->set_text(text);
  made->set_dialog(std::move(nested));
  return made;
}

class StillPointerTest : public testing::InGameTest, public ::testing::WithParamInterface<bool> {
 protected:
  StillPointerTest() {
    options.user_files.push_back(testing::acceleration_option(GetParam()));
    quest = std::make_shared<Quest>(nullptr, "errand");
    auto made = std::make_shared<SubQuest>(quest.get(), "ask");
    made->set_dialog(dialog);
    quest->add_sub_quest(made);
    sub_quest = quest->find_sub_quest("ask");
  }
  ~StillPointerTest() override { opened.reset(); }

  tandel::ScreenSystem& screens() { return session->app()->farm_screen_system(); }

  // The pointer comes to rest on the control and stays there.
  void rest_on(const tandel::Control& control) {
    const math::Point2<int> at = centre(control);
    driver_->move_at(driver_->tick() + 1, at.x(), at.y());
    ASSERT_TRUE(driver_->run_ticks(3));
  }
  // A press and release where the pointer rests, which does not move.
  void press_here() {
    driver_->button_at(driver_->tick() + 1, true);
    driver_->button_at(driver_->tick() + 3, false);
    ASSERT_TRUE(driver_->run_ticks(16));
  }
  // Something the test does to the screen between two steps.
  void change(std::function<void()> what) {
    driver_->at(driver_->tick() + 1, std::move(what));
    ASSERT_TRUE(driver_->run_ticks(3));
  }

  // The top screen's shown buttons: the one under the pointer lit, every
  // other unlit; the pointer's shape the one of what is
  // under it, the hand over that button, the arrow elsewhere.
  void expect_answered(const std::string& what) {
    SCOPED_TRACE(what);
    auto* top = dynamic_cast<tandel::BasicScreen*>(screens().top_screen());
    ASSERT_NE(top, nullptr);
    const math::Point2<int> at = screens().input().position();
    bool over_button = false;
    (void)testing::find_control(top->control(), [&](tandel::Control& c) {
      auto* button = dynamic_cast<tandel::BasicButton*>(&c);
      // A hidden button is drawn nowhere; shown again, it is told then.
      if (button == nullptr || !shown_in_tree(*button)) return false;
      const bool under = button->hit_test(at);
      over_button = over_button || under;
      EXPECT_EQ(button->state() == 1, under)
          << "the button at " << button->absolute_position().x() << ","
          << button->absolute_position().y() << " (state " << button->state() << "), the pointer at "
          << at.x() << "," << at.y();
      return false;
    });
    EXPECT_EQ(screens().pointer_shape(), screens().pointer_shape_at(at));
    EXPECT_EQ(screens().pointer_shape(), over_button ? tandel::pointer_shape_hand : tandel::pointer_shape_arrow);
  }

  QuestDialogScreen* open_dialog() {
    auto screen = std::make_shared<QuestDialogScreen>(*session->app(), *sub_quest, events, "village");
    QuestDialogScreen* raw = screen.get();
    open(std::move(screen));
    return raw;
  }

  AnswersNothing events;
  std::shared_ptr<QuestDialog> dialog = std::make_shared<QuestDialog>();
  std::shared_ptr<Quest> quest;
  SubQuest* sub_quest = nullptr;
};

TEST_P(StillPointerTest, ADialoguesPageTurnedOrAnsweredAnswersTheStillPointer) {
  for (int i = 0; i < 3; ++i) dialog->add_phrase({"mayor", L"Hello"});
  auto nested = std::make_shared<QuestDialog>();
  nested->add_phrase({"mayor", L"Then go on."});
  nested->add_phrase({"mayor", L"And on."});
  auto question = std::make_shared<QuestDialogQuestion>(sub_quest);
  question->set_phrase({"mayor", L"Well?"});
  question->add_answer(leading_to(L"Tell me more", nested));
  question->add_answer(leading_to(L"No more", nullptr));
  dialog->add_question(question);
  start();
  QuestDialogScreen* screen = open_dialog();
  QuestDialogScreen::DialogPage& page = screen->page();

  rest_on(page.next_button());
  expect_answered("at rest on the next arrow");
  // Page 2 of 4: the arrow stays, lit.
  press_here();
  expect_answered("the page turned to the second");
  press_here();
  press_here();
  // The question: no page follows, the arrow is faded and takes no hand.
  ASSERT_FALSE(page.next_button().is_enabled());
  expect_answered("the page turned to the question");

  rest_on(page.prev_button());
  press_here();
  expect_answered("back a page, the previous arrow still there");
  press_here();
  press_here();
  ASSERT_FALSE(page.prev_button().is_enabled());
  expect_answered("back on the first page, the previous arrow faded");

  // To the question again; the pointer rests on the first answer.
  rest_on(page.next_button());
  for (int i = 0; i < 3; ++i) press_here();
  ASSERT_EQ(page.buttons().size(), 2u);
  rest_on(*page.buttons()[0]);
  expect_answered("at rest on an answer");
  press_here();
  ASSERT_NE(page.child(), nullptr);
  expect_answered("the answer given, its dialogue's first page shown");
}

TEST_P(StillPointerTest, ASaveOrLoadListBuiltAgainAndAButtonDisabledAnswerTheStillPointer) {
  start();
  for (const bool save : {true, false}) {
    SCOPED_TRACE(save ? "the save list" : "the load list");
    std::vector<tandel::Control*> slots;
    tandel::Control* back = nullptr;
    if (save) {
      auto screen = std::make_shared<SaveGameScreen>(*session);
      for (const auto& slot : screen->slot_buttons()) slots.push_back(slot.get());
      back = testing::find_control(screen->control(), [&](tandel::Control& c) {
        auto* button = dynamic_cast<tandel::StringButton*>(&c);
        return button != nullptr && std::find(slots.begin(), slots.end(), &c) == slots.end();
      });
      // The pointer waits where the third slot comes up.
      ASSERT_GE(slots.size(), 3u);
      rest_on(*slots[2]);
      open(screen);
    } else {
      // A game saved in the second slot: the list holds the autosave and it.
      ASSERT_TRUE(session->save_slot(1));
      auto screen = std::make_shared<LoadGameScreen>(*session);
      for (const auto& slot : screen->slot_buttons()) slots.push_back(slot.get());
      back = testing::find_control(screen->control(), [&](tandel::Control& c) {
        auto* button = dynamic_cast<tandel::StringButton*>(&c);
        return button != nullptr && std::find(slots.begin(), slots.end(), &c) == slots.end();
      });
      ASSERT_FALSE(slots.empty());
      rest_on(*slots[0]);
      open(screen);
    }
    ASSERT_FALSE(slots.empty());
    ASSERT_NE(back, nullptr);
    expect_answered("the list came up under the still pointer");
    // The list goes and comes again, built anew where it stood.
    change([&] {
      for (tandel::Control* slot : slots) slot->set_visible(false);
    });
    expect_answered("the list gone");
    change([&] {
      for (tandel::Control* slot : slots) slot->set_visible(true);
    });
    expect_answered("the list back");
    rest_on(*back);
    expect_answered("at rest on Back");
    change([&] { back->set_enabled(false); });
    expect_answered("Back disabled");
    change([&] { back->set_enabled(true); });
    expect_answered("Back enabled again");
    // Back disabled under the pointer, which then leaves it: enabled again,
    // it is not lit from before.
    change([&] { back->set_enabled(false); });
    rest_on(*slots[0]);
    change([&] { back->set_enabled(true); });
    expect_answered("Back enabled again away from the pointer");
    screens().pop_screen();
    ASSERT_TRUE(driver_->run_ticks(14));
    opened.reset();
  }
}

INSTANTIATE_TEST_SUITE_P(Modes, StillPointerTest, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return std::string(info.param ? "ThreeD" : "TwoD");
                         });

}  // namespace
}  // namespace orvan::velmora
