#pragma once
// The game's modal message box: a text on a scroll picture with an OK
// button (set 0) or Yes and No buttons (set 1). The answer reaches the
// caller through the callback, run before the screen pops itself, or
// through `answer` once the caller is on top again. Enter answers OK or
// yes, Escape OK or no. Only the first answer counts.

#include <functional>
#include <memory>
#include <string>

#include "tandel/controls/basic_screen.h"

namespace orvan::tandel {
class StringButton;
class TextSpotProp;
}  // namespace orvan::tandel

namespace orvan::velmora {

class App;
class FaderPushScreenEffect;

class MessageScreen : public tandel::BasicScreen {
 public:
  // 0 OK (also the OK set), 1 yes (also the yes/no set), 2 no.
  using ButtonType = int;
  static constexpr ButtonType ok_button = 0;
  static constexpr ButtonType yes_button = 1;
  static constexpr ButtonType no_button = 2;
  using AnswerCallback = std::function<void(ButtonType)>;

  // The text from a key of the text table or a "/@" skin path. A button
  // set other than 0 and 1 raises "unknown button set type".
  MessageScreen(App& app, ButtonType button_set, const std::string& text_key,
                AnswerCallback on_answer = nullptr);
  // A ready text ("\n" and "\t" as a line break and a space).
  MessageScreen(App& app, ButtonType button_set, const std::wstring& text,
                AnswerCallback on_answer = nullptr);
  ~MessageScreen() override;

  // False while unanswered (the argument is left alone).
  bool answer(ButtonType& out) const;
  void close_with(ButtonType answer);

  void on_escape() override;
  void on_enter() override;
  void draw_overlay(Quib::Graphics& g) override;
  tandel::PushScreenEffect* create_push_effect() override;

  tandel::StringButton& ok() const { return *ok_; }
  tandel::StringButton& yes() const { return *yes_; }
  tandel::StringButton& no() const { return *no_; }
  tandel::TextSpotProp& text() const { return *text_; }

 private:
  MessageScreen(App& app, ButtonType button_set, AnswerCallback on_answer);

  AnswerCallback on_answer_;
  ButtonType button_set_;
  std::unique_ptr<tandel::TextSpotProp> text_;
  std::unique_ptr<tandel::StringButton> ok_;
  std::unique_ptr<tandel::StringButton> yes_;
  std::unique_ptr<tandel::StringButton> no_;
  bool answered_ = false;
  ButtonType answer_ = ok_button;
  std::unique_ptr<FaderPushScreenEffect> fade_;
};

}  // namespace orvan::velmora
