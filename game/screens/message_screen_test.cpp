/*
 * Opens a message over a minimal first screen and checks, tick by tick, what it answers, when its
 * callback runs and when it leaves the stack. The fixture puts its own first-screen factory into
 * the program's entry parts; a GameDriver then runs the program, and at its first update that
 * screen builds the message and pushes it. Test and message share state through the fixture: the
 * button set goes in, and the answers, the screen on top at the answer and the opening tick come
 * out. The button set must therefore be chosen before the driver runs.
 */
#include "game/screens/message_screen.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "game/app/app.h"
#include "game/app/farm_screen_system.h"
#include "game/app/game_main.h"
#include "game/screens/fader_push_screen_effect.h"
#include "game/testing/game_driver.h"
#include "platform/virtual_keys.h"
#include "tandel/widgets/string_button.h"

namespace orvan::velmora {
namespace {

using testing::GameDriver;

// The screen below the message: opens it at its first update.
class OpenerScreen : public tandel::BasicScreen {
 public:
  explicit OpenerScreen(App& app) : tandel::BasicScreen(app.farm_screen_system(), "root/opener") {}
  void update() override {
    tandel::BasicScreen::update();
    if (++updates_ == 1 && open) open();
  }
  std::function<void()> open;
  // The opener owns what it opens, as every game screen does.
  std::unique_ptr<MessageScreen> message;

 private:
  int updates_ = 0;
};

class MessageScreenTest : public ::testing::Test {
 protected:
  MessageScreenTest() {
    // Cleared first, so that nothing set in these parts earlier carries over.
    entry_parts() = EntryParts();
    entry_parts().make_first_screen = [this](App& app, bool) {
      auto screen = std::make_shared<OpenerScreen>(app);
      // A raw pointer, because a shared one captured in the screen's own open would make the
      // screen hold itself and never be freed.
      OpenerScreen* opener = screen.get();
      screen->open = [this, &app, opener] {
        opener->message =
            std::make_unique<MessageScreen>(app, button_set, std::string("root/message/@text"),
                                            [this, &app](MessageScreen::ButtonType answer) {
                                              answers.push_back(answer);
                                              // Read inside the callback, so it shows whether the
                                              // message was still on the stack at that moment.
                                              top_at_answer = app.farm_screen_system().top_screen();
                                            });
        message = opener->message.get();
        opened_at = app.farm_screen_system().ticks();
        app.farm_screen_system().push_modal_screen(*message);
      };
      return screen;
    };
  }
  // The factory captures this fixture, so it must not stay in the entry parts once the fixture is
  // gone.
  ~MessageScreenTest() override { entry_parts() = EntryParts(); }

