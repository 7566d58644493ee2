#pragma once
// One page of the story: a full picture, its text and a continue button.
// Everything on the page comes from the skin under "root/" + its name; the
// screen that opened it decides which page, if any, follows.

#include <memory>
#include <string>

#include "tandel/controls/basic_screen.h"

namespace orvan::tandel {
class StaticText;
class StringButton;
}  // namespace orvan::tandel

namespace orvan::velmora {

class App;
class FaderPushScreenEffect;
class GameSession;

class ComicsScreen : public tandel::BasicScreen {
 public:
  ComicsScreen(GameSession& session, const std::string& name);
  ComicsScreen(App& app, const std::string& name);
  ~ComicsScreen() override;

  void on_escape() override;
  void on_enter() override;
  tandel::PushScreenEffect* create_push_effect() override;

  const std::string& name() const { return name_; }
  tandel::StringButton& continue_button() const { return *continue_; }
  tandel::StaticText& description() const { return *description_; }

 private:
  std::string name_;
  std::unique_ptr<tandel::StringButton> continue_;
  std::unique_ptr<tandel::StaticText> description_;
  std::unique_ptr<FaderPushScreenEffect> fade_;
};

}  // namespace orvan::velmora