  MessageScreen::ButtonType button_set = MessageScreen::yes_button;
  MessageScreen* message = nullptr;  // owned by the opener
  std::vector<MessageScreen::ButtonType> answers;
  screens::Screen* top_at_answer = nullptr;
  uint64_t opened_at = 0;
};

TEST_F(MessageScreenTest, KeysAnswerByButtonSetAndTheCallbackRunsBeforeThePop) {
  struct Case {
    MessageScreen::ButtonType set;
    int key;
    MessageScreen::ButtonType answer;
  };
  // Set 1 offers yes and no, so Escape gives 2, the no; set 0 offers only OK, so both keys give 0.
  for (const Case& c : {Case{1, platform::vk::Return, 1}, Case{1, platform::vk::Escape, 2},
                        Case{0, platform::vk::Return, 0}, Case{0, platform::vk::Escape, 0}}) {
    button_set = c.set;
    answers.clear();
    GameDriver game;
    game.key_at(14, c.key);
    ASSERT_TRUE(game.run_to_tick(13));
    ASSERT_EQ(game.stack().size(), 2u);
    EXPECT_EQ(game.stack()[1].path, "root/message_screen");
    EXPECT_TRUE(game.stack()[1].modal);
    // 7 is no button, so finding it unchanged shows that answer() writes nothing while there is no
    // answer.
    MessageScreen::ButtonType answer = 7;
    EXPECT_FALSE(message->answer(answer));
    EXPECT_EQ(answer, 7);
    ASSERT_TRUE(game.run_to_tick(15));
    ASSERT_EQ(answers, std::vector<MessageScreen::ButtonType>{c.answer}) << c.set << " " << c.key;
    EXPECT_EQ(top_at_answer, message);
    EXPECT_EQ(game.stack().size(), 1u);
    // The message is off the stack by now, but the opener still owns it, so its answer can be
    // read.
    ASSERT_TRUE(message->answer(answer));
    EXPECT_EQ(answer, c.answer);
    game.finish();
  }
}

TEST_F(MessageScreenTest, TheButtonSetChoosesTheVisibleButtons) {
  for (MessageScreen::ButtonType set : {0, 1}) {
    button_set = set;
    GameDriver game;
    ASSERT_TRUE(game.run_to_tick(3));
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(message->ok().is_visible(), set == 0);
    EXPECT_EQ(message->yes().is_visible(), set == 1);
    EXPECT_EQ(message->no().is_visible(), set == 1);
    // Checked for both sets: a hidden button carries its label too.
    EXPECT_EQ(message->ok().text(), L"OK");
    EXPECT_EQ(message->yes().text(), L"Yes");
    game.finish();
  }
}

TEST_F(MessageScreenTest, TheFirstAnswerStandsAndAnEmptyCallbackIsNoFault) {
  GameDriver game;
  ASSERT_TRUE(game.run_to_tick(2));
  message->close_with(MessageScreen::no_button);
  message->close_with(MessageScreen::yes_button);  // the same tick: ignored
  // No tick has run since the two calls, so close_with itself ran the callback; the pop is looked
  // for only after further ticks.
  EXPECT_EQ(answers, std::vector<MessageScreen::ButtonType>{2});
  ASSERT_TRUE(game.run_to_tick(4));
  EXPECT_EQ(game.stack().size(), 1u);

  MessageScreen silent(game.app(), MessageScreen::ok_button, std::wstring(L"Saved.\\nDone"));
  // The stack refers to this local, so it has to be popped again before the test returns.
  game.app().farm_screen_system().push_modal_screen(silent);
  ASSERT_TRUE(game.run_to_tick(6));
  silent.on_escape();
  ASSERT_TRUE(game.run_to_tick(8));
  MessageScreen::ButtonType answer = 5;
  EXPECT_TRUE(silent.answer(answer));
  EXPECT_EQ(answer, MessageScreen::ok_button);
  EXPECT_EQ(game.stack().size(), 1u);
}

TEST_F(MessageScreenTest, AnUnknownButtonSetIsRefused) {
  GameDriver game;
  try {
    // 2 is an answer, the no, but not a button set.
    MessageScreen wrong(game.app(), 2, std::string("root/message/@text"));
    FAIL() << "constructed";
  } catch (const std::exception& e) {
    EXPECT_STREQ(e.what(), "unknown button set type");
  }
}

TEST_F(MessageScreenTest, TheFadeEndsAtItsEighthStep) {
  GameDriver game;
  ASSERT_TRUE(game.run_to_tick(1));
  FaderPushScreenEffect fade(*message, game.app(), 0.25f);
  fade.start();
  ASSERT_NE(fade.snapshot(), nullptr);
  // Each step adds 0.033 s of the 0.25 s fade, which is 0.132: the seventh reaches 0.924, and the
  // eighth would come to 1.056 and is held at 1.
  for (int step = 1; step <= 7; ++step) {
    EXPECT_TRUE(fade.update()) << step;
    EXPECT_NEAR(fade.progress(), 0.132f * static_cast<float>(step), 1e-5f);
  }
  EXPECT_FALSE(fade.update());
  EXPECT_EQ(fade.progress(), 1.0f);
  fade.finish();
  EXPECT_EQ(fade.snapshot(), nullptr);
}

TEST_F(MessageScreenTest, TheMessageTakesInputOnceItsFadeHasRun) {
  GameDriver game;
  uint64_t faded_at = 0;
  for (uint64_t t = 2; t <= 20 && faded_at == 0; ++t) {
    ASSERT_TRUE(game.run_to_tick(t));
    // A null effect counts only after opened_at + 1, so the ticks before the push is carried out
    // cannot pass for a finished fade. A message opened at tick 1 is found ready at tick 10.
    if (message && message->push_effect() == nullptr && t > opened_at + 1) faded_at = t;
  }
  // Pushed at the start of the tick after it was queued; eight steps follow.
  EXPECT_EQ(faded_at, opened_at + 9);
}

}  // namespace
}  // namespace orvan::velmora
